/// @file font.cpp Reading .fnt and .fex fonts, adding glyphs, laying out and
/// drawing text.
#include "assets/text/font.h"

#include <algorithm>
#include <cstring>

#include "utils/bytes.h"

namespace pvr::assets {
namespace {

// Turns font files into glyph pixels already translated to the caller's palette, so drawing is a
// plain row copy. read_fnt builds the Font; read_fex cuts a grid of cells into boxes that
// add_fex_glyphs crops and colours through a table from fex_colours. Both add_fex_glyphs and
// add_clock_glyphs append through add_glyph, which keeps rects, pixels and sources parallel and
// points character_map at the new entry. draw places text with layout, which finds glyphs through
// glyph_of. The limit here is 255 because a map entry is one byte and 0 means no glyph.
constexpr std::size_t max_glyphs = 255;

// The order is the order of the cells in a .fex file: the character at position i takes cell i.
// The runs hold 1 + 1 + 21 + 9 + 1 + 20 + 1 + 6 = 60 characters, exactly the array's size; a
// longer run would write past it and fail to compile, a shorter one would leave NULs at the end.
constexpr std::array<char, 60> make_fex_characters() {
  std::array<char, 60> list{};
  std::size_t n = 0;
  const auto add = [&](int from, int to) {
    for (int c = from; c <= to; ++c) list[n++] = static_cast<char>(c);
  };
  add(0xBF, 0xBF);
  add(0xA1, 0xA1);
  add(0x80, 0x94);
  add(0x96, 0x9E);
  add(0xA2, 0xA2);
  add(0xA5, 0xB8);
  add(0x0A, 0x0A);
  add(0xB9, 0xBE);
  return list;
}

constexpr std::array<char, 60> fex_character_list = make_fex_characters();

// Without a NUL, find gives npos and substr keeps the whole text.
std::string_view until_nul(std::string_view text) { return text.substr(0, text.find('\0')); }

}  // namespace

// The length is passed explicitly because the array has no terminating NUL.
const std::string_view fex_characters(fex_character_list.data(), fex_character_list.size());

std::expected<Font, FontError> read_fnt(std::span<const std::byte> bytes, Palette& palette) {
  const auto data_end = utils::load_u32(bytes, 4);
  const auto colour_count = utils::load_u16(bytes, 10);
  if (!data_end || !colour_count) return std::unexpected(FontError::cut_short);
  // Pixel value 0 is reserved for black, which leaves 1 to 255 for the file's own colours in the
  // 256-entry table.
  if (*colour_count > 255) return std::unexpected(FontError::too_many_colours);
  utils::ByteReader in(bytes);
  in.seek(12);
  const auto colours = in.bytes(3 * static_cast<std::size_t>(*colour_count));
  if (!colours) return std::unexpected(FontError::cut_short);

  Font font;
  // Maps a pixel value of the file to an index in the caller's palette. Colour k of the file is
  // stored at bytes 3k - 3 to 3k - 1, as the list has no entry for value 0.
  std::array<std::uint8_t, 256> table{};
  table[0] = shared_index(palette, Rgb{0, 0, 0});
  font.palette.reserve(*colour_count);
  for (std::size_t k = 1; k <= *colour_count; ++k) {
    const Rgb colour{static_cast<std::uint8_t>((*colours)[3 * k - 3]),
                     static_cast<std::uint8_t>((*colours)[3 * k - 2]),
                     static_cast<std::uint8_t>((*colours)[3 * k - 1])};
    font.palette.push_back(colour);
    table[k] = shared_index(palette, colour);
  }

  const auto map = in.bytes(256);
  if (!map) return std::unexpected(FontError::cut_short);
  std::memcpy(font.character_map.data(), map->data(), 256);
  const auto height = in.u16();
  const auto glyph_count = in.u16();
  if (!height || !glyph_count) return std::unexpected(FontError::cut_short);
  // Height is kept as a signed 16-bit number, so a larger value would turn negative.
  if (*height > 0x7FFF) return std::unexpected(FontError::too_high);
  if (*glyph_count > 0x7FFF) return std::unexpected(FontError::too_many_glyphs);
  font.height = static_cast<std::int16_t>(*height);
  font.space_width = static_cast<std::int16_t>(font.height / 5 + 1);

  // The glyph table starts at the next multiple of 4. With one colour the position is 12 + 3 + 256
  // + 4 = 275, which rounds up to 276.
  if (!in.seek((in.position() + 3) & ~std::size_t{3})) return std::unexpected(FontError::glyph_table_cut_short);
  // Each entry takes 12 bytes: four 16-bit numbers and a 32-bit offset. This check is what lets
  // the loop below dereference its reads without testing them.
  if (in.remaining() / 12 < *glyph_count) return std::unexpected(FontError::glyph_table_cut_short);
  font.rects.reserve(*glyph_count);
  std::vector<std::uint32_t> offsets;
  offsets.reserve(*glyph_count);
  for (std::size_t i = 0; i < *glyph_count; ++i) {
    GlyphRect rect;
    rect.x = *in.u16();
    rect.top = *in.u16();
    rect.width = *in.u16();
    rect.height = *in.u16();
    font.rects.push_back(rect);
    offsets.push_back(*in.u32());
  }
  font.data_start = in.position();
  // The pixel area's length in whole 4-byte units, on signed 32-bit values
  // as the game computes it.
  const std::int32_t units =
      (static_cast<std::int32_t>(*data_end) - static_cast<std::int32_t>(font.data_start)) / 4;
  if (units <= 0) return std::unexpected(FontError::no_pixel_area);
  // Division drops a remainder of up to 3 bytes: a start of 1000 and a data end of 1010 give 2
  // units, so the area ends at 1008.
  const std::uint64_t area_end = font.data_start + 4 * static_cast<std::uint64_t>(units);
  if (area_end > bytes.size()) return std::unexpected(FontError::pixel_area_outside);

  // The whole file is kept, not just the pixels, so that data_start plus a glyph's offset still
  // indexes it; add_clock_glyphs relies on that.
  font.bytes.resize(bytes.size());
  std::memcpy(font.bytes.data(), bytes.data(), bytes.size());
  for (std::uint64_t i = font.data_start; i < area_end; ++i) {
    const std::uint8_t v = font.bytes[i];
    // Must come before the lookup: entries of the table above colour_count were never filled.
    if (v > *colour_count) return std::unexpected(FontError::pixel_above_colours);
    font.bytes[i] = table[v];
  }
  // Entries count glyphs from 1, so an entry equal to glyph_count is valid and 0 stands for a
  // character without a glyph.
  for (const std::uint8_t entry : font.character_map) {
    if (entry > *glyph_count) return std::unexpected(FontError::map_above_glyphs);
  }

  font.pixels.reserve(*glyph_count);
  font.sources.reserve(*glyph_count);
  for (std::size_t i = 0; i < *glyph_count; ++i) {
    const GlyphRect& rect = font.rects[i];
    // Keeps each glyph of the file inside the line height, the height draw checks against the
    // picture.
    if (rect.top + rect.height > font.height) return std::unexpected(FontError::glyph_below_line);
    const std::uint64_t start = font.data_start + offsets[i];
    const std::uint64_t count = std::uint64_t{rect.width} * rect.height;
    if (start + count > bytes.size()) return std::unexpected(FontError::glyph_outside);
    const auto* from = font.bytes.data() + start;
    // Copied only after the translation above, so these pixels are palette indices and not the
    // file's colour numbers.
    font.pixels.emplace_back(from, from + count);
    font.sources.push_back(GlyphSource{offsets[i], true});
  }
  font.file_glyph_count = *glyph_count;
  return font;
}

// Finds the box around the non-zero bytes of each character's cell. A cell takes height * pitch
// bytes, but its rows are height bytes apart: at height 16 the pitch is 17 and a cell is 272
// bytes, of which the first 256 are scanned. On success there is one box for each character.
std::expected<FexFont, FontError> read_fex(std::span<const std::byte> bytes, std::int16_t height,
                                           std::string_view characters) {
  characters = until_nul(characters);
  FexFont fex;
  fex.height = height;
  const std::uint64_t c = height < 0 ? 0 : static_cast<std::uint64_t>(height);
  fex.pitch = height < 16 ? c : c + 1;
  const std::uint64_t cell = c * fex.pitch;
  const std::uint64_t n = characters.size();
  // The data must reach at least one byte into the last cell, which may itself be cut short. For
  // 60 characters at height 16 that means more than 272 * 59 = 16,048 bytes.
  if (n > 0 && bytes.size() <= cell * (n - 1)) return std::unexpected(FontError::fex_cell_missing);
  const std::uint64_t kept = std::min<std::uint64_t>(bytes.size(), cell * n);
  fex.characters.assign(characters.begin(), characters.end());
  fex.bytes.resize(kept);
  std::transform(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(kept), fex.bytes.begin(),
                 [](std::byte b) { return static_cast<std::uint8_t>(b); });

  fex.rects.reserve(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    const std::uint64_t begin = i * cell;
    const std::uint64_t left = kept > begin ? std::min(cell, kept - begin) : 0;
    const std::uint64_t scan = std::min(c * c, left);
    // The minimums start at c, above any real coordinate, so the first non-zero byte replaces
    // them.
    std::uint64_t min_x = c, max_x = 0, min_y = c, max_y = 0;
    bool any = false;
    // At height 0 scan is 0, so the divisions by c are never reached.
    for (std::uint64_t k = 0; k < scan; ++k) {
      if (fex.bytes[begin + k] == 0) continue;
      const std::uint64_t x = k % c, y = k / c;
      min_x = std::min(min_x, x);
      max_x = std::max(max_x, x);
      min_y = std::min(min_y, y);
      max_y = std::max(max_y, y);
      any = true;
    }
    // A blank cell fails the whole font, since it has no box to crop to.
    if (!any) return std::unexpected(FontError::fex_cell_missing);
    fex.rects.push_back(GlyphRect{static_cast<std::uint16_t>(min_x), static_cast<std::uint16_t>(min_y),
                                  static_cast<std::uint16_t>(max_x - min_x + 1),
                                  static_cast<std::uint16_t>(max_y - min_y + 1)});
  }
  return fex;
}

// Treats a .fex byte as a brightness from black (0) to the full colour (255) and looks up the
// nearest palette entry: byte 128 with red 200 gives 128 * 200 / 255 = 100. If nearest finds
// nothing the entry is 0.
std::array<std::uint8_t, 256> fex_colours(const Palette& palette, Rgb colour) {
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const Rgb shade{static_cast<std::uint8_t>(i * colour.red / 255), static_cast<std::uint8_t>(i * colour.green / 255),
                    static_cast<std::uint8_t>(i * colour.blue / 255)};
    const auto found = palette.nearest(shade);
    table[static_cast<std::size_t>(i)] = found ? found->index : 0;
  }
  return table;
}

