/// @file match_archives.h The sources a match's art is built from, gathered
/// in one step when the match loads: the Gfx0 and Water archives, the
/// theme's archive that the land names, the land's bytes, the extra-glyph
/// font files, and each team's flag and grave pictures in the round's
/// settings record.
///
/// Runs on the loader's worker thread; touches only its arguments and the
/// game folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/archives/dir_archive.h"
#include "filesystem/game_folder.h"
#include "sim/setup/settings_record.h"
#include "utils/bytes.h"

namespace pvr::game {

inline constexpr std::string_view kGfxArchivePath = "DATA\\Gfx\\Gfx0.dir";
inline constexpr std::string_view kWaterArchivePath = "DATA\\Gfx\\Water.dir";

inline constexpr std::size_t kFlagWidth = 20;
inline constexpr std::size_t kFlagHeight = 17;
inline constexpr std::size_t kGraveWidth = 24;
inline constexpr std::size_t kGraveHeight = 32;
/// 256 colours of three bytes: red, green, blue.
inline constexpr std::size_t kArtPaletteBytes = 768;

/// An extra-glyph font file as read from the game folder.
struct FontFileData {
  std::string path;
  utils::Bytes bytes;
};

/// The same file seen in place.
struct FontFileView {
  std::string_view path;
  utils::ByteView bytes;
};

/// One team's pictures, seen in the settings record (which outlives the art
/// build). Pixels run row by row and index the palette beside them.
struct TeamArtInput {
  std::span<const std::uint8_t, kFlagWidth * kFlagHeight> flag_pixels;
  std::span<const std::uint8_t, kArtPaletteBytes> flag_palette;
  /// Set when the team has no grave picture of its own (its grave value
  /// isn't 0).
  bool no_own_grave = false;
  std::span<const std::uint8_t, kGraveWidth * kGraveHeight> grave_pixels;
  std::span<const std::uint8_t, kArtPaletteBytes> grave_palette;
};

/// What the art builder reads. Views only: the archives and lists stay
/// owned by the MatchArchives and the settings record.
struct ArtSources {
  const assets::DirArchive& gfx;
  /// Always set by art_sources; what it changes is the art builder's.
  bool gfx_switch = true;
  const assets::DirArchive& water;
  /// Null when the theme's archive didn't open.
  const assets::DirArchive* theme = nullptr;
  utils::ByteView land;
  std::span<const FontFileView> fonts;
  std::span<const TeamArtInput> teams;
};

/// The opened sources. Moved, never copied: the font views see the font
/// files' bytes, which a move keeps in place.
struct MatchArchives {
  MatchArchives() = default;
  MatchArchives(MatchArchives&&) = default;
  MatchArchives& operator=(MatchArchives&&) = default;
  MatchArchives(const MatchArchives&) = delete;
  MatchArchives& operator=(const MatchArchives&) = delete;

  /// The sources over these archives with the given teams.
  ArtSources art_sources(std::span<const TeamArtInput> teams) const;

  assets::DirArchive gfx;
  assets::DirArchive water;
  std::optional<assets::DirArchive> theme;
  /// The land file's bytes (LND layout).
  utils::Bytes land;
  /// One per extra-glyph file that read, in the order first met.
  std::vector<FontFileData> font_files;
  /// The font files, in the same order.
  std::vector<FontFileView> font_views;
};

/// Opens the Gfx0 and Water archives, checks the land by reading it, opens
/// the theme's "Level.dir" that the land names and reads the extra-glyph
/// fonts. Fails with "{} doesn't open" (the archive's game path) or "the
/// land doesn't read: {}" (what is wrong with it); a missing theme archive
/// or font file is no failure. Takes the land bytes over.
std::expected<MatchArchives, std::string> open_match_archives(const filesystem::GameFolder& folder,
                                                              utils::Bytes land);

/// The first min(team count, 6) teams of the record, in order.
std::vector<TeamArtInput> team_art_inputs(const sim::setup::SettingsRecord& record);

}  // namespace pvr::game
