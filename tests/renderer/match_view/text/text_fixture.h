/// @file text_fixture.h In-memory fonts of known glyph widths for the match
/// view's text tests, and a driver that counts what it is asked to draw.
#pragma once

#include <array>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/text/font.h"
#include "renderer/match_view/text/text_driver.h"

namespace pvr::renderer::match_view::text_test {

/// A glyph's pixels are all this index, so drawn text is easy to find.
inline constexpr std::uint8_t kInk = 9;

/// A font whose characters each have a glyph of a width, as high as the line.
inline assets::Font memory_font(std::int16_t height, std::int16_t space,
                                std::initializer_list<std::pair<char, std::uint16_t>> widths) {
  assets::Font font;
  font.height = height;
  font.space_width = space;
  for (const auto& [character, width] : widths) {
    font.character_map[static_cast<std::uint8_t>(character)] = static_cast<std::uint8_t>(font.rects.size() + 1);
    font.rects.push_back({0, 0, width, static_cast<std::uint16_t>(height)});
    font.pixels.emplace_back(std::size_t{width} * static_cast<std::size_t>(height), kInk);
    font.sources.push_back({});
  }
  return font;
}

/// The fonts every text test uses: 'a' 2 wide, 'b' 3, 'W' 6 (widest advance
/// 7), space 3, lines 8 high; the large numbers and digital sets have their
/// own line heights.
inline assets::Font plain_font() { return memory_font(8, 3, {{'a', 2}, {'b', 3}, {'W', 6}, {'1', 2}, {'2', 2}}); }

/// The match's 31 slots; by default every font 1 to 28 is the plain font,
/// the large numbers (24 to 27) 12 high, the digital one (28) 10 high.
struct FontSlots {
  std::array<std::optional<assets::Font>, kMatchFontCount> fonts;
  std::array<const assets::Font*, kMatchFontCount> slots{};

  FontSlots() {
    for (std::int32_t n = 1; n <= 28; ++n) {
      assets::Font font = plain_font();
      if (n >= 24 && n <= 27) font = memory_font(12, 4, {{'1', 5}, {'2', 5}, {'a', 2}});
      if (n == 28) font = memory_font(10, 3, {{'1', 4}, {'2', 4}, {'a', 2}});
      fonts[static_cast<std::size_t>(n - 1)] = std::move(font);
    }
    relink();
  }
  void remove(std::int32_t number) {
    fonts[static_cast<std::size_t>(number - 1)].reset();
    relink();
  }
  void relink() {
    for (std::size_t i = 0; i < fonts.size(); ++i) slots[i] = fonts[i] ? &*fonts[i] : nullptr;
  }
  FontTextDriver driver() const { return FontTextDriver(slots); }
};

/// Forwards to a font driver and counts the draws.
class CountingDriver final : public TextDriver {
 public:
  explicit CountingDriver(const FontTextDriver& inner) : inner_(inner) {}
  std::optional<DrawnText> draw(std::uint32_t font, IndexedSurface& target, std::int32_t x, std::int32_t y,
                                std::string_view text) const override {
    ++draws;
    return inner_.draw(font, target, x, y, text);
  }
  std::optional<std::int32_t> advance(std::uint32_t font, std::uint8_t byte) const override {
    return inner_.advance(font, byte);
  }
  mutable int draws = 0;

 private:
  const FontTextDriver& inner_;
};

/// The picture's rows as text: '#' for ink, '.' for 0, 'f' for the frame
/// colour 5, 'o' for any other index.
inline std::vector<std::string> rows_of(const PictureView& view, std::int32_t width, std::int32_t height) {
  std::vector<std::string> rows;
  for (std::int32_t y = 0; y < height; ++y) {
    std::string row;
    for (std::int32_t x = 0; x < width; ++x) {
      const std::uint8_t p = view.bytes[static_cast<std::size_t>(y * view.stride + x)];
      row += p == kInk ? '#' : p == 0 ? '.' : p == 5 ? 'f' : 'o';
    }
    rows.push_back(row);
  }
  return rows;
}

inline std::int32_t count_non_zero(const PictureView& view, std::int32_t width, std::int32_t height) {
  std::int32_t n = 0;
  for (std::int32_t y = 0; y < height; ++y)
    for (std::int32_t x = 0; x < width; ++x) n += view.bytes[static_cast<std::size_t>(y * view.stride + x)] != 0;
  return n;
}

}  // namespace pvr::renderer::match_view::text_test
