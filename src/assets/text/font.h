/// @file font.h The outside game's bitmap fonts (.fnt) and their extensions
/// (.fex): reading, measuring, laying out and drawing single-byte text.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "assets/pictures/palette.h"

namespace pvr::assets {

enum class FontError : std::uint8_t {
  cut_short = 0,          ///< before the glyph table
  too_many_colours = 1,
  too_high = 2,
  too_many_glyphs = 3,
  glyph_table_cut_short = 4,
  no_pixel_area = 5,      ///< the data end is not 4 bytes past the data start
  pixel_area_outside = 6,
  pixel_above_colours = 7,
  map_above_glyphs = 8,
  glyph_outside = 9,
  glyph_below_line = 10,
  fex_cell_missing = 11,  ///< .fex: the file ends before the last cell, or a cell is empty
  fex_height = 12,
  glyphs_full = 13,       ///< more than 255 glyphs
  clock_glyph_missing = 14,
  clock_colon_too_wide = 15,
  clock_probe_outside = 16,
};

/// Where a glyph lies: top is its first row below the line's top.
struct GlyphRect {
  std::uint16_t x = 0;
  std::uint16_t top = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  friend bool operator==(const GlyphRect&, const GlyphRect&) = default;
};

struct GlyphSource {
  std::uint32_t pixel_offset = 0;  ///< from the data start; meaningless when not from the file
  bool from_file = false;
};

/// One placed character of a laid-out text.
struct PlacedGlyph {
  std::uint64_t index = 0;  ///< of the character in the text
  std::uint64_t glyph = 0;
  std::int32_t x = 0;
  friend bool operator==(const PlacedGlyph&, const PlacedGlyph&) = default;
};

struct TextLayout {
  std::vector<PlacedGlyph> placed;
  std::int32_t width = 0;  ///< the running width when layout stopped
  /// The first character not placed; -1 when right-aligned text was placed
  /// whole; the text's length when left-aligned text was placed whole.
  std::int32_t stop = 0;
};

/// An 8-bit picture to draw into.
struct PictureView {
  std::span<std::uint8_t> pixels;
  std::int32_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

enum class FontDrawError : std::uint8_t {
  bad_position = 0,  ///< x < 0, y < 0 or the line passes the picture's bottom
  bad_view = 1,      ///< stride < width, a negative size, or rows beyond the span
  right_edge = 2,    ///< right-aligned with x beyond the picture's width
};

/// A .fex file's glyph cells for a list of characters.
struct FexFont {
  std::int16_t height = 0;
  std::uint64_t pitch = 0;
  std::vector<std::uint8_t> characters;
  std::vector<std::uint8_t> bytes;  ///< as many of the file's bytes as the cells cover
  std::vector<GlyphRect> rects;     ///< the bounding box of each cell's non-zero bytes (top = row)
};

struct Font {
  std::vector<std::uint8_t> bytes;  ///< the .fnt, its pixel area in shared-palette indices
  std::uint64_t data_start = 0;
  std::vector<Rgb> palette;
  std::array<std::uint8_t, 256> character_map{};  ///< glyph number + 1, 0 = none
  std::vector<GlyphRect> rects;
  std::vector<std::vector<std::uint8_t>> pixels;  ///< width x height indices per glyph
  std::vector<GlyphSource> sources;
  std::uint64_t file_glyph_count = 0;
  std::int16_t height = 0;
  std::int16_t space_width = 0;

  /// Adds the extension's glyphs, coloured through a table from fex_colours.
  std::expected<void, FontError> add_fex_glyphs(const FexFont& fex, const std::array<std::uint8_t, 256>& table);
  /// Makes the clock font's '.' and ';' glyphs from its ':', '-' and '8'.
  std::expected<void, FontError> add_clock_glyphs(std::uint8_t background);
  /// Appends a glyph not from the file and maps the character to it; fails
  /// (adding nothing) when the font already has 255 glyphs.
  std::expected<void, FontError> add_glyph(GlyphRect rect, std::vector<std::uint8_t> glyph_pixels,
                                           std::uint8_t character);
  std::optional<std::uint64_t> glyph_of(std::uint8_t character) const;
  /// The width a character takes: the space width for 32 and 160, else its
  /// glyph's width + 1; none without a glyph.
  std::optional<std::int32_t> advance(std::uint8_t character) const;
  std::int32_t widest() const;
  /// Lays out text (up to its first NUL) from x up to limit, or right-aligned
  /// with x as its right edge.
  TextLayout layout(std::string_view text, std::int32_t x, std::int32_t limit, bool right) const;
  /// Lays out and draws text with the line's top at y; glyphs are opaque.
  std::expected<TextLayout, FontDrawError> draw(PictureView view, std::int32_t x, std::int32_t y,
                                                std::string_view text, bool right) const;
};

std::expected<Font, FontError> read_fnt(std::span<const std::byte> bytes, Palette& palette);
/// Reads a .fex for characters (up to the first NUL) at the given height.
std::expected<FexFont, FontError> read_fex(std::span<const std::byte> bytes, std::int16_t height,
                                           std::string_view characters);
/// The table from brightness 0..255 to the palette's nearest index of that
/// share of the colour (0 where the palette has nothing).
std::array<std::uint8_t, 256> fex_colours(const Palette& palette, Rgb colour);

/// The 60 extra characters the match's fonts take from the .fex files.
extern const std::string_view fex_characters;

}  // namespace pvr::assets
