/// @file window.cpp The window and the screens over SDL's video functions.
#include "sdl/window.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <algorithm>

#include "sdl/basics.h"

namespace pvr::sdl {

namespace {

std::expected<void, std::string> check_call(bool ok) {
  if (!ok) return std::unexpected(error_text());
  return {};
}

SDL_WindowFlags flags_of(const Window& window) { return SDL_GetWindowFlags(window.get()); }

Borders borders_of(SDL_Window* window) {
  Borders borders;
  if (!SDL_GetWindowBordersSize(window, &borders.top, &borders.left, &borders.bottom, &borders.right)) {
    borders = Borders{};
  }
  return borders;
}

/// The window with the frame a window manager draws around it; none when
/// there is no frame (no window manager, or one not known yet).
std::optional<Rect> frame_of(SDL_Window* window) {
  const Borders b = borders_of(window);
  if (b.top == 0 && b.left == 0 && b.bottom == 0 && b.right == 0) return std::nullopt;
  int x = 0;
  int y = 0;
  int w = 0;
  int h = 0;
  if (!SDL_GetWindowPosition(window, &x, &y) || !SDL_GetWindowSize(window, &w, &h)) return std::nullopt;
  return Rect{x - b.left, y - b.top, w + b.left + b.right, h + b.top + b.bottom};
}

}  // namespace

Window::~Window() {
  if (window_ != nullptr) SDL_DestroyWindow(window_);
}

Window& Window::operator=(Window&& other) noexcept {
  if (this != &other) {
    if (window_ != nullptr) SDL_DestroyWindow(window_);
    window_ = std::exchange(other.window_, nullptr);
  }
  return *this;
}

std::expected<PixelSize, std::string> Window::pixel_size() const { return sdl::pixel_size(window_); }

std::expected<Window, std::string> create_window(const std::string& title, std::int32_t width,
                                                 std::int32_t height, bool maximised, bool fullscreen,
                                                 const ScreenChoice& choice) {
  const SDL_PropertiesID props = SDL_CreateProperties();
  if (props == 0) return std::unexpected(error_text());
  SDL_WindowFlags flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY;
  if (fullscreen) flags |= SDL_WINDOW_FULLSCREEN;
  if (maximised) flags |= SDL_WINDOW_MAXIMIZED;
  SDL_SetStringProperty(props, SDL_PROP_WINDOW_CREATE_TITLE_STRING, title.c_str());
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_WIDTH_NUMBER, width);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_HEIGHT_NUMBER, height);
  SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_FLAGS_NUMBER, static_cast<Sint64>(flags));
  // Without a chosen screen the window opens on the primary one: left to
  // SDL, a window larger than the screen is centred over its edges.
  std::uint32_t display = chosen_display(choice);
  if (display == 0) display = SDL_GetPrimaryDisplay();
  if (display != 0) {
    const Sint64 position = SDL_WINDOWPOS_CENTERED_DISPLAY(display);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_X_NUMBER, position);
    SDL_SetNumberProperty(props, SDL_PROP_WINDOW_CREATE_Y_NUMBER, position);
  }
  SDL_Window* made = SDL_CreateWindowWithProperties(props);
  std::string error = made == nullptr ? error_text() : std::string();
  SDL_DestroyProperties(props);
  if (made == nullptr) return std::unexpected(std::move(error));
  Window window(made);
  // A window that can't be fitted stays as SDL made it.
  if (display != 0) (void)fit_window_to_display(window, display);
  return window;
}

