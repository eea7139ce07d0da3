/// @file land_bridges.cpp The theme's pieces and the bridge phase.
#include "assets/maps/land_bridges.h"

#include <algorithm>
#include <bit>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "assets/maps/land_picture.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using u32 = std::uint32_t;

LandError theme_file_error(std::string_view name) { return LandError{LandErrorKind::theme_file, std::string(name), {}}; }

/// Bits of cells along a row, 64 columns a word: bit c of word c / 64 is
/// column c. Rows keep a spare word after their columns, so that the 64
/// bits from any column inside are read from two words.
using RowBits = std::vector<std::uint64_t>;

/// Whether bits first .. last of a row are all set.
bool all_set(const std::uint64_t* bits, i32 first, i32 last) {
  for (i32 c = first; c <= last; c += 64) {
    const i32 n = std::min(last - c + 1, 64);
    const std::uint64_t want = n == 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << n) - 1;
    if ((bits_from(bits, c) & want) != want) return false;
  }
  return true;
}

/// What the bridge search asks of the cells, kept as bits: for every row
/// which cells are empty and which full, so that a block of cells is tested
/// by a few words per row. The cells change only where a bridge is made;
/// those rows are read again.
class CellBits {
 public:
  explicit CellBits(const ImgPicture& cells)
      : cells_(cells),
        width_(cells.width),
        height_(cells.height),
        words_((static_cast<std::size_t>(width_) + 63) / 64 + 1),
        empty_(words_ * static_cast<std::size_t>(height_), 0),
        full_(words_ * static_cast<std::size_t>(height_), 0) {
    count_rows(0, height_ - 1);
  }

  /// Reads rows r0 .. r1 again. Columns past the map read as empty.
  void count_rows(i32 r0, i32 r1) {
    const auto columns = static_cast<std::size_t>(width_);
    for (i32 r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r) {
      std::uint64_t* empty = empty_.data() + static_cast<std::size_t>(r) * words_;
      std::uint64_t* full = full_.data() + static_cast<std::size_t>(r) * words_;
      std::fill(empty, empty + words_, 0);
      std::fill(full, full + words_, 0);
      // An 8-bit map's row is read from its bytes, sixteen cells a step.
      const std::uint8_t* cells = cells_.bits == 8 ? cells_.pixels.data() + static_cast<std::size_t>(r) * cells_.stride
                                                   : nullptr;
      std::size_t c = 0;
#if defined(__SSE2__)
      if (cells != nullptr) {
        const __m128i none = _mm_set1_epi8(static_cast<char>(kCellEmpty));
        const __m128i whole = _mm_set1_epi8(static_cast<char>(kCellFull));
        for (; c + 16 <= columns; c += 16) {
          const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(cells + c));
          const auto shift = static_cast<unsigned>(c & 63);
          empty[c >> 6] |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, none)))} << shift;
          full[c >> 6] |= std::uint64_t{static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, whole)))} << shift;
        }
      }
#endif
      for (; c < columns; ++c) {
        const std::uint8_t v = cells != nullptr ? cells[c] : pixel(cells_, static_cast<i32>(c), r);
        const std::uint64_t bit = std::uint64_t{1} << (c & 63);
        if (v == kCellEmpty) empty[c >> 6] |= bit;
        if (v == kCellFull) full[c >> 6] |= bit;
      }
      empty[columns >> 6] |= ~std::uint64_t{0} << (columns & 63);
      std::fill(empty + (columns >> 6) + 1, empty + words_, ~std::uint64_t{0});
    }
  }

  /// The columns with full cells in rows y + 3 .. y + 5 (none when a row
  /// lies outside the map).
  void ground_row(i32 y, RowBits& out) const {
    out.assign(words_, 0);
    if (y + 3 < 0 || y + 5 >= height_) return;
    const std::uint64_t* full = full_.data() + static_cast<std::size_t>(y + 3) * words_;
    for (std::size_t w = 0; w < words_; ++w) out[w] = full[w] & full[w + words_] & full[w + 2 * words_];
  }

  /// The columns whose cells are all empty in rows r0 .. r1 (rows outside
  /// the map read as empty, columns past it too).
  void clear_columns(i32 r0, i32 r1, RowBits& out) const {
    out.assign(words_, ~std::uint64_t{0});
    for (i32 r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r) {
      const std::uint64_t* empty = empty_.data() + static_cast<std::size_t>(r) * words_;
      for (std::size_t w = 0; w < words_; ++w) out[w] &= empty[w];
    }
  }

  /// Whether every cell of columns c0 .. c1 and rows r0 .. r1 is empty
  /// (cells outside the map read as empty).
  bool clear(i32 c0, i32 c1, i32 r0, i32 r1) const {
    const i32 first = std::max(c0, 0);
    const i32 last = std::min(c1, width_ - 1);
    if (first > last) return true;
    for (i32 r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r) {
      if (!all_set(empty_.data() + static_cast<std::size_t>(r) * words_, first, last)) return false;
    }
    return true;
  }

 private:
  const ImgPicture& cells_;
  i32 width_;
  i32 height_;
  std::size_t words_;                ///< a row's words, the spare one included
  std::vector<std::uint64_t> empty_;  ///< set for an empty cell, and past the columns
  std::vector<std::uint64_t> full_;   ///< set for a full cell
};

