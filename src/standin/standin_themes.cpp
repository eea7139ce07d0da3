/// @file standin_themes.cpp The three land looks of the stand-in folder.
#include "standin/standin_themes.h"

#include <algorithm>
#include <array>

#include "standin/img_writer.h"
#include "standin/land_theme.h"
#include "standin/standin_sprites.h"

namespace pvr::standin {
namespace {

using assets::Rgb;

/// A small integer hash of a pixel: the same pattern on every machine.
std::uint32_t mix(int x, int y, std::uint32_t salt) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 374761393u + static_cast<std::uint32_t>(y) * 668265263u + salt * 2246822519u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return h ^ (h >> 16);
}

/// Colours 1 to 13 of a look (see land_theme_files), then the sky's top and
/// horizon colours and the backdrop's two.
struct Look {
  std::vector<Rgb> land;
  Rgb sky_top;
  Rgb horizon;
  std::vector<Rgb> backdrop;
};

Look look_of(ThemeLook look) {
  switch (look) {
    case ThemeLook::rock:
      return {{{96, 98, 108},  {108, 110, 120}, {120, 122, 132}, {134, 136, 146}, {70, 72, 82},  {84, 86, 96},
               {150, 150, 158}, {58, 60, 70},   {150, 160, 120}, {105, 120, 80}, {60, 62, 72}, {230, 230, 120},
               {170, 120, 70}},
              {40, 24, 70},
              {240, 150, 100},
              {{90, 60, 90}, {60, 40, 70}}};
    case ThemeLook::snow:
      return {{{210, 225, 240}, {195, 212, 232}, {225, 236, 248}, {180, 200, 225}, {160, 182, 212}, {240, 246, 252},
               {140, 165, 200}, {200, 218, 238}, {250, 252, 255}, {215, 230, 245}, {170, 205, 235}, {230, 230, 120},
               {110, 120, 140}},
              {60, 110, 180},
              {215, 235, 250},
              {{170, 190, 215}, {140, 160, 190}}};
    case ThemeLook::soil:
      break;
  }
  return {{{120, 78, 42},  {132, 86, 46}, {110, 70, 38},  {145, 96, 54},  {112, 112, 104}, {138, 136, 126},
           {96, 94, 88},   {160, 110, 64}, {100, 200, 70}, {45, 130, 40}, {80, 52, 30},    {230, 230, 120},
           {150, 110, 60}},
          {40, 90, 200},
          {180, 220, 250},
          {{110, 150, 120}, {80, 120, 95}}};
}

/// The texture's colour number (1 to 8) at a pixel of the 256 x 256 tile.
int texture_at(ThemeLook look, int x, int y) {
  const std::uint32_t grain = mix(x, y, 7) % 4;
  switch (look) {
    case ThemeLook::soil: {
      // Earth of four browns, with round stones of three greys.
      for (int s = 0; s < 3; ++s) {
        const int cx = (x / 32) * 32 + 16 + static_cast<int>(mix(x / 32, y / 32, 11 + s) % 12) - 6;
        const int cy = (y / 32) * 32 + 16 + static_cast<int>(mix(x / 32, y / 32, 21 + s) % 12) - 6;
        const int dx = x - cx, dy = y - cy;
        if (s == 0 && dx * dx * 2 + dy * dy * 3 <= 60) return dy < -2 ? 6 : dy > 3 ? 7 : 5;
      }
      return 1 + static_cast<int>(grain == 3 ? 3 : grain);
    }
    case ThemeLook::rock: {
      // Layers of grey that wave across, with dark cracks.
      const int wave = (x / 8 + y / 8) % 5 == 0 ? 1 : 0;
      const int layer = ((y + wave * 2 + (x / 32) % 3) / 12) % 4;
      if (mix(x / 4, y / 3, 5) % 61 == 0 || (x + y * 3) % 97 == 0) return 8;
      return 1 + std::min(layer + (grain == 0 ? 4 : 0), 6);
    }
    case ThemeLook::snow: {
      // Packed snow of soft blues with bright glints and a few ice streaks.
      if (mix(x, y, 3) % 41 == 0) return 6;
      if ((x * 2 + y) % 64 < 3) return 5;
      return 1 + static_cast<int>((mix(x / 4, y / 4, 9) % 3 + grain / 3) % 4);
    }
  }
  return 1;
}

/// The sky gradient: 64 columns, bands of colours from the top colour to the
/// horizon's, rows of a band all alike.
utils::Bytes gradient_img(const Look& look) {
  constexpr int kBands = 24;
  std::vector<Rgb> colours;
  for (int b = 0; b < kBands; ++b) {
    const auto lerp = [&](std::uint8_t a, std::uint8_t z) { return static_cast<std::uint8_t>(a + (z - a) * b / (kBands - 1)); };
    colours.push_back({lerp(look.sky_top.red, look.horizon.red), lerp(look.sky_top.green, look.horizon.green),
                       lerp(look.sky_top.blue, look.horizon.blue)});
  }
  std::vector<std::uint8_t> values(64 * kGradientRows);
  for (int y = 0; y < kGradientRows; ++y)
    for (int x = 0; x < 64; ++x) values[y * 64 + x] = static_cast<std::uint8_t>(1 + y * kBands / kGradientRows);
  return write_packed_img(64, kGradientRows, colours, values);
}

/// The soil under the land: a dark, grainy shade of the texture, one whole
/// 256 x 256 tile as a crater repeats it (a smaller picture would leave
/// holes in the tile). The colours are numbered from 1.
utils::Bytes soil_img(const Look& look) {
  constexpr int kSoilSide = 256;
  const auto shade = [](const Rgb& c, int d) {
    return Rgb{static_cast<std::uint8_t>(c.red / d), static_cast<std::uint8_t>(c.green / d),
               static_cast<std::uint8_t>(c.blue / d)};
  };
  const std::vector<Rgb> colours{shade(look.land[0], 2), shade(look.land[2], 3)};
  std::vector<std::uint8_t> values(kSoilSide * kSoilSide);
  for (int y = 0; y < kSoilSide; ++y)
    for (int x = 0; x < kSoilSide; ++x)
      values[y * kSoilSide + x] = static_cast<std::uint8_t>(1 + (mix(x / 2, y / 2, 17) % 5 == 0 ? 1 : 0));
  return write_packed_img(kSoilSide, kSoilSide, colours, values);
}

}  // namespace

ThemeLook theme_look(std::string_view theme) {
  static constexpr std::string_view kSnow[] = {"Snow", "Cheese", "Easter", "Hospital", "Music", "Sports"};
  static constexpr std::string_view kRock[] = {"Art",  "Construction", "Dungeon", "Hell",  "-Hell", "Manhattan",
                                               "Medieval", "Space", "Time", "Tools", "Urban"};
  for (const std::string_view name : kSnow)
    if (name == theme) return ThemeLook::snow;
  for (const std::string_view name : kRock)
    if (name == theme) return ThemeLook::rock;
  return ThemeLook::soil;
}

std::vector<DirFile> standin_theme_archive(ThemeLook look_kind) {
  const Look look = look_of(look_kind);
  std::vector<DirFile> files =
      land_theme_archive_files(land_theme_files(look.land, [look_kind](int x, int y) { return texture_at(look_kind, x, y); }));
  files.push_back({"soil.img", soil_img(look)});
  files.push_back({"gradient.img", gradient_img(look)});
  files.push_back({"back.spr", backdrop_sprite(look.backdrop)});
  files.push_back({"debris.spr", debris_sprite(look.land)});
  return files;
}

}  // namespace pvr::standin
