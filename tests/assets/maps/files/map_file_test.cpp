/// @file map_file_test.cpp Map files of each kind, theme numbering, the
/// logic version a map needs, rolled levels and hole tables.
#include "assets/maps/files/map_file.h"

#include <gtest/gtest.h>

#include "support/drawn_map_writer.h"
#include "support/map_file_writer.h"
#include "support/temp_dir.h"

namespace pvr::assets {
namespace {

// These values pass the reader's range checks as long as the theme code does, so a test can make
// one field wrong at a time. The 18 spawn places are what a seeded file, which doesn't store them,
// reads back with.
LevelInfo level_of(std::uint32_t theme_code) {
  return {.land_seed = 7, .object_seed = 8, .cavern = 0, .shape = 2, .border = 1, .objects_percent = 60,
          .bridges_percent = 20, .water_level = 10, .theme_code = theme_code, .last_field = 0,
          .spawn_places = 18};
}

// The layout is 4 bytes of kind, 40 of level and then the drawing, whose own header starts at byte
// 44. The four zero bytes stand in the place of the drawing's code stream; the tests below look at
// the header and the raw bytes, not at decoded pixels.
utils::Bytes valid_drawn_file() {
  return test::drawn_map_file_of(level_of(3), test::drawn_map_file(1920, 696, utils::make_bytes({0, 0, 0, 0})));
}

PngPicture picture_of(std::uint32_t width, std::uint32_t height, std::uint16_t colours) {
  PngPicture picture;
  picture.width = width;
  picture.height = height;
  picture.colour_count = colours;
  for (std::uint16_t i = 1; i < colours; ++i) picture.palette[i] = {static_cast<std::uint8_t>(i), 9, 9};
  picture.pixels.assign(static_cast<std::size_t>(width) * height, 0);
  // The pixels run through the colours in turn, 0 to colours - 1, so colours must be at least 1
  // for the remainder to be defined.
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i % colours);
  return picture;
}

// If the file is read after all, the expectation records the failure and no_kind is returned,
// because error() may not be asked of a result that holds a value. A caller that wants no_kind
// therefore still fails.
MapFileErrorCode code_of(const utils::Bytes& bytes) {
  const auto file = read_map_file(bytes);
  EXPECT_FALSE(file.has_value());
  return file ? MapFileErrorCode::no_kind : file.error().code;
}

TEST(MapFile, RefusesShortAndUnknownFiles) {
  // Three bytes are one too few for the 32-bit kind.
  EXPECT_EQ(code_of(utils::make_bytes({2, 0, 0})), MapFileErrorCode::no_kind);
  auto seeded = write_seeded_map(level_of(3));
  ASSERT_EQ(seeded.size(), 44u);
  EXPECT_EQ(code_of(utils::Bytes(seeded.begin(), seeded.end() - 1)), MapFileErrorCode::no_level);
  auto seven = seeded;
  utils::store_u32(seven, 0, 7);
  EXPECT_EQ(code_of(seven), MapFileErrorCode::unknown_kind);
  // The length is checked before the kind: the same unknown kind 7 gives no_level once the file is
  // 43 bytes long.
  EXPECT_EQ(code_of(utils::Bytes(seven.begin(), seven.end() - 1)), MapFileErrorCode::no_level);
}

TEST(MapFile, SeededFileReadsBackWithDefaultSpawnPlaces) {
  auto bytes = write_seeded_map(level_of(0xFFFF0005));
  // In a level chunk a byte after the 40 fixed ones would be the spawn place count, here 153. A
  // seeded file must not take it so, and the level compared below still has 18.
  bytes.push_back(std::byte{0x99});  // ignored
  const auto file = read_map_file(bytes);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->kind, 2u);
  EXPECT_EQ(file->level, level_of(0xFFFF0005));
  EXPECT_FALSE(file->picture.has_value());
  EXPECT_TRUE(file->drawn.empty());
}

