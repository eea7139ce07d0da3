/// @file bit_mask.h One-bit masks, the disc rule the simulation cuts craters
/// with, the cache of the sixteen crater sizes and the view's copies of the
/// land's cut shapes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

/// The bytes of one mask row for a width: ((width + 7) / 8 + 3) rounded
/// down to a multiple of 4.
std::int64_t mask_row_bytes(std::int32_t width);

/// floor(sqrt(value)), exactly, by the bit-pair method.
std::uint64_t isqrt(std::uint64_t value);

/// A mask seen in place, not owned; the same bit layout as BitMask.
struct MaskView {
  std::span<const std::uint8_t> bytes;
  std::int32_t row_bytes = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  /// Bit (x, y); the caller keeps (x, y) inside the mask.
  bool at(std::int32_t x, std::int32_t y) const {
    return ((bytes[static_cast<std::size_t>(y) * static_cast<std::size_t>(row_bytes) + static_cast<std::size_t>(x) / 8] >>
             (x & 7)) &
            1) != 0;
  }
};

/// A 1-bit picture: pixel (x, y) is bit x mod 8 (lowest first) of byte
/// y x row_bytes + x / 8; rows are padded to a multiple of 4 bytes.
class BitMask {
 public:
  BitMask() = default;
  /// Zeroed; a negative size counts as 0.
  BitMask(std::int32_t width, std::int32_t height);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int64_t row_bytes() const { return row_bytes_; }
  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::span<std::uint8_t> bytes() { return bytes_; }
  MaskView view() const { return {bytes_, static_cast<std::int32_t>(row_bytes_), width_, height_}; }

  /// No bounds test: the caller keeps 0 <= x < width and 0 <= y < height.
  bool get(std::int32_t x, std::int32_t y) const;
  void set(std::int32_t x, std::int32_t y, bool value);
  /// Sets or clears every pixel of the disc of radius r about (cx, cy) that
  /// lies inside the mask. Row cy +- i covers the columns cx - (n - 1) to
  /// cx + (n - 1) with n = isqrt(r(r + 1) - i(i + 1)); radius 0 draws nothing.
  void draw_disc(bool value, std::int32_t cx, std::int32_t cy, std::int32_t r);

  friend bool operator==(const BitMask&, const BitMask&) = default;

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int64_t row_bytes_ = 0;
  std::vector<std::uint8_t> bytes_;
};

/// The crater radius of cache entry k (0 to 15): 94k / 15 + 6.
constexpr std::int32_t crater_radius(std::int32_t k) { return 94 * k / 15 + 6; }
inline constexpr std::size_t kCraterSizes = 16;

/// Entry k holds a disc of crater_radius(k) and the five-pixel rim around
/// it, both squares of side 2r + 11 centred at (r + 5, r + 5).
class CraterMasks {
 public:
  CraterMasks();
  /// Entry 16 or above is out of range.
  std::expected<const BitMask*, std::string> disc(std::size_t k) const;
  std::expected<const BitMask*, std::string> rim(std::size_t k) const;

 private:
  std::array<BitMask, kCraterSizes> discs_;
  std::array<BitMask, kCraterSizes> rims_;
};

/// The view's copy of one of the land's cut shapes: the shape, its rim (the
/// shape grown by five pixels, cut off at its own box) and its anchor.
struct CutShape {
  BitMask mask;
  BitMask rim;
  std::uint32_t anchor_x = 0;
  std::uint32_t anchor_y = 0;
  bool valid = false;
};

inline constexpr std::size_t kCutShapes = 16;
using CutShapes = std::array<CutShape, kCutShapes>;

/// What a cut shape's lookup gives.
struct CutShapeView {
  MaskView mask;
  MaskView rim;
  bool has_rim = true;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint32_t anchor_x = 0;
  std::uint32_t anchor_y = 0;
};

/// The copies in the state's order. A shape absent from the state, or one
/// that stands for the land itself, is an empty entry. A shape whose bytes
/// are fewer than its rows need is an empty entry too, and its index is
/// listed in `damaged` (when given).
CutShapes make_cut_shapes(const std::array<std::optional<sim::ShapeMask>, kCutShapes>& shapes,
                          std::vector<std::size_t>* damaged = nullptr);

/// None for an index outside 0 to 15 or an empty entry.
std::optional<CutShapeView> find_cut_shape(const CutShapes& shapes, std::int32_t index);

}  // namespace pvr::renderer::match_view
