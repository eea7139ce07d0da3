/// @file land_objects.cpp Loading the theme's decoration objects and the
/// object phase of the land generator.
#include "assets/maps/land_objects.h"

#include <algorithm>
#include <bit>
#include <cstddef>
#include <utility>
#include <vector>

#include "assets/maps/land_picture.h"
#include "sim/core/fixed_math.h"
#include "utils/byte_words.h"

namespace pvr::assets {
namespace {

using i32 = std::int32_t;
using u32 = std::uint32_t;

bool is_word_gap(std::uint8_t b) { return b == ' ' || b == '\t' || b == '\r' || b == '\n'; }
bool is_number_gap(std::uint8_t b) { return b == ' ' || (b >= '\t' && b <= '\r'); }

std::uint8_t byte_at(utils::ByteView text, std::size_t i) { return static_cast<std::uint8_t>(text[i]); }

/// Reads one word from i on: gaps skipped; a high byte where the word
/// starts is dropped and the word taken from the next byte on as it stands;
/// a high byte inside a word ends it and is dropped; 31 bytes end it too.
std::string next_word(utils::ByteView text, std::size_t& i) {
  while (i < text.size() && is_word_gap(byte_at(text, i))) ++i;
  if (i < text.size() && byte_at(text, i) >= 0x80) ++i;
  std::string word;
  while (i < text.size() && word.size() < kMaxObjectWord) {
    const std::uint8_t b = byte_at(text, i);
    if (is_word_gap(b)) break;
    ++i;
    if (b >= 0x80) break;
    word.push_back(static_cast<char>(b));
  }
  const auto nul = word.find('\0');
  if (nul != std::string::npos) word.resize(nul);
  return word;
}

/// The cells of a picture: '2' all 64 pixels set, '1' some, '0' none.
std::string coverage_of(const ImgPicture& picture, i32 cell_width, i32 cell_height) {
  std::string coverage(static_cast<std::size_t>(cell_width) * cell_height, '0');
  for (i32 i = 0; i < cell_height; ++i) {
    for (i32 j = 0; j < cell_width; ++j) {
      const i32 k = block_count(picture, j, i);
      coverage[static_cast<std::size_t>(i) * cell_width + j] = k == 64 ? '2' : k > 0 ? '1' : '0';
    }
  }
  return coverage;
}

/// What the land must be under each cell: the layers next to the side need
/// full land under covered cells, the layers after them anything, and the
/// rest empty land under covered cells.
std::string needs_of(const std::string& coverage, i32 cell_width, i32 cell_height, std::uint8_t side) {
  std::string needs(coverage.size(), '0');
  for (std::size_t i = 0; i < coverage.size(); ++i) needs[i] = coverage[i] == '0' ? '1' : '0';
  const bool across = side < 2;
  const i32 layers = across ? cell_width : cell_height;
  const i32 length = across ? cell_height : cell_width;
  const auto layer_of = [&](i32 n) {
    switch (side) {
      case 0: return cell_width - 1 - n;
      case 1: return n;
      case 2: return cell_height - 1 - n;
      default: return n;
    }
  };
  const auto set_layer = [&](i32 n, bool full) {
    const i32 layer = layer_of(n);
    for (i32 k = 0; k < length; ++k) {
      const std::size_t at = across ? static_cast<std::size_t>(k) * cell_width + layer
                                    : static_cast<std::size_t>(layer) * cell_width + k;
      needs[at] = !full || coverage[at] == '0' ? '1' : '2';
    }
  };
  i32 n = layers - 1;
  const i32 full_layers = std::max((cell_width + cell_height) / 16, 1);
  const i32 any_layers = std::max((cell_width + cell_height) / 8, 1);
  for (i32 k = 0; k < full_layers && n > 0; ++k, --n) set_layer(n, true);
  for (i32 k = 0; k < any_layers && n > 0; ++k, --n) set_layer(n, false);
  return needs;
}

void finish_object(LandObject& object) {
  object.cell_width = (object.picture.width + 7) / 8;
  object.cell_height = (object.picture.height + 7) / 8;
  object.coverage = coverage_of(object.picture, object.cell_width, object.cell_height);
  object.needs = needs_of(object.coverage, object.cell_width, object.cell_height, object.side);
}

LandObject mirror_of(const LandObject& drawn) {
  LandObject mirror = drawn;
  mirror.mirrored = 1;
  if (drawn.side < 2) mirror.side = drawn.side ^ 1;
  ImgPicture& p = mirror.picture;
  for (std::size_t y = 0; y < p.height; ++y) {
    auto row = p.pixels.begin() + static_cast<std::ptrdiff_t>(y * p.stride);
    std::reverse(row, row + p.width);
  }
  finish_object(mirror);
  return mirror;
}

ObjectListError object_error(ObjectListKind kind, std::string detail, std::int16_t code = 0) {
  return ObjectListError{kind, std::move(detail), code};
}

/// The signed cell value at (c, r): a covered cell reads as negative.
std::int8_t cell_at(const ImgPicture& cells, i32 c, i32 r) { return static_cast<std::int8_t>(pixel(cells, c, r)); }

void set_object(LandGenerator& g, const LandObject& object, i32 cx, i32 cy) {
  const ImgPicture& piece = object.picture;
  if (object.over_land) {
    paste_over(g.land, 8 * cx, 8 * cy, piece);
  } else {
    paste_under(g.land, 8 * cx, 8 * cy, piece);
  }
  if (object.into_land_mask) paste_over(g.land_mask, 8 * cx, 8 * cy, piece);
  if (object.into_solid_mask) paste_over(g.solid_mask, 8 * cx, 8 * cy, piece);
  if (object.mark_taken) {
    for (i32 r = cy; r < cy + object.cell_height; ++r) {
      for (i32 c = cx; c < cx + object.cell_width; ++c) put(g.cells, c, r, kCellTaken);
    }
  } else {
    count_cells(g, cy, cx, cx + object.cell_width, cy + object.cell_height);
  }
  for (i32 i = 0; i < object.cell_height; ++i) {
    for (i32 j = 0; j < object.cell_width; ++j) {
      if (object.coverage[static_cast<std::size_t>(i) * object.cell_width + j] != '1') continue;
      put(g.cells, cx + j, cy + i, static_cast<std::uint8_t>(pixel(g.cells, cx + j, cy + i) | kCellCovered));
    }
  }
}

/// What each cell of the map can take, as bits, kept beside the cells so
/// that eight cells of an object's row are tested in a few steps: a cell
/// meets a need when its bits and the need's bit meet. Each need bit is
/// also kept column by column, a bit a row, so that the rows an object
/// fits at along a column are found 64 at a time. The cells change only
/// where an object is set; that block is read again.
constexpr std::uint8_t kMeetsEmpty = 1;  // need '0'
constexpr std::uint8_t kMeetsAny = 2;    // need '1'
constexpr std::uint8_t kMeetsFull = 4;   // need '2'

std::uint8_t need_bit(char need) {
  if (need == '0') return kMeetsEmpty;
  if (need == '2') return kMeetsFull;
  return kMeetsAny;
}

/// An object's needs as need bits, eight cells a word, its rows one after
/// the other; bytes past its width are 0 (met by anything). For an object
/// of at most 64 rows also, for each column and each need bit, the rows
/// of the column with that need (bit i for row i), column by column.
struct ObjectNeedWords {
  i32 words_per_row = 0;
  std::vector<std::uint64_t> words;
  std::vector<std::uint64_t> columns;  ///< 3 a column, by need bit; empty for a taller object
};

constexpr int kNeedBits = 3;

ObjectNeedWords need_words(const LandObject& object) {
  ObjectNeedWords needs;
  needs.words_per_row = (object.cell_width + 7) / 8;
  needs.words.assign(static_cast<std::size_t>(needs.words_per_row) * static_cast<std::size_t>(object.cell_height), 0);
  const bool by_columns = object.cell_height <= 64;
  if (by_columns) needs.columns.assign(static_cast<std::size_t>(object.cell_width) * kNeedBits, 0);
  for (i32 i = 0; i < object.cell_height; ++i) {
    for (i32 j = 0; j < object.cell_width; ++j) {
      const char need = object.needs[static_cast<std::size_t>(i) * static_cast<std::size_t>(object.cell_width) +
                                     static_cast<std::size_t>(j)];
      std::uint64_t& word = needs.words[static_cast<std::size_t>(i * needs.words_per_row + j / 8)];
      word |= std::uint64_t{need_bit(need)} << (8 * (j % 8));
      if (by_columns) {
        const auto bit = static_cast<std::size_t>(std::countr_zero(need_bit(need)));
        needs.columns[static_cast<std::size_t>(j) * kNeedBits + bit] |= std::uint64_t{1} << i;
      }
    }
  }
  return needs;
}

class CellFits {
 public:
  explicit CellFits(const ImgPicture& cells)
      : cells_(cells),
        columns_(cells.width),
        rows_(cells.height),
        stride_(static_cast<std::size_t>(columns_) + 8),
        meets_(stride_ * static_cast<std::size_t>(rows_), 0),
        column_words_((static_cast<std::size_t>(rows_) + 63) / 64 + 1),
        column_bits_(column_words_ * kNeedBits * static_cast<std::size_t>(columns_), 0) {
    read(0, 0, columns_, rows_);
  }

