/// @file picture_fit.cpp Picture fitting and the bilinear resize.
#include "assets/maps/picture_fit.h"

#include <algorithm>

#include "assets/pictures/colour_cut.h"

namespace pvr::assets {

namespace {

// Fits a 24-bit picture onto the fixed map: it is resized if asked and needed, cut to 64 colours,
// and copied centred onto a map of index 0. The resize finds two source positions and a weight per
// axis, then blends four source pixels per channel in integer arithmetic. The count of 65 is the
// 64 colours of the cut plus index 0, which the empty border and pure black share.
constexpr std::uint16_t kFittedColourCount = 65;

// The two source positions and the weight of the second for a target index.
struct Sample {
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  std::uint64_t weight = 0;
};

// Maps the centre of a target pixel to the source in 16.16 and takes half a pixel off, so whole
// numbers fall on source pixel centres. From size 2 to size 4, target 1 gives 49,152 - 32,768 =
// 16,384: positions 0 and 1, weight a quarter. Target 0 would give -16,384 and is held at 0; at
// the far edge both positions stay on the last pixel.
Sample sample(std::uint64_t target, std::uint64_t source_size, std::uint64_t target_size) {
  const std::int64_t scaled =
      static_cast<std::int64_t>(source_size * (2 * target + 1) * 65536 / (2 * target_size)) - 32768;
  const std::uint64_t s = static_cast<std::uint64_t>(std::max<std::int64_t>(scaled, 0));
  return {.first = std::min(s >> 16, source_size - 1), .second = std::min((s >> 16) + 1, source_size - 1),
          .weight = s & 0xFFFF};
}

// The two weights add up to 65,536, so the result stays within 0 to 255, and 32,768 rounds to the
// nearest: 10 and 20 at weight 16,384 make 12.5, which becomes 13.
std::uint8_t blend(std::uint64_t a, std::uint64_t b, std::uint64_t weight) {
  return static_cast<std::uint8_t>(((65536 - weight) * a + weight * b + 32768) >> 16);
}

// Where a picture of size n starts on a map of size m (negative: cut).
std::int64_t offset_on_map(std::uint32_t n, std::uint32_t m) {
  // The sizes are unsigned, so each branch subtracts the smaller from the larger: 1000 on 1920
  // starts at 460, 2000 on 1920 at -40.
  return n < m ? static_cast<std::int64_t>((m - n) / 2) : -static_cast<std::int64_t>((n - m) / 2);
}

}  // namespace

int picture_size_class(std::uint32_t width, std::uint32_t height) {
  if (width == kMapWidth && height == kMapHeight) return 0;
  return width <= kMapWidth && height <= kMapHeight ? 1 : 2;
}

RgbPicture scale_bilinear(const RgbPicture& picture, std::uint32_t width, std::uint32_t height) {
  RgbPicture out{.width = width, .height = height, .pixels = {}};
  // A bad input returns the wanted width and height with no pixels, so a caller must look at the
  // pixels before indexing by size.
  if (width == 0 || height == 0 || picture.width == 0 || picture.height == 0 ||
      picture.pixels.size() != std::size_t{picture.width} * picture.height * 3)
    return out;
  out.pixels.resize(std::size_t{width} * height * 3);
  const auto at = [&](std::uint64_t x, std::uint64_t y, int c) -> std::uint64_t {
    return picture.pixels[(y * picture.width + x) * 3 + static_cast<std::uint64_t>(c)];
  };
  for (std::uint32_t i = 0; i < height; ++i) {
    const Sample sy = sample(i, picture.height, height);
    for (std::uint32_t j = 0; j < width; ++j) {
      const Sample sx = sample(j, picture.width, width);
      for (int c = 0; c < 3; ++c) {
        // Blends along x first on both rows, then between the rows; each of the three blends
        // rounds to 8 bits.
        const std::uint8_t top = blend(at(sx.first, sy.first, c), at(sx.second, sy.first, c), sx.weight);
        const std::uint8_t bottom = blend(at(sx.first, sy.second, c), at(sx.second, sy.second, c), sx.weight);
        out.pixels[(std::size_t{i} * width + j) * 3 + static_cast<std::size_t>(c)] = blend(top, bottom, sy.weight);
      }
    }
  }
  return out;
}

PalettedPicture fit_picture_to_map(const RgbPicture& picture, bool keep_size) {
  PalettedPicture map;
  map.width = kMapWidth;
  map.height = kMapHeight;
  map.colour_count = kFittedColourCount;
  map.pixels.assign(std::size_t{kMapWidth} * kMapHeight, 0);
  if (picture.width == 0 || picture.height == 0 ||
      std::uint64_t{picture.width} * picture.height * 3 != picture.pixels.size())
    return map;
  // Width and height are scaled separately to the full map, so the picture's proportions aren't
  // kept. A picture already of map size is taken as it is.
  const RgbPicture resized = !keep_size && picture_size_class(picture.width, picture.height) != 0
                                 ? scale_bilinear(picture, kMapWidth, kMapHeight)
                                 : picture;
  PalettedPicture cut = cut_colours(resized, ColourCutOptions{.colours = 64, .dither = true});
  for (std::size_t i = 0; i < cut.pixels.size(); ++i) {
    const std::uint8_t* rgb = &resized.pixels[i * 3];
    // The test reads the colours from before the cut, so a pure black pixel gets index 0 whatever
    // index the dithered cut gave it.
    if (rgb[0] == 0 && rgb[1] == 0 && rgb[2] == 0) cut.pixels[i] = 0;
  }
  map.palette = cut.palette;
  const std::int64_t x0 = offset_on_map(resized.width, kMapWidth);
  const std::int64_t y0 = offset_on_map(resized.height, kMapHeight);
  // The loops cover only the overlap of picture and map. With a picture 2000 wide, x0 is -40, so
  // map column 0 takes picture column 40 and the last 40 columns are dropped as well.
  for (std::int64_t y = std::max<std::int64_t>(0, y0); y < std::min<std::int64_t>(kMapHeight, y0 + resized.height); ++y) {
    for (std::int64_t x = std::max<std::int64_t>(0, x0); x < std::min<std::int64_t>(kMapWidth, x0 + resized.width); ++x) {
      map.pixels[static_cast<std::size_t>(y * kMapWidth + x)] =
          cut.pixels[static_cast<std::size_t>((y - y0) * resized.width + (x - x0))];
    }
  }
  return map;
}

}  // namespace pvr::assets
