/// @file bit_mask.cpp One-bit masks, discs, crater masks and cut shapes.
#include "renderer/match_view/bit_mask.h"

#include <algorithm>

namespace pvr::renderer::match_view {

// Builds one-bit pictures of the holes made in land, each paired with a rim mask. Rows are padded
// to a multiple of four bytes, and BitMask finds its bits by that row size. CraterMasks draws its
// discs once in the constructor and then only hands out pointers to them. make_cut_shapes turns
// shape bitmaps into masks after checking that their bytes suffice, and find_cut_shape looks the
// results up.
std::int64_t mask_row_bytes(std::int32_t width) {
  const std::int64_t w = std::max<std::int64_t>(width, 0);
  return ((w + 7) / 8 + 3) & ~std::int64_t{3};
}

std::uint64_t isqrt(std::uint64_t value) {
  // Binary square root, rounded down, starting from the largest power of four not above the value.
  // For 10, bit 4 leaves 6 with result 4, then bit 1 leaves 1 with result 3.
  std::uint64_t bit = std::uint64_t{1} << 62;
  while (bit > value) bit >>= 2;
  std::uint64_t result = 0;
  for (; bit != 0; bit >>= 2) {
    if (value >= result + bit) {
      value -= result + bit;
      result = (result >> 1) + bit;
    } else {
      result >>= 1;
    }
  }
  return result;
}

BitMask::BitMask(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)), row_bytes_(mask_row_bytes(width_)) {
  bytes_.assign(static_cast<std::size_t>(row_bytes_) * static_cast<std::size_t>(height_), 0);
}

// Does no range check: x and y must lie inside the mask. The lowest bit of a byte is its leftmost
// pixel, so x = 10 is bit 2 of byte 1.
bool BitMask::get(std::int32_t x, std::int32_t y) const {
  return ((bytes_[static_cast<std::size_t>(y * row_bytes_ + x / 8)] >> (x & 7)) & 1) != 0;
}

void BitMask::set(std::int32_t x, std::int32_t y, bool value) {
  auto& b = bytes_[static_cast<std::size_t>(y * row_bytes_ + x / 8)];
  const auto bit = static_cast<std::uint8_t>(1u << (x & 7));
  b = value ? static_cast<std::uint8_t>(b | bit) : static_cast<std::uint8_t>(b & ~bit);
}

void BitMask::draw_disc(bool value, std::int32_t cx, std::int32_t cy, std::int32_t r) {
  const auto put = [&](std::int64_t x, std::int64_t y) {
    if (x >= 0 && x < width_ && y >= 0 && y < height_) set(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), value);
  };
  // Row i reaches isqrt(r(r + 1) - i(i + 1)) pixels out, counting the centre column. Radius 3
  // gives 3, 3 and 2, so the disc is 5 pixels across. A radius of 0 or less draws nothing.
  const std::int64_t rr = static_cast<std::int64_t>(r) * (r + 1);
  for (std::int64_t i = 0; i < r; ++i) {
    const auto n = static_cast<std::int64_t>(isqrt(static_cast<std::uint64_t>(rr - i * (i + 1))));
    for (std::int64_t j = 0; j < n; ++j) {
      put(cx - j, cy - i);
      put(cx + j, cy - i);
      put(cx - j, cy + i);
      put(cx + j, cy + i);
    }
  }
}

CraterMasks::CraterMasks() {
  for (std::size_t k = 0; k < kCraterSizes; ++k) {
    const std::int32_t r = crater_radius(static_cast<std::int32_t>(k));
    // Five pixels of margin around the disc leave room for the rim, so disc and rim share one size
    // and centre.
    const std::int32_t c = r + 5;
    discs_[k] = BitMask(2 * c + 1, 2 * c + 1);
    discs_[k].draw_disc(true, c, c, r);
    rims_[k] = BitMask(2 * c + 1, 2 * c + 1);
    rims_[k].draw_disc(true, c, c, c);
    // Clearing the inner disc has to come after drawing the outer one; what remains is a ring.
    rims_[k].draw_disc(false, c, c, r);
  }
}