  /// Reads the cells of columns c0 .. c1 - 1 and rows r0 .. r1 - 1 again.
  void read(i32 c0, i32 r0, i32 c1, i32 r1) {
    const i32 c_begin = std::max(c0, 0);
    const i32 c_end = std::min(c1, columns_);
    const i32 r_begin = std::max(r0, 0);
    const i32 r_end = std::min(r1, rows_);
    for (i32 r = r_begin; r < r_end; ++r) {
      // An 8-bit map's row is read from its bytes.
      const std::uint8_t* cells = cells_.bits == 8 ? cells_.pixels.data() + static_cast<std::size_t>(r) * cells_.stride
                                                   : nullptr;
      std::uint8_t* meets = meets_.data() + static_cast<std::size_t>(r) * stride_;
      for (i32 c = c_begin; c < c_end; ++c) {
        const auto v = cells != nullptr ? static_cast<std::int8_t>(cells[c]) : cell_at(cells_, c, r);
        meets[c] = cell_meets(v);
      }
    }
    if (c_begin == 0 && r_begin == 0 && c_end == columns_ && r_end == rows_) {
      turn_all();
      return;
    }
    for (i32 c = c_begin; c < c_end; ++c) {
      for (i32 r = r_begin; r < r_end; ++r) {
        const std::uint8_t met = meets_[static_cast<std::size_t>(r) * stride_ + static_cast<std::size_t>(c)];
        const std::uint64_t bit = std::uint64_t{1} << (r & 63);
        for (int b = 0; b < kNeedBits; ++b) {
          std::uint64_t& word = column(c, b)[static_cast<std::size_t>(r) >> 6];
          word = ((met >> b) & 1) != 0 ? word | bit : word & ~bit;
        }
      }
    }
  }

