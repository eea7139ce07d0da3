/// @file drawn_map.cpp The "LTRI" drawing decoder.
#include "assets/maps/drawn_map.h"

#include <algorithm>
#include <utility>

#include "utils/bytes.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using u32 = std::uint32_t;

constexpr u32 kTop = 0x20000;
constexpr u32 kHalf = 0x10000;
constexpr u32 kQuarter = 0x8000;
constexpr u32 kThreeQuarters = 0x18000;
/// A model's counts are halved once their total passes this.
constexpr u32 kModelLimit = 32766;

// Arithmetic decoder over 17-bit numbers. value_ stays within [low_, high_); each symbol narrows
// that interval to its own share, then doublings pull in new bits until it is wider than a
// quarter. Past the end of the data zero bits are read and overrun_ is set, so callers must test
// overrun().
class Decoder {
 public:
  explicit Decoder(utils::ByteView coded) : coded_(coded) {
    for (int i = 0; i < 17; ++i) value_ = (value_ << 1) | next_bit();
  }

  u32 symbol(FrequencyModel& model) {
    const u32 range = high_ - low_;
    const u32 total = model.cum[0];
    // range lies above 0x8000 and at most at 0x20000, total at most at 32767: the products stay
    // below 2^32 and no symbol's share is empty.
    const u32 c = ((value_ - low_ + 1) * total - 1) / range;
    // The smallest k in 1..n with cum[k] <= c; cum falls as k grows.
    u32 lo = 1;
    u32 hi = model.n;
    while (lo < hi) {
      const u32 mid = (lo + hi) / 2;
      if (model.cum[mid] <= c) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    const u32 k = lo;
    // high_ is set first because both lines start from the old low_. In a fresh 9-symbol model
    // value_ 0 gives k = 9 and the interval 0 to 131072 / 9 = 14563.
    high_ = low_ + (range * model.cum[k - 1]) / total;
    low_ = low_ + (range * model.cum[k]) / total;
    while (true) {
      if (low_ >= kHalf) {
        low_ -= kHalf;
        high_ -= kHalf;
        value_ -= kHalf;
      } else if (low_ >= kQuarter && high_ <= kThreeQuarters) {
        // The interval straddles the half, so its top bit is still open; taking off a quarter lets
        // it widen all the same.
        low_ -= kQuarter;
        high_ -= kQuarter;
        value_ -= kQuarter;
      } else if (high_ > kHalf) {
        break;
      }
      low_ <<= 1;
      high_ <<= 1;
      value_ = (value_ << 1) | next_bit();
    }
    // Read before update(), which can put another symbol at index k.
    const u32 s = model.symbol_of[k];
    model.update(k);
    return s;
  }

  /// A run: symbols of 64 and above add (a - 63) x 64 and go on.
  i32 run(FrequencyModel& model) {
    i32 sum = 0;
    while (true) {
      const u32 a = symbol(model);
      // Symbols 66 and 5 give 3 x 64 + 5 = 197. The overrun test keeps zero bits past the end from
      // prolonging the loop.
      if (a < 64 || overrun_) return sum + static_cast<i32>(a);
      sum += static_cast<i32>(a - 63) * 64;
    }
  }

  bool overrun() const { return overrun_; }
  // Counts lookahead bytes too; position_ runs past the end after an overrun, hence the cap.
  std::size_t consumed() const { return std::min(position_, coded_.size()); }

 private:
  u32 next_bit() {
    if (mask_ == 0) {
      if (position_ >= coded_.size()) {
        overrun_ = true;
        ++position_;
        mask_ = 0x80;
        byte_ = 0;
      } else {
        byte_ = static_cast<std::uint8_t>(coded_[position_++]);
        mask_ = 0x80;
      }
    }
    const u32 bit = (byte_ & mask_) != 0 ? 1 : 0;
    mask_ >>= 1;
    return bit;
  }

  utils::ByteView coded_;
  std::size_t position_ = 0;
  std::uint8_t byte_ = 0;
  std::uint8_t mask_ = 0;
  u32 low_ = 0;
  u32 high_ = kTop;
  u32 value_ = 0;
  bool overrun_ = false;
};

// Lives for the whole drawing: the models and the last two modes carry over from row to row, and
// only the reference is replaced.
struct RowState {
  std::vector<FrequencyModel> modes;
  FrequencyModel white{kDrawnRunSymbols};
  FrequencyModel black{kDrawnRunSymbols};
  u32 p2 = 4;
  u32 p1 = 4;
  std::vector<i32> reference = first_reference_row();
};

// Joins a run that starts where the last one ended: 10 to 20, then 20 to 35, leaves 10 to 35.
// Entries go in as pairs, so odd indexes hold black starts and even ones black ends.
void add_black(std::vector<i32>& list, i32 x, i32 y) {
  if (list.back() == x) {
    list.back() = y;
  } else {
    list.push_back(x);
    list.push_back(y);
  }
}

std::expected<std::vector<i32>, DrawnMapError> decode_row(Decoder& decoder, RowState& state, i32 width) {
  std::vector<i32> list{-kDrawnMapEnd};
  i32 a0 = -1;
  std::uint8_t colour = 0;
  std::size_t index = 1;
  while (true) {
    if (list.size() >= kDrawnMapMaxChanges) return std::unexpected(DrawnMapError::too_many_changes);
    // One model for each pair of previous modes: after 8 and then 2 it is number 8 x 9 + 2 = 74.
    const u32 m = decoder.symbol(state.modes[state.p2 * kDrawnModeSymbols + state.p1]);
    state.p2 = state.p1;
    state.p1 = m;
    const i32 s = std::max(a0, 0);
    i32 b1 = 0;
    i32 b2 = 0;
    if (m >= 1 && m <= 8) {
      find_reference_change(state.reference, index, a0, colour);
      b1 = state.reference[index];
      b2 = state.reference[std::min(index + 1, state.reference.size() - 1)];
    }
    if (m == 0) {
      // A run of the current colour, then one of the other, so colour stays as it is. At s = 90 of
      // 100, runs of 6 and 20 end at 96 and 100.
      const i32 r1 = decoder.run(colour == 0 ? state.white : state.black);
      const i32 r2 = decoder.run(colour == 0 ? state.black : state.white);
      const i32 a1 = s + std::min(r1, width - s);
      const i32 a2 = a1 + std::min(r2, width - a1);
      if (colour == 1) {
        add_black(list, s, a1);
      } else {
        add_black(list, a1, a2);
      }
      a0 = a2;
    } else if (m == 8) {
      a0 = std::min(width, b2);
      if (colour == 1) add_black(list, s, a0);
      index = std::min(index + 1, state.reference.size() - 1);
    } else {
      // Cutting b1 first makes an end marker mean the right edge: at width 100, b1 = 30000 with m
      // = 7 gives 97.
      a0 = std::min(width, b1) + 4 - static_cast<i32>(m);
      if (colour == 1) add_black(list, s, a0);
      colour ^= 1;
    }
    // Tested before the row may end, so a row finished on zero bits from past the end is refused.
    if (decoder.overrun()) return std::unexpected(DrawnMapError::cut_short);
    if (a0 >= width) break;
  }
  // Three markers, because the search stops at the first at the latest, may step on by one, and b2
  // is read one further.
  list.insert(list.end(), {kDrawnMapEnd, kDrawnMapEnd, kDrawnMapEnd});
  return list;
}

/// Fills a row from its change list: white up to the first entry, then the
/// colours alternate at every entry until one of 30000 or above.
bool fill_row(std::uint8_t* row, const std::vector<i32>& list, i32 width) {
  std::uint8_t colour = 0;
  for (std::size_t j = 1; j < list.size(); ++j) {
    colour ^= 1;
    if (list[j] > kDrawnMapEnd - 1) return true;
    const i32 end = j + 1 < list.size() ? std::min(width, list[j + 1]) : width;
    // Equal entries are an empty run and pass. Starts are never negative and ends are capped, so
    // the fill stays inside the row.
    if (end < list[j]) return false;
    if (colour == 1) std::fill(row + list[j], row + end, std::uint8_t{1});
  }
  return true;
}

}  // namespace

