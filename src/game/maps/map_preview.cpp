/// @file map_preview.cpp Box-filtered previews of built land.
#include "game/maps/map_preview.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <span>

#include "assets/maps/files/map_file.h"
#include "assets/maps/land_builder.h"
#include "assets/maps/land_of_map.h"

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

// The preview made from the land's rows, handed in one at a time from the
// top: the boxes of a preview row are summed while its source rows come and
// written out when its last one has come. Rows below the shown part are
// not asked for. Its memory is the preview's and a row's sums.
class BoxPreview {
 public:
  BoxPreview(std::uint64_t width, std::uint64_t height, std::uint32_t water_level,
             const std::array<assets::Rgb, 256>& colours)
      : preview_{.width = kPreviewWidth,
                 .height = kPreviewHeight,
                 .pixels = std::vector<std::uint8_t>(kOutW * kOutH * 4, 0)},
        source_w_(std::max<std::uint64_t>(width, 1)),
        source_h_(std::max<std::uint64_t>(
            std::max<std::uint64_t>(height, 1) * (kFullWater - std::min<std::uint64_t>(water_level, kFullWater)) /
                kFullWater,
            1)),
        w_(std::max<std::uint64_t>(std::min({kOutW, source_w_, source_w_ * kOutH / source_h_}), 1)),
        h_(std::max<std::uint64_t>(std::min({kOutH, source_h_, w_ * source_h_ / source_w_}), 1)),
        x0_((kOutW - w_) / 2),
        y0_(kOutH - h_),
        column_start_(w_ + 1),
        sums_(w_),
        packed_(w_, 0),
        running_colours_(source_w_ + 1, 0),
        running_count_(source_w_ + 1, 0) {
    // The boxes of the columns. As w <= source_w (and h <= source_h), box t
    // runs from t x W / w to (t + 1) x W / w, at least one column, and the
    // boxes split the source exactly: every source pixel is visited once.
    for (std::uint64_t t = 0; t <= w_; ++t) column_start_[t] = t * source_w_ / w_;
    // Red, green and blue of each index in 21-bit fields.
    for (std::size_t index = 0; index < 256; ++index) {
      const assets::Rgb& colour = colours[index];
      packed_colours_[index] = std::uint64_t{colour.red} | std::uint64_t{colour.green} << kChannelBits |
                               std::uint64_t{colour.blue} << (2 * kChannelBits);
    }
    // Each box's colours are summed packed and unpacked into its sums
    // before a field could overflow.
    std::uint64_t widest = 1;
    for (std::uint64_t t = 0; t < w_; ++t) widest = std::max(widest, column_start_[t + 1] - column_start_[t]);
    rows_per_unpack_ = std::max<std::uint64_t>(kChannelMask / (255 * widest), 1);
    start_box_row();
  }

  /// The source width the rows have.
  std::uint64_t source_width() const { return source_w_; }
  /// True while the next row is one the preview shows.
  bool wants_row() const { return next_row_ < source_h_; }

  /// The next source row: its palette indices and whether each pixel is
  /// land (0 or 1), source_width() of each. Only while wants_row().
  void add_row(const std::uint8_t* indices, const std::uint8_t* covered) {
    // Running sums along the row, so that a box's part of it is the
    // difference of two of them. Their fields may carry into the next
    // field, but a difference is exact while each of its fields stays
    // below 2^21, which unpacking in time ensures.
    std::uint64_t colours = 0;
    std::uint32_t count = 0;
    for (std::uint64_t x = 0; x < source_w_; ++x) {
      const std::uint64_t on = covered[x];
      colours += packed_colours_[indices[x]] & (0 - on);
      count += static_cast<std::uint32_t>(on);
      running_colours_[x + 1] = colours;
      running_count_[x + 1] = count;
    }
    for (std::uint64_t t = 0; t < w_; ++t) {
      sums_[t].covered += running_count_[column_start_[t + 1]] - running_count_[column_start_[t]];
      packed_[t] += running_colours_[column_start_[t + 1]] - running_colours_[column_start_[t]];
    }
    if (++packed_rows_ == rows_per_unpack_) {
      unpack();
      packed_rows_ = 0;
    }
    if (++next_row_ == end_row_) finish_box_row();
  }

  /// The preview once every shown row has come.
  MapPicture take() { return std::move(preview_); }

 private:
  static constexpr std::uint64_t kOutW = kPreviewWidth;
  static constexpr std::uint64_t kOutH = kPreviewHeight;

