/// @file bench_picture_decoding.cpp LZ unpacking, IMG reading and sprite
/// frame decoding, each beside a copy of the same number of output bytes.
#include <benchmark/benchmark.h>

#include <cstring>
#include <random>
#include <vector>

#include "assets/pictures/img.h"
#include "assets/pictures/lz.h"
#include "assets/pictures/spr.h"
#include "support/img_writer.h"
#include "support/lz_writer.h"
#include "support/spr_writer.h"

namespace {

using namespace pvr;

constexpr std::uint16_t kWidth = 1922;  // not a multiple of 4: rows carry padding
constexpr std::uint16_t kHeight = 696;
// Rounds up to the next multiple of 4: (1922 + 3) & ~3 = 1924, so each row ends in 2 padding
// bytes.
constexpr std::size_t kStride = (kWidth + 3u) & ~3u;

/// Colour numbers 0..63 of a land picture: sky above hills of textured
/// bands, speckled, so that the packed stream mixes literals, runs and
/// copies of the row above.
std::vector<std::uint8_t> land_rows(std::size_t width, std::size_t height) {
  // The fixed seed gives the same picture on each call. The IMG benchmarks rely on it: their files
  // come from a separate call and are checked against padded_rows().
  std::mt19937 random(3);
  std::vector<std::uint8_t> values(width * height, 0);
  for (std::size_t x = 0; x < width; ++x) {
    // First land row of column x. At height 696, x = 100 gives 232 + 67 + 20 = 319. The largest
    // possible sum is 522, so each column has both sky and land.
    const std::size_t ground = height / 3 + (x * 7 % 211) + (x / 90 % 5) * 20;
    for (std::size_t y = ground; y < height; ++y) {
      std::uint8_t v = static_cast<std::uint8_t>(1 + (x / 13 + y / 9) % 12);
      // About one land pixel in nine takes another number from 1 to 63. Zero is left out, so a
      // speckle can't be mistaken for sky.
      if (random() % 9 == 0) v = static_cast<std::uint8_t>(1 + random() % 63);
      values[y * width + x] = v;
    }
  }
  return values;
}

std::vector<assets::Rgb> colours(int n) {
  std::vector<assets::Rgb> out;
  for (int i = 0; i < n; ++i) {
    // Each component fits its byte up to i = 63, which gives 252, 66, 63. With more than 64
    // colours the red would wrap round to 0.
    out.push_back(
        {static_cast<std::uint8_t>(i * 4), static_cast<std::uint8_t>(255 - i * 3), static_cast<std::uint8_t>(i)});
  }
  return out;
}

assets::ColourTable shifted_table() {
  assets::ColourTable table{};
  // Index 0 stays 0 and the others move up by 16, 5 becoming 21. As the table isn't the identity,
  // a decoder that skipped the lookup would fail the check.
  for (std::size_t i = 1; i < table.size(); ++i) table[i] = static_cast<std::uint8_t>(i + 16);
  return table;
}

/// The land rows padded to the stride, as an IMG's packed stream holds them.
const std::vector<std::uint8_t>& padded_rows() {
  static const std::vector<std::uint8_t> rows = [] {
    const auto values = land_rows(kWidth, kHeight);
    std::vector<std::uint8_t> padded(kStride * kHeight, 0);
    for (std::size_t y = 0; y < kHeight; ++y) {
      // Copies only the 1922 picture bytes; the 2 padding bytes keep the zero they were filled
      // with.
      std::memcpy(padded.data() + y * kStride, values.data() + y * kWidth, kWidth);
    }
    return padded;
  }();
  return rows;
}

// Packed once and kept. The benchmarks call this before their timed loops, so packing isn't
// measured. The stream holds colour numbers, not table values; the table is applied while
// unpacking.
const utils::Bytes& packed_rows() {
  static const utils::Bytes stream = test::lz_pack(padded_rows(), kStride);
  return stream;
}

// Compares only as many bytes as the rows have and accepts a longer buffer, so callers check the
// exact decoded size themselves.
bool unpacks_to_the_rows(const std::vector<std::uint8_t>& unpacked, const assets::ColourTable& table) {
  const auto& rows = padded_rows();
  if (unpacked.size() < rows.size()) return false;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (unpacked[i] != table[rows[i]]) return false;
  }
  return true;
}

