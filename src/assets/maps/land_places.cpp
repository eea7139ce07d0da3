/// @file land_places.cpp The masks, the cell map, and the spawn places with
/// the holes carved for them.
#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "assets/maps/land_generator.h"
#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using i64 = std::int64_t;

/// a mod b, signed, for b not 0 (-1 included, where the division overflows).
i32 remainder(i32 a, i32 b) {
  return b == -1 ? 0 : a % b;
}

/// The counts of non-zero pixels of two 8 x 8 blocks side by side, the
/// first from p, their rows a stride apart.
std::pair<i32, i32> two_block_counts(const std::uint8_t* p, std::size_t stride) {
#if defined(__SSE2__)
  // Each byte of zeros counts the zero pixels of its column (at most 8);
  // the sums of absolute differences add up each block's eight columns.
  const __m128i none = _mm_setzero_si128();
  __m128i zeros = none;
  for (std::size_t y = 0; y < 8; ++y) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + y * stride));
    zeros = _mm_sub_epi8(zeros, _mm_cmpeq_epi8(v, none));
  }
  const __m128i sums = _mm_sad_epu8(zeros, none);
  return {64 - _mm_cvtsi128_si32(sums), 64 - _mm_extract_epi16(sums, 4)};
#else
  std::uint64_t left = 0;
  std::uint64_t right = 0;
  for (std::size_t y = 0; y < 8; ++y) {
    left += utils::non_zero_bytes(utils::load_word(p + y * stride)) >> 7;
    right += utils::non_zero_bytes(utils::load_word(p + y * stride + 8)) >> 7;
  }
  return {static_cast<i32>((left * 0x0101010101010101ull) >> 56), static_cast<i32>((right * 0x0101010101010101ull) >> 56)};
#endif
}

/// Marks cells rows r0 .. r1 - 1 and columns c0 .. c1 - 1 with v.
void mark_cells(ImgPicture& cells, i32 r0, i32 c0, i32 c1, i32 r1, std::uint8_t v) {
  for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, cells.height); ++r) {
    for (i32 c = std::max(c0, 0); c < std::min<i32>(c1, cells.width); ++c) put(cells, c, r, v);
  }
}

/// The first row of rows r0 .. r1 - 1 holding a cell of columns c0 .. c1 - 1
/// that is not empty; none when every one is (cells outside the map read as
/// empty).
std::optional<i32> first_blocked_row(const ImgPicture& cells, i32 r0, i32 c0, i32 c1, i32 r1) {
  const i32 c_begin = std::max(c0, 0);
  const i32 c_end = std::min<i32>(c1, cells.width);
  if (cells.bits == 8 && c_begin < c_end) {
    // The block's cells are read row by row from the cell bytes.
    for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, cells.height); ++r) {
      const std::uint8_t* row = cells.pixels.data() + static_cast<std::size_t>(r) * cells.stride;
      for (i32 c = c_begin; c < c_end; ++c) {
        if (row[c] != 0) return r;
      }
    }
    return std::nullopt;
  }
  for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, cells.height); ++r) {
    for (i32 c = c_begin; c < c_end; ++c) {
      if (pixel(cells, c, r) != 0) return r;
    }
  }
  return std::nullopt;
}

/// The set pixels of the columns of a 1-bit picture as bits, 64 rows a word
/// (row r is bit r & 63 of word r / 64). The words are read from the
/// picture when first asked for, those of eight columns (a byte of each
/// row) at once: the probes of the spawn search walk up and down columns
/// near each other, again and again, while the picture stays as it is.
/// What is kept is at most the picture's own size and a number a block.
class ColumnBits {
 public:
  explicit ColumnBits(const ImgPicture& picture)
      : picture_(picture),
        words_((static_cast<std::size_t>(picture.height) + 63) / 64),
        at_(((static_cast<std::size_t>(picture.width) + 7) / 8) * words_, kNotRead) {}

  /// The first set row of column x in rows r .. end - 1, or end; x inside,
  /// rows r .. end - 1 inside.
  i32 next_set(i32 x, i32 r, i32 end) {
    while (r < end) {
      const std::uint64_t word = word_of(x, static_cast<std::size_t>(r) >> 6) >> (r & 63);
      if (word != 0) return std::min(end, r + std::countr_zero(word));
      r = (r | 63) + 1;
    }
    return end;
  }

