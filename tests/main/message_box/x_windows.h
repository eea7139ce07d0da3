/// @file x_windows.h The top-level windows of an X server, seen as another
/// client sees them (Xlib's names stay in the source: they clash with the
/// test framework's).
#pragma once

#include <optional>
#include <string>

namespace pvr::test {

/// Where a window stands on its screen, in pixels.
struct WindowPlace {
  int x = 0;
  int width = 0;
};

/// A connection to an X server, closed with the object: close it before
/// the server goes away, or Xlib ends the test program.
class XWindows {
 public:
  explicit XWindows(const std::string& display);
  ~XWindows();
  XWindows(const XWindows&) = delete;
  XWindows& operator=(const XWindows&) = delete;

  bool connected() const { return display_ != nullptr; }
  /// The mapped top-level window of that title, if the server has one.
  std::optional<WindowPlace> find(const std::string& title) const;

 private:
  void* display_ = nullptr;  ///< Xlib's Display
};

}  // namespace pvr::test