  /// Whether the object fits with its top left cell at (cx, cy), which
  /// keeps it inside the map.
  bool fits(const ObjectNeedWords& needs, i32 cx, i32 cy, i32 cell_height) const {
    const std::uint64_t* need = needs.words.data();
    for (i32 i = 0; i < cell_height; ++i) {
      const std::uint8_t* row = meets_.data() + static_cast<std::size_t>(cy + i) * stride_ + static_cast<std::size_t>(cx);
      for (i32 w = 0; w < needs.words_per_row; ++w, ++need) {
        const auto met = utils::load_word(row + 8 * w) & *need;
        if (utils::non_zero_bytes(met) != utils::non_zero_bytes(*need)) return false;
      }
    }
    return true;
  }

  /// The rows q of the 64 from q0 at which the object (of its needs'
  /// columns) fits with its top left cell at (cx, q), as bits; cx keeps it
  /// inside the map's columns, q0 is a multiple of 64 inside its rows.
  /// Rows where the object would pass the map's last row read as not
  /// fitting.
  std::uint64_t fitting_rows(const ObjectNeedWords& needs, i32 cx, i32 q0) const {
    std::uint64_t fit = ~std::uint64_t{0};
    const auto width = static_cast<i32>(needs.columns.size() / kNeedBits);
    for (i32 j = 0; j < width && fit != 0; ++j) {
      for (int b = 0; b < kNeedBits; ++b) {
        const std::uint64_t* bits = column(cx + j, b);
        for (std::uint64_t rows = needs.columns[static_cast<std::size_t>(j) * kNeedBits + static_cast<std::size_t>(b)];
             rows != 0; rows &= rows - 1) {
          fit &= bits_from(bits, q0 + std::countr_zero(rows));
        }
      }
    }
    return fit;
  }

