/// @file standin_icons.cpp The stand-in weapon icons: tiles in the colour of
/// the weapon's kind with its initial letters, for the weapon panel's
/// archive pictures and WA.exe's bitmaps alike.
#include "standin/standin_icons.h"

#include <cctype>
#include <set>

#include "assets/pictures/weapon_icons.h"
#include "assets/schemes/scheme_file.h"
#include "standin/standin_folder.h"
#include "standin/standin_fonts.h"
#include "standin/standin_sprites.h"

namespace pvr::standin {

namespace {

constexpr std::int32_t kIconSide = 32;
constexpr std::uint32_t kIconBitmapType = 2;
constexpr std::size_t kIconWeapons = 39;
constexpr std::size_t kIconSuperWeapons = 19;

/// Letters in white with a dark edge, centred on the canvas at the given
/// height in pixels.
void put_letters(Canvas& canvas, TypeFace& face, std::string_view letters, int pixels, int centre_y) {
  face.set_pixel_size(pixels);
  const auto [glyphs, width] = render_line(face, letters);
  int pen = (canvas.width() - width) / 2;
  const int baseline = centre_y + (face.ascent() - face.descent()) / 2;
  Canvas ink(canvas.width(), canvas.height());
  for (const RenderedGlyph& g : glyphs) {
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x)
        if (g.grey[std::size_t(y) * g.width + x] >= 110) ink.set(pen + g.left + x, baseline - g.top + y, kWhite);
    pen += g.advance;
  }
  ink.outline(kEdgeInk);
  canvas.draw(ink, 0, 0);
}

/// The weapon panel's icon of a weapon: a tile in the colour of its kind,
/// a small drawing of it, and its initial letters.
struct IconLook {
  Ink tile;
  Ink thing;
};

IconLook icon_look(std::string_view icon) {
  static constexpr std::pair<std::string_view, IconLook> kLooks[] = {
      {"bazooka", {kGreenDark, kGreen}}, {"hmissile", {kPurple, kYellow}}, {"mortar", {kGreyDark, kGrey}},
      {"grenade", {kGreenDark, kGreen}}, {"cluster", {kRedDark, kRed}},    {"banana", {kOlive, kYellow}},
      {"hgrenade", {kOrange, kPale}},    {"dynamite", {kRedDark, kRed}},   {"mine", {kGreyDark, kRed}},
      {"sheep", {kGreen, kWhite}},       {"cow", {kGreen, kBrownLight}},   {"skunk", {kGreen, kGreyDark}},
      {"mole", {kGreen, kBrown}},        {"pigeon", {kGreen, kGreyLight}}, {"airstrke", {kBlueDark, kGrey}},
      {"shotgun", {kBrown, kGreyDark}},  {"uzi", {kGreyDark, kGreyLight}}, {"minigun", {kGreyDark, kGrey}},
      {"handgun", {kGrey, kGreyDark}},   {"rope", {kBlue, kBrownLight}},   {"teleport", {kPurple, kCyan}},
      {"girder", {kBrown, kOrange}},     {"skipgo", {kBlue, kWhite}},      {"surender", {kBlue, kWhite}},
  };
  for (const auto& [name, look] : kLooks)
    if (name == icon) return look;
  // The rest: a tile colour from the name, so neighbours differ.
  std::uint32_t h = 0;
  for (const char c : icon) h = h * 33 + static_cast<unsigned char>(c);
  static constexpr Ink kTiles[] = {kBlueDark, kPurple, kRedDark, kGreenDark, kBrown, kOlive, kMagenta, kGreyDark, kBlue, kOrange};
  static constexpr Ink kThings[] = {kYellow, kCyan, kPale, kWhite, kGreyLight, kSkyBlue};
  return {kTiles[h % std::size(kTiles)], kThings[(h / 7) % std::size(kThings)]};
}

}  // namespace

std::vector<std::string> weapon_icon_letters(std::span<const game::WeaponIconRow> rows) {
  std::set<std::string> taken;
  std::vector<std::string> out;
  for (const game::WeaponIconRow& row : rows) {
    const std::string_view name = row.icon;
    std::string pick;
    for (std::size_t i = 1; i < name.size() && pick.empty(); ++i) {
      std::string pair{static_cast<char>(std::toupper(static_cast<unsigned char>(name[0]))), name[i]};
      if (!taken.contains(pair)) pick = pair;
    }
    // No pair left: the name's first three letters, the first a capital.
    if (pick.empty()) {
      pick = std::string(name.substr(0, 3));
      pick[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(pick[0])));
    }
    taken.insert(pick);
    out.push_back(pick);
  }
  return out;
}

Canvas weapon_icon_canvas(int size, std::string_view icon, std::string_view letters, TypeFace* face) {
  const IconLook look = icon_look(icon);
  Canvas canvas(size, size);
  const double s = size / 32.0;
  canvas.rect(1, 1, size - 1, size - 1, look.tile);
  canvas.rect(1, 1, size - 1, static_cast<int>(3 * s), kGreyLight);
  // The drawing: a disc of the weapon's own colour at the top right.
  canvas.ellipse(size - 8 * s, 9 * s, 5 * s, 5 * s, look.thing);
  canvas.outline(kEdgeInk);
  if (face != nullptr) put_letters(canvas, *face, letters, static_cast<int>(15 * s), static_cast<int>(21 * s));
  return canvas;
}


utils::Bytes weapon_icon_bitmap(const Canvas& tile) {
  const std::vector<assets::Rgb>& ink = sprite_ink();
  utils::ByteWriter out;
  out.u32(40).i32(tile.width()).i32(tile.height()).u16(1).u16(8).u32(0)
      .u32(static_cast<std::uint32_t>(tile.width() * tile.height())).u32(0).u32(0)
      .u32(static_cast<std::uint32_t>(ink.size() + 1)).u32(0);
  // Palette entries are blue, green, red and a zero byte; entry 0 is the
  // see-through ground, entry k the tile's colour number k.
  out.u8(0).u8(0).u8(0).u8(0);
  for (const assets::Rgb& colour : ink) out.u8(colour.blue).u8(colour.green).u8(colour.red).u8(0);
  // Rows bottom to top; 32 bytes a row need no padding.
  for (int y = tile.height() - 1; y >= 0; --y)
    for (int x = 0; x < tile.width(); ++x) out.u8(tile.at(x, y));
  return out.take();
}

std::vector<PeResource> standin_weapon_icon_resources(const std::filesystem::path& fonts) {
  auto face = TypeFace::open(fonts / kFigureFontFile);
  const auto rows = game::weapon_icon_table();
  const std::vector<std::string> letters = weapon_icon_letters(rows);
  std::vector<PeResource> resources;
  std::set<std::uint32_t> ids;
  auto add = [&](std::uint32_t id, std::int32_t weapon) {
    if (id == 0 || !ids.insert(id).second) return;
    for (std::size_t k = 0; k < rows.size(); ++k) {
      if (rows[k].weapon != weapon) continue;
      const Canvas tile = weapon_icon_canvas(kIconSide, rows[k].icon, letters[k], face ? &*face : nullptr);
      resources.push_back({.type = kIconBitmapType, .type_name = {}, .id = id, .language = 0x409, .data = weapon_icon_bitmap(tile)});
      return;
    }
  };
  for (std::size_t i = 0; i < kIconWeapons; ++i) add(assets::standard_weapon_icon_resource(i), assets::standard_weapon_id(i));
  for (std::size_t i = 0; i < kIconSuperWeapons; ++i) add(assets::super_weapon_icon_resource(i), assets::super_weapon_id(i));
  return resources;
}

}  // namespace pvr::standin
