/// @file standin_team_art.cpp Plain drawn gravestones, flags and team
/// weapon icons: simple shapes in a few colours.
#include "standin/standin_team_art.h"

#include <fmt/format.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <vector>

#include "assets/pictures/pictures.h"
#include "standin/bmp_writer.h"
#include "standin/standin_sounds.h"

namespace pvr::standin {

namespace {

using assets::Rgb;
using Rows = std::vector<std::vector<std::uint8_t>>;
using Paint = std::function<std::uint8_t(int x, int y)>;

/// 256 colours: the few the pictures use first, then a grey ramp.
std::vector<Rgb> palette() {
  std::vector<Rgb> colours = {
      {0, 0, 0},       {240, 240, 240}, {150, 150, 160}, {90, 90, 100},  {200, 40, 40},  {40, 80, 200},
      {40, 160, 60},   {240, 200, 40},  {240, 130, 30},  {150, 60, 190}, {60, 190, 210}, {110, 70, 40},
  };
  while (colours.size() < 256) {
    const auto v = static_cast<std::uint8_t>(colours.size());
    colours.push_back({v, v, v});
  }
  return colours;
}

utils::Bytes picture(int width, int height, const Paint& paint) {
  Rows rows(static_cast<std::size_t>(height), std::vector<std::uint8_t>(static_cast<std::size_t>(width), 0));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) rows[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)] = paint(x, y);
  BmpFixture bmp;
  bmp.width = width;
  bmp.height = height;
  bmp.colours = palette();
  bmp.pixel_data = bmp_rows(8, width, rows);
  return write_bmp(bmp);
}

// Gravestones of 24 x 32: a shape in stone grey with a dark outline.
utils::Bytes grave_picture(int kind) {
  return picture(24, 32, [kind](int x, int y) -> std::uint8_t {
    const int dx = std::abs(2 * x - 23);
    bool inside = false;
    switch (kind) {
      case 0: inside = (dx <= 5 && y >= 4) || (y >= 9 && y <= 14 && dx <= 17); break;  // a cross
      case 1: inside = y >= 8 ? dx <= 17 : (dx * dx + 4 * (8 - y) * (8 - y) <= 17 * 17); break;  // a stone
      default: inside = y >= 2 && dx <= 2 * (y - 2) / 3 + 2 && dx <= 19; break;  // a spire
    }
    if (y >= 29) return dx <= 21 ? 11 : 0;  // the ground
    return inside ? 2 : 0;
  });
}

// Flags of 20 x 17.
utils::Bytes flag(std::uint8_t field, std::uint8_t mark, int kind) {
  return picture(20, 17, [=](int x, int y) -> std::uint8_t {
    switch (kind) {
      case 0: return (std::abs(x - 9) <= 1 || std::abs(y - 8) <= 1) ? mark : field;  // a cross
      case 1: return y / 6 == 1 ? mark : field;  // a band
      default: return (x - 9) * (x - 9) + (y - 8) * (y - 8) <= 16 ? mark : field;  // a disc
    }
  });
}

// The team weapons' icons: 68 x 68, a coloured shape on colour 0, which
// reaches the border all round.
utils::Bytes weapon_icon(int weapon) {
  return picture(68, 68, [weapon](int x, int y) -> std::uint8_t {
    const int dx = x - 34;
    const int dy = y - 34;
    const auto colour = static_cast<std::uint8_t>(4 + weapon);
    bool inside = false;
    switch (weapon % 4) {
      case 0: inside = dx * dx + dy * dy <= 22 * 22; break;
      case 1: inside = std::abs(dx) <= 18 && std::abs(dy) <= 18; break;
      case 2: inside = std::abs(dx) + std::abs(dy) <= 24; break;
      default: inside = dy >= -20 && dy <= 18 && std::abs(dx) <= (dy + 20) / 2 + 1; break;
    }
    if (!inside) return 0;
    // A dark ring inside the larger weapons keeps its own colour 0 hole.
    if (weapon >= 4 && dx * dx + dy * dy <= 6 * 6) return dx * dx + dy * dy <= 3 * 3 ? 0 : 3;
    return colour;
  });
}

}  // namespace

std::map<std::string, utils::Bytes> standin_team_art() {
  std::map<std::string, utils::Bytes> files;
  files["User/Graves/Cross.bmp"] = grave_picture(0);
  files["User/Graves/Stone.bmp"] = grave_picture(1);
  files["User/Graves/Spire.bmp"] = grave_picture(2);
  files["User/Flags/Default/United Kingdom.bmp"] = flag(5, 4, 0);
  files["User/Flags/Default/Green Field.bmp"] = flag(6, 7, 2);
  files["User/Flags/Default/Sunrise.bmp"] = flag(8, 7, 1);
  files["User/Flags/Stripes.bmp"] = flag(9, 1, 1);
  files["User/Fanfare/Bright.wav"] = fanfare_sound();
  files["Graphics/CreateTeam/speech.bmp"] = picture(16, 16, [](int x, int y) { return static_cast<std::uint8_t>(y * 16 + x); });
  for (int w = 0; w < 8; ++w) files[fmt::format("Graphics/CreateTeam/Specials/sw{}.bmp", w + 1)] = weapon_icon(w);
  return files;
}

}  // namespace pvr::standin