 private:
  static std::uint8_t cell_meets(std::int8_t v) {
    if (v == kCellTaken || v < 0) return 0;
    return static_cast<std::uint8_t>(kMeetsAny | (v == kCellEmpty ? kMeetsEmpty : 0) | (v == kCellFull ? kMeetsFull : 0));
  }

  /// The rows of column c whose cells meet need bit b (bit r for row r;
  /// rows past the map meet nothing).
  std::uint64_t* column(i32 c, int b) {
    return column_bits_.data() + (static_cast<std::size_t>(c) * kNeedBits + static_cast<std::size_t>(b)) * column_words_;
  }
  const std::uint64_t* column(i32 c, int b) const {
    return column_bits_.data() + (static_cast<std::size_t>(c) * kNeedBits + static_cast<std::size_t>(b)) * column_words_;
  }

  /// Every column's bits from the whole map, eight rows by eight columns
  /// at a time: a byte of each row for each need bit, the block turned.
  void turn_all() {
    std::fill(column_bits_.begin(), column_bits_.end(), 0);
    for (i32 r8 = 0; r8 < rows_; r8 += 8) {
      for (i32 c8 = 0; c8 < columns_; c8 += 8) {
        std::uint64_t blocks[kNeedBits] = {};
        for (i32 k = 0; k < 8 && r8 + k < rows_; ++k) {
          const std::uint64_t word = utils::load_word(meets_.data() + static_cast<std::size_t>(r8 + k) * stride_ +
                                                      static_cast<std::size_t>(c8));
          for (int b = 0; b < kNeedBits; ++b) {
            // Bit i of the byte is bit b of cell i.
            const std::uint64_t byte = (((word >> b) & 0x0101010101010101ull) * 0x0102040810204080ull) >> 56;
            blocks[b] |= byte << (8 * k);
          }
        }
        for (int b = 0; b < kNeedBits; ++b) {
          if (blocks[b] == 0) continue;
          const std::uint64_t turned = transpose_bits(blocks[b]);
          for (i32 c = 0; c < 8 && c8 + c < columns_; ++c) {
            column(c8 + c, b)[static_cast<std::size_t>(r8) >> 6] |= ((turned >> (8 * c)) & 0xFF) << (r8 & 63);
          }
        }
      }
    }
  }