std::expected<void, FontError> Font::add_fex_glyphs(const FexFont& fex, const std::array<std::uint8_t, 256>& table) {
  if (fex.height != height) return std::unexpected(FontError::fex_height);
  const std::size_t n = fex.characters.size();
  // Checked for all the glyphs at once, so the font is either left unchanged or gets the full set,
  // and add_glyph can't run out of room below.
  if (rects.size() + n > max_glyphs) return std::unexpected(FontError::glyphs_full);
  const std::uint64_t c = height < 0 ? 0 : static_cast<std::uint64_t>(height);
  const std::uint64_t cell = c * fex.pitch;
  for (std::size_t i = 0; i < n && i < fex.rects.size(); ++i) {
    const GlyphRect& rect = fex.rects[i];
    std::vector<std::uint8_t> glyph(std::size_t{rect.width} * rect.height);
    for (std::uint64_t j = 0; j < rect.height; ++j) {
      for (std::uint64_t k = 0; k < rect.width; ++k) {
        // Rows of a cell are height bytes apart (not pitch).
        const std::uint64_t at = (rect.top + j) * c + i * cell + rect.x + k;
        // The last cell may be cut short; what lies past the end counts as 0. As an example of the
        // position, at height 16 cell 2 with a box at top 3, left 4 begins at 3 * 16 + 2 * 272 + 4
        // = 596.
        const std::uint8_t value = at < fex.bytes.size() ? fex.bytes[at] : 0;
        glyph[j * rect.width + k] = table[value];
      }
    }
    (void)add_glyph(rect, std::move(glyph), fex.characters[i]);
  }
  return {};
}