void lz_output_copy_baseline(benchmark::State& state) {
  const auto& rows = padded_rows();
  std::vector<std::uint8_t> out(rows.size());
  std::memcpy(out.data(), rows.data(), rows.size());
  // An error set before the timed loop keeps the loop from being entered, so a wrong copy gives no
  // timing.
  if (out != rows) state.SkipWithError("the copy differs");
  for (auto _ : state) {
    std::memcpy(out.data(), rows.data(), rows.size());
    // Together with the clobber below, this makes the written bytes count as used; otherwise the
    // compiler could drop the copy.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * rows.size()));
}
BENCHMARK(lz_output_copy_baseline)->Unit(benchmark::kMicrosecond);

/// The yardstick decoder: the same commands with no checks at all, literals
/// through the table and references as block copies (a repeated byte for
/// distance 1, a byte loop where the source overlaps the destination
/// otherwise).
std::size_t unchecked_unpack(const std::byte* in, const assets::ColourTable& table, std::uint8_t* out) {
  std::size_t size = 0;
  for (;;) {
    const auto f = std::to_integer<std::uint8_t>(*in++);
    if (f < 0x80) {
      out[size++] = table[f];
      continue;
    }
    // A reference is 1nnnnddd dddddddd: n from 0 to 15, d from 0 to 2047. Bytes 8A 05 give n = 1
    // and d = 517, so distance 518 and length 3.
    const std::size_t d = (std::size_t{f & 7u} << 8) | std::to_integer<std::uint8_t>(*in++);
    const std::size_t n = (f >> 3) & 15u;
    std::size_t distance = d + 1;
    std::size_t length = n + 2;
    // With n = 0 the command is either the end (d = 0) or a long reference: distance d itself, and
    // a third byte giving lengths from 18 to 273. Bytes 80 01 00 repeat the last byte 18 times.
    if (n == 0) {
      if (d == 0) return size;
      distance = d;
      length = std::to_integer<std::size_t>(*in++) + 18;
    }
    std::uint8_t* to = out + size;
    // Precondition: the distance stays within what is already written, the stream has its end
    // command, and out holds the whole result. The bytes copied have already been through the
    // table, so they aren't looked up again.
    const std::uint8_t* from = to - distance;
    // memcpy needs separate ranges, which holds exactly when the source ends at or before the
    // place written to.
    if (distance >= length) {
      std::memcpy(to, from, length);
    } else if (distance == 1) {
      std::memset(to, *from, length);
    } else {
      // Must run forwards a byte at a time, as it reads bytes it has just written: distance 2 and
      // length 5 after A B give A B A B A. A memmove would not repeat the pattern.
      for (std::size_t i = 0; i < length; ++i) to[i] = from[i];
    }
    size += length;
  }
}

void lz_unchecked_yardstick(benchmark::State& state) {
  const auto& stream = packed_rows();
  const auto table = shifted_table();
  std::vector<std::uint8_t> out(padded_rows().size());
  // The size is compared first, then the content. This run also shows that the stream ends and
  // fits the buffer before the timed loop repeats it.
  if (unchecked_unpack(stream.data(), table, out.data()) != out.size() || !unpacks_to_the_rows(out, table)) {
    state.SkipWithError("the yardstick decodes wrongly");
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(unchecked_unpack(stream.data(), table, out.data()));
    benchmark::ClobberMemory();
  }
  // Counts unpacked bytes, not packed ones, so the rate compares directly with the copy baseline.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
  state.counters["packed_bytes"] = static_cast<double>(stream.size());
}
BENCHMARK(lz_unchecked_yardstick)->Unit(benchmark::kMicrosecond);

void lz_unpack_into(benchmark::State& state) {
  const auto& stream = packed_rows();
  const auto table = shifted_table();
  std::vector<std::uint8_t> out(padded_rows().size());
  const auto first = assets::unpack_lz_into(stream, table, out);
  if (!first || first->size != out.size() || !unpacks_to_the_rows(out, table)) state.SkipWithError("wrong output");
  for (auto _ : state) {
    // Writes into the same buffer each time, so no allocation for the output is timed here, unlike
    // in lz_unpack_growing.
    auto result = assets::unpack_lz_into(stream, table, out);
    benchmark::DoNotOptimize(result);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * out.size()));
}
BENCHMARK(lz_unpack_into)->Unit(benchmark::kMicrosecond);

