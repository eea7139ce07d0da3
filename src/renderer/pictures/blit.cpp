/// @file blit.cpp Cutting a picture draw to the clip, its plan, and the CPU
/// draw of every mode.
///
/// A destination row of a cut draw reads its source bytes along an
/// arithmetic progression: base + step * j for column j, where the step is
/// +1 or -1 for upright and mirrored rows and +stride or -stride for quarter
/// turns. Offsets are formed in 64 bits from 32-bit corners, so they never
/// overflow, and the first missing byte of a row is found without a walk.
#include "renderer/pictures/blit.h"

#include <algorithm>
#include <cstring>
#include <tuple>
#include <utility>

#include "utils/byte_words.h"

namespace pvr::renderer {

namespace {

constexpr std::array<Orientation, 8> kOrientations{{
    {false, false, true, false},  // upright
    {false, true, true, false},   // mirrored left-right
    {false, false, true, true},   // mirrored top-bottom
    {false, true, true, true},    // half turn
    {true, true, false, false},   // quarter turn anticlockwise
    {true, true, false, true},    // mirrored about the anti-diagonal
    {true, false, false, false},  // mirrored about the main diagonal
    {true, false, false, true},   // quarter turn clockwise
}};

// Codes 8 to 11 repeat orientations 3 to 0, codes 12 to 15 orientations 7 to 4.
std::uint32_t orientation_index(std::uint32_t code) {
  if (code < 8) return code;
  if (code < 12) return 11 - code;
  if (code < 16) return 19 - code;
  return 0;
}

// A draw cut to a clip; w and h may come out negative for negative sizes.
struct Cut {
  Rect rect;
  std::int32_t left = 0;
  std::int32_t top = 0;
  std::int32_t right = 0;
  std::int32_t bottom = 0;
  std::int32_t w = 0;
  std::int32_t h = 0;
};

// The 32-bit sums and differences wrap as the outside game's do.
std::optional<Cut> cut_draw(const Rect& c, const PictureDraw& d) {
  if (d.width == 0 || d.height == 0) return std::nullopt;
  const std::int32_t right_edge = d.x + d.width;
  const std::int32_t bottom_edge = d.y + d.height;
  if (!(d.x < c.x1 && c.x0 < right_edge && d.y < c.y1 && c.y0 < bottom_edge)) return std::nullopt;
  Cut cut;
  cut.rect = {std::max(c.x0, d.x), std::max(c.y0, d.y), std::min(c.x1, right_edge), std::min(c.y1, bottom_edge)};
  if (cut.rect.x0 == cut.rect.x1 || cut.rect.y0 == cut.rect.y1) return std::nullopt;
  cut.left = cut.rect.x0 - d.x;
  cut.top = cut.rect.y0 - d.y;
  cut.right = right_edge - cut.rect.x1;
  cut.bottom = bottom_edge - cut.rect.y1;
  cut.w = cut.rect.x1 - cut.rect.x0;
  cut.h = cut.rect.y1 - cut.rect.y0;
  return cut;
}

// The source corner read by the cut destination, by the orientation's flags.
std::pair<std::int32_t, std::int32_t> source_corner(const Cut& cut, const PictureDraw& d, const Orientation& o) {
  const std::int32_t x_cut =
      o.x_follows_row ? (o.x_mirrored ? cut.bottom : cut.top) : (o.x_mirrored ? cut.right : cut.left);
  const std::int32_t y_cut =
      o.y_follows_row ? (o.y_mirrored ? cut.bottom : cut.top) : (o.y_mirrored ? cut.right : cut.left);
  return {d.source_x + x_cut, d.source_y + y_cut};
}

// Where the source bytes of one destination row lie: base + step * j.
struct RowWalk {
  std::int64_t base = 0;
  std::int64_t step = 0;
};

// How a cut draw reads its source: the corner, the flags and the sizes.
struct Reading {
  std::int64_t sx = 0;
  std::int64_t sy = 0;
  std::int64_t w = 0;
  std::int64_t h = 0;
  std::int64_t stride = 0;
  std::int64_t count = 0;
  Orientation o;