  /// The last set row of column x in rows stop .. r, or stop - 1; x inside,
  /// rows stop .. r inside.
  i32 last_set(i32 x, i32 r, i32 stop) {
    while (r >= stop) {
      const std::uint64_t word = word_of(x, static_cast<std::size_t>(r) >> 6) << (63 - (r & 63));
      if (word != 0) return std::max(stop - 1, r - std::countl_zero(word));
      r = (r & ~63) - 1;
    }
    return stop - 1;
  }

 private:
  static constexpr std::uint32_t kNotRead = ~std::uint32_t{0};

  std::uint64_t word_of(i32 x, std::size_t w) {
    const auto group = static_cast<std::size_t>(x) >> 3;
    std::uint32_t& at = at_[group * words_ + w];
    if (at == kNotRead) at = read_block(group, w);
    return bits_[std::size_t{at} * 8 + static_cast<std::size_t>(x & 7)];
  }

  /// Reads the words w of the columns 8 group .. 8 group + 7; gives where
  /// they are kept.
  std::uint32_t read_block(std::size_t group, std::size_t w) {
    const std::size_t first = w * 64;
    const std::size_t rows = std::min<std::size_t>(64, picture_.height - first);
    std::array<std::uint8_t, 64> bytes{};
    const std::uint8_t* from = picture_.pixels.data() + first * picture_.stride + group;
    for (std::size_t k = 0; k < rows; ++k) bytes[k] = from[k * picture_.stride];
    const auto at = static_cast<std::uint32_t>(bits_.size() / 8);
    std::array<std::uint64_t, 8> words{};
    for (std::size_t i = 0; i < 8; ++i) {
      // Byte c of the turned block holds column c's bits of rows 8 i .. 8 i
      // + 7. Blocks all clear or all set (most of a mask) turn into
      // themselves.
      const std::uint64_t block = utils::load_word(bytes.data() + 8 * i);
      if (block == 0) continue;
      const std::uint64_t turned = block == ~std::uint64_t{0} ? block : transpose_bits(block);
      for (std::size_t c = 0; c < 8; ++c) words[c] |= ((turned >> (8 * c)) & 0xFF) << (8 * i);
    }
    bits_.insert(bits_.end(), words.begin(), words.end());
    return at;
  }

  const ImgPicture& picture_;
  std::size_t words_;
  std::vector<std::uint32_t> at_;  ///< where each block's eight words are kept, or kNotRead
  std::vector<std::uint64_t> bits_;
};

/// The probe of column x: the first row from mid downward (while below low),
/// then from mid upward to row 21, where a worm of 48 x 48 pixels stands on
/// the solid mask 60 rows below its top and all its cells are empty; a probe
/// pixel outside the mask fails the search.
///
/// A row whose worm meets a cell that isn't empty tells that the rows on
/// past it whose worms meet that cell row fail too: the walk moves on to
/// the first row whose worm is clear of it (but no further than the first
/// probe pixel outside the mask, which must still fail the search).
std::expected<std::optional<i32>, SpawnFailure> probe_column(const LandGenerator& g, ColumnBits* bits, i32 x,
                                                             i32 mid, i32 low) {
  const ImgPicture& mask = g.solid_mask;
  const i32 mx = x + 20;
  // The rows y whose probe pixel (mx, y + 60) lies inside the mask.
  const bool column_inside = mx >= 0 && mx < mask.width;
  const i64 first_inside = -60;
  const i64 last_inside = i64{mask.height} - 61;
  const auto inside_row = [&](i64 y) { return column_inside && y >= first_inside && y <= last_inside; };
  // The probe reads one column of the mask: its set rows come from the
  // column's bits, so that the rows between are passed over at once. Every
  // row passed over is inside the mask, as the walk one row at a time would
  // have found.
  const bool by_bits = bits != nullptr && mask.bits == 1 && column_inside;
  const auto set_at = [&](i32 y) { return pixel(mask, mx, y + 60) != 0; };
  // The first row from y on, below end, whose probe pixel is set (or end),
  // and the last from y back, from stop on (or stop - 1); y inside.
  const auto next_down = [&](i32 y, i32 end) {
    if (by_bits) return bits->next_set(mx, y + 60, static_cast<i32>(std::min<i64>(end, last_inside + 1)) + 60) - 60;
    while (y < end && inside_row(y) && !set_at(y)) ++y;
    return y;
  };
  const auto next_up = [&](i32 y, i32 stop) {
    if (by_bits) return bits->last_set(mx, y + 60, static_cast<i32>(std::max<i64>(stop, first_inside)) + 60) - 60;
    while (y >= stop && inside_row(y) && !set_at(y)) --y;
    return y;
  };
  const auto blocked = [&](i32 y) { return first_blocked_row(g.cells, y / 8, x / 8, (x + 47) / 8, (y + 47) / 8); };
  for (i32 y = mid; y < low;) {
    if (!inside_row(y)) return std::unexpected(SpawnFailure::no_room);
    y = next_down(y, low);
    if (y >= low) break;
    if (!inside_row(y)) return std::unexpected(SpawnFailure::no_room);
    const auto row = blocked(y);
    if (!row) return y;
    // The worms of rows below 8 (row + 1) still meet that cell row.
    y = static_cast<i32>(std::min<i64>(std::max<i64>(i64{y} + 1, i64{*row} * 8 + 8), std::max<i64>(i64{y} + 1, last_inside + 1)));
  }
  for (i32 y = mid; y >= 21;) {
    if (!inside_row(y)) return std::unexpected(SpawnFailure::no_room);
    y = next_up(y, 21);
    if (y < 21) break;
    if (!inside_row(y)) return std::unexpected(SpawnFailure::no_room);
    const auto row = blocked(y);
    if (!row) return y;
    // The worms of rows from 8 row - 39 up still meet that cell row.
    y = static_cast<i32>(std::max<i64>(std::min<i64>(i64{y} - 1, i64{*row} * 8 - 40), std::min<i64>(i64{y} - 1, first_inside - 1)));
  }
  return std::nullopt;
}

