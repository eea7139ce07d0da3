/// @file x_window.cpp Another program's top-level window on the X server,
/// found by its title: its picture, a close request, key presses sent to it
/// and the pointer moved over it, apart from the tests, since Xlib's macros
/// clash with the test framework's names.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "main/window/x_window.h"
#include "support/progress_wait.h"

namespace pvr::test {

namespace {

// The process that shows the window, by the property SDL sets; 0 when
// unknown.
long window_pid(::Display* display, ::Window window) {
  const Atom property = XInternAtom(display, "_NET_WM_PID", True);
  if (property == None) return 0;
  Atom type = None;
  int format = 0;
  unsigned long count = 0;
  unsigned long after = 0;
  unsigned char* data = nullptr;
  long pid = 0;
  if (XGetWindowProperty(display, window, property, 0, 1, False, XA_CARDINAL, &type, &format, &count, &after, &data) ==
          Success &&
      data != nullptr) {
    if (format == 32 && count == 1) pid = *reinterpret_cast<long*>(data);
    XFree(data);
  }
  return pid;
}

// The parent of a process, from its "stat" line ("pid (name) state ppid
// ..."); 0 when unknown.
long parent_process(long pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const auto close = stat.rfind(')');
  long parent = 0;
  if (close == std::string::npos || std::sscanf(stat.c_str() + close + 1, " %*c %ld", &parent) != 1) return 0;
  return parent;
}

// A viewable window of that title and process below the window, depth first.
::Window find_named(::Display* display, ::Window window, const std::string& title, pid_t pid) {
  // The name's bytes as they are: SDL gives it as UTF-8, which XFetchName
  // doesn't take.
  XTextProperty name{};
  if (XGetWMName(display, window, &name) != 0 && name.value != nullptr) {
    const bool same = title == std::string(reinterpret_cast<const char*>(name.value), name.nitems);
    XFree(name.value);
    XWindowAttributes attributes;
    // A window that names no process (SDL's own message box) or a child of
    // the process (a box it shows through zenity) is taken as the process's
    // own.
    const long owner = same ? window_pid(display, window) : 0;
    if (same && (owner == pid || owner == 0 || parent_process(owner) == pid) &&
        XGetWindowAttributes(display, window, &attributes) != 0 &&
        attributes.map_state == IsViewable) {
      return window;
    }
  }
  ::Window root = 0;
  ::Window parent = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  ::Window found = 0;
  if (XQueryTree(display, window, &root, &parent, &children, &count) != 0) {
    for (unsigned i = 0; i < count && found == 0; ++i) found = find_named(display, children[i], title, pid);
    if (children != nullptr) XFree(children);
  }
  return found;
}

// A window may go between the listing and the question about it (a box's
// or a dialog's, above all): the question then finds nothing, and the test
// goes on.
int ignore_error(::Display*, XErrorEvent*) { return 0; }

struct Connection {
  Connection() { XSetErrorHandler(ignore_error); }
  ::Display* display = XOpenDisplay(nullptr);
  ~Connection() {
    if (display != nullptr) XCloseDisplay(display);
  }
};

}  // namespace

std::optional<XPicture> x_window_picture(const std::string& title, pid_t pid) {
  Connection x;
  if (x.display == nullptr) return std::nullopt;
  const ::Window window = find_named(x.display, DefaultRootWindow(x.display), title, pid);
  if (window == 0) return std::nullopt;
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x.display, window, &attributes) == 0) return std::nullopt;
  XImage* image = XGetImage(x.display, window, 0, 0, static_cast<unsigned>(attributes.width),
                            static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  XPicture picture;
  picture.width = attributes.width;
  picture.height = attributes.height;
  if (image->depth >= 24) {
    const std::size_t width = static_cast<std::size_t>(picture.width);
    picture.pixels.resize(width * static_cast<std::size_t>(picture.height));
    // The usual layout, four bytes a pixel in this machine's order, is read
    // a row at a time: the tests take pictures while they wait, over and
    // over, and a call a pixel took most of their time.
    const bool own_order = image->byte_order == (std::endian::native == std::endian::little ? LSBFirst : MSBFirst);
    for (int y = 0; y < picture.height; ++y) {
      std::uint32_t* row = picture.pixels.data() + static_cast<std::size_t>(y) * width;
      if (image->bits_per_pixel == 32 && own_order) {
        std::memcpy(row, image->data + static_cast<std::ptrdiff_t>(y) * image->bytes_per_line, width * 4);
        for (std::size_t x = 0; x < width; ++x) row[x] &= 0xFFFFFF;
      } else {
        for (int x = 0; x < picture.width; ++x) {
          row[x] = static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF;
        }
      }
    }
  }
  XDestroyImage(image);
  return picture;
}