void lz_unpack_growing(benchmark::State& state) {
  const auto& stream = packed_rows();
  const auto table = shifted_table();
  const std::size_t size = padded_rows().size();
  const auto first = assets::unpack_lz(stream, table, size);
  if (!first || first->bytes.size() != size || !unpacks_to_the_rows(first->bytes, table)) {
    state.SkipWithError("wrong output");
  }
  for (auto _ : state) {
    // Each iteration gets a new result with its own bytes, so allocating and freeing them is part
    // of the time.
    auto result = assets::unpack_lz(stream, table, size);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
}
BENCHMARK(lz_unpack_growing)->Unit(benchmark::kMicrosecond);

// IMG pictures of the same rows, plain and packed, with 64 colours.

utils::Bytes plain_img() {
  test::ImgFixture fixture;
  fixture.colours = colours(64);
  fixture.width = kWidth;
  fixture.height = kHeight;
  // The fixture takes rows of 1922 bytes without padding, while the picture read back is expected
  // to have rows of 1924.
  for (const auto v : land_rows(kWidth, kHeight)) fixture.pixel_data.push_back(static_cast<std::byte>(v));
  return test::write_img(fixture);
}

/// Whether a read picture holds the land rows, each through the colour
/// table the palette gave (colour k at index k while the palette is fresh).
bool holds_the_rows(const assets::ImgRead& read) {
  const auto& rows = padded_rows();
  // The pixels must be exactly 32 bytes longer than the rows; those extra bytes aren't compared.
  // The check also keeps the comparison below from running past the end.
  if (read.picture.pixels.size() != rows.size() + 32) return false;
  return std::equal(rows.begin(), rows.end(), read.picture.pixels.begin());
}

void img_read(benchmark::State& state, bool packed) {
  const auto file =
      packed ? test::write_packed_img(kWidth, kHeight, colours(64), land_rows(kWidth, kHeight)) : plain_img();
  {
    assets::Palette palette(1, 255);
    const auto read = assets::read_img(file, palette, true, assets::img_archive_limit);
    if (!read || !holds_the_rows(*read)) state.SkipWithError("the picture reads wrongly");
  }
  for (auto _ : state) {
    // A new palette for each read, so that each starts from the same state as the checked read
    // above; its construction is timed too.
    assets::Palette palette(1, 255);
    auto read = assets::read_img(file, palette, true, assets::img_archive_limit);
    benchmark::DoNotOptimize(read);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStride * kHeight));
}
BENCHMARK_CAPTURE(img_read, plain, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(img_read, packed, true)->Unit(benchmark::kMicrosecond);

/// The baseline of both: a fresh pixel vector copied from the file.
void img_output_copy_baseline(benchmark::State& state) {
  const auto file = plain_img();
  const std::size_t area = kStride * kHeight + 32;
  for (auto _ : state) {
    // Allocated and zeroed inside the loop on purpose, to match a read that returns a new picture
    // each time.
    std::vector<std::uint8_t> pixels(area);
    // The smaller size keeps the copy inside both buffers. The bytes are taken from the start of
    // the file, whatever they hold, since only the amount matters.
    std::memcpy(pixels.data(), file.data(), std::min(area, file.size()));
    benchmark::DoNotOptimize(pixels.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kStride * kHeight));
}
BENCHMARK(img_output_copy_baseline)->Unit(benchmark::kMicrosecond);

// A sprite of 60 frames of 64 x 64 (a worm-sized animation) in 4 packed
// blocks of 15 frames.

constexpr int kSide = 64;
constexpr int kFrames = 60;
constexpr std::size_t kFrameBytes = kSide * kSide;

// A disc around the middle whose radius runs from 20 to 29 with the frame, inside the 64 x 64
// square. Its stripes use colours 1 to 5, the outside 0. Frame 0, i = 2080 is x = 0, y = 0: 64 / 8
// % 5 + 1 = 4.
std::uint8_t sprite_value(int frame, std::size_t i) {
  const int x = static_cast<int>(i % kSide) - kSide / 2;
  const int y = static_cast<int>(i / kSide) - kSide / 2;
  const int radius = 20 + frame % 10;
  return x * x + y * y < radius * radius ? static_cast<std::uint8_t>((x + kSide + frame) / 8 % 5 + 1) : 0;
}

utils::Bytes packed_sprite() {
  test::SprFixture fixture;
  fixture.flags = assets::spr_packed_flag;
  fixture.colours = colours(40);
  fixture.width = kSide;
  fixture.height = kSide;
  std::vector<std::uint8_t> block;
  for (int f = 0; f < kFrames; ++f) {
    for (std::size_t i = 0; i < kFrameBytes; ++i) block.push_back(sprite_value(f, i));
    const auto within = static_cast<std::uint32_t>((f % 15) * kFrameBytes);
    // The block number goes in the top 8 bits, the offset in the unpacked block in the lower 24.
    // Frame 17 is block 1, offset 2 * 4096, so 0x01002000. The largest offset, 57344, fits easily.
    fixture.frames.push_back({(static_cast<std::uint32_t>(f / 15) << 24) | within, -kSide / 2, -kSide / 2, kSide / 2,
                              kSide / 2});
    // Closes a block after frames 14, 29, 44 and 59. kFrames must stay a multiple of 15, or the
    // last frames would refer to a block that is never added.
    if (f % 15 == 14) {
      fixture.blocks.push_back({test::lz_pack(block, kSide), static_cast<std::uint32_t>(block.size())});
      block.clear();
    }
  }
  return test::write_spr(fixture);
}

bool frame_holds(const assets::SprFrame& frame, int number) {
  if (frame.width != kSide || frame.height != kSide || frame.pixels.size() != kFrameBytes) return false;
  for (std::size_t i = 0; i < kFrameBytes; ++i) {
    if (frame.pixels[i] != sprite_value(number, i)) return false;  // colour k is index k of a fresh palette
  }
  return true;
}

void sprite_frames_one_by_one(benchmark::State& state) {
  const auto file = packed_sprite();
  assets::Palette palette(1, 255);
  const auto sprite = assets::read_spr(file, palette);
  if (!sprite) {
    state.SkipWithError("the sprite doesn't read");
    // Returns at once, because the check loop below dereferences the sprite.
    return;
  }
  for (int f = 0; f < kFrames; ++f) {
    const auto frame = assets::decode_spr_frame(*sprite, static_cast<std::uint64_t>(f));
    if (!frame || !frame_holds(*frame, f)) state.SkipWithError("a frame decodes wrongly");
  }
  for (auto _ : state) {
    for (std::uint64_t f = 0; f < kFrames; ++f) {
      auto frame = assets::decode_spr_frame(*sprite, f);
      benchmark::DoNotOptimize(frame);
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(sprite_frames_one_by_one)->Unit(benchmark::kMicrosecond);

void sprite_frames_all_at_once(benchmark::State& state) {
  const auto file = packed_sprite();
  assets::Palette palette(1, 255);
  const auto sprite = assets::read_spr(file, palette);
  // A failed read becomes an error of the decoder's own result type, so the one test of first
  // below covers both failures.
  const auto first = sprite ? assets::decode_spr_frames(*sprite) : std::unexpected(assets::SprFrameError::no_frame);
  bool right = first && first->size() == kFrames;
  // Testing right before each step stops at the first wrong frame and keeps first from being
  // dereferenced when it holds an error or too few frames.
  for (int f = 0; right && f < kFrames; ++f) right = frame_holds((*first)[static_cast<std::size_t>(f)], f);
  if (!right) {
    state.SkipWithError("the frames decode wrongly");
    return;
  }
  for (auto _ : state) {
    auto frames = assets::decode_spr_frames(*sprite);
    benchmark::DoNotOptimize(frames);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(sprite_frames_all_at_once)->Unit(benchmark::kMicrosecond);

void sprite_frames_copy_baseline(benchmark::State& state) {
  std::vector<std::uint8_t> source(kFrameBytes * kFrames, 1);
  for (auto _ : state) {
    for (int f = 0; f < kFrames; ++f) {
      // A new vector for each frame, as the decoders give each frame its own pixels. Frame 2
      // copies bytes 8192 to 12287.
      std::vector<std::uint8_t> pixels(source.begin() + f * static_cast<std::ptrdiff_t>(kFrameBytes),
                                       source.begin() + (f + 1) * static_cast<std::ptrdiff_t>(kFrameBytes));
      benchmark::DoNotOptimize(pixels.data());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * kFrames);
}
BENCHMARK(sprite_frames_copy_baseline)->Unit(benchmark::kMicrosecond);

}  // namespace