std::expected<const BitMask*, std::string> CraterMasks::disc(std::size_t k) const {
  if (k >= kCraterSizes) return std::unexpected(std::string("the crater size is out of range"));
  // The pointer refers into this object and is valid only as long as it lives.
  return &discs_[k];
}

std::expected<const BitMask*, std::string> CraterMasks::rim(std::size_t k) const {
  if (k >= kCraterSizes) return std::unexpected(std::string("the crater size is out of range"));
  return &rims_[k];
}

namespace {

/// The shape's bit (j, i); the caller has checked that the bytes hold it.
bool shape_bit(const sim::LandBitmap& bits, std::int64_t j, std::int64_t i) {
  return ((bits.bits[static_cast<std::size_t>(static_cast<std::uint64_t>(i) * bits.row_bytes +
                                              static_cast<std::uint64_t>(j) / 8)] >>
           (j & 7)) &
          1) != 0;
}

/// Whether every row the shape's size asks for lies inside its bytes.
bool shape_fits(const sim::LandBitmap& bits) {
  if (bits.width == 0 || bits.height == 0) return true;
  if (bits.row_bytes < (static_cast<std::uint64_t>(bits.width) + 7) / 8) return false;
  // The last row needs only the bytes its pixels use, not its padding: 17 wide, 3 high and 4 bytes
  // per row need 2 * 4 + 3 = 11.
  const std::uint64_t need = (static_cast<std::uint64_t>(bits.height) - 1) * bits.row_bytes +
                             (static_cast<std::uint64_t>(bits.width) + 7) / 8;
  return need <= bits.bits.size();
}

}  // namespace

CutShapes make_cut_shapes(const std::array<std::optional<sim::ShapeMask>, kCutShapes>& shapes,
                          std::vector<std::size_t>* damaged) {
  CutShapes out;
  for (std::size_t s = 0; s < kCutShapes; ++s) {
    // Absent shapes and those that use the land keep an invalid entry, but are not reported as
    // damaged.
    if (!shapes[s] || shapes[s]->uses_land != 0) continue;
    const sim::LandBitmap& bits = shapes[s]->bits;
    // A shape larger than a mask can be, or one whose bytes end before its
    // last row, is damaged art: its entry stays empty.
    if (bits.width > 0x7FFFFFFFu || bits.height > 0x7FFFFFFFu || !shape_fits(bits)) {
      if (damaged != nullptr) damaged->push_back(s);
      continue;
    }
    const auto w = static_cast<std::int32_t>(bits.width);
    const auto h = static_cast<std::int32_t>(bits.height);
    CutShape& shape = out[s];
    shape.mask = BitMask(w, h);
    shape.rim = BitMask(w, h);
    shape.anchor_x = static_cast<std::uint32_t>(shapes[s]->origin_x);
    shape.anchor_y = static_cast<std::uint32_t>(shapes[s]->origin_y);
    shape.valid = true;
    for (std::int32_t i = 0; i < h; ++i) {
      for (std::int32_t j = 0; j < w; ++j) {
        if (!shape_bit(bits, j, i)) continue;
        shape.mask.set(j, i, true);
        // Marks the square of 5 pixels each way around every set pixel, clipped to the mask.
        // Unlike a crater's rim, this one includes the shape itself.
        for (std::int32_t y = std::max(i - 5, 0); y <= std::min(i + 5, h - 1); ++y) {
          for (std::int32_t x = std::max(j - 5, 0); x <= std::min(j + 5, w - 1); ++x) shape.rim.set(x, y, true);
        }
      }
    }
  }
  return out;
}

std::optional<CutShapeView> find_cut_shape(const CutShapes& shapes, std::int32_t index) {
  if (index < 0 || index >= static_cast<std::int32_t>(kCutShapes)) return std::nullopt;
  const CutShape& s = shapes[static_cast<std::size_t>(index)];
  // An entry that was skipped when the shapes were made looks the same to callers as an index out
  // of range.
  if (!s.valid) return std::nullopt;
  return CutShapeView{s.mask.view(), s.rim.view(), true, s.mask.width(), s.mask.height(), s.anchor_x, s.anchor_y};
}

}  // namespace pvr::renderer::match_view
