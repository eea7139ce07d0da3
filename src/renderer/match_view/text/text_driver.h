/// @file text_driver.h The match view's text driver over the match's fonts,
/// the font sets by size and colour, text measuring and the size of a
/// picture that must hold a text.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "assets/text/font.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::match_view {

/// Font numbers run from 1 to 31; number n lives in slot n - 1.
inline constexpr std::int32_t kMatchFontCount = 31;
/// The boards' plain interface font (standard white) and the colour of a
/// menu item not pointed at (standard white 2).
inline constexpr std::int32_t kInterfaceFont = 15;
inline constexpr std::int32_t kQuietItemFont = 16;
/// Added to a font number, asks draw for right alignment (x is the right edge).
inline constexpr std::uint32_t kRightAligned = 0x20000;

/// Font numbers by set (0 small, 1 standard, 2 medium, 3 large numbers,
/// 4 digital) and colour column (0 to 5 the team colours, 6 white, 7 the
/// second white, 8 the set's alternative colour, 9 none).
inline constexpr std::int32_t kFontSetCount = 5;
inline constexpr std::int32_t kFontColumns = 10;
inline constexpr std::array<std::int32_t, kFontSetCount * kFontColumns> font_sets{
    1,  2,  3,  4,  5,  6,  7,  8,  1,  0,   // small
    9,  10, 11, 12, 13, 14, 15, 16, 9,  0,   // standard
    17, 18, 19, 20, 21, 22, 23, 23, 17, 0,   // medium
    24, 25, 25, 25, 25, 25, 25, 27, 26, 0,   // large numbers
    28, 28, 28, 28, 28, 28, 28, 28, 28, 0,   // digital
};

/// What a draw laid out: count is how far it got (left-aligned: the bytes
/// consumed; right-aligned: the index of the first byte that didn't fit, or
/// -1 when all did), width the advance, height the font's line height.
struct DrawnText {
  std::int32_t count = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const DrawnText&, const DrawnText&) = default;
};

struct TextSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const TextSize&, const TextSize&) = default;
};

/// Why a picture for a text can't be sized.
enum class TextSizeError : std::uint8_t {
  no_font_set = 0,  ///< a set number of 5 or more
  no_font = 1,      ///< the set's first font is missing
  no_width = 2,     ///< the width available is zero or less
};

/// Writes the game's 8-bit text into indexed pictures.
class TextDriver {
 public:
  virtual ~TextDriver() = default;
  /// Draws text (up to its first NUL) with the font of the low 16 bits of
  /// font, right-aligned when kRightAligned is set. None without that font;
  /// {0, 0, line height} when the font refuses the target or the position
  /// (nothing drawn then).
  virtual std::optional<DrawnText> draw(std::uint32_t font, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                        std::string_view text) const = 0;
  /// The pixels one byte takes: the space width for 32 and 160, a glyph's
  /// width + 1; none for another byte or a missing font.
  virtual std::optional<std::int32_t> advance(std::uint32_t font, std::uint8_t byte) const = 0;
};

/// The driver over the match's font slots; it doesn't own them, and they
/// must outlive it.
class FontTextDriver final : public TextDriver {
 public:
  explicit FontTextDriver(std::span<const assets::Font* const> slots) : slots_(slots) {}

  std::optional<DrawnText> draw(std::uint32_t font, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                std::string_view text) const override;
  std::optional<std::int32_t> advance(std::uint32_t font, std::uint8_t byte) const override;
  /// The font of a number from 1 to the slot count; null for 0, for numbers
  /// beyond the slots and for an empty slot.
  const assets::Font* font(std::uint32_t number) const;

 private:
  std::span<const assets::Font* const> slots_;
};

/// The width of a text (up to its first NUL) and the font's line height: a
/// glyph takes its width + 1, any other byte the space width. None without
/// the font.
std::optional<TextSize> measure_text(const FontTextDriver& driver, std::int32_t font, std::string_view text);

/// The size of a picture for n characters of a set (n < 0: -n pixels wide),
/// wrapped into lines of max_width when wider; one pixel taller than the
/// lines.
std::expected<TextSize, TextSizeError> text_picture_size(const FontTextDriver& driver, std::int32_t n,
                                                         std::int32_t set, std::int32_t max_width);

}  // namespace pvr::renderer::match_view
