/// @file display_land.cpp The view's land: its making, its edits and its
/// dirty rectangles.
#include "renderer/match_view/display_land.h"

#include <algorithm>
#include <bit>
#include <utility>

#include "renderer/match_view/state_words.h"

namespace pvr::renderer::match_view {

namespace {

// Builds an editable copy of the land and changes it as the match goes on. The constructor copies
// the picture, the masks and the soil tiles, then draws the border over them. hear turns
// explosions and cuts into masks that apply_mask lays over the surface, the land bits and the soil
// bits together; follow_water clears rows and land_picture adds land. The three grids share one
// size, which the unchecked byte access in apply_mask relies on. Changes queue rectangles in
// dirty_ until take_dirty hands them over.
void set_pixel(IndexedSurface& surface, std::int32_t x, std::int32_t y, std::uint32_t colour) {
  surface.row(x, y, 1)[0] = static_cast<std::uint8_t>(colour);
}

/// Whether the picture's rows all lie inside its bytes.
bool rows_fit(const PictureView& p) {
  if (p.width <= 0 || p.height <= 0) return true;
  if (p.stride < p.width) return false;
  // The last row needs its width and not a full stride: 10 x 3 pixels with a stride of 12 need 2 *
  // 12 + 10 = 34 bytes. The sum is done in 64 bits so that large sizes can't overflow.
  const std::int64_t need = static_cast<std::int64_t>(p.height - 1) * p.stride + p.width;
  return need <= static_cast<std::int64_t>(p.bytes.size());
}

/// Copies the rows of a 1-bit picture into the mask, as many bytes of each
/// as both hold.
void copy_mask(BitMask& mask, const PictureView& picture) {
  if (picture.bytes.empty() || picture.stride <= 0) return;
  const std::int32_t rows = std::min(picture.height, mask.height());
  const std::int64_t n = std::min<std::int64_t>(mask.row_bytes(), picture.stride);
  for (std::int32_t y = 0; y < rows; ++y) {
    const std::int64_t from = static_cast<std::int64_t>(y) * picture.stride;
    const std::int64_t left = static_cast<std::int64_t>(picture.bytes.size()) - from;
    // A row cut short by the end of the picture is copied as far as it goes; the rows after it
    // keep the zeros the mask was made with.
    const std::int64_t k = std::min(n, left);
    if (k <= 0) break;
    std::copy_n(picture.bytes.begin() + from, k, mask.bytes().begin() + y * mask.row_bytes());
  }
}

Rect land_bounds(const IndexedSurface& s) { return {0, 0, s.width(), s.height()}; }

}  // namespace

LandRules land_rules(const sim::MatchState& state) {
  LandRules rules;
  rules.crater_clip = {static_cast<std::int32_t>(state.border_lines[0]), static_cast<std::int32_t>(state.border_lines[1]),
                       static_cast<std::int32_t>(state.border_lines[2]), static_cast<std::int32_t>(state.border_lines[3])};
  rules.indestructible = state.land.indestructible != 0;
  rules.logic_version = state.settings.logic_version();
  rules.keeps_soil = keeps_soil(state);
  rules.border = state.settings.border() != 0;
  // Two different sources: border comes from the match settings, cavern from the land's own border
  // field. draw_border draws the top band for either one.
  rules.cavern = state.land.border != 0;
  rules.water_line = state.world_water.water_line;
  return rules;
}

void apply_mask(LandEdit& edit, const MaskView& mask, std::int32_t x, std::int32_t y, MaskMode mode) {
  const Rect placed{x, y, x + mask.width, y + mask.height};
  // Everything below indexes raw bytes without a test, so this intersection is what keeps each
  // access inside the land and the mask, given land masks as large as the surface.
  const Rect visit = intersection(intersection(placed, edit.clip), land_bounds(edit.surface));
  if (visit.empty()) return;
  // Row pointers into the surface and both masks.
  std::uint8_t* const pixels = edit.surface.pixels().data();
  std::uint8_t* const land = edit.collision.bytes().data();
  std::uint8_t* const soil = edit.soil_mask.bytes().data();
  const std::int64_t stride = edit.surface.stride();
  const std::int64_t land_row = edit.collision.row_bytes();
  const std::int64_t soil_row = edit.soil_mask.row_bytes();
  const auto rim = static_cast<std::uint8_t>(edit.rim_colour);
  for (std::int32_t ly = visit.y0; ly < visit.y1; ++ly) {
    const std::uint8_t* const bits = mask.bytes.data() + static_cast<std::int64_t>(ly - y) * mask.row_bytes;
    std::uint8_t* const out = pixels + ly * stride;
    std::uint8_t* const land_bits = land + ly * land_row;
    std::uint8_t* const soil_bits = soil + ly * soil_row;
    // The tiles repeat every 256 pixels in both directions, counted from the land's corner and not
    // from the cut, so the soil of neighbouring craters joins without a seam.
    const std::uint8_t* const tiles = edit.soil_tiles.data() + (ly & 255) * 256;
    // One byte of the land's masks at a time: the mask's bits under it,
    // moved to the land byte's bit positions.
    for (std::int32_t lx = visit.x0; lx < visit.x1;) {
      // The end of the land byte that holds lx, or of the visit: from lx = 13 the step ends at 16
      // and covers 3 pixels.
      const std::int32_t end = std::min(visit.x1, (lx | 7) + 1);
      const std::int32_t n = end - lx;
      const std::int32_t mx = lx - x;
      std::uint32_t v = bits[mx >> 3];
      // The next mask byte is read only when the wanted bits reach into it; reading it regardless
      // could run past the end of the mask's last row. With x = 5 and lx = 16, mx is 11, so bits 3
      // to 7 of byte 1 and bits 0 to 2 of byte 2 are joined.
      if ((mx & 7) + n > 8) v |= static_cast<std::uint32_t>(bits[(mx >> 3) + 1]) << 8;
      const std::uint32_t m = ((v >> (mx & 7)) & ((1u << n) - 1)) << (lx & 7);
      const std::int32_t base = lx & ~7;
      const std::int32_t at = lx >> 3;
      // Advanced before the skip below, since the loop has no step of its own and would otherwise
      // stay on an empty byte forever.
      lx = end;
      if (m == 0) continue;
      switch (mode) {
        case MaskMode::cut:
          // b &= b - 1 drops the lowest set bit, so the loop runs once per set pixel. The soil
          // bits are read but not changed, so a second cut over the same place shows the same
          // soil.
          for (std::uint32_t b = m; b != 0; b &= b - 1) {
            const int k = std::countr_zero(b);
            out[base + k] = ((soil_bits[at] >> k) & 1) != 0 ? tiles[(base + k) & 255] : 0;
          }
          land_bits[at] = static_cast<std::uint8_t>(land_bits[at] & ~m);
          break;
        case MaskMode::rim:
          // Masking with the land bits keeps the rim off places already cut away, such as an older
          // crater that this one overlaps.
          for (std::uint32_t b = m & land_bits[at]; b != 0; b &= b - 1) out[base + std::countr_zero(b)] = rim;
          break;
        case MaskMode::hole:
          for (std::uint32_t b = m; b != 0; b &= b - 1) out[base + std::countr_zero(b)] = 0;
          // With the soil bit gone, a later cut here writes 0 instead of a tile. The land bit
          // stays set, so a hole has to be followed by a cut that covers it before the place stops
          // being land.
          soil_bits[at] = static_cast<std::uint8_t>(soil_bits[at] & ~m);
          break;
      }
    }
  }
}

std::optional<Rect> cut_crater(LandEdit& edit, const CraterMasks& masks, std::int32_t logic_version, bool keeps_soil,
                               std::int32_t a, std::int32_t px, std::int32_t py) {
  if (edit.indestructible) return std::nullopt;
  a = std::max(a, 0);
  // The cached discs end at radius 100, so larger craters get masks of their own, up to 200. Under
  // logic versions below 6 they are capped at 100 further down instead.
  if (a > 100 && logic_version >= 6) {
    const std::int32_t d = std::min(a, 200);
    const std::int32_t e = d + 5;
    BitMask crater(2 * e + 1, 2 * e + 1);
    BitMask rim(2 * e + 1, 2 * e + 1);
    if (!keeps_soil) {
      // The inner disc without soil has 10/13 of the radius: d = 150 gives 115. It has to be
      // applied before the cut, which reads the soil bits it clears. The larger disc drawn next
      // has the same centre and covers it, so one mask serves both.
      crater.draw_disc(true, e, e, d * 10 / 13);
      apply_mask(edit, crater.view(), px - e, py - e, MaskMode::hole);
    }
    crater.draw_disc(true, e, e, d);
    rim.draw_disc(true, e, e, e);
    // Taking the inner disc out of the outer one leaves the five-pixel ring.
    rim.draw_disc(false, e, e, d);
    apply_mask(edit, crater.view(), px - e, py - e, MaskMode::cut);
    apply_mask(edit, rim.view(), px - e, py - e, MaskMode::rim);
    return Rect{px - e, py - e, px + e + 1, py + e + 1};
  }
  a = std::min(a, 100);
  // Maps 0 to 100 onto entries 0 to 15, rounding down, so the radius can fall a little short of a:
  // 50 gives entry 7 with radius 49, while 100 gives entry 15 with radius 100.
  const auto k = static_cast<std::size_t>(a * 15 / 100);
  if (!keeps_soil && a >= 75) {
    // a is at most 100 here, so the index is at most 11 and the unchecked dereference always finds
    // an entry. At a = 75 it takes entry 8, radius 56, inside the cut's entry 11, radius 74.
    const BitMask* hole = *masks.disc(static_cast<std::size_t>(a * 15 / 130));
    const std::int32_t s = hole->width();
    apply_mask(edit, hole->view(), px - s / 2, py - s / 2, MaskMode::hole);
  }
  const BitMask* disc = *masks.disc(k);
  const BitMask* rim = *masks.rim(k);
  const std::int32_t s = disc->width();
  // The side is 2r + 11, so s / 2 is r + 5, the disc's centre. Disc and rim of one entry have the
  // same side and share the offset; the hole above has its own.
  apply_mask(edit, disc->view(), px - s / 2, py - s / 2, MaskMode::cut);
  apply_mask(edit, rim->view(), px - s / 2, py - s / 2, MaskMode::rim);
  return Rect{px - s / 2, py - s / 2, px - s / 2 + s, py - s / 2 + s};
}

std::optional<Rect> cut_with_shape(LandEdit& edit, const CutShapes& shapes, std::int32_t i, std::int32_t px,
                                   std::int32_t py) {
  const auto shape = find_cut_shape(shapes, i);
  if (!shape) return std::nullopt;
  // The anchor is the point of the shape that lands on (px, py). There is no hole step for shapes,
  // so soil shows wherever the soil mask still has it.
  const std::int32_t x = px - static_cast<std::int32_t>(shape->anchor_x);
  const std::int32_t y = py - static_cast<std::int32_t>(shape->anchor_y);
  if (!edit.indestructible) {
    apply_mask(edit, shape->mask, x, y, MaskMode::cut);
    apply_mask(edit, shape->rim, x, y, MaskMode::rim);
  }
  return Rect{x, y, x + shape->width, y + shape->height};
}

void clear_land_row(IndexedSurface& surface, BitMask& collision, std::int32_t row) {
  // Lets follow_water pass through rows outside the land, for instance when the water line starts
  // below it.
  if (row < 0 || row >= surface.height()) return;
  surface.fill_row(0, row, surface.width(), 0);
  if (row < collision.height()) {
    for (std::int32_t x = 0; x < std::min(surface.width(), collision.width()); ++x) collision.set(x, row, false);
  }
}

void draw_border_band(IndexedSurface& surface, BitMask& collision, const Rect& band,
                      const std::array<std::uint32_t, 2>& colours) {
  const Rect r = intersection(band, land_bounds(surface));
  for (std::int32_t y = r.y0; y < r.y1; ++y) {
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
      collision.set(x, y, true);
      // The stripes depend on x - y alone, so bands that overlap in a corner agree on the colour.
      // Differences from -4 to 3 take colour 0 and 4 to 11 colour 1; the shift rounds down, so the
      // stripes keep their width below zero too.
      set_pixel(surface, x, y, colours[static_cast<std::size_t>(((x - y + 4) >> 3) & 1)]);
    }
  }
}

