/// @file fuzz_spr.cpp Fuzz target: SPR sprites, their frames and frame choice by time.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/pictures/spr.h"
#include "support/fuzz_seeds.h"
#include "support/lz_writer.h"
#include "support/spr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvr::assets::Palette palette(1, 255);
  const auto sprite = pvr::assets::read_spr(std::span(reinterpret_cast<const std::byte*>(data), size), palette);
  if (!sprite) return 0;
  std::size_t total = 0;
  // A packed sprite unpacks its block once per frame: a few frames are enough.
  const std::uint64_t frames = std::min<std::uint64_t>(sprite->frames.size() + 1, 16);
  // All frames at once give the frames one by one, or the first one's error.
  const auto all = pvr::assets::decode_spr_frames(*sprite);
  for (std::uint64_t f = 0; f < frames; ++f) {
    const auto frame = pvr::assets::decode_spr_frame(*sprite, f);
    if (frame) total += frame->pixels.size();
    if (f == sprite->frames.size()) break;
    if (all && (!frame || (*all)[f].pixels != frame->pixels)) __builtin_trap();
    if (!all && !frame) {
      if (all.error() != frame.error()) __builtin_trap();
      break;
    }
  }
  for (const std::int32_t t : {-5, 0, 0x3FFF, 0x8000, 0xFFFF, 0x10000, 70000}) {
    total += sprite->frame_at(t, false) + sprite->frame_at(t, true);
  }
  return total == 0xFFFFFFFF ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::SprFixture plain;
  plain.colours = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
  plain.animation_flags = 3;
  plain.frames = {{0, 0, 0, 2, 2}, {4, -1, -1, 1, 1}};
  plain.pixel_data = pvr::utils::make_bytes({1, 2, 3, 0, 3, 2, 1, 0});
  pvr::test::add_seed(seeds, pvr::test::write_spr(plain));
  pvr::test::SprFixture packed;
  packed.flags = 0x4000;
  packed.colours = {{1, 1, 1}, {2, 2, 2}};
  packed.blocks = {{pvr::test::lz_pack(std::vector<std::uint8_t>(40, 1), 4), 40},
                   {pvr::test::lz_literals({1, 2, 1, 2}), 4}};
  packed.frames = {{0, 0, 0, 4, 4}, {(1u << 24), 0, 0, 2, 2}, {16, 0, 0, 4, 6}};
  pvr::test::add_seed(seeds, pvr::test::write_spr(packed));
}
