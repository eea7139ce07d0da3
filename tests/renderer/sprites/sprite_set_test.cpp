/// @file sprite_set_test.cpp The sprite set's slots and frames by time, its
/// loaders, the device form of sprites and the palette banks.
#include "renderer/sprites/sprite_set.h"

#include <gtest/gtest.h>

#include "support/sprite_fixtures.h"
#include "utils/bytes.h"

namespace pvr::renderer {
namespace {

using test::archive_of;
using test::frames_sprite;
using test::write_spr;

// Gives each test a palette of its own, so the handed-out counts checked below start from nothing.
// The first colour mapped gets index 1, since 0 is kept for transparent pixels.
assets::Palette bank() { return assets::Palette(1, 254); }

// Frame i gets a box one pixel wide that runs from i to i + 1, so the offset_x of a returned frame
// tells which frame was chosen. Zero frames leaves the list empty.
std::shared_ptr<const assets::DeviceSprite> device(std::int16_t frames, std::uint16_t flags) {
  auto sprite = std::make_shared<assets::DeviceSprite>();
  sprite->flags = flags;
  sprite->frame_count = frames;
  for (std::int16_t i = 0; i < frames; ++i) sprite->frames.push_back({i, 0, static_cast<std::int16_t>(i + 1), 1, {1}});
  return sprite;
}

TEST(SpriteSet, SlotsTakeOneSpriteEach) {
  SpriteSet set;
  EXPECT_EQ(set.kind(1024), SpriteKind::none);
  EXPECT_EQ(set.kind(5), SpriteKind::none);
  // The last number of the error stays 3 for each refused store, and the middle one tells the
  // reason: 0 for an id out of range, 1 for a slot already taken. Ids 0 and 1024 lie just outside
  // the usable range.
  EXPECT_EQ(set.store(0, device(1, 0)).error(), (SpriteLoadError{0, 0, 3}));
  EXPECT_EQ(set.store(1024, device(1, 0)).error(), (SpriteLoadError{1024, 0, 3}));
  ASSERT_TRUE(set.store(5, device(1, 0)));
  EXPECT_EQ(set.kind(5), SpriteKind::device_sprite);
  EXPECT_EQ(set.store(5, device(1, 0)).error(), (SpriteLoadError{5, 1, 3}));
  // A slot holds one sprite of either kind, so a device sprite also keeps a static one out, and
  // line for line the reverse holds for slot 6.
  EXPECT_EQ(set.store(5, std::make_shared<const StaticSprite>()).error(), (SpriteLoadError{5, 1, 3}));
  ASSERT_TRUE(set.store(6, std::make_shared<const StaticSprite>()));
  EXPECT_EQ(set.kind(6), SpriteKind::static_sprite);
  EXPECT_EQ(set.store(6, device(1, 0)).error(), (SpriteLoadError{6, 1, 3}));
}

TEST(SpriteSet, DeviceFramesFollowTheTime) {
  SpriteSet set;
  // Slots 1 to 3 hold the same four frames and differ only in their flags: 0 stops at the last
  // frame, 1 starts over, 2 runs forward and back. Slot 4 has no frames at all.
  ASSERT_TRUE(set.store(1, device(4, 0)));
  ASSERT_TRUE(set.store(2, device(4, 1)));
  ASSERT_TRUE(set.store(3, device(4, 2)));
  ASSERT_TRUE(set.store(4, device(0, 0)));
  struct Case {
    std::uint32_t id;
    std::int32_t time;
    std::int32_t frame;
  };
  // A pass lasts 65,536 units, so each of four frames lasts 16,384. Time 70,000 stays on frame 3
  // in slot 1, but in slot 2 it wraps to 4,464, which is frame 0. In slot 3, time 42,129 falls in
  // step 4 of 0 to 6 and folds to 7 - 4 = 3, so the last frame shows for two steps while frame 0
  // shows for one.
  const Case cases[] = {
      {1, 0, 0},      {1, 16'383, 0}, {1, 16'384, 1}, {1, 32'767, 1}, {1, 65'535, 3}, {1, 70'000, 3},
      {1, -5, 0},     {2, 70'000, 0}, {2, 65'536 + 16'384, 1},
      // Forward then back: t * 7 >> 16 folded at 4, in the middle of each seventh.
      {3, 4'681, 0}, {3, 14'043, 1}, {3, 23'405, 2}, {3, 32'767, 3}, {3, 42'129, 3}, {3, 51'491, 2},
      {3, 60'853, 1}, {3, 65'535, 1},
  };
  for (const Case& c : cases) {
    const auto frame = set.device_frame(c.id, c.time);
    ASSERT_TRUE(frame) << c.id << " at " << c.time;
    EXPECT_EQ(frame->offset_x, c.frame) << c.id << " at " << c.time;
    EXPECT_EQ(frame->picture.width, 1);
  }
  // With no frames to pick from, the lookup gives an empty result instead of an index into an
  // empty list.
  EXPECT_FALSE(set.device_frame(4, 0));
}

TEST(ReadDeviceSprite, MapsColoursAndChecksItsFields) {
  test::SprFixture fixture = frames_sprite(2, 5, 2);
  fixture.colours[1] = {0, 0, 0};  // colour number 2 is black: transparent
  fixture.pixel_data[3] = std::byte{9};  // past the file's colours
  auto palette = bank();
  const auto sprite = assets::read_device_sprite(write_spr(fixture), palette);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->cell_width, 5);
  EXPECT_EQ(sprite->frame_count, 2);
  ASSERT_EQ(sprite->frames.size(), 2u);
  // The fourth byte is the pixel set to 9, past the file's colours, so it becomes 0 like a black
  // one. The rest use colour number 1, which got palette index 1.
  EXPECT_EQ(sprite->frames[0].bytes, (std::vector<std::uint8_t>{1, 1, 1, 0, 1, 1, 1, 1, 1, 1}));
  EXPECT_EQ(sprite->frames[1].bytes, std::vector<std::uint8_t>(10, 0));
  // Frame 1 uses only the black colour. Neither black nor the number past the colours takes a
  // palette index, so just one is handed out.
  EXPECT_EQ(palette.handed_out_count, 1);

  fixture.colours.resize(243);
  EXPECT_EQ(assets::read_device_sprite(write_spr(fixture), palette).error(),
            assets::DeviceSpriteError::too_many_colours);
  test::SprFixture reversed = frames_sprite(1, 2, 2);
  // The left edge, 2, lies beyond the right one, which would make the width negative. This must be
  // refused before a size is worked out from the box.
  reversed.frames[0] = {0, 2, 0, 1, 2};
  EXPECT_EQ(assets::read_device_sprite(write_spr(reversed), palette).error(),
            assets::DeviceSpriteError::reversed_box);
  auto bytes = write_spr(frames_sprite(1, 2, 2));
  // Dropping one byte leaves the 2 x 2 box a pixel short, the smallest cut that must still be
  // noticed.
  bytes.pop_back();
  EXPECT_EQ(assets::read_device_sprite(bytes, palette).error(), assets::DeviceSpriteError::cut_short);
  // An empty box has no bytes.
  test::SprFixture empty = frames_sprite(1, 2, 2);
  empty.frames[0] = {0, 1, 1, 1, 3};
  // The box has no width, so it must load even though the file now has no pixel data.
  empty.pixel_data.clear();
  const auto no_bytes = assets::read_device_sprite(write_spr(empty), palette);
  ASSERT_TRUE(no_bytes);
  EXPECT_TRUE(no_bytes->frames[0].bytes.empty());
}

TEST(LoadSprite, DecodesEveryFrameAndKeepsTheLimit) {
  const auto archive = archive_of({{"four.spr", write_spr(frames_sprite(4, 3, 2, 0, 7, 9))}});
  SpriteSet set;
  auto palette = bank();
  // The limit of 2 shortens only the frame count that the time runs through. All four frames are
  // still decoded, so four colours are handed out and four pictures are kept.
  ASSERT_EQ(load_sprite(set, 7, archive, "four.spr", palette, 2), true);
  EXPECT_EQ(palette.handed_out_count, 4);
  const auto sprite = set.static_sprite(7);
  ASSERT_TRUE(sprite);
  EXPECT_EQ(sprite->frames.size(), 4u);
  EXPECT_EQ(sprite->file.frame_count, 2);
  // The time runs through the first two frames only.
  const auto last = set.frame(7, 65'535);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->cell_width, 7);
  EXPECT_EQ(last->cell_height, 9);
  EXPECT_EQ(last->right, 3);
  EXPECT_EQ(last->bottom, 2);
  // Time 65,535 over two frames gives 65,535 * 2 >> 16 = 1, the second frame. Its colour was the
  // second one mapped, hence index 2.
  EXPECT_EQ(last->picture.bytes[0], 2);

  // False without an error means that nothing was loaded but the caller may go on, as for a taken
  // slot or an absent entry. An id out of range is an error instead, as the call for slot 0 shows.
  EXPECT_EQ(load_sprite(set, 7, archive, "four.spr", palette, 0), false);  // taken
  EXPECT_EQ(load_sprite(set, 8, archive, "absent.spr", palette, 0), false);
  EXPECT_EQ(load_sprite(set, 0, archive, "four.spr", palette, 0).error(), (SpriteLoadError{0, 0, 3}));
  EXPECT_EQ(load_device_sprite(set, 9, archive, "four.spr", palette), true);
  EXPECT_EQ(set.kind(9), SpriteKind::device_sprite);
}

TEST(LoadSprite, ReportsTheStageOfAFailure) {
  auto broken = write_spr(frames_sprite(1, 2, 2));
  broken.resize(12);
  test::SprFixture outside = frames_sprite(1, 2, 2);
  outside.frames[0].offset = 1000;  // the frame's pixels lie past the data
  test::SprFixture many = frames_sprite(1, 2, 2);
  many.colours.resize(243);
  auto archive = archive_of({{"broken.spr", broken}, {"outside.spr", write_spr(outside)}, {"many.spr", write_spr(many)}});
  SpriteSet set;
  auto palette = bank();
  // The last number names the stage: 0 for reading the entry, 1 for decoding a static sprite, 2
  // for decoding a device sprite, 3 for storing. The middle number is the code within that stage.
  EXPECT_EQ(load_sprite(set, 3, archive, "broken.spr", palette, 0).error(), (SpriteLoadError{3, 0, 1}));
  const auto frame_error = load_sprite(set, 4, archive, "outside.spr", palette, 0);
  ASSERT_FALSE(frame_error);
  EXPECT_EQ(frame_error.error().stage, 1);
  EXPECT_EQ(frame_error.error().code, static_cast<std::uint8_t>(assets::SprFrameError::pixels_outside));
  EXPECT_EQ(load_device_sprite(set, 5, archive, "many.spr", palette).error(), (SpriteLoadError{5, 1, 2}));
  EXPECT_EQ(load_device_sprite(set, 5, archive, "broken.spr", palette).error(), (SpriteLoadError{5, 0, 2}));
  // A failed load leaves its slot empty, which is also why slot 5 can be tried twice above and
  // report a decoding error both times.
  EXPECT_EQ(set.kind(3), SpriteKind::none);

  // An entry whose bytes pass the archive's end.
  const auto entry = assets::find_in_dir(archive, "broken.spr");
  ASSERT_TRUE(entry);
  // The name is still found, but its size now passes the end of the archive. The load therefore
  // stops at stage 0, where the same entry reached stage 1 in slot 3.
  for (auto& e : archive.entries) {
    if (e.name == "broken.spr") e.data_size = 1'000'000;
  }
  EXPECT_EQ(load_sprite(set, 6, archive, "broken.spr", palette, 0).error(), (SpriteLoadError{6, 0, 0}));
}

TEST(LoadSprites, TriesTheAlternativeAndCountsRows) {
  const auto archive = archive_of({{"second.spr", write_spr(frames_sprite(20, 1, 1, 0))},
                                   {"near.spr", write_spr(frames_sprite(4, 1, 1, 0))}});
  // Row 10 falls back to its second name, row 11 finds nothing under either, row 12 asks for
  // nearest, and row 13 limits its 20 frames to 5.
  const SpriteRow rows[] = {
      {10, "first.spr", "second.spr", 0, 0},
      {11, "absent.spr", "", 0, 0},
      {12, "near.spr", "", 0, 1},
      {13, "second.spr", "", 5, 0},
  };
  SpriteSet set;
  auto palette = bank();
  int calls = 0;
  ASSERT_TRUE(load_sprites(set, archive, rows, palette, 0, [&] { ++calls; }));
  // The callback runs once for each row that didn't fail, including row 11, whose sprite is
  // absent.
  EXPECT_EQ(calls, 4);
  EXPECT_EQ(set.kind(10), SpriteKind::static_sprite);
  EXPECT_EQ(set.kind(11), SpriteKind::none);
  EXPECT_TRUE(set.static_sprite(12)->nearest);
  EXPECT_EQ(set.static_sprite(13)->file.frame_count, 5);
  // A row that fails ends the load with its id; later rows stay unloaded.
  test::SprFixture too_many = frames_sprite(1, 1, 1);
  too_many.frame_count_word = 50;  // more frames than the file holds
  const auto bad = archive_of({{"bad.spr", write_spr(too_many)}, {"near.spr", write_spr(frames_sprite(4, 1, 1))}});
  const SpriteRow failing[] = {{20, "bad.spr", "", 0, 0}, {21, "near.spr", "", 0, 0}};
  SpriteSet stopped;
  calls = 0;
  EXPECT_EQ(load_sprites(stopped, bad, failing, palette, 0, [&] { ++calls; }).error(), (SpriteLoadError{20, 0, 1}));
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(stopped.kind(21), SpriteKind::none);
  SpriteSet limited;
  // A limit given for the whole load replaces the row's own: row 13 now keeps 16 frames, not 5.
  // The callback may be null.
  ASSERT_TRUE(load_sprites(limited, archive, rows, palette, 16, nullptr));
  EXPECT_EQ(limited.static_sprite(10)->file.frame_count, 16);
  EXPECT_EQ(limited.static_sprite(13)->file.frame_count, 16);
}

TEST(PaletteBanks, TakeRunsOfFreeIndices) {
  auto slots = free_palette_slots();
  EXPECT_EQ(slots[0], 0);
  EXPECT_EQ(slots[255], 0);
  EXPECT_EQ(slots[256], -1);
  // Indices 0 and 255 are marked free but never fall in a bank. Only 1 to 254 can be taken, one
  // fewer than the 255 asked for.
  EXPECT_FALSE(take_palette_bank(slots, 255));
  const auto gfx = take_palette_bank(slots, 110);
  ASSERT_TRUE(gfx);
  EXPECT_EQ(gfx->first, 1);
  EXPECT_EQ(gfx->last, 110);
  const auto water = take_palette_bank(slots, 32);
  ASSERT_TRUE(water);
  // The second run starts right after the first: 110 + 1 = 111, and 111 + 32 - 1 = 142.
  EXPECT_EQ(water->first, 111);
  EXPECT_EQ(water->last, 142);

  auto wide = free_palette_slots();
  const auto banks = take_palette_banks(wide, true, 0);
  ASSERT_TRUE(banks);
  EXPECT_EQ((*banks)[0].last, 110);
  EXPECT_EQ((*banks)[1].last, 142);
  EXPECT_EQ((*banks)[2].first, 143);
  // The third bank takes the 112 indices left, 143 to 254. Nothing remains, so a second call on
  // the same slots fails.
  EXPECT_EQ((*banks)[2].last, 254);
  EXPECT_FALSE(take_palette_banks(wide, true, 0));

  auto narrow = free_palette_slots();
  const auto small = take_palette_banks(narrow, false, -2);
  ASSERT_TRUE(small);
  EXPECT_EQ((*small)[0].last, 104);
  EXPECT_EQ((*small)[1].first, 105);
  EXPECT_EQ((*small)[2].first, 137);
  EXPECT_EQ((*small)[2].last, 248);
  // The first bank gives up six indices, 104 instead of 110, and the others keep their sizes. The
  // six left at the top belong to no bank but are marked taken, so that a later request can't get
  // them.
  for (int i = 249; i <= 254; ++i) EXPECT_EQ(narrow[static_cast<std::size_t>(i)], 1);
  auto normal = free_palette_slots();
  EXPECT_EQ((*take_palette_banks(normal, false, -1))[0].last, 105);
}

}  // namespace
}  // namespace pvr::renderer
