/// @file sky.cpp Making the sky gradient.
#include "renderer/images/sky.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "game/art/named_picture.h"

namespace pvr::renderer {

namespace {

// Builds a sky picture that uses only colours the scene's bank can show. make_sky either reads the
// gradient straight into the bank or first adds as many gradient colours as there is room for,
// then runs key_colours, sky_row_colours and dither_sky in turn. The bank has to be filled before
// the dithering, which only looks colours up through nearest_bank_index. Colours are carried as
// 8.8 integers throughout, so white is 255 * 256 = 65,280.
constexpr std::int32_t deep_white = 65'280;
constexpr std::string_view gradient_file = "gradient.img";

DeepColour deep(const assets::Rgb& c) { return {c.red * 256, c.green * 256, c.blue * 256}; }

/// The bank's colour of an index in 8.8 when the bank has handed it out, else black.
DeepColour bank_colour(const assets::Palette& bank, std::uint8_t index) {
  // nearest_bank_index answers 0 when it finds nothing, and this check turns that into black
  // instead of reading an entry that was not handed out.
  if (index < bank.first || index > bank.last || !bank.used[index]) return {0, 0, 0};
  return deep(bank.colours[index]);
}

// One orientation of the curve: the states of the first three quadrants, the move that follows
// each of them, and the state of the fourth quadrant, which no move follows.
struct CurveState {
  std::array<std::uint8_t, 3> sub;
  std::array<std::uint8_t, 3> moves;
  std::uint8_t last;
};

// Moves: 0 up, 1 left, 2 down, 3 right.
constexpr std::array<CurveState, 4> curve_states{{
    {{1, 0, 0}, {2, 3, 0}, 3},
    {{0, 1, 1}, {3, 2, 1}, 2},
    {{3, 2, 2}, {0, 1, 2}, 1},
    {{2, 3, 3}, {1, 0, 3}, 0},
}};
constexpr std::array<CurvePoint, 4> move_steps{{{0, -1}, {-1, 0}, {0, 1}, {1, 0}}};

// Appends one block's points. The position is shared by reference: each sub-curve leaves it on its
// last cell, and the joining move steps onto the next quadrant's first cell. State 0 at order 1
// visits (0,0), (0,1), (1,1), (1,0).
void curve(std::int32_t order, std::uint8_t state, CurvePoint& at, std::vector<CurvePoint>& out) {
  const CurveState& s = curve_states[state];
  auto move = [&](std::uint8_t m) {
    at.x += move_steps[m].x;
    at.y += move_steps[m].y;
  };
  if (order == 0) {
    out.push_back(at);
    return;
  }
  if (order == 1) {
    out.push_back(at);
    for (const std::uint8_t m : s.moves) {
      move(m);
      out.push_back(at);
    }
    return;
  }
  for (int i = 0; i < 3; ++i) {
    curve(order - 1, s.sub[i], at, out);
    move(s.moves[i]);
  }
  curve(order - 1, s.last, at, out);
}

/// Seven key colours of the gradient p read through its own palette.
std::array<DeepColour, 7> key_colours(const assets::ImgPicture& picture, const assets::Palette& own) {
  std::array<DeepColour, 7> keys{};
  const std::int32_t h = picture.height;
  for (std::int32_t k = 0; k < 7; ++k) {
    // The last key starts at row h - 2, so its pair of rows ends exactly at the bottom. A height
    // of 696 gives start rows 0, 115, 231, 347, 462, 578 and 694.
    const std::int32_t r = (k * (h - 2)) / 6;
    DeepColour sum{0, 0, 0};
    assets::Rgb previous{0, 0, 0};
    for (std::int32_t row = r; row <= r + 1; ++row) {
      for (std::int32_t x = 0; x < 8; ++x) {
        const std::uint8_t index = picture.pixel(x, row);
        // A pixel whose index was not handed out repeats the colour before it, or black at the
        // start of a key.
        if (own.used[index]) previous = own.colours[index];
        sum[0] += previous.red;
        sum[1] += previous.green;
        sum[2] += previous.blue;
      }
    }
    // Sixteen pixels were summed, so times 16 is their average times 256: all white gives 255 * 16
    // * 16 = 65,280.
    keys[static_cast<std::size_t>(k)] = {sum[0] * 16, sum[1] * 16, sum[2] * 16};
  }
  return keys;
}

}  // namespace

std::uint8_t nearest_bank_index(const assets::Palette& bank, const DeepColour& colour) {
  std::int64_t best = 0;
  std::uint8_t best_index = 0;
  bool found = false;
  for (std::uint16_t i = 0; i < bank.handed_out_count; ++i) {
    const std::uint8_t index = bank.handed_out[i];
    if (index == 0) continue;
    const assets::Rgb& c = bank.colours[index];
    const std::int64_t d = 3 * std::abs(256 * c.red - colour[0]) + 5 * std::abs(256 * c.green - colour[1]) +
                           2 * std::abs(256 * c.blue - colour[2]);
    if (d == 0) return index;
    if (!found || d < best) {
      best = d;
      best_index = index;
      found = true;
    }
  }
  return best_index;
}

std::vector<CurvePoint> hilbert_walk(std::int32_t order) {
  std::vector<CurvePoint> out;
  // An order n curve has 4^n points, 4,096 for order 6.
  out.reserve(std::size_t{1} << (2 * order));
  CurvePoint at;
  curve(order, 0, at, out);
  return out;
}

std::vector<DeepColour> sky_row_colours(const std::array<DeepColour, 7>& keys, std::int32_t rows) {
  std::vector<DeepColour> out;
  const std::int32_t a = rows / 6;
  if (a <= 0) return out;
  out.resize(static_cast<std::size_t>(rows));
  for (std::int32_t i = 0; i < rows; ++i) {
    // b is at most 5, so b + 1 stays a valid key. Because a is rounded down, g can run past it:
    // with 916 rows a is 152, and row 915 has b = 5 and g = 155. The colour then overshoots the
    // last key a little, which is why it is clamped.
    const std::int32_t b = static_cast<std::int32_t>((static_cast<std::int64_t>(i) * 6) / rows);
    const std::int32_t g = i - b * a;
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const std::int32_t from = keys[static_cast<std::size_t>(b)][ch];
      const std::int32_t to = keys[static_cast<std::size_t>(b) + 1][ch];
      out[static_cast<std::size_t>(i)][ch] = std::clamp(from + ((to - from) * g) / a, 0, deep_white);
    }
  }
  return out;
}

