/// @file map_preview.cpp Box-filtered previews of built land.
#include "game/maps/map_preview.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace pvr::game {

namespace {

constexpr std::uint64_t kFullWater = 100;

// The running sums of one preview column's box. Pictures are at most 65535
// pixels across and down, so a box spans at most about 410 x 410 of them,
// far below 2^24: its sums (and 255 times its count) fit 32 bits, and the
// averages take 32-bit divisions.
struct BoxSums {
  std::uint32_t covered = 0;
  std::uint32_t red = 0;
  std::uint32_t green = 0;
  std::uint32_t blue = 0;
};

constexpr unsigned kChannelBits = 21;
constexpr std::uint64_t kChannelMask = (std::uint64_t{1} << kChannelBits) - 1;

// The eight pixels of a 1-bit byte as 0 or 1, lowest bit first.
constexpr std::array<std::array<std::uint8_t, 8>, 256> kBitsOfByte = [] {
  std::array<std::array<std::uint8_t, 8>, 256> table{};
  for (std::size_t value = 0; value < 256; ++value)
    for (std::size_t bit = 0; bit < 8; ++bit) table[value][bit] = static_cast<std::uint8_t>((value >> bit) & 1);
  return table;
}();

// One source row at a time as two flat arrays over the shown width: the
// land picture's palette indices and whether the test picture covers each
// pixel (0 or 1). Rows are viewed in place where the pictures hold them and
// unpacked or read pixel by pixel (0 outside a picture) elsewhere.
class SourceRows {
 public:
  SourceRows(const assets::ImgPicture& land, const assets::ImgPicture& test, std::uint64_t width)
      : land_(land), test_(test), width_(width), own_indices_(width), covered_(width) {}

  void load(std::uint64_t y) {
    indices_ = holds_row(land_, 8, y) ? land_.pixels.data() + y * land_.stride : nullptr;
    if (indices_ == nullptr) {
      for (std::uint64_t x = 0; x < width_; ++x) own_indices_[x] = land_.pixel(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y));
      indices_ = own_indices_.data();
    }
    if (&test_ == &land_) {
      for (std::uint64_t x = 0; x < width_; ++x) covered_[x] = indices_[x] != 0 ? 1 : 0;
    } else if (holds_row(test_, 1, y)) {
      const std::uint8_t* bits = test_.pixels.data() + y * test_.stride;
      const std::uint64_t whole = width_ / 8;
      for (std::uint64_t k = 0; k < whole; ++k) std::memcpy(&covered_[k * 8], kBitsOfByte[bits[k]].data(), 8);
      for (std::uint64_t x = whole * 8; x < width_; ++x) covered_[x] = (bits[x >> 3] >> (x & 7)) & 1;
    } else {
      for (std::uint64_t x = 0; x < width_; ++x)
        covered_[x] = test_.pixel(static_cast<std::int64_t>(x), static_cast<std::int64_t>(y)) != 0 ? 1 : 0;
    }
  }

  const std::uint8_t* indices() const { return indices_; }
  const std::uint8_t* covered() const { return covered_.data(); }

 private:
  // True when row y of the picture has this depth and holds the whole width.
  bool holds_row(const assets::ImgPicture& picture, std::uint8_t bits, std::uint64_t y) const {
    if (picture.bits != bits || y >= picture.height || picture.width < width_) return false;
    const std::uint64_t row_bytes = (width_ * bits + 7) / 8;
    return picture.stride >= row_bytes && y * picture.stride + row_bytes <= picture.pixels.size();
  }

  const assets::ImgPicture& land_;
  const assets::ImgPicture& test_;
  std::uint64_t width_;
  const std::uint8_t* indices_ = nullptr;
  std::vector<std::uint8_t> own_indices_;
  std::vector<std::uint8_t> covered_;
};

}  // namespace

