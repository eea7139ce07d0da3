/// @file land_file_test.cpp Land files: the written layout, the write
/// refusals, and reading crafted files back.
#include "assets/maps/land_file.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace pvr::assets {
namespace {

// A picture as the IMG reader gives it: rows of stride bytes, then 32 more.
ImgPicture picture(std::uint8_t bits, std::uint16_t width, std::uint16_t height,
                   const std::function<std::uint8_t(int, int)>& value) {
  ImgPicture p;
  p.bits = bits;
  // The format is the bare depth with no 0x8000 flag, yet a land made here is written as 0x8008:
  // the writer adds the flag along with the palette it builds.
  p.format = bits;
  p.width = width;
  p.height = height;
  // Bits are rounded up to whole bytes, then to a multiple of four. Ten pixels give 10 bytes and a
  // stride of 12 at 8 bits, but 2 bytes and a stride of 4 at 1 bit, so rows carry padding that the
  // tests rely on.
  p.stride = ((bits * width + 7) / 8 + 3) / 4 * 4;
  p.pixels.assign(p.stride * height + 32, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const auto v = value(x, y);
      if (bits == 8) {
        p.pixels[y * p.stride + x] = v;
      } else if (v != 0) {
        // Eight pixels share a byte, lowest bit first: x = 9 sets bit 1 of the row's second byte.
        // The buffer starts zeroed, so pixels of value 0 need no write.
        p.pixels[y * p.stride + x / 8] |= static_cast<std::uint8_t>(1 << (x % 8));
      }
    }
  }
  return p;
}

// A palette with colours 1..200 handed out; colour i is (i, 2i, 255 - i).
Palette filled_palette() {
  Palette palette(1, 255);
  for (int i = 1; i <= 200; ++i) {
    // Colours must be handed out in ascending order for colour i to land on index i. Green wraps
    // past 255: colour 200 has 400 - 256 = 144, giving (200, 144, 55), which the layout and
    // read-back tests expect.
    palette.index_of({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(2 * i), static_cast<std::uint8_t>(255 - i)});
  }
  return palette;
}

// A small record the writer accepts, which other tests copy and change in one respect. The land is
// 10 by 4 with index 0 on every third diagonal, 7 in the left five columns and 200 in the right
// five, so two far-apart indices are in use. One spawn has a negative x, to show that coordinates
// are signed.
LandRecord sample_record() {
  LandRecord record;
  record.cavern = 1;
  record.water_level = 12;
  record.carved_places = 18;
  record.spawns = {{5, 6}, {-7, 800}, {9, 10}};
  record.land = picture(8, 10, 4, [](int x, int y) -> std::uint8_t { return (x + y) % 3 == 0 ? 0 : (x < 5 ? 7 : 200); });
  record.solid_mask = picture(1, 10, 4, [](int x, int y) { return (x + y) % 3 != 0; });
  record.land_mask = picture(1, 10, 4, [](int x, int) { return x % 2; });
  record.theme_path = "data\\Level\\Forest";
  record.water_path = "data\\Water";
  return record;
}

// Reads the file's parts by the layout, independently of the reader.
struct Parts {
  std::size_t land_img = 0, solid_img = 0, mask_img = 0, names = 0;
};

// Walks from part to part: the header is 32 bytes, a spawn takes 8, and a picture holds its own
// total length 4 bytes in. For the sample record this gives 56 for the land, 118 and 140 for the
// masks and 162 for the names. It checks nothing, so it needs a complete file.
Parts locate(const utils::Bytes& file) {
  Parts parts;
  parts.land_img = 32 + 8 * utils::get_u32(file, 28);
  parts.solid_img = parts.land_img + utils::get_u32(file, parts.land_img + 4);
  parts.mask_img = parts.solid_img + utils::get_u32(file, parts.solid_img + 4);
  parts.names = parts.mask_img + utils::get_u32(file, parts.mask_img + 4);
  return parts;
}

