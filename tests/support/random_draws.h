/// @file random_draws.h Random raster operations drawn alike on a CPU raster
/// and a GPU recorder, from a seeded generator: fills, pixel runs (with band
/// breaks), draws of every mode with and without tables, checkered draws
/// and row copies, through random clips over pictures that change in place.
#pragma once

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "renderer/gpu/recorder.h"
#include "renderer/pictures/blit.h"
#include "renderer/pictures/raster.h"

namespace pvr::test {

class RandomDraws {
 public:
  RandomDraws(std::uint32_t seed, std::int32_t width, std::int32_t height);

  /// One frame of `ops` operations on both rasters; the text of the first
  /// operation the two answer differently, else empty.
  std::string frame(renderer::Raster& cpu, renderer::gpu::Recorder& recorder, int ops);

 private:
  int pick(int lo, int hi);

  std::mt19937 random_;
  std::int32_t width_;
  std::int32_t height_;
  std::vector<std::vector<std::uint8_t>> pictures_;
  std::vector<renderer::ColourTable> tables_;
};

}  // namespace pvr::test