FrequencyModel::FrequencyModel(std::uint32_t symbols)
    : n(symbols), index_of(symbols), symbol_of(symbols + 1), freq(symbols + 1, 1), cum(symbols + 1) {
  freq[0] = 0;
  for (u32 i = 0; i <= n; ++i) cum[i] = n - i;
  for (u32 s = 0; s < n; ++s) index_of[s] = s + 1;
  for (u32 i = 1; i <= n; ++i) symbol_of[i] = i - 1;
}

void FrequencyModel::update(std::uint32_t k) {
  if (cum[0] > kModelLimit) {
    u32 sum = 0;
    for (u32 i = n; i >= 1; --i) {
      cum[i] = sum;
      // Rounding up keeps each count at 1 or more, so every symbol stays decodable, and the sorted
      // order holds.
      freq[i] = (freq[i] + 1) >> 1;
      sum += freq[i];
    }
    cum[0] = sum;
  }
  u32 i = k;
  while (freq[i - 1] == freq[i]) --i;
  // Swapping with the first of its equals keeps the order without shifting: counts 5, 3, 3, 3 with
  // k = 4 become 5, 4, 3, 3.
  if (i < k) {
    const u32 si = symbol_of[i];
    const u32 sk = symbol_of[k];
    symbol_of[i] = sk;
    symbol_of[k] = si;
    index_of[si] = k;
    index_of[sk] = i;
  }
  freq[i] += 1;
  for (u32 j = 0; j < i; ++j) cum[j] += 1;
}

