/// @file explosions_test.cpp Craters and cuts, the blast on an entity and
/// its report, and the random draws of the explosions' effects.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "sim/core/message_kinds.h"
#include "sim/objects/explosions.h"
#include "weapon_fixture.h"

namespace pvr::sim {
namespace {

using test::kOne;
using test::WeaponFixture;

/// A state whose whole land bitmap is land.
MatchState full_land(std::uint32_t width, std::uint32_t height) {
  // Setting 0 holds the logic version. The border lines are the clip for cuts, with the right and
  // bottom edges exclusive, and the land's own width and height must agree with those of the
  // bitmap.
  MatchState state;
  state.settings.set_i32(0, 500);
  state.land_bitmap = test::blank_land(width, height);
  std::fill(state.land_bitmap.bits.begin(), state.land_bitmap.bits.end(), std::uint8_t{0xFF});
  state.border_lines = {0, 0, width, height};
  state.land.width = static_cast<std::int32_t>(width);
  state.land.height = static_cast<std::int32_t>(height);
  return state;
}

// The lowest bit of a byte is its leftmost pixel: x = 9, y = 1 reads bit 1 of the second byte in
// row 1. There is no bounds check, so callers must pass a position inside the bitmap.
bool pixel(const LandBitmap& b, std::int32_t x, std::int32_t y) {
  return ((b.bits[static_cast<std::size_t>(y) * b.row_bytes + static_cast<std::size_t>(x) / 8] >> (x & 7)) & 1) != 0;
}

/// The cleared pixels of the row through the centre and of the column.
std::pair<std::int32_t, std::int32_t> cleared_extent(const MatchState& state, std::int32_t x, std::int32_t y) {
  // Counts cleared pixels along the full row and column, not just a connected run, so the result
  // is the crater's extent only if the land was full before the cut.
  std::int32_t row = 0;
  std::int32_t column = 0;
  for (std::int32_t i = 0; i < static_cast<std::int32_t>(state.land_bitmap.width); ++i) row += !pixel(state.land_bitmap, i, y);
  for (std::int32_t j = 0; j < static_cast<std::int32_t>(state.land_bitmap.height); ++j) column += !pixel(state.land_bitmap, x, j);
  return {row, column};
}

// Sizes of 0 and below share the smallest radius, 6. Size 300 stops at radius 200 under logic 500
// but at 100 under logic 5, while logic 6 already lets size 150 reach 150. The map is 512 wide so
// that the largest crater, columns 57 to 455 around 256, is not shortened by the clip.
TEST(Craters, TheRadiusFollowsTheSizeAndTheLogicVersion) {
  struct Case {
    std::int32_t size;
    std::int32_t logic;
    std::int32_t radius;
  };
  // A crater of radius r clears 2r - 1 pixels across and down its centre.
  for (const Case c : {Case{0, 500, 6}, Case{-40, 500, 6}, Case{50, 500, 49}, Case{100, 500, 100},
                       Case{300, 500, 200}, Case{300, 5, 100}, Case{150, 6, 150}}) {
    MatchState state = full_land(512, 512);
    state.settings.set_i32(0, c.logic);
    state.cut_crater(c.size, 256, 256);
    EXPECT_EQ(cleared_extent(state, 256, 256), std::make_pair(2 * c.radius - 1, 2 * c.radius - 1))
        << c.size << " at " << c.logic;
  }
}

TEST(Craters, CutADiscInsideTheClipAndNoteTheLandChange) {
  MatchState state = full_land(64, 64);
  state.border_lines = {0, 0, 40, 64};
  // Armed before the cut, so that the cut has a change to record in land_change_used.
  state.land_change_armed = 1;
  state.cut_crater(20, 32, 32);  // radius 24
  const std::int32_t r = 24;
  for (std::int32_t y = 0; y < 64; ++y) {
    for (std::int32_t x = 0; x < 64; ++x) {
      // Rebuilds the disc row by row. For a row m away from the centre, w is the largest whole
      // number whose square is at most r(r + 1) - m(m + 1), and the row reaches w - 1 pixels to
      // either side. With r = 24 the centre row has 600, so w = 24 and the reach is 23; at m = 23
      // it has 48, so w = 6 and the reach is 5. The clip then ends the centre row at column 39
      // instead of 55.
      const std::int32_t m = std::abs(y - 32);
      const std::int64_t l = std::int64_t{r} * (r + 1) - std::int64_t{m} * (m + 1);
      std::int32_t w = 0;
      while (std::int64_t{w + 1} * (w + 1) <= l) ++w;
      const bool inside = m < r && std::abs(x - 32) <= w - 1 && x < 40;
      // An assert rather than an expect, so the first wrong pixel ends the test instead of
      // reporting up to 4096 of them.
      ASSERT_EQ(pixel(state.land_bitmap, x, y), !inside) << x << "," << y;
    }
  }
  EXPECT_GT(state.land_change_used, 0);
}

TEST(Craters, AClipLargerThanTheMaskIsNotedAndFixedLandTakesNoCut) {
  MatchState state = full_land(64, 64);
  // The clip claims 1000 by 1000 over a 64 by 64 bitmap. The cut must report this and still clear
  // what lies within the bitmap, here the corner pixel at its centre.
  state.border_lines = {0, 0, 1000, 1000};
  state.cut_crater(100, 0, 63);  // reaches far past every edge
  EXPECT_EQ(state.fidelity_notes, std::vector<std::string_view>{"a crater clip larger than the collision mask"});
  EXPECT_FALSE(pixel(state.land_bitmap, 0, 63));

  MatchState fixed = full_land(64, 64);
  fixed.land.indestructible = 1;
  // A full copy is kept because the later comparison must catch a change anywhere, not only near
  // the centre of the cut.
  const LandBitmap before = fixed.land_bitmap;
  fixed.cut_crater(100, 32, 32);
  EXPECT_FALSE(fixed.cut_shape(0, 32, 32));
  EXPECT_EQ(fixed.land_bitmap, before);
}

TEST(Craters, ClearingAPixelOutsideTheBitmapOrItsBytesChangesNothing) {
  MatchState state = full_land(16, 4);
  state.land_bitmap.bits.resize(state.land_bitmap.bits.size() - 4);  // the last row's bytes are missing
  const LandBitmap before = state.land_bitmap;
  // A row takes 4 bytes, or 32 bits, so x = 32 would land in the first byte of row 1 if only the
  // byte index were checked. The point (3, 3) lies within the stated size, but its byte, index 12,
  // is the first one that was cut off.
  for (const auto& [x, y] : {std::pair{-1, 0}, {0, -1}, {0, 4}, {32, 0}, {3, 3}}) state.land_bitmap.clear_pixel(x, y);
  EXPECT_EQ(state.land_bitmap, before);
  // An ordinary pixel must still clear, which shows that the unchanged bitmap above is not due to
  // a call that does nothing.
  state.land_bitmap.clear_pixel(9, 1);
  EXPECT_FALSE(pixel(state.land_bitmap, 9, 1));
}

TEST(LandCuts, AShapeCutsItsSetPixelsAtItsOriginAndTellsTheCut) {
  WeaponFixture f;
  LandBitmap shape = test::blank_land(3, 3);
  test::set_land_pixel(shape, 1, 0, true);
  test::set_land_pixel(shape, 1, 1, true);
  test::set_land_pixel(shape, 1, 2, true);
  // The origin (1, 1) is the shape pixel that lands on the given position. Cutting at (20, 81)
  // therefore puts the middle column at x = 20, rows 80 to 82, and leaves row 83 and column 19
  // alone.
  f.state.land.cut_shapes[2] = ShapeMask{0, 1, 1, shape};
  EXPECT_TRUE(shape_meets_land(f.state, 2, 20, 80));
  EXPECT_FALSE(shape_meets_land(f.state, 2, 20, 40));
  EXPECT_TRUE(cut_land(f.root_ref(), 2, 20, 81));
  EXPECT_FALSE(pixel(f.state.land_bitmap, 20, 80));
  EXPECT_FALSE(pixel(f.state.land_bitmap, 20, 82));
  EXPECT_TRUE(pixel(f.state.land_bitmap, 19, 81));
  EXPECT_TRUE(pixel(f.state.land_bitmap, 20, 83));
  EXPECT_EQ(f.log.events_of<events::LandCut>(), (std::vector<events::LandCut>{{2, 20, 81}}));

  // Slot 5 was never filled. Both calls answer false and leave their own note, and the failed cut
  // adds no LandCut event.
  EXPECT_FALSE(cut_land(f.root_ref(), 5, 20, 81));
  EXPECT_FALSE(shape_meets_land(f.state, 5, 20, 81));
  EXPECT_EQ(f.notes("a landscape cut shape the game data did not give, as the land is cut"), 1u);
  EXPECT_EQ(f.notes("a landscape cut shape the game data did not give, tested against the landscape"), 1u);
  EXPECT_EQ(f.log.events_of<events::LandCut>().size(), 1u);
}

// Damage falls in a straight line: at 52 of 104 pixels, 50 x 52 / 104 = 25. At 103 the share is
// below one half and truncates to 0, and no push follows either. At the centre the damage is full,
// but there is no direction to push in.
TEST(Blasts, ReachDamageAndPushFallOffWithDistance) {
  struct Case {
    std::int32_t distance;  // pixels to the right of the centre
    std::int32_t damage;
    std::int32_t vx;
  };
  // Strength 50 at scale 1 reaches 104.0 pixels; push 100 percent.
  for (const Case c : {Case{0, 50, 0}, Case{52, 25, 5 * kOne}, Case{103, 0, 0}, Case{104, 0, 0}, Case{200, 0, 0}}) {
    // Each case gets a fresh fixture and a worm at rest, so the speed read afterwards is the push
    // of this one blast.
    WeaponFixture f;
    Entity& e = f.worm().entity;
    e.x = 80 * kOne + c.distance * kOne;
    e.y = 40 * kOne;
    e.vx = e.vy = 0;
    EXPECT_EQ(blast_entity(f.worm_ref(), e, 100, 50, 80 * kOne, 40 * kOne), c.damage) << c.distance;
    EXPECT_EQ(f.worm().entity.vx, c.vx) << c.distance;
    EXPECT_EQ(f.worm().entity.vy, 0) << c.distance;
  }
}

TEST(Blasts, TheHitReportIsTheShareOfTheStrengthAndAZeroStrengthIsNoted) {
  WeaponFixture f;
  Entity& e = f.worm().entity;
  e.x = 132 * kOne;
  e.y = 40 * kOne;
  const auto explosion = [&](std::int32_t strength, std::int32_t report) {
    // The words hold the centre in 1 and 2, the push percentage in 3, the strength in 4 and the
    // report flag in 5. Seven words of 4 bytes give the length 28. The message may only be used
    // while this array lives, so it is delivered before the lambda returns.
    std::array<std::uint32_t, 7> words{1, 80 * kOne, 40 * kOne, 100, static_cast<std::uint32_t>(strength),
                                       static_cast<std::uint32_t>(report), 0};
    Message m;
    m.type = kinds::kExplosion;
    m.payload = words;
    m.length = 28;
    // Cleared so that the damage read after a call comes from that call alone. The worm stands 52
    // pixels from the centre, half the reach, which gives 25.
    e.damage = 0;
    entity_message(f.worm_ref(), f.worm().entity, m);
  };
  explosion(50, 1);
  EXPECT_EQ(f.worm().entity.damage, 25);
  EXPECT_EQ(f.log.last.type, kinds::kHitReport);
  EXPECT_EQ(f.log.last_payload.at(0), 50u);  // 25 x 100 / 50
  const std::size_t reports = f.to_root(kinds::kHitReport);
  explosion(50, 0);
  EXPECT_EQ(f.to_root(kinds::kHitReport), reports);
  // The report divides by the strength, so a strength of 0 must leave a note and send nothing even
  // though the flag asks for a report.
  explosion(0, 1);
  EXPECT_EQ(f.to_root(kinds::kHitReport), reports);
  EXPECT_EQ(f.notes(kHitReportNote), 1u);
}

TEST(Blasts, BelowLogic78TheSilencedReportIsSilencedForEveryLaterRecipient) {
  for (const std::int32_t logic : {77, 78}) {
    MatchState state;
    state.settings.set_i32(0, logic);
    std::array<std::uint32_t, 258> buffer{};
    buffer[5] = 1;
    Message m;
    m.type = kinds::kExplosion;
    // Payload and reply share one buffer, so a write through the reply is seen by whoever reads
    // the payload next. Word 5 is the report flag: logic 77 turns it to 0, logic 78 leaves it at
    // 1.
    m.payload = buffer;
    m.reply = buffer;
    silence_hit_report(m, state);
    EXPECT_EQ(m.payload[5], logic < 78 ? 0u : 1u) << logic;
  }
}

// advance_random must reach the same value in one call as the single draws do in turn. The main
// generator adds the frame times the multiplier at each draw, so a batch is only valid within one
// frame; the second generator adds nothing, hence the 0. Zero draws return the seed unchanged.
TEST(Effects, BulkDrawsEqualTheDrawsOneByOne) {
  MatchState state;
  state.main_random = 0x12345678;
  state.frame_block.frame = 77;
  std::uint32_t main = state.main_random;
  for (int i = 0; i < 1000; ++i) main = state.draw_main_random();
  EXPECT_EQ(advance_random(0x12345678, 77 * MatchState::kRandomMultiplier, 1000), main);
  state.second_random = 99;
  for (int i = 0; i < 37; ++i) state.draw_second_random();
  EXPECT_EQ(advance_random(99, 0, 37), state.second_random);
  EXPECT_EQ(advance_random(5, 0, 0), 5u);
}

TEST(Effects, SmokeDirtAndCraterPicturesDrawWithoutAnObserver) {
  WeaponFixture f;
  // The context has no observer to show the effects to. The generators must still move by the same
  // amount, or later draws would depend on whether someone is watching.
  StepContext quiet(f.state, nullptr, &object_rules());
  const ObjectRef self(quiet, f.root());
  f.state.second_random = 1;
  smoke_burst(self, 0, 0, 3, 0);
  EXPECT_EQ(f.state.second_random, advance_random(1, 0, 12));
  f.state.settings.set_byte(13, 100);
  f.state.main_random = 7;
  dirt(self, 50, 10 * kOne, 0, 0, 0, true);  // n = 50 x 100 / 500 = 10
  EXPECT_EQ(f.state.main_random, advance_random(7, f.state.frame_block.frame * MatchState::kRandomMultiplier, 21 * 5));
  dirt(self, 2, 10 * kOne, 0, 0, 0, true);  // too weak: no draw
  dirt(self, 50, 0, 0, 0, 0, true);         // no direction: no draw
  // The expected value is the one from before the two calls, which proves that neither drew
  // anything. For strength 2, n = 2 x 100 / 500 truncates to 0.
  EXPECT_EQ(f.state.main_random, advance_random(7, f.state.frame_block.frame * MatchState::kRandomMultiplier, 21 * 5));
  f.state.second_random = 1;
  crater_picture(self, 0, 0, 0, 25);  // n = 5: twice n draws
  EXPECT_EQ(f.state.second_random, advance_random(1, 0, 10));
}

TEST(Effects, TheFiftyFirstCraterPictureRefillsTheBagFromTheDrawnValues) {
  WeaponFixture f;
  // Bag 8 holds the values still to be drawn and bag 9 collects those already drawn.
  ShuffleBag& bag = f.state.bags[8];
  for (int i = 0; i < 50; ++i) bag.values[i] = 1000 + i;
  bag.count = 50;
  std::vector<std::int32_t> drawn;
  for (int i = 0; i < 51; ++i) {
    crater_picture(f.root_ref(), 1, 0, 0, 40);
    drawn.push_back(f.log.events_of<events::CraterPicture>().back().second);
    // The refill belongs to the 50th call, the one that empties bag 8: straight after it bag 8
    // holds 50 again and bag 9 none. The 51st call then leaves 49.
    if (i == 49) {
      EXPECT_EQ(f.state.bags[8].count, 50) << "refilled after the 50th";
      EXPECT_EQ(f.state.bags[9].count, 0);
    }
  }
  std::vector<std::int32_t> first(drawn.begin(), drawn.begin() + 50);
  // The order of the draws is random, so they are sorted first. Finding 1000 to 1049 exactly once
  // shows that no value repeats before the bag runs out.
  std::sort(first.begin(), first.end());
  for (int i = 0; i < 50; ++i) EXPECT_EQ(first[i], 1000 + i);
  EXPECT_EQ(f.state.bags[8].count, 49);

  // Damaged counts must not crash the draw or read past the bag: first an empty bag, then a count
  // of 101, then a full bag 9 with values left in bag 8. The last picture carries -1 in place of a
  // bag value.
  f.state.bags[8].count = 0;
  crater_picture(f.root_ref(), 1, 0, 0, 40);
  f.state.bags[8].count = 101;
  crater_picture(f.root_ref(), 1, 0, 0, 40);
  f.state.bags[8].count = 5;
  f.state.bags[9].count = 100;
  crater_picture(f.root_ref(), 1, 0, 0, 40);
  EXPECT_EQ(f.notes("a division WA.exe faults on (an empty shuffle bag)"), 1u);
  EXPECT_EQ(f.notes("a shuffle bag count out of range"), 1u);
  EXPECT_EQ(f.log.events_of<events::CraterPicture>().back().second, -1);
}

TEST(Effects, SparksOnTheLandDrawTwiceAndThePixelBugWithoutItsLandIsNoted) {
  WeaponFixture f;
  f.state.main_random = 3;
  // Radius 0: every spark falls on (x, y) itself, in the floor.
  sparks(f.root_ref(), 20 * kOne, 90 * kOne, 0, 0x4000, 0);
  // Six sparks change the land once each and cost 12 draws, two for a spark.
  EXPECT_EQ(f.log.events_of<events::LandChanged>().size(), 6u);
  EXPECT_EQ(f.state.main_random, advance_random(3, f.state.frame_block.frame * MatchState::kRandomMultiplier, 12));
  // With this setting on, a spark also depends on solid_bitmap. While that is missing, a note is
  // left and the land still changes, taking the total from 6 to 12; once a blank one is supplied,
  // the total stays at 12.
  f.state.settings.set_byte(20, 1);
  sparks(f.root_ref(), 20 * kOne, 90 * kOne, 0, 0x4000, 0);
  EXPECT_EQ(f.notes("the pixel bug's landscape as it was built, which this match lacks"), 1u);
  EXPECT_EQ(f.log.events_of<events::LandChanged>().size(), 12u);
  f.state.solid_bitmap = test::blank_land(f.state.land_bitmap.width, f.state.land_bitmap.height);
  sparks(f.root_ref(), 20 * kOne, 90 * kOne, 0, 0x4000, 0);  // the land as built had no land there
  EXPECT_EQ(f.log.events_of<events::LandChanged>().size(), 12u);
}

TEST(Landscape, AnExplosionCutsItsCraterAndShowsIt) {
  WeaponFixture f;
  // Checked first because the cleared pixel below proves a cut only if there was land here.
  ASSERT_TRUE(pixel(f.state.land_bitmap, 40, 80));
  explode(f.worm_ref(), 40 * kOne, 80 * kOne, 100, 30, 0, 1);
  EXPECT_EQ(f.log.events_of<events::ExplosionShown>().size(), 1u);
  EXPECT_EQ(f.log.events_of<events::CraterPicture>().size(), 1u);
  EXPECT_EQ(f.log.events_of<events::SmokeBurst>().size(), 1u);
  EXPECT_FALSE(pixel(f.state.land_bitmap, 40, 80));
  // Radius 31 clears up to 30 pixels from the centre, so 27 to the right is gone and 40 to the
  // right is still land.
  EXPECT_FALSE(pixel(f.state.land_bitmap, 40 + 27, 80));  // strength 30: radius 31
  EXPECT_TRUE(pixel(f.state.land_bitmap, 40 + 40, 80));
}

}  // namespace
}  // namespace pvr::sim