/// A run of set pixels of a brush row: columns x0 .. x1 - 1 of row y.
struct BrushRun {
  i32 y = 0;
  i32 x0 = 0;
  i32 x1 = 0;
};

/// The set pixels of a 1-bit picture as runs, row by row, left to right.
std::vector<BrushRun> runs_of(const ImgPicture& picture) {
  std::vector<BrushRun> runs;
  for (i32 y = 0; y < picture.height; ++y) {
    for (i32 x = 0; x < picture.width;) {
      if (pixel(picture, x, y) == 0) {
        ++x;
        continue;
      }
      const i32 x0 = x;
      while (x < picture.width && pixel(picture, x, y) != 0) ++x;
      runs.push_back({y, x0, x});
    }
  }
  return runs;
}

/// The carving brush (a disc of radius 50) and the ring round it (radius
/// 55 without the brush), 111 x 111 with the centre at (55, 55), and their
/// runs of set pixels. Made once; only read after.
struct Brushes {
  ImgPicture brush = blank_picture(1, 111, 111);
  ImgPicture ring = blank_picture(1, 111, 111);
  std::vector<BrushRun> brush_runs;
  std::vector<BrushRun> ring_runs;
  Brushes() {
    disc(brush, 1, 55, 55, 50);
    disc(ring, 1, 55, 55, 55);
    disc(ring, 0, 55, 55, 50);
    brush_runs = runs_of(brush);
    ring_runs = runs_of(ring);
  }
};

const Brushes& brushes() {
  static const Brushes made;
  return made;
}