std::expected<MapPicture, assets::LandReadError> map_preview(utils::ByteView land) {
  assets::Palette palette(1, 255);
  const auto record = assets::read_land(land, palette);
  if (!record) return std::unexpected(record.error());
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

  // Red, green and blue of each index in 21-bit fields.
  std::array<std::uint64_t, 256> packed_colours{};
  for (std::size_t index = 0; index < 256; ++index) {
    const assets::Rgb& colour = palette.colours[index];
    packed_colours[index] = std::uint64_t{colour.red} | std::uint64_t{colour.green} << kChannelBits |
                            std::uint64_t{colour.blue} << (2 * kChannelBits);
  }

  // Each box's colours are summed packed and unpacked into its sums before
  // a field could overflow.
  std::uint64_t widest = 1;
  for (std::uint64_t t = 0; t < w; ++t) widest = std::max(widest, column_start[t + 1] - column_start[t]);
  const std::uint64_t rows_per_unpack = std::max<std::uint64_t>(kChannelMask / (255 * widest), 1);
  std::vector<BoxSums> sums(w);
  std::vector<std::uint64_t> packed(w, 0);
  std::vector<std::uint64_t> running_colours(source_w + 1, 0);
  std::vector<std::uint32_t> running_count(source_w + 1, 0);
  const auto unpack = [&] {
    for (std::uint64_t t = 0; t < w; ++t) {
      sums[t].red += static_cast<std::uint32_t>(packed[t] & kChannelMask);
      sums[t].green += static_cast<std::uint32_t>((packed[t] >> kChannelBits) & kChannelMask);
      sums[t].blue += static_cast<std::uint32_t>(packed[t] >> (2 * kChannelBits));
      packed[t] = 0;
    }
  };

  SourceRows rows(picture, test, source_w);
  for (std::uint64_t i = 0; i < h; ++i) {
    const std::uint64_t first_row = i * source_h / h;
    const std::uint64_t end_row = std::max(first_row + 1, (i + 1) * source_h / h);
    std::fill(sums.begin(), sums.end(), BoxSums{});
    std::uint64_t packed_rows = 0;
    for (std::uint64_t y = first_row; y < end_row; ++y) {
      rows.load(y);
      const std::uint8_t* indices = rows.indices();
      const std::uint8_t* covered = rows.covered();
      // Running sums along the row, so that a box's part of it is the
      // difference of two of them. Their fields may carry into the next
      // field, but a difference is exact while each of its fields stays
      // below 2^21, which unpacking in time ensures.
      std::uint64_t colours = 0;
      std::uint32_t count = 0;
      for (std::uint64_t x = 0; x < source_w; ++x) {
        const std::uint64_t on = covered[x];
        colours += packed_colours[indices[x]] & (0 - on);
        count += static_cast<std::uint32_t>(on);
        running_colours[x + 1] = colours;
        running_count[x + 1] = count;
      }
      for (std::uint64_t t = 0; t < w; ++t) {
        sums[t].covered += running_count[column_start[t + 1]] - running_count[column_start[t]];
        packed[t] += running_colours[column_start[t + 1]] - running_colours[column_start[t]];
      }
      if (++packed_rows == rows_per_unpack) {
        unpack();
        packed_rows = 0;
      }
    }
    unpack();
    const std::uint64_t box_rows = end_row - first_row;
    std::uint8_t* out = preview.pixels.data() + ((y0 + i) * out_w + x0) * 4;
    for (std::uint64_t t = 0; t < w; ++t, out += 4) {
      const BoxSums& box = sums[t];
      if (box.covered == 0) continue;
      const auto box_pixels = static_cast<std::uint32_t>(box_rows * (column_start[t + 1] - column_start[t]));
      out[0] = static_cast<std::uint8_t>(box.red / box.covered);
      out[1] = static_cast<std::uint8_t>(box.green / box.covered);
      out[2] = static_cast<std::uint8_t>(box.blue / box.covered);
      out[3] = static_cast<std::uint8_t>(box.covered * 255 / box_pixels);
    }
  }
  return preview;
}

}  // namespace pvr::game
