/// @file x_window.h Another program's top-level window on the X server,
/// found by its title and its process: tests that run at once on one
/// display may show windows of the same title.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pvr::test {

/// A window's picture: 0xRRGGBB pixels row by row.
struct XPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;
};

/// The picture of the viewable window of that title that the process shows
/// (or that names no process, or a child of it);
/// none when there is no such window (yet) or no display.
std::optional<XPicture> x_window_picture(const std::string& title, pid_t pid);
/// Sends that window the window manager's close request.
bool x_close_window(const std::string& title, pid_t pid);
/// Gives that window the keyboard's focus and presses and releases the key
/// of the X key name ("Return", "e") through the XTEST extension, as a
/// player's keyboard would.
bool x_press_key(const std::string& title, pid_t pid, const char* key);
/// Moves the pointer through the XTEST extension to the pixel (x, y) of that
/// window, or of the screen when the title is empty; a negative value counts
/// from the right or bottom edge (-1 is the last pixel).
bool x_put_pointer(const std::string& title, pid_t pid, int x, int y);
/// The same key's press alone (`down`) or its release alone: a key held over
/// the program's frames, as a match reads its keys.
bool x_key(const std::string& title, pid_t pid, const char* key, bool down);

/// Gives that window the keyboard's focus and moves the pointer by (dx, dy)
/// through the XTEST extension, as a player's mouse would, then presses and
/// releases the pointer's first button when `click` is set.
bool x_move_pointer(const std::string& title, pid_t pid, int dx, int dy, bool click);
/// The pointer's first button pressed alone (`down`) or released alone.
bool x_button(const std::string& title, pid_t pid, bool down);

/// Whether a window manager runs on the display: it names its window on the
/// root window (_NET_SUPPORTING_WM_CHECK).
bool x_window_manager_running();
/// A rectangle on the screen, in pixels.
struct XRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

/// Whether a window manager frames the windows the X server shows: a window
/// of the test's own, shown, is taken into a frame (waits while that may
/// still come).
bool x_window_manager_frames();
/// The window of that title and process with all a window manager draws
/// around it: the window's own top-level ancestor, a child of the root
/// window; the window itself without a window manager.
std::optional<XRect> x_window_frame(const std::string& title, pid_t pid);

/// A connection to the X server held open while it lives: a server run
/// without -noreset starts afresh once its last client has gone, and puts
/// the pointer back in the middle of the screen.
class XServerHold {
 public:
  XServerHold();
  ~XServerHold();
  XServerHold(const XServerHold&) = delete;
  XServerHold& operator=(const XServerHold&) = delete;

 private:
  void* display_;
};

}  // namespace pvr::test
