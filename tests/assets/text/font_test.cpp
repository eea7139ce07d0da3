/// @file font_test.cpp Reading .fnt and .fex fonts, clock glyphs, layout and drawing.
#include "assets/text/font.h"

#include <gtest/gtest.h>

#include "support/font_writer.h"

namespace pvr::assets {
namespace {

using test::FntFixture;
using utils::make_bytes;

// Reads the fixture against a throwaway palette. A failed read is recorded as a test failure but
// returns an empty Font, so the caller goes on and must not assume any glyphs.
Font read(const FntFixture& fixture) {
  Palette palette(1, 255);
  auto font = read_fnt(test::write_fnt(fixture), palette);
  EXPECT_TRUE(font);
  return font ? std::move(*font) : Font{};
}

TEST(ReadFnt, GlyphsInSharedIndices) {
  FntFixture fixture = test::simple_fnt(12, {{'A', 3}, {'B', 2}});
  Palette palette(1, 255);
  // Asking for green first claims index 1, so the file's colours can't simply keep their own
  // numbers. The pixel checks below would miss a skipped translation if the two numberings ran
  // side by side.
  palette.index_of(Rgb{0, 255, 0});  // colour 2 is index 1
  const auto font = read_fnt(test::write_fnt(fixture), palette);
  ASSERT_TRUE(font);
  EXPECT_EQ(font->height, 12);
  EXPECT_EQ(font->space_width, 3);
  EXPECT_EQ(font->file_glyph_count, 2u);
  // Only the two listed colours are kept here. Colour 0 is the implicit black, so pixel value 1
  // means entry 0 and value 2 means entry 1.
  EXPECT_EQ(font->palette, (std::vector<Rgb>{{255, 0, 0}, {0, 255, 0}}));
  EXPECT_EQ(font->data_start % 4, 0u);
  // Glyph indices count from 0, while the file's character map holds the index plus 1 and uses 0
  // for a character with no glyph.
  EXPECT_EQ(font->glyph_of('B'), 1u);
  EXPECT_EQ(font->glyph_of('C'), std::nullopt);
  EXPECT_EQ(font->rects[0], (GlyphRect{0, 0, 3, 12}));
  // 3 columns by 12 rows, stored without row padding; 'B' therefore starts at offset 36.
  ASSERT_EQ(font->pixels[0].size(), 36u);
  // Colour 0 is black (index 2, after colour 2's index 1), colour 1 index 3.
  EXPECT_EQ(font->pixels[0][0], 3);
  EXPECT_EQ(font->pixels[0][1], 1);
  EXPECT_TRUE(font->sources[1].from_file);
  EXPECT_EQ(font->sources[1].pixel_offset, 36u);
  // An advance is the glyph's width plus one column: 3 + 1.
  EXPECT_EQ(font->advance('A'), 4);
  EXPECT_EQ(font->advance('C'), std::nullopt);
  EXPECT_EQ(font->widest(), 4);
  // With no glyphs at all the read still succeeds, and the space width follows the height: 3 for
  // height 12, 1 for height 4.
  EXPECT_EQ(read(test::simple_fnt(4, {})).space_width, 1);
}

TEST(ReadFnt, Errors) {
  // Each case starts from a fresh valid fixture and breaks one thing, so the expected error can't
  // come from an earlier change.
  const auto with = [](auto change) {
    FntFixture fixture = test::simple_fnt(6, {{'A', 2}, {'B', 1}});
    change(fixture);
    return test::write_fnt(fixture);
  };
  const auto cut = [](utils::Bytes b, std::size_t n) {
    b.resize(n);
    return b;
  };
  const auto good = with([](FntFixture&) {});
  // 2 colours: the map at 18, height at 274, glyph count at 276, records at 280.
  struct Case {
    const char* what;
    utils::Bytes file;
    FontError error;
  };
  // The colour count is the 16-bit value at offset 10. These three files are patched after
  // writing, which leaves the rest of the layout as it was for 2 colours.
  auto count_256 = good;
  utils::store_u16(count_256, 10, 256);
  auto height_big = good;
  utils::store_u16(height_big, 274, 0x8000);
  auto glyphs_big = good;
  utils::store_u16(glyphs_big, 276, 0x8000);
  // The first five cuts each stop one byte short of what the reader needs next: 12 for the count,
  // 18 for the colours, 274 for the map, 278 for the glyph count, 280 for the aligned record
  // start. The cut at 300 leaves 20 bytes for two glyph records.
  const Case cases[] = {
      {"no colour count", cut(good, 11), FontError::cut_short},
      {"256 colours", count_256, FontError::too_many_colours},
      {"colours cut", cut(good, 17), FontError::cut_short},
      {"map cut", cut(good, 273), FontError::cut_short},
      {"no glyph count", cut(good, 277), FontError::cut_short},
      {"height above 0x7FFF", height_big, FontError::too_high},
      {"glyph count above 0x7FFF", glyphs_big, FontError::too_many_glyphs},
      {"aligned start past the end", cut(good, 279), FontError::glyph_table_cut_short},
      {"glyph record cut", cut(good, 300), FontError::glyph_table_cut_short},
      {"data end 3 past the start", with([](FntFixture& s) { s.data_end_from_start = 3; }), FontError::no_pixel_area},
      {"pixel area past the file", with([](FntFixture& s) { s.data_end_from_start = 100; }),
       FontError::pixel_area_outside},
      {"pixel above the colours", with([](FntFixture& s) { s.pixel_data[0] = std::byte{3}; }),
       FontError::pixel_above_colours},
      {"map names glyph g + 1", with([](FntFixture& s) { s.character_map['Z'] = 3; }), FontError::map_above_glyphs},
      {"glyph past the file", with([](FntFixture& s) { s.glyphs[1].pixel_offset = 15; }), FontError::glyph_outside},
      {"glyph below the line", with([](FntFixture& s) { s.glyphs[1].top = 1; }), FontError::glyph_below_line},
  };
  for (const Case& c : cases) {
    Palette palette(1, 255);
    const auto font = read_fnt(c.file, palette);
    ASSERT_FALSE(font) << c.what;
    EXPECT_EQ(font.error(), c.error) << c.what;
  }
  Palette palette(1, 255);
  // The accepted side of two limits above. Map value 2 names the last of two glyphs, where 3 is
  // refused.
  EXPECT_TRUE(read_fnt(with([](FntFixture& s) { s.character_map['Z'] = 2; }), palette));
  // 'B' is 1 by 6 pixels, so from offset 14 it ends at 20 and is accepted; from 15 it would end at
  // 21 and is refused.
  EXPECT_TRUE(read_fnt(with([](FntFixture& s) { s.glyphs[1].pixel_offset = 14; }), palette));
}

TEST(Font, AdvanceOfSpacesAndLayout) {
  // Character 160 gets a glyph 9 wide on purpose: its advance must still be the space width, 3,
  // and not 9 + 1.
  Font font = read(test::simple_fnt(12, {{'a', 8}, {'b', 1}, {'c', 4}, {'d', 5}, {char(160), 9}}));
  EXPECT_EQ(font.advance(160), 3);
  EXPECT_EQ(font.advance(32), 3);
  EXPECT_EQ(font.advance('a'), 9);

  // 'a' needs 0 + 8 + 2 = 10 columns and just fits. 'b' would start at 9 and need 12, so layout
  // stops at its index, 1, and the width counts only the advance of 'a'.
  auto left = font.layout("ab", 0, 10, false);
  EXPECT_EQ(left.placed, (std::vector<PlacedGlyph>{{0, 0, 0}}));
  EXPECT_EQ(left.stop, 1);
  EXPECT_EQ(left.width, 9);
  // A glyph needs 2 columns past its width: 8 wide doesn't fit a limit of 9.
  left = font.layout("a", 0, 9, false);
  EXPECT_TRUE(left.placed.empty());
  EXPECT_EQ(left.stop, 0);
  // The explicit length keeps the zero byte inside the string; layout ends there, at index 3, and
  // never reaches the 'a'.
  left = font.layout(std::string("b b\0a", 5), 2, 100, false);
  // A placed glyph is its character index, glyph index and x. The second 'b' starts at 2 + 2 for
  // the first one's advance + 3 for the space.
  EXPECT_EQ(left.placed, (std::vector<PlacedGlyph>{{0, 1, 2}, {2, 1, 2 + 2 + 3}}));
  EXPECT_EQ(left.stop, 3);
  EXPECT_EQ(left.width, 7);
  // A character without a glyph past the limit stops layout too.
  EXPECT_EQ(font.layout("b b", 0, 4, false).stop, 2);

  // Right-aligned text is laid out from its last character back. 'd' is 5 wide and starts at 10 -
  // 5 = 5; its advance of 6 moves the edge to 4, so 'c' starts at 4 - 4 = 0.
  auto right = font.layout("cd", 10, 0, true);
  EXPECT_EQ(right.placed, (std::vector<PlacedGlyph>{{1, 3, 5}, {0, 2, 0}}));
  // Going backwards, -1 means that every character was handled; 0 would mean the first one was
  // left out.
  EXPECT_EQ(right.stop, -1);
  EXPECT_EQ(right.width, 11);
  // After 'd' and one 'c' the edge is at 4 - 5 = -1, left of the limit 0, so the first 'c' is not
  // placed.
  right = font.layout("ccd", 10, 0, true);
  EXPECT_EQ(right.stop, 0);
  EXPECT_EQ(right.placed.size(), 2u);
}

TEST(Font, DrawCopiesRowsOpaque) {
  FntFixture fixture = test::simple_fnt(3, {{'a', 2}});
  fixture.glyphs[0].top = 1;
  fixture.glyphs[0].height = 2;
  Font font = read(fixture);
  // The filler 0xEE shows which pixels were left alone.
  std::vector<std::uint8_t> pixels(5 * 4, 0xEE);
  const PictureView view{pixels, 5, 5, 4};
  const auto drawn = font.draw(view, 1, 1, "a", false);
  ASSERT_TRUE(drawn);
  ASSERT_EQ(drawn->placed.size(), 1u);
  const auto g = font.pixels[0];
  // Rows 2 and 3 of the picture (y 1 + top 1), columns 1 and 2.
  EXPECT_EQ(pixels[0 * 5 + 1], 0xEE);
  EXPECT_EQ(pixels[1 * 5 + 1], 0xEE);
  EXPECT_EQ(pixels[2 * 5 + 1], g[0]);
  EXPECT_EQ(pixels[2 * 5 + 2], g[1]);
  EXPECT_EQ(pixels[3 * 5 + 1], g[2]);
  EXPECT_EQ(pixels[3 * 5 + 3], 0xEE);
  // Right-aligned at the picture's right edge: columns 3 and 4.
  ASSERT_TRUE(font.draw(view, 5, 1, "a", true));
  EXPECT_EQ(pixels[3 * 5 + 3], g[2]);
  EXPECT_EQ(pixels[3 * 5 + 4], g[3]);

  // View numbers are pitch, width, height. Refused here are a pitch of 3 below a width of 5, 5
  // rows of 5 bytes in a 20-byte buffer, and a negative width.
  EXPECT_EQ(font.draw(PictureView{pixels, 3, 5, 4}, 0, 0, "a", false).error(), FontDrawError::bad_view);
  EXPECT_EQ(font.draw(PictureView{pixels, 5, 5, 5}, 0, 0, "a", false).error(), FontDrawError::bad_view);
  EXPECT_EQ(font.draw(PictureView{pixels, 5, -1, 4}, 0, 0, "a", false).error(), FontDrawError::bad_view);
  EXPECT_EQ(font.draw(view, -1, 0, "a", false).error(), FontDrawError::bad_position);
  // The whole line must fit: y 2 plus font height 3 is 5, past the 4 rows.
  EXPECT_EQ(font.draw(view, 0, 2, "a", false).error(), FontDrawError::bad_position);
  EXPECT_EQ(font.draw(view, 6, 0, "a", true).error(), FontDrawError::right_edge);
}

TEST(Font, DrawLeavesOutHandMadeGlyphsThatReachPastThePicture) {
  Font font = read(test::simple_fnt(2, {{'a', 1}}));
  // The rectangle claims 2 by 5 pixels, but only 4 are supplied, and top 1 leaves room for one row
  // in a picture 2 high. Adding it succeeds, so drawing has to do the limiting.
  ASSERT_TRUE(font.add_glyph(GlyphRect{0, 1, 2, 5}, std::vector<std::uint8_t>(4, 7), 'z'));
  std::vector<std::uint8_t> pixels(4 * 2, 0);
  const auto drawn = font.draw(PictureView{pixels, 4, 4, 2}, 0, 0, "z", false);
  ASSERT_TRUE(drawn);
  EXPECT_EQ(pixels, (std::vector<std::uint8_t>{0, 0, 0, 0, 7, 7, 0, 0}));
}

TEST(ReadFex, CellsAndBoundingBoxes) {
  // Height 3, pitch 3: two cells of 9 bytes.
  const auto file = test::write_fex(3, {make_bytes({0, 0, 0, 0, 5, 0, 0, 0, 9}), make_bytes({1})});
  // The character list ends at the zero byte, so 'z' asks for no third cell.
  const auto fex = read_fex(file, 3, std::string("xy\0z", 4));
  ASSERT_TRUE(fex);
  EXPECT_EQ(fex->pitch, 3u);
  EXPECT_EQ(fex->characters, (std::vector<std::uint8_t>{'x', 'y'}));
  // Each box encloses the cell's nonzero bytes. In the first cell, byte 4 is row 1, column 1 and
  // byte 8 is row 2, column 2, which gives a 2 by 2 box at (1, 1).
  EXPECT_EQ(fex->rects, (std::vector<GlyphRect>{{1, 1, 2, 2}, {0, 0, 1, 1}}));
  EXPECT_EQ(fex->bytes.size(), 18u);

  // A cell beyond the end of the file and a cell with only zero bytes give the same error.
  EXPECT_EQ(read_fex(file, 3, "xyz").error(), FontError::fex_cell_missing);
  EXPECT_EQ(read_fex(test::write_fex(3, {make_bytes({1}), make_bytes({0})}), 3, "xy").error(),
            FontError::fex_cell_missing);
  // One byte into the last cell is enough to read it (its bytes past the end are empty).
  auto cut = file;
  cut.resize(10);
  EXPECT_EQ(read_fex(cut, 3, "xy")->rects[1], (GlyphRect{0, 0, 1, 1}));

  // Height 16: pitch 17, cells 272 bytes apart, only their first 256 scanned.
  utils::Bytes cell(272, std::byte{0});
  // Byte 256 is the first one not scanned, so this cell counts as empty although it holds a
  // nonzero byte.
  cell[256] = std::byte{9};
  const auto tall = test::write_fex(16, {make_bytes({0, 4}), cell});
  ASSERT_EQ(tall.size(), 544u);
  EXPECT_EQ(read_fex(tall, 16, "a").value().rects[0], (GlyphRect{1, 0, 1, 1}));
  EXPECT_EQ(read_fex(tall, 16, "ab").error(), FontError::fex_cell_missing);
}

TEST(Font, AddsFexGlyphs) {
  Palette palette(1, 255);
  auto font = read_fnt(test::write_fnt(test::simple_fnt(3, {{'a', 1}})), palette);
  ASSERT_TRUE(font);
  const auto table = fex_colours(palette, Rgb{255, 0, 0});
  // Brightness 255 of red is the font's red (its colour 1).
  EXPECT_EQ(table[255], *palette.index_of(Rgb{255, 0, 0}));
  EXPECT_EQ(table[0], *palette.index_of(Rgb{0, 0, 0}));
  // The nonzero bytes span rows 1 to 2 and columns 1 to 2. The zero at row 1, column 2 lies inside
  // that box, so it becomes table[0] in the glyph and not a gap.
  const auto fex = read_fex(test::write_fex(3, {make_bytes({0, 0, 0, 0, 255, 0, 0, 255, 255})}), 3, "\xBF");
  ASSERT_TRUE(fex);
  ASSERT_TRUE(font->add_fex_glyphs(*fex, table));
  const auto glyph = font->glyph_of(0xBF);
  ASSERT_EQ(glyph, 1u);
  EXPECT_EQ(font->rects[1], (GlyphRect{1, 1, 2, 2}));
  EXPECT_FALSE(font->sources[1].from_file);
  EXPECT_EQ(font->pixels[1], (std::vector<std::uint8_t>{table[255], table[0], table[255], table[255]}));

  const auto other_height = read_fex(test::write_fex(2, {make_bytes({1})}), 2, "x");
  EXPECT_EQ(font->add_fex_glyphs(*other_height, table).error(), FontError::fex_height);
  // 60 characters on a font with 196 glyphs would make 256.
  while (font->rects.size() < 196) ASSERT_TRUE(font->add_glyph({}, {}, 'q'));
  // 196 + 60 = 256 is one more glyph than a font may hold.
  std::vector<utils::Bytes> cells(60, make_bytes({1}));
  const auto full = read_fex(test::write_fex(3, cells), 3, fex_characters);
  ASSERT_TRUE(full);
  EXPECT_EQ(fex_characters.size(), 60u);
  EXPECT_EQ(font->add_fex_glyphs(*full, table).error(), FontError::glyphs_full);
  // The refusal comes before anything is added; the font does not end up with part of the set.
  EXPECT_EQ(font->rects.size(), 196u);
}

TEST(Font, ClockGlyphs) {
  // '-', '8' and ':' of height 5; ':' is 2 wide, its upper half 2 rows.
  FntFixture fixture = test::simple_fnt(5, {{'-', 2}, {'8', 2}, {':', 2}});
  Palette palette(1, 255);
  auto font = read_fnt(test::write_fnt(fixture), palette);
  ASSERT_TRUE(font);
  // The two probe pixels lie 5 bytes after the start of '-' and '8' in the font's file bytes.
  // Making ';' from ':' replaces the value found in '8' with the one found in '-'.
  const std::uint8_t p = font->bytes[font->data_start + font->sources[0].pixel_offset + 5];
  const std::uint8_t q = font->bytes[font->data_start + font->sources[1].pixel_offset + 5];
  // With equal probes the replacement would change nothing, and the check of ';' would prove
  // nothing.
  ASSERT_NE(p, q);
  const auto colon = font->pixels[2];
  ASSERT_TRUE(font->add_clock_glyphs(0x77));
  const auto dot = font->pixels[*font->glyph_of('.')];
  const auto semicolon = font->pixels[*font->glyph_of(';')];
  EXPECT_EQ(font->glyph_of('.'), 3u);
  EXPECT_EQ(font->glyph_of(';'), 4u);
  EXPECT_EQ(font->rects[3], font->rects[2]);
  // Half of 5 rows rounds down to 2, and 2 rows of 2 columns make the first 4 pixels, which '.'
  // fills with the given colour. The rest stays as in ':'.
  for (std::size_t i = 0; i < colon.size(); ++i) {
    EXPECT_EQ(dot[i], i < 4 ? 0x77 : colon[i]) << i;
    EXPECT_EQ(semicolon[i], colon[i] == q ? p : colon[i]) << i;
  }

  // A ':' not from the file, a missing glyph, a ':' wider than the height.
  Font made = read(fixture);
  // Adding a glyph for a character that already has one redirects the character, so ':' now leads
  // to a glyph without file data.
  ASSERT_TRUE(made.add_glyph(GlyphRect{0, 0, 1, 1}, {1}, ':'));
  EXPECT_EQ(made.add_clock_glyphs(0).error(), FontError::clock_glyph_missing);
  EXPECT_EQ(read(test::simple_fnt(4, {{'-', 2}, {':', 2}})).add_clock_glyphs(0).error(),
            FontError::clock_glyph_missing);
  Font wide = read(test::simple_fnt(4, {{'-', 2}, {'8', 2}, {':', 5}}));
  EXPECT_EQ(wide.add_clock_glyphs(0).error(), FontError::clock_colon_too_wide);
  // A probe pixel past the file: '-' of one pixel at the very end.
  FntFixture edge = test::simple_fnt(4, {{'8', 2}, {':', 2}});
  // The map stores index plus 1, so 3 names the glyph appended below as the third.
  edge.character_map['-'] = 3;
  // The probe lands 5 bytes after this offset, which is 3 past the end of the pixel data.
  edge.glyphs.push_back({0, 0, 0, 0, static_cast<std::uint32_t>(edge.pixel_data.size() - 2)});
  Font probe = read(edge);
  EXPECT_EQ(probe.add_clock_glyphs(0).error(), FontError::clock_probe_outside);
  // A failed call leaves the font with its three glyphs; neither '.' nor ';' is added.
  EXPECT_EQ(probe.rects.size(), 3u);
}

}  // namespace
}  // namespace pvr::assets