// Makes '.' and ';' out of the file's own ':' glyph. Every check comes before the first add_glyph,
// so an error leaves the font unchanged.
std::expected<void, FontError> Font::add_clock_glyphs(std::uint8_t background) {
  // Only glyphs read from the file qualify, because an added glyph has no pixel offset to probe.
  const auto file_glyph = [&](char c) -> std::optional<std::uint64_t> {
    const auto glyph = glyph_of(static_cast<std::uint8_t>(c));
    if (!glyph || *glyph >= sources.size() || !sources[*glyph].from_file) return std::nullopt;
    return glyph;
  };
  const auto minus = file_glyph('-');
  const auto eight = file_glyph('8');
  const auto colon = file_glyph(':');
  if (!minus || !eight || !colon) return std::unexpected(FontError::clock_glyph_missing);
  // Held by value: the first add_glyph below may reallocate rects, and the second still needs it.
  const GlyphRect rect = rects[*colon];
  if (rect.width > height) return std::unexpected(FontError::clock_colon_too_wide);
  if (rects.size() + 2 > max_glyphs) return std::unexpected(FontError::glyphs_full);
  // The sixth pixel of each glyph as the file stores it.
  const std::uint64_t p_at = data_start + sources[*minus].pixel_offset + 5;
  const std::uint64_t q_at = data_start + sources[*eight].pixel_offset + 5;
  if (p_at >= bytes.size() || q_at >= bytes.size()) return std::unexpected(FontError::clock_probe_outside);
  // read_fnt has already translated these bytes, so p and q are palette indices and can be
  // compared with the glyph's pixels.
  const std::uint8_t p = bytes[p_at];
  const std::uint8_t q = bytes[q_at];

  std::vector<std::uint8_t> dot = pixels[*colon];
  // The upper half is blanked to leave the lower dot: a colon 3 wide and 9 high loses 3 * 4 = 12
  // pixels. The minimum guards against a glyph holding fewer pixels than its box claims.
  const std::size_t upper = std::min<std::size_t>(dot.size(), std::size_t{rect.width} * (rect.height / 2));
  std::fill_n(dot.begin(), upper, background);
  std::vector<std::uint8_t> semicolon = pixels[*colon];
  // The semicolon keeps the colon's shape; only pixels of the value probed in '8' change, to the
  // value probed in '-'.
  std::replace(semicolon.begin(), semicolon.end(), q, p);
  (void)add_glyph(rect, std::move(dot), '.');
  (void)add_glyph(rect, std::move(semicolon), ';');
  return {};
}

