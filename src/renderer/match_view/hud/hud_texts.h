/// @file hud_texts.h What the HUD draws its texts with: the font driver that
/// lays a line out in the match's bitmap fonts, the text picture stores of
/// the turn timer, the board and the teams' panel, and the line measuring
/// the boards place their items by.
///
/// The match's text pictures implement the stores; a store's failure is its
/// own error byte (0 a font index outside the sets, 1 a text not drawn).
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "renderer/match_view/object_views.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::match_view {

/// What a line drawing gives: how many bytes the layout took (-1 for all of
/// a right-aligned text), the advance of the placed glyphs and the font's
/// line height.
struct DrawnText {
  std::int32_t count = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

/// Draws and measures in the match's fonts (numbers 1 to 31).
class TextDriver {
 public:
  virtual ~TextDriver() = default;
  /// Draws a line at (x, y); the font word's low 16 bits are the font
  /// number, bit 0x20000 asks for right alignment (x is then the right
  /// edge). None when there is no such font; a target or place the font
  /// refuses gives {0, 0, line height} and draws nothing.
  virtual std::optional<DrawnText> draw(std::uint32_t font, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                        std::string_view text) const = 0;
  /// The pixels one byte takes; none for a byte without a glyph other than
  /// the spaces 32 and 160, and for a missing font.
  virtual std::optional<std::int32_t> advance(std::uint32_t font, std::uint8_t byte) const = 0;
};

/// A text's width and its font's line height.
struct LineSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

/// The width of the bytes up to the first NUL, a byte without a glyph
/// measured as a space, and the font's line height; none without the font.
std::optional<LineSize> measure_line(const TextDriver& driver, std::uint32_t font, std::string_view text);

/// A rendered text picture, or its store's error byte.
using TextResult = std::expected<PicturePlacement, std::int32_t>;

/// The turn timer's eight text pictures and the 56 x 42 picture its box is
/// painted into.
class TurnTimerPictures {
 public:
  virtual ~TurnTimerPictures() = default;
  /// Index 0 to 7.
  virtual TextResult draw(std::uint8_t index, const TextStyle& style) = 0;
  virtual IndexedSurface& glyph_sheet() = 0;
  virtual std::uint32_t sheet_id() const = 0;
};

/// The board line's picture (0) and the replay countdown's (1).
class BoardPictures {
 public:
  virtual ~BoardPictures() = default;
  virtual TextResult draw(std::uint8_t index, const TextStyle& style) = 0;
  /// The picture is drawn again at its next draw, whatever it shows.
  virtual void refresh(std::uint8_t index) = 0;
};

/// The teams' name pictures and the 128-pixel-wide bar pictures, team 1 to 6.
class TeamPanelPictures {
 public:
  virtual ~TeamPanelPictures() = default;
  virtual TextResult draw(std::int32_t team, const TextStyle& style) = 0;
  virtual IndexedSurface& team_picture(std::int32_t team) = 0;
  virtual std::uint32_t team_picture_id(std::int32_t team) const = 0;
};

}  // namespace pvr::renderer::match_view