TEST(MapFile, DrawnHeaderChecksEachField) {
  const auto good = valid_drawn_file();
  const auto file = read_map_file(good);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->level, level_of(3));
  // The drawing is handed on as its raw bytes, header included.
  EXPECT_EQ(file->drawn, utils::Bytes(good.begin() + 44, good.end()));

  struct Case {
    std::size_t offset;
    std::uint32_t value;
    int width;  // 2 or 4 bytes
    std::optional<MapFileErrorCode> code;
  };
  // Each row spoils one field of the valid header. The magic 0x49525441 is stored as "ATRI", so
  // its first letter alone is wrong. The value 65 is 1 with bit 6 added. The fields at 58 and 60
  // have to be equal, so changing the first by itself is refused.
  const Case cases[] = {
      {44, 0x49525441, 4, MapFileErrorCode::drawn_no_magic},
      {48, 65, 4, std::nullopt},  // bit 6 is allowed
      {48, 2, 4, MapFileErrorCode::drawn_bad_size},
      {52, 2, 2, MapFileErrorCode::drawn_bad_size},
      {54, 1919, 2, MapFileErrorCode::drawn_bad_size},
      {56, 697, 2, MapFileErrorCode::drawn_bad_size},
      {58, 5, 2, MapFileErrorCode::drawn_bad_fields},
      {62, 3, 2, MapFileErrorCode::drawn_bad_fields},
      {64, 1, 4, MapFileErrorCode::drawn_bad_fields},
      {68, 0x1FFFFFF, 4, MapFileErrorCode::drawn_bad_fields},
  };
  for (const Case& c : cases) {
    auto bytes = good;
    // The width has to match the field: a 4-byte store at 58 would also overwrite its partner at
    // 60.
    if (c.width == 4) utils::store_u32(bytes, c.offset, c.value);
    else utils::store_u16(bytes, c.offset, static_cast<std::uint16_t>(c.value));
    EXPECT_EQ(check_drawn_map_header(bytes), c.code) << c.offset;
  }
  // Both of the pair changed alike is still valid.
  auto pair = good;
  utils::store_u16(pair, 58, 9);
  utils::store_u16(pair, 60, 9);
  EXPECT_EQ(check_drawn_map_header(pair), std::nullopt);
  // The drawing's header takes 28 bytes, so 44 + 28 = 72 is the least length and 71 is one short.
  EXPECT_EQ(code_of(utils::Bytes(good.begin(), good.begin() + 71)), MapFileErrorCode::drawn_header_short);
}

TEST(MapFile, LevelValuesOutOfRange) {
  struct Case {
    std::uint32_t theme;
    std::uint32_t last_field;
    std::optional<LevelRangeError> error;
  };
  // The upper 16 bits of the code are the group as a signed number and the lower 16 the index.
  // Groups -2 to 1 pass, so 0xFFFD (-3) and 2 are refused. In group 0, index 0x1B (27) is the last
  // and 0x1C is refused. The last field must be zero unless the code is negative.
  const Case cases[] = {
      {0xFFFF0005, 77, std::nullopt},  // negative code: the last field is free
      {0xFFFE0005, 0, std::nullopt},
      {0xFFFD0005, 0, LevelRangeError::theme_group},
      {0x20005, 0, LevelRangeError::theme_group},
      {0x1C, 0, LevelRangeError::theme_index},
      {0x1B, 0, std::nullopt},
      {0x10005, 1, LevelRangeError::last_field},
      {5, 1, LevelRangeError::last_field},
  };
  for (const Case& c : cases) {
    auto level = level_of(c.theme);
    level.last_field = c.last_field;
    const auto file = read_map_file(write_seeded_map(level));
    if (!c.error) {
      EXPECT_TRUE(file.has_value()) << std::hex << c.theme;
      continue;
    }
    ASSERT_FALSE(file.has_value()) << std::hex << c.theme;
    EXPECT_EQ(file.error().code, MapFileErrorCode::level_out_of_range);
    // The reader gives one code for all three range errors; the sub code tells which check failed.
    EXPECT_EQ(file.error().sub_code, static_cast<std::uint8_t>(*c.error)) << std::hex << c.theme;
  }
}

