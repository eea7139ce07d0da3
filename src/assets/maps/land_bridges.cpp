/// @file land_bridges.cpp The theme's pieces and the bridge phase.
#include "assets/maps/land_bridges.h"

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "assets/maps/land_picture.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using u32 = std::uint32_t;

LandError theme_file_error(std::string_view name) { return LandError{LandErrorKind::theme_file, std::string(name), {}}; }

/// What the bridge search asks of the cells, kept in arrays: for every cell
/// whether it is full and how many cells from it rightwards along its row
/// are empty, so that a block of cells is tested by one look per row. The
/// cells change only where a bridge is made; those rows are counted again.
class CellRuns {
 public:
  explicit CellRuns(const ImgPicture& cells)
      : cells_(cells),
        width_(cells.width),
        height_(cells.height),
        runs_(static_cast<std::size_t>(width_ + 1) * static_cast<std::size_t>(height_), 0),
        full_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {
    count_rows(0, height_ - 1);
  }

  /// Counts rows r0 .. r1 again.
  void count_rows(i32 r0, i32 r1) {
    for (i32 r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r) {
      i32* run = runs_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width_ + 1);
      std::uint8_t* full = full_.data() + static_cast<std::size_t>(r) * static_cast<std::size_t>(width_);
      // An 8-bit map's row is read from its bytes.
      const std::uint8_t* cells = cells_.bits == 8 ? cells_.pixels.data() + static_cast<std::size_t>(r) * cells_.stride
                                                   : nullptr;
      for (i32 c = width_ - 1; c >= 0; --c) {
        const std::uint8_t v = cells != nullptr ? cells[c] : pixel(cells_, c, r);
        run[c] = v == kCellEmpty ? run[c + 1] + 1 : 0;
        full[c] = v == kCellFull ? 1 : 0;
      }
    }
  }

  /// ground_at of every column for row y, 1 or 0.
  void ground_row(i32 y, std::vector<std::uint8_t>& out) const {
    out.assign(static_cast<std::size_t>(width_), 0);
    if (y + 3 < 0 || y + 5 >= height_) return;
    const auto w = static_cast<std::size_t>(width_);
    const std::uint8_t* full = full_.data() + static_cast<std::size_t>(y + 3) * w;
    for (std::size_t c = 0; c < w; ++c) out[c] = full[c] & full[c + w] & full[c + 2 * w];
  }

  /// For every column, how many columns from it rightwards hold only empty
  /// cells in rows r0 .. r1 (rows outside the map read as empty).
  void clear_columns(i32 r0, i32 r1, std::vector<i32>& out) {
    const auto w = static_cast<std::size_t>(width_);
    clear_.assign(w, 1);
    std::uint8_t* clear = clear_.data();
    for (i32 r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r) {
      const i32* run = runs_.data() + static_cast<std::size_t>(r) * (w + 1);
      for (std::size_t c = 0; c < w; ++c) clear[c] &= run[c] != 0 ? 1 : 0;
    }
    out.assign(w + 1, 0);
    for (std::size_t c = w; c-- > 0;) out[c] = clear[c] != 0 ? out[c + 1] + 1 : 0;
  }

  /// Whether every cell of columns c0 .. c1 and rows r0 .. r1 is empty
  /// (cells outside the map read as empty).
  bool clear(i32 c0, i32 c1, i32 r0, i32 r1) const {
    const i32 first = std::max(c0, 0);
    const i32 last = std::min(c1, width_ - 1);
    if (first > last) return true;
    const auto row_length = static_cast<std::size_t>(width_ + 1);
    for (i32 r = std::max(r0, 0); r <= std::min(r1, height_ - 1); ++r) {
      if (runs_[static_cast<std::size_t>(r) * row_length + static_cast<std::size_t>(first)] < last - first + 1) {
        return false;
      }
    }
    return true;
  }

 private:
  const ImgPicture& cells_;
  i32 width_;
  i32 height_;
  std::vector<i32> runs_;          ///< width + 1 a row, the last 0
  std::vector<std::uint8_t> full_;  ///< 1 for a full cell
  std::vector<std::uint8_t> clear_;  ///< clear_columns' room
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
/// once for the row: ground under each column, and for each column how
/// many columns from it rightwards are clear three cells above and below.
struct BridgeRow {
  std::vector<std::uint8_t> ground;
  std::vector<i32> clear_run;
};

/// A bridge from ground at cell x, row cy, to the next ground to the right,
/// over clear cells and a clear triangle under its middle.
bool try_bridge(LandGenerator& g, CellRuns& runs, const BridgeRow& row, i32 x, i32 cy) {
  const ImgPicture& cells = g.cells;
  const i32 columns = cells.width;
  const auto ground = [&](i32 c) { return c >= 0 && c < columns && row.ground[static_cast<std::size_t>(c)] != 0; };
  // Columns c .. c + 7 in rows cy - 3 .. cy + 3 (columns past the map are clear).
  const auto clear_block = [&](i32 c) {
    return c >= columns || row.clear_run[static_cast<std::size_t>(c)] >= std::min(8, columns - c);
  };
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
    if (!runs.clear(x + 8 + j + 1, x + 8 + span - j - 1, cy + j, cy + j)) return false;
  }
  make_bridge(g, x, cy, n);
  runs.count_rows(cy, cy + 5);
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
  CellRuns runs(g.cells);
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
      // A bridge starts only on ground: the other starts are passed over.
      runs.ground_row(cy, row.ground);
      runs.clear_columns(cy - 3, cy + 3, row.clear_run);
      const auto tried = [&](i32 x) {
        return row.ground[static_cast<std::size_t>(x)] != 0 && try_bridge(g, runs, row, x, cy);
      };
      bool made = false;
      for (i32 x = std::min(cx, columns - 1); x >= 0 && !made; --x) made = tried(x);
      for (i32 x = cx; x < columns && !made; ++x) made = tried(x);
      if (made) {
        const auto end = std::min<std::size_t>(no_bridge.size(), static_cast<std::size_t>(cy) + 9);
        std::fill(no_bridge.begin(), no_bridge.begin() + static_cast<std::ptrdiff_t>(end), 0);
        break;
      }
      no_bridge[static_cast<std::size_t>(cy)] = 1;
    }
  }
}

}  // namespace pvr::assets
