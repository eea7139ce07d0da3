/// @file match_art.h What a match draws with from the game's graphics files,
/// and its building from the match's archives: the palette and its three
/// colour banks, the named colours, the fonts, the sprites, the land and its
/// soil, the aim arrows, the sky, the weapon icons and girders, the teams'
/// flags and graves, the water colour and the blend tables.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "assets/maps/land_file.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"
#include "game/art/weapon_icons.h"
#include "game/palette/blend_tables.h"
#include "game/palette/tints.h"
#include "game/resources/match_archives.h"
#include "game/resources/match_fonts.h"
#include "renderer/sprites/sprite_set.h"

namespace pvr::game {

/// A match has at most six teams, each with a flag and a grave pair.
inline constexpr std::size_t kArtTeams = 6;
inline constexpr std::size_t kAimArrows = 32;

/// A team's two grave pictures (24 x 32): as it lies on land, and as it
/// shows under water. Made together, so present or absent together.
struct TeamGraves {
  assets::ImgPicture grave;
  assets::ImgPicture under_water;
};

/// The theme's soil texture and grass colour under the land.
struct SoilArt {
  /// Set when the theme's "soil.img" and "grass.img" were read.
  bool read = false;
  /// "soil.img", or a blank 256 x 256 picture.
  assets::ImgPicture picture;
  std::int32_t grass = 0;
  std::int32_t spare = 0;  ///< always 0
  std::int32_t red = 0;     ///< the colour record's entry 1
  std::int32_t yellow = 0;  ///< the colour record's entry 4
};

/// What the art is built with beyond its sources.
struct ArtOptions {
  std::int32_t logic_version = 0;
  /// The second of the round's version flags: the soil's transparent pixels
  /// become 251.
  bool version_flag = false;
};

/// Why the art didn't build.
struct ArchiveArtError {
  /// 0 the logic version is below 33; 1 the water archive has no readable
  /// "fill.img"; 2 more than six teams.
  std::uint8_t kind = 0;
  friend bool operator==(const ArchiveArtError&, const ArchiveArtError&) = default;
};
struct LandArtError {
  /// 0 the land doesn't read; 1 the theme's soil or grass doesn't read; 2
  /// the land needs the theme's archive and there is none.
  std::uint8_t kind = 0;
  friend bool operator==(const LandArtError&, const LandArtError&) = default;
};
using ArtError = std::variant<ArchiveArtError, renderer::SpriteLoadError, FontLoadError, LandArtError>;

/// The match's art. Moved into the match's resources and read on the main
/// thread while drawing; every picture but the blank one is optional.
struct MatchArt {
  MatchArt() = default;
  MatchArt(MatchArt&&) noexcept = default;
  MatchArt& operator=(MatchArt&&) noexcept = default;

  /// What the three banks left of the free palette slots.
  renderer::PaletteSlots palette_slots{};
  /// Indices 1 to 110, 111 to 142 and 143 to 254.
  assets::Palette gfx_bank{1, 110};
  assets::Palette water_bank{111, 142};
  assets::Palette theme_bank{143, 254};
  ColourRecord colours{};
  FontSlots fonts;
  std::unique_ptr<renderer::SpriteSet> sprites;
  /// The land as read, its rows below the bottom cut cleared.
  assets::LandRecord land;
  SoilArt soil;
  std::array<std::optional<assets::ImgPicture>, kAimArrows> arrows;
  /// The sky made from the theme's gradient, then the gradient as read.
  std::array<std::optional<assets::ImgPicture>, 2> sky;
  WeaponIconSet weapon_icons;
  /// 20 x 17, team k at place k.
  std::array<std::optional<assets::ImgPicture>, kArtTeams> team_flags;
  /// None for a team without a grave picture of its own.
  std::array<std::optional<TeamGraves>, kArtTeams> team_graves;
  std::int32_t water_colour = 0;
  std::unique_ptr<BlendTables> blend;
  PaletteColours palette{};
};

/// Called once per load step: twice after the aim arrows and once for each
/// row of the three sprite tables, 694 times when everything loads.
using ArtProgress = std::function<void()>;

/// Builds the art from its sources. The first failure ends it and drops
/// everything loaded so far. Missing files leave their pictures or slots
/// empty, except for "fill.img", the land, and the theme's soil and grass
/// when the land needs them.
std::expected<MatchArt, ArtError> build_match_art(const ArtSources& sources, const ArtOptions& options,
                                                  const ArtProgress& progress);

}  // namespace pvr::game
