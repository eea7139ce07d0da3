/// @file hud_texts.cpp Measuring a line through the font driver.
#include "renderer/match_view/hud/hud_texts.h"

namespace pvr::renderer::match_view {

std::optional<TextSize> measure_line(const TextDriver& driver, std::int32_t font, std::string_view text) {
  const auto number = static_cast<std::uint32_t>(font);
  const auto space = driver.advance(number, ' ');
  if (!space) return std::nullopt;
  // A target the font refuses still tells its line height.
  IndexedSurface nothing(0, 0);
  const auto line = driver.draw(number, nothing, 0, 0, {});
  if (!line) return std::nullopt;
  TextSize size{0, line->height};
  for (const char c : text) {
    if (c == '\0') break;
    size.width += driver.advance(number, static_cast<std::uint8_t>(c)).value_or(*space);
  }
  return size;
}

}  // namespace pvr::renderer::match_view
