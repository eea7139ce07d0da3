/// @file gfx_tables_test.cpp The sprite and font tables, the sprite facts
/// loaded from them, and pictures read by name.
#include "game/art/gfx_tables.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "game/art/named_picture.h"
#include "game/art/sprite_facts.h"
#include "support/img_writer.h"
#include "support/sprite_fixtures.h"

namespace pvr::game {
namespace {

using test::archive_of;
using test::frames_sprite;
using test::write_spr;

// Walks the three tables as one list, collecting ids in a set and counting rows beside it. The
// sizes add up to 629 + 1 + 62 = 692.
TEST(SpriteTables, EveryIdOnceWithItsAlternativesAndNearestRows) {
  EXPECT_EQ(gfx_sprite_table().size(), 629u);
  EXPECT_EQ(one_sprite_table().size(), 1u);
  EXPECT_EQ(water_sprite_table().size(), 62u);
  std::set<std::uint32_t> ids;
  std::size_t rows = 0;
  std::vector<std::uint32_t> nearest;
  std::vector<std::uint32_t> alternatives;
  for (const auto table : {gfx_sprite_table(), one_sprite_table(), water_sprite_table()}) {
    for (const renderer::SpriteRow& row : table) {
      ids.insert(row.id);
      ++rows;
      EXPECT_EQ(row.frame_limit, 0);
      if (row.nearest != 0) nearest.push_back(row.id);
      if (!row.alternative.empty()) alternatives.push_back(row.id);
    }
  }
  // A set drops repeats, so equal counts mean that no id occurs twice, not even in two different
  // tables.
  EXPECT_EQ(ids.size(), rows);
  // 2 to 696 are 695 numbers; without 620, 621 and 622 that leaves 692. As the next check finds
  // just as many ids, none lies outside the range.
  for (std::uint32_t id = 2; id <= 696; ++id) EXPECT_EQ(ids.contains(id), id < 620 || id > 622) << id;
  EXPECT_EQ(ids.size(), 692u);
  EXPECT_EQ(nearest, (std::vector<std::uint32_t>{154, 155, 156, 157}));
  // These stand in table order, not sorted, so moving rows breaks the check even if their content
  // stays the same.
  EXPECT_EQ(alternatives,
            (std::vector<std::uint32_t>{691, 692, 693, 685, 686, 687, 694, 695, 696, 688, 689, 690}));

  struct Row {
    std::span<const renderer::SpriteRow> table;
    std::size_t place;
    std::uint32_t id;
    std::string_view file;
    std::string_view alternative;
  };
  // Samples the first and last row of each table and some between, so a row inserted or lost shows
  // up as a shifted place.
  const Row spread[] = {
      {gfx_sprite_table(), 0, 106, "fallout.spr", ""},
      {gfx_sprite_table(), 32, 154, "spsheep1.spr", ""},
      {gfx_sprite_table(), 80, 2, "crshairr.spr", ""},
      {gfx_sprite_table(), 627, 510, "wfall.spr", ""},
      {gfx_sprite_table(), 628, 511, "wfalldn.spr", ""},
      {one_sprite_table(), 0, 146, "wbungee.spr", ""},
      {water_sprite_table(), 0, 623, "bubble1.spr", ""},
      {water_sprite_table(), 61, 676, "aquashp2.spr", ""},
  };
  for (const Row& r : spread) {
    EXPECT_EQ(r.table[r.place].id, r.id) << r.file;
    EXPECT_EQ(r.table[r.place].file, r.file);
    EXPECT_EQ(r.table[r.place].alternative, r.alternative);
  }
  const auto wbz4 = std::ranges::find(gfx_sprite_table(), 691u, &renderer::SpriteRow::id);
  EXPECT_EQ(wbz4->file, "wbz4lnk.spr");
  EXPECT_EQ(wbz4->alternative, "wbazlnk.spr");
  const auto wbaz5d = std::ranges::find(gfx_sprite_table(), 690u, &renderer::SpriteRow::id);
  EXPECT_EQ(wbaz5d->alternative, "wbaz2d.spr");
}

TEST(FontTables, FilesColoursAndCharacters) {
  ASSERT_EQ(fnt_font_table().size(), 28u);
  EXPECT_EQ(fnt_font_table()[0].file, "smlred1.fnt");
  // Font ids start at one: the row at place 23 has id 24.
  EXPECT_EQ(fnt_font_table()[23].id, 24u);
  EXPECT_EQ(fnt_font_table()[27].file, "digiwht.fnt");
  // Fonts 1 to 8 use the first file, 9 to 16 the second and 17 to 23 the third. 0 and everything
  // from 24 up have none.
  EXPECT_EQ(fex_file_of(1), "Data\\Gfx\\FontExt\\sml2.fex");
  EXPECT_EQ(fex_file_of(16), "Data\\Gfx\\FontExt\\std2.fex");
  EXPECT_EQ(fex_file_of(23), "Data\\Gfx\\FontExt\\med2.fex");
  EXPECT_FALSE(fex_file_of(24));
  EXPECT_FALSE(fex_file_of(0));
  // By font number, at the edges of the three files.
  EXPECT_EQ(fex_font_path(8), "Data\\Gfx\\FontExt\\sml2.fex");
  EXPECT_EQ(fex_font_path(9), "Data\\Gfx\\FontExt\\std2.fex");
  EXPECT_EQ(fex_font_path(17), "Data\\Gfx\\FontExt\\med2.fex");
  for (const std::uint8_t none : {0, 24, 255}) EXPECT_FALSE(fex_font_path(none)) << int{none};
  EXPECT_EQ(fex_colour_of(1), 1);
  EXPECT_EQ(fex_colour_of(7), 9);
  EXPECT_EQ(fex_colour_of(16), 7);
  EXPECT_EQ(fex_colour_of(23), 9);
  EXPECT_FALSE(fex_colour_of(24));
  const auto chars = fex_characters();
  ASSERT_EQ(chars.size(), 60u);
  EXPECT_EQ(chars[0], 0xBF);
  EXPECT_EQ(chars[1], 0xA1);
  // Places 2 to 22 are 21 places for the 21 values 80 to 94; the next place then skips 95.
  EXPECT_EQ(chars[2], 0x80);
  EXPECT_EQ(chars[22], 0x94);
  EXPECT_EQ(chars[23], 0x96);
  EXPECT_EQ(chars[32], 0xA2);
  EXPECT_EQ(chars[52], 0xB8);
  EXPECT_EQ(chars[53], 0x0A);
  EXPECT_EQ(chars[59], 0xBE);
}

// Loads facts from small made-up archives. A sprite that no archive holds just keeps an empty
// fact, while one that is there but can't be read fails the whole load.
TEST(SpriteFacts, FillSlotsFromTheTables) {
  const auto sprites = archive_of({
      {"cdrom.spr", write_spr(frames_sprite(3, 1, 1))},
      {"wbazlnk.spr", write_spr(frames_sprite(5, 1, 1, 1))},
      {"wbungee.spr", write_spr(frames_sprite(20, 1, 1))},
      {"debris.spr", write_spr(frames_sprite(2, 1, 1))},
  });
  // The fourth argument 2 makes the frames count there and back: 4 frames give 2 * 4 - 1 = 7
  // steps.
  const auto water = archive_of({{"bubble1.spr", write_spr(frames_sprite(4, 1, 1, 2))}});
  const auto bounce = archive_of({{"wbungee.spr", write_spr(frames_sprite(20, 1, 1, 2))}});

  const auto facts = load_sprite_facts(sprites, water, nullptr, 7);
  ASSERT_TRUE(facts) << facts.error().id;
  EXPECT_EQ((*facts)[1], (SpriteFact{0, 0, 3, true}));
  // The row's own file, wbz4lnk.spr, isn't in the archive, so wbazlnk.spr is read in its place.
  EXPECT_EQ((*facts)[691], (SpriteFact{0, 1, 5, true}));  // from its alternative
  EXPECT_EQ((*facts)[436], (SpriteFact{0, 1, 5, true}));  // its own row
  EXPECT_EQ((*facts)[146].frame_steps, 20);
  EXPECT_EQ((*facts)[623], (SpriteFact{0, 0, 7, true}));
  EXPECT_FALSE((*facts)[622].present);
  EXPECT_FALSE((*facts)[620].present);
  EXPECT_FALSE((*facts)[621].present);
  EXPECT_EQ((*facts)[2], SpriteFact{});

  // With 8 as the last argument, sprite 146 counts 16 of its 20 frames. There and back that is 2 *
  // 16 - 1 = 31 steps, against 39 for all 20.
  EXPECT_EQ((*load_sprite_facts(sprites, water, nullptr, 8))[146].frame_steps, 16);
  EXPECT_EQ((*load_sprite_facts(bounce, water, nullptr, 7))[146].frame_steps, 39);
  EXPECT_EQ((*load_sprite_facts(bounce, water, nullptr, 8))[146].frame_steps, 31);
  // Slot 622 is filled only when a third archive is passed; above, with nullptr, it stayed empty.
  EXPECT_TRUE((*load_sprite_facts(sprites, water, &sprites, 8))[622].present);

  auto broken = write_spr(frames_sprite(1, 1, 1));
  // Cut to 20 bytes, the file is found but can't be read, and the error carries the id of its row.
  broken.resize(20);
  const auto bad_water = archive_of({{"grave3.spr", broken}});
  EXPECT_EQ(load_sprite_facts(sprites, bad_water, nullptr, 8).error(), SpriteFactError{630});
}

TEST(ReadNamedPicture, ReadsTheFirstNameThatIsThere) {
  const auto picture = test::write_packed_img(2, 2, {{1, 2, 3}, {4, 5, 6}}, {0, 1, 1, 0});
  const auto archive = archive_of({{"b.img", picture}, {"bad.img", utils::make_bytes({1, 2, 3})}});
  // Colours of the picture are placed in the bank from 10 on: index 1 becomes 10, while index 0
  // stays 0.
  assets::Palette bank(10, 20);
  // Names are separated by "|" and tried from the left; a.img is missing, so b.img is read.
  const auto read = read_named_picture(archive, "a.img|b.img", bank);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width, 2);
  EXPECT_EQ(read->pixel(0, 0), 0);
  EXPECT_EQ(read->pixel(1, 0), 10);
  EXPECT_FALSE(read_named_picture(archive, "a.img", bank));
  // A file that is there but malformed gives no picture, just as a missing one does.
  EXPECT_FALSE(read_named_picture(archive, "bad.img", bank));
}

}  // namespace
}  // namespace pvr::game