TEST(LandFile, WritesTheLayoutWithOnlyTheUsedColours) {
  const auto record = sample_record();
  const auto file = write_land_file(record, filled_palette());
  ASSERT_TRUE(file.has_value());
  const auto& bytes = *file;
  EXPECT_EQ(utils::text_of(utils::ByteView(bytes).first(4)), "LND\x1A");
  EXPECT_EQ(utils::get_u32(bytes, 4), bytes.size());
  EXPECT_EQ(utils::get_u32(bytes, 8), 10u);
  EXPECT_EQ(utils::get_u32(bytes, 12), 4u);
  EXPECT_EQ(utils::get_u32(bytes, 16), 1u);
  EXPECT_EQ(utils::get_u32(bytes, 20), 12u);
  EXPECT_EQ(utils::get_u32(bytes, 24), 18u);
  EXPECT_EQ(utils::get_u32(bytes, 28), 3u);
  // Spawns start at byte 32 with x before y, so byte 40 is the x of the second spawn.
  EXPECT_EQ(utils::load_i32(bytes, 40), -7);

  const auto parts = locate(bytes);
  // Land: 0x8008, two colours (those of 7 and 200), pixels as 0, 1, 2.
  const auto land = parts.land_img;
  EXPECT_EQ(utils::text_of(utils::ByteView(bytes).subspan(land, 4)), "IMG\x1A");
  EXPECT_EQ(utils::get_u16(bytes, land + 8), 0x8008);
  EXPECT_EQ(utils::get_u16(bytes, land + 10), 2);
  // The palette holds three bytes per colour, in order of the old indices: first the colour of 7,
  // then that of 200. The indices themselves are not stored.
  EXPECT_EQ(utils::make_bytes({7, 14, 248, 200, 144, 55}), utils::Bytes(bytes.begin() + land + 12, bytes.begin() + land + 18));
  EXPECT_EQ(utils::get_u16(bytes, land + 18), 10);
  EXPECT_EQ(utils::get_u16(bytes, land + 20), 4);
  // The 22 bytes are magic 4, length 4, format 2, colour count 2, two colours 6, width 2 and
  // height 2. The 40 are the pixels, 10 per row without the 2 padding bytes of the stride.
  EXPECT_EQ(utils::get_u32(bytes, land + 4), 22u + 40);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 10; ++x) {
      const std::uint8_t expected = (x + y) % 3 == 0 ? 0 : (x < 5 ? 1 : 2);
      ASSERT_EQ(bytes[land + 22 + y * 10 + x], std::byte{expected}) << x << "," << y;
    }
  }
  // Masks: format 1, no palette, rows of 2 bytes (not the stride of 4).
  for (const auto at : {parts.solid_img, parts.mask_img}) {
    EXPECT_EQ(utils::get_u16(bytes, at + 8), 1);
    EXPECT_EQ(utils::get_u16(bytes, at + 10), 10);
    EXPECT_EQ(utils::get_u16(bytes, at + 12), 4);
    // With no colour count and no colours the picture's header shrinks to 14 bytes, and ten 1-bit
    // pixels need 2 bytes per row.
    EXPECT_EQ(utils::get_u32(bytes, at + 4), 14u + 4 * 2);
  }
  // The land mask is set at odd x, so bits 1, 3, 5 and 7 of the first byte are on.
  EXPECT_EQ(bytes[parts.mask_img + 14], std::byte{0b1010'1010});
  // The names end the file.
  EXPECT_EQ(std::to_integer<std::size_t>(bytes[parts.names]), record.theme_path.size());
  // The 2 stands for the length bytes, one ahead of each name. The names have no terminator, so
  // their lengths and these two bytes reach exactly to the end of the file.
  EXPECT_EQ(parts.names + 2 + record.theme_path.size() + record.water_path.size(), bytes.size());
}

// The colour numbers are the ranks of the used indices, whatever their
// gaps, however they fall among the sixteen-pixel steps of the rows, and
// however late in the picture an index first shows.
TEST(LandFile, NumbersEveryUsedIndexByItsRank) {
  struct Case {
    const char* name;
    std::uint16_t width;
    std::function<std::uint8_t(int, int)> value;
  };
  // The values stay at or below 200, since filled_palette hands out no further and a higher index
  // would be refused. Widths 37 and 40 leave pixels over after the last full sixteen, while 48 and
  // 64 divide evenly.
  const Case cases[] = {
      {"no gaps", 48, [](int x, int y) -> std::uint8_t { return static_cast<std::uint8_t>((x + 3 * y) % 21); }},
      {"a few gaps", 37, [](int x, int y) -> std::uint8_t {
         constexpr std::uint8_t used[] = {0, 2, 3, 9, 10, 11, 40, 41, 90, 150, 151, 199};
         // 7 and 12 share no factor, so any twelve neighbouring pixels of a row go through all
         // twelve entries.
         return used[(x * 7 + y) % 12];
       }},
      {"gaps everywhere", 64, [](int x, int y) -> std::uint8_t { return static_cast<std::uint8_t>(((x + 5 * y) % 67) * 3); }},
      {"late and lone", 40, [](int x, int y) -> std::uint8_t {
         if (y == 5 && x == 31) return 77;  // last pixel of a sixteen, past four runs of earlier indices
         if (y == 5 && x == 39) return 190;  // last pixel of the picture, past the sixteens
         return static_cast<std::uint8_t>(x % 8 == 0 ? 0 : 1 + (x % 8) * 4);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LandRecord record = sample_record();
    record.land = picture(8, c.width, 6, c.value);
    record.solid_mask = picture(1, c.width, 6, [](int, int) { return 1; });
    record.land_mask = record.solid_mask;
    const auto file = write_land_file(record, filled_palette());
    ASSERT_TRUE(file.has_value());
    std::array<bool, 256> used{};
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < c.width; ++x) used[c.value(x, y)] = true;
    }
    std::array<std::uint8_t, 256> rank{};
    std::uint8_t count = 0;
    for (int i = 1; i < 256; ++i) {
      // Index 0 is skipped, keeps rank 0 and is not counted, as it has no palette entry. In the
      // late and lone case the seven indices 5 to 29 rank 1 to 7, so 77 becomes 8 and 190 becomes
      // 9.
      if (used[i]) rank[i] = ++count;
    }
    const auto land = locate(*file).land_img;
    ASSERT_EQ(utils::get_u16(*file, land + 10), count);
    // Past the 12 bytes up to the colour count come three bytes per colour, then 4 for width and
    // height. The pixel offset therefore moves with the number of colours used.
    const std::size_t pixels = land + 12 + 3 * std::size_t{count} + 4;
    for (int y = 0; y < 6; ++y) {
      for (int x = 0; x < c.width; ++x) {
        ASSERT_EQ((*file)[pixels + y * c.width + x], std::byte{rank[c.value(x, y)]}) << x << "," << y;
      }
    }
  }
}

TEST(LandFile, ReadsBackWhatItWrites) {
  auto record = sample_record();
  // Growing the list keeps the three sample spawns and fills up with (1, 2). Together with the
  // longest allowed name this puts the record right at both limits, which must still be accepted.
  record.spawns.resize(kMaxLandSpawns, {1, 2});
  record.theme_path.assign(kMaxLandName, 'x');
  const auto file = write_land_file(record, filled_palette());
  ASSERT_TRUE(file.has_value());

  Palette palette(1, 255);
  const auto read = read_land(*file, palette);
  ASSERT_TRUE(read.has_value());
  // This is "LND\x1A" read as a little-endian number, so the 'L' (0x4C) is the lowest byte.
  EXPECT_EQ(read->magic, 0x1A444E4Cu);
  EXPECT_EQ(read->size, file->size());
  EXPECT_EQ(read->width, 10u);
  EXPECT_EQ(read->cavern, 1u);
  EXPECT_EQ(read->water_level, 12);
  EXPECT_EQ(read->carved_places, 18u);
  EXPECT_EQ(read->spawns, record.spawns);
  EXPECT_EQ(read->theme_path, record.theme_path);
  EXPECT_EQ(read->water_path, record.water_path);
  // The land's colours came into the fresh palette as 1 and 2.
  EXPECT_EQ(palette.colours[1], (Rgb{7, 14, 248}));
  EXPECT_EQ(palette.colours[2], (Rgb{200, 144, 55}));
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 10; ++x) {
      // The pixels come back as 1 and 2, not 7 and 200: the file keeps ranks, and the fresh
      // palette hands out its indices from 1. The shape of the land survives, the old numbering
      // does not.
      EXPECT_EQ(read->land.pixel(x, y), (x + y) % 3 == 0 ? 0 : (x < 5 ? 1 : 2));
      EXPECT_EQ(read->solid_mask->pixel(x, y), record.solid_mask->pixel(x, y));
      EXPECT_EQ(read->land_mask->pixel(x, y), record.land_mask->pixel(x, y));
    }
  }
}

