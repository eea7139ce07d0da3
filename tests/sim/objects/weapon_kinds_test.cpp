/// @file weapon_kinds_test.cpp Arrows, gas clouds, the Dragon Ball and timed charges: the arrow limit, what an arrow
/// strikes and stamps, a cloud's life, drift and reach, the ball's life and its hits, and a charge's arming, gas,
/// blast and sinking.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "sim/core/fixed_math.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/collision.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"
#include "weapon_fixture.h"

namespace pvr::sim {
namespace {

using test::kOne;
using test::WeaponFixture;

// Objects flagged dead can still sit in the tree, so they are skipped here. The tests therefore
// count an object as gone from the moment it is marked, not from when its node is removed.
std::vector<ObjectId> live_of_kind(const MatchState& state, ObjectKind kind) {
  std::vector<ObjectId> ids;
  for (const ObjectTree::Node& node : state.objects) {
    if (node.dead == 0 && kind_of(node.body) == kind) ids.push_back(node.id);
  }
  return ids;
}

/// The words of the messages of a type that reached one object.
struct MessageWords {
  // The hook captures this object's address, so a recorder must stay where it was built and
  // outlive every delivery it should see. It also replaces the log's earlier hook, which leaves
  // room for one recorder per fixture at a time. Messages sent before it is built are not
  // recorded, so tests call settle() first.
  MessageWords(WeaponFixture& f, ObjectId to, std::uint32_t type) {
    f.log.hook = [this, to, type](ObjectId receiver, const Message& m) {
      if (receiver != to || m.type != type) return;
      // The words are copied, so a test can read them after the message and its payload have gone.
      seen.emplace_back(m.payload.begin(), m.payload.end());
      lengths.push_back(m.length);
    };
  }
  std::vector<std::vector<std::uint32_t>> seen;
  std::vector<std::int32_t> lengths;
};

// The place is in whole pixels, which launch_at scales by kOne, but the speed is taken as it
// stands in fixed point. A caller writes 30 for a place and 4 * kOne for four pixels a frame.
ShotLaunch moving(std::int32_t x, std::int32_t y, std::int32_t vx, std::int32_t vy, std::int32_t team = 1) {
  ShotLaunch launch = WeaponFixture::launch_at(x, y, team);
  launch.vx = vx;
  launch.vy = vy;
  return launch;
}

/// The arrows' shapes (6, 7 and the 32 aimed ones) as 2 x 2 blocks and
/// the 32 aim-arrow pictures as 3 x 3 blocks.
void give_arrow_shapes(MatchState& state, bool pictures) {
  LandBitmap bits = test::blank_land(2, 2);
  for (std::uint32_t y = 0; y < 2; ++y) {
    for (std::uint32_t x = 0; x < 2; ++x) test::set_land_pixel(bits, x, y, true);
  }
  // Slots 6 to 41 are 36 shapes; leaving out 8 and 9 gives the 34 wanted, two plain and 32 aimed.
  for (std::size_t s = 6; s < 42; ++s) {
    if (s == 8 || s == 9) continue;
    state.land.collision_shapes[s] = ShapeMask{0, 1, 1, bits};
  }
  // Stopping here leaves the shapes in place, so an arrow can still strike the land but has no
  // picture to stamp. That is the case that must give the picture note.
  if (!pictures) return;
  TargetImage image{3, 3, 1, {7, 7, 7}, 1};
  state.land.full_images.assign(32, image);
}

WeaponEntry arrow_entry() {
  // The 12 comes back as word 5 of the push message, where the archer's test looks for it.
  WeaponEntry entry;
  entry.words[15] = 12;  // the push's strength
  return entry;
}

TEST(Arrow, TheWeaponLoadTakesArrowsUpTo700) {
  struct Case {
    std::int32_t load;
    std::int32_t logic;
    bool made;
    std::int32_t outcome;
  };
  // An arrow adds 2 to the load. From 698 it reaches 700 exactly and is made; from 699 it would
  // reach 701, so it is refused and the load stays at 699. A refusal under logic 59 also sets the
  // outcome to 6, while under logic 500 the outcome stays 0.
  for (const Case c : {Case{698, 500, true, 0}, Case{699, 500, false, 0}, Case{699, 59, false, 6}}) {
    test::WormRoundSpec spec;
    spec.logic = c.logic;
    WeaponFixture f(spec);
    give_arrow_shapes(f.state, true);
    f.state.status.weapon_load = c.load;
    launch_arrow(f.worm_ref(), arrow_entry(), moving(30, 20, 4 * kOne, 0));
    EXPECT_EQ(live_of_kind(f.state, ObjectKind::Arrow).size(), c.made ? 1u : 0u) << c.load;
    EXPECT_EQ(f.state.status.weapon_load, c.made ? 700 : c.load);
    EXPECT_EQ(f.state.outcome, c.outcome);
  }
}

TEST(Arrow, ShotFromInsideTheLandItPushesItsArcherBackwardsAndEnds) {
  WeaponFixture f;
  give_arrow_shapes(f.state, true);
  f.settle();
  MessageWords pushes(f, f.worm_id(), kinds::kPush);
  // No frame is stepped after this call: the push, the arrow's end and the return of the load to 0
  // all happen inside launch_arrow.
  launch_arrow(f.worm_ref(), arrow_entry(), moving(20, 88, 8 * kOne, -2 * kOne));
  ASSERT_EQ(pushes.seen.size(), 1u);
  const std::vector<std::uint32_t>& w = pushes.seen[0];
  ASSERT_EQ(w.size(), 7u);
  EXPECT_EQ(w[0], 9u);
  // The push is the launch speed divided by -4: 8 pixels a frame to the right becomes 2 to the
  // left, and 2 upwards becomes half a pixel downwards.
  EXPECT_EQ(static_cast<std::int32_t>(w[3]), -2 * kOne);
  EXPECT_EQ(static_cast<std::int32_t>(w[4]), kOne / 2);
  EXPECT_EQ(w[5], 12u);
  EXPECT_EQ(w[6], 1u);
  EXPECT_TRUE(live_of_kind(f.state, ObjectKind::Arrow).empty());
  EXPECT_EQ(f.state.status.weapon_load, 0);
}

TEST(Arrow, OneThatMeetsTheLandStampsItsPictureIntoItOrNotesThePictureMissing) {
  for (const bool pictures : {true, false}) {
    WeaponFixture f;
    give_arrow_shapes(f.state, pictures);
    launch_arrow(f.worm_ref(), arrow_entry(), moving(20, 50, 0, 4 * kOne));
    // At 4 pixels a frame the arrow needs about eight frames to fall from row 50 to row 80. The
    // limit of 40 ends the loop if it passes through the land, and the next check then fails.
    for (int frame = 0; frame < 40 && !live_of_kind(f.state, ObjectKind::Arrow).empty(); ++frame) f.step();
    EXPECT_TRUE(live_of_kind(f.state, ObjectKind::Arrow).empty());
    const auto stamps = f.log.events_of<events::TargetStamped>();
    if (!pictures) {
      EXPECT_TRUE(stamps.empty());
      EXPECT_EQ(f.notes(kArrowPictureNote), 1u);
      continue;
    }
    ASSERT_EQ(stamps.size(), 1u);
    // Flying straight down: direction 0x8000, picture 16.
    EXPECT_EQ(stamps[0].kind, 1);
    EXPECT_EQ(stamps[0].picture, 16);
    EXPECT_EQ(stamps[0].x, 20);
    // The row tested must lie above row 80, so that a solid pixel there comes from the stamped
    // picture and not from the floor.
    ASSERT_LT(stamps[0].y - 1, 80);
    EXPECT_TRUE(land_pixel(f.state, 20, stamps[0].y - 1));
  }
}

TEST(GasCloud, LivesUntilItsAgeReachesOneThenIsGone) {
  WeaponFixture f;
  const ObjectId id = create_gas_cloud(f.state, f.launcher(), 40 * kOne, 20 * kOne, 5, 1);
  // The step is read now because the cloud can no longer be asked once its life is over. It
  // differs from cloud to cloud within the range checked below.
  const std::int32_t step = std::get<GasCloud>(f.state.objects.at(id).body).age_step;
  ASSERT_GE(step, 983);
  ASSERT_LE(step, 1310);
  int frames = 0;
  while (f.alive(id) && frames < 100) {
    f.step();
    ++frames;
  }
  // This is 0x10000 / step rounded up, the number of steps an age starting at 0 needs to reach
  // one. The slowest step, 983, gives 67 frames and the fastest, 1310, gives 51, which are the two
  // bounds that follow.
  EXPECT_EQ(frames, (0x10000 + step - 1) / step);
  EXPECT_GE(frames, 51);
  EXPECT_LE(frames, 67);
}

TEST(GasCloud, ItsFirstFrameRisesOnlyFromLogicVersion84To131) {
  // Both edges of the range are tried from each side. The rise of 0x2666 is about 0.15 of a pixel,
  // taken off y because y grows downwards.
  for (const std::int32_t logic : {83, 84, 131, 132}) {
    test::WormRoundSpec spec;
    spec.logic = logic;
    WeaponFixture f(spec);
    const ObjectId id = create_gas_cloud(f.state, f.launcher(), 40 * kOne, 20 * kOne, 5, 1);
    f.step();
    const bool rises = logic >= 84 && logic <= 131;
    EXPECT_EQ(std::get<GasCloud>(f.state.objects.at(id).body).y, 20 * kOne - (rises ? 0x2666 : 0)) << logic;
  }
}

TEST(GasCloud, PoisonsAWormWithinItsReachOnce) {
  struct Case {
    std::int32_t dx;
    std::int32_t dy;
    bool poisoned;
  };
  // The reach is measured as |dx| + |dy|, not as a straight line. The pair (-6, 7) sums to 13 and
  // is poisoned, while (7, -7) sums to 14 and is spared although it is only about 9.9 pixels away.
  for (const Case c : {Case{13, 0, true}, Case{14, 0, false}, Case{-6, 7, true}, Case{7, -7, false}}) {
    WeaponFixture f;
    f.settle();
    const Entity& worm = f.worm().entity;
    const ObjectId id = create_gas_cloud(f.state, f.launcher(), worm.x + c.dx * kOne, worm.y + c.dy * kOne, 7, 2);
    MessageWords poison(f, f.worm_id(), kinds::kPoisoned);
    // The function is called directly instead of stepping a frame, so the cloud neither ages nor
    // drifts first and the offsets of the case hold exactly.
    poison_near(std::get<GasCloud>(f.state.objects.at(id).body), 13, ObjectRef(f.context, id));
    ASSERT_EQ(poison.seen.size(), c.poisoned ? 1u : 0u) << c.dx << " " << c.dy;
    if (!c.poisoned) continue;
    // The length is in bytes: 258 words of 4 bytes. Words 0 and 2 carry the 7 and the 2 that the
    // cloud was made with.
    EXPECT_EQ(poison.lengths[0], 1032);
    ASSERT_EQ(poison.seen[0].size(), 258u);
    EXPECT_EQ((std::array<std::uint32_t, 4>{poison.seen[0][0], poison.seen[0][1], poison.seen[0][2], poison.seen[0][3]}),
              (std::array<std::uint32_t, 4>{7, 1, 2, 0}));
  }
}

WeaponEntry ball_entry(std::int32_t lifetime) {
  WeaponEntry entry;
  // The seven values go to words 14 to 20 in order, so the push's 30 is word 17. The last value,
  // 500, is then replaced by the lifetime passed in.
  for (std::size_t w = 14; w <= 20; ++w) entry.words[w] = std::array<std::int32_t, 7>{99, 100, 83, 30, 60, 60, 500}[w - 14];
  entry.words[20] = lifetime;
  return entry;
}

TEST(DragonBall, EndsWhenItsTimeRunsOutOrAtOnceInsideTheLand) {
  struct Case {
    std::int32_t y;
    int frames;
  };
  // A lifetime of 500 ms at 20 ms a frame is 25 frames. Started at row 88, inside the land, the
  // ball ends in its first frame, and both ways of ending show one strike.
  for (const Case c : {Case{20, 25}, Case{88, 1}}) {
    WeaponFixture f;
    launch_dragon_ball(f.worm_ref(), ball_entry(500), moving(10, c.y, kOne / 4, 0));
    const std::vector<ObjectId> balls = live_of_kind(f.state, ObjectKind::DragonBall);
    ASSERT_EQ(balls.size(), 1u);
    int frames = 0;
    while (f.alive(balls[0]) && frames < 100) {
      f.step();
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.y;
    EXPECT_EQ(f.log.events_of<events::StrikeShown>().size(), 1u);
  }
}

TEST(DragonBall, PushesWhatItMeetsUnlessTheSidesLetItPass) {
  struct Case {
    std::int32_t team;
    std::uint8_t ally_collision;
    bool hits;
  };
  // The worm is of team 1. A ball of team 0 hits it even with the setting at 2, a ball of its own
  // team passes through at 2, and at 1 the same ball hits.
  for (const Case c : {Case{0, 2, true}, Case{1, 2, false}, Case{1, 1, true}}) {
    WeaponFixture f;
    f.settle();
    f.state.settings.set_byte(21, c.ally_collision);
    const Entity& worm = f.worm().entity;
    MessageWords pushes(f, f.worm_id(), kinds::kPush);
    ShotLaunch launch = WeaponFixture::launch_at(0, 0, c.team);
    // The ball starts 4 pixels to the left of the worm and 5 above it, close enough to meet it in
    // the single frame stepped below.
    launch.x = worm.x - 4 * kOne;
    launch.y = worm.y - 5 * kOne;
    launch.vx = kOne / 3;
    launch_dragon_ball(f.worm_ref(), ball_entry(500), launch);
    f.step();
    ASSERT_EQ(pushes.seen.size(), c.hits ? 1u : 0u) << c.team << " " << int{c.ally_collision};
    if (!c.hits) continue;
    const std::vector<std::uint32_t>& w = pushes.seen[0];
    ASSERT_EQ(w.size(), 7u);
    // 60 degrees: 60 x sin / 10 and 60 x cos / -10.
    const auto a = static_cast<std::uint32_t>((60 << 16) / 360);
    EXPECT_EQ(w[0], 5u);
    EXPECT_EQ(static_cast<std::int32_t>(w[3]), 60 * fixed_sin(a) / 10);
    EXPECT_EQ(static_cast<std::int32_t>(w[4]), 60 * fixed_cos(a) / -10);
    EXPECT_EQ(w[5], 30u);
    EXPECT_EQ(static_cast<std::int32_t>(w[6]), c.team);
  }
}

TEST(TimedCharge, LeaksGasFromTheFrameAfterItIsArmedAndExplodesWhenItsFuseRunsOut) {
  WeaponFixture f;
  MessageWords explosions(f, f.root(), kinds::kExplosion);
  const ObjectId id = launch_timed_charge(f.state, {0, 0, 9, 40}, moving(30, 70, 0, 0));
  ASSERT_NE(id, 0u);
  int first_gas = 0;
  int frames = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  while (f.alive(id) && frames < 600) {
    // The place is copied before each step, because after the last one the charge is gone and its
    // explosion can only be compared with these saved values.
    const Entity& e = std::get<TimedCharge>(f.state.objects.at(id).body).entity;
    x = e.x;
    y = e.y;
    f.step();
    ++frames;
    if (first_gas == 0 && !live_of_kind(f.state, ObjectKind::GasCloud).empty()) first_gas = frames;
  }
  // At 20 ms a frame, arming takes 250 frames or 5 seconds, and gas first appears in the frame
  // after that. The charge goes off after 500 frames, 10 seconds from its launch.
  EXPECT_EQ(first_gas, 251);
  EXPECT_EQ(frames, 500);
  ASSERT_EQ(explosions.seen.size(), 1u);
  const std::vector<std::uint32_t>& w = explosions.seen[0];
  ASSERT_GE(w.size(), 7u);
  // At its place in the frame it goes off (it may still settle by a
  // fraction of a pixel in that frame's physics).
  EXPECT_EQ(static_cast<std::int32_t>(w[1]), x);
  EXPECT_NEAR(static_cast<std::int32_t>(w[2]), y, kOne);
  EXPECT_EQ((std::array<std::uint32_t, 5>{w[0], w[3], w[4], w[5], w[6]}),
            (std::array<std::uint32_t, 5>{1, 100, 40, 0, 1}));
}

TEST(TimedCharge, AnExplosionNeverAsksForItsDamageAndOneUnderWaterIgnoresIt) {
  for (const std::int32_t sunk : {0, 1}) {
    WeaponFixture f;
    const ObjectId id = launch_timed_charge(f.state, {0, 0, 9, 40}, moving(30, 70, 2 * kOne, 0));
    TimedCharge& c = std::get<TimedCharge>(f.state.objects.at(id).body);
    c.sunk = sunk;
    // This is a copy taken after sunk is set, so the comparison below covers the whole charge and
    // would show a change to any compared field.
    const TimedCharge before = c;
    std::array<std::uint32_t, 258> words{1, static_cast<std::uint32_t>(c.entity.x),
                                         static_cast<std::uint32_t>(c.entity.y + 4 * kOne), 100, 50, 1, 0};
    Message m;
    m.type = kinds::kExplosion;
    m.sender = f.root();
    m.payload = words;
    // The reply shares its storage with the payload, so whatever the charge writes back can be
    // read from words. Word 5 starts at 1, and a 0 there afterwards is the charge's answer that it
    // wants no damage.
    m.reply = words;
    // Seven words of 4 bytes count as the message, although the array behind it has 258.
    m.length = 28;
    f.context.deliver_message(id, m);
    const TimedCharge& after = std::get<TimedCharge>(f.state.objects.at(id).body);
    if (sunk != 0) {
      EXPECT_EQ(after, before);
      EXPECT_EQ(words[5], 1u);
      continue;
    }
    EXPECT_EQ(words[5], 0u);
    // The blast lies straight below the charge, at the same x, so the sideways speed of 2 pixels a
    // frame is gone afterwards and only the vertical speed is left to change.
    EXPECT_EQ(after.entity.vx, 0);
    EXPECT_NE(after.entity.vy, before.entity.vy);
  }
}

TEST(TimedCharge, WithoutItsLauncherNothingIsMade) {
  WeaponFixture f;
  // The listener stays in the tree, but with another class the lookup by tag no longer finds it.
  // The launch must then return 0 as its id.
  std::get<Listener>(f.state.objects.at(f.launcher()).body).tag.class_id = 26;
  EXPECT_EQ(launch_timed_charge(f.state, {0, 0, 9, 40}, moving(30, 70, 0, 0)), 0u);
  EXPECT_EQ(f.notes(kChargeNoLauncherNote), 1u);
}

}  // namespace
}  // namespace pvr::sim

namespace pvr::sim {
namespace {

using test::kOne;
using test::WeaponFixture;

/// The launcher is gone: it no longer carries its class.
void drop_launcher(WeaponFixture& f) {
  // The launcher is looked up by the very class that is overwritten here, so this works once per
  // fixture; afterwards f.launcher() no longer finds this listener.
  std::get<Listener>(f.state.objects.at(f.launcher()).body).tag.class_id = 26;
}

TEST(WeaponKindNotes, EachMissingPieceIsNotedOnceAndMakesNothing) {
  struct Case {
    const char* what;
    std::function<void(WeaponFixture&)> act;
    std::string_view note;
  };
  const std::vector<Case> cases{
      {"arrow", [](WeaponFixture& f) {
         drop_launcher(f);
         launch_arrow(f.worm_ref(), arrow_entry(), moving(30, 20, 4 * kOne, 0));
       }, kArrowNoLauncherNote},
      {"archer", [](WeaponFixture& f) {
         // Shot from inside the land by a worm that is not there.
         give_arrow_shapes(f.state, true);
         ShotLaunch launch = moving(20, 88, 8 * kOne, 0);
         // The object passed to launch_arrow is still the real worm. The archer is missing because
         // the launch names worm 5, which this round does not have.
         launch.worm = 5;
         launch_arrow(f.worm_ref(), arrow_entry(), launch);
       }, kArrowArcherGoneNote},
      {"ball", [](WeaponFixture& f) {
         drop_launcher(f);
         launch_dragon_ball(f.worm_ref(), ball_entry(500), moving(30, 20, kOne, 0));
       }, kDragonBallNoLauncherNote},
      {"charge's gas", [](WeaponFixture& f) {
         const ObjectId id = launch_timed_charge(f.state, {0, 0, 9, 40}, moving(30, 70, 0, 0));
         // An arming time of 20 ms is used up by the one frame stepped next. The launcher has to
         // go after that frame, since the launch needs it and the gas starts a frame later. The
         // three frames that follow pass the leak repeatedly, yet the note may appear once.
         std::get<TimedCharge>(f.state.objects.at(id).body).arming = 20;
         f.step();
         drop_launcher(f);
         for (int i = 0; i < 3; ++i) f.step();
       }, kChargeGasNoLauncherNote},
  };
  for (const Case& c : cases) {
    WeaponFixture f;
    c.act(f);
    // One more frame gives a note that wrongly repeats the chance to be counted twice.
    f.step();
    EXPECT_EQ(f.notes(c.note), 1u) << c.what;
    EXPECT_TRUE(live_of_kind(f.state, ObjectKind::Arrow).empty()) << c.what;
    EXPECT_TRUE(live_of_kind(f.state, ObjectKind::DragonBall).empty()) << c.what;
    EXPECT_TRUE(live_of_kind(f.state, ObjectKind::GasCloud).empty()) << c.what;
    // In the archer's case this also shows that the load taken for the arrow is given back when it
    // ends.
    EXPECT_EQ(f.state.status.weapon_load, 0) << c.what;
  }
}

}  // namespace
}  // namespace pvr::sim
