/// @file worm_test.cpp The worm's body, messages, states, poses and health.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "sim/core/fixed_math.h"
#include "sim/core/message_kinds.h"
#include "worm_fixture.h"

namespace pvr::sim {
namespace {

using test::kUnit;
using test::WormFixture;
using test::WormRoundSpec;

// The cases sit in pairs on either side of a logic at which the prefix grows: by 20 bytes at 30,
// and by 4 at each of 52, 93 and 392. Moving a field inside the block changes what these sizes
// cover.
TEST(WormBody, HashesALongerPrefixOfItsBlockAsTheLogicVersionGrows) {
  const std::pair<std::int32_t, std::size_t> cases[] = {{29, 552}, {30, 572}, {51, 572}, {52, 576},
                                                        {92, 576}, {93, 580}, {391, 580}, {392, 584}};
  for (const auto& [logic, size] : cases) EXPECT_EQ(Worm::hashed_block_size(logic), size) << logic;
  Worm worm;
  worm.team = 3;
  worm.poison_taken = 0x01020304;
  const auto bytes = worm.block_bytes();
  EXPECT_EQ(bytes[0], 3);
  EXPECT_EQ(bytes[580], 4);
  EXPECT_EQ(bytes[583], 1);
}

TEST(WormBody, IntToTextCutsToTheBufferAndEndsWithAZero) {
  std::array<std::uint8_t, 3> small{0xFF, 0xFF, 0xFF};
  int_to_text(-45, small);
  EXPECT_EQ(small, (std::array<std::uint8_t, 3>{'-', '4', 0}));
  std::array<std::uint8_t, 12> wide{};
  int_to_text(0, wide);
  EXPECT_STREQ(reinterpret_cast<const char*>(wide.data()), "0");
  // The smallest 32-bit number takes eleven characters and a zero, which fills the twelve bytes
  // exactly. Its magnitude does not fit a signed 32-bit integer, so a plain negation on the way to
  // the digits would overflow.
  int_to_text(std::numeric_limits<std::int32_t>::min(), wide);
  EXPECT_STREQ(reinterpret_cast<const char*>(wide.data()), "-2147483648");
  std::array<std::uint8_t, 1> none{0xFF};
  int_to_text(7, none);
  EXPECT_EQ(none[0], 0);
}

TEST(WormMessages, HealthDropNeverKills) {
  struct Case {
    std::int32_t word;
    std::int32_t health_after;
  };
  // A drop stops at 1: 20 - 30 leaves 1, while 20 - 5 leaves 15. A negative word does not heal: -5
  // travels as 0xFFFFFFFB and also leaves 1.
  for (const Case c : {Case{30, 1}, Case{0, 20}, Case{-5, 1}, Case{5, 15}}) {
    WormFixture f;
    f.state.team(1).worms[0].health() = 20;
    f.send(kinds::kHealthDrop, {static_cast<std::uint32_t>(c.word)});
    EXPECT_EQ(f.health(), c.health_after) << c.word;
  }
}

TEST(WormMessages, ASecondPushInAFrameDoesNothingUntilTheNextFrame) {
  WormFixture f;
  f.send(kinds::kPush, {0, 0, 0, 0, 0, 10, 0});
  EXPECT_EQ(f.health(), 90);
  f.send(kinds::kPush, {0, 0, 0, 0, 0, 10, 0});
  EXPECT_EQ(f.health(), 90);
  f.step();
  f.send(kinds::kPush, {0, 0, 0, 0, 0, 10, 0});
  EXPECT_EQ(f.health(), 80);
}

TEST(WormMessages, TheNthStrikeOfABurstDealsANthAndAnOverflowedCountIsNoted) {
  WormFixture f;
  for (const std::int32_t expected : {70, 55, 45}) {  // 30, then 30 / 2, then 30 / 3
    // Clearing the flag by hand lets several pushes land without running a frame between them;
    // left set, the second would be ignored and health would stay at 70.
    f.worm().pushed_this_frame = 0;
    f.send(kinds::kPush, {2, 0, 0, 0, 0, 30, 0});
    EXPECT_EQ(f.health(), expected);
  }
  f.worm().pushed_this_frame = 0;
  // The count is now one short of leaving the signed 32-bit range. Dividing 30 by a number of that
  // size gives 0, so health stays at 45, and a further push does not add a second note.
  f.worm().burst_hits = 0x7FFFFFFF;
  f.send(kinds::kPush, {7, 0, 0, 0, 0, 30, 0});
  EXPECT_EQ(f.health(), 45);
  f.worm().pushed_this_frame = 0;
  f.send(kinds::kPush, {7, 0, 0, 0, 0, 30, 0});
  EXPECT_EQ(f.notes("a burst's strike count past 2^31"), 1u);
}

TEST(WormMessages, ContactHalvesHitsAndPushes) {
  WormFixture f;
  f.worm().entity.contact = 1;
  f.worm().entity.damage = 1;  // the explosion's share, as the common answer leaves it
  f.send(kinds::kExplosion, {1, 0, 0, 0, 10, 0, 0});
  // Halving with the added 1 gives 1 / 2 + 1 = 1, so even the smallest hit still costs a point
  // here. The pending damage is cleared once it has been taken.
  EXPECT_EQ(f.health(), 99);
  EXPECT_EQ(f.worm().entity.damage, 0);
  f.send(kinds::kPush, {0, 0, 0, 0, 0, 10, 0});
  EXPECT_EQ(f.health(), 93);  // 10 / 2 + 1
}

TEST(WormMessages, HitsInDyingAndSuicidalStatesAreIgnoredWhole) {
  for (const std::int32_t s : {109, 117, 130, 131, 133}) {
    WormFixture f;
    f.worm().entity.state = s;
    f.worm().entity.damage = 20;
    f.send(kinds::kExplosion, {1, 0, 0, 0, 10, 0, 0});
    EXPECT_EQ(f.health(), 100) << s;
    EXPECT_EQ(f.worm().entity.damage, 20) << s;
    EXPECT_EQ(f.worm().hurt_total, 0) << s;
  }
}

TEST(WormMessages, PoisoningComparesTheAlliancesOfTheTeamsOneLower) {
  WormRoundSpec spec;
  spec.teams = 3;
  WormFixture f(spec);
  f.state.settings.set_byte(21, 3);  // allies pass through
  // Teams 1 and 2 share an alliance and team 3 stands apart, so comparing the two teams' own
  // alliances would give other answers. Team 2 against team 3 would then be 5 against 0, enemies,
  // where the shifted pair is 5 against 5, allies.
  f.state.team(1).alliance = 5;
  f.state.team(2).alliance = 5;
  f.state.team(3).alliance = 0;
  // From team 2 to team 3: teams 1 and 2 are compared, allies, ignored.
  f.send(kinds::kPoisoned, {5, 1, 2}, 3);
  EXPECT_EQ(f.worm(3).poison, 0);
  // From team 3 to team 2 likewise; from team 1 the region's leading word
  // (0) meets team 1's alliance (5): enemies, poisoned.
  f.send(kinds::kPoisoned, {5, 1, 1}, 2);
  EXPECT_EQ(f.worm(3, 1).poison, 0);
  EXPECT_EQ(f.worm(2).poison, 5);
  EXPECT_EQ(f.health(2), 100);
  EXPECT_EQ(f.log.events_of<events::HealthShown>().back(), (events::HealthShown{2, 1, 5, 0}));
  // A sender past the roster is noted once and nothing happens.
  f.send(kinds::kPoisoned, {5, 2, 7}, 2);
  f.send(kinds::kPoisoned, {5, 2, 9}, 2);
  EXPECT_EQ(f.worm(2).poison, 5);
  EXPECT_EQ(f.notes("message POISONED from a team past the roster"), 1u);
}

TEST(WormMessages, PoisonTakesOnlyWhatWasAddedSinceTheLastTurnFromLogic392) {
  for (const std::int32_t logic : {391, 392}) {
    WormRoundSpec spec;
    spec.logic = logic;
    WormFixture f(spec);
    f.send(kinds::kPoisoned, {10, 1, 0});
    f.send(kinds::kPoisonTick);
    f.send(kinds::kPoisonTick);
    // Two ticks of 10 take 20 below logic 392. From 392 on the second tick finds the whole 10
    // already taken and takes nothing, which leaves 90. This is also the logic at which
    // poison_taken enters the hashed block.
    EXPECT_EQ(f.health(), logic < 392 ? 80 : 90) << logic;
  }
}

TEST(WormMessages, GodModeSparesEveryLossButAForcedOne) {
  WormFixture f;
  f.state.god_mode = 1;
  f.worm().lose_health(30, 0, 1, f.ref());
  EXPECT_EQ(f.health(), 100);
  EXPECT_EQ(f.worm().damage_shown, 0);
  f.worm().lose_health(30, 1, 1, f.ref());
  EXPECT_EQ(f.health(), 70);
}

TEST(WormMessages, ALossReportsWhatWasTakenAndShowsWhatTheSettingsSay) {
  for (const std::uint8_t in_full : {0, 1}) {
    WormFixture f;
    f.state.settings.set_byte(11, in_full);
    // Health is 30 and the loss 50, so what was asked and what was taken differ. The event reports
    // the 30 taken in both rounds, while settings byte 11 picks whether damage_shown gets 50 or
    // 30.
    f.state.team(1).worms[0].health() = 30;
    f.worm().entity.state = 109;
    f.worm().lose_health(50, 0, 1, f.ref());
    EXPECT_EQ(f.health(), 0);
    EXPECT_EQ(f.worm().damage_shown, in_full != 0 ? 50 : 30);
    EXPECT_EQ(f.log.events_of<events::HealthShown>().back(), (events::HealthShown{1, 1, 30, 0}));
    EXPECT_EQ(f.log.types_to(f.state.objects.root_id()).back(), kinds::kHealthLost);
    EXPECT_EQ(f.log.last_payload.size(), kRootPayloadWords);
  }
}

TEST(WormStates, JumpsPushWithTheirAngles) {
  struct Case {
    std::int32_t kind;
    std::int32_t backflip;
    double degrees;
    double speed_x;  ///< in the facing's direction
    double speed_y;  ///< up
  };
  // Angles are measured from the horizontal and the base speed is 4.5. For the backflip, 4.5 x cos
  // 86.4 x 1.5 is about 0.42 backwards and 4.5 x sin 86.4 x 4/3 is about 5.99 up. The checks
  // negate vy because it grows downwards.
  for (const Case c : {Case{1, 0, 60, 1, 1}, Case{-1, 0, 80, -1, 1}, Case{0, 0, 90, -1, 1},
                       Case{0, 1, 86.4, -1.5, 4.0 / 3}}) {
    WormFixture f;
    Worm& w = f.worm();
    w.facing = 1;
    w.jump_kind = c.kind;
    w.backflip = c.backflip;
    w.jump_off(0x10000, f.ref());
    const double radians = c.degrees * 3.14159265358979 / 180;
    EXPECT_NEAR(w.entity.vx / 65536.0, 4.5 * std::cos(radians) * c.speed_x, 0.01) << c.kind << c.backflip;
    EXPECT_NEAR(-w.entity.vy / 65536.0, 4.5 * std::sin(radians) * c.speed_y, 0.01) << c.kind << c.backflip;
    EXPECT_EQ(w.entity.state, 121);
  }
  WormFixture f;
  f.worm().jump_kind = 1;
  f.worm().facing = -1;
  f.worm().jump_off(0x10000, f.ref());
  // A full circle is 65536, so 60 degrees is 10922. The product by 9 is shifted right by one to
  // give 4.5 times the value, and is negated only afterwards: shifting a negative odd product
  // rounds away from zero and would differ by one.
  EXPECT_EQ(f.worm().entity.vx, -(static_cast<std::int32_t>((std::int64_t{fixed_cos(10922)} * 9) >> 1)));
  EXPECT_EQ(f.worm().entity.vy, -(static_cast<std::int32_t>((std::int64_t{fixed_sin(10922)} * 9) >> 1)));
}

TEST(WormStates, TheJumpKeysTwiceMakeABackwardJumpOrABackflip) {
  WormFixture f;
  f.send(kinds::kKeyAction);
  EXPECT_EQ(f.worm().entity.state, 119);
  EXPECT_EQ(f.worm().jump_kind, 1);
  // No frame runs between the two presses, so the second finds the jump still waiting in state 119
  // and turns jump_kind from 1 to -1.
  f.send(kinds::kKeyAction);
  EXPECT_EQ(f.worm().jump_kind, -1);
  WormFixture g;
  g.send(kinds::kKeyHighJump);
  EXPECT_EQ(g.worm().jump_kind, 0);
  EXPECT_EQ(g.worm().backflip, 0);
  g.send(kinds::kKeyHighJump);
  EXPECT_EQ(g.worm().backflip, 1);
}

TEST(WormStates, TheRescueReturnsAWormOnceUnlessItStandsWhereItWas) {
  struct Case {
    bool moved;
    bool extended;
    std::int32_t state_after;
  };
  // Settings byte 64 is what makes the position matter: with it, a worm one pixel away is returned
  // and an unmoved one goes on into state 133. Without it even the unmoved worm is returned.
  for (const Case c : {Case{true, true, 101}, Case{false, true, 133}, Case{false, false, 101}}) {
    WormFixture f;
    f.state.settings.set_byte(65, 1);
    f.state.settings.set_byte(64, c.extended ? 1 : 0);
    Worm& w = f.worm();
    w.remembered_x = static_cast<std::uint32_t>(w.entity.x - (c.moved ? kUnit : 0));
    w.remembered_y = static_cast<std::uint32_t>(w.entity.y);
    w.enter_state(133, f.ref());
    EXPECT_EQ(w.entity.state, c.state_after) << c.moved << c.extended;
    if (c.state_after == 101) {
      EXPECT_EQ(w.entity.x, static_cast<std::int32_t>(w.remembered_x));
      EXPECT_EQ(w.place_restored, 1);
      // place_restored is now 1, so the second entry into 133 goes through. If the flag were lost,
      // the worm could be returned again and again.
      w.enter_state(133, f.ref());
      EXPECT_EQ(w.entity.state, 133);
    }
  }
}

TEST(WormStates, LeavingAWeaponStatePutsTheWeaponAwayButNotFromTheRope) {
  for (const std::int32_t from : {104, 112}) {
    WormFixture f;
    Worm& w = f.worm();
    w.weapon = 15;
    w.entity.state = from;
    w.shots_fired = w.shots_allowed = 1;
    w.enter_state(101, f.ref());
    EXPECT_EQ(w.weapon, from == 104 ? 0u : 15u) << from;
    EXPECT_EQ(f.log.events_of<events::WeaponPutAway>().size(), from == 104 ? 1u : 0u);
  }
}

TEST(WormStates, EnteringAWeaponStateHoldsTheTimersAndMarksTheWormBusy) {
  WormFixture f;
  f.worm().enter_state(104, f.ref());
  EXPECT_EQ(f.state.frame_block.lose_control_twin, 12);
  EXPECT_EQ(f.state.status.lose_control_timer, 12);
  EXPECT_EQ(f.state.team(1).worms[0].busy(), 1);
  EXPECT_EQ(f.worm().entity.layer, 3u);
  // The Nuclear Test's entry holds no timer itself; the water rise it tells
  // the Manager does.
  WormFixture g;
  g.worm().enter_state(116, g.ref());
  EXPECT_EQ(g.state.frame_block.lose_control_twin, 12);
  EXPECT_EQ(g.state.team(1).worms[0].busy(), 1);
}

TEST(WormPoses, TheRestPoseFollowsHealthPoisonAndTheTeam) {
  WormFixture f;
  Worm& w = f.worm();
  // The conditions pile up from here without a reset, so each new pose shows one that outranks
  // those before it; pose_lock comes last and beats the rest. Health 29 and 30 are the two sides
  // of the low-health limit.
  f.state.team(1).worms[0].health() = 29;
  EXPECT_EQ(w.choose_rest_pose(f.state), (RestPose{188, 0}));
  f.state.team(1).worms[0].health() = 30;
  EXPECT_EQ(w.choose_rest_pose(f.state), (RestPose{185, 0}));
  w.poison = 5;
  EXPECT_EQ(w.choose_rest_pose(f.state), (RestPose{179, 301}));
  f.state.settings.set_byte(102, 1);
  f.state.settings.set_byte(101, 2);
  EXPECT_EQ(w.choose_rest_pose(f.state), (RestPose{247, 453}));
  f.state.team(1).out = 1;
  EXPECT_EQ(w.choose_rest_pose(f.state), (RestPose{242, 448}));
  w.pose_lock = 1;
  EXPECT_EQ(w.choose_rest_pose(f.state), (RestPose{241, 0}));
}

TEST(WormPoses, AHurtWormFidgetsItsHurtPictureOnce) {
  WormFixture f;
  Worm& w = f.worm();
  w.hurt_total = 25;
  w.animation.clear();
  w.animation.queue(185, 0, f.state);
  w.animation.position = 0xF000;
  EXPECT_EQ(w.idle_fidget(f.state), std::nullopt);
  EXPECT_EQ(w.hurt_total, 0);
  EXPECT_GE(w.idle_speech_wait, 200);
  EXPECT_EQ(w.animation.ring[static_cast<std::size_t>(w.animation.tail)].picture, 229);
}

TEST(WormMessages, DeathNotesANameWithoutItsZeroOnceAndRemovesTheWorm) {
  WormRoundSpec spec;
  spec.worms_per_team = 2;
  WormFixture f(spec);
  for (std::int32_t w = 1; w <= 2; ++w) {
    f.worm(1, w).worm_name.fill('x');
    // The id is read before the worm dies. The object stays in the tree marked dead, so looking it
    // up afterwards works and does not throw.
    const ObjectId id = f.id(1, w);
    f.worm(1, w).die(-3, f.ref(1, w));
    EXPECT_NE(f.state.objects.at(id).dead, 0);
  }
  EXPECT_EQ(f.notes("a worm name without its terminating zero"), 1u);
  EXPECT_EQ(f.state.team(1).worms[0].state(), 135);
}

TEST(WormSounds, TheWormSoundsAtItselfButATeleportFromFarAboveSoundsAtItsTarget) {
  WormFixture f;
  Worm& w = f.worm();
  w.target_x = 7 * kUnit;
  w.target_y = 9 * kUnit;
  w.play_sound_kind(f.ref(), SoundRef::effect(40), 2, 5, kUnit);
  // The 64-bit argument is split low word first into the record's spare pair, here {2, 1}.
  w.play_sound_at(f.ref(), SoundRef::effect(54), kUnit, 3, 0x100000002ull);
  // This is 10,000 pixels above row 0. From there effect 54 moves to the worm's target and names
  // no object, while effect 53 from the same height stays at the worm, so height alone does not
  // move a sound.
  w.entity.y = -655360000;
  w.play_sound_at(f.ref(), SoundRef::effect(54), kUnit, 3);
  w.play_sound_at(f.ref(), SoundRef::effect(53), kUnit, 3);
  const auto sounds = f.log.events_of<events::ObjectSound>();
  ASSERT_EQ(sounds.size(), 4u);
  EXPECT_EQ(sounds[0].record.sound_kind, 3);
  EXPECT_EQ(sounds[0].record.flags, (std::array<std::uint8_t, 4>{2, 0, 0, 0}));
  EXPECT_EQ(sounds[0].record.spare_byte, 5);
  EXPECT_EQ(sounds[0].record.word, 3);
  EXPECT_EQ(sounds[1].record.sound_kind, 4);
  EXPECT_EQ(sounds[1].record.place.object, f.id());
  EXPECT_EQ(sounds[1].record.spare, (std::array<std::int32_t, 2>{2, 1}));
  EXPECT_EQ(sounds[2].record.place, (EventPlace{.kind = EventPlace::kPoint, .x = 7 * kUnit, .y = 9 * kUnit}));
  EXPECT_EQ(sounds[2].record.object, 0u);
  EXPECT_EQ(sounds[3].record.place.kind, EventPlace::kObject);
}

TEST(WormSounds, TheCameraFollowsTheWormByItsPlayAndMotion) {
  WormFixture f;
  Worm& w = f.worm();
  w.in_play = 1;
  w.follow_with_camera(f.state);
  EXPECT_EQ(f.state.status.camera_reason_boxes[11].used, 1u);
  w.in_play = 0;
  w.entity.vy = kUnit;
  w.follow_with_camera(f.state);
  EXPECT_EQ(f.state.status.camera_reason_boxes[2].used, 1u);
  EXPECT_EQ(f.state.status.camera_reason_boxes[2].top, w.entity.y);
}

TEST(WormMessages, TheTurnRaisesTheLabelCuesTheFirstKeyLowersThemAndTheTurnsEndBringsTheLabelsBack) {
  WormFixture f;
  Worm& w = f.worm();
  const auto values = [&w] {
    std::array<std::int32_t, 4> v{};
    for (std::size_t i = 0; i < 4; ++i) v[i] = w.cues[i].value;
    return v;
  };
  const auto targets = [&w] {
    std::array<std::int32_t, 4> t{};
    for (std::size_t i = 0; i < 4; ++i) t[i] = w.cues[i].target;
    return t;
  };
  // Before its turn a worm is labelled: a new worm's last two cues stand
  // at 1.0, and nothing has counted a change.
  EXPECT_EQ(values(), (std::array{0, 0, kUnit, kUnit}));
  EXPECT_EQ(targets(), (std::array{0, 0, kUnit, kUnit}));
  EXPECT_EQ(w.cues[3].value_changes, 0u);
  f.send(kinds::kTurnStart);
  EXPECT_EQ(values(), (std::array{kUnit, kUnit, kUnit, kUnit}));
  EXPECT_EQ(targets(), (std::array{kUnit, kUnit, kUnit, kUnit}));
  // The turn's start counts a change although this cue already stood at 1.0, so the counters count
  // settings of a cue, not differences in its value.
  EXPECT_EQ(w.cues[3].value_changes, 1u);
  EXPECT_EQ(w.cues[3].target_changes, 1u);

  // The first key sends every cue away; the display ticks ease them out.
  f.send(kinds::kKeyLeft);
  EXPECT_EQ(targets(), (std::array<std::int32_t, 4>{}));
  f.send(kinds::kDisplayTick);
  // Targets jump at once but values follow on display ticks, the first one taking off 3276, about
  // a twentieth of 1.0. The 200 ticks that follow give the values time to meet their targets
  // exactly.
  EXPECT_EQ(w.cues[3].value, kUnit - 3276);
  for (int tick = 0; tick < 200; ++tick) f.send(kinds::kDisplayTick);
  EXPECT_EQ(values(), (std::array<std::int32_t, 4>{}));

  // At the turn's end the labels (the last two cues) come back and the
  // turn's arrow stays away.
  f.send(kinds::kTurnEnd);
  EXPECT_EQ(targets(), (std::array{0, 0, kUnit, kUnit}));
  for (int tick = 0; tick < 200; ++tick) f.send(kinds::kDisplayTick);
  EXPECT_EQ(values(), (std::array{0, 0, kUnit, kUnit}));
}

TEST(WormMessages, ANonWormIdThrowsAsTheTreeDoes) {
  WormFixture f;
  // 999 is no id in the tree, so the lookup throws; the root is in the tree but holds another kind
  // of body, so there it is the variant access that throws. Callers must pass a worm's id, as no
  // return value marks a failure.
  EXPECT_THROW(worm_slot(f.state, 999), std::out_of_range);
  EXPECT_THROW(worm_slot(f.state, f.state.objects.root_id()), std::bad_variant_access);
  EXPECT_EQ(worm_slot(f.state, f.id()), 0x11);
}

}  // namespace
}  // namespace pvr::sim