void draw_border(IndexedSurface& surface, BitMask& collision, bool border, bool cavern,
                 const std::array<std::uint32_t, 2>& colours) {
  const std::int32_t w = surface.width();
  const std::int32_t h = surface.height();
  if (border) {
    draw_border_band(surface, collision, {0, 0, 8, h}, colours);
    draw_border_band(surface, collision, {w - 8, 0, w, h}, colours);
  }
  if (border || cavern) draw_border_band(surface, collision, {0, 0, w, 8}, colours);
  if (border) draw_border_band(surface, collision, {0, h - 8, w, h}, colours);
}

void land_picture_bits(BitMask& collision, const PictureView& picture, std::int32_t x, std::int32_t y) {
  for (std::int32_t j = 0; j < picture.height; ++j) {
    const std::int64_t ly = static_cast<std::int64_t>(y) + j;
    if (ly < 0 || ly >= collision.height()) continue;
    for (std::int32_t i = 0; i < picture.width; ++i) {
      const std::int64_t lx = static_cast<std::int64_t>(x) + i;
      if (lx < 0 || lx >= collision.width()) continue;
      // Read without a size test, which is why land_picture checks rows_fit first. Bits are only
      // added: a zero pixel leaves existing land as it is.
      if (picture.bytes[static_cast<std::size_t>(j) * static_cast<std::size_t>(picture.stride) + static_cast<std::size_t>(i)] != 0) {
        collision.set(static_cast<std::int32_t>(lx), static_cast<std::int32_t>(ly), true);
      }
    }
  }
}