void make_bridge(LandGenerator& g, i32 x, i32 cy, i32 n) {
  const auto paste = [&](const ImgPicture& piece, i32 px) {
    paste_under(g.land, px, 8 * cy, piece);
    paste_over(g.solid_mask, px, 8 * cy, piece);
  };
  paste(*g.bridge_left, 8 * x);
  for (i32 i = 0; i < n; ++i) paste(*g.bridge_middle, 8 * (x + 8 + 8 * i));
  paste(*g.bridge_right, 8 * (x + 8 * std::max(n, 0)) + 64);
  for (i32 r = cy; r <= cy + 5; ++r) {
    for (i32 c = x; c <= x + 8 * n + 15; ++c) put(g.cells, c, r, kCellTaken);
  }
}

/// What a bridge search along one row of cells asks of its columns, read
/// once for the row: ground under each column, the columns clear three
/// cells above and below, and the ground columns whose columns 8 .. 15 to
/// the right are clear (a bridge's first test; from the other columns none
/// starts).
struct BridgeRow {
  RowBits ground;
  RowBits clear;
  RowBits starts;
};

/// A bridge from ground at cell x, row cy, to the next ground to the right,
/// over clear cells and a clear triangle under its middle.
bool try_bridge(LandGenerator& g, CellBits& map, const BridgeRow& row, i32 x, i32 cy) {
  const ImgPicture& cells = g.cells;
  const i32 columns = cells.width;
  const auto ground = [&](i32 c) {
    return c >= 0 && c < columns && ((row.ground[static_cast<std::size_t>(c) >> 6] >> (c & 63)) & 1) != 0;
  };
  // Columns c .. c + 7 in rows cy - 3 .. cy + 3 (columns past the map are clear).
  const auto clear_block = [&](i32 c) { return c >= columns || (bits_from(row.clear.data(), c) & 0xFF) == 0xFF; };
  if (!ground(x)) return false;
  i32 n = 1;
  bool found = false;
  do {
    if (!clear_block(x + 8 * n)) return false;
    if (ground(x + 15 + 8 * n)) {
      found = true;
      break;
    }
    ++n;
  } while (x + 8 * n < columns);
  if (!found || n <= 3) return false;
  // The triangle under the middle: column 8 + i holds h(i) = min(i, span
  // - i) clear cells from row cy down, so row cy + j must be clear in the
  // columns whose h passes j: i from j + 1 to span - j - 1.
  const i32 span = 8 * n;
  for (i32 j = 0; j < span / 2; ++j) {
    if (!map.clear(x + 8 + j + 1, x + 8 + span - j - 1, cy + j, cy + j)) return false;
  }
  make_bridge(g, x, cy, n);
  map.count_rows(cy, cy + 5);
  return true;
}

}  // namespace

std::expected<std::optional<ImgPicture>, LandError> load_optional_picture(const DirArchive& archive,
                                                                          std::string_view name, Palette& palette) {
  const auto entry = find_in_dir(archive, name);
  if (!entry) return std::optional<ImgPicture>{};
  const auto bytes = archive.bytes_of(*entry);
  if (!bytes) return std::unexpected(theme_file_error(name));
  auto read = read_img(*bytes, palette, true, img_archive_limit);
  if (!read) return std::unexpected(theme_file_error(name));
  return std::optional<ImgPicture>{std::move(read->picture)};
}

std::expected<ImgPicture, LandError> load_theme_picture(const DirArchive& archive, std::string_view name,
                                                        Palette& palette) {
  auto picture = load_optional_picture(archive, name, palette);
  if (!picture) return std::unexpected(std::move(picture.error()));
  if (!*picture) return std::unexpected(theme_file_error(name));
  return std::move(**picture);
}

