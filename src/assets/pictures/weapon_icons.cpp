/// @file weapon_icons.cpp Weapon icons from WA.exe's bitmaps.
#include "assets/pictures/weapon_icons.h"

#include <array>
#include <stdexcept>

#include "assets/pictures/bmp.h"
#include "assets/schemes/scheme_file.h"

namespace pvr::assets {

namespace {

// The bitmap resource of each of the simulation's weapon ids 0-70, 0 for none.
constexpr std::array<std::uint16_t, 71> kIconResources = {
    0,   139, 155, 166, 171, 190, 151, 144, 137, 189,  // 0-9
    332, 178, 152, 186, 165, 158, 149, 148, 157, 338,  // 10-19
    173, 147, 162, 177, 181, 0,   191, 187, 167, 352,  // 20-29
    163, 334, 140, 146, 150, 138, 335, 174, 141, 169,  // 30-39
    184, 331, 180, 153, 185, 345, 349, 170, 188, 164,  // 40-49
    354, 346, 159, 135, 347, 333, 337, 0,   0,   353,  // 50-59
    336, 348, 0,   0,   0,   0,   0,   0,   0,   0,    // 60-69
    0,                                                 // 70
};

// The weapon id is itself the index into the table: standard slot 0 is id 1 and gives resource
// 139, super weapon 0 is id 60 and gives 336.
std::uint32_t resource_of_weapon(std::size_t weapon_id) {
  // The index operator below does no bounds check, so a bad id has to be refused here.
  if (weapon_id >= kIconResources.size()) throw std::out_of_range("a weapon id past 70");
  return kIconResources[weapon_id];
}

std::optional<WeaponIcon> icon_of_weapon(pvr::utils::ByteView exe, std::size_t weapon_id) {
  const auto resource = resource_of_weapon(weapon_id);
  // Zero marks a weapon without an icon and must not go on to the resource lookup as if it were an
  // id.
  if (resource == 0) return std::nullopt;
  return weapon_icon(exe, resource);
}

}  // namespace

std::optional<WeaponIcon> weapon_icon(pvr::utils::ByteView exe, std::uint32_t resource) {
  const auto dib = exe_bitmap_resource(exe, resource);
  if (!dib) return std::nullopt;
  // A bitmap resource is a DIB without the file header a .bmp starts with, so it is made into a
  // whole file before read_bmp gets it.
  const auto picture = read_bmp(bmp_file_of_dib(*dib), true);
  if (!picture || picture->width != 32 || picture->height != 32) return std::nullopt;

  WeaponIcon icon;
  icon.pixels.reserve(32 * 32 * 4);
  for (const auto colour : picture->pixels) {
    // A pixel value can lie past the end of a short palette; one such pixel rejects the whole
    // icon.
    if (colour >= picture->palette.size()) return std::nullopt;
    const auto& rgb = picture->palette[colour];
    // Transparency goes by the palette number, not the shade: a black pixel of number 5 stays
    // opaque, while number 0 keeps its colour bytes under alpha 0.
    icon.pixels.insert(icon.pixels.end(), {rgb.red, rgb.green, rgb.blue, static_cast<std::uint8_t>(colour == 0 ? 0 : 255)});
  }
  return icon;
}

std::optional<WeaponIcon> standard_weapon_icon(pvr::utils::ByteView exe, std::size_t slot) {
  return icon_of_weapon(exe, standard_weapon_id(slot));
}

std::optional<WeaponIcon> super_weapon_icon(pvr::utils::ByteView exe, std::size_t index) {
  return icon_of_weapon(exe, super_weapon_id(index));
}

std::uint32_t standard_weapon_icon_resource(std::size_t slot) { return resource_of_weapon(standard_weapon_id(slot)); }

std::uint32_t super_weapon_icon_resource(std::size_t index) { return resource_of_weapon(super_weapon_id(index)); }

}  // namespace pvr::assets