// Pins the limit from both sides: 254 colours must be written and read back, while 255 must be
// refused at the write, even though each of those indices has been handed out.
TEST(LandFile, WritesOnlyTheColourCountsItReadsBack) {
  // Every index handed out; a land using the first n of them.
  Palette palette(1, 255);
  for (int i = 1; i <= 255; ++i) palette.index_of({static_cast<std::uint8_t>(i), 0, 0});
  for (const int used : {254, 255}) {
    SCOPED_TRACE(used);
    auto record = sample_record();
    const auto width = static_cast<std::uint16_t>(used);
    // One row whose pixel x holds x + 1, so the width equals the number of colours and index 0
    // does not occur.
    record.land = picture(8, width, 1, [](int x, int) { return static_cast<std::uint8_t>(x + 1); });
    record.solid_mask = picture(1, width, 1, [](int, int) { return 1; });
    record.land_mask = picture(1, width, 1, [](int, int) { return 1; });
    const auto file = write_land_file(record, palette);
    if (used == 255) {
      ASSERT_FALSE(file.has_value());
      EXPECT_EQ(file.error(), LandWriteError::too_many_colours);
      continue;
    }
    ASSERT_TRUE(file.has_value());
    Palette fresh(1, 255);
    const auto read = read_land(*file, fresh);
    ASSERT_TRUE(read.has_value());
    // The last pixel, x = 253, was written from index 254, so the highest rank survives the round
    // trip.
    EXPECT_EQ(read->land.pixel(253, 0), 254);
  }
}

