/// @file spr_test.cpp Reading SPR sprites, decoding frames and choosing frames by time.
#include "assets/pictures/spr.h"

#include <gtest/gtest.h>

#include "support/lz_writer.h"
#include "support/spr_writer.h"

namespace pvr::assets {
namespace {

using test::SprFixture;
using utils::make_bytes;

// Sprite files are built in memory from fixtures, read against a palette and then decoded frame by
// frame or all at once. Reading checks the header and the extent of the pixel area, and gives each
// file colour an index in the palette. Faults in a frame's box, its block or its packed stream
// come up only when that frame is decoded, so many tests expect reading to succeed first. The
// palette keeps its state between reads: colours handed out beforehand shift the indices, and the
// expected pixels depend on that order. Choosing a frame by time needs no file at all.
std::vector<Rgb> many_colours(std::size_t n) {
  std::vector<Rgb> colours;
  for (std::size_t i = 0; i < n; ++i) {
    // Low and high byte of i make every colour different up to 65536 of them, so no two share a
    // palette index. Pixel values count from 1: value 3 means the entry with i = 2, which is (2,
    // 0, 7).
    colours.push_back(Rgb{static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8), 7});
  }
  return colours;
}

SprFixture plain_sprite() {
  SprFixture fixture;
  fixture.colours = many_colours(100);  // the header ends past the table at 10..265
  fixture.sprite_value = 0xDEADBEEF;
  fixture.animation_flags = 1;
  fixture.width = 4;
  fixture.height = 3;
  // A frame is its pixel offset, then left, top, right and bottom, with right and bottom not
  // included. The second runs from -1 to 1 and from -1 to 0, so it is 2 x 1 and takes the bytes at
  // 4 and 5.
  fixture.frames = {{0, 0, 0, 2, 2}, {4, -1, -1, 1, 0}};
  fixture.pixel_data = make_bytes({1, 2, 3, 4, 5, 6, 0, 99});
  return fixture;
}

TEST(ReadSpr, PlainSpriteTranslatesItsPixels) {
  Palette palette(1, 255);
  palette.index_of(Rgb{2, 0, 7});  // colour 3 is already index 1
  const auto file = test::write_spr(plain_sprite());
  const auto sprite = read_spr(file, palette);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->size, file.size());
  EXPECT_EQ(sprite->palette.size(), 100u);
  EXPECT_EQ(sprite->sprite_value, 0xDEADBEEFu);
  EXPECT_EQ(sprite->animation_flags, 1);
  EXPECT_EQ(sprite->width, 4);
  EXPECT_EQ(sprite->frame_count, 2);
  EXPECT_FALSE(sprite->single_frame);
  EXPECT_EQ(sprite->frame_table_start % 4, 0u);
  // Two frame records of 12 bytes: a 32-bit offset and four 16-bit edges each.
  EXPECT_EQ(sprite->data_start, sprite->frame_table_start + 24);
  // Bytes 10 to 265 now hold the translation table, one entry for each pixel value. Value 0 stays
  // 0, and value 3 gives the index handed out before reading.
  EXPECT_EQ(sprite->bytes[10], 0);
  EXPECT_EQ(sprite->bytes[10 + 3], 1);

  const auto first = decode_spr_frame(*sprite, 0);
  ASSERT_TRUE(first);
  EXPECT_EQ(first->width, 2u);
  EXPECT_EQ(first->height, 2u);
  // Colour k (k = 1, 2) took index k + 1; colour 3 found index 1; colour 4 is index 4.
  EXPECT_EQ(first->pixels, (std::vector<std::uint8_t>{2, 3, 1, 4}));
  // From colour 4 on, index and colour number are the same again, so this frame tests the offset
  // and the negative edges rather than the translation.
  const auto second = decode_spr_frame(*sprite, 1);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->pixels, (std::vector<std::uint8_t>{5, 6}));
  EXPECT_EQ(decode_spr_frame(*sprite, 2).error(), SprFrameError::no_frame);
}

