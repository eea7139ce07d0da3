/// @file standin_icons.cpp The stand-in weapon icons.
#include "standin/standin_icons.h"

#include <set>

#include "assets/pictures/weapon_icons.h"

namespace pvr::standin {

namespace {

constexpr std::int32_t kIconSide = 32;
constexpr std::uint32_t kIconBitmapType = 2;
constexpr std::size_t kIconWeapons = 39;
constexpr std::size_t kIconSuperWeapons = 19;

}  // namespace

utils::Bytes weapon_icon_bitmap(std::uint8_t red, std::uint8_t green, std::uint8_t blue) {
  utils::ByteWriter out;
  out.u32(40).i32(kIconSide).i32(kIconSide).u16(1).u16(8).u32(0).u32(kIconSide * kIconSide).u32(0).u32(0).u32(3).u32(0);
  // Palette entries are blue, green, red and a zero byte.
  out.u8(0).u8(0).u8(0).u8(0);
  out.u8(blue).u8(green).u8(red).u8(0);
  out.u8(240).u8(240).u8(240).u8(0);
  // Rows bottom to top; the picture is symmetric, so the order doesn't show.
  for (std::int32_t y = 0; y < kIconSide; ++y) {
    for (std::int32_t x = 0; x < kIconSide; ++x) {
      const std::int32_t dx = 2 * x - (kIconSide - 1);
      const std::int32_t dy = 2 * y - (kIconSide - 1);
      const std::int32_t d = dx * dx + dy * dy;
      out.u8(d <= 24 * 24 ? 1 : d <= 29 * 29 ? 2 : 0);
    }
  }
  return out.take();
}

std::vector<PeResource> standin_weapon_icon_resources() {
  std::vector<PeResource> resources;
  std::set<std::uint32_t> ids;
  auto add = [&](std::uint32_t id, std::size_t n, std::size_t of) {
    if (id == 0 || !ids.insert(id).second) return;
    // Hues spread round the colour wheel, weapons and super weapons apart.
    const auto step = static_cast<std::uint32_t>(n * 255 / of);
    const auto r = static_cast<std::uint8_t>(60 + (step * 7) % 190);
    const auto g = static_cast<std::uint8_t>(60 + (step * 3 + 80) % 190);
    const auto b = static_cast<std::uint8_t>(60 + (255 - step) % 190);
    resources.push_back({.type = kIconBitmapType, .type_name = {}, .id = id, .language = 0x409,
                         .data = weapon_icon_bitmap(r, g, b)});
  };
  for (std::size_t i = 0; i < kIconWeapons; ++i) add(assets::standard_weapon_icon_resource(i), i, kIconWeapons);
  for (std::size_t i = 0; i < kIconSuperWeapons; ++i) add(assets::super_weapon_icon_resource(i), i, kIconSuperWeapons);
  return resources;
}

}  // namespace pvr::standin
