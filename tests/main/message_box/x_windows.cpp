/// @file x_windows.cpp The top-level windows of an X server through Xlib.
#include "x_windows.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pvr::test {

namespace {

// A window may go between the listing and the question about it.
int ignore_error(::Display*, XErrorEvent*) { return 0; }

::Display* x_display(void* display) { return static_cast<::Display*>(display); }

}  // namespace

XWindows::XWindows(const std::string& display)
    : display_(XOpenDisplay(display.c_str())) {
  XSetErrorHandler(ignore_error);
}

XWindows::~XWindows() {
  if (display_ != nullptr) XCloseDisplay(x_display(display_));
}

std::optional<WindowPlace> XWindows::find(const std::string& title) const {
  ::Display* display = x_display(display_);
  if (display == nullptr) return std::nullopt;
  Window root = DefaultRootWindow(display);
  Window parent = 0;
  Window* children = nullptr;
  unsigned count = 0;
  if (XQueryTree(display, root, &root, &parent, &children, &count) == 0) return std::nullopt;
  std::optional<WindowPlace> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    XWindowAttributes attributes{};
    if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable) continue;
    // The name's bytes as they are: SDL gives it as UTF-8, which
    // XFetchName doesn't take.
    XTextProperty name{};
    if (XGetWMName(display, children[i], &name) != 0 && name.value != nullptr) {
      const std::string text(reinterpret_cast<const char*>(name.value), name.nitems);
      if (text == title) found = WindowPlace{attributes.x, attributes.width};
      XFree(name.value);
    }
  }
  if (children != nullptr) XFree(children);
  return found;
}

}  // namespace pvr::test