std::vector<std::int32_t> first_reference_row() { return {-kDrawnMapEnd, kDrawnMapEnd, kDrawnMapEnd, kDrawnMapEnd}; }

// index is a hint kept between calls; it first moves back, since a vertical mode can set a0 to the
// left.
void find_reference_change(const std::vector<std::int32_t>& reference, std::size_t& index, std::int32_t a0,
                           std::uint8_t colour) {
  const std::size_t last = reference.size() - 1;
  index = std::min(index, last);
  while (index >= 1 && a0 < reference[index] && a0 < reference[index - 1]) --index;
  while (index < last && reference[index] <= a0) ++index;
  const bool odd = (index & 1) != 0;
  if (odd == (colour == 0) && index < last) ++index;
}

std::expected<DrawnPicture, DrawnMapError> decode_drawn_map(utils::ByteView bytes) {
  if (bytes.size() < kDrawnMapHeader) return std::unexpected(DrawnMapError::too_short);
  if (bytes[0] != std::byte{'L'} || bytes[1] != std::byte{'T'} || bytes[2] != std::byte{'R'} ||
      bytes[3] != std::byte{'I'}) {
    return std::unexpected(DrawnMapError::bad_magic);
  }
  utils::ByteReader header(bytes.subspan(10, 4));
  const std::uint16_t width = header.u16().value_or(0);
  const std::uint16_t height = header.u16().value_or(0);
  if (width == 0 || height == 0 || width >= kDrawnMapEnd || height >= kDrawnMapEnd) {
    return std::unexpected(DrawnMapError::bad_size);
  }
  Decoder decoder(bytes.subspan(kDrawnMapHeader));
  RowState state;
  state.modes.assign(kDrawnModeSymbols * kDrawnModeSymbols, FrequencyModel(kDrawnModeSymbols));
  DrawnPicture picture;
  picture.width = width;
  picture.height = height;
  for (std::uint16_t y = 0; y < height; ++y) {
    auto list = decode_row(decoder, state, width);
    if (!list) return std::unexpected(list.error());
    // Rows grow as they decode, so a lying header costs no more memory
    // than the rows its data really codes.
    picture.pixels.resize(picture.pixels.size() + width, 0);
    // The row pointer is taken after the resize, which may move the pixels. The list becomes the
    // next reference only once it has passed here.
    if (!fill_row(picture.pixels.data() + static_cast<std::size_t>(y) * width, *list, width)) {
      return std::unexpected(DrawnMapError::bad_changes);
    }
    state.reference = std::move(*list);
  }
  picture.consumed = decoder.consumed();
  return picture;
}

}  // namespace pvr::assets
