/*
 * Checks the object services on small hand-built states: the entity-handle registry on a bare
 * MatchState, and the wind, arc, target and sound services on a Round, which adds land, objects
 * and an observer log. Each test sets fields directly, calls a service and reads back its result
 * together with what it changed in the state. Faulty input is expected to leave a text in
 * fidelity_notes, so several tests check both the returned value and the notes. What the
 * presentation side would see is read from the log's events.
 */
#include "sim/objects/services.h"

#include "sim/objects/collision.h"

#include <gtest/gtest.h>

#include "round_fixture.h"

namespace pvr::sim {
namespace {

using test::kSquare;
using test::Round;

// Fills the free stack downward, so its top, at free_count - 1, is handle 0: with a capacity of
// 1024, slot 1023 holds 0 and slot 0 holds 1023.
MatchState registry_state(std::uint32_t capacity) {
  MatchState state;
  state.handles.capacity = capacity;
  state.handles.free_count = capacity;
  for (std::uint32_t i = 0; i < capacity; ++i) {
    state.handles.free_handles[i] = capacity - 1 - i;
  }
  return state;
}

// Keeps the order of the handles given, so one comparison covers a whole ordering. A handle must
// not be negative: the cast would turn -1 into a huge index.
std::vector<std::int32_t> depths(const MatchState& state, std::initializer_list<std::int32_t> handles) {
  std::vector<std::int32_t> d;
  for (const std::int32_t h : handles) {
    d.push_back(state.handles.depth[static_cast<std::size_t>(h)]);
  }
  return d;
}

TEST(Handles, TakeBringForwardAndRelease) {
  MatchState state = registry_state(1024);
  const std::int32_t a = handles_take(state);
  const std::int32_t b = handles_take(state);
  const std::int32_t c = handles_take(state);
  EXPECT_EQ(depths(state, {a, b, c}), (std::vector<std::int32_t>{0, 1, 2}));
  handles_bring_forward(state, c);
  // c moves to the front and the two that were ahead of it each step back by one.
  EXPECT_EQ(depths(state, {a, b, c}), (std::vector<std::int32_t>{1, 2, 0}));
  handles_release(state, a);
  // A released handle has depth -1; b, which lay behind a, closes the gap from 2 to 1, while c in
  // front stays.
  EXPECT_EQ(depths(state, {a, b, c}), (std::vector<std::int32_t>{-1, 1, 0}));
  EXPECT_EQ(state.handles.free_handles[state.handles.free_count - 1], static_cast<std::uint32_t>(a));
  EXPECT_EQ(state.handles.live_count, 2u);
}

TEST(Handles, BringingForwardNoHandleEmptiesOnlyTheSmallRegistry) {
  for (const std::uint32_t capacity : {256u, 1024u}) {
    MatchState state = registry_state(capacity);
    const std::int32_t a = handles_take(state);
    const std::int32_t b = handles_take(state);
    handles_bring_forward(state, -1);
    if (capacity == 256) {
      // Both depths shift as if a handle had gone in front, yet the live count drops to 0, so here
      // a depth of 0 or more does not mean a live handle.
      EXPECT_EQ(depths(state, {a, b}), (std::vector<std::int32_t>{1, 2}));
      EXPECT_EQ(state.handles.live_count, 0u);
    } else {
      EXPECT_EQ(depths(state, {a, b}), (std::vector<std::int32_t>{0, 1}));
      EXPECT_EQ(state.handles.live_count, 2u);
    }
  }
}

TEST(Handles, FaultsOfTheRegistryAreNoted) {
  MatchState state;
  // Running out of handles is an ordinary result, -1, and leaves no note.
  EXPECT_EQ(handles_take(state), -1);
  EXPECT_TRUE(state.fidelity_notes.empty());
  handles_release(state, 1024);
  handles_bring_forward(state, 5000);
  // Two calls were out of range but one note is expected: an equal text is not stored twice.
  EXPECT_EQ(state.fidelity_notes, std::vector<std::string_view>{"an entity-handle index out of range"});
  // A full free stack cannot take a released handle back.
  MatchState full = registry_state(1024);
  // Handle 7 is made live by hand because taking it would free a slot in the stack, and the
  // overflow needs free_count to stay at capacity.
  full.handles.live[0] = 7;
  full.handles.live_count = 1;
  full.handles.depth[7] = 0;
  handles_release(full, 7);
  EXPECT_EQ(full.fidelity_notes, std::vector<std::string_view>{"an entity-handle stack overflow"});
  EXPECT_EQ(full.handles.depth[7], 0);
}

TEST(RadialWind, FieldShareRoundsHalvesTowardZero) {
  // The pairs fit three quarters of s, rounded to nearest: 1 gives 0.75, so 1; 6 gives 4.5, so 4;
  // -6 gives -4.5, so -4 and not -5.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{1, 1}, {2, 1}, {3, 2}, {6, 4}, {-2, -1}, {-6, -4}, {0, 0}};
  for (const auto& [s, k] : cases) {
    EXPECT_EQ(field_share(s), k) << s;
  }
}

TEST(RadialWind, TheExactFieldIsInvalidAtTheCentre) {
  Round round(256, 128);
  round.state.settings.set_byte(57, 2);
  round.state.settings.set_i32(60, 4);
  round.state.world_water.gravity = kOne;
  Entity e;
  // The middle of a 256 x 128 land, where no direction leads toward the centre.
  e.x = 128 * kOne;
  e.y = 64 * kOne;
  const RadialPush centre = radial_wind(round.state, e);
  EXPECT_EQ(centre.valid, 0);
  EXPECT_EQ(centre.marker, 1);
  // 100 pixels right of the centre and level with it, so the whole force lies along x and is
  // negative.
  e.x = 228 * kOne;
  const RadialPush off = radial_wind(round.state, e);
  EXPECT_EQ(off.valid, 1);
  EXPECT_EQ(off.marker, 1);
  EXPECT_EQ(off.force_y, 0);
  // Toward the centre: gravity x strength / 65536, scaled by the unit way.
  EXPECT_EQ(off.force_x, -4);
}

TEST(RadialWind, TheSimpleFieldAtLevelTenLeavesUnsignedSpeeds) {
  Round round;
  round.state.settings.set_byte(57, 1);
  round.state.settings.set_byte(37, 10);
  round.state.world_water.gravity = 0;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  Entity& e = round.entity(crate);
  e.x = 50 * kOne;
  e.y = 20 * kOne;
  e.vx = -0x100;
  e.vy = 0;
  e.air_drag = kOne;
  const WindStep step = wind_step(round.state, crate, e);
  EXPECT_FALSE(step.apply);
  // -0x100 is 0xFFFFFF00 in 32 bits and only its low 16 bits remain, so a slight drift to the left
  // becomes almost a pixel per frame to the right.
  EXPECT_EQ(e.vx, 0xFF00);
  EXPECT_EQ(e.moved, 1);
}

TEST(Arcs, ThePlannedArcReachesAPointNearItsSteps) {
  Round round;
  Entity e;
  e.on_line = 1;
  e.line_anchor_x = 100 * kOne;
  e.line_anchor_y = 10 * kOne;
  e.line_steps = 3;
  e.planned_arc.assign(3, LineStep{0, 0x8000});  // straight down
  e.x = 100 * kOne;
  e.y = 34 * kOne;
  EXPECT_TRUE(arc_reaches(round.state, e, 100 * kOne, 18 * kOne, 0));
  EXPECT_FALSE(arc_reaches(round.state, e, 120 * kOne, 18 * kOne, 0));
  // The same point, 20 pixels aside, is missed with a last argument of 0 and reached with 10.
  EXPECT_TRUE(arc_reaches(round.state, e, 120 * kOne, 18 * kOne, 10));
  // line_steps stays 3, so the arc now promises more steps than it holds.
  e.planned_arc.resize(1);
  EXPECT_FALSE(arc_reaches(round.state, e, 100 * kOne, 30 * kOne, 0));
  EXPECT_TRUE(round.noted("an entity's planned arc shorter than its step count"));
}

// Image 0 is a solid 4 x 2 block, its four low bits set in each row; image 1 is left empty to
// stand for absent data. The water level of 80 lies above the floor at row 100, so water can rule
// out a place that land would allow.
struct Targets : ::testing::Test {
  Targets() {
    TargetImage image;
    image.width = 4;
    image.height = 2;
    image.row_bytes = 1;
    image.pixels = {0x0F, 0x0F};
    image.present = 1;
    round.state.land.girder_images = {image, TargetImage{}};
    round.state.frame_block.water_level = 80;
  }
  Round round;
};

TEST_F(Targets, FitsInsideTheMapAndAboveTheWater) {
  struct Case {
    std::int32_t logic, x, y;
    bool fits;
  };
  // The image reaches from x - 2 to x + 1: at x = 1 it would start at column -1, at x = 2 it
  // starts at 0. Row 80 touches the water, which counts under logic 500 but not under 251.
  for (const Case c : {Case{500, 10, 10, true}, Case{500, 1, 10, false}, Case{500, 2, 10, true},
                       Case{500, 10, 80, false}, Case{251, 10, 80, true}, Case{500, 10, 99, false}}) {
    round.state.settings.set_i32(0, c.logic);
    EXPECT_EQ(target_fits(round.state, 0, 0, c.x, c.y), c.fits) << c.logic << " " << c.x << " " << c.y;
  }
  EXPECT_FALSE(target_fits(round.state, 0, 1, 10, 10));
  EXPECT_TRUE(round.noted("a target image the game data did not give"));
}

TEST_F(Targets, StampSetsTheLandAndTellsTheObserver) {
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  round.entity(crate).x = 12 * kOne;
  round.entity(crate).y = 12 * kOne;
  // The crate's 8 x 8 square covers this place, and setting byte 18 decides whether that matters.
  EXPECT_FALSE(target_fits(round.state, 0, 0, 12, 12));
  round.state.settings.set_byte(18, 1);
  EXPECT_TRUE(target_fits(round.state, 0, 0, 12, 12));
  stamp_target(round.ref(round.root), 0, 30, 30);
  // Stamped at (30, 30), the image fills columns 28 to 31 and rows 29 to 30; the last two checks
  // lie just past its right and lower edges.
  EXPECT_TRUE(land_pixel(round.state, 28, 29));
  EXPECT_TRUE(land_pixel(round.state, 31, 30));
  EXPECT_FALSE(land_pixel(round.state, 32, 30));
  EXPECT_FALSE(land_pixel(round.state, 28, 31));
  ASSERT_EQ(round.log.events_of<events::TargetStamped>().size(), 1u);
  EXPECT_EQ(round.log.events_of<events::TargetStamped>()[0].x, 30);
}

TEST(Sounds, SplashAndBumpArePlacedAtTheEntity) {
  Round round;
  const ObjectId crate = round.add(Crate{}, 11, kSquare);
  Entity& e = round.entity(crate);
  e.x = 5 * kOne;
  e.vx = -5 * kOne;
  play_splash(round.ref(crate), e);
  play_bump(round.ref(crate), e);
  const auto sounds = round.log.events_of<events::SoundPlay>();
  ASSERT_EQ(sounds.size(), 2u);
  EXPECT_EQ(sounds[0].sound.id, 57);
  // 1.5 in 16.16; the speed to the left does not make either volume negative.
  EXPECT_EQ(sounds[0].volume, 0x8000 + kOne);
  EXPECT_EQ(sounds[0].place, object_place(crate, e));
  EXPECT_EQ(sounds[1].sound.id, 58);
  EXPECT_EQ(sounds[1].volume, kOne);
}

}  // namespace
}  // namespace pvr::sim
