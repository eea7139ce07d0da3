/// @file fuzz_font.cpp Fuzz target: .fnt fonts with layout, drawing and clock
/// glyphs, and .fex extensions added to them.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/text/font.h"
#include "support/font_writer.h"
#include "support/fuzz_seeds.h"

// Reads the input both as a font and as an extension, and goes on to text only if the font parses.
// The extension's glyphs, when it parses too, and the clock glyphs are added before any text is
// drawn or laid out, so both work on the extended font. Text is placed once from the left and once
// from the right.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
  pvr::assets::Palette palette(1, 255);
  std::size_t total = 0;
  auto font = pvr::assets::read_fnt(bytes, palette);
  // The same bytes as an extension, at a height the first byte gives.
  const std::int16_t height = font ? font->height : static_cast<std::int16_t>(size > 0 ? data[0] % 40 : 0);
  // Tried before the font check, so bytes that are no font still reach the extension reader.
  const auto fex = pvr::assets::read_fex(bytes, height, pvr::assets::fex_characters.substr(0, 5));
  if (fex) total += fex->rects.size();
  if (!font) return 0;
  if (fex) (void)font->add_fex_glyphs(*fex, pvr::assets::fex_colours(palette, {200, 100, 50}));
  (void)font->add_clock_glyphs(3);
  std::vector<std::uint8_t> picture(64 * 40);
  const pvr::assets::PictureView view{picture, 64, 64, 40};
  const char text[] = "Ab 8:-.;\xA0\xBF\x80 z";
  for (const bool right : {false, true}) {
    // A right-aligned draw starts from x 60, near the far edge of the 64 pixel wide picture.
    if (const auto drawn = font->draw(view, right ? 60 : 2, 1, text, right)) total += drawn->placed.size();
    total += font->layout(text, -5, 30, right).placed.size();
  }
  total += static_cast<std::size_t>(font->widest());
  return total == 0xFFFFFFFF ? 1 : 0;
}

// One seed is a font and the other an extension, giving each reader its own starting input.
extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::add_seed(seeds, pvr::test::write_fnt(pvr::test::simple_fnt(8, {{'A', 3}, {'b', 2}, {'8', 4}, {':', 2}, {'-', 3}})));
  pvr::test::add_seed(seeds, pvr::test::write_fex(6, {pvr::utils::make_bytes({6, 0, 9}), pvr::utils::make_bytes({0, 0, 0, 0, 0, 0, 1})}));
}
