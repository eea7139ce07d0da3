/// @file screen_chat_host.h What the match screen answers the chat line:
/// which characters the chat font shows, how wide a text is, how wide the
/// line may be and what the clipboard holds. Main thread only.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "controls/chat/chat_line.h"
#include "renderer/match_view/text/text_driver.h"

namespace pvr::game {

/// The screen's side of the chat line of a live or online match, made with
/// the match world at the world's size. The owner destroys it as this type
/// (the chat line's interface has no destructor of its own to call).
class ScreenChatHost final : public controls::ChatHost {
 public:
  /// The fonts are the first two of the chat fonts of the screen height;
  /// the line is the screen width less the chat band's side room, less 3.
  ScreenChatHost(std::int32_t screen_width, std::int32_t screen_height,
                 const renderer::match_view::FontTextDriver& driver);

  /// The glyph font exists and has an advance for the character.
  bool can_show(std::uint8_t character) override;
  /// The text's width in the measuring font, 0 when it can't be measured.
  std::int32_t text_width(std::string_view text) override;
  std::int32_t line_width() override { return line_width_; }
  /// The platform's clipboard as code points.
  std::u32string clipboard_text() override;

  /// After a resize: the width of the view the chat band lies across (the
  /// HUD view's when zoomed, else the match view's). The fonts and the
  /// screen height stay as made.
  void set_view_width(std::int32_t view_width);

  std::int32_t screen_height() const { return screen_height_; }
  std::int32_t measure_font() const { return measure_font_; }
  std::int32_t glyph_font() const { return glyph_font_; }

 private:
  std::int32_t room_of(std::int32_t width) const;

  const renderer::match_view::FontTextDriver* driver_;
  std::int32_t screen_height_;
  std::int32_t measure_font_;
  std::int32_t glyph_font_;
  std::int32_t line_width_;
};

}  // namespace pvr::game