  // Column j of row i reads column sx + (xm ? E - t - 1 : t), t = (xr ? i : j),
  // E = (xr ? h : w), and row sy + (ym ? F - u - 1 : u), u = (yr ? i : j),
  // F = (yr ? h : w).
  RowWalk row(std::int64_t i) const {
    std::int64_t column = sx;
    std::int64_t column_step = 0;
    if (o.x_follows_row) {
      column += o.x_mirrored ? h - 1 - i : i;
    } else {
      column += o.x_mirrored ? w - 1 : 0;
      column_step = o.x_mirrored ? -1 : 1;
    }
    std::int64_t line = sy;
    std::int64_t line_step = 0;
    if (o.y_follows_row) {
      line += o.y_mirrored ? h - 1 - i : i;
    } else {
      line += o.y_mirrored ? w - 1 : 0;
      line_step = o.y_mirrored ? -1 : 1;
    }
    return {stride * line + column, column_step + stride * line_step};
  }

  bool present(std::int64_t offset) const { return offset >= 0 && offset < count; }

  // Whether every byte of the cut rectangle is there. Offsets are affine in
  // the row and the column, so the corners hold the least and the greatest.
  bool all_present() const {
    if (w <= 0 || h <= 0) return true;
    const RowWalk first = row(0);
    const RowWalk last = row(h - 1);
    return present(first.base) && present(first.base + first.step * (w - 1)) && present(last.base) &&
           present(last.base + last.step * (w - 1));
  }

