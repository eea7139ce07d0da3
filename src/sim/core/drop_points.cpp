/// @file drop_points.cpp The drop-point search and its fallbacks.
#include "sim/core/drop_points.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstring>
#include <optional>

namespace pvr::sim {

namespace {

static_assert(std::endian::native == std::endian::little, "search rows are read as little-endian words");

constexpr std::size_t kSpareBytes = 32;
/// The box sides the search's word tests serve: a 32-bit word read from
/// any bit of a byte holds 25 bits of a row, and two words the box height.
constexpr std::int32_t kMaxBoxWidth = 25;
constexpr std::int32_t kMaxBoxHeight = 32;

/// Bytes of one row of a search bitmap width pixels wide.
std::size_t row_length(std::uint32_t width) {
  return (static_cast<std::size_t>(width) + 31) / 32 * 4;
}

std::int32_t shifted_up(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

using Words = std::vector<std::uint64_t>;

/// A bitmap's bytes as one flat array, as the outside game addresses them:
/// a row start times a row length plus a byte, wherever that lands. Bit k
/// of the stream that starts at byte `base` is bit k % 8 of byte
/// base + k / 8. Bytes past the array read 0; the spare bytes make sure
/// that no search reads them.
class FlatBits {
 public:
  explicit FlatBits(LandBitmap& bitmap) : bytes_(bitmap.bits) {}

  std::uint8_t byte(std::size_t i) const { return i < bytes_.size() ? bytes_[i] : 0; }
  std::uint8_t& at(std::size_t i) { return bytes_.at(i); }
  bool bit(std::size_t base, std::int32_t k) const {
    return ((byte(base + static_cast<std::size_t>(k) / 8) >> (k & 7)) & 1) != 0;
  }
  void set(std::size_t base, std::int32_t k) {
    at(base + static_cast<std::size_t>(k) / 8) |= static_cast<std::uint8_t>(1u << (k & 7));
  }

  /// Bits [0, count) of the stream at base as words, zero above count.
  void load(std::size_t base, std::size_t count, Words& words) const {
    const std::size_t bytes = (count + 7) / 8;
    words.assign(bytes / 8 + 2, 0);
    const std::size_t available = base < bytes_.size() ? std::min(bytes, bytes_.size() - base) : 0;
    std::memcpy(words.data(), bytes_.data() + base, available);
    if (count % 64 != 0) {
      words[count / 64] &= (std::uint64_t{1} << (count % 64)) - 1;
    }
    std::fill(words.begin() + static_cast<std::ptrdiff_t>((count + 63) / 64), words.end(), std::uint64_t{0});
  }
  /// Replaces bits [0, count) of the stream at base by those of the words.
  void store(std::size_t base, std::size_t count, const Words& words) {
    const std::size_t whole = count / 8;
    std::memcpy(&at(base), words.data(), whole);
    if (const auto rest = static_cast<unsigned>(count % 8); rest != 0) {
      const auto keep = static_cast<std::uint8_t>(0xFFu << rest);
      const auto fresh = static_cast<std::uint8_t>(words[whole / 8] >> (8 * (whole % 8)));
      at(base + whole) = static_cast<std::uint8_t>((at(base + whole) & keep) | (fresh & ~keep));
    }
  }
  /// 64 bits of the stream at base from bit k on.
  std::uint64_t bits64(std::size_t base, std::int32_t k) const {
    const std::size_t at = base + static_cast<std::size_t>(k) / 8;
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    if (at + 9 <= bytes_.size()) {
      std::memcpy(&low, bytes_.data() + at, 8);
      high = bytes_[at + 8];
    } else {
      for (std::size_t j = 0; j < 8; ++j) low |= static_cast<std::uint64_t>(byte(at + j)) << (8 * j);
      high = byte(at + 8);
    }
    const int shift = k & 7;
    return shift == 0 ? low : (low >> shift) | (high << (64 - shift));
  }
  /// The highest k in [low, high - 1] whose bit is set and bit k + 1 is
  /// clear.
  std::optional<std::int32_t> highest_rise(std::size_t base, std::int32_t low, std::int32_t high) const {
    while (high > low) {
      const std::int32_t from = std::max(low, high - 62);
      const std::uint64_t v = bits64(base, from);
      std::uint64_t rises = v & ~(v >> 1);
      rises &= (std::uint64_t{1} << (high - from)) - 1;
      if (rises != 0) {
        return from + 63 - std::countl_zero(rises);
      }
      high = from;
    }
    return std::nullopt;
  }
  /// Clears bits [low, high] of the stream at base; returns how many were
  /// set.
  std::uint32_t clear_range(std::size_t base, std::int32_t low, std::int32_t high) {
    std::uint32_t cleared = 0;
    for (std::int32_t k = low; k <= high;) {
      const std::int32_t end = std::min(high, (k | 7));
      const auto mask = static_cast<std::uint8_t>((0xFFu << (k & 7)) & (0xFFu >> (7 - (end & 7))));
      std::uint8_t& b = at(base + static_cast<std::size_t>(k) / 8);
      cleared += static_cast<std::uint32_t>(std::popcount(static_cast<std::uint8_t>(b & mask)));
      b = static_cast<std::uint8_t>(b & ~mask);
      k = end + 1;
    }
    return cleared;
  }
  /// Clears the run of set bits from bit k downward; returns its length.
  std::uint32_t clear_run_down(std::size_t base, std::int32_t k) {
    std::uint32_t cleared = 0;
    while (k >= 0) {
      std::uint8_t& b = at(base + static_cast<std::size_t>(k) / 8);
      const int top = k & 7;
      const int ones = std::countl_one(static_cast<std::uint8_t>(b << (7 - top)));
      if (ones == 0) break;
      const auto mask = static_cast<std::uint8_t>((0xFFu >> (8 - ones)) << (top + 1 - ones));
      b = static_cast<std::uint8_t>(b & ~mask);
      cleared += static_cast<std::uint32_t>(ones);
      k -= ones;
      if (ones <= top) break;
    }
    return cleared;
  }

 private:
  std::vector<std::uint8_t>& bytes_;
};

/// out(i) |= in(i + shift) for the bits of word streams, 0 <= shift < 64;
/// out may be in itself.
void or_shifted(Words& out, const Words& in, std::int32_t shift) {
  const std::size_t n = in.size();
  if (shift == 0) {
    for (std::size_t i = 0; i < n; ++i) out[i] |= in[i];
    return;
  }
  for (std::size_t i = 0; i + 1 < n; ++i) out[i] |= (in[i] >> shift) | (in[i + 1] << (64 - shift));
  out[n - 1] |= in[n - 1] >> shift;
}

/// out(i) = in(i) | in(i + 1) | ... | in(i + len - 1), 1 <= len <= 32: the
/// windows of 1, 2, 4, ... bits are doubled up and joined for the bits of
/// len. `scratch` holds the doubled windows.
void spread(const Words& in, std::int32_t len, Words& out, Words& scratch) {
  out.assign(in.size(), 0);
  scratch = in;
  std::int32_t offset = 0;
  for (std::int32_t width = 1; width <= len; width *= 2) {
    if ((len & width) != 0) {
      or_shifted(out, scratch, offset);
      offset += width;
    }
    if (width * 2 <= len) {
      // In place: word i is read before it is written, word i + 1 after.
      or_shifted(scratch, scratch, width);
    }
  }
}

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
  /// Scratch rows.
  Words row{};
  Words spread_row{};
  Words scratch{};
};

bool dropped_at_layer(std::uint32_t layer, std::int32_t logic) {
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
LandBitmap obstacles(const MatchState& state) {
  const std::int32_t width = state.land.width;
  const std::int32_t height = state.land.height;
  LandBitmap bitmap = search_bitmap(static_cast<std::uint32_t>(width), static_cast<std::uint32_t>(height));
  const LandBitmap& land = state.land_bitmap;
  const auto whole = static_cast<std::size_t>(width) / 8;
  const auto rest = static_cast<unsigned>(width & 7);
  const std::size_t copied = whole + (rest != 0 ? 1 : 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    const std::size_t from = y * land.row_bytes;
    const std::size_t to = y * bitmap.row_bytes;
    if (from < land.bits.size()) {
      std::memcpy(bitmap.bits.data() + to, land.bits.data() + from, std::min(copied, land.bits.size() - from));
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

/// Bit y of candidate row x is set where the box's top row at column x,
/// height y meets an obstacle: any of its w pixels x to x + w - 1 of
/// obstacle row y, the row read as a 32-bit word from its byte x / 8.
void mark_blocked(DropSearch& search, LandBitmap& obstacle) {
  const MatchState& state = search.state;
  const std::int32_t width = state.land.width;
  const std::int32_t water = state.frame_block.water_level;
  const bool exact_rows = state.settings.logic_version() >= 56;
  // Below logic version 56 the rows are addressed with the width and the
  // height in whole bytes, so rows overlap where those are not whole.
  const std::size_t obstacle_stride = exact_rows ? obstacle.row_bytes : static_cast<std::size_t>(width) / 8;
  search.stride = exact_rows ? search.candidates.row_bytes : static_cast<std::size_t>(state.land.height) / 8;
  const FlatBits from(obstacle);
  FlatBits to(search.candidates);
  const auto last_column = static_cast<std::size_t>(width - search.size.w);
  for (std::int32_t y = 0; y < water; ++y) {
    // The words of a row read from x / 8 hold the box's pixels of every x
    // (x % 8 + w is at most 32), so the row's stream is spread by w.
    from.load(static_cast<std::size_t>(y) * obstacle_stride, static_cast<std::size_t>(width), search.row);
    spread(search.row, search.size.w, search.spread_row, search.scratch);
    for (std::size_t i = 0; i * 64 <= last_column; ++i) {
      std::uint64_t blocked = search.spread_row[i];
      if (i * 64 + 63 > last_column) {
        blocked &= (std::uint64_t{2} << (last_column - i * 64)) - 1;
      }
      while (blocked != 0) {
        const std::size_t x = i * 64 + static_cast<std::size_t>(std::countr_zero(blocked));
        to.set(x * search.stride, y);
        blocked &= blocked - 1;
      }
    }
  }
}

/// Turns each candidate row's blocked marks into candidates, in place, and
/// erases the runs that reach the water. Each row is read as it stands
/// when its turn comes (rows may share bytes); the test of a height reads
/// only the bits from it up, so the row's candidates are its bits spread
/// by the box height, inverted.
void find_candidates(DropSearch& search) {
  FlatBits bits(search.candidates);
  const std::int32_t last_column = search.columns - search.size.w;
  const std::int32_t top = search.heights;
  const auto tested = static_cast<std::size_t>(top) + 1;
  for (std::int32_t x = 0; x <= last_column; ++x) {
    const std::size_t base = static_cast<std::size_t>(x) * search.stride;
    bits.load(base, static_cast<std::size_t>(top + search.size.h), search.row);
    spread(search.row, search.size.h, search.spread_row, search.scratch);
    Words& free = search.spread_row;
    for (std::size_t i = 0; i < free.size(); ++i) {
      free[i] = ~free[i];
      if (i * 64 + 64 > tested) {
        free[i] &= i * 64 >= tested ? 0 : (std::uint64_t{1} << (tested - i * 64)) - 1;
      }
      search.count += static_cast<std::uint32_t>(std::popcount(free[i]));
    }
    bits.store(base, tested, free);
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
void clear_near_objects(DropSearch& search) {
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
      // Up the window from its bottom, remembering whether the height
      // below is a candidate, to the bottom of a run standing on ground:
      // the highest height k of the window's part inside the candidate
      // heights whose bit is set while bit k + 1 (scanned before it) is
      // clear.
      const std::int32_t start = object_y + half - search.size.oy + 1;
      const std::int32_t high = std::min(start, search.heights - 1);
      const std::int32_t low = std::max(start - (2 * half + 1), 0);
      const std::optional<std::int32_t> bottom = bits.highest_rise(base, low, high);
      if (!bottom) {
        continue;
      }
      const std::int32_t k = *bottom;
      const std::int32_t t = 2 * half + 1 - (start - k);
      // Every candidate up to the window's top, then the run that goes on
      // past it.
      const std::int32_t window_top = std::max(k - t, 0);
      search.count -= bits.clear_range(base, window_top, k);
      search.count -= bits.clear_run_down(base, window_top - 1);
    }
  }
}

DropPoint pick(DropSearch& search, bool upward) {
  if (search.count == 0) {
    return {};
  }
  MatchState& state = search.state;
  const std::uint32_t draw =
      search.random == DropRandom::Placement ? state.draw_placement_random() : state.draw_main_random();
  std::uint32_t r = draw % search.count;
  FlatBits bits(search.candidates);
  const std::int32_t last_column = search.columns - search.size.w;
  const auto tested = static_cast<std::size_t>(search.heights) + 1;
  for (std::int32_t x = 0; x <= last_column; ++x) {
    const std::size_t base = static_cast<std::size_t>(x) * search.stride;
    bits.load(base, tested, search.row);
    std::uint32_t in_row = 0;
    for (const std::uint64_t w : search.row) in_row += static_cast<std::uint32_t>(std::popcount(w));
    if (r >= in_row) {
      r -= in_row;
      continue;
    }
    // The candidate that r counts down to in this row.
    std::int32_t y = 0;
    for (std::size_t i = 0;; ++i) {
      std::uint64_t w = search.row[i];
      const auto n = static_cast<std::uint32_t>(std::popcount(w));
      if (r >= n) {
        r -= n;
        continue;
      }
      for (; r > 0; --r) w &= w - 1;
      y = static_cast<std::int32_t>(i * 64) + std::countr_zero(w);
      break;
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
    return {shifted_up(x + search.size.ox), shifted_up(d + search.size.oy), 1};
  }
  // The count and the bits disagree only where overlapping rows changed
  // each other's bits; nothing is chosen then.
  return {};
}

}  // namespace

LandBitmap search_bitmap(std::uint32_t width, std::uint32_t height) {
  LandBitmap bitmap;
  bitmap.width = width;
  bitmap.height = height;
  bitmap.row_bytes = row_length(width);
  bitmap.bits.assign(bitmap.row_bytes * height + kSpareBytes, 0);
  return bitmap;
}

DropPoint drop_point(MatchState& state, bool upward, bool away_from_objects, DropSize size, DropRandom random) {
  const std::int32_t width = state.land.width;
  const std::int32_t height = state.land.height;
  const std::int32_t water = state.frame_block.water_level;
  if (size.w < 1 || size.w > kMaxBoxWidth || size.h < 1 || size.h > kMaxBoxHeight || water - size.h < 0 ||
      water > height || width < size.w || state.land_bitmap.width != static_cast<std::uint32_t>(width) ||
      static_cast<std::int64_t>(state.land_bitmap.height) < height) {
    note_fidelity(state.fidelity_notes, kUnusualDropMapNote);
    return {};
  }
  LandBitmap obstacle = obstacles(state);
  DropSearch search{state, random, size, width, water - size.h,
                    search_bitmap(static_cast<std::uint32_t>(height), static_cast<std::uint32_t>(width))};
  mark_blocked(search, obstacle);
  find_candidates(search);
  if (away_from_objects) {
    clear_near_objects(search);
  }
  return pick(search, upward);
}

DropPoint drop_point_or_fallback(MatchState& state, DropRandom random) {
  if (const DropPoint p = drop_point(state, false, true, kSmallDrop, random); p.found != 0) {
    return p;
  }
  if (const DropPoint p = drop_point(state, false, false, kSmallDrop, random); p.found != 0) {
    return p;
  }
  if (state.land.border != 0) {
    if (state.settings.logic_version() >= 43) {
      return {shifted_up(state.land.width) / 2, shifted_up(state.frame_block.deep_limit) - 0x10000, 1};
    }
    state.status.error_mark = 6;
  }
  return fallback_drop_point(state, random);
}

DropPoint fallback_drop_point(MatchState& state, DropRandom random) {
  const std::int32_t width = state.land.width;
  if (state.land.border != 0) {
    return {shifted_up(width) / 2, shifted_up(state.frame_block.deep_limit) + 0x400000, 1};
  }
  if (width == 0) {
    note_fidelity(state.fidelity_notes, kNoWidthDivisionNote);
    return {};
  }
  const std::uint32_t draw =
      random == DropRandom::Placement ? state.draw_placement_random() : state.draw_main_random();
  const std::int32_t x = shifted_up(static_cast<std::int32_t>((draw & 0xFFFF) % static_cast<std::uint32_t>(width)));
  const std::int32_t y = state.settings.logic_version() >= 42 ? -0x70000 : -shifted_up(state.land.height) / 4;
  return {x, y, 1};
}

}  // namespace pvr::sim
