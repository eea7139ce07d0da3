/// @file text_driver.cpp Drawing, measuring and sizing texts in the match's fonts.
#include "renderer/match_view/text/text_driver.h"

#include <algorithm>
#include <limits>

namespace pvr::renderer::match_view {
namespace {

// Separates the font number from the flags above it: 0x2000F is font 15 with right alignment.
constexpr std::uint32_t kFontNumberMask = 0xFFFF;
/// The room a sized picture keeps beyond its characters' widest advances.
constexpr std::int64_t kPictureMargin = 7;

// Without a NUL, find returns npos and the whole text is kept.
std::string_view until_first_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

// Caps only the upper end; the sizes passed in are never negative.
std::int32_t saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::min<std::int64_t>(value, std::numeric_limits<std::int32_t>::max()));
}

}  // namespace

// The unsigned parameter turns a negative number cast by a caller into a huge one, which the range
// test rejects.
const assets::Font* FontTextDriver::font(std::uint32_t number) const {
  if (number == 0 || number > slots_.size()) return nullptr;
  return slots_[number - 1];
}

std::optional<DrawnText> FontTextDriver::draw(std::uint32_t font_word, IndexedSurface& target, std::int32_t x,
                                              std::int32_t y, std::string_view text) const {
  const assets::Font* f = font(font_word & kFontNumberMask);
  if (!f) return std::nullopt;
  const assets::PictureView view{target.pixels(), target.stride(), target.width(), target.height()};
  const auto laid = f->draw(view, x, y, text, (font_word & kRightAligned) != 0);
  // The font exists but laid out nothing, so the caller still gets its line height, unlike the
  // empty result for a missing font.
  if (!laid) return DrawnText{0, 0, f->height};
  return DrawnText{laid->stop, laid->width, f->height};
}

std::optional<std::int32_t> FontTextDriver::advance(std::uint32_t number, std::uint8_t byte) const {
  const assets::Font* f = font(number);
  if (!f) return std::nullopt;
  return f->advance(byte);
}

// Adds up a single line without wrapping. The pixel after the last glyph counts too: glyphs 5 and
// 7 wide give 6 + 8 = 14.
std::optional<TextSize> measure_text(const FontTextDriver& driver, std::int32_t font, std::string_view text) {
  const assets::Font* f = font < 0 ? nullptr : driver.font(static_cast<std::uint32_t>(font));
  if (!f) return std::nullopt;
  std::int32_t width = 0;
  for (const char c : until_first_nul(text)) {
    const auto glyph = f->glyph_of(static_cast<std::uint8_t>(c));
    width += glyph ? f->rects[*glyph].width + 1 : f->space_width;
  }
  return TextSize{width, f->height};
}

// Computes in 64 bits so that large counts, and the negation of the lowest n, don't overflow
// before the cap.
std::expected<TextSize, TextSizeError> text_picture_size(const FontTextDriver& driver, std::int32_t n,
                                                         std::int32_t set, std::int32_t max_width) {
  if (set < 0 || set >= kFontSetCount) return std::unexpected(TextSizeError::no_font_set);
  const assets::Font* f = driver.font(static_cast<std::uint32_t>(font_sets[static_cast<std::size_t>(set * kFontColumns)]));
  if (!f) return std::unexpected(TextSizeError::no_font);
  // Must come before the division by max_width below.
  if (max_width <= 0) return std::unexpected(TextSizeError::no_width);
  std::int64_t width = n >= 0 ? std::int64_t{n} * f->widest() + kPictureMargin : -std::int64_t{n};
  std::int64_t height = f->height;
  if (width > max_width) {
    // Rounds the line count up: 1280 pixels in a width of 640 give 1279 / 640 + 1 = 2 lines, while
    // 1281 give 3. With a font 12 high, two lines make a picture of 640 x 25.
    height *= (width - 1) / max_width + 1;
    width = max_width;
  }
  return TextSize{saturated(width), saturated(height + 1)};
}

}  // namespace pvr::renderer::match_view