  // The first column of the row whose byte is missing; w when none is.
  std::int64_t first_missing(const RowWalk& r) const {
    if (w <= 0) return w;
    if (!present(r.base)) return 0;
    std::int64_t first = w;
    if (r.step > 0) {
      first = (count - 1 - r.base) / r.step + 1;  // the first j with base + step * j >= count
    } else if (r.step < 0) {
      first = r.base / -r.step + 1;  // the first j with base + step * j < 0
    }
    return std::min(first, w);
  }
};

Reading reading_of(const PictureDraw& d, const Cut& cut, std::int32_t sx, std::int32_t sy, const Orientation& o) {
  return {sx, sy, cut.w, cut.h, d.source.stride, static_cast<std::int64_t>(d.source.bytes.size()), o};
}

BlitKind kind_of(std::uint32_t mode, std::uint32_t code, bool has_table) {
  switch (mode) {
    case 0: return BlitKind::opaque;
    case 1: return has_table && (code == 0 || code == 11) ? BlitKind::table_groups : BlitKind::non_zero;
    case 2: return BlitKind::paint_over;
    case 3: return BlitKind::paint_under;
    default: return BlitKind::cut_out;
  }
}

constexpr std::unexpected<DrawError> kMissing{DrawError::missing_source};

// chosen where the source byte is not 0, else kept: by masks, without a
// branch, since a third of a sprite's bytes are 0 in no order a branch
// predictor could follow.
inline std::uint8_t unless_zero(std::uint8_t source, std::uint8_t chosen, std::uint8_t kept) {
  const auto mask = static_cast<std::uint8_t>(-static_cast<int>(source != 0));
  return static_cast<std::uint8_t>((chosen & mask) | (kept & ~mask));
}

// Mode 1 through a table, upright: groups of four, then the last columns one by one.
std::expected<void, DrawError> draw_groups(std::uint8_t* dest, const std::uint8_t* src, const RowWalk& r,
                                           std::int64_t w, std::int64_t missing, const ColourTable& table) {
  const std::int64_t groups_end = w - w % 4;
  for (std::int64_t j = 0; j < groups_end; j += 4) {
    if (j + 4 > missing) return kMissing;
    const std::uint8_t* s = src + r.base + j;
    std::uint32_t four = 0;
    std::memcpy(&four, s, 4);
    if (four == 0) continue;
    for (int k = 0; k < 4; ++k) dest[j + k] = table[dest[j + k] * 256u + s[k]];
  }
  for (std::int64_t j = groups_end; j < w; ++j) {
    if (j >= missing) return kMissing;
    const std::uint8_t s = src[r.base + j];
    dest[j] = unless_zero(s, table[dest[j] * 256u + s], dest[j]);
  }
  return {};
}

// Mode 1 otherwise: non-zero bytes along the walk, through the table when given.
std::expected<void, DrawError> draw_non_zero(std::uint8_t* dest, const std::uint8_t* src, const RowWalk& r,
                                             std::int64_t w, std::int64_t missing, const ColourTable* table) {
  const std::int64_t n = std::min(w, missing);
  if (n > 0) {
    const std::uint8_t* s = src + r.base;
    const std::int64_t step = r.step;
    if (table == nullptr && step == 1) {
      for (std::int64_t j = 0; j < n; ++j) dest[j] = unless_zero(s[j], s[j], dest[j]);
    } else if (table == nullptr) {
      for (std::int64_t j = 0; j < n; ++j) dest[j] = unless_zero(s[step * j], s[step * j], dest[j]);
    } else {
      for (std::int64_t j = 0; j < n; ++j) {
        const std::uint8_t v = s[step * j];
        dest[j] = unless_zero(v, (*table)[dest[j] * 256u + v], dest[j]);
      }
    }
  }
  if (n < w) return kMissing;
  return {};
}

// Modes 2, 3 and 4, upright, pixel by pixel up to the first missing byte.
template <typename Rule>
std::expected<void, DrawError> draw_by_rule(std::uint8_t* dest, const std::uint8_t* src, const RowWalk& r,
                                            std::int64_t w, std::int64_t missing, Rule rule) {
  const std::int64_t n = std::min(w, missing);
  if (n > 0) {
    const std::uint8_t* s = src + r.base;
    for (std::int64_t j = 0; j < n; ++j) dest[j] = rule(dest[j], s[j]);
  }
  if (n < w) return kMissing;
  return {};
}

// Mode 1 upright without a table over a row whose bytes are all there:
// several pixels at a time, each non-zero source byte chosen over the
// destination's. The last word may overlap the one before; it is worked out
// from the destination as it was, before any store (a load of bytes just
// stored in part stalls), and choosing again over pixels already chosen
// gives the same bytes.
template <utils::ByteWord Word>
Word non_zero_over(const std::uint8_t* dest, const std::uint8_t* s) {
  const Word source = utils::load_word<Word>(s);
  return utils::choose_bytes(utils::non_zero_mask(source), source, utils::load_word<Word>(dest));
}

void copy_non_zero(std::uint8_t* dest, const std::uint8_t* s, std::int64_t w) {
  if (w >= 8) {
    const auto last = non_zero_over<std::uint64_t>(dest + w - 8, s + w - 8);
    for (std::int64_t j = 0; j + 8 < w; j += 8) utils::store_word(dest + j, non_zero_over<std::uint64_t>(dest + j, s + j));
    utils::store_word(dest + w - 8, last);
  } else if (w >= 4) {
    const auto first = non_zero_over<std::uint32_t>(dest, s);
    const auto last = non_zero_over<std::uint32_t>(dest + w - 4, s + w - 4);
    utils::store_word(dest, first);
    utils::store_word(dest + w - 4, last);
  } else {
    for (std::int64_t j = 0; j < w; ++j) dest[j] = unless_zero(s[j], s[j], dest[j]);
  }
}

// A draw whose every source byte is there. The source offsets are affine in
// the row, so each row starts a fixed distance from the one before: the rows
// are walked by offsets, with the rule picked once for the whole draw.
void draw_present(IndexedSurface& surface, const Cut& cut, const Reading& reading, const std::uint8_t* src,
                  BlitKind kind, const ColourTable* table) {
  const RowWalk first = reading.row(0);
  const std::int64_t rise = cut.h > 1 ? reading.row(1).base - first.base : 0;
  const std::int64_t w = cut.w;
  std::uint8_t* pixels = surface.pixels().data();
  const std::int64_t dest_stride = surface.stride();
  const std::int64_t dest_first = dest_stride * cut.rect.y0 + cut.rect.x0;
  const auto rows = [&](auto&& row) {
    for (std::int64_t i = 0; i < cut.h; ++i) row(pixels + dest_first + dest_stride * i, src + first.base + rise * i);
  };
  const RowWalk walk{0, first.step};
  switch (kind) {
    case BlitKind::opaque:
      rows([&](std::uint8_t* d, const std::uint8_t* s) { std::memcpy(d, s, static_cast<std::size_t>(w)); });
      break;
    case BlitKind::table_groups:
      rows([&](std::uint8_t* d, const std::uint8_t* s) { (void)draw_groups(d, s, walk, w, w, *table); });
      break;
    case BlitKind::non_zero:
      if (table == nullptr && first.step == 1) {
        rows([&](std::uint8_t* d, const std::uint8_t* s) { copy_non_zero(d, s, w); });
      } else {
        rows([&](std::uint8_t* d, const std::uint8_t* s) { (void)draw_non_zero(d, s, walk, w, w, table); });
      }
      break;
    case BlitKind::paint_over:
      rows([&](std::uint8_t* d, const std::uint8_t* s) {
        (void)draw_by_rule(d, s, walk, w, w, [](std::uint8_t p, std::uint8_t v) { return v != 0 && p != 0 ? v : p; });
      });
      break;
    case BlitKind::paint_under:
      rows([&](std::uint8_t* d, const std::uint8_t* s) {
        (void)draw_by_rule(d, s, walk, w, w, [](std::uint8_t p, std::uint8_t v) { return v != 0 && p == 0 ? v : p; });
      });
      break;
    case BlitKind::cut_out:
      rows([&](std::uint8_t* d, const std::uint8_t* s) {
        (void)draw_by_rule(d, s, walk, w, w, [](std::uint8_t p, std::uint8_t v) { return v != 0 ? std::uint8_t{0} : p; });
      });
      break;
  }
}

// Mode 5: reads the source only under non-zero destination pixels; the first
// overlap ends the walk.
std::expected<void, DrawError> overlap_test(IndexedSurface& surface, const Cut& cut, const Reading& reading,
                                            const std::uint8_t* src) {
  for (std::int64_t i = 0; i < cut.h; ++i) {
    const RowWalk r = reading.row(i);
    const auto dest = surface.row(cut.rect.x0, cut.rect.y0 + static_cast<std::int32_t>(i), cut.w);
    for (std::int64_t j = 0; j < cut.w; ++j) {
      if (dest[static_cast<std::size_t>(j)] == 0) continue;
      const std::int64_t offset = r.base + j;
      if (!reading.present(offset)) return kMissing;
      if (src[offset] != 0) return {};
    }
  }
  return {};
}

}  // namespace

Orientation orientation_of(std::uint32_t code) { return kOrientations[orientation_index(code)]; }

std::string_view draw_error_text(DrawError error) {
  switch (error) {
    case DrawError::missing_source: return "a source byte the draw needs is missing";
  }
  return "an unknown draw error";
}

std::optional<DrawPlan> plan_draw(const Rect& clip, const PictureDraw& draw) {
  const auto cut = cut_draw(clip, draw);
  if (!cut) return std::nullopt;
  const std::uint32_t mode = draw.mode & 0xFFFF;
  const std::uint32_t code = draw.mode >> 16;
  if (mode >= 5) return std::nullopt;
  DrawPlan plan;
  plan.rect = cut->rect;
  plan.kind = kind_of(mode, code, draw.table != nullptr);
  const Orientation o = orientation_of(code);
  std::tie(plan.source_x, plan.source_y) = source_corner(*cut, draw, o);
  if (cut->w < 0 || cut->h < 0) {
    // An opaque draw fails on its first row when the row has a negative
    // width; with no rows at all it draws nothing, as draw_picture does.
    if (mode != 0 || cut->h < 0) return std::nullopt;
    plan.stop = 0;
    return plan;
  }
  if (plan.kind == BlitKind::non_zero) plan.orientation = o;
  const Reading reading = reading_of(draw, *cut, plan.source_x, plan.source_y, plan.orientation);
  if (reading.all_present()) return plan;
  for (std::int64_t i = 0; i < cut->h; ++i) {
    const std::int64_t j = reading.first_missing(reading.row(i));
    if (j >= cut->w) continue;
    std::int64_t processed = j;
    if (plan.kind == BlitKind::opaque) {
      processed = 0;
    } else if (plan.kind == BlitKind::table_groups && j < cut->w - cut->w % 4) {
      processed = j - j % 4;
    }
    plan.stop = std::int64_t{cut->w} * i + processed;
    break;
  }
  return plan;
}

std::expected<void, DrawError> draw_picture(IndexedSurface& surface, const PictureDraw& draw) {
  const auto cut = cut_draw(surface.drawable(), draw);
  if (!cut) return {};
  const std::uint32_t mode = draw.mode & 0xFFFF;
  const std::uint32_t code = draw.mode >> 16;
  if (mode >= 6) return {};
  if (cut->h < 0) return {};
  if (cut->w < 0) {
    if (mode == 0) return kMissing;  // a negative width counts as missing
    return {};
  }
  const Orientation o = orientation_of(code);
  const auto [sx, sy] = source_corner(*cut, draw, o);
  const std::uint8_t* src = draw.source.bytes.data();
  if (mode == 5) return overlap_test(surface, *cut, reading_of(draw, *cut, sx, sy, Orientation{}), src);
  const BlitKind kind = kind_of(mode, code, draw.table != nullptr);
  const Reading reading = reading_of(draw, *cut, sx, sy, kind == BlitKind::non_zero ? o : Orientation{});

  const bool whole = reading.all_present();
  if (whole) {
    draw_present(surface, *cut, reading, src, kind, draw.table);
    return {};
  }
  for (std::int64_t i = 0; i < cut->h; ++i) {
    const RowWalk r = reading.row(i);
    const std::int64_t missing = reading.first_missing(r);
    std::uint8_t* dest = surface.row(cut->rect.x0, cut->rect.y0 + static_cast<std::int32_t>(i), cut->w).data();
    std::expected<void, DrawError> drawn;
    switch (kind) {
      case BlitKind::opaque:
        if (missing < cut->w) return kMissing;
        std::memcpy(dest, src + r.base, static_cast<std::size_t>(cut->w));
        break;
      case BlitKind::table_groups: drawn = draw_groups(dest, src, r, cut->w, missing, *draw.table); break;
      case BlitKind::non_zero: drawn = draw_non_zero(dest, src, r, cut->w, missing, draw.table); break;
      case BlitKind::paint_over:
        drawn = draw_by_rule(dest, src, r, cut->w, missing,
                             [](std::uint8_t p, std::uint8_t s) { return s != 0 && p != 0 ? s : p; });
        break;
      case BlitKind::paint_under:
        drawn = draw_by_rule(dest, src, r, cut->w, missing,
                             [](std::uint8_t p, std::uint8_t s) { return s != 0 && p == 0 ? s : p; });
        break;
      case BlitKind::cut_out:
        drawn = draw_by_rule(dest, src, r, cut->w, missing,
                             [](std::uint8_t p, std::uint8_t s) { return s != 0 ? std::uint8_t{0} : p; });
        break;
    }
    if (!drawn) return drawn;
  }
  return {};
}

}  // namespace pvr::renderer