std::expected<void, std::string> set_least_window_size(const Window& window, PixelSize size) {
  return check_call(SDL_SetWindowMinimumSize(window.get(), size.width, size.height));
}
std::expected<void, std::string> show_window(const Window& window) {
  SDL_Window* w = window.get();
  if (auto shown = check_call(SDL_ShowWindow(w)); !shown) return shown;
  // A window manager frames the window as it shows, and only then are the
  // frame's borders known: a window placed before (centred on its screen,
  // fitted into it) may have its title bar off the screen. A framed window
  // is fitted again, its frame counted; one that can't be stays as it is.
  fit_framed_window(window);
  return {};
}
void fit_framed_window(const Window& window) {
  SDL_Window* w = window.get();
  SDL_SyncWindow(w);
  const SDL_DisplayID display = SDL_GetDisplayForWindow(w);
  if ((flags_of(window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_MAXIMIZED)) == 0 && display != 0 && frame_of(w)) {
    (void)fit_window_to_display(window, display);
  }
  // The sizes the fits gave the window are the screen's doing, not the
  // player's: they aren't told as resizes, so the size the player chose
  // stays the one kept.
  SDL_FlushEvent(SDL_EVENT_WINDOW_RESIZED);
}
std::expected<void, std::string> hide_window(const Window& window) { return check_call(SDL_HideWindow(window.get())); }
std::expected<void, std::string> minimise_window(const Window& window) {
  return check_call(SDL_MinimizeWindow(window.get()));
}
std::expected<void, std::string> set_fullscreen(const Window& window, bool on) {
  SDL_Window* w = window.get();
  int x = 0;
  int y = 0;
  const bool placed = SDL_GetWindowPosition(w, &x, &y);
  if (auto set = check_call(SDL_SetWindowFullscreen(w, on)); !set) return set;
  // The window manager carries the switch out or leaves it undone (without
  // one nothing happens but a move to the screen's corner): the wait for the
  // window's new state tells which, and an undone switch puts the window
  // back where it stood.
  if (!SDL_SyncWindow(w)) {
    if (placed) SDL_SetWindowPosition(w, x, y);
    return std::unexpected(std::string("the window manager left the switch undone"));
  }
  // The window asks for the keyboard again: a window manager may hand it to
  // another window while it switches.
  SDL_RaiseWindow(w);
  return {};
}
std::expected<void, std::string> set_relative_mouse(const Window& window, bool on) {
  return check_call(SDL_SetWindowRelativeMouseMode(window.get(), on));
}
bool has_input_focus(const Window& window) { return (flags_of(window) & SDL_WINDOW_INPUT_FOCUS) != 0; }
bool is_minimised(const Window& window) { return (flags_of(window) & SDL_WINDOW_MINIMIZED) != 0; }

std::expected<PixelSize, std::string> pixel_size(SDL_Window* window) {
  int w = 0;
  int h = 0;
  if (!SDL_GetWindowSizeInPixels(window, &w, &h)) return std::unexpected(error_text());
  return PixelSize{w, h};
}
std::expected<PixelSize, std::string> pixel_size(const Window& window) { return pixel_size(window.get()); }

std::optional<float> refresh_rate(const Window& window) {
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window.get());
  if (display == 0) return std::nullopt;
  const SDL_DisplayMode* mode = SDL_GetCurrentDisplayMode(display);
  if (mode == nullptr || !(mode->refresh_rate > 0.0f)) return std::nullopt;
  return mode->refresh_rate;
}

std::vector<std::string> unique_screen_names(const std::vector<std::string>& names) {
  std::vector<std::string> out;
  out.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    const std::string base = names[i].empty() ? fmt::format("Screen {}", i + 1) : names[i];
    std::string candidate = base;
    for (int n = 2; std::find(out.begin(), out.end(), candidate) != out.end(); ++n) {
      candidate = fmt::format("{} ({})", base, n);
    }
    out.push_back(std::move(candidate));
  }
  return out;
}

std::string screen_id(std::uint32_t) {
  // The screen id is the Windows monitor device path of the display's
  // monitor. Other platforms have no such path, so their screens have no id
  // and are chosen by name.
  return {};
}

Screens list_screens() {
  Screens screens;
  int count = 0;
  SDL_DisplayID* displays = SDL_GetDisplays(&count);
  if (displays == nullptr) return screens;
  std::vector<std::string> names;
  for (int i = 0; i < count; ++i) {
    const char* name = SDL_GetDisplayName(displays[i]);
    screens.displays.push_back(displays[i]);
    names.emplace_back(name != nullptr ? name : "");
    screens.ids.push_back(screen_id(displays[i]));
  }
  SDL_free(displays);
  screens.names = unique_screen_names(names);
  return screens;
}

std::vector<std::string> screen_names() { return list_screens().names; }

std::uint32_t chosen_display(const Screens& screens, const ScreenChoice& choice) {
  if (!choice.id.empty()) {
    for (std::size_t i = 0; i < screens.ids.size(); ++i) {
      if (screens.ids[i] == choice.id) return screens.displays[i];
    }
  }
  if (!choice.name.empty()) {
    for (std::size_t i = 0; i < screens.names.size(); ++i) {
      if (screens.names[i] == choice.name) return screens.displays[i];
    }
  }
  return 0;
}

std::uint32_t chosen_display(const ScreenChoice& choice) {
  if (choice.id.empty() && choice.name.empty()) return 0;
  return chosen_display(list_screens(), choice);
}

ScreenChoice window_screen(const Window& window) {
  const SDL_DisplayID display = SDL_GetDisplayForWindow(window.get());
  const Screens screens = list_screens();
  if (display == 0) return {};
  for (std::size_t i = 0; i < screens.displays.size(); ++i) {
    if (screens.displays[i] == display) return {screens.names[i], screens.ids[i]};
  }
  return {};
}

