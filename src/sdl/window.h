/// @file window.h The program's one window and the screens it can be placed on.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sdl/screen_choice.h"

struct SDL_Window;

namespace pvr::sdl {

/// A size in pixels (or window units where said).
struct PixelSize {
  std::int32_t width = 0;
  std::int32_t height = 0;
  friend bool operator==(const PixelSize&, const PixelSize&) = default;
};

/// Sole owner of one SDL window; destroyed with it.
class Window {
 public:
  Window() = default;
  explicit Window(SDL_Window* window) : window_(window) {}
  ~Window();
  Window(Window&& other) noexcept : window_(std::exchange(other.window_, nullptr)) {}
  Window& operator=(Window&& other) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  SDL_Window* get() const { return window_; }
  std::expected<PixelSize, std::string> pixel_size() const;

 private:
  SDL_Window* window_ = nullptr;
};

/// Makes the window hidden, resizable and of high pixel density (plus
/// fullscreen and maximized when asked), centred on the chosen screen and
/// fitted into it; without a choice SDL places it.
std::expected<Window, std::string> create_window(const std::string& title, std::int32_t width,
                                                 std::int32_t height, bool maximised, bool fullscreen,
                                                 const ScreenChoice& choice);

/// The least size the window can be made, in window units; the system
/// window's size is raised to it when smaller.
std::expected<void, std::string> set_least_window_size(const Window& window, PixelSize size);
/// Shows the window; once a window manager has framed it, a frame that
/// doesn't lie on the window's screen is fitted into the screen's usable
/// area (fit_window_to_display). The fits' resizes are not reported as
/// events: the size chosen for the window stays the one kept.
std::expected<void, std::string> show_window(const Window& window);
/// Fits a framed window that is neither fullscreen nor maximized into its
/// screen's usable area, as showing it does; called again after every change
/// of the window's mode, since the window manager puts the frame back where
/// the window stood before the frame was counted.
void fit_framed_window(const Window& window);
std::expected<void, std::string> hide_window(const Window& window);
std::expected<void, std::string> minimise_window(const Window& window);
/// Switches fullscreen on or off and waits for the window to take its new
/// state. A switch the window manager leaves undone (with none at all,
/// nothing happens) fails with "the window manager left the switch undone",
/// the window put back where it stood; after a switch the window asks for
/// the keyboard again.
std::expected<void, std::string> set_fullscreen(const Window& window, bool on);
std::expected<void, std::string> set_relative_mouse(const Window& window, bool on);
bool has_input_focus(const Window& window);
bool is_minimised(const Window& window);
std::expected<PixelSize, std::string> pixel_size(const Window& window);
std::expected<PixelSize, std::string> pixel_size(SDL_Window* window);
/// Frames a second of the window's screen; empty when unknown.
std::optional<float> refresh_rate(const Window& window);

/// The screens as they are now, in SDL's order: display ids, unique names
/// and screen ids (empty when unknown, as always on Linux).
struct Screens {
  std::vector<std::uint32_t> displays;
  std::vector<std::string> names;
  std::vector<std::string> ids;
};

Screens list_screens();
std::vector<std::string> screen_names();
/// Names made unique: an empty name reads "Screen {i + 1}", a repeated one
/// "{name} ({n})" with the lowest n from 2 that is still free.
std::vector<std::string> unique_screen_names(const std::vector<std::string>& names);
/// The screen id of a display; empty when unknown.
std::string screen_id(std::uint32_t display);
/// The display of a choice: by screen id first, then by name; 0 for none.
std::uint32_t chosen_display(const Screens& screens, const ScreenChoice& choice);
std::uint32_t chosen_display(const ScreenChoice& choice);
/// The screen the window is on; both texts empty when unknown.
ScreenChoice window_screen(const Window& window);
/// Moves the window to the screen of that unique name, leaving fullscreen
/// and maximized for the move and taking them up again after it.
std::expected<ScreenChoice, std::string> move_to_screen(const Window& window, const std::string& name);
std::expected<void, std::string> move_to_display(const Window& window, std::uint32_t display);
/// Fits the window, its window manager's frame counted, into the usable area
/// of the display: shrunk when larger (its least size lowered where the area
/// can't hold it) and centred.
std::expected<void, std::string> fit_window_to_display(const Window& window, std::uint32_t display);

/// A rectangle: position and size.
struct Rect {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// The window's border thicknesses.
struct Borders {
  std::int32_t top = 0;
  std::int32_t left = 0;
  std::int32_t bottom = 0;
  std::int32_t right = 0;
};

/// Where and how large a window of the given size goes in a usable area:
/// the area inside the borders (at least 1 x 1), the window shrunk to it
/// when larger and centred in it.
Rect fit_window_rect(const Rect& usable, PixelSize window, const Borders& borders);

}  // namespace pvr::sdl