TEST(ReadSpr, PixelAreaInWholeUnits) {
  Palette palette(1, 255);
  // With index 1 taken, pixel value 1 turns into 2, which tells a translated byte from an
  // untouched one. The palette serves all reads of this test; later reads find the same colours at
  // the same indices.
  palette.index_of(Rgb{50, 50, 50});  // colour k becomes index k + 1
  // Data end at data start + 3: fewer than 4 pixel bytes.
  auto fixture = plain_sprite();
  fixture.data_end_from_start = 3;
  EXPECT_EQ(read_spr(test::write_spr(fixture), palette).error(), SprError::pixels_dont_fit);
  // 4 bytes make one whole unit, which is enough for reading even though the second frame's pixels
  // start only at offset 4.
  fixture.data_end_from_start = 4;
  EXPECT_TRUE(read_spr(test::write_spr(fixture), palette));
  // Whole units past the file's end.
  fixture.data_end_from_start = 12;
  EXPECT_EQ(read_spr(test::write_spr(fixture), palette).error(), SprError::pixels_dont_fit);
  // 7 pixel bytes: the last 3, past the whole unit, aren't translated.
  fixture = plain_sprite();
  // One frame of 7 x 1 spans the whole unit and the 3 bytes after it, so both kinds show up in one
  // result.
  fixture.frames = {{0, 0, 0, 7, 1}};
  fixture.pixel_data = make_bytes({1, 1, 1, 1, 1, 1, 1});
  const auto sprite = read_spr(test::write_spr(fixture), palette);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(decode_spr_frame(*sprite, 0)->pixels, (std::vector<std::uint8_t>{2, 2, 2, 2, 1, 1, 1}));
}

TEST(ReadSpr, ShortFileIsExtendedTo266Bytes) {
  SprFixture fixture;
  fixture.colours = {{9, 9, 9}};
  // The top bit makes it a single frame: the 5 below isn't taken as a count, yet the word itself
  // is kept unchanged.
  fixture.frame_count_word = 0x8005;  // a single frame, whatever the other bits
  fixture.frames = {{0, 0, 0, 1, 1}};
  fixture.pixel_data = make_bytes({1, 0, 0, 0});
  const auto file = test::write_spr(fixture);
  ASSERT_LT(file.size(), 266u);
  Palette palette(1, 255);
  const auto sprite = read_spr(file, palette);
  ASSERT_TRUE(sprite);
  // The translation table ends at 10 + 256 = 266, so shorter bytes are lengthened to hold it. The
  // size field still gives the file's own length.
  EXPECT_EQ(sprite->bytes.size(), 266u);
  EXPECT_EQ(sprite->size, file.size());
  EXPECT_TRUE(sprite->single_frame);
  EXPECT_EQ(sprite->frame_count, 1);
  EXPECT_EQ(sprite->frame_count_word, 0x8005);
  EXPECT_EQ(decode_spr_frame(*sprite, 0)->pixels, (std::vector<std::uint8_t>{1}));
}

