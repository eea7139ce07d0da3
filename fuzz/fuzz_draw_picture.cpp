/// @file fuzz_draw_picture.cpp Fuzz target: picture draws, checkered draws
/// and row copies with random pictures, sizes, offsets, modes and clips. The
/// surface is a view inside guarded memory, so a write outside it (between
/// its rows too) is caught; the source is an exact-size copy, so a read past
/// it is. Where the clip lies inside the surface, the recorder's frame
/// replayed through the GPU oracle must give the CPU draw's bytes.
#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "renderer/cpu/surface_raster.h"
#include "renderer/gpu/recorder.h"
#include "renderer/pictures/blit.h"
#include "support/gpu_oracle.h"

namespace {

using namespace pvr::renderer;

constexpr std::size_t kHeader = 32;
constexpr std::uint8_t kGuard = 0xA5;

std::int32_t signed_byte(std::uint8_t b) { return static_cast<std::int8_t>(b); }

std::int32_t word(const std::uint8_t* p) {
  std::int32_t v = 0;
  std::memcpy(&v, p, 4);
  return v;
}

const ColourTable& table() {
  static const ColourTable t = [] {
    ColourTable made{};
    for (std::size_t i = 0; i < made.size(); ++i) made[i] = static_cast<std::uint8_t>(i * 7 + (i >> 8));
    return made;
  }();
  return t;
}

void check(bool holds) {
  if (!holds) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < kHeader) return 0;
  const std::int32_t width = 1 + data[0] % 24;
  const std::int32_t height = 1 + data[1] % 24;
  const std::int32_t stride = width + data[2] % 5;
  const Rect clip{signed_byte(data[3]) / 4, signed_byte(data[4]) / 4, signed_byte(data[5]) / 4,
                  signed_byte(data[6]) / 4};

  PictureDraw d;
  d.x = signed_byte(data[7]) / 3;
  d.y = signed_byte(data[8]) / 3;
  d.width = signed_byte(data[9]) / 4;
  d.height = signed_byte(data[10]) / 4;
  d.source_x = signed_byte(data[11]) / 4;
  d.source_y = signed_byte(data[12]) / 4;
  d.mode = (data[13] % 8u) | ((data[14] % 20u) << 16);
  d.table = (data[15] & 1) != 0 ? &table() : nullptr;
  if ((data[15] & 2) != 0) {
    // Far positions and sizes, whose sums wrap.
    d.x = word(data + 16);
    d.width = word(data + 20);
    d.source_x = word(data + 24);
    d.source_y = word(data + 28);
  }
  const std::vector<std::uint8_t> bytes(data + kHeader, data + size);
  d.source = {signed_byte(data[16]) / 4, signed_byte(data[17]) / 4, signed_byte(data[18]) / 2, bytes};
  const std::int32_t phase = data[19];

  // The surface in the middle of guarded memory.
  const std::size_t span = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
  std::vector<std::uint8_t> memory(span + 64, kGuard);
  const auto pixels = std::span(memory).subspan(32, span);
  for (std::size_t i = 0; i < span; ++i) pixels[i] = static_cast<std::uint8_t>(i % 3 == 0 ? 0 : i % 11);
  IndexedSurface surface(width, height, stride, pixels);
  const std::vector<std::uint8_t> start(pixels.begin(), pixels.end());
  surface.set_clip(clip);
  cpu::SurfaceRaster cpu(surface);

  const auto drawn = draw_picture(surface, d);
  const auto plan = plan_draw(clip, d);
  const bool inside = clip.x0 >= 0 && clip.y0 >= 0 && clip.x1 <= width && clip.y1 <= height;
  // The plan stops exactly when the draw fails (the overlap test has no plan).
  if (inside && (d.mode & 0xFFFF) < 5) {
    check(plan ? plan->stop.has_value() == !drawn.has_value() : drawn.has_value());
  }
  cpu.draw_checkered(d, phase);
  const bool copied = cpu.copy({d.source, d.x, d.y, d.width, d.height, (data[13] & 8) != 0});

  // Nothing changed outside the surface, nor between its rows.
  for (std::size_t i = 0; i < memory.size(); ++i) {
    if (i < 32 || i >= 32 + span) {
      check(memory[i] == kGuard);
    } else if ((i - 32) % static_cast<std::size_t>(stride) >= static_cast<std::size_t>(width)) {
      check(memory[i] == start[i - 32]);
    }
  }

  if (inside) {
    // The same three operations recorded and replayed from the same start.
    gpu::Recorder recorder(width, height);
    recorder.set_clip(clip);
    const auto recorded = recorder.draw(d);
    if ((d.mode & 0xFFFF) != 5) check(recorded.has_value() == drawn.has_value());
    recorder.draw_checkered(d, phase);
    check(recorder.copy({d.source, d.x, d.y, d.width, d.height, (data[13] & 8) != 0}) == copied);
    IndexedSurface replayed(width, height);
    for (std::int32_t y = 0; y < height; ++y) {
      std::copy_n(start.begin() + static_cast<std::ptrdiff_t>(y * stride), width, replayed.row(0, y, width).begin());
    }
    pvr::test::FrameReplay replay;
    check(replay.run(recorder.take_frame(), replayed).has_value());
    check(replay.reads_outside() == 0);
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) check(replayed.at(x, y) == surface.at(x, y));
    }
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Every mode over a 6 x 5 source, upright, mirrored, turned and grouped,
  // with clips inside and beyond the surface.
  for (std::uint8_t mode = 0; mode < 6; ++mode) {
    for (const std::uint8_t code : {0, 1, 4, 7, 11, 16}) {
      std::vector<std::uint8_t> seed(kHeader, 0);
      seed[0] = 11;                                    // 12 x 10 surface
      seed[1] = 9;
      seed[2] = 2;                                     // stride 14
      seed[3] = 4;                                     // clip from (1, 1)
      seed[4] = 4;
      seed[5] = mode % 2 == 0 ? 40 : 120;              // to (10, 8) or beyond the surface
      seed[6] = 32;
      seed[7] = 6;                                     // at (2, 1)
      seed[8] = 3;
      seed[9] = 24;                                    // 6 x 5
      seed[10] = 20;
      seed[13] = mode;
      seed[14] = code;
      seed[15] = mode == 1 ? 1 : 0;
      seed[16] = 24;                                   // source 6 x 5, stride 6
      seed[17] = 20;
      seed[18] = 12;
      seed[19] = code;
      for (int i = 0; i < 30; ++i) seed.push_back(static_cast<std::uint8_t>(i % 4 == 0 ? 0 : i));
      seeds.push_back(seed);
    }
  }
}
