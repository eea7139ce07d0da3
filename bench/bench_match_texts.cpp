/// @file bench_match_texts.cpp Building the message board's line: a text
/// picture of the board's 1280-pixel width in the medium fonts (lines 15
/// high, glyphs 4 to 9 wide) drawn again for a new 60-byte line each time,
/// on a black background with a grey frame, shown whole and while it fades.
#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>

#include "assets/text/font.h"
#include "renderer/match_view/text/match_text_pictures.h"
#include "renderer/match_view/text/text_picture.h"

namespace {

using namespace pvr;
namespace mv = renderer::match_view;

/// A font with a glyph for every printable byte, 4 to 9 pixels wide.
assets::Font board_font() {
  assets::Font font;
  font.height = 15;
  font.space_width = 4;
  for (int c = 33; c < 127; ++c) {
    const auto width = static_cast<std::uint16_t>(4 + c % 6);
    font.character_map[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(font.rects.size() + 1);
    font.rects.push_back({0, 0, width, 15});
    std::vector<std::uint8_t> pixels(std::size_t{width} * 15);
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : 200 + c % 8);
    font.pixels.push_back(std::move(pixels));
    font.sources.push_back({});
  }
  return font;
}

struct BoardLine {
  std::array<std::optional<assets::Font>, mv::kMatchFontCount> fonts;
  std::array<const assets::Font*, mv::kMatchFontCount> slots{};
  mv::FontTextDriver driver{slots};
  std::unique_ptr<mv::MatchTextPictures> store;
  std::array<std::string, 2> lines{"Kim's Team plays a Big Bazooka, 3 sec, max bounce, herd x5 !",
                                   "Sam's Team gains a crate: 2x Holy Hand Grenade; 25 health +"};

  BoardLine() {
    for (std::size_t i = 0; i < 28; ++i) {
      fonts[i] = board_font();
      slots[i] = &*fonts[i];
    }
    store = std::move(*mv::MatchTextPictures::create(driver, 1920, false));
  }
};

/// Alternates two lines; a fading line's level moves by one unit between
/// them, so each draw below 1.0 dissolves anew.
void run_board_line(benchmark::State& state, std::int32_t level) {
  BoardLine board;
  std::size_t k = 0;
  for (auto _ : state) {
    const std::size_t odd = k++ & 1;
    const auto drawn = board.store->board().draw(
        0, mv::TextStyle{board.lines[odd], 6, 8, 7, level + static_cast<std::int32_t>(odd)});
    benchmark::DoNotOptimize(drawn);
  }
}

void BM_BoardLineWhole(benchmark::State& state) { run_board_line(state, 0x10000); }
void BM_BoardLineFading(benchmark::State& state) { run_board_line(state, 0x8000); }

}  // namespace

BENCHMARK(BM_BoardLineWhole)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BoardLineFading)->Unit(benchmark::kMicrosecond);