bool x_close_window(const std::string& title, pid_t pid) {
  Connection x;
  if (x.display == nullptr) return false;
  const ::Window window = find_named(x.display, DefaultRootWindow(x.display), title, pid);
  if (window == 0) return false;
  XEvent event;
  std::memset(&event, 0, sizeof event);
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(x.display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = static_cast<long>(XInternAtom(x.display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  const bool sent = XSendEvent(x.display, window, False, NoEventMask, &event) != 0;
  XSync(x.display, False);
  return sent;
}

namespace {

/// Gives the window of that title and program the input focus; false when
/// there is no such window.
bool focus_window(const Connection& x, const std::string& title, pid_t pid) {
  const ::Window window = find_named(x.display, DefaultRootWindow(x.display), title, pid);
  if (window == 0) return false;
  XSetInputFocus(x.display, window, RevertToParent, CurrentTime);
  XSync(x.display, False);
  return true;
}

/// The key's events, in order, sent to that window with the focus on it.
bool send_key_events(const std::string& title, pid_t pid, const char* key, std::initializer_list<bool> downs) {
  Connection x;
  if (x.display == nullptr) return false;
  const KeySym symbol = XStringToKeysym(key);
  const KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(x.display, symbol);
  if (code == 0 || !focus_window(x, title, pid)) return false;
  bool sent = true;
  for (const bool down : downs) sent = sent && XTestFakeKeyEvent(x.display, code, down ? True : False, CurrentTime) != 0;
  XSync(x.display, False);
  return sent;
}

}  // namespace

bool x_press_key(const std::string& title, pid_t pid, const char* key) {
  return send_key_events(title, pid, key, {true, false});
}

bool x_key(const std::string& title, pid_t pid, const char* key, bool down) {
  return send_key_events(title, pid, key, {down});
}

bool x_move_pointer(const std::string& title, pid_t pid, int dx, int dy, bool click) {
  Connection x;
  if (x.display == nullptr || !focus_window(x, title, pid)) return false;
  bool sent = XTestFakeRelativeMotionEvent(x.display, dx, dy, CurrentTime) != 0;
  XSync(x.display, False);
  if (click) {
    sent = sent && XTestFakeButtonEvent(x.display, 1, True, CurrentTime) != 0 &&
           XTestFakeButtonEvent(x.display, 1, False, CurrentTime) != 0;
    XSync(x.display, False);
  }
  return sent;
}

bool x_put_pointer(const std::string& title, pid_t pid, int x, int y) {
  Connection server;
  ::Display* display = server.display;
  if (display == nullptr) return false;
  ::Window window = DefaultRootWindow(display);
  if (!title.empty()) window = find_named(display, window, title, pid);
  XWindowAttributes attributes;
  if (window == 0 || XGetWindowAttributes(display, window, &attributes) == 0) return false;
  const int in_x = x < 0 ? attributes.width + x : x;
  const int in_y = y < 0 ? attributes.height + y : y;
  int screen_x = 0;
  int screen_y = 0;
  ::Window child = 0;
  if (XTranslateCoordinates(display, window, DefaultRootWindow(display), in_x, in_y, &screen_x, &screen_y, &child) ==
      0) {
    return false;
  }
  const bool moved = XTestFakeMotionEvent(display, DefaultScreen(display), screen_x, screen_y, CurrentTime) != 0;
  XSync(display, False);
  return moved;
}

bool x_window_manager_frames() {
  Connection x;
  if (x.display == nullptr) return false;
  const ::Window root_window = DefaultRootWindow(x.display);
  const ::Window window = XCreateSimpleWindow(x.display, root_window, 0, 0, 16, 16, 0, 0, 0);
  XMapWindow(x.display, window);
  XSync(x.display, False);
  const bool framed = eventually([&] {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.display, window, &root, &parent, &children, &count) == 0) return false;
    if (children != nullptr) XFree(children);
    return parent != root;
  });
  XDestroyWindow(x.display, window);
  XSync(x.display, False);
  return framed;
}

std::optional<XRect> x_window_frame(const std::string& title, pid_t pid) {
  Connection x;
  if (x.display == nullptr) return std::nullopt;
  const ::Window root_window = DefaultRootWindow(x.display);
  ::Window top = find_named(x.display, root_window, title, pid);
  if (top == 0) return std::nullopt;
  for (;;) {
    ::Window root = 0;
    ::Window parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.display, top, &root, &parent, &children, &count) == 0) return std::nullopt;
    if (children != nullptr) XFree(children);
    if (parent == root || parent == 0) break;
    top = parent;
  }
  XWindowAttributes attributes;
  if (XGetWindowAttributes(x.display, top, &attributes) == 0) return std::nullopt;
  const int border = attributes.border_width;
  return XRect{attributes.x, attributes.y, attributes.width + 2 * border, attributes.height + 2 * border};
}

XServerHold::XServerHold() : display_(XOpenDisplay(nullptr)) {}
XServerHold::~XServerHold() {
  if (display_ != nullptr) XCloseDisplay(static_cast<::Display*>(display_));
}

bool x_button(const std::string& title, pid_t pid, bool down) {
  Connection x;
  if (x.display == nullptr || !focus_window(x, title, pid)) return false;
  const bool sent = XTestFakeButtonEvent(x.display, 1, down ? True : False, CurrentTime) != 0;
  XSync(x.display, False);
  return sent;
}

bool x_window_manager_running() {
  ::Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return false;
  bool running = false;
  const Atom check = XInternAtom(display, "_NET_SUPPORTING_WM_CHECK", True);
  if (check != None) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, DefaultRootWindow(display), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data) == Success &&
        data != nullptr) {
      running = format == 32 && count == 1;
      XFree(data);
    }
  }
  XCloseDisplay(display);
  return running;
}

}  // namespace pvr::test
