/// @file screen_chat_host.cpp The chat line's screen: fonts by screen
/// height, text widths, the line's room and the clipboard.
#include "game/chat/screen_chat_host.h"

#include "game/chat/chat_panel.h"
#include "sdl/events.h"

namespace pvr::game {

namespace {

/// The chat band's side room on a screen of that height: the sidebar of
/// players is wider from 720 pixels on.
std::int32_t chat_side_room(std::int32_t screen_height) { return screen_height < 720 ? 140 : 300; }

}  // namespace

ScreenChatHost::ScreenChatHost(std::int32_t screen_width, std::int32_t screen_height,
                               const renderer::match_view::FontTextDriver& driver)
    : driver_(&driver),
      screen_height_(screen_height),
      measure_font_(chat_fonts(screen_height)[0]),
      glyph_font_(chat_fonts(screen_height)[1]),
      line_width_(room_of(screen_width)) {}

std::int32_t ScreenChatHost::room_of(std::int32_t width) const {
  return width - chat_side_room(screen_height_) - 3;
}

bool ScreenChatHost::can_show(std::uint8_t character) {
  const assets::Font* font = driver_->font(static_cast<std::uint32_t>(glyph_font_));
  return font != nullptr && font->advance(character).has_value();
}

std::int32_t ScreenChatHost::text_width(std::string_view text) {
  const auto size = renderer::match_view::measure_text(*driver_, measure_font_, text);
  return size ? size->width : 0;
}

std::u32string ScreenChatHost::clipboard_text() { return sdl::code_points(sdl::clipboard_text()); }

void ScreenChatHost::set_view_width(std::int32_t view_width) { line_width_ = room_of(view_width); }

}  // namespace pvr::game
