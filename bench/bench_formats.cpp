/// @file bench_formats.cpp Benchmarks of the game data formats: DIR lookups
/// and reads, a 1920 x 696 IMG decode, a 60-frame sprite decode.
#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include <random>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/img.h"
#include "assets/pictures/spr.h"
#include "support/dir_writer.h"
#include "support/img_writer.h"
#include "support/lz_writer.h"
#include "support/spr_writer.h"

namespace {

using namespace pvr;

// Names are zero-padded to four digits, so i = 7 gives layer\object0007.img. dir_lookup builds its
// search names with the same pattern, and the two must change together.
std::vector<test::DirFile> archive_files(int count) {
  std::vector<test::DirFile> files;
  for (int i = 0; i < count; ++i) {
    files.push_back({fmt::format("layer\\object{:04}.img", i), utils::Bytes(64, std::byte{1})});
  }
  return files;
}

void dir_lookup(benchmark::State& state) {
  const auto archive = assets::read_dir_archive(test::write_dir_archive(archive_files(3000)));
  std::vector<std::string> names;
  // Every seventh file gives 429 names, the last for i = 2996. The first alternative matches no
  // stored file and the second differs from the stored name in case, so a hit has to get past
  // both.
  for (int i = 0; i < 3000; i += 7) names.push_back(fmt::format("nothing.img|LAYER\\OBJECT{:04}.IMG", i));
  // The archive is tested before it is dereferenced, here and for the loop below. Only the last
  // name is tried; the others differ from it in their number alone.
  if (!archive || !assets::find_in_dir(*archive, names.back())) {
    state.SkipWithError("the name isn't found");
    return;
  }
  std::size_t i = 0;
  for (auto _ : state) {
    const auto found = assets::find_in_dir(*archive, names[i++ % names.size()]);
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(dir_lookup);

void dir_read(benchmark::State& state) {
  const auto bytes = test::write_dir_archive(archive_files(3000));
  if (!assets::read_dir_archive(bytes)) {
    state.SkipWithError("the archive doesn't read");
    return;
  }
  for (auto _ : state) {
    auto archive = assets::read_dir_archive(bytes);  // includes copying the bytes in
    benchmark::DoNotOptimize(archive);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(dir_read);

/// A land-like 1920 x 696 picture: bands of a few colours with some noise.
std::vector<std::uint8_t> land_values(int width, int height) {
  // The fixed seed gives the same picture on every call, so img_packed and img_plain decode
  // identical pixels.
  std::mt19937 random(7);
  std::vector<std::uint8_t> values(static_cast<std::size_t>(width) * height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Diagonal steps of values 1 to 7: at x = 100, y = 300 the sum is 2 + 13 = 15, and 15 % 7 +
      // 1 = 2.
      std::uint8_t v = static_cast<std::uint8_t>((x / 37 + y / 23) % 7 + 1);
      // About one pixel in 16 becomes noise from 1 to 60, which stays below the 64 colours the
      // callers supply.
      if (random() % 16 == 0) v = static_cast<std::uint8_t>(random() % 60 + 1);
      // The top third, rows 0 to 231 of 696, is all zero.
      values[static_cast<std::size_t>(y) * width + x] = y < height / 3 ? 0 : v;
    }
  }
  return values;
}

// Red wraps past 64 entries (63 * 4 = 252, 64 * 4 = 256 becomes 0), but green still keeps up to
// 256 colours distinct.
std::vector<assets::Rgb> colours(int n) {
  std::vector<assets::Rgb> out;
  for (int i = 0; i < n; ++i) out.push_back({static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(i), 9});
  return out;
}

// Reads the picture once, untimed: a benchmark of a failing read times
// nothing worth knowing.
bool read_checked(const utils::Bytes& file, benchmark::State& state) {
  assets::Palette palette(1, 255);
  if (assets::read_img(file, palette, true, assets::img_archive_limit)) return true;
  state.SkipWithError("the picture doesn't read");
  return false;
}

void img_packed(benchmark::State& state) {
  const auto file = test::write_packed_img(1920, 696, colours(64), land_values(1920, 696));
  if (!read_checked(file, state)) return;
  for (auto _ : state) {
    // A new palette for each read, so that no iteration starts with what an earlier one left in
    // it. Making it is part of the measured time.
    assets::Palette palette(1, 255);
    auto read = assets::read_img(file, palette, true, assets::img_archive_limit);
    benchmark::DoNotOptimize(read);
  }
  // Counts the 1,336,320 decoded pixels, not the file's size, so the rate compares directly with
  // img_plain's.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 696);
  state.counters["packed_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(img_packed)->Unit(benchmark::kMillisecond);

void img_plain(benchmark::State& state) {
  test::ImgFixture fixture;
  fixture.colours = colours(64);
  fixture.width = 1920;
  fixture.height = 696;
  for (const auto v : land_values(1920, 696)) fixture.pixel_data.push_back(static_cast<std::byte>(v));
  const auto file = test::write_img(fixture);
  if (!read_checked(file, state)) return;
  for (auto _ : state) {
    assets::Palette palette(1, 255);
    auto read = assets::read_img(file, palette, true, assets::img_archive_limit);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * 1920 * 696);
}
BENCHMARK(img_plain)->Unit(benchmark::kMillisecond);

/// 60 frames of 64 x 64, a worm-sized animation; packed in 4 blocks of 15
/// frames, or plain.
utils::Bytes sixty_frames(bool packed) {
  constexpr int side = 64;
  constexpr int frame_bytes = side * side;
  test::SprFixture fixture;
  fixture.colours = colours(40);
  fixture.width = side;
  fixture.height = side;
  fixture.animation_flags = 1;
  // When packed, this holds at most 15 frames and is emptied after each block; when plain, it
  // gathers all 60, or 245,760 bytes.
  std::vector<std::uint8_t> block;
  for (int f = 0; f < 60; ++f) {
    for (int i = 0; i < frame_bytes; ++i) {
      const int column = i % side;
      // Coordinates from the centre, -32 to 31. The disc's radius runs from 20 to 29 with the
      // frame, so it never reaches the edge.
      const int x = column - side / 2, y = i / side - side / 2;
      // Colours 1 to 5: packed data holds values below 0x80 only.
      block.push_back(x * x + y * y < (20 + f % 10) * (20 + f % 10) ? static_cast<std::uint8_t>((column + f) / 8 % 5 + 1)
                                                                    : 0);
    }
    // A packed frame's offset has the block number in the top byte and the position within the
    // unpacked block below it. Frame 20 is the sixth of block 1: 5 * 4096 = 20,480, giving
    // 0x01005000. Plain, it is 20 * 4096 = 81,920.
    const auto within = static_cast<std::uint32_t>((f % 15) * frame_bytes);
    fixture.frames.push_back({packed ? (static_cast<std::uint32_t>(f / 15) << 24) | within
                                  : static_cast<std::uint32_t>(f * frame_bytes),
                           -side / 2, -side / 2, side / 2, side / 2});
    // Frames 14, 29, 44 and 59 each close a block of 61,440 bytes. The frame count must stay a
    // multiple of 15, or the last frames would never be packed.
    if (packed && f % 15 == 14) {
      fixture.blocks.push_back({test::lz_pack(block, side), static_cast<std::uint32_t>(block.size())});
      block.clear();
    }
  }
  if (packed) {
    fixture.flags = assets::spr_packed_flag;
  } else {
    for (const auto v : block) fixture.pixel_data.push_back(static_cast<std::byte>(v));
  }
  return test::write_spr(fixture);
}

void sprite_frames(benchmark::State& state, bool packed) {
  const auto file = sixty_frames(packed);
  assets::Palette palette(1, 255);
  const auto sprite = assets::read_spr(file, palette);
  if (!sprite) {
    state.SkipWithError("the sprite doesn't read");
    return;
  }
  // Every frame is tried once, untimed, so a failure in any of the four blocks stops the benchmark
  // before it measures.
  for (std::uint64_t f = 0; f < 60; ++f) {
    if (!assets::decode_spr_frame(*sprite, f)) {
      state.SkipWithError("a frame doesn't decode");
      return;
    }
  }
  for (auto _ : state) {
    // One iteration decodes the whole animation, so the reported time is for 60 frames while the
    // item rate is per frame.
    for (std::uint64_t f = 0; f < 60; ++f) {
      auto frame = assets::decode_spr_frame(*sprite, f);
      benchmark::DoNotOptimize(frame);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * 60);
}
BENCHMARK_CAPTURE(sprite_frames, packed, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(sprite_frames, plain, false)->Unit(benchmark::kMicrosecond);

void sprite_read(benchmark::State& state) {
  const auto file = sixty_frames(false);
  // The palette lives only as long as this if, so the check shares nothing with the timed reads.
  if (assets::Palette palette(1, 255); !assets::read_spr(file, palette)) {
    state.SkipWithError("the sprite doesn't read");
    return;
  }
  for (auto _ : state) {
    assets::Palette palette(1, 255);
    auto sprite = assets::read_spr(file, palette);
    benchmark::DoNotOptimize(sprite);
  }
}
BENCHMARK(sprite_read)->Unit(benchmark::kMicrosecond);

}  // namespace
