/// @file oil_drums_test.cpp The oil drum's heat, its ignition by blasts and
/// pushes, its explosion into four fires, and water and the deep.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "hazard_fixture.h"

namespace pvr::sim {
namespace {

using test::HazardFixture;
using test::kOne;

// A round in which explosions are collected, so that an exploding drum can be checked by its
// message.
struct DrumRound : HazardFixture {
  DrumRound() { keep_explosions(); }
  /// A drum dropped onto the floor at x pixels.
  ObjectId drum_at(std::int32_t x) { return create_oil_drum(state, launcher(), x * kOne, 40 * kOne, 1); }
  // Sends a push without any speed. The first word is its kind, 1 for fire, and the last two are
  // the heat and the team that caused it.
  void heat(ObjectId id, std::uint32_t amount, std::uint32_t team, std::uint32_t kind = 1) {
    send(id, kinds::kPush, {kind, 0, 0, 0, 0, amount, team});
  }
};

// Heat from fire is kept between pushes: 20 + 20 = 40 leaves the drum in state 0, and the third
// push, making 60, sets it to 1. The team of the igniting push is stored for the later explosion.
TEST(OilDrums, FireHeatAddsUpAndAnyOtherPushIgnitesAtOnce) {
  DrumRound r;
  const ObjectId id = r.drum_at(30);
  const std::int32_t y = r.drum(id).entity.y;
  r.heat(id, 20, 2);
  r.heat(id, 20, 2);
  EXPECT_EQ(r.drum(id).heat, 40);
  EXPECT_EQ(r.drum(id).entity.state, 0);
  r.heat(id, 20, 2);
  EXPECT_EQ(r.drum(id).entity.state, 1);
  EXPECT_EQ(r.drum(id).team, 2);
  EXPECT_EQ(r.drum(id).entity.y, y) << "a push does not move the drum";

  const ObjectId other = r.drum_at(50);
  // Kind 0 with no strength at all: the kind alone ignites the drum, without any heat adding up.
  r.heat(other, 0, 4, 0);
  EXPECT_EQ(r.drum(other).entity.state, 1);
  EXPECT_EQ(r.drum(other).team, 4);
}

// Igniting only changes the state; the explosion waits for the drum's own frame. That leaves time
// to read its position between the push and the step.
TEST(OilDrums, AnIgnitedDrumExplodesAtItsNextFrameIntoFourFires) {
  DrumRound r;
  const ObjectId id = r.drum_at(30);
  // After the step the count is lower by exactly one, although four fires were made in the same
  // frame: the drum gives its handle back and the fires add none.
  const std::uint32_t live_handles = r.state.handles.live_count;
  r.heat(id, 0, 5, 0);
  const std::int32_t x = r.drum(id).entity.x;
  const std::int32_t y = r.drum(id).entity.y;
  r.step();
  EXPECT_FALSE(r.alive(id));
  EXPECT_EQ(r.state.handles.live_count, live_handles - 1);
  ASSERT_EQ(r.explosions.size(), 1u);
  // Strength 100 and size 50, with the team of the igniting push as the last word. The fires below
  // carry the same team.
  EXPECT_EQ(r.explosions[0], (std::vector<std::uint32_t>{1, static_cast<std::uint32_t>(x),
                                                         static_cast<std::uint32_t>(y), 100, 50, 0, 5}));
  const std::vector<ObjectId> fires = r.fires();
  ASSERT_EQ(fires.size(), 4u);
  const std::int32_t e = 8 * kOne;
  // The four diagonals at 8 pixels a frame on each axis, upper pair first because y grows
  // downwards. The order counts, since the fires are compared one by one.
  const std::vector<std::pair<std::int32_t, std::int32_t>> speeds{{-e, -e}, {e, -e}, {-e, e}, {e, e}};
  for (std::size_t i = 0; i < 4; ++i) {
    const FireSpec& spec = r.fire(fires[i]).spec;
    EXPECT_EQ(std::make_pair(spec.vx, spec.vy), speeds[i]);
    EXPECT_EQ(spec.x, x);
    EXPECT_EQ(spec.lifetime, 5000);
    EXPECT_EQ(spec.spreads, 15);
    EXPECT_EQ(spec.team, 5);
  }
  // Other sounds may be in the log as well, so it is searched instead of comparing a single entry.
  bool sound = false;
  for (const auto& s : r.log.events_of<events::SoundPlay>()) sound = sound || s.sound.id == 59;
  EXPECT_TRUE(sound);
}

TEST(OilDrums, OnlyAnExplosionThatDamagesTheDrumIgnitesIt) {
  struct Case {
    std::int32_t logic;
    std::uint8_t rules;
    std::uint32_t size;
    std::int32_t state;
    std::int32_t team;
  };
  // A blast of size 0 reaches 4 pixels: not the drum 20 pixels away.
  for (const Case c : {Case{500, 0, 40, 1, 3}, Case{500, 3, 40, 1, 3}, Case{485, 3, 40, 1, 0}, Case{500, 0, 0, 0, 0}}) {
    DrumRound r;
    r.state.settings.set_byte(21, c.rules);
    r.state.settings.set_byte(22, c.rules);
    r.state.settings.set_i32(0, c.logic);
    const ObjectId id = r.drum_at(30);
    // A reference to the drum itself; its position goes into the message before the message is
    // handled.
    const Entity& e = r.drum(id).entity;
    r.send(id, kinds::kExplosion,
           {1, static_cast<std::uint32_t>(e.x + 20 * kOne), static_cast<std::uint32_t>(e.y), 100, c.size, 1, 3});
    // The first three cases ignite the drum, and the blast's team 3 is stored, except at logic 485
    // with both settings at 3, where the team stays 0. The blast of size 0 changes nothing.
    EXPECT_EQ(r.drum(id).entity.state, c.state) << c.logic << " " << int{c.rules} << " " << c.size;
    EXPECT_EQ(r.drum(id).team, c.team);
    // Damage only decides whether the drum ignites; none is left on the entity afterwards.
    EXPECT_EQ(r.drum(id).entity.damage, 0);
    EXPECT_TRUE(r.log.types_to(r.root()).empty()) << "the drum reports no hit";
  }
}

TEST(OilDrums, ASunkDrumIgnoresBlowsButStillExplodesAndTheDeepTakesItQuietly) {
  DrumRound r;
  const ObjectId wet = r.drum_at(30);
  // Ignited before it is marked as sunk, because a sunk drum would ignore this push.
  r.heat(wet, 0, 1, 0);
  r.drum(wet).entity.in_water = 1;
  r.drum(wet).sunk = 1;
  r.heat(wet, 0, 6, 0);
  EXPECT_EQ(r.drum(wet).team, 1) << "ignored once sunk";
  r.step();
  EXPECT_FALSE(r.alive(wet));
  EXPECT_EQ(r.explosions.size(), 1u);

  const ObjectId deep = r.drum_at(60);
  // The drum is ignited so that it would explode in this step. The check for the deep has to come
  // first, as the explosion count stays at 1.
  r.heat(deep, 0, 1, 0);
  r.drum(deep).entity.y = (r.state.frame_block.deep_limit + 2) * kOne;
  r.drum(deep).entity.collision_mask = 0;
  r.step();
  EXPECT_FALSE(r.alive(deep));
  EXPECT_EQ(r.explosions.size(), 1u) << "no second explosion";
}

}  // namespace
}  // namespace pvr::sim