std::expected<void, FontError> Font::add_glyph(GlyphRect rect, std::vector<std::uint8_t> glyph_pixels,
                                               std::uint8_t character) {
  if (rects.size() >= max_glyphs) return std::unexpected(FontError::glyphs_full);
  rects.push_back(rect);
  pixels.push_back(std::move(glyph_pixels));
  sources.push_back(GlyphSource{0, false});
  // The size after the push is the new glyph's number counted from 1. A glyph the character had
  // before stays in the lists, so existing indices remain valid.
  character_map[character] = static_cast<std::uint8_t>(rects.size());
  return {};
}

std::optional<std::uint64_t> Font::glyph_of(std::uint8_t character) const {
  const std::uint8_t entry = character_map[character];
  // The upper bound matters because the map can be changed apart from the glyph lists; callers
  // index rects with the result unchecked.
  if (entry == 0 || entry > rects.size()) return std::nullopt;
  return entry - 1;
}

std::optional<std::int32_t> Font::advance(std::uint8_t character) const {
  // True for 32 and also for 160, as 160 - 32 = 128 has its low seven bits clear. These get the
  // space width even when the map gives them a glyph, whereas layout would place that glyph.
  if (((character - 32) & 0x7F) == 0) return space_width;
  const auto glyph = glyph_of(character);
  if (!glyph) return std::nullopt;
  return rects[*glyph].width + 1;
}

std::int32_t Font::widest() const {
  std::int32_t widest = space_width;
  for (const GlyphRect& rect : rects) widest = std::max<std::int32_t>(widest, rect.width + 1);
  return widest;
}

