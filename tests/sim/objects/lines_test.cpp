/*
 * Checks how an entity hangs, swings and bends on a line of 8-pixel steps. start_line or
 * attach_line puts the entity on the line and start_line sets up its arc; line_geometry then
 * derives the pivot and the length left to swing from that arc. Swinging and the detachment check
 * work on this derived geometry, so it has to be taken after the arc is changed and before they
 * are called. The later tests cover changes of length, the loss of the anchor and attaching from a
 * distance.
 */
#include "sim/objects/lines.h"

#include <gtest/gtest.h>

#include "round_fixture.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/physics.h"

namespace pvr::sim {
namespace {

using test::kDot;
using test::Round;

TEST(Lines, StepCountsAndTheRestOfAStraightLine) {
  MatchState state;
  struct Case {
    std::int32_t length, steps;
    bool started;
  };
  // The steps are length / 8 + 1 in pixels: 504 gives 64, the most accepted, and 512 gives 65. The
  // count is stored even when the start is refused, and only the count of 0 leaves a note.
  for (const Case c : {Case{8 * kOne, 2, true}, Case{7 * kOne, 1, true}, Case{0, 1, true},
                       Case{504 * kOne, 64, true}, Case{512 * kOne, 65, false}, Case{-8 * kOne, 0, false}}) {
    Entity e;
    EXPECT_EQ(start_line(state, e, 0, 0, c.length, 0x4000), c.started) << c.length;
    EXPECT_EQ(e.line_steps, c.steps) << c.length;
  }
  EXPECT_EQ(state.fidelity_notes, std::vector<std::string_view>{"a line of no steps"});
  Entity e;
  ASSERT_TRUE(start_line(state, e, 0, 0, 8 * kOne, 0x8000));
  EXPECT_EQ(e.angle, 0);
  EXPECT_EQ(e.on_line, 1);
  const LineGeometry g = line_geometry(e);
  EXPECT_EQ(g.rest, 8 * kOne);
  EXPECT_EQ(g.pivot, 0);
  // 0x8000 is half a turn, whose cosine is -1, so the expected value is plus 8 pixels: the line
  // hangs straight down, as y grows downwards.
  EXPECT_EQ(g.points[1].y, 8 * fixed_cos(0x8000) * -1);
}

TEST(Lines, ASwingWithoutSpeedAlongTheArcStops) {
  Round round;
  const ObjectId worm = round.add(Worm{}, 2, kDot);
  Entity& e = round.entity(worm);
  ASSERT_TRUE(start_line(round.state, e, 50 * kOne, 10 * kOne, 40 * kOne, 0x8000));
  e.vx = 0;
  e.vy = 3 * kOne;  // along the rope: no swing
  // Progress is the part of the frame still to be moved. A swing that stops uses it up as well, so
  // the caller has nothing left to move.
  std::int32_t progress = kOne;
  EXPECT_EQ(swing(round.state, worm, e, line_geometry(e), progress, nullptr), 0u);
  EXPECT_EQ(e.vx, 0);
  EXPECT_EQ(e.vy, 0);
  EXPECT_EQ(progress, 0);
}

TEST(Lines, ASwingMovesTheFreeEndAroundTheAnchor) {
  Round round;
  const ObjectId worm = round.add(Worm{}, 2, kDot);
  Entity& e = round.entity(worm);
  ASSERT_TRUE(start_line(round.state, e, 50 * kOne, 10 * kOne, 40 * kOne, 0x8000));
  e.x = 50 * kOne;
  e.y = 50 * kOne;
  e.vx = 4 * kOne;
  std::int32_t progress = kOne;
  swing(round.state, worm, e, line_geometry(e), progress, nullptr);
  EXPECT_EQ(progress, 0);
  EXPECT_GT(e.x, 50 * kOne);
  EXPECT_LT(e.y, 50 * kOne);
  // Dropping 8 bits keeps the squares within 32 bits: 40 pixels become 10240, whose square is
  // 104857600. The tolerance of 81920 allows the radius to be off by about 1/64 pixel.
  const std::int32_t dx = (e.x - 50 * kOne) >> 8;
  const std::int32_t dy = (e.y - 10 * kOne) >> 8;
  EXPECT_NEAR(dx * dx + dy * dy, (40 << 8) * (40 << 8), 40 * 256 * 8);
}

TEST(Lines, SwingingBackPastACornerUnwrapsBelowLogic31EvenIntoLand) {
  for (const std::int32_t logic : {30, 31}) {
    Round round(256, 256, 250, logic);
    // One pixel of land where the straightened end would stand.
    test::set_pixel(round.state.land_bitmap, 49, 130, true);
    const ObjectId worm = round.add(Worm{}, 2, kDot);
    Entity& e = round.entity(worm);
    // The anchor is at row 10 and the line is 120 pixels long, so straight down the free end
    // stands at row 130, on the pixel of land set above.
    ASSERT_TRUE(start_line(round.state, e, 49 * kOne + 0x8000, 10 * kOne, 120 * kOne, 0x8000));
    // Bent at the end of step 0, the free end a little past straight down
    // and swinging back.
    e.planned_arc[0].bend = 1;
    e.planned_arc[1].turn = 0x100;
    e.vx = 20 * kOne;
    e.vy = 0;
    // The bend after the first 8 pixels makes point 1 the pivot, leaving 120 - 8 = 112 pixels to
    // swing.
    const LineGeometry g = line_geometry(e);
    ASSERT_EQ(g.pivot, 1);
    ASSERT_EQ(g.rest, 112 * kOne);
    std::int32_t progress = kOne;
    swing(round.state, worm, e, g, progress, nullptr);
    EXPECT_EQ(e.planned_arc[0].bend == 0, logic == 30) << logic;
    EXPECT_EQ(e.planned_arc[1].turn == 0, logic == 30) << logic;
  }
}

TEST(Lines, LengthChangesHaveLimits) {
  Round round;
  const ObjectId worm = round.add(Worm{}, 2, kDot);
  Entity& e = round.entity(worm);
  ASSERT_TRUE(start_line(round.state, e, 50 * kOne, 10 * kOne, 40 * kOne, 0x8000));
  e.vy = 2 * kOne;
  // This is one unit short of 10 pixels, and 512 pixels would need 65 steps.
  EXPECT_FALSE(set_line_length(round.state, worm, 0x9FFFF));
  EXPECT_FALSE(set_line_length(round.state, worm, 512 * kOne));
  EXPECT_TRUE(set_line_length(round.state, worm, 20 * kOne));
  EXPECT_EQ(e.line_steps, 3);
  EXPECT_EQ(e.planned_arc.size(), 3u);
  EXPECT_EQ(e.y, 30 * kOne);
  // The speed grows by old length over new, here 2 * 40 / 20 = 4 pixels a frame.
  EXPECT_EQ(e.vy, 4 * kOne);
  EXPECT_FALSE(set_line_length(round.state, worm, 100 * kOne));  // into the floor
  round.entity(worm).on_line = 0;
  EXPECT_FALSE(set_line_length(round.state, worm, 20 * kOne));
}

TEST(Lines, ALineWhoseAnchorLeftTheLandIsDetached) {
  Round round(256, 128, 100, 107);
  const ObjectId worm = round.add(Worm{.tag = {}, .entity = {}, .team = 1, .worm = 1}, 2, kDot);
  Entity& e = round.entity(worm);
  ASSERT_TRUE(start_line(round.state, e, 50 * kOne, 10 * kOne, 40 * kOne, 0x8000));
  EXPECT_TRUE(line_detached(round.state, worm, e, line_geometry(e)));
  // Row 100 is the top of the land in this round, so the anchor now holds. Version 106 accepts
  // even the anchor in the air.
  e.line_anchor_y = 100 * kOne;
  EXPECT_FALSE(line_detached(round.state, worm, e, line_geometry(e)));
  round.state.settings.set_i32(0, 106);
  e.line_anchor_y = 10 * kOne;
  EXPECT_FALSE(line_detached(round.state, worm, e, line_geometry(e)));
  // The line step ends a detached line.
  round.state.settings.set_i32(0, 107);
  line_step(round.ref(round.root), worm);
  EXPECT_EQ(round.entity(worm).on_line, 0);
  EXPECT_TRUE(round.entity(worm).planned_arc.empty());
}

TEST(Lines, AttachingFindsAPlaceAtTheDistance) {
  Round round;
  const ObjectId worm = round.add(Worm{}, 2, kDot);
  Entity& e = round.entity(worm);
  e.x = 50 * kOne;
  e.y = 60 * kOne;
  ASSERT_TRUE(attach_line(round.state, worm, 50 * kOne, 10 * kOne));
  EXPECT_EQ(e.on_line, 1);
  EXPECT_GT(e.line_length, 0x9FFFF);
  e.on_line = 0;
  e.x = 50 * kOne;
  e.y = 12 * kOne;  // too close to the anchor everywhere
  EXPECT_FALSE(attach_line(round.state, worm, 50 * kOne, 10 * kOne));
  // A failed attempt leaves the entity at the height where it stood.
  EXPECT_EQ(e.y, 12 * kOne);
}

}  // namespace
}  // namespace pvr::sim
