/// @file fake_platform.h A platform that records what the interface asks of
/// it and fails on request, for tests without a window.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <vector>

#include "rmlui/platform.h"

namespace pvr::test {

// Stands in for the window's platform and keeps what it was asked in public fields. A call that
// can fail looks at its own error text first: when one is set it returns that error and records
// nothing, otherwise it notes the request and succeeds. Tests set the error texts and read the
// records directly.
class FakePlatform final : public rmlui::Platform {
 public:
  struct Area {
    float x;
    float y;
    float line_height;
  };

  std::expected<void, std::string> make_cursor(sdl::CursorKind kind) override {
    if (fail_cursor) return std::unexpected(*fail_cursor);
    made.push_back(kind);
    return {};
  }
  std::expected<void, std::string> show_cursor(sdl::CursorKind kind) override {
    if (fail_show) return std::unexpected(*fail_show);
    shown.push_back(kind);
    return {};
  }
  std::expected<void, std::string> set_clipboard_text(const std::string& text) override {
    if (fail_copy) return std::unexpected(*fail_copy);
    clipboard = text;
    return {};
  }
  // Gives the last text copied, or whatever a test wrote into the field to be pasted.
  std::string clipboard_text() override { return clipboard; }
  std::expected<void, std::string> set_text_input_area(float x, float y, float line_height) override {
    if (fail_area) return std::unexpected(*fail_area);
    area = Area{x, y, line_height};
    return {};
  }
  bool text_input_active() override { return text_input; }
  std::expected<void, std::string> start_text_input() override {
    if (fail_start) return std::unexpected(*fail_start);
    text_input = true;
    // Counts only the starts that worked: one refused and one good start give 1.
    ++starts;
    return {};
  }
  std::expected<void, std::string> stop_text_input() override {
    if (fail_stop) return std::unexpected(*fail_stop);
    text_input = false;
    return {};
  }

  std::vector<sdl::CursorKind> made;   ///< cursors made, in order
  std::vector<sdl::CursorKind> shown;  ///< cursors shown, in order
  std::string clipboard;
  // Empty until a call succeeds; a later refused call leaves the last area in place.
  std::optional<Area> area;
  bool text_input = false;
  int starts = 0;
  // An error text makes that call fail.
  std::optional<std::string> fail_cursor;
  // A text stays set until the test resets it, so later calls of that kind fail too.
  std::optional<std::string> fail_show;
  std::optional<std::string> fail_copy;
  std::optional<std::string> fail_area;
  std::optional<std::string> fail_start;
  std::optional<std::string> fail_stop;
};

}  // namespace pvr::test