assets::ImgPicture dither_sky(const std::vector<DeepColour>& rows, const assets::Palette& bank) {
  const std::int32_t h = static_cast<std::int32_t>(std::min<std::size_t>(rows.size(), 65'535));
  assets::ImgPicture sky;
  sky.format = 8;
  sky.bits = 8;
  sky.width = 64;
  sky.height = static_cast<std::uint16_t>(h);
  sky.stride = 64;
  sky.pixels.assign(static_cast<std::size_t>(64) * static_cast<std::size_t>(h) + 32, 0);
  if (h == 0) return sky;

  // The queue of the last 64 errors, oldest first, kept as a ring.
  std::array<DeepColour, 64> errors{};
  std::size_t oldest = 0;
  const std::int32_t m = std::min(64, h);
  // The smallest order whose square covers m rows: 64 rows give bit_width(63) = 6, a 64 x 64
  // block.
  const auto order = static_cast<std::int32_t>(std::bit_width(static_cast<std::uint32_t>(m - 1)));
  const std::vector<CurvePoint> walk = hilbert_walk(order);
  for (std::int32_t top = 0; top < h; top += m) {
    for (const CurvePoint& p : walk) {
      const std::int32_t x = p.x;
      const std::int32_t y = top + p.y;
      // The last block may reach below the picture. Points outside are skipped without touching
      // the error queue.
      if (y >= h || x < 0 || x >= 64 || y < 0) continue;
      const DeepColour& row = rows[static_cast<std::size_t>(y)];
      DeepColour v{};
      for (std::size_t ch = 0; ch < 3; ++ch) {
        std::int64_t sum = 0;
        for (std::size_t i = 0; i < 64; ++i) {
          // The newest error weighs 64/256, a quarter, and the oldest 1/256.
          sum += static_cast<std::int64_t>(i + 1) * errors[(oldest + i) % 64][ch];
        }
        v[ch] = static_cast<std::int32_t>(std::clamp<std::int64_t>(row[ch] + sum / 256, 0, deep_white));
      }
      const std::uint8_t f = nearest_bank_index(bank, v);
      sky.pixels[static_cast<std::size_t>(64 * y + x)] = f;
      const DeepColour chosen = bank_colour(bank, f);
      // The error is measured from the row's plain colour, not from the corrected v, so
      // corrections do not feed back into the queue. It replaces the oldest entry, and advancing
      // the index makes it the newest.
      errors[oldest] = {row[0] - chosen[0], row[1] - chosen[1], row[2] - chosen[2]};
      oldest = (oldest + 1) % 64;
    }
  }
  return sky;
}

Sky make_sky(const assets::DirArchive* archive, assets::Palette& bank, std::uint64_t used, std::int32_t height) {
  if (archive == nullptr) return {};
  if (used <= 96 && height == 696) return {game::read_named_picture(*archive, gradient_file, bank), std::nullopt};

  assets::Palette own(0, 255);
  const auto gradient = game::read_named_picture(*archive, gradient_file, own);
  if (!gradient) return {};
  const std::int64_t c = own.handed_out_count;
  // The room left in the 112 colours, capped by what the gradient has. Limiting used to 112 first
  // keeps the subtraction from going negative.
  const std::int64_t n = std::max<std::int64_t>(0, std::min<std::int64_t>(c, 112 - static_cast<std::int64_t>(std::min<std::uint64_t>(used, 112))));
  // Called for its effect on the bank. When not all colours fit, the picks are spread evenly: 80
  // out of 100 take 0, 1, 2, 3, 5 and so on, leaving out every fifth.
  for (std::int64_t i = 0; i < n; ++i) bank.index_of(own.colours[static_cast<std::size_t>((i * c) / n)]);
  Sky sky;
  if (n == c) sky.as_read = game::read_named_picture(*archive, gradient_file, bank);

  auto keys = key_colours(*gradient, own);
  const std::uint8_t first = nearest_bank_index(bank, keys[0]);
  // Snaps the first key to a colour the bank holds, so the top row's own colour has an exact
  // match. The range test covers the 0 returned for a bank without usable colours.
  if (first >= bank.first && first <= bank.last && bank.used[first]) keys[0] = deep(bank.colours[first]);
  sky.made = dither_sky(sky_row_colours(keys, height + 220), bank);
  return sky;
}

}  // namespace pvr::renderer