  const ImgPicture& cells_;
  i32 columns_;
  i32 rows_;
  std::size_t stride_;  ///< the columns and 8 spare bytes, so that a word read at any column stays inside
  std::vector<std::uint8_t> meets_;
  std::size_t column_words_;  ///< words of a column's bits: its rows, and a spare word of 0
  std::vector<std::uint64_t> column_bits_;
};

/// Slides the object from (cx, cy) toward the direction until it fits or
/// leaves the cell map.
bool try_place(LandGenerator& g, CellFits& map, const LandObject& object, const ObjectNeedWords& needs, i32 cx,
               i32 cy, std::uint8_t direction) {
  const i32 columns = g.cells.width;
  const i32 rows = g.cells.height;
  const auto set_at = [&](i32 x, i32 y) {
    set_object(g, object, x, y);
    map.read(x, y, x + object.cell_width, y + object.cell_height);
    return true;
  };
  if (cx < 0 || cy < 0 || cx + object.cell_width > columns || cy + object.cell_height > rows) return false;
  if (direction >= 2 && !needs.columns.empty()) {
    // Up or down a column: the rows it fits at are found 64 at a time,
    // from the start toward the direction (rows past the map fit nowhere).
    if (direction == 3) {
      for (i32 q0 = cy & ~63; q0 < rows; q0 += 64) {
        std::uint64_t fit = map.fitting_rows(needs, cx, q0);
        if (q0 < cy) fit &= ~std::uint64_t{0} << (cy - q0);
        if (fit != 0) return set_at(cx, q0 + std::countr_zero(fit));
      }
      return false;
    }
    for (i32 q0 = cy & ~63; q0 >= 0; q0 -= 64) {
      std::uint64_t fit = map.fitting_rows(needs, cx, q0);
      if (cy - q0 < 63) fit &= (std::uint64_t{2} << (cy - q0)) - 1;
      if (fit != 0) return set_at(cx, q0 + 63 - std::countl_zero(fit));
    }
    return false;
  }
  while (true) {
    if (cx < 0 || cy < 0 || cx + object.cell_width > columns || cy + object.cell_height > rows) return false;
    if (map.fits(needs, cx, cy, object.cell_height)) return set_at(cx, cy);
    switch (direction) {
      case 0: --cx; break;
      case 1: ++cx; break;
      case 2: --cy; break;
      default: ++cy; break;
    }
  }
}

}  // namespace

std::vector<std::string> parse_object_index(utils::ByteView text) {
  std::vector<std::string> names;
  std::size_t i = 0;
  while (names.size() < kMaxObjectWords) {
    std::string word = next_word(text, i);
    if (word.empty() || word == "!") break;
    names.push_back(std::move(word));
  }
  return names;
}

std::array<std::uint32_t, 6> parse_object_info(utils::ByteView text) {
  std::array<std::uint32_t, 6> numbers{};
  std::size_t i = 0;
  for (auto& number : numbers) {
    while (i < text.size() && is_number_gap(byte_at(text, i))) ++i;
    u32 value = 0;
    while (i < text.size() && byte_at(text, i) >= '0' && byte_at(text, i) <= '9') {
      value = value * 10 + (byte_at(text, i) - '0');
      ++i;
    }
    number = value;
  }
  return numbers;
}

std::expected<std::vector<LandObject>, ObjectListError> load_land_objects(const DirArchive& archive,
                                                                          Palette& palette) {
  const auto index = find_in_dir(archive, "index.txt");
  if (!index) return std::unexpected(object_error(ObjectListKind::no_index, {}));
  const auto index_bytes = archive.bytes_of(*index);
  if (!index_bytes) return std::unexpected(object_error(ObjectListKind::unreadable, "index.txt"));
  std::vector<LandObject> objects;
  std::uint64_t pixel_bytes = 0;
  for (const std::string& name : parse_object_index(*index_bytes)) {
    const auto info = find_in_dir(archive, name + ".inf");
    if (!info) return std::unexpected(object_error(ObjectListKind::no_info, name));
    const auto info_bytes = archive.bytes_of(*info);
    if (!info_bytes) return std::unexpected(object_error(ObjectListKind::unreadable, name));
    const auto numbers = parse_object_info(*info_bytes);
    const auto img = find_in_dir(archive, name + ".img");
    if (!img) return std::unexpected(object_error(ObjectListKind::no_picture, name));
    const auto img_bytes = archive.bytes_of(*img);
    if (!img_bytes) return std::unexpected(object_error(ObjectListKind::unreadable, name));
    auto picture = read_img(*img_bytes, palette, true, img_archive_limit);
    if (!picture) {
      return std::unexpected(
          object_error(ObjectListKind::bad_picture, name, static_cast<std::int16_t>(static_cast<int>(picture.error()) + 256)));
    }
    if (picture->picture.bits != 8) return std::unexpected(object_error(ObjectListKind::not_8_bit, name));
    if (numbers[5] > 3) return std::unexpected(object_error(ObjectListKind::bad_side, name));
    pixel_bytes += 2 * (std::uint64_t{picture->picture.height} * picture->picture.stride);
    if (pixel_bytes > kMaxObjectPixelBytes) return std::unexpected(object_error(ObjectListKind::too_many_bytes, name));
    LandObject drawn;
    drawn.name = name;
    drawn.weight = static_cast<i32>(numbers[0]);
    drawn.over_land = numbers[1] != 0;
    drawn.into_land_mask = numbers[2] != 0;
    drawn.into_solid_mask = numbers[3] != 0;
    drawn.mark_taken = numbers[4] != 0;
    drawn.side = static_cast<std::uint8_t>(numbers[5]);
    drawn.picture = std::move(picture->picture);
    finish_object(drawn);
    LandObject mirror = mirror_of(drawn);
    objects.push_back(std::move(drawn));
    objects.push_back(std::move(mirror));
  }
  return objects;
}

std::optional<ObjectCheck> check_land_objects(const std::vector<LandObject>& objects, std::int32_t cell_columns,
                                              std::int32_t cell_rows) {
  if (objects.empty()) return std::nullopt;
  std::int64_t total = 0;
  for (const LandObject& object : objects) {
    if (object.weight < 0) return ObjectCheck::bad_weight;
    total += object.weight;
    if (total > 2'147'483'647) return ObjectCheck::bad_weight;
    if (object.cell_width == cell_columns || object.cell_height == cell_rows) return ObjectCheck::fills_the_map;
  }
  if (total == 0) return ObjectCheck::zero_weight;
  return std::nullopt;
}

void place_objects(LandGenerator& g, std::int32_t count) {
  if (count == 0 || g.objects.empty()) return;
  i32 total = 0;
  for (const LandObject& object : g.objects) total = static_cast<i32>(static_cast<u32>(total) + static_cast<u32>(object.weight));
  std::vector<std::int64_t> thresholds;
  thresholds.reserve(g.objects.size());
  i32 sum = 0;
  for (const LandObject& object : g.objects) {
    sum = static_cast<i32>(static_cast<u32>(sum) + static_cast<u32>(object.weight));
    thresholds.push_back(sim::fixed_divide(sum, total));
  }
  const i32 columns = g.cells.width;
  const i32 rows = g.cells.height;
  CellFits map(g.cells);
  std::vector<ObjectNeedWords> needs;
  needs.reserve(g.objects.size());
  for (const LandObject& object : g.objects) needs.push_back(need_words(object));
  for (i32 k = 0; k < count; ++k) {
    const u32 r = short_random(g);
    const auto chosen = std::find_if(thresholds.begin(), thresholds.end(), [&](std::int64_t t) { return t > r; });
    if (chosen == thresholds.end()) continue;
    const auto index = static_cast<std::size_t>(chosen - thresholds.begin());
    const LandObject& object = g.objects[index];
    const u32 across = static_cast<u32>(columns - object.cell_width);
    const u32 down = static_cast<u32>(rows - object.cell_height);
    for (int attempt = 0; attempt < 16; ++attempt) {
      const u32 x = short_random(g);
      const u32 y = short_random(g);
      if (across == 0 || down == 0) continue;
      const auto cx = static_cast<i32>(x % across);
      const auto cy = static_cast<i32>(y % down);
      if (try_place(g, map, object, needs[index], cx, cy, object.side) ||
          try_place(g, map, object, needs[index], cx, cy, object.side ^ 1)) {
        break;
      }
    }
  }
}

}  // namespace pvr::assets