/// Clears the brush's disc out of the land (where the solid mask is set)
/// and out of both masks, then edges the hole's ring with the grass
/// picture's colour at (128, 0). The brush and the ring don't meet, and each
/// pixel of the brush is tested before it is cleared, so the runs may be
/// taken whole.
void carve_hole(LandGenerator& g, const Brushes& b, i32 cx, i32 cy) {
  const i32 left = cx - 55;
  const i32 top = cy - 55;
  const std::uint8_t edge = pixel(*g.grass, 128, 0);
  ImgPicture& land = g.land;
  ImgPicture& solid = g.solid_mask;
  ImgPicture& mask = g.land_mask;
  const bool alike = land.bits == 8 && solid.bits == 1 && mask.bits == 1 && solid.width == land.width &&
                     mask.width == land.width && solid.height == land.height && mask.height == land.height &&
                     land.pixels.size() >= std::size_t{land.height} * land.stride + 8;
  if (!alike) {
    for (const BrushRun& r : b.brush_runs) {
      for (i32 x = left + r.x0; x < left + r.x1; ++x) {
        const i32 y = top + r.y;
        if (pixel(solid, x, y) != 0) put(land, x, y, 0);
        put(solid, x, y, 0);
        put(mask, x, y, 0);
      }
    }
    for (const BrushRun& r : b.ring_runs) {
      for (i32 x = left + r.x0; x < left + r.x1; ++x) {
        if (pixel(solid, x, top + r.y) != 0) put(land, x, top + r.y, edge);
      }
    }
    return;
  }
  // One picture size: each run is cut to it once.
  const auto each_run = [&](const std::vector<BrushRun>& runs, auto&& apply) {
    for (const BrushRun& r : runs) {
      const i64 y = i64{top} + r.y;
      if (y < 0 || y >= land.height) continue;
      const i64 x0 = std::max<i64>(i64{left} + r.x0, 0);
      const i64 x1 = std::min<i64>(i64{left} + r.x1, land.width);
      if (x0 >= x1) continue;
      apply(static_cast<std::size_t>(y), static_cast<i32>(x0), static_cast<i32>(x1));
    }
  };
  // Eight pixels a step: a byte of the solid mask says which of them are
  // solid. A word of the land may reach past its width (into the next row,
  // or the spare bytes after the last), whose bytes are only put back.
  const auto in_run = [](i32 byte, i32 x0, i32 x1) {
    const i32 lo = std::max(x0 - 8 * byte, 0);
    const i32 hi = std::min(x1 - 8 * byte, 8);
    return static_cast<std::uint8_t>(((1u << hi) - 1) & ~((1u << lo) - 1));
  };
  const auto bytes_of = [](std::uint8_t bits) {
    return utils::non_zero_mask<std::uint64_t>((bits * 0x0101010101010101ull) & 0x8040201008040201ull);
  };
  each_run(b.brush_runs, [&](std::size_t y, i32 x0, i32 x1) {
    std::uint8_t* land_row = land.pixels.data() + y * land.stride;
    std::uint8_t* solid_row = solid.pixels.data() + y * solid.stride;
    std::uint8_t* mask_row = mask.pixels.data() + y * mask.stride;
    for (i32 k = x0 >> 3; k <= (x1 - 1) >> 3; ++k) {
      const std::uint8_t run = in_run(k, x0, x1);
      const auto at = static_cast<std::size_t>(k);
      const std::uint8_t solid_bits = solid_row[at] & run;
      if (solid_bits != 0) {
        std::uint8_t* eight = land_row + 8 * at;
        utils::store_word(eight, utils::load_word(eight) & ~bytes_of(solid_bits));
      }
      solid_row[at] = static_cast<std::uint8_t>(solid_row[at] & ~run);
      mask_row[at] = static_cast<std::uint8_t>(mask_row[at] & ~run);
    }
  });
  const std::uint64_t edges = edge * 0x0101010101010101ull;
  each_run(b.ring_runs, [&](std::size_t y, i32 x0, i32 x1) {
    std::uint8_t* land_row = land.pixels.data() + y * land.stride;
    const std::uint8_t* solid_row = solid.pixels.data() + y * solid.stride;
    for (i32 k = x0 >> 3; k <= (x1 - 1) >> 3; ++k) {
      const auto at = static_cast<std::size_t>(k);
      const std::uint8_t solid_bits = solid_row[at] & in_run(k, x0, x1);
      if (solid_bits == 0) continue;
      std::uint8_t* eight = land_row + 8 * at;
      utils::store_word(eight, utils::choose_bytes(bytes_of(solid_bits), edges, utils::load_word(eight)));
    }
  });
}

}  // namespace