TEST(LandFile, RefusesRecordsItCannotWrite) {
  struct Case {
    LandWriteError error;
    std::function<void(LandRecord&)> change;
  };
  // Each entry spoils a valid record. A stride of 9 is one less than the land's width of 10. The
  // 15 mask bytes are one short of four rows of stride 4, so the writer wants the last row's
  // padding present as well. Index 201 is the first that filled_palette has not handed out.
  const std::vector<Case> cases = {
      {LandWriteError::land_not_8_bit, [](LandRecord& r) { r.land.bits = 1; }},
      {LandWriteError::mask_not_1_bit, [](LandRecord& r) { r.solid_mask.reset(); }},
      {LandWriteError::mask_not_1_bit, [](LandRecord& r) { r.land_mask->bits = 8; }},
      {LandWriteError::picture_too_short, [](LandRecord& r) { r.land.stride = 9; }},
      {LandWriteError::picture_too_short, [](LandRecord& r) { r.land_mask->pixels.resize(15); }},
      {LandWriteError::colour_not_handed_out, [](LandRecord& r) { r.land.pixels[3] = 201; }},
      {LandWriteError::too_many_spawns, [](LandRecord& r) { r.spawns.resize(302); }},
      // The spawn test comes before the colour test.
      {LandWriteError::too_many_spawns,
       [](LandRecord& r) {
         r.spawns.resize(302);
         r.land.pixels[3] = 201;
       }},
      {LandWriteError::name_too_long, [](LandRecord& r) { r.water_path.assign(256, 'w'); }},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    // A new record for each case keeps one change from showing up in the next.
    auto record = sample_record();
    cases[i].change(record);
    const auto file = write_land_file(record, filled_palette());
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), cases[i].error);
  }
  EXPECT_EQ(land_write_error_text(LandWriteError::too_many_colours), "the land has more than 254 colours");
  // Index 201 past the picture's width (in the row padding) is not looked at.
  auto record = sample_record();
  // The row is 10 pixels in a stride of 12, so byte 10 is the first padding byte of row 0. The
  // same value at byte 3 is refused above.
  record.land.pixels[10] = 201;
  EXPECT_TRUE(write_land_file(record, filled_palette()).has_value());
}

