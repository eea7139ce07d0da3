/// @file match_fonts.h The match's 28 bitmap fonts from the sprite archive,
/// the first 23 with the extra glyphs of the extension files, in the 31 font
/// slots of its art.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/palette.h"
#include "assets/text/font.h"
#include "game/resources/match_archives.h"

namespace pvr::game {

/// Font ids 1 to 31; slot i holds id i + 1. Ids 29 to 31 are never filled.
inline constexpr std::size_t kFontSlots = 31;
using FontSlots = std::array<std::optional<assets::Font>, kFontSlots>;

/// Eleven palette indices: entries 1 to 9 red, blue, green, yellow,
/// magenta, cyan, grey, black and white; entries 0 and 10 always 0.
using ColourRecord = std::array<std::int32_t, 11>;

/// Why a font didn't load. Stage 0: the file's bytes lie outside the
/// archive. Stage 1: a reader or the glyph merge refused, with its code
/// (12 the extra glyphs aren't as high as the font, 13 the font would reach
/// 256 glyphs; 14 and up the clock font's own glyphs).
struct FontLoadError {
  std::uint8_t font = 0;
  std::uint8_t code = 0;
  std::uint8_t stage = 0;
  friend bool operator==(const FontLoadError&, const FontLoadError&) = default;
};

/// Fills the empty slots from the sprite archive's fonts (colours from the
/// Gfx bank), adds the extra glyphs of the extension files among `files`,
/// shaded in each font's named colour, and the clock font's own glyphs. A
/// font or extension file that is absent is no failure. Stops at the first
/// failure; fonts loaded before it stay.
std::expected<void, FontLoadError> load_match_fonts(FontSlots& slots, const assets::DirArchive& archive,
                                                    assets::Palette& gfx, const ColourRecord& colours,
                                                    std::span<const FontFileView> files);

}  // namespace pvr::game