Rect fit_window_rect(const Rect& usable, PixelSize window, const Borders& borders) {
  const std::int32_t aw = std::max(1, usable.w - borders.left - borders.right);
  const std::int32_t ah = std::max(1, usable.h - borders.top - borders.bottom);
  const std::int32_t nw = std::min(aw, window.width);
  const std::int32_t nh = std::min(ah, window.height);
  return Rect{usable.x + borders.left + (aw - nw) / 2, usable.y + borders.top + (ah - nh) / 2, nw, nh};
}

std::expected<void, std::string> fit_window_to_display(const Window& window, std::uint32_t display) {
  SDL_Rect usable{};
  if (!SDL_GetDisplayUsableBounds(display, &usable)) return std::unexpected(error_text());
  SDL_Window* w = window.get();
  int w0 = 0;
  int h0 = 0;
  if (!SDL_GetWindowSize(w, &w0, &h0)) return std::unexpected(error_text());
  const Borders borders = borders_of(w);
  const Rect fitted = fit_window_rect({usable.x, usable.y, usable.w, usable.h}, {w0, h0}, borders);
  if (fitted.w != w0 || fitted.h != h0) {
    // A screen too small for the window's least size with its frame takes
    // the window as large as it can hold.
    int least_w = 0;
    int least_h = 0;
    if (SDL_GetWindowMinimumSize(w, &least_w, &least_h) && (least_w > fitted.w || least_h > fitted.h)) {
      if (!SDL_SetWindowMinimumSize(w, std::min(least_w, fitted.w), std::min(least_h, fitted.h))) {
        return std::unexpected(error_text());
      }
    }
    if (!SDL_SetWindowSize(w, fitted.w, fitted.h)) return std::unexpected(error_text());
  }
  // A framed window steps aside first, then moves to where it was fitted,
  // and again where the window manager put it elsewhere: the window manager
  // may still carry out a move asked before it framed the window (SDL's own,
  // as the window shows), and may take a move of the frame to the spot where
  // the window itself stands for a confused program's and leave it undone
  // (openbox does). The step aside is a move of its own, done after those.
  const bool framed = borders.top != 0 || borders.left != 0 || borders.bottom != 0 || borders.right != 0;
  if (framed) {
    if (!SDL_SetWindowPosition(w, fitted.x + 1, fitted.y + 1)) return std::unexpected(error_text());
    SDL_SyncWindow(w);
  }
  for (int tries = 0; tries < (framed ? 2 : 1); ++tries) {
    if (!SDL_SetWindowPosition(w, fitted.x, fitted.y)) return std::unexpected(error_text());
    SDL_SyncWindow(w);
    int x0 = 0;
    int y0 = 0;
    if (!framed || !SDL_GetWindowPosition(w, &x0, &y0) || (x0 == fitted.x && y0 == fitted.y)) break;
    if (!SDL_SetWindowPosition(w, fitted.x + 1, fitted.y + 1)) return std::unexpected(error_text());
    SDL_SyncWindow(w);
  }
  return {};
}

std::expected<void, std::string> move_to_display(const Window& window, std::uint32_t display) {
  const bool maximised = (flags_of(window) & SDL_WINDOW_MAXIMIZED) != 0;
  if (maximised) {
    if (!SDL_RestoreWindow(window.get())) return std::unexpected(error_text());
    SDL_SyncWindow(window.get());
  }
  auto fitted = fit_window_to_display(window, display);
  if (maximised && !SDL_MaximizeWindow(window.get()) && fitted) return std::unexpected(error_text());
  return fitted;
}

std::expected<ScreenChoice, std::string> move_to_screen(const Window& window, const std::string& name) {
  const Screens screens = list_screens();
  const auto found = std::find(screens.names.begin(), screens.names.end(), name);
  if (found == screens.names.end()) return std::unexpected(fmt::format("no screen is named {}", name));
  const auto index = static_cast<std::size_t>(found - screens.names.begin());
  const bool fullscreen = (flags_of(window) & SDL_WINDOW_FULLSCREEN) != 0;
  if (fullscreen) {
    if (!SDL_SetWindowFullscreen(window.get(), false)) return std::unexpected(error_text());
    SDL_SyncWindow(window.get());
  }
  auto moved = move_to_display(window, screens.displays[index]);
  if (fullscreen) {
    const bool on = SDL_SetWindowFullscreen(window.get(), true);
    std::string error = on ? std::string() : error_text();
    SDL_SyncWindow(window.get());
    if (!on && moved) return std::unexpected(std::move(error));
  }
  if (!moved) return std::unexpected(moved.error());
  return ScreenChoice{screens.names[index], screens.ids[index]};
}

}  // namespace pvr::sdl
