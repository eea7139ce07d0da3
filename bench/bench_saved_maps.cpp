/// @file bench_saved_maps.cpp Saving a 1920 x 696 picture map in a game
/// folder's saved levels and reading it back into the map editor, and
/// loading the same picture as a custom map and as a packed land file.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "game/maps/saved_maps.h"
#include "support/saved_map_writer.h"
#include "support/temp_dir.h"

namespace {

using namespace pvr;

constexpr std::uint32_t kWidth = 1920;
constexpr std::uint32_t kHeight = 696;

// A map-like picture of 64 colours: sky (0) above a hilly, textured land.
assets::PalettedPicture map_picture() {
  assets::PalettedPicture picture;
  picture.width = kWidth;
  picture.height = kHeight;
  // Index 0 for the sky plus the 64 land colours filled in below.
  picture.colour_count = 65;
  // Red climbs from 3 to 192 and green falls from 199 to 136, so both fit a byte and no two
  // entries are equal.
  for (int i = 1; i <= 64; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i * 3), static_cast<std::uint8_t>(200 - i), 60};
  picture.pixels.resize(std::size_t{kWidth} * kHeight);
  // A fixed seed gives the same picture in every run, so timings compare like with like.
  std::mt19937 random(5);
  for (std::uint32_t x = 0; x < kWidth; ++x) {
    // Lies between 250 and 545 (250 + 199 + 96), below the height of 696, so every column has both
    // sky and land. Column 1 gives 250 + 37 + 1 = 288.
    const std::uint32_t ground = 250 + (x * 37) % 200 + x % 97;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      std::uint8_t value = 0;
      // The pattern gives 1 to 56 and the noise adds up to 7, so land stays within 1 to 63: never
      // the sky's 0 and never past the palette.
      if (y > ground) value = static_cast<std::uint8_t>(1 + ((x / 4 + y / 3) % 56) + (random() % 8 == 0 ? random() % 8 : 0));
      picture.pixels[std::size_t{y} * kWidth + x] = value;
    }
  }
  return picture;
}

game::MapEditor picture_editor() {
  game::MapEditor editor(game::MapChoice{assets::LevelInfo{}});
  editor.take_picture(map_picture());
  return editor;
}

void BM_SaveAndReadBackPictureMap(benchmark::State& state) {
  const test::TempDir dir;
  const game::MapEditor editor = picture_editor();
  for (auto _ : state) {
    // The same name is saved in every iteration, hence the replace mode; the timing covers the
    // save and the load together.
    const auto saved = game::save_map(dir.path(), "Bench", editor, game::SaveMode::replace);
    if (!saved) state.SkipWithError(saved.error().c_str());
    auto loaded = game::load_saved_map(dir.path(), {}, "Bench.PNG", editor);
    if (!loaded) state.SkipWithError(loaded.error().c_str());
    benchmark::DoNotOptimize(loaded);
  }
}
BENCHMARK(BM_SaveAndReadBackPictureMap)->Unit(benchmark::kMillisecond);

void BM_LoadSavedPicture(benchmark::State& state) {
  const test::TempDir dir;
  const assets::PalettedPicture picture = map_picture();
  // Argument 0 picks the custom map, 1 the packed land file; the picture is the same.
  const bool land = state.range(0) == 1;
  const char* name = land ? "land1.dat" : "map.cus";
  if (land) {
    test::SavedLandFixture fixture;
    fixture.packed_magic = true;
    fixture.width = kWidth;
    fixture.height = kHeight;
    // Entry 0 is left out, so 64 colours are passed while the pixels keep their indices: pixel
    // value 1 means the first colour in this list.
    fixture.colours.assign(picture.palette.begin() + 1, picture.palette.begin() + 65);
    fixture.pixels = picture.pixels;
    dir.write(std::string("User/SavedLevels/") + name, test::write_saved_land(fixture));
  } else {
    const auto level = assets::write_level_info(assets::LevelInfo{});
    std::vector<assets::Rgb> colours(picture.palette.begin() + 1, picture.palette.begin() + 65);
    dir.write(std::string("User/SavedLevels/") + name, test::write_cus(level, colours, picture.pixels));
  }
  const game::MapEditor current(game::MapChoice{assets::LevelInfo{}});
  for (auto _ : state) {
    auto loaded = game::load_saved_map(dir.path(), {}, name, current);
    if (!loaded) state.SkipWithError(loaded.error().c_str());
    benchmark::DoNotOptimize(loaded);
  }
  state.SetLabel(land ? "packed land file" : "custom map");
}
BENCHMARK(BM_LoadSavedPicture)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
