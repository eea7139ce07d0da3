/// @file text_picture.cpp Rendering a text picture: the cache check, the
/// background, the one- or two-line framed text and the dissolve.
#include "renderer/match_view/text/text_picture.h"

#include <algorithm>
#include <cstring>

namespace pvr::renderer::match_view {
namespace {

/// Texts are compared and kept on their first bytes only.
constexpr std::size_t kKeptTextBytes = 256;
// A level of 1.0 in 16.16; render dissolves only below it, which also keeps the shift by 16 in
// dissolve within 32 bits.
constexpr std::int32_t kWholeLevel = 0x10000;
/// The dissolve never keeps fewer than a fifth of the pixels.
constexpr std::int32_t kFewestKept = 0x3333;
// About 0.4 of 2^32, so neighbouring rows start the accumulator at different points and do not
// lose the same columns.
constexpr std::uint32_t kRowNoiseStep = 0x66666667;
/// A framed text starts this far right of the picture's left edge.
constexpr std::int32_t kFramedTextX = 4;

// Rounds up to a multiple of four, so 5 gives 8; a negative width counts as 0.
std::int32_t aligned_stride(std::int32_t width) { return (std::max(width, 0) + 3) & ~3; }

std::size_t picture_bytes(std::int32_t width, std::int32_t height) {
  return static_cast<std::size_t>(aligned_stride(width)) * static_cast<std::size_t>(std::max(height, 0));
}

}  // namespace

// surface_ draws into pixels_, so pixels_ has to be declared, and thus built, before it and must
// not be resized afterwards.
TextPicture::TextPicture(std::int32_t width, std::int32_t height, std::int32_t set, std::int32_t image_id,
                         std::int32_t copy_image_id)
    : width_(width),
      height_(height),
      set_(set),
      image_id_(image_id),
      copy_image_id_(copy_image_id),
      pixels_(picture_bytes(width, height)),
      surface_(width, height, aligned_stride(width), pixels_) {}

std::optional<PictureView> TextPicture::copy_view() const {
  if (!copy_) return std::nullopt;
  return copy_->view();
}

// The default Key has level -1 and column 10, which no ordinary style matches. The pixels and the
// dissolve copy stay as they are.
void TextPicture::forget() {
  key_ = Key{};
  result_ = RenderedText{};
  noise_ = 0;
}

std::expected<RenderedText, TextRenderError> TextPicture::render(const TextStyle& style, const TextDriver& driver) {
  const std::string_view text = std::string_view(style.text).substr(0, style.text.find('\0'));
  const std::string_view kept = text.substr(0, kKeptTextBytes);
  // Only the kept bytes are compared, though the whole text is drawn: two texts that differ after
  // byte 256 count as the same.
  if (style.column == key_.column && style.background == key_.background && style.frame == key_.frame &&
      style.level == key_.level && kept == key_.text) {
    return result_;
  }

  // Worked out in 64 bits so that no set can overflow it, and checked before the fill, so a bad
  // index leaves the picture untouched.
  const std::int64_t index = std::int64_t{set_} * kFontColumns + style.column;
  if (index < 0 || index >= static_cast<std::int64_t>(font_sets.size())) {
    return std::unexpected(TextRenderError::bad_font_index);
  }
  const auto font = static_cast<std::uint32_t>(font_sets[static_cast<std::size_t>(index)]);

  std::fill(pixels_.begin(), pixels_.end(), static_cast<std::uint8_t>(style.background));

  TextSize used;
  if (style.frame == 0) {
    const auto drawn = driver.draw(font, surface_, 0, 0, text);
    if (!drawn) return std::unexpected(TextRenderError::not_drawn);
    used = {std::min(width_, drawn->width + 1), std::min(height_, drawn->height + 1)};
  } else {
    const auto framed = draw_framed(text, font, style.frame, style.background, driver);
    if (!framed) return std::unexpected(framed.error());
    used = *framed;
  }

  std::int32_t shown = image_id_;
  if (style.level < kWholeLevel && style.level != key_.level) {
    dissolve(used, style.level);
    shown = copy_image_id_;
  }
  // Stored only after every step succeeded, so a style that failed does not become the cached one.
  // The level test above needs the old key, so this must come after it.
  key_ = Key{std::string(kept), style.column, style.background, style.frame, style.level};
  result_ = RenderedText{shown, used.width, used.height};
  return result_;
}

// Draws the text as one line first and wraps only when the font stopped before the end. Whatever
// the second line cannot hold is not drawn.
std::expected<TextSize, TextRenderError> TextPicture::draw_framed(std::string_view text, std::uint32_t font,
                                                                  std::int32_t frame, std::int32_t background,
                                                                  const TextDriver& driver) {
  const auto first = driver.draw(font, surface_, kFramedTextX, 0, text);
  if (!first) return std::unexpected(TextRenderError::not_drawn);
  const std::int32_t h1 = first->height;
  std::int32_t w1 = first->width;
  std::int32_t inner = w1;
  std::int32_t total = h1;

  const auto count = static_cast<std::size_t>(std::max(first->count, 0));
  if (count < text.size()) {
    // The break: at a space the layout stopped on, else after the last
    // space before it, else where the font stopped.
    std::size_t end = count;
    std::size_t next = count;
    if (text[count] == ' ') {
      next = count + 1;
    } else {
      std::int32_t width = w1;
      for (std::size_t i = count; i-- > 0;) {
        const auto advance = driver.advance(font, static_cast<std::uint8_t>(text[i]));
        if (!advance) return std::unexpected(TextRenderError::not_drawn);
        width -= *advance;
        if (text[i] == ' ') {
          end = i;
          next = i + 1;
          w1 = width;
          break;
        }
      }
    }
    // True only when the walk back found a space: the start of the moved word is already in the
    // picture and has to be wiped.
    if (end < count) {
      // Line 1 shows only the bytes before the break.
      std::fill(pixels_.begin(), pixels_.end(), static_cast<std::uint8_t>(background));
      if (!driver.draw(font, surface_, kFramedTextX, 0, text.substr(0, end))) {
        return std::unexpected(TextRenderError::not_drawn);
      }
    }
    const auto second = driver.draw(font, surface_, kFramedTextX, h1, text.substr(next));
    if (!second) return std::unexpected(TextRenderError::not_drawn);
    inner = std::max(w1, second->width);
    total = h1 + second->height;
  }

  const auto colour = static_cast<std::uint32_t>(frame);
  // The right side stands at inner + 6: with inner 20 the text covers columns 4 to 23, the sides
  // are columns 0 and 26, and the used width is 27. The inner puts thicken the corners and the
  // outer ones are cleared to 0, which rounds the frame.
  surface_.hline(1, inner + 6, 0, colour);
  surface_.hline(1, inner + 6, total, colour);
  surface_.vline(0, 1, total, colour);
  surface_.vline(inner + 6, 1, total, colour);
  surface_.put(1, 1, colour);
  surface_.put(inner + 5, 1, colour);
  surface_.put(1, total - 1, colour);
  surface_.put(inner + 5, total - 1, colour);
  surface_.put(0, 0, 0);
  surface_.put(inner + 6, 0, 0);
  surface_.put(0, total, 0);
  surface_.put(inner + 6, total, 0);
  return TextSize{std::min(width_, inner + 7), std::min(height_, total + 1)};
}

// Copies the used part and zeroes pixels in the copy, leaving the main picture whole. Each pixel
// adds step to a 32-bit accumulator and survives only when the sum wraps, so the share kept is
// about level / 0x10000. At 0x8000, starting from 0, pixels are dropped and kept in turn.
void TextPicture::dissolve(TextSize used, std::int32_t level) {
  if (!copy_) {
    copy_pixels_.assign(pixels_.size(), 0);
    copy_.emplace(width_, height_, surface_.stride(), copy_pixels_);
  }
  const auto stride = static_cast<std::size_t>(surface_.stride());
  const auto columns = static_cast<std::size_t>(std::max(used.width, 0));
  const std::uint32_t step = static_cast<std::uint32_t>(std::max(level, kFewestKept)) << 16;
  for (std::int32_t r = 0; r < used.height; ++r) {
    std::uint8_t* row = copy_pixels_.data() + static_cast<std::size_t>(r) * stride;
    // render caps the used size at the picture's, which keeps this copy inside both buffers.
    std::memcpy(row, pixels_.data() + static_cast<std::size_t>(r) * stride, columns);
    std::uint32_t noise = noise_ + static_cast<std::uint32_t>(r) * kRowNoiseStep;
    for (std::size_t x = 0; x < columns; ++x) {
      const std::uint32_t next = noise + step;
      if (next >= noise) row[x] = 0;  // no wrap past 2^32: the pixel goes
      noise = next;
    }
  }
  // Moves the starting noise on, so the next dissolve drops a different set of pixels; the
  // unsigned arithmetic wraps.
  noise_ = noise_ * 1664525u + 1013904223u;
}

}  // namespace pvr::renderer::match_view