std::expected<ThemePieces, LandError> load_theme_pieces(const DirArchive& archive, std::int32_t carved_places,
                                                        Palette& palette) {
  ThemePieces pieces;
  std::optional<LandError> failure;
  const auto load_all = [&](std::initializer_list<std::pair<std::string_view, std::optional<ImgPicture>*>> list) {
    for (const auto& [name, into] : list) {
      auto picture = load_optional_picture(archive, name, palette);
      if (!picture) {
        failure = std::move(picture.error());
        return false;
      }
      *into = std::move(*picture);
    }
    return true;
  };
  if (carved_places != 0 || palette.handed_out_count < 66) {
    if (!load_all({{"soil.img", &pieces.soil}, {"grass.img", &pieces.grass}})) return std::unexpected(*failure);
  } else {
    pieces.soil = blank_picture(8, 256, 256);
    pieces.grass = blank_picture(8, 136, 16);
    put(*pieces.grass, 128, 0, 1);
  }
  if (carved_places != 0) {
    if (!load_all({{"bridge-l.img", &pieces.bridge_left},
                   {"bridge.img", &pieces.bridge_middle},
                   {"bridge-r.img", &pieces.bridge_right}})) {
      return std::unexpected(*failure);
    }
  }
  return pieces;
}

void place_bridges(LandGenerator& g, std::int32_t count) {
  const i32 columns = g.cells.width;
  const i32 rows = g.cells.height;
  count_cells(g, 0, 0, columns, rows);
  if (g.bridge_left == nullptr || g.bridge_middle == nullptr || g.bridge_right == nullptr) return;
  const u32 across = static_cast<u32>((g.width - 192) / 8);
  const u32 down = static_cast<u32>((g.height - 64) / 8);
  if (across == 0 || down == 0) return;
  CellBits map(g.cells);
  BridgeRow row;
  // A try scans every column of its row, from wherever it starts: a row
  // that gave no bridge gives none again until a bridge changes the cells
  // it reads (rows up to 8 below a bridge's row; those further down read
  // only cells below the bridge's).
  std::vector<std::uint8_t> no_bridge(down, 0);
  for (i32 k = 0; k < count; ++k) {
    for (int attempt = 0; attempt < 16; ++attempt) {
      const auto cx = static_cast<i32>(short_random(g) % across);
      const auto cy = static_cast<i32>(short_random(g) % down);
      if (no_bridge[static_cast<std::size_t>(cy)] != 0) continue;
      // A bridge starts only where it may: the other columns are passed
      // over, the starts found from their bits.
      map.ground_row(cy, row.ground);
      map.clear_columns(cy - 3, cy + 3, row.clear);
      row.starts.assign(row.ground.size(), 0);
      for (std::size_t w = 0; w + 1 < row.ground.size(); ++w) {
        std::uint64_t clear = ~std::uint64_t{0};
        for (i32 k = 8; k < 16; ++k) clear &= bits_from(row.clear.data(), 64 * static_cast<i32>(w) + k);
        row.starts[w] = row.ground[w] & clear;
      }
      bool made = false;
      // Leftwards from min(cx, columns - 1), then rightwards from cx.
      for (i32 w = std::min(cx, columns - 1) >> 6; w >= 0 && !made; --w) {
        std::uint64_t bits = row.starts[static_cast<std::size_t>(w)];
        const i32 from = std::min(cx, columns - 1) - 64 * w;
        if (from < 63) bits &= (std::uint64_t{2} << from) - 1;
        while (bits != 0 && !made) {
          const int bit = 63 - std::countl_zero(bits);
          bits &= ~(std::uint64_t{1} << bit);
          made = try_bridge(g, map, row, 64 * w + bit, cy);
        }
      }
      for (i32 w = cx >> 6; 64 * w < columns && !made; ++w) {
        std::uint64_t bits = row.starts[static_cast<std::size_t>(w)];
        const i32 from = cx - 64 * w;
        if (from > 0) bits &= ~((std::uint64_t{1} << from) - 1);
        while (bits != 0 && !made) {
          const int bit = std::countr_zero(bits);
          bits &= bits - 1;
          made = try_bridge(g, map, row, 64 * w + bit, cy);
        }
      }
      if (made) {
        const auto end = std::min<std::size_t>(no_bridge.size(), static_cast<std::size_t>(cy) + 9);
        std::fill(no_bridge.begin(), no_bridge.begin() + static_cast<std::ptrdiff_t>(end), 0);
        break;
      }
      no_bridge[static_cast<std::size_t>(cy)] = 1;
    }
  }
}

bool bridge_pieces_in_their_cells(const LandGenerator& g) {
  if (g.bridge_left == nullptr || g.bridge_middle == nullptr || g.bridge_right == nullptr) return true;
  // A bridge of n middle pieces from cell x takes cells x .. x + 8 n + 15
  // of its six rows; its pieces start at cells x, x + 8 + 8 i and x + 8 n + 8.
  return std::ranges::all_of(std::initializer_list<const ImgPicture*>{g.bridge_left, g.bridge_middle, g.bridge_right},
                             [](const ImgPicture* piece) { return piece->width <= 64 && piece->height <= 48; });
}

}  // namespace pvr::assets