TEST(MapFile, PictureFileReadsBackAndCarriesPngErrors) {
  const auto picture = picture_of(640, 32, 5);
  const auto halves = write_png_map(picture);
  ASSERT_TRUE(halves.has_value());
  auto level = level_of(4);
  // The level chunk inside a picture file carries the count, unlike a seeded file, so a value
  // other than 18 has to come back.
  level.spawn_places = 40;
  const auto bytes = write_picture_map(level, *halves);
  const auto file = read_map_file(bytes);
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->kind, 3u);
  EXPECT_EQ(file->level, level);
  ASSERT_TRUE(file->picture.has_value());
  EXPECT_EQ(file->picture->pixels, picture.pixels);
  const auto png = picture_map_png(bytes);
  ASSERT_TRUE(png.has_value());
  // The PNG is the whole file after the 4-byte kind.
  EXPECT_EQ(png->size(), bytes.size() - 4);
  EXPECT_FALSE(picture_map_png(write_seeded_map(level)).has_value());
  // Kind 3 is complete at four bytes, so three must give nothing, just as another kind does.
  EXPECT_FALSE(picture_map_png(utils::make_bytes({3, 0, 0})).has_value());

  // A PNG cut short carries the reader's own error.
  const auto broken = read_map_file(utils::make_bytes({3, 0, 0, 0, 0x89, 'P'}));
  ASSERT_FALSE(broken.has_value());
  EXPECT_EQ(broken.error().code, MapFileErrorCode::png_unreadable);
  // The PNG error is optional, so it has to be present before the next line reads through it.
  ASSERT_TRUE(broken.error().png.has_value());
  EXPECT_EQ(broken.error().png->code, PngErrorCode::not_png);
  // A level chunk out of range after the PNG read: group 2.
  const auto grouped = read_map_file(write_picture_map(level_of(0x20001), *halves));
  ASSERT_FALSE(grouped.has_value());
  EXPECT_EQ(grouped.error().code, MapFileErrorCode::level_out_of_range);
}

