/// @file platform.h The platform services the toolkit's system interface
/// uses: cursors, the clipboard and text input with its area.
#pragma once

#include <array>
#include <expected>
#include <optional>
#include <string>

#include "sdl/events.h"

struct SDL_Window;

namespace pvr::rmlui {

/// What the interface asks of the platform. The program uses SdlPlatform;
/// tests put a fake in its place, so that nothing needs a window. Main
/// thread only.
class Platform {
 public:
  virtual ~Platform() = default;
  /// Makes the system cursor of a kind, which the platform keeps until it
  /// is destroyed.
  virtual std::expected<void, std::string> make_cursor(sdl::CursorKind kind) = 0;
  /// Shows the cursor of a kind that make_cursor made.
  virtual std::expected<void, std::string> show_cursor(sdl::CursorKind kind) = 0;
  virtual std::expected<void, std::string> set_clipboard_text(const std::string& text) = 0;
  /// Empty when there is none.
  virtual std::string clipboard_text() = 0;
  /// Moves the input method's window to the caret (window pixels).
  virtual std::expected<void, std::string> set_text_input_area(float caret_x, float caret_y, float line_height) = 0;
  virtual bool text_input_active() = 0;
  virtual std::expected<void, std::string> start_text_input() = 0;
  virtual std::expected<void, std::string> stop_text_input() = 0;
};

/// The platform of a window, through the calls of sdl/events.h; the window
/// is not owned. The cursors it made are freed with it.
class SdlPlatform final : public Platform {
 public:
  explicit SdlPlatform(SDL_Window* window) : window_(window) {}

  std::expected<void, std::string> make_cursor(sdl::CursorKind kind) override;
  std::expected<void, std::string> show_cursor(sdl::CursorKind kind) override;
  std::expected<void, std::string> set_clipboard_text(const std::string& text) override;
  std::string clipboard_text() override;
  std::expected<void, std::string> set_text_input_area(float caret_x, float caret_y, float line_height) override;
  bool text_input_active() override;
  std::expected<void, std::string> start_text_input() override;
  std::expected<void, std::string> stop_text_input() override;

 private:
  SDL_Window* window_;
  std::array<std::optional<sdl::Cursor>, 8> cursors_;
};

}  // namespace pvr::rmlui
