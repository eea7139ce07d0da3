/// @file text_picture.h One fixed-size 8-bit picture holding one short text
/// of the match: framed or not, on a background or cleared, dissolved into
/// a second copy while it fades; redrawn only when what it shows changes.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "renderer/match_view/text/text_driver.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::match_view {

/// What a text picture is asked to show. The text is in the game's 8-bit
/// text and ends at its first NUL; column is a colour column of font_sets;
/// background a palette index to fill with (0 clears to index 0); frame a
/// palette index for a frame around the text (0 none; a framed text may take
/// two lines); level the visibility in 16.16 (0x10000 and above is whole).
struct TextStyle {
  std::string text;
  std::int32_t column = 0;
  std::int32_t background = 0;
  std::int32_t frame = 0;
  std::int32_t level = 0x10000;
  friend bool operator==(const TextStyle&, const TextStyle&) = default;
};

/// The image to show (the main picture or its dissolve copy) and the part
/// of the picture, from its top-left corner, that the text uses.
struct RenderedText {
  std::int32_t image_id = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const RenderedText&, const RenderedText&) = default;
};

enum class TextRenderError : std::uint8_t {
  bad_font_index = 0,  ///< set x 10 + column is outside 0 to 49
  not_drawn = 1,       ///< the font is missing, or a character of a wrapped word has no glyph
};

class TextPicture {
 public:
  /// A cleared picture of a fixed size (its rows 4-byte aligned) drawing
  /// with a font set's fonts, shown as image_id, dissolved as copy_image_id.
  TextPicture(std::int32_t width, std::int32_t height, std::int32_t set, std::int32_t image_id,
              std::int32_t copy_image_id);
  TextPicture(const TextPicture&) = delete;
  TextPicture& operator=(const TextPicture&) = delete;

  /// Draws the style unless it is the one drawn last (texts compared on
  /// their first 256 bytes), which returns the last result untouched. A
  /// failure keeps the last style and result; after not_drawn the picture
  /// may hold a partly drawn line.
  std::expected<RenderedText, TextRenderError> render(const TextStyle& style, const TextDriver& driver);
  /// Forgets the last style and result and restarts the dissolve pattern,
  /// so the next render draws again.
  void forget();

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t set() const { return set_; }
  std::int32_t image_id() const { return image_id_; }
  std::int32_t copy_image_id() const { return copy_image_id_; }
  PictureView view() const { return surface_.view(); }
  /// The dissolve copy, once a dissolve made it.
  std::optional<PictureView> copy_view() const;

 private:
  struct Key {
    std::string text;
    std::int32_t column = 10;
    std::int32_t background = 0;
    std::int32_t frame = 0;
    std::int32_t level = -1;
  };

  /// Draws the text with its frame; the used size.
  std::expected<TextSize, TextRenderError> draw_framed(std::string_view text, std::uint32_t font,
                                                       std::int32_t frame, std::int32_t background,
                                                       const TextDriver& driver);
  void dissolve(TextSize used, std::int32_t level);

  std::int32_t width_;
  std::int32_t height_;
  std::int32_t set_;
  std::int32_t image_id_;
  std::int32_t copy_image_id_;
  std::vector<std::uint8_t> pixels_;
  IndexedSurface surface_;
  std::vector<std::uint8_t> copy_pixels_;
  std::optional<IndexedSurface> copy_;
  std::uint32_t noise_ = 0;
  Key key_;
  RenderedText result_;
};

}  // namespace pvr::renderer::match_view