DisplayLand::DisplayLand(const LandArt& art, const sim::MatchState& state)
    : DisplayLand(art, land_rules(state), state.land.cut_shapes) {}

DisplayLand::DisplayLand(const LandArt& art, const LandRules& rules,
                         const std::array<std::optional<sim::ShapeMask>, kCutShapes>& shapes)
    : surface_(std::clamp(art.land.width, 0, 0xFFFF), std::clamp(art.land.height, 0, 0xFFFF)),
      collision_(surface_.width(), surface_.height()),
      soil_mask_(surface_.width(), surface_.height()),
      rim_colour_(art.rim_colour),
      rules_(rules),
      cut_shapes_(make_cut_shapes(shapes, &damaged_)),
      water_row_(rules.water_line) {
  const std::int32_t w = surface_.width();
  const std::int32_t h = surface_.height();
  for (std::int32_t y = 0; y < h; ++y) {
    for (std::int32_t x = 0; x < w; ++x) {
      const std::int64_t at = static_cast<std::int64_t>(y) * art.land.stride + x;
      // Pixels beyond the picture's bytes are skipped, so a short picture leaves them as the new
      // surface had them.
      if (at >= 0 && at < static_cast<std::int64_t>(art.land.bytes.size())) {
        set_pixel(surface_, x, y, art.land.bytes[static_cast<std::size_t>(at)]);
      }
    }
  }
  copy_mask(collision_, art.collision_mask);
  copy_mask(soil_mask_, art.soil_mask);
  for (std::int32_t i = 0; i < 256 && i < art.soil.height; ++i) {
    for (std::int32_t j = 0; j < 256 && j < art.soil.width; ++j) {
      const std::int64_t at = static_cast<std::int64_t>(i) * art.soil.stride + j;
      if (at >= 0 && at < static_cast<std::int64_t>(art.soil.bytes.size())) {
        soil_tiles_[static_cast<std::size_t>(i * 256 + j)] = art.soil.bytes[static_cast<std::size_t>(at)];
      }
    }
  }
  // Has to come after the copies: copy_mask overwrites whole bytes and would wipe out the border's
  // land bits.
  draw_border(surface_, collision_, rules.border, rules.cavern, art.border_colours);
  dirty_.push_back({0, 0, w, h});
}