TEST(ThemeNumbering, CodesAndIndexesRoundTrip) {
  // Code 26 in group 0 already means index 27, so index 26 can't be written there and is moved to
  // group 1. From index 27 on, group 0 codes are one lower than the index: 28 becomes 27.
  EXPECT_EQ(theme_code({26, 0}), 0x1001Au);
  EXPECT_EQ(theme_index(0x1001A), (ThemeIndex{26, 1}));
  EXPECT_EQ(theme_code({28, 0}), 27u);
  EXPECT_EQ(theme_index(27), (ThemeIndex{28, 0}));
  EXPECT_EQ(theme_index(26), (ThemeIndex{27, 0}));
  EXPECT_EQ(theme_index(25), (ThemeIndex{25, 0}));
  EXPECT_EQ(theme_index(0xFFFF001A), (ThemeIndex{27, -1}));
  // Low word 26 means index 26 in groups 1 and -2 but index 27 in groups 0 and -1.
  EXPECT_EQ(theme_index(0xFFFE001A), (ThemeIndex{26, -2}));
  struct Case {
    ThemeIndex theme;
    std::uint32_t code;
  };
  // Writing a code may change the group. Index 26 keeps group 2, but goes from 0 to 1 and from -1
  // to -2, where its low word isn't read as 27. The other indexes lose a positive group and have
  // -2 raised to -1, so {5, -2} doesn't come back as it went in.
  const Case cases[] = {
      {{26, 2}, 0x2001A}, {{27, 1}, 26},         {{5, 1}, 5},           {{26, -1}, 0xFFFE001A},
      {{5, -2}, 0xFFFF0005}, {{5, -1}, 0xFFFF0005}, {{26, 0}, 0x1001A},   {{0, 0}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(theme_code(c.theme), c.code) << c.theme.index << "/" << c.theme.group;
  // Every index of group 0 reads back as itself, except 26 (group 1).
  for (std::int32_t i = 0; i < kThemeCount; ++i) {
    const ThemeIndex back = theme_index(theme_code({i, 0}));
    EXPECT_EQ(back.index, i);
    EXPECT_EQ(back.group, i == 26 ? 1 : 0);
  }
  EXPECT_EQ(theme_name(0), "-Beach");
  EXPECT_EQ(theme_name(26), "Tools");
  EXPECT_EQ(theme_name(28), "Urban");
  // There are 29 names, for indexes 0 to 28.
  EXPECT_FALSE(theme_name(29).has_value());
  EXPECT_FALSE(theme_name(-1).has_value());
}

TEST(ThemeNumbering, DatedIndexByFileTime) {
  constexpr std::uint64_t new_files = 126'732'384'000'650'000;
  constexpr std::uint64_t old_files = 125'693'513'120'000'000;
  // All bits set is later than both limits, so a file of unknown time counts as a new one.
  constexpr std::uint64_t unknown = ~std::uint64_t{0};
  struct Case {
    std::uint32_t code;
    std::uint64_t time;
    ThemeIndex theme;
  };
  // The limits belong to the later side: at new_files the group is 0, one tick earlier it is -1.
  // Before old_files code 26 still means index 26, which needs group -2; from then on it means
  // index 27. Index 5 isn't touched by the older limit.
  const Case cases[] = {
      {0x10005, 0, {5, 1}},                // a group keeps it
      {5, new_files, {5, 0}},
      {5, unknown, {5, 0}},
      {5, new_files - 1, {5, -1}},
      {26, old_files - 1, {26, -2}},
      {26, old_files, {27, -1}},
      {5, old_files - 1, {5, -1}},
  };
  for (const Case& c : cases) EXPECT_EQ(dated_theme_index(c.code, c.time), c.theme) << c.code << " " << c.time;
  // Time 0 lies before both limits, so code 26 becomes {26, -2}, and that is written back with its
  // group in the upper half.
  EXPECT_EQ(theme_code(dated_theme_index(26, 0)), 0xFFFE001Au);
}

TEST(NeededLogicVersion, FollowsTheRuleTable) {
  const auto seeded = [](std::uint32_t theme, std::uint16_t spawns, std::uint32_t water) {
    MapFile file;
    file.kind = 2;
    file.level = level_of(theme);
    file.level.spawn_places = spawns;
    file.level.water_level = water;
    return file;
  };
  // The picture gets a size and a colour count but no pixels, so the rules can't depend on the
  // pixels.
  const auto pictured = [](std::uint32_t width, std::uint32_t height, std::uint16_t colours, std::uint32_t cavern) {
    MapFile file;
    file.kind = 3;
    file.level = level_of(3);
    file.level.cavern = cavern;
    PngPicture picture;
    picture.width = width;
    picture.height = height;
    picture.colour_count = colours;
    file.picture = picture;
    return file;
  };
  struct Case {
    MapFile file;
    std::int32_t version;
  };
  // Neighbouring rows fix the limits. Water level 50 needs nothing special and 51 needs 72;
  // 0xFFFFFFFF also gives 72, so the level is compared as unsigned. For pictures the cavern flag
  // moves the height limit: 30552 rows give 60 without a cavern and 52 with one, while 32600 rows
  // give 60 even with it.
  const Case cases[] = {
      {seeded(3, 256, 0), 203},
      {seeded(3, 18, 51), 72},
      {seeded(3, 18, 0xFFFFFFFF), 72},
      {seeded(3, 18, 50), -1},
      {seeded(3, 33, 0), 58},
      {seeded(3, 19, 0), 53},
      {seeded(0x10003, 18, 0), 43},
      {seeded(0xFFFF0003, 18, 0), -2},
      {seeded(0xFFFE0003, 18, 0), -4},
      {pictured(1920, 696, 60, 0), 4},
      {pictured(1920, 696, 70, 0), 16},
      {pictured(1920, 696, 98, 0), 42},
      {pictured(3840, 1392, 60, 0), 50},
      {pictured(2000, 696, 60, 0), 52},
      {pictured(1984, 700, 60, 0), 52},
      {pictured(1920, 30552, 60, 0), 60},
      {pictured(1920, 30552, 60, 1), 52},
      {pictured(1920, 32600, 60, 1), 60},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) EXPECT_EQ(needed_logic_version(cases[i].file), cases[i].version) << i;
  // A picture of group 0 with fewer spawn places than 18.
  auto few = pictured(1920, 696, 60, 0);
  // The same picture with 18 spawn places needs 4, so the lower count alone raises the version.
  few.level.spawn_places = 10;
  EXPECT_EQ(needed_logic_version(few), 42);
  // Without the picture (or of another kind) the picture rows don't apply.
  auto drawn = pictured(3840, 1392, 60, 0);
  // The picture object is still there, so the kind too has to be checked before the picture rows
  // are used.
  drawn.kind = 1;
  EXPECT_EQ(needed_logic_version(drawn), -1);
  EXPECT_EQ(drawn.needed_logic_version_at(80), 72);
  // This picture's size gives 50 in the table above, yet the result here is -1: the picture rows
  // take no part in this call.
  EXPECT_EQ(pictured(3840, 1392, 60, 0).needed_logic_version_at(50), -1);
}

TEST(RollLevel, DrawsFromTheSeedSequence) {
  constexpr std::uint32_t seed = 0x0005ABCD;  // bits 16..18 = 5: cavern, shape 1
  const auto rolled = roll_level(seed, false);
  // The draws form a chain, each seeded by the one before, so adding or reordering a draw would
  // change all the later fields.
  const std::uint32_t r1 = next_seed(seed);
  const std::uint32_t r2 = next_seed(r1);
  const std::uint32_t r3 = next_seed(r2);
  const std::uint32_t r4 = next_seed(r3);
  EXPECT_EQ(rolled.level.land_seed, seed);
  EXPECT_EQ(rolled.level.object_seed, r1);
  EXPECT_EQ(rolled.level.cavern, 1u);
  EXPECT_EQ(rolled.level.shape, 1u);
  EXPECT_EQ(rolled.level.border, 1u);
  // The object percentage falls between 50 and 99, the bridge percentage below between 0 and 100.
  EXPECT_EQ(rolled.level.objects_percent, r2 % 50 + 50);
  EXPECT_EQ(rolled.level.bridges_percent, r3 % 101);
  EXPECT_EQ(rolled.level.water_level, 0u);
  // The index is compared, not the code, because the two differ from 26 upwards. The remainder
  // ends at 27, so index 28 is never rolled.
  EXPECT_EQ(theme_index(rolled.level.theme_code).index, static_cast<std::int32_t>(r4 % 28));
  EXPECT_EQ(rolled.level.spawn_places, 18);
  // One more draw is taken after the theme, so a caller that goes on from next doesn't reuse r4.
  EXPECT_EQ(rolled.next, next_seed(r4));
  // Bit 18 of the seed decides the cavern: 3 in the upper half has it clear, 4 has it set.
  EXPECT_EQ(roll_level(0x00030000, false).level.cavern, 0u);
  EXPECT_EQ(roll_level(0x00040000, false).level.cavern, 1u);
  EXPECT_EQ(roll_level(seed, true).level.theme_code, 21u);
  // What is rolled reads back from its seeded file.
  const auto file = read_map_file(write_seeded_map(rolled.level));
  ASSERT_TRUE(file.has_value());
  EXPECT_EQ(file->level, rolled.level);
  EXPECT_TRUE(is_christmas(12, 25));
  EXPECT_FALSE(is_christmas(12, 24));
  EXPECT_FALSE(is_christmas(11, 25));
}

TEST(HoleTable, AdvancesTheSeedThroughItsCandidates) {
  EXPECT_EQ(img_holes_path("Art"), "data\\ImgHoles\\Art.bin");
  utils::Bytes table(1840, std::byte{0});
  // With no byte of 18 or more there is no candidate, so the seed must come back unchanged.
  const auto none = advance_seed_by_holes(table, 0x12345678);
  EXPECT_EQ(none.seed, 0x12345678u);
  EXPECT_FALSE(none.place.has_value());
  table[100] = std::byte{18};
  table[1839] = std::byte{200};
  table[5] = std::byte{17};  // below 18: not a place
  // h = 0x1235 = 4661, n = 2: place candidate 1 (index 1839), q = 2330.
  const std::uint32_t seed = 0x12355678;
  const auto drawn = advance_seed_by_holes(table, seed);
  ASSERT_TRUE(drawn.place.has_value());
  EXPECT_EQ(*drawn.place, 1839);
  // The quotient 2330 gives 2330 % 36 = 26 for the first term, and 0x5678 is the lower half of the
  // seed. The sum is meant to wrap at 32 bits, so the operands have to stay unsigned.
  const std::uint32_t expected = (2330u % 36) * 0x7F00000u + 1839u * 0x58C50000u - 0x5678u * 0x11FA73Bu + 0x25D60FE5u;
  EXPECT_EQ(drawn.seed, expected);
  // The upper half 0x1234 is 4660, which is even, so with two candidates the first is drawn.
  EXPECT_EQ(*advance_seed_by_holes(table, 0x12345678).place, 100);
  // A short table draws nothing.
  const utils::Bytes short_table(table.begin(), table.end() - 1);
  EXPECT_EQ(advance_seed_by_holes(short_table, seed).seed, seed);

  const test::TempDir dir;
  const filesystem::GameFolder folder(dir.path());
  // The file doesn't exist yet, and a missing table leaves the seed alone.
  EXPECT_EQ(read_img_holes(folder, "Art", seed).seed, seed);
  ASSERT_TRUE(folder.write("Data/ImgHoles/Art.bin", table).has_value());
  // The file was written as "Art" and is asked for as "art", so the folder has to find it without
  // regard to case.
  EXPECT_EQ(read_img_holes(folder, "art", seed).seed, expected);
}

// A library map's land differs by its number only where its search for
// worm places starts: the first draw of the land's random state, taken
// round 1840 places. Every number drawn for a map starts at its place, the
// table's place of the most (the first of them), for any random bits, and
// never past the draw's 16 bits.
TEST(HoleTable, LibraryNumbersStartTheLandAtTheMapsOwnPlace) {
  // This repeats the land's first draw: one step in wrapping 32-bit arithmetic, its upper 16 bits,
  // then the remainder by 1840.
  const auto first_place = [](std::uint32_t number) { return ((number * 1664525u + 1013904223u) >> 16) % 1840; };
  // A 16-bit draw ends at 65535, which is 35 full rounds of 1840 (64400) and part of another.
  // Place 900 can be reached by 36 draws, the last being 65300, but place 1839 by 35, since 66239
  // is too large. The values with 35 and 36 in the upper half lie right at these counts.
  const std::uint32_t randoms[] = {0, 1, 0xFFFF, 0x00230000, 0x00240000, 0x12345678, 0xFFFF0000, 0xFFFFFFFF};
  utils::Bytes table(1840, std::byte{0});
  table[5] = std::byte{17};  // not a candidate
  table[100] = std::byte{18};
  table[900] = std::byte{200};
  table[1839] = std::byte{200};
  // Places 900 and 1839 both hold 200, and the first of the equals wins.
  EXPECT_EQ(library_land_place(table), 900);
  utils::Bytes last(1840, std::byte{0});
  last[1839] = std::byte{18};
  EXPECT_EQ(library_land_place(last), 1839);
  EXPECT_EQ(library_land_place(utils::Bytes(1839, std::byte{40})), 0) << "a short table names no place";
  EXPECT_EQ(library_land_place(utils::Bytes(1840, std::byte{17})), 0) << "nor one without a candidate";
  for (const std::uint32_t random : randoms) {
    SCOPED_TRACE(random);
    EXPECT_EQ(first_place(library_map_number(table, random)), 900u);
    EXPECT_EQ(first_place(library_map_number(last, random)), 1839u);
    // An empty table names place 0, and the number must still start the land there.
    EXPECT_EQ(first_place(library_map_number({}, random)), 0u);
  }
  // The random bits still choose among the place's numbers.
  EXPECT_NE(library_map_number(table, 0x12345678), library_map_number(table, 0x12345679));
  // Here the upper half differs, where the line above changes the lowest bit, so both halves have
  // to influence the number.
  EXPECT_NE(library_map_number(table, 0x12345678), library_map_number(table, 0x12355678));

  const test::TempDir dir;
  const filesystem::GameFolder folder(dir.path());
  // A missing file counts as an empty table, so a number is still drawn, with its start at place
  // 0.
  EXPECT_EQ(read_library_map_number(folder, "Art", 0x12345678), library_map_number({}, 0x12345678));
  ASSERT_TRUE(folder.write("Data/ImgHoles/Art.bin", table).has_value());
  EXPECT_EQ(read_library_map_number(folder, "art", 0x12345678), library_map_number(table, 0x12345678));
}

}  // namespace
}  // namespace pvr::assets