TEST(ReadSpr, PackedBlocks) {
  const std::vector<std::uint8_t> block0 = {1, 2, 3, 4};
  // Sixteen 3s, then 1, 2, 2, 1 (set in place: g++ 12 takes an insert here
  // for a write out of bounds).
  std::vector<std::uint8_t> block1(20, 3);
  block1[16] = 1;
  block1[17] = 2;
  block1[18] = 2;
  block1[19] = 1;
  SprFixture fixture;
  fixture.flags = spr_packed_flag;
  fixture.colours = many_colours(5);
  fixture.blocks = {{test::lz_literals(block0), 4}, {test::lz_pack(block1, 2), 20}};
  // The top 8 bits of the offset name the block, the lower 24 the position in its unpacked bytes.
  // Position 16 plus 4 pixels ends exactly at block 1's 20 bytes, and 17 passes it by one. Blocks
  // 2 and 0x80 are beyond the two in the table. The last box has its left edge at 3 and its right
  // at 2.
  fixture.frames = {{0, 0, 0, 2, 2},
                 {(1u << 24) + 16, 0, 0, 2, 2},
                 {(1u << 24) + 17, 0, 0, 2, 2},
                 {2u << 24, 0, 0, 1, 1},
                 {0x80u << 24, 0, 0, 1, 1},
                 {0, 3, 0, 2, 2}};
  // A fresh palette gives colour k index k, so the expected pixels are the same numbers as the
  // packed values.
  Palette palette(1, 255);
  const auto sprite = read_spr(test::write_spr(fixture), palette);
  ASSERT_TRUE(sprite);
  ASSERT_EQ(sprite->blocks.size(), 2u);
  EXPECT_EQ(sprite->block_table_start % 4, 0u);
  EXPECT_EQ(sprite->blocks[1].unpacked_size, 20u);
  EXPECT_EQ(decode_spr_frame(*sprite, 0)->pixels, (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(decode_spr_frame(*sprite, 1)->pixels, (std::vector<std::uint8_t>{1, 2, 2, 1}));
  EXPECT_EQ(decode_spr_frame(*sprite, 2).error(), SprFrameError::pixels_outside);
  EXPECT_EQ(decode_spr_frame(*sprite, 3).error(), SprFrameError::bad_block);
  EXPECT_EQ(decode_spr_frame(*sprite, 4).error(), SprFrameError::bad_block);
  EXPECT_EQ(decode_spr_frame(*sprite, 5).error(), SprFrameError::bad_rectangle);
}

TEST(ReadSpr, PackedBlockErrors) {
  struct Case {
    const char* what;
    utils::Bytes stream;
    std::uint32_t unpacked_size;
    SprFrameError error;
  };
  const Case cases[] = {
      {"no end marker", make_bytes({1, 1}), 10, SprFrameError::lz_cut_short},
      {"reference before the start", make_bytes({0x88, 0x00, 0x80, 0x00}), 10, SprFrameError::lz_reference_before},
      {"longer than its size", test::lz_literals({1, 1, 1}), 2, SprFrameError::lz_too_long},
  };
  for (const Case& c : cases) {
    SprFixture fixture;
    fixture.flags = spr_packed_flag;
    fixture.blocks = {{c.stream, c.unpacked_size}};
    fixture.frames = {{0, 0, 0, 1, 1}};
    Palette palette(1, 255);
    // Reading must succeed here, since a packed stream is unpacked only when a frame asks for it.
    const auto sprite = read_spr(test::write_spr(fixture), palette);
    ASSERT_TRUE(sprite) << c.what;
    EXPECT_EQ(decode_spr_frame(*sprite, 0).error(), c.error) << c.what;
  }
  // A block whose packed offset lies past the file.
  SprFixture fixture;
  fixture.flags = spr_packed_flag;
  fixture.blocks = {{test::lz_literals({1}), 1}};
  fixture.frames = {{0, 0, 0, 1, 1}};
  // The fixture describes a block by its stream and size, so a wrong offset has to be patched into
  // the finished file.
  auto file = test::write_spr(fixture);
  utils::store_u32(file, 16, 1000);  // the first block's packed offset (after 12 + count, aligned)
  Palette palette(1, 255);
  const auto sprite = read_spr(file, palette);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(decode_spr_frame(*sprite, 0).error(), SprFrameError::block_outside);
}

TEST(ReadSpr, FramesAndHeadersCutShort) {
  Palette palette(1, 255);
  auto fixture = plain_sprite();
  const auto file = test::write_spr(fixture);
  const auto sprite = read_spr(file, palette);
  ASSERT_TRUE(sprite);
  // Every cut inside the header, palette or frame records is error 0.
  for (std::size_t cut = 0; cut < sprite->data_start; ++cut) {
    // The cuts stop below the data start; from there on the header and records are whole and other
    // errors apply.
    const auto read = read_spr(std::span(file).first(cut), palette);
    ASSERT_FALSE(read) << cut;
    EXPECT_EQ(read.error(), SprError::cut_short) << cut;
  }
  // A frame whose pixels pass the file's end.
  fixture.frames = {{6, 0, 0, 3, 1}};
  const auto outside = read_spr(test::write_spr(fixture), palette);
  ASSERT_TRUE(outside);
  EXPECT_EQ(decode_spr_frame(*outside, 0).error(), SprFrameError::pixels_outside);
  // The first frame ends at 5 + 3 = 8, exactly the pixel bytes there are, where the one above
  // needed 6 + 3 = 9.
  fixture.frames = {{5, 0, 0, 3, 1}, {0, 0, 0, 0, 5}};
  const auto fits = read_spr(test::write_spr(fixture), palette);
  ASSERT_TRUE(fits);
  EXPECT_TRUE(decode_spr_frame(*fits, 0));
  // A frame with right = left is empty.
  EXPECT_TRUE(decode_spr_frame(*fits, 1)->pixels.empty());
}

TEST(ReadSpr, FrameAtTime) {
  // The sprite is filled in by hand: only the frame count, the flags and the single-frame mark are
  // set for choosing a frame.
  SpriteFile sprite;
  sprite.frame_count = 4;
  struct Case {
    std::uint16_t flags;
    std::int32_t time;
    bool nearest;
    std::uint64_t frame;
  };
  // One run lasts 0x10000, and the frame is time * count / 0x10000 rounded down: 0x3FFF * 4 is
  // 0xFFFC, still frame 0. Nearest rounds instead: 0xE000 lies at 3.5, becomes 4 and comes round
  // to 0, while 0xD000 at 3.25 stays 3. Flags 0 hold times outside the run at its ends. Flags 1
  // wrap them: 0x14000 acts as 0x4000, and -1 as 0xFFFF. Flags 2 run at double speed, so 0x2000
  // acts as 0x4000.
  const Case cases[] = {
      {0, 0x3FFF, false, 0},  {0, 0x4000, false, 1},  {0, 0xFFFF, false, 3}, {0, 0xE000, true, 0},
      {0, 0xD000, true, 3},   {0, 0x10000, false, 3}, {0, 70000, false, 3},  {0, -5, false, 0},
      {1, 0x10000, false, 0}, {1, 0x14000, false, 1}, {1, -1, false, 3},
      // Back and forth: 0x8000 is the turning point (0xFFFE), 0xFFFF comes back to 0.
      {2, 0x8000, false, 3},  {2, 0xFFFF, false, 0},  {2, 0x2000, false, 1}, {2, 0xE000, false, 0},
  };
  for (const Case& c : cases) {
    sprite.animation_flags = c.flags;
    EXPECT_EQ(sprite.frame_at(c.time, c.nearest), c.frame) << c.flags << " " << c.time << " " << c.nearest;
  }
  // Six frames: the way back ends one below 0x1FFFF, so 0xEAAA comes to 10922,
  // just short of frame 1.
  sprite.frame_count = 6;
  sprite.animation_flags = 2;
  // 10922 * 6 = 65532 falls short of 0x10000. One tick earlier the way back stands at 10924, and
  // 10924 * 6 = 65544 reaches frame 1.
  EXPECT_EQ(sprite.frame_at(0xEAAA, false), 0u);
  EXPECT_EQ(sprite.frame_at(0xEAA9, false), 1u);
  // Flags 2 are still set. Even nearest has to give 0, though rounding up would name a frame 1
  // that doesn't exist.
  sprite.single_frame = true;
  sprite.frame_count = 1;
  EXPECT_EQ(sprite.frame_at(0xFFFF, false), 0u);
  EXPECT_EQ(sprite.frame_at(0x9000, true), 0u);
}

/// Three packed blocks of 2 x 2 frames with distinct pixels: block b holds
/// frames whose bytes are 4b + 1 ... 4b + 12 (three frames each).
SprFixture three_block_sprite() {
  SprFixture fixture;
  fixture.flags = spr_packed_flag;
  // The largest pixel value is 4 * 2 + 12 = 20, so every value has a colour. Frames are left for
  // the caller to set.
  fixture.colours = many_colours(40);
  for (std::uint8_t b = 0; b < 3; ++b) {
    std::vector<std::uint8_t> block;
    for (std::uint8_t i = 0; i < 12; ++i) block.push_back(static_cast<std::uint8_t>(4 * b + i + 1));
    fixture.blocks.push_back({test::lz_pack(block, 4), 12});
  }
  return fixture;
}

// Packs the block number above a 24-bit position, so a position of 2^24 or more would change the
// block. The box starts at (0, 0), and a side of 0 makes an empty frame.
test::SprFrameFixture packed_frame(std::uint32_t block, std::uint32_t position, std::int16_t side = 2) {
  return {(block << 24) | position, 0, 0, side, side};
}

TEST(ReadSpr, AllFramesAtOnceAreTheFramesOneByOne) {
  auto packed = three_block_sprite();
  // Blocks out of order and coming back, an empty frame, a frame at the
  // very end of its block.
  packed.frames = {packed_frame(2, 0), packed_frame(0, 4), packed_frame(2, 8), packed_frame(1, 0, 0),
                   packed_frame(0, 0), packed_frame(1, 8), packed_frame(2, 4)};
  // Packed and plain sprites both go through, each with its own palette, so neither one's colours
  // shift the other's indices.
  for (const auto& fixture : {packed, plain_sprite()}) {
    Palette palette(1, 255);
    const auto sprite = read_spr(test::write_spr(fixture), palette);
    ASSERT_TRUE(sprite);
    const auto all = decode_spr_frames(*sprite);
    ASSERT_TRUE(all);
    ASSERT_EQ(all->size(), fixture.frames.size());
    for (std::size_t f = 0; f < all->size(); ++f) {
      const auto one = decode_spr_frame(*sprite, f);
      ASSERT_TRUE(one) << f;
      EXPECT_EQ((*all)[f].width, one->width) << f;
      EXPECT_EQ((*all)[f].height, one->height) << f;
      EXPECT_EQ((*all)[f].pixels, one->pixels) << f;
    }
  }
  Palette palette(1, 255);
  const auto sprite = read_spr(test::write_spr(packed), palette);
  ASSERT_TRUE(sprite);
  // Fixed values guard against both ways of decoding being wrong alike: block 2 at position 4
  // starts with 4 * 2 + 4 + 1 = 13.
  EXPECT_EQ(decode_spr_frames(*sprite)->at(6).pixels, (std::vector<std::uint8_t>{13, 14, 15, 16}));
}

TEST(ReadSpr, AllFramesAtOnceStopAtTheFirstFaultyFrame) {
  struct Case {
    const char* what;
    std::vector<test::SprFrameFixture> frames;
    SprFrameError error;
  };
  // The first two cases carry a later frame with a different fault, which shows that the first one
  // in frame order is reported. In the second, 10 + 4 = 14 passes the block's 12 bytes before
  // block 9 is ever looked at.
  const Case cases[] = {
      {"a block past the table", {packed_frame(0, 0), packed_frame(3, 0), packed_frame(1, 20)},
       SprFrameError::bad_block},
      {"pixels past the block", {packed_frame(1, 0), packed_frame(1, 10), packed_frame(9, 0)},
       SprFrameError::pixels_outside},
      {"a box ending before it starts", {packed_frame(0, 0), {0, 2, 0, 1, 2}}, SprFrameError::bad_rectangle},
      {"a block whose stream is cut", {packed_frame(0, 0), packed_frame(2, 0)}, SprFrameError::lz_cut_short},
  };
  for (const Case& c : cases) {
    auto fixture = three_block_sprite();
    // Block 2 is broken in every case, but only the last has a frame in it. The others show that a
    // faulty block no frame uses isn't reported.
    fixture.blocks[2].packed = test::lz_literals({1, 2, 3});
    fixture.blocks[2].packed.pop_back();  // no end marker
    fixture.frames = c.frames;
    Palette palette(1, 255);
    const auto sprite = read_spr(test::write_spr(fixture), palette);
    ASSERT_TRUE(sprite) << c.what;
    const auto all = decode_spr_frames(*sprite);
    ASSERT_FALSE(all) << c.what;
    EXPECT_EQ(all.error(), c.error) << c.what;
  }
}

TEST(ReadSpr, ABlockSizeFarBeyondItsStreamStillDecodes) {
  // The unpacked size is the stream's limit, not a size to allocate.
  SprFixture fixture;
  fixture.flags = spr_packed_flag;
  fixture.colours = many_colours(3);
  // Taken as a size to allocate, this would ask for almost 4 GiB, while the stream gives just the
  // 4 bytes the 2 x 2 frame needs. Both ways of decoding have to cope with it.
  fixture.blocks = {{test::lz_literals({1, 2, 3, 3}), 0xFFFFFFFFu}};
  fixture.frames = {packed_frame(0, 0)};
  Palette palette(1, 255);
  const auto sprite = read_spr(test::write_spr(fixture), palette);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(decode_spr_frame(*sprite, 0)->pixels, (std::vector<std::uint8_t>{1, 2, 3, 3}));
  EXPECT_EQ(decode_spr_frames(*sprite)->front().pixels, (std::vector<std::uint8_t>{1, 2, 3, 3}));
}

}  // namespace
}  // namespace pvr::assets
