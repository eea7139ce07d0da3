/// @file art_fixture.h The art tests' inputs: lands of a size, colours and
/// header values; the stand-in folder's archives and font files read in
/// memory; settings records with teams.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "assets/maps/land_file.h"
#include "game/resources/match_archives.h"
#include "sim/setup/settings_record.h"
#include "support/dir_writer.h"
#include "filesystem/game_folder.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::game::art_test {

struct LandShape {
  std::uint16_t width = 16;
  std::uint16_t height = 8;
  /// Colours 1 to this many, one per pixel along the rows.
  std::uint16_t colours = 2;
  std::int32_t bottom_percent = 0;
  std::uint32_t textured = 0;
  std::string theme = "data\\Level\\Forest";
};

/// A land picture whose pixel (x, y) has colour 1 + (y * width + x) % colours,
/// and two masks of 1s.
inline utils::Bytes art_land(const LandShape& shape) {
  assets::ImgPicture land;
  land.bits = 8;
  land.format = 8;
  land.width = shape.width;
  land.height = shape.height;
  land.stride = shape.width;
  land.pixels.assign(std::size_t{shape.width} * shape.height + 32, 0);
  assets::Palette palette(1, 255);
  for (std::uint16_t c = 0; c < shape.colours; ++c)
    palette.index_of({static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(200 - c / 2), 77});
  for (std::size_t i = 0; i < std::size_t{shape.width} * shape.height; ++i)
    land.pixels[i] = static_cast<std::uint8_t>(1 + i % shape.colours);
  assets::ImgPicture mask = land;
  mask.bits = 1;
  mask.format = 1;
  mask.stride = (shape.width + 31u) / 32 * 4;
  mask.pixels.assign(mask.stride * shape.height + 32, 0xFF);
  assets::LandRecord record;
  record.water_level = shape.bottom_percent;
  record.carved_places = shape.textured;
  record.spawns = {{2, 1}};
  record.land = land;
  record.solid_mask = mask;
  record.land_mask = mask;
  record.theme_path = shape.theme;
  record.water_path = "data\\Water";
  auto file = assets::write_land_file(record, palette);
  EXPECT_TRUE(file.has_value());
  return file.value_or(utils::Bytes{});
}

/// The art builder's sources over archives read in memory.
struct ArtInputs {
  assets::DirArchive gfx;
  assets::DirArchive water;
  std::optional<assets::DirArchive> theme;
  utils::Bytes land;
  std::vector<FontFileData> files;
  std::vector<FontFileView> views;
  std::vector<TeamArtInput> teams;

  ArtSources sources() const {
    return {.gfx = gfx, .water = water, .theme = theme ? &*theme : nullptr, .land = land, .fonts = views, .teams = teams};
  }
};

inline assets::DirArchive archive_of(const std::vector<test::DirFile>& files) {
  auto archive = assets::read_dir_archive(test::write_dir_archive(files));
  EXPECT_TRUE(archive.has_value());
  return std::move(archive).value_or(assets::DirArchive{});
}

/// The stand-in folder's Gfx0, Water and Forest archives and font files,
/// with a land; `theme` false leaves the theme's archive out.
inline ArtInputs inputs_of(const test::StandinFolder& folder, utils::Bytes land, bool theme = true) {
  ArtInputs in;
  in.gfx = archive_of(folder.archives.at("Data/Gfx/Gfx0.dir"));
  in.water = archive_of(folder.archives.at("Data/Gfx/Water.dir"));
  if (theme) in.theme = archive_of(folder.archives.at("Data/Level/Forest/Level.dir"));
  in.land = std::move(land);
  for (const char* name : {"sml2.fex", "std2.fex", "med2.fex"}) {
    const auto it = folder.files.find(std::string("Data/Gfx/FontExt/") + name);
    if (it != folder.files.end()) in.files.push_back({std::string("Data\\Gfx\\FontExt\\") + name, it->second});
  }
  for (const FontFileData& file : in.files) in.views.push_back({file.path, file.bytes});
  return in;
}

/// A record of a logic version with teams whose flags and graves are drawn:
/// flag pixel (x, y) is 1 + (x + y) % 3 and grave pixel (x, y) is 0 on even
/// columns, else 1 + y % 2; the palettes give colour k as (40k, 80, 200 - 40k).
inline sim::setup::SettingsRecord art_record(std::uint8_t teams, std::int32_t logic_version) {
  sim::setup::SettingsRecord record = sim::setup::clear_request();
  record.block.options.set_logic_version(logic_version);
  record.block.team_count = teams;
  for (sim::setup::RequestTeam& team : record.block.teams) {
    for (std::size_t y = 0; y < kFlagHeight; ++y)
      for (std::size_t x = 0; x < kFlagWidth; ++x) team.art_a[y * kFlagWidth + x] = static_cast<std::uint8_t>(1 + (x + y) % 3);
    for (std::size_t y = 0; y < kGraveHeight; ++y)
      for (std::size_t x = 0; x < kGraveWidth; ++x)
        team.art_b[y * kGraveWidth + x] = x % 2 == 0 ? 0 : static_cast<std::uint8_t>(1 + y % 2);
    for (std::size_t k = 0; k < 256; ++k) {
      const std::uint8_t colour[3] = {static_cast<std::uint8_t>(40 * k), 80, static_cast<std::uint8_t>(200 - 40 * k)};
      for (std::size_t c = 0; c < 3; ++c) team.colours_a[3 * k + c] = team.colours_b[3 * k + c] = colour[c];
    }
  }
  return record;
}

/// The stand-in folder's files that a match's art reads, written below a
/// temporary folder after a change.
struct ArtFolder {
  test::TempDir dir;
  explicit ArtFolder(const std::function<void(test::StandinFolder&)>& change = {}) {
    static const test::StandinFolder whole = test::standin_folder();
    test::StandinFolder folder;
    for (const char* archive : {"Data/Gfx/Gfx0.dir", "Data/Gfx/Water.dir", "Data/Level/Forest/Level.dir"})
      folder.archives[archive] = whole.archives.at(archive);
    for (const auto& [path, bytes] : whole.files)
      if (path.starts_with("Data/Gfx/FontExt/")) folder.files[path] = bytes;
    if (change) change(folder);
    folder.write(dir.path());
  }
  filesystem::GameFolder game() const { return filesystem::GameFolder(dir.path()); }
};

}  // namespace pvr::game::art_test