// A land file built by hand: header, spawns, pictures and names as given.
utils::Bytes crafted(std::uint32_t spawns, const std::vector<utils::Bytes>& imgs, const utils::Bytes& names) {
  utils::ByteWriter out;
  // After the magic come size, width 8, height 2, cavern 0, water level 5, 18 carved places and
  // the spawn count. The size is left 0 and such files are still expected to read, so the reader
  // must not hold that field against the real length.
  out.text("LND\x1A").u32(0).u32(8).u32(2).u32(0).u32(5).u32(18).u32(spawns);
  for (std::uint32_t i = 0; i < spawns; ++i) out.i32(static_cast<std::int32_t>(i)).i32(-1);
  for (const auto& img : imgs) out.bytes(img);
  out.bytes(names);
  return out.take();
}

// Builds one picture as it stands in a file. The colours are a flat list of three bytes each and
// are written only when the format has the 0x8000 flag. The caller gives the bytes per row, which
// must fit the format and width for the picture to be readable.
utils::Bytes img(std::uint16_t format, std::uint16_t width, std::uint16_t height, std::size_t row_bytes,
                 std::vector<std::uint8_t> colours = {}) {
  utils::ByteWriter out;
  out.text("IMG\x1A").u32(0).u16(format);
  if (format & 0x8000) {
    out.u16(static_cast<std::uint16_t>(colours.size() / 3));
    for (auto c : colours) out.u8(c);
  }
  out.u16(width).u16(height);
  // Bytes alternate 0 and 1 through the whole picture. An 8-pixel 8-bit row thus reads 0, 1, 0, 1
  // and so on, while a mask of one byte per row has an empty row 0 and only pixel 0 set in row 1.
  for (std::size_t i = 0; i < row_bytes * height; ++i) out.u8(static_cast<std::uint8_t>(i % 2));
  auto bytes = out.take();
  // The length at byte 4 covers the whole picture, header included, so it can only be filled in
  // once everything is written.
  utils::store_u32(bytes, 4, static_cast<std::uint32_t>(bytes.size()));
  return bytes;
}