LandEdit DisplayLand::edit() {
  // Holds references into this land, so hear makes one for each event and drops it after use.
  return LandEdit{surface_, collision_, soil_mask_, soil_tiles_, rim_colour_, rules_.crater_clip, rules_.indestructible};
}

void DisplayLand::follow_water(std::int32_t water_line) {
  // From row 100 to a line of 97 this clears 99, 98 and 97, each with its own rectangle.
  while (water_line < water_row_) {
    --water_row_;
    clear_land_row(surface_, collision_, water_row_);
    dirty_.push_back({0, water_row_, surface_.width(), water_row_ + 1});
  }
  // Changes something only when the line is lower on the map than before; the rows it rises
  // through afterwards are then cleared again.
  water_row_ = water_line;
}

void DisplayLand::hear(const sim::Event& event) {
  std::optional<Rect> touched;
  if (const auto* crater = std::get_if<sim::events::ExplosionShown>(&event)) {
    LandEdit e = edit();
    touched = cut_crater(e, craters_, rules_.logic_version, rules_.keeps_soil, crater->factored_strength,
                         crater->x >> 16, crater->y >> 16);
  } else if (const auto* cut = std::get_if<sim::events::LandCut>(&event)) {
    LandEdit e = edit();
    touched = cut_with_shape(e, cut_shapes_, cut->shape, cut->x, cut->y);
  }
  if (touched) dirty_.push_back(*touched);
}

