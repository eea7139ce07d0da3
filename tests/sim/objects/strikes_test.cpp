/// @file strikes_test.cpp Strikes: the fall that sets the carrier's reach (against a plain step-by-step fall, and
/// with values that would make that fall run for billions of steps), the carrier's drops, and the worms a strike
/// drops, which die and explode once they stand.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <cstdint>
#include <optional>
#include <vector>

#include "sim/core/message_kinds.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"
#include "weapon_fixture.h"

namespace pvr::sim {
namespace {

using test::kOne;
using test::WeaponFixture;

/// The fall as the outside game steps it, stopped after `cap` steps: the
/// travel and the step it stopped at, none when the cap or the bound ran out.
struct SteppedFall {
  std::optional<std::int32_t> travel;
  bool capped = false;
};
SteppedFall stepped_fall(std::int32_t gravity, std::int32_t d, std::int32_t target_y, std::uint64_t cap) {
  const auto g = static_cast<std::uint32_t>(gravity);
  const int t = g == 0 ? 32 : __builtin_ctz(g);
  const std::uint64_t bound = std::uint64_t{1} << (33 - t);
  std::uint32_t v = 0;
  std::uint32_t h = static_cast<std::uint32_t>(kStrikeHeight);
  std::uint32_t s = 0;
  for (std::uint64_t k = 1; k <= std::min(bound, cap); ++k) {
    v += g;
    s += static_cast<std::uint32_t>(d);
    h += v;
    if (static_cast<std::int32_t>(h) >= target_y) return {static_cast<std::int32_t>(s), false};
  }
  return {std::nullopt, bound > cap};
}

TEST(StrikeFall, MatchesTheSteppedFall) {
  struct Case {
    std::int32_t gravity;
    std::int32_t d;
    std::int32_t target_y;
  };
  // Plain gravities, no gravity, a small negative one that wraps, and
  // targets near the 16.16 limit that a step overshoots into a wrap.
  std::vector<Case> cases{{0x6666, 5 * kOne, 40 * kOne},
                          {0x10000, kOne, 0x7FFF0000},
                          {0x10000, kOne, 0x7FFFFFFF},
                          {0, kOne, 0},
                          {-0x400, 3, 0x40000000},
                          {-0x2000, 7, 0x7FFFFFF0},
                          {0x400, -kOne, static_cast<std::int32_t>(0x80000000u) + 1}};
  // A fixed spread of hostile values: gravities of 10 or more trailing
  // zero bits, so that the stepped fall ends within 2^23 steps.
  std::uint32_t r = 12345;
  for (int i = 0; i < 10; ++i) {
    r = r * 1664525 + 1013904223;
    const auto g = static_cast<std::int32_t>((r | 1) << (10 + i % 6));
    r = r * 1664525 + 1013904223;
    cases.push_back({g, static_cast<std::int32_t>(r >> 8), static_cast<std::int32_t>(r)});
  }
  for (const Case c : cases) {
    const SteppedFall stepped = stepped_fall(c.gravity, c.d, c.target_y, std::uint64_t{1} << 24);
    ASSERT_FALSE(stepped.capped);
    EXPECT_EQ(strike_fall_travel(c.gravity, c.d, c.target_y), stepped.travel) << c.gravity << " " << c.target_y;
  }
}

TEST(StrikeFall, FallsThatEndPastTwoToTheSeventeenStepsAgreeWithTheSteppedFall) {
  // Each target lies just above every height of the first 2^17 steps, so
  // the fall ends later, if at all. The outside game would step up to 2^33
  // times for an odd gravity; the stepped fall is capped, and where it ends
  // within the cap both must agree, else the bounded search must place the
  // end beyond the cap or find none.
  constexpr std::uint64_t kEarly = std::uint64_t{1} << 17;
  constexpr std::uint64_t kCap = std::uint64_t{1} << 22;
  std::uint32_t r = 777;
  int late = 0;
  for (int i = 0; i < 32; ++i) {
    r = r * 1664525 + 1013904223;
    const std::uint32_t odd = (r >> (8 + i % 16)) | 1;
    const auto g = static_cast<std::int32_t>((i % 2 == 0 ? 0u - odd : odd) << (i % 7));
    std::uint32_t v = 0;
    std::uint32_t h = static_cast<std::uint32_t>(kStrikeHeight);
    std::int32_t highest = std::numeric_limits<std::int32_t>::min();
    for (std::uint64_t k = 1; k <= kEarly; ++k) {
      v += static_cast<std::uint32_t>(g);
      h += v;
      highest = std::max(highest, static_cast<std::int32_t>(h));
    }
    if (highest == std::numeric_limits<std::int32_t>::max()) continue;
    const std::int32_t target = highest + 1;
    const SteppedFall stepped = stepped_fall(g, 1, target, kCap);
    const std::optional<std::int32_t> found = strike_fall_travel(g, 1, target);
    if (stepped.travel) {
      ++late;
      EXPECT_EQ(found, stepped.travel) << g << " " << target;
    } else if (found) {
      // With d = 1 the travel counts the steps (mod 2^32).
      EXPECT_GT(static_cast<std::uint32_t>(*found), kCap) << g << " " << target;
    }
  }
  EXPECT_GE(late, 4);
}

TEST(StrikeFall, AHostileGravityAndTargetEndTheSearchWithAStepThatReachesTheTarget) {
  // Gravity -1 and a target at the 16.16 limit: the outside game's fall
  // would run for up to 2^33 steps.
  for (const std::int32_t target : {0x7FFFFFFF, 0x7FFFFFFE, 0x7FFF8000}) {
    const std::optional<std::int32_t> found = strike_fall_travel(-1, 1, target);
    ASSERT_TRUE(found.has_value()) << target;
    // Step k's height is -208.0 - k (k + 1) / 2 (mod 2^32).
    const auto k = static_cast<std::uint64_t>(static_cast<std::uint32_t>(*found));
    const auto h = static_cast<std::int32_t>(static_cast<std::uint32_t>(kStrikeHeight) -
                                             static_cast<std::uint32_t>(k * (k + 1) / 2));
    EXPECT_GE(h, target);
  }
  // Without gravity the drop never falls: two steps, then none.
  EXPECT_EQ(strike_fall_travel(0, 1, 0), std::nullopt);
  EXPECT_EQ(strike_fall_travel(0, 1, kStrikeHeight + 1), std::nullopt);
}

/// A weapon entry of class 3 with the given strike words.
WeaponEntry strike_entry(std::int32_t carrier, std::int32_t drops, std::int32_t spacing, std::int32_t drop_kind) {
  WeaponEntry entry;
  entry.words[12] = 3;
  entry.words[14] = carrier;
  entry.words[15] = drops;
  entry.words[16] = spacing;
  entry.words[17] = 25;
  entry.words[19] = drop_kind;
  if (drop_kind == 2) {
    const ShotSpec spec = WeaponFixture::plain_spec();
    std::array<std::int32_t, sizeof(ShotSpec) / 4> words{};
    std::memcpy(words.data(), &spec, sizeof spec);
    std::copy(words.begin(), words.end(), entry.words.begin() + 20);
  }
  return entry;
}

ShotLaunch strike_launch(std::int32_t target_x, std::int32_t target_y, std::int32_t vx) {
  ShotLaunch launch = WeaponFixture::launch_at(20, 20);
  launch.vx = vx;
  launch.target_x = target_x * kOne;
  launch.target_y = target_y * kOne;
  return launch;
}

std::vector<ObjectId> of_kind(const MatchState& state, ObjectKind kind) {
  std::vector<ObjectId> ids;
  for (const ObjectTree::Node& node : state.objects) {
    if (node.dead == 0 && kind_of(node.body) == kind) ids.push_back(node.id);
  }
  return ids;
}

TEST(Strike, WithoutACarrierItsDropFallsAtTheTargetAndTheStrikeIsGoneAtOnce) {
  WeaponFixture f;
  launch_strike(f.worm_ref(), strike_entry(0, 1, 0, 2), strike_launch(90, 40, kOne));
  EXPECT_TRUE(of_kind(f.state, ObjectKind::Strike).empty());
  const std::vector<ObjectId> shots = of_kind(f.state, ObjectKind::Projectile);
  ASSERT_EQ(shots.size(), 1u);
  EXPECT_EQ(f.shot(shots[0]).launch.x, 90 * kOne);
  EXPECT_EQ(f.shot(shots[0]).launch.y, kStrikeHeight);
}

TEST(Strike, ACarrierDropsOnePerFrameOnceWithinReachSpacedByItsSpeed) {
  WeaponFixture f;
  f.state.world_water.gravity = kOne;
  launch_strike(f.worm_ref(), strike_entry(1, 5, 32, 2), strike_launch(90, 40, kOne));
  const std::vector<ObjectId> strikes = of_kind(f.state, ObjectKind::Strike);
  ASSERT_EQ(strikes.size(), 1u);
  const Strike& s = std::get<Strike>(f.state.objects.at(strikes[0]).body);
  EXPECT_EQ(s.x, (90 - 1024) * kOne);
  const std::int32_t reach = s.reach;
  // The drops float (their shot has no gravity), so each stays listed.
  std::vector<std::int32_t> xs;
  for (int frame = 0; frame < 200 && f.alive(strikes[0]); ++frame) {
    const std::int32_t x = std::get<Strike>(f.state.objects.at(strikes[0]).body).x;
    f.step();
    const std::vector<ObjectId> shots = of_kind(f.state, ObjectKind::Projectile);
    ASSERT_LE(shots.size(), xs.size() + 1) << "one drop a frame";
    if (shots.size() == xs.size()) continue;
    // The drop is made where the carrier was before this frame's move.
    EXPECT_EQ(f.shot(shots.back()).launch.x, x);
    if (xs.empty()) {
      EXPECT_LE(std::abs(x - 90 * kOne), reach);
      EXPECT_GT(std::abs(x - 32 * kOne - 90 * kOne), reach);
    }
    xs.push_back(x);
  }
  EXPECT_FALSE(f.alive(strikes[0]));
  ASSERT_EQ(xs.size(), 5u);
  for (std::size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 32 * kOne);
}

TEST(Strike, NoGravityEndsTheStrikeAtItsStartWithQuirkCodeZeroUnlessTheTargetIsAboveTheFlight) {
  for (const std::int32_t target_y : {40, -300}) {
    WeaponFixture f;
    f.state.world_water.gravity = 0;
    launch_strike(f.worm_ref(), strike_entry(1, 5, 32, 0), strike_launch(90, target_y, kOne));
    const bool skipped = target_y * kOne <= kStrikeHeight;
    EXPECT_EQ(of_kind(f.state, ObjectKind::Strike).size(), skipped ? 1u : 0u) << target_y;
    EXPECT_EQ(f.state.quirk_codes, skipped ? std::vector<std::uint8_t>{} : std::vector<std::uint8_t>{0});
  }
}

TEST(Strike, WithoutItsLauncherNothingIsMade) {
  WeaponFixture f;
  std::get<Listener>(f.state.objects.at(f.launcher()).body).tag.class_id = 26;
  const std::size_t before = f.state.objects.size();
  launch_strike(f.worm_ref(), strike_entry(0, 1, 0, 2), strike_launch(90, 40, kOne));
  EXPECT_EQ(f.state.objects.size(), before);
  EXPECT_EQ(f.notes(kStrikeNoLauncherNote), 1u);
}

TEST(StrikeWorm, ComesToRestDiesAndExplodesBelowItsCentre) {
  WeaponFixture f;
  std::vector<std::array<std::int32_t, 7>> blasts;
  f.log.hook = [&](ObjectId receiver, const Message& m) {
    if (receiver != f.root() || m.type != kinds::kExplosion) return;
    std::array<std::int32_t, 7> w{};
    for (std::size_t i = 0; i < w.size() && i < m.payload.size(); ++i) w[i] = static_cast<std::int32_t>(m.payload[i]);
    blasts.push_back(w);
  };
  const ObjectId id = make_strike_worm(f.state, f.launcher(), 1, 1, 120 * kOne, 60 * kOne, 0);
  std::vector<std::int32_t> states;
  std::int32_t last_x = 0;
  std::int32_t last_y = 0;
  for (int frame = 0; frame < 600 && f.alive(id); ++frame) {
    const StrikeWorm& w = std::get<StrikeWorm>(f.state.objects.at(id).body);
    if (states.empty() || states.back() != w.entity.state) states.push_back(w.entity.state);
    last_x = w.entity.x;
    last_y = w.entity.y;
    f.step();
  }
  ASSERT_FALSE(f.alive(id));
  EXPECT_EQ(states.back(), 130);
  EXPECT_NE(std::find(states.begin(), states.end(), 101), states.end());
  ASSERT_EQ(blasts.size(), 1u);
  EXPECT_EQ(blasts[0], (std::array<std::int32_t, 7>{1, last_x, last_y + 10 * kOne, 100, 30, 0, 1}));
  // The dying speech plays as it enters its dying state and again late in
  // the dying picture.
  std::size_t dying_lines = 0;
  for (const auto& s : f.log.events_of<events::SoundPlay>()) {
    dying_lines += s.sound.kind == SoundRef::kSpeech && (s.sound.line() == 6 || s.sound.line() == 33) ? 1 : 0;
  }
  EXPECT_EQ(dying_lines, 2u);
}

TEST(StrikeWorm, ExplosionsLeaveADyingOrDrowningStrikeWormAlone) {
  for (const std::int32_t state : {130, 133}) {
    WeaponFixture f;
    const ObjectId id = make_strike_worm(f.state, f.launcher(), 1, 1, 120 * kOne, 60 * kOne, 0);
    StrikeWorm& w = std::get<StrikeWorm>(f.state.objects.at(id).body);
    w.entity.state = state;
    const StrikeWorm before = w;
    f.send(id, kinds::kExplosion, {1, static_cast<std::uint32_t>(120 * kOne), static_cast<std::uint32_t>(62 * kOne),
                                   100, 50, 0, 0});
    EXPECT_EQ(std::get<StrikeWorm>(f.state.objects.at(id).body), before) << state;
  }
}

}  // namespace
}  // namespace pvr::sim
