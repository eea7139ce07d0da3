/// @file sdl_platform.cpp The interface's platform services on SDL.
#include "rmlui/platform.h"

namespace pvr::rmlui {

// Hands cursor, clipboard and text-input requests on to the sdl helpers and passes their errors
// back unchanged. Cursors are kept in cursors_, indexed by kind, so make_cursor must have
// succeeded for a kind before show_cursor can set it. The text-input calls all act on the window
// held in window_.
std::expected<void, std::string> SdlPlatform::make_cursor(sdl::CursorKind kind) {
  auto made = sdl::create_system_cursor(kind);
  if (!made) return std::unexpected(made.error());
  cursors_.at(static_cast<std::size_t>(kind)) = std::move(*made);
  return {};
}

std::expected<void, std::string> SdlPlatform::show_cursor(sdl::CursorKind kind) {
  const auto& cursor = cursors_.at(static_cast<std::size_t>(kind));
  // An empty slot means make_cursor hasn't succeeded for this kind; the check keeps the
  // dereference below from reading it.
  if (!cursor) return std::unexpected(std::string("the cursor wasn't made"));
  return sdl::set_cursor(*cursor);
}

std::expected<void, std::string> SdlPlatform::set_clipboard_text(const std::string& text) {
  return sdl::set_clipboard_text(text);
}

std::string SdlPlatform::clipboard_text() { return sdl::clipboard_text(); }

std::expected<void, std::string> SdlPlatform::set_text_input_area(float caret_x, float caret_y, float line_height) {
  return sdl::set_text_input_area(window_, caret_x, caret_y, line_height);
}

bool SdlPlatform::text_input_active() { return sdl::text_input_active(window_); }
std::expected<void, std::string> SdlPlatform::start_text_input() { return sdl::start_text_input(window_); }
std::expected<void, std::string> SdlPlatform::stop_text_input() { return sdl::stop_text_input(window_); }

}  // namespace pvr::rmlui
