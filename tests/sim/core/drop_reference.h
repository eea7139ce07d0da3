/// @file drop_reference.h The drop-point search written out step by step,
/// bit by bit, as the rules give it: the model that the search's word-wise
/// form is compared with.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/drop_points.h"

namespace pvr::sim::test {

namespace reference {



/// Bytes of one row of a search bitmap width pixels wide.
inline std::size_t row_length(std::uint32_t width) {
  return (static_cast<std::size_t>(width) + 31) / 32 * 4;
}

inline std::int32_t shifted(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

/// A bitmap's bytes as one flat array, as the outside game addresses them:
/// a row start times a row length plus a byte, wherever that lands. Bytes
/// past the array read 0 (the spare bytes make sure no search reads them).
class FlatBits {
 public:
  explicit FlatBits(LandBitmap& bitmap) : bytes_(bitmap.bits) {}

  std::uint8_t byte(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
  std::uint8_t& at(std::size_t i) { return bytes_.at(i); }
  /// Four bytes from i, little-endian.
  std::uint32_t word(std::size_t i) const {
    if (i + 4 <= bytes_.size()) {
      return static_cast<std::uint32_t>(bytes_[i]) | static_cast<std::uint32_t>(bytes_[i + 1]) << 8 |
             static_cast<std::uint32_t>(bytes_[i + 2]) << 16 | static_cast<std::uint32_t>(bytes_[i + 3]) << 24;
    }
    return static_cast<std::uint32_t>(byte(i)) | static_cast<std::uint32_t>(byte(i + 1)) << 8 |
           static_cast<std::uint32_t>(byte(i + 2)) << 16 | static_cast<std::uint32_t>(byte(i + 3)) << 24;
  }
  /// Bit k of the row that starts at byte base.
  bool bit(std::size_t base, std::int32_t k) const {
    return ((byte(base + static_cast<std::size_t>(k) / 8) >> (k & 7)) & 1) != 0;
  }
  void set(std::size_t base, std::int32_t k) {
    at(base + static_cast<std::size_t>(k) / 8) |= static_cast<std::uint8_t>(1u << (k & 7));
  }
  void clear(std::size_t base, std::int32_t k) {
    at(base + static_cast<std::size_t>(k) / 8) &= static_cast<std::uint8_t>(~(1u << (k & 7)));
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

/// The working record of one search.
struct DropSearch {
  MatchState& state;
  DropRandom random;
  DropSize size;
  /// The land's width in pixels: one candidate row per column.
  std::int32_t columns = 0;
  /// The highest candidate height: water level minus the box height.
  std::int32_t heights = 0;
  /// One row per column x, one bit per height y.
  LandBitmap candidates;
  /// The candidate rows' length as the search addresses them.
  std::size_t stride = 0;
  std::uint32_t count = 0;
};

inline bool dropped_at_layer(std::uint32_t layer, std::int32_t logic) {
  switch (layer) {
    case 2:
    case 10:
    case 11:
    case 12:
    case 17:
      return true;
    case 5:
    case 6:
      return logic >= 44;
    default:
      return false;
  }
}

/// The land and the solid entities of the layers a drop must avoid.
inline LandBitmap obstacles(const MatchState& state) {
  const std::int32_t width = state.land.width;
  const std::int32_t height = state.land.height;
  LandBitmap bitmap = pvr::sim::search_bitmap(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const LandBitmap& land = state.land_bitmap;
  const auto whole = static_cast<std::size_t>(width) / 8;
  const auto rest = static_cast<unsigned>(width & 7);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::size_t from = y * land.row_bytes;
    const std::size_t to = y * bitmap.row_bytes;
    for (std::size_t k = 0; k < whole + (rest != 0 ? 1 : 0) && from + k < land.bits.size(); ++k) {
      bitmap.bits[to + k] = land.bits[from + k];
    }
    if (rest != 0) {
      bitmap.bits[to + whole] &= static_cast<std::uint8_t>((1u << rest) - 1);
    }
  }

  const std::int32_t logic = state.settings.logic_version();
  std::vector<std::uint32_t> layers{2};
  if (state.settings.moving_hit_level() >= 2) layers.push_back(5);
  if (logic >= 38) layers.push_back(6);
  layers.push_back(11);
  layers.push_back(12);
  for (const std::uint32_t layer : layers) {
    for (const ObjectId id : state.layers[layer].ids) {
      const Entity* entity = entity_of(state, id);
      if (entity == nullptr || entity->solid == 0 || entity->shape >= state.land.collision_shapes.size() ||
          !state.land.collision_shapes[entity->shape]) {
        continue;
      }
      const ShapeMask& shape = *state.land.collision_shapes[entity->shape];
      const std::int32_t x0 = static_cast<std::int16_t>(entity->x >> 16) - shape.origin_x;
      const std::int32_t y0 = static_cast<std::int16_t>(entity->y >> 16) - shape.origin_y;
      for (std::uint32_t r = 0; r < shape.bits.height; ++r) {
        const std::int64_t y = static_cast<std::int64_t>(y0) + r;
        if (y < 0 || y >= height) continue;
        for (std::uint32_t c = 0; c < shape.bits.width; ++c) {
          const std::int64_t x = static_cast<std::int64_t>(x0) + c;
          const std::size_t at = r * shape.bits.row_bytes + c / 8;
          if (x < 0 || x >= width || at >= shape.bits.bits.size() || ((shape.bits.bits[at] >> (c & 7)) & 1) == 0) {
            continue;
          }
          bitmap.bits[static_cast<std::size_t>(y) * bitmap.row_bytes + static_cast<std::size_t>(x) / 8] |=
              static_cast<std::uint8_t>(1u << (x & 7));
        }
      }
    }
  }
  return bitmap;
}

/// Bit y of candidate row x is set where the box at column x, height y
/// overlaps an obstacle.
inline void mark_blocked(DropSearch& search, LandBitmap& obstacle) {
  const MatchState& state = search.state;
  const std::int32_t width = state.land.width;
  const std::int32_t water = state.frame_block.water_level;
  const bool exact_rows = state.settings.logic_version() >= 56;
  // Below logic version 56 the rows are addressed with the width and the
  // height in whole bytes, so rows overlap where those are not whole.
  const std::size_t obstacle_stride = exact_rows ? obstacle.row_bytes : static_cast<std::size_t>(width) / 8;
  search.stride =
      exact_rows ? search.candidates.row_bytes : static_cast<std::size_t>(state.land.height) / 8;
  const std::uint32_t mask =
      search.size.w >= 32 ? 0xFFFFFFFFu : (std::uint32_t{1} << search.size.w) - 1;
  const FlatBits from(obstacle);
  FlatBits to(search.candidates);
  const std::int32_t last_column = width - search.size.w;
  for (std::int32_t y = 0; y < water; ++y) {
    const std::size_t row = static_cast<std::size_t>(y) * obstacle_stride;
    for (std::int32_t x = 0; x <= last_column; ++x) {
      if ((from.word(row + static_cast<std::size_t>(x) / 8) & (mask << (x & 7))) != 0) {
        to.set(static_cast<std::size_t>(x) * search.stride, y);
      }
    }
  }
}

/// Turns each candidate row's blocked marks into candidates, in place, and
/// erases the runs that reach the water.
inline void find_candidates(DropSearch& search) {
  FlatBits bits(search.candidates);
  const std::int32_t h = search.size.h;
  const std::uint64_t box = (std::uint64_t{1} << h) - 1;
  const std::int32_t last_column = search.columns - search.size.w;
  const std::int32_t top = search.heights;
  for (std::int32_t x = 0; x <= last_column; ++x) {
    const std::size_t base = static_cast<std::size_t>(x) * search.stride;
    for (std::int32_t y = 0; y <= top; ++y) {
      const std::size_t at = base + static_cast<std::size_t>(y) / 8;
      std::uint64_t v = bits.word(at);
      if ((y & 7) + h > 32) {
        v |= static_cast<std::uint64_t>(bits.byte(at + 4)) << 32;
      }
      if (((v >> (y & 7)) & box) == 0) {
        bits.set(base, y);
        ++search.count;
      } else {
        bits.clear(base, y);
      }
    }
    if (!bits.bit(base, top)) {
      continue;
    }
    // A run that reaches the water would let the object sink: erase it.
    std::size_t p = base + static_cast<std::size_t>(top) / 8;
    bits.at(p) |= static_cast<std::uint8_t>(0xFFu << ((top & 7) + 1));
    search.count += static_cast<std::uint32_t>(7 - (top & 7));
    while (p != base && bits.byte(p) == 0xFF) {
      bits.at(p) = 0;
      search.count -= 8;
      --p;
    }
    for (int b = 7; b >= 0 && ((bits.byte(p) >> b) & 1) != 0; --b) {
      bits.at(p) &= static_cast<std::uint8_t>(~(1u << b));
      --search.count;
    }
  }
}

/// Clears, in the 129 columns around each object of the drop layers, the
/// candidate run whose ground lies in the object's window and the
/// candidates above it.
inline void clear_near_objects(DropSearch& search) {
  const MatchState& state = search.state;
  const std::int32_t logic = state.settings.logic_version();
  const std::int32_t last_column = search.columns - search.size.w;
  FlatBits bits(search.candidates);
  for (const ObjectId id : state.entities.ids) {
    const Entity* entity = entity_of(state, id);
    if (entity == nullptr || !dropped_at_layer(entity->layer, logic)) {
      continue;
    }
    const std::int32_t left = static_cast<std::int16_t>(entity->x >> 16) - search.size.ox - 64;
    const std::int32_t object_y = entity->y >> 16;
    for (std::int32_t n = 128; n >= 0; --n) {
      const std::int32_t column = left + (128 - n);
      if (column < 0 || column > last_column) {
        continue;
      }
      const std::size_t base = static_cast<std::size_t>(column) * search.stride;
      const std::int32_t half = logic < 44 ? 64 : std::min(n, 128 - n);
      std::int32_t t = 2 * half + 1;
      std::int32_t k = object_y + half - search.size.oy + 1;
      bool below_is_candidate = true;
      bool clearing = false;
      while (true) {
        if (k >= 0 && k < search.heights) {
          const bool here = bits.bit(base, k);
          if (!below_is_candidate && here) {
            clearing = true;
            break;
          }
          below_is_candidate = here;
        }
        --t;
        if (t < 0) break;
        --k;
      }
      if (!clearing) {
        continue;
      }
      while (true) {
        if (bits.bit(base, k)) {
          bits.clear(base, k);
          --search.count;
        } else if (t < 0) {
          break;
        }
        --t;
        --k;
        if (k < 0) break;
      }
    }
  }
}

inline DropPoint pick(DropSearch& search, bool upward) {
  if (search.count == 0) {
    return {};
  }
  MatchState& state = search.state;
  const std::uint32_t draw =
      search.random == DropRandom::Placement ? state.draw_placement_random() : state.draw_main_random();
  std::int64_t r = draw % search.count;
  FlatBits bits(search.candidates);
  const std::int32_t last_column = search.columns - search.size.w;
  for (std::int32_t x = 0; x <= last_column; ++x) {
    const std::size_t base = static_cast<std::size_t>(x) * search.stride;
    for (std::int32_t y = 0; y <= search.heights; ++y) {
      if (!bits.bit(base, y) || --r >= 0) {
        continue;
      }
      std::size_t b = static_cast<std::size_t>(y) / 8;
      std::int32_t d = 0;
      if (!upward) {
        // Down to the bottom of the run: its last height.
        auto v = static_cast<std::uint8_t>(bits.byte(base + b) | ((2u << (y & 7)) - 1));
        while (v == 0xFF) {
          v = bits.byte(base + ++b);
        }
        d = static_cast<std::int32_t>(b * 8) + std::countr_one(v) - 1;
      } else {
        // Up to the top of the run: its first height.
        auto v = static_cast<std::uint8_t>(bits.byte(base + b) | (0xFFu << (y & 7)));
        while (v == 0xFF && b > 0) {
          v = bits.byte(base + --b);
        }
        d = static_cast<std::int32_t>(b * 8) + 8 - std::countl_one(v);
        if (d == 0 && state.land.border == 0) {
          d = -256;
        }
      }
      return {shifted(x + search.size.ox), shifted(d + search.size.oy), 1};
    }
  }
  // The count and the bits disagree only where overlapping rows changed
  // each other's bits; nothing is chosen then.
  return {};
}

}  // namespace reference

/// The search as drop_point makes it, with the same refusals.
inline DropPoint reference_drop_point(MatchState& state, bool upward, bool away_from_objects, DropSize size,
                                      DropRandom random) {
  const std::int32_t width = state.land.width;
  const std::int32_t height = state.land.height;
  const std::int32_t water = state.frame_block.water_level;
  if (size.w < 1 || size.w > 25 || size.h < 1 || size.h > 32 || water - size.h < 0 ||
      water > height || width < size.w || state.land_bitmap.width != static_cast<std::uint32_t>(width) ||
      static_cast<std::int64_t>(state.land_bitmap.height) < height) {
    note_fidelity(state.fidelity_notes, kUnusualDropMapNote);
    return {};
  }
  LandBitmap obstacle = reference::obstacles(state);
  reference::DropSearch search{state, random, size, width, water - size.h,
                               search_bitmap(static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width))};
  reference::mark_blocked(search, obstacle);
  reference::find_candidates(search);
  if (away_from_objects) {
    reference::clear_near_objects(search);
  }
  return reference::pick(search, upward);
}

}  // namespace pvr::sim::test