std::expected<void, DrawError> DisplayLand::land_picture(const PictureView& picture, std::int32_t px,
                                                         std::int32_t py) {
  // Tested before anything is written, because the bits below are read unchecked and a refused
  // picture must leave the land as it was.
  if (!rows_fit(picture)) return std::unexpected(DrawError::missing_source);
  // The halves round down: a picture 5 wide at px = 10 covers the columns 8 to 12.
  const std::int32_t x = px - picture.width / 2;
  const std::int32_t y = py - picture.height / 2;
  land_picture_bits(collision_, picture, x, y);
  PictureDraw draw;
  draw.x = x;
  draw.y = y;
  draw.width = picture.width;
  draw.height = picture.height;
  draw.source = picture;
  // The same rule land_picture_bits uses, so the pixels drawn are the ones that become land.
  draw.mode = draw_mode(DrawMode::non_zero);
  if (auto drawn = draw_picture(surface_, draw); !drawn) return drawn;
  dirty_.push_back({x, y, x + picture.width, y + picture.height});
  return {};
}

CollisionView DisplayLand::collision_view() const {
  // The bytes are seen in place: later edits show through, and the view must not outlive this
  // land.
  return {collision_.bytes(), static_cast<std::int32_t>(collision_.row_bytes()), collision_.width(),
          collision_.height()};
}

// Empties the list as it hands it over, so each rectangle is given out once. They are neither
// merged nor trimmed to the land, so they can overlap or reach outside it.
std::vector<Rect> DisplayLand::take_dirty() { return std::exchange(dirty_, {}); }

}  // namespace pvr::renderer::match_view
