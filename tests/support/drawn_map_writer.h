/// @file drawn_map_writer.h Writes "LTRI" drawn maps for tests: an
/// arithmetic coder that mirrors the drawing decoder, symbol by symbol, and
/// a row coder that picks pass, vertical or horizontal modes the way the
/// decoder reads them. Header only, so that the support library itself
/// needs no map code.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "assets/maps/drawn_map.h"
#include "utils/bytes.h"

namespace pvr::test {

/// Codes symbols with the decoder's models and interval arithmetic.
class DrawnMapEncoder {
 public:
  DrawnMapEncoder() { modes_.assign(81, assets::FrequencyModel(assets::kDrawnModeSymbols)); }

  /// A mode symbol, coded in the model of the two before it.
  void mode(std::uint32_t m) {
    symbol(modes_[p2_ * 9 + p1_], m);
    p2_ = p1_;
    p1_ = m;
  }

  /// A run in the white (colour 0) or black model.
  void run(std::uint8_t colour, std::int32_t length) {
    assets::FrequencyModel& model = colour == 0 ? white_ : black_;
    while (length >= 64) {
      const std::int32_t chunk = std::min(length / 64, 40);
      symbol(model, static_cast<std::uint32_t>(63 + chunk));
      length -= chunk * 64;
    }
    symbol(model, static_cast<std::uint32_t>(length));
  }

  /// The coded bytes: the last interval's bits, then padding the decoder
  /// reads ahead into.
  utils::Bytes finish() {
    ++pending_;
    bit(low_ >= 0x8000 ? 1 : 0);
    for (int i = 0; i < 24; ++i) push(0);
    while (count_ != 0) push(0);
    return std::move(out_);
  }

 private:
  void symbol(assets::FrequencyModel& model, std::uint32_t s) {
    const std::uint32_t k = model.index_of[s];
    const std::uint32_t range = high_ - low_;
    const std::uint32_t total = model.cum[0];
    high_ = low_ + (range * model.cum[k - 1]) / total;
    low_ = low_ + (range * model.cum[k]) / total;
    while (true) {
      if (low_ >= 0x10000) {
        bit(1);
        low_ -= 0x10000;
        high_ -= 0x10000;
      } else if (low_ >= 0x8000 && high_ <= 0x18000) {
        ++pending_;
        low_ -= 0x8000;
        high_ -= 0x8000;
      } else if (high_ > 0x10000) {
        break;
      } else {
        bit(0);
      }
      low_ <<= 1;
      high_ <<= 1;
    }
    model.update(k);
  }

  void bit(int b) {
    push(b);
    for (; pending_ > 0; --pending_) push(1 - b);
  }

  void push(int b) {
    current_ = static_cast<std::uint8_t>((current_ << 1) | b);
    if (++count_ == 8) {
      out_.push_back(static_cast<std::byte>(current_));
      current_ = 0;
      count_ = 0;
    }
  }

  std::vector<assets::FrequencyModel> modes_;
  assets::FrequencyModel white_{assets::kDrawnRunSymbols};
  assets::FrequencyModel black_{assets::kDrawnRunSymbols};
  std::uint32_t p2_ = 4;
  std::uint32_t p1_ = 4;
  std::uint32_t low_ = 0;
  std::uint32_t high_ = 0x20000;
  int pending_ = 0;
  std::uint8_t current_ = 0;
  int count_ = 0;
  utils::Bytes out_;
};

/// The 28-byte header with the width and height at offsets 10 and 12,
/// then the coded bytes.
inline utils::Bytes drawn_map_file(std::uint16_t width, std::uint16_t height, const utils::Bytes& coded) {
  utils::ByteWriter out;
  out.text("LTRI");
  for (int i = 4; i < 10; ++i) out.u8(0);
  out.u16(width).u16(height);
  for (int i = 14; i < 28; ++i) out.u8(0);
  utils::Bytes bytes = out.take();
  bytes.insert(bytes.end(), coded.begin(), coded.end());
  return bytes;
}

/// Codes one row against the reference row's change list, as the decoder
/// reads it back; returns the row's own change list.
inline std::vector<std::int32_t> encode_drawn_row(DrawnMapEncoder& encoder, const std::vector<std::int32_t>& reference,
                                                  const std::uint8_t* row, std::int32_t width) {
  std::vector<std::int32_t> list{-assets::kDrawnMapEnd};
  const auto add_black = [&](std::int32_t x, std::int32_t y) {
    if (list.back() == x) {
      list.back() = y;
    } else {
      list.push_back(x);
      list.push_back(y);
    }
  };
  // The first x from `from` on whose pixel is (or isn't) the colour.
  const auto next_with = [&](std::int32_t from, std::uint8_t colour, bool same) {
    std::int32_t x = from;
    while (x < width && ((row[x] == colour) != same)) ++x;
    return x;
  };
  std::int32_t a0 = -1;
  std::uint8_t colour = 0;
  std::size_t index = 1;
  while (a0 < width) {
    const std::int32_t s = std::max(a0, 0);
    const std::int32_t a1 = next_with(s, colour, false);
    std::size_t probe = index;
    assets::find_reference_change(reference, probe, a0, colour);
    const std::int32_t b1 = std::min(width, reference[probe]);
    const std::int32_t b2 = std::min(width, reference[std::min(probe + 1, reference.size() - 1)]);
    if (b2 < a1 && b2 > a0) {
      encoder.mode(8);
      index = std::min(probe + 1, reference.size() - 1);
      if (colour == 1) add_black(s, b2);
      a0 = b2;
    } else if (a1 - b1 >= -3 && a1 - b1 <= 3 && a1 > a0) {
      encoder.mode(static_cast<std::uint32_t>(b1 + 4 - a1));
      index = probe;
      if (colour == 1) add_black(s, a1);
      a0 = a1;
      colour ^= 1;
    } else {
      const std::int32_t a2 = next_with(a1, colour, true);
      encoder.mode(0);  // leaves the reference index where it was
      encoder.run(colour, a1 - s);
      encoder.run(colour ^ 1, a2 - a1);
      if (colour == 1) {
        add_black(s, a1);
      } else {
        add_black(a1, a2);
      }
      a0 = a2;
    }
  }
  list.insert(list.end(), {assets::kDrawnMapEnd, assets::kDrawnMapEnd, assets::kDrawnMapEnd});
  return list;
}

/// A whole drawing (one byte per pixel, 0 or 1) as an "LTRI" block.
inline utils::Bytes encode_drawn_map(std::uint16_t width, std::uint16_t height, const std::vector<std::uint8_t>& pixels) {
  DrawnMapEncoder encoder;
  std::vector<std::int32_t> reference = assets::first_reference_row();
  for (std::uint16_t y = 0; y < height; ++y) {
    reference = encode_drawn_row(encoder, reference, pixels.data() + static_cast<std::size_t>(y) * width, width);
  }
  return drawn_map_file(width, height, encoder.finish());
}

}  // namespace pvr::test
