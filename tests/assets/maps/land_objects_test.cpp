/// @file land_objects_test.cpp The theme's object list, its two text
/// formats, the loaded objects' cells, the list check and the placement.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/maps/land_objects.h"
#include "assets/maps/land_picture.h"
#include "support/dir_writer.h"
#include "support/img_writer.h"
#include "support/land_theme.h"

namespace pvr::assets {
namespace {

using test::DirFile;
using test::text_bytes;

// Reads object names out of index.txt bytes and pins where a word, and the whole list, ends. An
// empty word ends the list: "!" does so, and so does a zero byte where a word would start. A zero
// byte inside a word ends that word and drops the rest up to the next gap, so "tr", zero, "ee
// bush" gives "tr" and "bush".
TEST(ObjectIndex, WordRules) {
  // A word holds at most 31 characters. The rest isn't lost but starts the next word, so 40
  // letters come back as 31 and 9.
  const std::string long_word(40, 'a');
  // The texts with a zero byte are given their length, since a plain literal would stop there. The
  // literal with \xC3 is split in two because the letters "ee" after it are hex digits and would
  // join the escape.
  const struct {
    std::string text;
    std::vector<std::string> names;
  } cases[] = {
      {"tree bush ! rock", {"tree", "bush"}},
      {"tree\tbush\r\nrock\n", {"tree", "bush", "rock"}},
      {"", {}},
      {"   \r\n", {}},
      {long_word, {std::string(31, 'a'), std::string(9, 'a')}},
      {"tr\xC3" "ee bush", {"tr", "ee", "bush"}},  // a high byte ends a word and is dropped
      {"\xE9tree bush", {"tree", "bush"}},         // where a word starts, it is dropped
      {"tree \xE9 bush", {"tree"}},                // ... and a gap after it is an empty word
      {std::string("tree !\0x bush", 13), {"tree"}},
      {std::string("tr\0ee bush", 10), {"tr", "bush"}},
      {std::string("\0tree bush", 10), {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse_object_index(text_bytes(c.text)), c.names) << c.text;
  }
  // Forty names, o0 to o39, go in and the list stops at 32, so o31 is the last one kept.
  std::string many;
  for (int i = 0; i < 40; ++i) many += "o" + std::to_string(i) + " ";
  const auto names = parse_object_index(text_bytes(many));
  ASSERT_EQ(names.size(), 32u);
  EXPECT_EQ(names.back(), "o31");
}

// The numbers of an .inf file are, in order, weight, over_land, into_land_mask, into_solid_mask,
// mark_taken and side, as LoadsDrawnAndMirroredWithTheirCells shows. Missing ones are 0 and a
// seventh is ignored. A character that is neither digit nor white space stops the reading: "7x 1"
// keeps the 7 alone, and "-3 1" gives six zeros.
TEST(ObjectInfo, SixNumbers) {
  using Six = std::array<std::uint32_t, 6>;
  const struct {
    std::string text;
    Six numbers;
  } cases[] = {
      {"5 1 0 1 0 3", {5, 1, 0, 1, 0, 3}},
      {"7x 1", {7, 0, 0, 0, 0, 0}},
      {"  12\r\n\t3\n", {12, 3, 0, 0, 0, 0}},
      {"", {0, 0, 0, 0, 0, 0}},
      {"1 2 3 4 5 6 7", {1, 2, 3, 4, 5, 6}},
      {"4294967297 1", {1, 1, 0, 0, 0, 0}},  // 32-bit words wrap
      {"-3 1", {0, 0, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(parse_object_info(text_bytes(c.text)), c.numbers) << c.text;
}

// One flat colour, so each pixel is covered unless colour 0 is asked for. The cast keeps the pixel
// count out of int, which two 16-bit sizes can overflow.
utils::Bytes picture_bytes(std::uint16_t w, std::uint16_t h, std::uint8_t colour = 9) {
  return test::land_theme_picture(w, h, std::vector<std::uint8_t>(static_cast<std::size_t>(w) * h, colour));
}

// Sends the files through the archive writer and reader first, so the loader sees them as it would
// in a theme's archive.
std::expected<std::vector<LandObject>, ObjectListError> load(const std::vector<DirFile>& files) {
  auto archive = read_dir_archive(test::write_dir_archive(files));
  EXPECT_TRUE(archive);
  Palette palette(1, 255);
  return load_land_objects(*archive, palette);
}

TEST(ObjectList, EveryFailureKind) {
  const utils::Bytes good_img = picture_bytes(8, 8);
  utils::Bytes one_bit;
  {
    // Eight pixels at one bit each fit in a single byte, which makes this a readable picture of
    // the wrong depth.
    test::ImgFixture f;
    f.format = 1;
    f.width = 8;
    f.height = 1;
    f.pixel_data = utils::Bytes(1, std::byte{0xFF});
    one_bit = test::write_img(f);
  }
  // Two pictures of 4096 x 2049 bytes, twice each, pass 32 MiB.
  const utils::Bytes big = picture_bytes(4096, 2049);
  utils::Bytes cut = good_img;
  // The file is still found in the archive, but twelve bytes are too few for the picture reader.
  cut.resize(12);
  const std::vector<DirFile> base{{"index.txt", text_bytes("tree")}};
  const auto with = [&](std::vector<DirFile> more) {
    std::vector<DirFile> files = base;
    files.insert(files.end(), more.begin(), more.end());
    return files;
  };
  // The rows follow the loader's checks: index, .inf, picture file, its reading, its depth, its
  // side, the total size. The detail holds the object's name, and is empty when there is no index
  // to take a name from.
  const struct {
    std::vector<DirFile> files;
    ObjectListKind kind;
    std::string detail;
  } cases[] = {
      {{}, ObjectListKind::no_index, ""},
      {with({}), ObjectListKind::no_info, "tree"},
      {with({{"tree.inf", text_bytes("1 0 0 0 0 3")}}), ObjectListKind::no_picture, "tree"},
      {with({{"tree.inf", text_bytes("1")}, {"tree.img", cut}}), ObjectListKind::bad_picture, "tree"},
      {with({{"tree.inf", text_bytes("1")}, {"tree.img", one_bit}}), ObjectListKind::not_8_bit, "tree"},
      {with({{"tree.inf", text_bytes("1 0 0 0 0 4")}, {"tree.img", good_img}}), ObjectListKind::bad_side, "tree"},
      // The side is refused only after the picture's own checks.
      {with({{"tree.inf", text_bytes("1 0 0 0 0 9")}, {"tree.img", one_bit}}), ObjectListKind::not_8_bit, "tree"},
      {{{"index.txt", text_bytes("tree bush")},
        {"tree.inf", text_bytes("1")},
        {"tree.img", big},
        {"bush.inf", text_bytes("1")},
        {"bush.img", big}},
       ObjectListKind::too_many_bytes,
       "bush"},
  };
  for (const auto& c : cases) {
    const auto result = load(c.files);
    ASSERT_FALSE(result) << static_cast<int>(c.kind);
    EXPECT_EQ(result.error().kind, c.kind);
    EXPECT_EQ(result.error().detail, c.detail);
  }
  const auto bad = load(with({{"tree.inf", text_bytes("1")}, {"tree.img", cut}}));
  Palette palette(1, 255);
  const auto img_error = read_img(cut, palette, true, img_archive_limit);
  ASSERT_FALSE(img_error);
  // The code carries the picture reader's own error moved up by 256. The expected value comes from
  // reading the same cut bytes directly, so it follows the reader's numbering.
  EXPECT_EQ(bad.error().code, 256 + static_cast<int>(img_error.error()));
}

TEST(ObjectList, UnreadableFilesNameTheirObject) {
  // An entry whose data lies past the archive's end: the directory says so,
  // the archive itself reads.
  for (const std::string broken : {"index.txt", "tree.inf", "tree.img"}) {
    std::vector<DirFile> files{{"index.txt", text_bytes("tree")},
                               {"tree.inf", text_bytes("1")},
                               {"tree.img", picture_bytes(8, 8)}};
    auto archive = read_dir_archive(test::write_dir_archive(files));
    ASSERT_TRUE(archive);
    for (auto& entry : archive->entries) {
      // The size is changed after the archive has been parsed, so the failure comes from fetching
      // the file and not from reading the directory.
      if (entry.name == broken) entry.data_size = 1u << 30;
    }
    Palette palette(1, 255);
    const auto result = load_land_objects(*archive, palette);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind, ObjectListKind::unreadable);
    // Without an index no object is known yet, so the file itself is named; afterwards both of an
    // object's files are reported under its name.
    EXPECT_EQ(result.error().detail, broken == "index.txt" ? "index.txt" : "tree");
  }
}

TEST(ObjectList, LoadsDrawnAndMirroredWithTheirCells) {
  // A 20 x 9 picture: full first 8 x 8 cell, a single pixel at (19, 8).
  std::vector<std::uint8_t> values(20 * 9, 0);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) values[y * 20 + x] = 9;
  }
  // x 19 and y 8 fall in cell column 2, row 1, the last of 3 x 2 cells, which that one pixel
  // covers in part.
  values[8 * 20 + 19] = 10;
  const auto result = load({{"index.txt", text_bytes("tree\nbush\n")},
                            {"tree.inf", text_bytes("5 1 0 1 0 0")},
                            {"tree.img", test::land_theme_picture(20, 9, values)},
                            {"bush.inf", text_bytes("2 0 1 0 1 3")},
                            {"bush.img", picture_bytes(8, 8)}});
  ASSERT_TRUE(result);
  // Each name in the index gives two objects, the drawn one directly followed by its mirror.
  ASSERT_EQ(result->size(), 4u);
  const LandObject& drawn = (*result)[0];
  const LandObject& mirror = (*result)[1];
  EXPECT_EQ(drawn.name, "tree");
  EXPECT_EQ(drawn.mirrored, 0u);
  EXPECT_EQ(drawn.weight, 5);
  EXPECT_TRUE(drawn.over_land);
  EXPECT_FALSE(drawn.into_land_mask);
  EXPECT_TRUE(drawn.into_solid_mask);
  EXPECT_FALSE(drawn.mark_taken);
  EXPECT_EQ(drawn.side, 0);
  EXPECT_EQ(drawn.cell_width, 3);
  EXPECT_EQ(drawn.cell_height, 2);
  // Cells are listed row by row: 2 is a full cell, 1 a partly covered one, 0 an empty one. The
  // rows here are 200 and 001.
  EXPECT_EQ(drawn.coverage, "200001");
  // Side 0: column 0 is the anchor layer (full land under covered cells),
  // column 1 the next (anything); column 2 keeps the start values.
  EXPECT_EQ(drawn.needs, "211110");
  EXPECT_EQ(mirror.mirrored, 1u);
  // Mirroring swaps left and right, so side 0 becomes side 1 and the anchor moves to the last
  // column.
  EXPECT_EQ(mirror.side, 1);
  // The full cell now spans x 12 to 19, which covers half of column 1 and half of column 2, and
  // the single pixel lands in column 0 of the second row.
  EXPECT_EQ(mirror.coverage, "011100");  // the full cell now straddles two
  // The rows are 112 and 011. Column 2 is now the anchor, so its covered upper cell needs full
  // land, while the covered lower cell of column 0 keeps its start value 0.
  EXPECT_EQ(mirror.needs, "112011");
  EXPECT_EQ(mirror.picture.pixel(19, 0), drawn.picture.pixel(0, 0));
  EXPECT_EQ(mirror.picture.pixel(0, 8), drawn.picture.pixel(19, 8));
  EXPECT_EQ((*result)[2].name, "bush");
  EXPECT_EQ((*result)[3].side, 3);  // sides 2 and 3 stay
  EXPECT_TRUE((*result)[3].mark_taken);
}

LandObject object_of_size(std::int32_t cells_wide, std::int32_t cells_high, std::int32_t weight) {
  LandObject o;
  o.weight = weight;
  o.cell_width = cells_wide;
  o.cell_height = cells_high;
  return o;
}

// The weights are summed over the list, so one zero among others passes. 2,000,000,000 and
// 200,000,000 are each valid, but their sum is beyond the 2,147,483,647 of a signed 32-bit word. A
// size is refused when it equals the map's 240 or 87 cells; 241 passes, and
// TooWideObjectIsNeverPlaced shows what becomes of it.
TEST(ObjectList, Check) {
  const struct {
    std::vector<LandObject> objects;
    std::optional<ObjectCheck> result;
  } cases[] = {
      {{}, std::nullopt},
      {{object_of_size(2, 2, 1), object_of_size(3, 3, 0)}, std::nullopt},
      {{object_of_size(2, 2, 0)}, ObjectCheck::zero_weight},
      {{object_of_size(2, 2, -1)}, ObjectCheck::bad_weight},
      {{object_of_size(2, 2, 2'000'000'000), object_of_size(2, 2, 200'000'000)}, ObjectCheck::bad_weight},
      {{object_of_size(240, 2, 1)}, ObjectCheck::fills_the_map},
      {{object_of_size(2, 87, 1)}, ObjectCheck::fills_the_map},
      {{object_of_size(241, 2, 1)}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(check_land_objects(c.objects, 240, 87), c.result);
}

/// A land 1920 x 696 whose lower half (from row 400) is full.
LandGenerator ground_land() {
  // Row 400 is the top of cell row 50, so each cell is either wholly full or wholly empty.
  LandGenerator g = make_land_generator(kLandWidth, kLandHeight, 0, 0);
  for (int y = 400; y < kLandHeight; ++y) {
    for (int x = 0; x < kLandWidth; ++x) put(g.land, x, y, 1);
  }
  // The cells are counted after the rows are drawn, so that the cell map describes this ground and
  // not the empty land.
  count_cells(g, 0, 0, kCellColumns, kCellRows);
  return g;
}

TEST(ObjectPlacement, StandingObjectsSlideDownOntoTheGround) {
  auto loaded = load({{"index.txt", text_bytes("post")},
                      {"post.inf", text_bytes("1 0 0 1 0 3")},
                      {"post.img", picture_bytes(16, 24, 9)}});
  ASSERT_TRUE(loaded);
  LandGenerator g = ground_land();
  g.objects = *loaded;
  // A fixed seed makes the tries the same on each run.
  g.seed = 42;
  place_objects(g, 5);
  // A post's bottom cell row needs full land and its top row empty land,
  // so every post ends with its foot in the ground (cell row 50 on) and
  // covers row 395 just above it.
  int placed = 0;
  for (int c = 0; c < kCellColumns; ++c) {
    // The ground has colour 1 and the post 9, so a 9 here is a post. It is 3 cells high, and with
    // its foot in cell row 50 it spans rows 384 to 407. Being 16 pixels wide it is met at two
    // steps, so placed counts cell columns, not posts.
    if (pixel(g.land, c * 8, 395) == 9) {
      ++placed;
      // The fourth number in post.inf asks for the solid mask, so the post must be drawn there as
      // well.
      EXPECT_EQ(pixel(g.solid_mask, c * 8, 395), 1);
    }
  }
  EXPECT_GT(placed, 0);
  EXPECT_EQ(pixel(g.land, 0, 100), 0);
}

TEST(ObjectPlacement, TooWideObjectIsNeverPlaced) {
  auto loaded = load({{"index.txt", text_bytes("wall")},
                      {"wall.inf", text_bytes("1 1 1 1 1 3")},
                      {"wall.img", picture_bytes(1921, 8)}});
  ASSERT_TRUE(loaded);
  EXPECT_EQ(check_land_objects(*loaded, kCellColumns, kCellRows), std::nullopt);
  LandGenerator g = ground_land();
  const auto before = g.land.pixels;
  g.objects = *loaded;
  place_objects(g, 32);
  EXPECT_TRUE(g.land.pixels == before);
}

}  // namespace
}  // namespace pvr::assets