// Measures and places without drawing. To the right of x it stops before limit; with right set, x
// is the exclusive right edge, the text is walked from its end and limit is ignored. Characters
// without a glyph advance by the space width. The resulting width includes the one-pixel gap after
// the last glyph placed.
TextLayout Font::layout(std::string_view text, std::int32_t x, std::int32_t limit, bool right) const {
  text = until_nul(text);
  TextLayout result;
  std::int32_t d = 0;
  const auto glyph_at = [&](std::size_t i) { return glyph_of(static_cast<std::uint8_t>(text[i])); };
  if (!right) {
    result.stop = static_cast<std::int32_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (x + d >= limit) {
        result.stop = static_cast<std::int32_t>(i);
        break;
      }
      const auto glyph = glyph_at(i);
      if (!glyph) {
        d += space_width;
        continue;
      }
      const std::int32_t w = rects[*glyph].width;
      // Keeps two columns free after the glyph: from 0, a glyph 8 wide fits a limit of 10 but not
      // 9.
      if (x + d + w + 2 > limit) {
        result.stop = static_cast<std::int32_t>(i);
        break;
      }
      result.placed.push_back(PlacedGlyph{i, *glyph, x + d});
      d += w + 1;
    }
  } else {
    // Here -1 means that everything fitted; otherwise stop is the index of the character that
    // would have begun left of 0.
    result.stop = -1;
    for (std::size_t i = text.size(); i-- > 0;) {
      const auto glyph = glyph_at(i);
      if (!glyph) {
        d += space_width;
        continue;
      }
      const std::int32_t w = rects[*glyph].width;
      // With x = 100, a last glyph 8 wide goes to 92 and d becomes 9, so one 6 wide before it goes
      // to 85, leaving column 91 empty. The glyphs are thus listed from last to first.
      const std::int32_t at = x - d - w;
      if (at < 0) {
        result.stop = static_cast<std::int32_t>(i);
        break;
      }
      result.placed.push_back(PlacedGlyph{i, *glyph, at});
      d += w + 1;
    }
  }
  result.width = d;
  return result;
}

std::expected<TextLayout, FontDrawError> Font::draw(PictureView view, std::int32_t x, std::int32_t y,
                                                    std::string_view text, bool right) const {
  // Computed in 64 bits so that height times stride can't overflow before it is compared with the
  // buffer's size.
  if (view.stride < view.width || view.width < 0 || view.height < 0 ||
      std::int64_t{view.height} * view.stride > static_cast<std::int64_t>(view.pixels.size())) {
    return std::unexpected(FontDrawError::bad_view);
  }
  // The full line height must fit below y, even if the text's glyphs are lower than that. Nothing
  // has been drawn when an error is returned.
  if (x < 0 || y < 0 || std::int64_t{y} + height > view.height) return std::unexpected(FontDrawError::bad_position);
  if (right && x > view.width) return std::unexpected(FontDrawError::right_edge);
  TextLayout placed = layout(text, x, view.width, right);
  for (const PlacedGlyph& glyph : placed.placed) {
    const GlyphRect& rect = rects[glyph.glyph];
    const std::vector<std::uint8_t>& source = pixels[glyph.glyph];
    // Glyphs added by hand may claim more than they hold or reach past the
    // picture: such rows and columns are left out.
    const std::int64_t columns = std::min<std::int64_t>(rect.width, view.width - std::int64_t{glyph.x});
    if (columns <= 0) continue;
    for (std::int64_t r = 0; r < rect.height; ++r) {
      const std::int64_t row = std::int64_t{y} + rect.top + r;
      const std::int64_t from = r * rect.width;
      // Leaving the loop is enough, as later rows lie further down the picture and further into
      // the source.
      if (row >= view.height || from + columns > static_cast<std::int64_t>(source.size())) break;
      // Every pixel is copied, background included, so a glyph's box overwrites what was beneath
      // it.
      std::memcpy(view.pixels.data() + row * view.stride + glyph.x, source.data() + from,
                  static_cast<std::size_t>(columns));
    }
  }
  return placed;
}

}  // namespace pvr::assets