  void start_box_row() {
    const std::uint64_t first_row = box_row_ * source_h_ / h_;
    end_row_ = std::max(first_row + 1, (box_row_ + 1) * source_h_ / h_);
    box_rows_ = end_row_ - first_row;
    std::fill(sums_.begin(), sums_.end(), BoxSums{});
    packed_rows_ = 0;
  }

  void unpack() {
    for (std::uint64_t t = 0; t < w_; ++t) {
      sums_[t].red += static_cast<std::uint32_t>(packed_[t] & kChannelMask);
      sums_[t].green += static_cast<std::uint32_t>((packed_[t] >> kChannelBits) & kChannelMask);
      sums_[t].blue += static_cast<std::uint32_t>(packed_[t] >> (2 * kChannelBits));
      packed_[t] = 0;
    }
  }

  void finish_box_row() {
    unpack();
    std::uint8_t* out = preview_.pixels.data() + ((y0_ + box_row_) * kOutW + x0_) * 4;
    for (std::uint64_t t = 0; t < w_; ++t, out += 4) {
      const BoxSums& box = sums_[t];
      if (box.covered == 0) continue;
      const auto box_pixels = static_cast<std::uint32_t>(box_rows_ * (column_start_[t + 1] - column_start_[t]));
      out[0] = static_cast<std::uint8_t>(box.red / box.covered);
      out[1] = static_cast<std::uint8_t>(box.green / box.covered);
      out[2] = static_cast<std::uint8_t>(box.blue / box.covered);
      out[3] = static_cast<std::uint8_t>(box.covered * 255 / box_pixels);
    }
    if (++box_row_ < h_) start_box_row();
  }

  MapPicture preview_;
  std::uint64_t source_w_;
  std::uint64_t source_h_;
  std::uint64_t w_;
  std::uint64_t h_;
  std::uint64_t x0_;
  std::uint64_t y0_;
  std::vector<std::uint64_t> column_start_;
  std::array<std::uint64_t, 256> packed_colours_{};
  std::uint64_t rows_per_unpack_ = 1;
  std::vector<BoxSums> sums_;
  std::vector<std::uint64_t> packed_;
  std::vector<std::uint64_t> running_colours_;
  std::vector<std::uint32_t> running_count_;
  std::uint64_t next_row_ = 0;
  std::uint64_t box_row_ = 0;
  std::uint64_t end_row_ = 0;
  std::uint64_t box_rows_ = 0;
  std::uint64_t packed_rows_ = 0;
};

}  // namespace

std::expected<MapPicture, assets::LandReadError> map_preview(utils::ByteView land) {
  assets::Palette palette(1, 255);
  const auto record = assets::read_land(land, palette);
  if (!record) return std::unexpected(record.error());
  return map_preview_of_land(*record, palette);
}

MapPicture map_preview_of_land(const assets::LandRecord& land, const assets::Palette& palette) {
  const assets::ImgPicture& picture = land.land;
  const assets::ImgPicture& test = land.solid_mask ? *land.solid_mask : picture;
  BoxPreview preview(picture.width, picture.height, static_cast<std::uint32_t>(land.water_level), palette.colours);
  SourceRows rows(picture, test, preview.source_width());
  for (std::uint64_t y = 0; preview.wants_row(); ++y) {
    rows.load(y);
    preview.add_row(rows.indices(), rows.covered());
  }
  return preview.take();
}

std::optional<MapPicture> picture_map_preview(utils::ByteView map_file, const assets::LandOptions& options) {
  assets::Palette palette(1, 255);
  std::array<std::uint8_t, 256> table{};
  std::optional<BoxPreview> preview;
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> covered;
  const auto read = assets::read_picture_map_rows(
      map_file,
      [&](const assets::PngPicture& head) {
        // The land's indices and colours as the land maker gives them.
        table = assets::picture_land_indices(head, palette);
        preview.emplace(head.width, head.height, assets::capped_water_level(head.level.water_level, options),
                        palette.colours);
        indices.resize(head.width);
        covered.resize(head.width);
      },
      [&](std::uint32_t, std::span<const std::uint8_t> row) {
        if (!preview->wants_row()) return;
        for (std::size_t x = 0; x < row.size(); ++x) {
          indices[x] = table[row[x]];
          covered[x] = indices[x] != 0 ? 1 : 0;
        }
        preview->add_row(indices.data(), covered.data());
      });
  if (!read || !preview) return std::nullopt;
  return preview->take();
}

}  // namespace pvr::game