void copy_mask(LandGenerator& generator, ImgPicture& mask) {
  const LandGenerator& g = generator;
  const ImgPicture& land = g.land;
  const i32 columns = (g.width / 8) * 8;
  if (mask.bits == 1 && land.bits == 8 && columns <= mask.width && columns <= land.width) {
    // Eight land pixels to a mask byte, lowest bit first.
    const i32 rows = std::min<i32>(g.height, mask.height);
    for (i32 y = 0; y < rows; ++y) {
      std::uint8_t* out = mask.pixels.data() + static_cast<std::size_t>(y) * mask.stride;
      const std::uint8_t* in =
          y < land.height ? land.pixels.data() + static_cast<std::size_t>(y) * land.stride : nullptr;
      const i32 bytes = columns / 8;
      i32 b = 0;
      if (in != nullptr) {
        for (; b + 8 <= bytes; b += 8) utils::store_word(out + b, mask_bits64(in + 8 * b));
        for (; b + 2 <= bytes; b += 2) {
          const std::uint16_t bits = mask_bits16(in + 8 * b);
          out[b] = static_cast<std::uint8_t>(bits);
          out[b + 1] = static_cast<std::uint8_t>(bits >> 8);
        }
      }
      for (; b < bytes; ++b) out[b] = in != nullptr ? mask_byte(in + 8 * b) : 0;
    }
    return;
  }
  for (i32 y = 0; y < g.height; ++y) {
    for (i32 x = 0; x < columns; ++x) put(mask, x, y, pixel(land, x, y) != 0 ? 1 : 0);
  }
}

void copy_masks(LandGenerator& generator) {
  LandGenerator& g = generator;
  copy_mask(g, g.land_mask);
  const ImgPicture& from = g.land_mask;
  ImgPicture& to = g.solid_mask;
  const i32 columns = (g.width / 8) * 8;
  if (from.bits != 1 || to.bits != 1 || from.height != to.height || columns > from.width || columns > to.width) {
    copy_mask(g, to);
    return;
  }
  // The land hasn't changed: the solid mask's bytes are the land mask's.
  const i32 rows = std::min<i32>(g.height, to.height);
  for (i32 y = 0; y < rows; ++y) {
    std::memcpy(to.pixels.data() + static_cast<std::size_t>(y) * to.stride,
                from.pixels.data() + static_cast<std::size_t>(y) * from.stride, static_cast<std::size_t>(columns / 8));
  }
}

void count_cells(LandGenerator& generator, std::int32_t r0, std::int32_t c0, std::int32_t c1, std::int32_t r1) {
  LandGenerator& g = generator;
  const ImgPicture& land = g.land;
  ImgPicture& cells = g.cells;
  const auto cell_of = [](i32 k) { return k == 0 ? kCellEmpty : k == 64 ? kCellFull : kCellPartly; };
  // Cells outside the map would be counted and dropped: skip them.
  const i32 c_begin = std::max(c0, 0);
  const i32 c_end = std::min<i32>(c1, cells.width);
  for (i32 r = std::max(r0, 0); r < std::min<i32>(r1, cells.height); ++r) {
    i32 c = c_begin;
    if (land.bits == 8 && cells.bits == 8 && i64{r} * 8 + 8 <= land.height) {
      // Two blocks side by side at a time, while both lie inside the land.
      const std::uint8_t* blocks = land.pixels.data() + static_cast<std::size_t>(r) * 8 * land.stride;
      std::uint8_t* row = cells.pixels.data() + static_cast<std::size_t>(r) * cells.stride;
      for (; c + 2 <= c_end && i64{c} * 8 + 16 <= land.width; c += 2) {
        const auto [left, right] = two_block_counts(blocks + static_cast<std::size_t>(c) * 8, land.stride);
        row[c] = cell_of(left);
        row[c + 1] = cell_of(right);
      }
    }
    for (; c < c_end; ++c) put(cells, c, r, cell_of(block_count(land, c, r)));
  }
}

void count_marked_cells(LandGenerator& generator) {
  ImgPicture& cells = generator.cells;
  // Bit 7 of each byte of a word of an 8-bit map's row set where its cell
  // is above full (a count is at most 2).
  const auto marked = [](std::uint64_t w) {
    constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full;
    return ((((w & low7) + 0x7D7D7D7D7D7D7D7Dull) | w) & ~low7);
  };
  for (i32 r = 0; r < cells.height; ++r) {
    const std::uint8_t* row = cells.bits == 8 ? cells.pixels.data() + static_cast<std::size_t>(r) * cells.stride
                                              : nullptr;
    for (i32 c = 0; c < cells.width;) {
      if (row != nullptr && c + 8 <= cells.width && marked(utils::load_word(row + c)) == 0) {
        c += 8;
        continue;
      }
      if (pixel(cells, c, r) <= kCellFull) {
        ++c;
        continue;
      }
      i32 end = c + 1;
      while (end < cells.width && pixel(cells, end, r) > kCellFull) ++end;
      count_cells(generator, r, c, end, r + 1);
      c = end;
    }
  }
}