TEST(LandFile, ReadsCraftedFilesAndNamesWhatIsBroken) {
  const auto land = img(0x8008, 8, 2, 8, {10, 20, 30});
  const auto mask = img(1, 8, 2, 1);
  const auto names = utils::make_bytes({2, 'a', 'b', 1, 'c'});

  // Ending right after the land mask: two empty names.
  Palette palette(1, 255);
  auto read = read_land(crafted(2, {land, mask, mask}, {}), palette);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->theme_path.empty());
  EXPECT_TRUE(read->water_path.empty());
  EXPECT_EQ(read->spawns, (std::vector<LandSpawn>{{0, -1}, {1, -1}}));
  EXPECT_EQ(read->land.pixel(1, 0), 1);
  EXPECT_TRUE(read->solid_mask && read->land_mask);

  // An 8-bit second mask reads but is not taken.
  read = read_land(crafted(0, {land, mask, land}, names), palette);
  ASSERT_TRUE(read.has_value());
  EXPECT_TRUE(read->solid_mask.has_value());
  EXPECT_FALSE(read->land_mask.has_value());
  EXPECT_EQ(read->theme_path, "ab");
  EXPECT_EQ(read->water_path, "c");

  auto bad_magic = mask;
  bad_magic[0] = std::byte{'J'};
  auto header_only = crafted(1, {}, {});
  // Thirty bytes end in the middle of the spawn count, which takes bytes 28 to 31.
  header_only.resize(30);
  auto spawn_cut = crafted(2, {}, {});
  // Two spawns make 48 bytes; dropping one leaves the second spawn's y incomplete.
  spawn_cut.resize(spawn_cut.size() - 1);
  struct Case {
    utils::Bytes file;
    LandReadError error;
  };
  // The picture error is set only when a picture is at fault. The file with 302 spawns really
  // holds them, so it is the count that is refused, not a lack of bytes. In the last two files a
  // name's length byte promises more than follows: 3 with one byte left, then 5 with one.
  const std::vector<Case> cases = {
      {header_only, {LandReadKind::cut_short, std::nullopt}},
      {spawn_cut, {LandReadKind::cut_short, std::nullopt}},
      {crafted(302, {land, mask, mask}, names), {LandReadKind::too_many_spawns, std::nullopt}},
      {crafted(0, {}, {}), {LandReadKind::bad_land, ImgError::cut_short}},
      {crafted(0, {land, bad_magic, mask}, names), {LandReadKind::bad_first_mask, ImgError::bad_magic}},
      {crafted(0, {land, mask, bad_magic}, names), {LandReadKind::bad_second_mask, ImgError::bad_magic}},
      {crafted(0, {land, mask, mask}, utils::make_bytes({2, 'a', 'b', 3, 'c'})), {LandReadKind::name_cut_short, std::nullopt}},
      {crafted(0, {land, mask, mask}, utils::make_bytes({5, 'a'})), {LandReadKind::name_cut_short, std::nullopt}},
  };
  for (std::size_t i = 0; i < cases.size(); ++i) {
    SCOPED_TRACE(i);
    Palette fresh(1, 255);
    const auto result = read_land(cases[i].file, fresh);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), cases[i].error);
  }
  // A failure after the land picture leaves its colour in the palette.
  Palette kept(1, 255);
  // The land is read before the masks, so its one colour has been handed out by the time the first
  // mask fails. A caller that must keep its palette unchanged on failure has to restore it itself.
  EXPECT_FALSE(read_land(crafted(0, {land, bad_magic, mask}, names), kept).has_value());
  EXPECT_EQ(kept.handed_out_count, 1);
  EXPECT_EQ(kept.colours[1], (Rgb{10, 20, 30}));
}

// A record the write takes gives the same file, and its pictures' pixels
// are gone once they are in it.
TEST(LandFile, ARecordTakenWritesTheSameFileAndLetsItsPicturesGo) {
  auto record = sample_record();
  record.land = picture(8, 37, 5, [](int x, int y) -> std::uint8_t { return (x * y) % 4 == 0 ? 0 : (x % 3 == 0 ? 9 : 150); });
  record.solid_mask = picture(1, 37, 5, [](int x, int y) { return (x + y) % 2; });
  record.land_mask = picture(1, 37, 5, [](int x, int) { return x % 3 == 0; });
  const auto kept = write_land_file(record, filled_palette());
  // This must come after the copying write, since the move empties the record. Both calls get
  // their own equal palette, so any difference between the files would come from the way the
  // record was passed.
  const auto taken = write_land_file(std::move(record), filled_palette());
  ASSERT_TRUE(kept.has_value());
  ASSERT_TRUE(taken.has_value());
  EXPECT_EQ(*taken, *kept);
  EXPECT_TRUE(record.land.pixels.empty());
  // The mask is still there after the move and can be dereferenced; only its pixel buffer has been
  // given up.
  EXPECT_TRUE(record.solid_mask->pixels.empty());
  EXPECT_TRUE(record.land_mask->pixels.empty());
}

