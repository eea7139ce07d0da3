/// @file match_archives.cpp Opening a match's archives, checking its land,
/// reading its font files, and laying out the art builder's sources.
#include "game/resources/match_archives.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "assets/maps/land_file.h"
#include "assets/pictures/palette.h"
#include "game/art/gfx_tables.h"

namespace pvr::game {
namespace {

/// The extra-glyph files serve font numbers 1 to 23.
constexpr std::uint8_t kLastFexFont = 23;

std::string_view land_read_text(assets::LandReadKind kind) {
  switch (kind) {
    case assets::LandReadKind::cut_short:
      return "its header is cut short";
    case assets::LandReadKind::too_many_spawns:
      return "it has too many spawn points";
    case assets::LandReadKind::bad_land:
      return "its picture doesn't read";
    case assets::LandReadKind::bad_first_mask:
    case assets::LandReadKind::bad_second_mask:
      return "a mask of it doesn't read";
    default:
      return "it is cut short";
  }
}

std::string doesnt_open(std::string_view game_path) { return fmt::format("{} doesn't open", game_path); }

/// Each file once, in the order the font numbers first name it. A file that
/// doesn't read is tried again when a later number names it.
std::vector<FontFileData> read_font_files(const filesystem::GameFolder& folder) {
  std::vector<FontFileData> files;
  for (std::uint8_t number = 1; number <= kLastFexFont; ++number) {
    const auto path = fex_font_path(number);
    if (!path) continue;
    if (std::ranges::any_of(files, [&](const FontFileData& file) { return file.path == *path; })) continue;
    auto bytes = folder.read_whole(*path);
    if (bytes) files.push_back({std::string(*path), std::move(*bytes)});
  }
  return files;
}

}  // namespace

std::expected<MatchArchives, std::string> open_match_archives(const filesystem::GameFolder& folder,
                                                              utils::Bytes land) {
  auto gfx = assets::open_dir_archive(folder, kGfxArchivePath);
  if (!gfx) return std::unexpected(doesnt_open(kGfxArchivePath));
  auto water = assets::open_dir_archive(folder, kWaterArchivePath);
  if (!water) return std::unexpected(doesnt_open(kWaterArchivePath));

  // The land is read only to check it and to learn its theme; the record and
  // the palette it filled are dropped here.
  std::string theme_path;
  {
    assets::Palette palette(0, 255);
    auto record = assets::read_land(land, palette);
    if (!record) return std::unexpected(fmt::format("the land doesn't read: {}", land_read_text(record.error().kind)));
    theme_path = std::move(record->theme_path);
  }

  MatchArchives archives;
  archives.gfx = std::move(*gfx);
  archives.water = std::move(*water);
  // The land names its theme folder; "Level.dir" follows it directly.
  archives.theme = assets::open_dir_archive(folder, theme_path + "\\Level.dir");
  archives.land = std::move(land);
  archives.font_files = read_font_files(folder);
  archives.font_views.reserve(archives.font_files.size());
  for (const FontFileData& file : archives.font_files) archives.font_views.push_back({file.path, file.bytes});
  return archives;
}

ArtSources MatchArchives::art_sources(std::span<const TeamArtInput> teams) const {
  return ArtSources{
      .gfx = gfx,
      .gfx_switch = true,
      .water = water,
      .theme = theme ? &*theme : nullptr,
      .land = land,
      .fonts = font_views,
      .teams = teams,
  };
}

std::vector<TeamArtInput> team_art_inputs(const sim::setup::SettingsRecord& record) {
  const std::size_t count = std::min<std::size_t>(record.block.team_count, record.block.teams.size());
  std::vector<TeamArtInput> sources;
  sources.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const sim::setup::RequestTeam& team = record.block.teams[i];
    sources.push_back(TeamArtInput{
        .flag_pixels = team.art_a,
        .flag_palette = team.colours_b,
        .no_own_grave = team.slot_value_plus_one != 0,
        .grave_pixels = team.art_b,
        .grave_palette = team.colours_a,
    });
  }
  return sources;
}

}  // namespace pvr::game
