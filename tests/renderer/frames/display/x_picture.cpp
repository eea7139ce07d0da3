/// @file x_picture.cpp A window's picture from the X server, apart from the
/// tests: Xlib's macros clash with the test framework's names.
#include <SDL3/SDL.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <optional>
#include <vector>

namespace pvr::test {

std::optional<std::vector<std::uint32_t>> x_window_picture(SDL_Window* window, int width, int height) {
  const SDL_PropertiesID properties = SDL_GetWindowProperties(window);
  auto* display = static_cast<::Display*>(SDL_GetPointerProperty(properties, SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
  const auto x_window = static_cast<::Window>(SDL_GetNumberProperty(properties, SDL_PROP_WINDOW_X11_WINDOW_NUMBER, 0));
  if (display == nullptr || x_window == 0) return std::nullopt;
  XSync(display, False);
  XImage* image = XGetImage(display, x_window, 0, 0, static_cast<unsigned>(width), static_cast<unsigned>(height),
                            AllPlanes, ZPixmap);
  if (image == nullptr) return std::nullopt;
  std::vector<std::uint32_t> pixels;
  if (image->depth >= 24) {
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    }
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace pvr::test