std::string_view spawn_failure_text(SpawnFailure failure) {
  switch (failure) {
    case SpawnFailure::no_room: return "no room for the spawn places";
    case SpawnFailure::no_grass: return "no grass picture to edge a carved place";
    case SpawnFailure::no_girder: return "no girder picture for a carved place";
  }
  return "unknown spawn failure";
}

std::expected<std::vector<LandSpawn>, SpawnFailure> find_spawn_places(LandGenerator& generator,
                                                                      std::int32_t carved_limit,
                                                                      std::int32_t wanted) {
  LandGenerator& g = generator;
  std::vector<LandSpawn> places;
  const auto count = [&] { return static_cast<i64>(places.size()); };
  auto x = static_cast<i32>(next_random(g) >> 16);

  // On the surface, one place at a time. The solid mask doesn't change
  // while the surface is searched.
  std::optional<ColumnBits> columns;
  if (wanted >= 1 && g.solid_mask.bits == 1 &&
      g.solid_mask.pixels.size() >= std::size_t{g.solid_mask.height} * g.solid_mask.stride) {
    columns.emplace(g.solid_mask);
  }
  while (wanted >= 1 && count() < wanted) {
    if (g.width == 80) return std::unexpected(SpawnFailure::no_room);
    const i32 w = ((100 - g.water_level) * g.height) / 100;
    // Both come from w as it is; each is then cut to the last row.
    const i32 mid = std::min(w / 2, g.height - 1);
    const i32 low = std::min(w - 60, g.height - 1);
    std::optional<i32> found;
    for (int tries = 0; tries < 500 && !found; ++tries) {
      x = remainder(g.width / 70 - 20 + x, g.width - 80) + 20;
      const auto probe = probe_column(g, columns ? &*columns : nullptr, x, mid, low);
      if (!probe) return std::unexpected(probe.error());
      found = *probe;
    }
    if (!found) break;
    const i32 y = *found;
    mark_cells(g.cells, (y - 30) / 8, (x - 30) / 8, (x + 77) / 8, (y + 77) / 8, kCellTaken);
    places.push_back({x + 20, y + 20});
  }

  // Too few: carve holes, each with a girder, up to the limit.
  if (wanted >= 1 && count() < wanted && count() < carved_limit) {
    const Brushes& b = brushes();
    while (count() < carved_limit) {
      const i32 wx = g.width - 130;
      const i32 wy = ((100 - g.water_level) * g.height) / 100 - 130;
      if (wx < 1 || wy < 1) break;
      std::optional<LandSpawn> spot;
      for (i32 tries = 0; tries < 32768 && !spot; ++tries) {
        const i32 cx = static_cast<i32>(short_random(g) % static_cast<std::uint32_t>(wx)) + 65;
        const i32 cy = static_cast<i32>(short_random(g) % static_cast<std::uint32_t>(wy)) + 65;
        const bool apart = std::all_of(places.begin(), places.end(), [&](const LandSpawn& p) {
          return (cy - p.y) * (cy - p.y) + (cx - p.x) * (cx - p.x) >= 16900;
        });
        if (apart) spot = LandSpawn{cx, cy};
      }
      if (!spot) break;
      if (g.grass == nullptr) return std::unexpected(SpawnFailure::no_grass);
      carve_hole(g, b, spot->x, spot->y);
      if (g.bridge_middle == nullptr) return std::unexpected(SpawnFailure::no_girder);
      const ImgPicture& girder = *g.bridge_middle;
      const i32 gx = spot->x - girder.width / 2;
      const i32 gy = spot->y - girder.height / 2 + 24;
      paste_over(g.solid_mask, gx, gy, girder);
      paste_over(g.land, gx, gy, girder);
      places.push_back(*spot);
    }
  }

  sort_spawn_places(places);
  return places;
}

void sort_spawn_places(std::vector<LandSpawn>& places) {
  const std::size_t n = places.size();
  for (std::size_t pass = 0; pass < n; ++pass) {
    for (std::size_t j = 1; j < n; ++j) {
      if (places[j].x <= places[j - 1].x) std::swap(places[j], places[j - 1]);
    }
  }
}

}  // namespace pvr::assets
