/// @file map_preview.cpp Box-filtered previews of built land.
#include "game/maps/map_preview.h"

#include <algorithm>

namespace pvr::game {

namespace {

constexpr std::uint64_t kFullWater = 100;

// The running sums of one preview column's box.
struct BoxSums {
  std::uint64_t covered = 0;
  std::uint64_t red = 0;
  std::uint64_t green = 0;
  std::uint64_t blue = 0;
};

}  // namespace

std::optional<MapPicture> map_preview(utils::ByteView land) {
  assets::Palette palette(1, 255);
  const auto record = assets::read_land(land, palette);
  if (!record) return std::nullopt;
  return map_preview_of_land(*record, palette);
}

MapPicture map_preview_of_land(const assets::LandRecord& land, const assets::Palette& palette) {
  constexpr std::uint64_t out_w = kPreviewWidth;
  constexpr std::uint64_t out_h = kPreviewHeight;
  MapPicture preview{.width = kPreviewWidth,
                     .height = kPreviewHeight,
                     .pixels = std::vector<std::uint8_t>(out_w * out_h * 4, 0)};

  const assets::ImgPicture& picture = land.land;
  const std::uint64_t water = std::min<std::uint64_t>(static_cast<std::uint32_t>(land.water_level), kFullWater);
  const std::uint64_t source_w = std::max<std::uint64_t>(picture.width, 1);
  const std::uint64_t source_h = std::max<std::uint64_t>(std::uint64_t{picture.height} * (kFullWater - water) / kFullWater, 1);
  const std::uint64_t w = std::max<std::uint64_t>(std::min({out_w, source_w, source_w * out_h / source_h}), 1);
  const std::uint64_t h = std::max<std::uint64_t>(std::min({out_h, source_h, w * source_h / source_w}), 1);
  const std::uint64_t x0 = (out_w - w) / 2;
  const std::uint64_t y0 = out_h - h;
  const assets::ImgPicture& test = land.solid_mask ? *land.solid_mask : picture;

  // The boxes of the columns. As w <= source_w (and h <= source_h), box t
  // runs from t x W / w to (t + 1) x W / w, at least one column, and the
  // boxes split the source exactly: every source pixel is visited once.
  std::vector<std::uint64_t> column_start(w + 1);
  for (std::uint64_t t = 0; t <= w; ++t) column_start[t] = t * source_w / w;

  std::vector<BoxSums> sums(w);
  for (std::uint64_t i = 0; i < h; ++i) {
    const std::uint64_t first_row = i * source_h / h;
    const std::uint64_t end_row = std::max(first_row + 1, (i + 1) * source_h / h);
    std::fill(sums.begin(), sums.end(), BoxSums{});
    for (std::uint64_t y = first_row; y < end_row; ++y) {
      const auto row = static_cast<std::int64_t>(y);
      for (std::uint64_t t = 0; t < w; ++t) {
        BoxSums& box = sums[t];
        for (std::uint64_t x = column_start[t]; x < column_start[t + 1]; ++x) {
          const auto column = static_cast<std::int64_t>(x);
          if (test.pixel(column, row) == 0) continue;
          const assets::Rgb& colour = palette.colours[picture.pixel(column, row)];
          ++box.covered;
          box.red += colour.red;
          box.green += colour.green;
          box.blue += colour.blue;
        }
      }
    }
    const std::uint64_t box_rows = end_row - first_row;
    std::uint8_t* out = preview.pixels.data() + ((y0 + i) * out_w + x0) * 4;
    for (std::uint64_t t = 0; t < w; ++t, out += 4) {
      const BoxSums& box = sums[t];
      if (box.covered == 0) continue;
      const std::uint64_t box_pixels = box_rows * (column_start[t + 1] - column_start[t]);
      out[0] = static_cast<std::uint8_t>(box.red / box.covered);
      out[1] = static_cast<std::uint8_t>(box.green / box.covered);
      out[2] = static_cast<std::uint8_t>(box.blue / box.covered);
      out[3] = static_cast<std::uint8_t>(box.covered * 255 / box_pixels);
    }
  }
  return preview;
}

}  // namespace pvr::game