// Read for where the land is, the land picture is 1-bit, set where the
// colours' read isn't 0, whatever its width or depth; the
// rest of the record and the colours taken into the palette are the same.
TEST(LandFile, ReadsWhereTheLandIsAsOneBitPerPixel) {
  auto wide = sample_record();
  // Rows 0 and 4 are blank, because x * y is then a multiple of 4, while the other rows mix 0, 9
  // and 150. At 37 wide the last 5 pixels fall outside the full sixteens.
  wide.land = picture(8, 37, 5, [](int x, int y) -> std::uint8_t { return (x * y) % 4 == 0 ? 0 : (x % 3 == 0 ? 9 : 150); });
  wide.solid_mask = picture(1, 37, 5, [](int x, int y) { return (x + y) % 2; });
  wide.land_mask = picture(1, 37, 5, [](int x, int) { return x % 3 == 0; });
  const auto land = img(0x8008, 8, 2, 8, {10, 20, 30});
  const auto mask = img(1, 8, 2, 1);
  const struct {
    const char* what;
    utils::Bytes file;
  } cases[] = {
      {"a written land 37 wide", *write_land_file(wide, filled_palette())},
      {"a crafted land", crafted(2, {land, mask, mask}, utils::make_bytes({2, 'a', 'b', 1, 'c'}))},
      {"a 1-bit land", crafted(0, {mask, mask, mask}, {})},
  };
  for (const auto& c : cases) {
    Palette colours_palette(1, 255);
    // Each read gets its own palette, so that the count of colours handed out can be compared at
    // the end.
    Palette presence_palette(1, 255);
    const auto colours = read_land(c.file, colours_palette);
    const auto presence = read_land(c.file, presence_palette, LandPictureRead::presence);
    ASSERT_TRUE(colours.has_value()) << c.what;
    ASSERT_TRUE(presence.has_value()) << c.what;
    const ImgPicture& where = presence->land;
    EXPECT_EQ(where.bits, 1) << c.what;
    EXPECT_EQ(where.width, colours->land.width) << c.what;
    EXPECT_EQ(where.height, colours->land.height) << c.what;
    // A 1-bit row rounded up to four bytes: 37 pixels give 68 / 32 = 2, so 8 bytes, and 8 pixels
    // give 4. This is the same stride that picture() works out.
    EXPECT_EQ(where.stride, (std::size_t{where.width} + 31) / 32 * 4) << c.what;
    EXPECT_EQ(where.pixels.size(), where.height * where.stride + 32) << c.what;
    // The colour mapping is kept although the 1-bit pixels no longer point into it.
    EXPECT_EQ(where.palette, colours->land.palette) << c.what;
    for (int y = 0; y < where.height; ++y) {
      for (int x = 0; x < where.width; ++x) {
        ASSERT_EQ(where.pixel(x, y), colours->land.pixel(x, y) != 0 ? 1 : 0) << c.what << " " << x << "," << y;
      }
    }
    EXPECT_EQ(presence->spawns, colours->spawns) << c.what;
    // Whole buffers are compared here, padding and tail included, so the way the land is read must
    // not touch the masks at all.
    EXPECT_EQ(presence->solid_mask->pixels, colours->solid_mask->pixels) << c.what;
    EXPECT_EQ(presence->land_mask->pixels, colours->land_mask->pixels) << c.what;
    EXPECT_EQ(presence->theme_path, colours->theme_path) << c.what;
    EXPECT_EQ(presence->water_path, colours->water_path) << c.what;
    EXPECT_EQ(presence_palette.handed_out_count, colours_palette.handed_out_count) << c.what;
  }
}

}  // namespace
}  // namespace pvr::assets
