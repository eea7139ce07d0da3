/// @file object_sprites_test.cpp Fuse and mine texts, projectiles, pointers,
/// oil drums, mines, the worm's sprite and labels, and the view's shake.
#include "renderer/match_view/object_sprites.h"

#include <gtest/gtest.h>

#include "label_fixture.h"
#include "sim/core/fixed_math.h"

namespace pvr::renderer::match_view {
namespace {

// Whole seconds round up, so 2345 reads 3 while an exact 3000 stays 3. The precise form drops the
// last digit instead: 2345 gives 2.34 and 5 gives 0.00, so a fuse can read zero a moment before it
// is spent.
TEST(FuseText, WholeSecondsRoundUpAndPreciseTruncates) {
  EXPECT_EQ(fuse_text(2345, false), "3");
  EXPECT_EQ(fuse_text(2345, true), "2.34");
  EXPECT_EQ(fuse_text(3000, false), "3");
  EXPECT_EQ(fuse_text(5, true), "0.00");
}

// The dud mark hides a known fuse. An active mine counts in steps of 20, so 1241 goes up to 1260
// and reads 1.26, while the same fuse on an inactive mine reads as whole seconds. A fuse of -1 is
// unknown and reads as a question mark unless a replacement is given.
TEST(MineText, DudUnknownWholeAndStepped) {
  const struct {
    std::uint8_t dud, active;
    std::int32_t fuse;
    std::optional<std::int32_t> replacement;
    const char* text;
  } cases[] = {{1, 0, 1241, {}, "Dud"},  {0, 1, 1241, {}, "1.26"}, {0, 0, 1241, {}, "1"},
               {0, 0, -1, {}, "?"},      {0, 0, -1, 980, "0.98"},  {0, 1, 0, {}, "0.00"}};
  for (const auto& c : cases) {
    MineView v;
    v.dud = c.dud;
    v.active = c.active;
    v.fuse = c.fuse;
    v.replacement_fuse = c.replacement;
    EXPECT_EQ(mine_text(v), c.text) << c.fuse;
  }
}

// A dry shell with a little under half of its fuse left, the base that the projectile tests alter.
// first pairs the sprite number with the rule that picks its frame and phase.
ProjectileView shell() {
  ProjectileView v;
  v.x = 200 * kPx;
  v.y = 100 * kPx;
  v.order = 4;
  v.facing = 1;
  v.first = {50, 2};
  v.fuse = 2345;
  v.fuse_length = 5000;
  v.fuse_shown_limit = 0;
  v.black = 8;
  v.grey = 7;
  v.white = 9;
  return v;
}

TEST(DrawProjectile, FuseLabelByInfoAndNeverInWater) {
  for (const bool info : {true, false}) {
    ProjectileView v = shell();
    v.precise = info ? 1 : 0;
    v.fuse_shown_limit = 10000;
    for (const std::int32_t frames : {0, 25}) {
      v.frames = frames;
      // The recorder and the list are new on each pass, so index 0 below is that pass's own
      // request.
      RecordingLabels labels;
      DrawList list;
      std::int32_t spin = 0;
      ASSERT_TRUE(draw_projectile(v, spin, labels, list));
      ASSERT_EQ(labels.asked.size(), 1u);
      EXPECT_EQ(labels.asked[0].style.text, info ? "2.34" : "3");
      EXPECT_EQ(labels.asked[0].style.column, 0);
      // The frame colour follows the frame counter: count 0 takes grey, 7, and count 25 takes
      // white, 9.
      EXPECT_EQ(labels.asked[0].style.frame, frames == 25 ? 9 : 7);
      // Order 4 gives the label slot 2 x 4 = 8 and the sprite slot 9, so the two stay neighbours
      // and a shell of another order cannot fall between them.
      EXPECT_EQ(requests_of<WorldPictureRequest>(list).at(0).layer, (5 << 16) + 8);
      EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(0).layer, (5 << 16) + 9);
    }
  }
  ProjectileView wet = shell();
  wet.precise = 1;
  wet.water = 1;
  RecordingLabels labels;
  DrawList list;
  std::int32_t spin = 0;
  ASSERT_TRUE(draw_projectile(wet, spin, labels, list));
  EXPECT_TRUE(labels.asked.empty());
  EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(0).sprite, 647u);  // 50's water version
}

TEST(DrawProjectile, SpriteRules) {
  RecordingLabels labels;
  // spin is written by the draws and carried through the three blocks below. Starting at 77 lets
  // the first write of 0xFFFF be told from a value left alone.
  std::int32_t spin = 77;
  {
    ProjectileView v = shell();
    v.fuse = 0;
    v.first.rule = 0;
    DrawList list;
    const auto drawn = draw_projectile(v, spin, labels, list);
    EXPECT_EQ(spin, 0xFFFF);  // a spent fuse is the last phase
    ASSERT_TRUE(drawn);
    // The phase is the fuse's share of its length, so a zero length cannot be used and the draw
    // returns code 0.
    v.fuse_length = 0;
    const auto failed = draw_projectile(v, spin, labels, list);
    ASSERT_FALSE(failed);
    EXPECT_EQ(failed.error(), 0);
  }
  {
    ProjectileView v = shell();
    v.fuse = 0;
    v.first.rule = 3;
    // facing is still 1, so the mirror bit 0x40000 in the result has to come from the leftward
    // speed. The spin check further down relies on the block above having left 0xFFFF.
    v.vx = -5 * kPx;
    DrawList list;
    ASSERT_TRUE(draw_projectile(v, spin, labels, list));
    const auto s = requests_of<WorldSpriteRequest>(list).at(0);
    EXPECT_EQ(s.sprite, 52u | 0x40000u);  // two frames on, mirrored by its motion
    EXPECT_EQ(spin, 0xFFFF);              // rule 3 leaves the spin
  }
  {
    ProjectileView v = shell();
    v.fuse = 0;
    // Here the sprite comes from flight_sprites, so 60 replaces 50, and the spin takes flight_time
    // as it is. The spent fuse, which gave 0xFFFF under rule 0, has no say.
    v.draw_mode = 3;
    v.flight_kind = 1;
    v.flight_time = 1234;
    v.flight_sprites = {60, 61};
    v.counter = 5;
    v.water_line = 1000;
    DrawList list;
    ASSERT_TRUE(draw_projectile(v, spin, labels, list));
    EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(0).sprite, 60u);
    EXPECT_EQ(spin, 1234);
  }
}

// The bounds run from 100 to 900 pixels. At 84 the worm is exactly 16 outside and nothing is
// drawn; at 83 it is 17 outside and the pointer appears, set 48 pixels inside the edge at 100 + 48
// = 148.
TEST(DrawPointer, WormPointerOnlyPastSixteenPixels) {
  WormView v;
  v.x0 = 100 * kPx;
  v.x1 = 900 * kPx;
  v.y0 = 0;
  v.y = 300 * kPx;
  v.colour = 2;
  v.order = 1;
  v.logic_version = 500;
  v.x = 84 * kPx;
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_pointer(v, labels, list));
  EXPECT_TRUE(list.requests().empty());
  v.x = 83 * kPx;
  ASSERT_TRUE(draw_pointer(v, labels, list));
  const auto arrow = requests_of<WorldSpriteRequest>(list).at(0);
  EXPECT_EQ(arrow.x, 148 * kPx);
  // The sprite is 32 plus the worm's colour, 2. The projectile arrow in the next test gives 33 for
  // team colour 1 in the same way.
  EXPECT_EQ(arrow.sprite, 34u);
  EXPECT_EQ(arrow.time, 0);
  EXPECT_EQ(labels.asked.at(0).kind, 4);
  EXPECT_EQ(labels.asked.at(0).style.text, "6");
  const auto label = requests_of<WorldPictureRequest>(list).at(0);
  EXPECT_EQ(label.x, 148 * kPx);  // at rest: at the pointer point itself
  EXPECT_EQ(label.layer, (13 << 16) + 4);
  // The label source now fails with code 0, and the pointer reports its own code 2 instead, so the
  // result names the step that failed and not the source's reason.
  labels.failure = 0;
  const auto failed = draw_pointer(v, labels, list);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), 2);
}

TEST(DrawPointer, ProjectileArrowOnlyWithATeam) {
  ProjectilePointerView v;
  v.x0 = 0;
  v.x1 = 1000 * kPx;
  v.y0 = 0;
  v.x = 500 * kPx;
  // Ten pixels above the top edge is enough for a label here, where a worm has to be more than 16
  // outside.
  v.y = -10 * kPx;
  v.vx = 0;
  v.vy = -kPx;
  v.logic_version = 500;
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_pointer(v, labels, list));
  EXPECT_TRUE(requests_of<WorldSpriteRequest>(list).empty());
  const auto label = requests_of<WorldPictureRequest>(list).at(0);
  EXPECT_EQ(label.y, (48 + 32) * kPx);  // moving up: the label sits below the point
  v.team = 3;
  v.team_colour = 1;
  // The draw without a team pushed no sprite, so index 0 is this call's arrow although the list is
  // shared.
  ASSERT_TRUE(draw_pointer(v, labels, list));
  EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(0).sprite, 33u);
}

TEST(DrawOilDrumAndMine, SpritesByDamageAndFuse) {
  DrawList list;
  // The views are filled by position. The fifth value is the limit that the fourth is measured
  // against, and a limit of zero fails with code 0. The later drums stand at 30 of 50 and 50 of
  // 50; the last one's sixth value switches it to sprite 641.
  const auto failed = draw_oil_drum({0, 0, 0, 10, 0, 0, 0}, list);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), 0);
  ASSERT_TRUE(draw_oil_drum({0, 0, 2, 30, 50, 0, 50}, list));
  ASSERT_TRUE(draw_oil_drum({0, 0, 2, 50, 50, 1, 0}, list));
  auto sprites = requests_of<WorldSpriteRequest>(list);
  EXPECT_EQ(sprites.at(0).sprite, 112u);
  EXPECT_EQ(sprites.at(0).layer, (16 << 16) + 3);
  EXPECT_EQ(sprites.at(0).time, 65536);
  EXPECT_EQ(sprites.at(1).sprite, 641u);
  MineView m;
  m.active = 1;
  m.fuse = 300;
  m.order = 1;
  m.labels.precise = 1;
  RecordingLabels labels;
  DrawList mines;
  ASSERT_TRUE(draw_mine(m, labels, mines));
  m.fuse = 100;
  m.active = 0;
  // Water moves the mine from bucket 10 to bucket 18 but keeps its slot, 2 x order 1 + 1 = 3.
  m.water_2 = 1;
  ASSERT_TRUE(draw_mine(m, labels, mines));
  sprites = requests_of<WorldSpriteRequest>(mines);
  EXPECT_EQ(sprites.at(0).sprite, 45u);
  EXPECT_EQ(sprites.at(0).layer, (10 << 16) + 3);
  EXPECT_EQ(sprites.at(1).sprite, 644u);
  EXPECT_EQ(sprites.at(1).layer, (18 << 16) + 3);
  EXPECT_EQ(labels.asked.at(0).style.text, "0.30");
  EXPECT_EQ(labels.asked.at(0).style.column, 7);
  // The label leaves the mine's bucket for 13, at slot 2 x order 1 + 512 = 514.
  EXPECT_EQ(requests_of<WorldPictureRequest>(mines).at(0).layer, (13 << 16) + 514);
}

// A worm at rest, facing left, with its labels at full scale, 1.0. In words, entry 13 holds the
// sprite and entry 14 its time. names holds the name, team, health and damage texts in that order.
WormView standing_worm() {
  WormView v;
  v.x = 300 * kPx;
  v.y = 200 * kPx;
  v.order = 2;
  v.colour = 1;
  v.facing = -1;
  v.words[13] = 500;
  v.words[14] = 77;
  v.logic_version = 500;
  v.names = {"Ada", "Reds", "100", "+5"};
  v.labels = {0x10000, 0x10000};
  v.black = 8;
  v.grey = 7;
  v.third = 3;
  return v;
}

// One view is changed step by step, so earlier settings carry on: words[2] = 1 and facing = 1 from
// the second check still shape the third and fourth.
TEST(ChooseWormSprite, AimVariantsPosesAndRolling) {
  WormView v = standing_worm();
  v.words[13] = 137;
  // words[2] picks the variant of a base sprite: -1 gives 137 + 1 and 1 gives 137 + 2.
  v.words[2] = -1;
  EXPECT_EQ(choose_worm_sprite(v)->sprite, 138u);
  v.words[2] = 1;
  v.facing = 1;
  EXPECT_EQ(choose_worm_sprite(v)->sprite, 139u | 0x40000u);
  // The high flag does not stop 301 from being matched as a base sprite: the variant gives 301 + 2
  // = 303 and the flag stays on the result.
  v.words[13] = static_cast<std::int32_t>(301 | 0x800000);
  EXPECT_EQ(choose_worm_sprite(v)->sprite, (303u | 0x800000u) ^ 0x40000u);
  v.words[13] = 302;  // not a base sprite
  EXPECT_EQ(choose_worm_sprite(v)->sprite, 302u | 0x40000u);
  v.facing = -1;
  v.words[13] = 140;
  v.target_aim = 0x10000;  // up: 8 x 1.0 rounds to 8, clamped to 5
  EXPECT_EQ(choose_worm_sprite(v)->sprite, 141u);
  v.logic_version = 55;
  v.target_aim = 0x8000;  // level: 3
  EXPECT_EQ(choose_worm_sprite(v)->sprite, 140u);
  v.words[13] = 424;
  v.words[1] = 0xC000;
  EXPECT_EQ(choose_worm_sprite(v)->phase, 0x8000);
  // Rolling: the pose word is the roll radius.
  v.words[13] = 500;
  v.state = 115;
  v.pose_word = 0;
  // A roll needs a circumference to turn travel into angle, so a zero radius ends with code 0,
  // apart from the overflow's code 1.
  const auto zero = choose_worm_sprite(v);
  ASSERT_FALSE(zero);
  EXPECT_EQ(zero.error(), 0);
  v.pose_word = 1;  // 2 pi x 1/65536 rounds to 6: a fast roll overflows
  v.vx = 0x7FFF0000;
  const auto overflow = choose_worm_sprite(v);
  ASSERT_FALSE(overflow);
  EXPECT_EQ(overflow.error(), 1);
  // With a usable radius and no speed, the phase is the stored angle with its sign turned.
  v.pose_word = 10 * kPx;
  v.vx = 0;
  v.angle = 0x1234;
  EXPECT_EQ(choose_worm_sprite(v)->phase, -0x1234);
}

// State 104 moves the sprite from bucket 13 to bucket 12. The slot, 4 x order 2 = 8, does not
// change, so worms keep their order among themselves.
TEST(DrawWormSprite, LayerByStateAndFlags) {
  WormView v = standing_worm();
  v.team_bit_3 = 1;
  v.worm_flag = 1;
  DrawList list;
  ASSERT_TRUE(draw_worm_sprite(v, list));
  v.state = 104;
  ASSERT_TRUE(draw_worm_sprite(v, list));
  const auto sprites = requests_of<WorldSpriteRequest>(list);
  EXPECT_EQ(sprites.at(0).sprite, 500u | 0x200000u | 0x400000u);
  EXPECT_EQ(sprites.at(0).layer, (13 << 16) + 8);
  EXPECT_EQ(sprites.at(0).time, 77);
  EXPECT_EQ(sprites.at(1).layer, (12 << 16) + 8);
}

TEST(DrawWormLabels, NamesHangFromTheWormAndHidingShowsQuestionMarks) {
  WormView v = standing_worm();
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_worm_labels(v, labels, list));
  ASSERT_EQ(labels.asked.size(), 3u);
  EXPECT_EQ(labels.asked[0].style.text, "Ada");
  EXPECT_EQ(labels.asked[1].style.text, "Reds");
  EXPECT_EQ(labels.asked[2].style.text, "100");
  EXPECT_EQ(labels.asked[0].style.column, 1);
  const auto pictures = requests_of<WorldPictureRequest>(list);
  // Heights grow downwards from the worm's 200: the name is 42 pixels up, the team 58 and the
  // health 25. The fourth text, the damage, is not asked for here but by draw_rising_label.
  EXPECT_EQ(pictures[0].y, 158 * kPx);
  EXPECT_EQ(pictures[1].y, 142 * kPx);
  EXPECT_EQ(pictures[2].y, 175 * kPx);
  EXPECT_EQ(pictures[2].layer, (13 << 16) + 8 + 256);
  v.name_hiding = 1;
  v.label_mode = 1;
  // A new recorder counts this draw alone, since the list still holds the earlier labels.
  RecordingLabels hidden;
  ASSERT_TRUE(draw_worm_labels(v, hidden, list));
  ASSERT_EQ(hidden.asked.size(), 2u);
  EXPECT_EQ(hidden.asked[0].style.text, "?");
  EXPECT_EQ(hidden.asked[0].style.column, 7);
  // A failed name ends the labels with the worm's codes.
  RecordingLabels failing;
  failing.failure = 4;
  const auto failed = draw_worm_labels(v, failing, list);
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), 3);
  EXPECT_EQ(failing.asked.size(), 1u);
}

// The drawers append to one list, so the indexes follow the call order: flames at 0 and 1, the
// turn arrow at 2, the cloud at 3. A draw added in between shifts them.
TEST(WormPieces, JetFlamesTurnArrowThoughtCloudAndRisingLabel) {
  WormView v = standing_worm();
  v.state = 120;
  v.words[9] = kPx;  // the jetpack side, 16.16
  v.words[10] = 11;
  v.words[11] = 12;
  DrawList list;
  draw_jet_flames(v, list);
  auto sprites = requests_of<WorldSpriteRequest>(list);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].sprite, 171u | 0x40000u);
  EXPECT_EQ(sprites[0].x, 296 * kPx);
  EXPECT_EQ(sprites[1].x, 298 * kPx);
  v.arrow = {0x10000, 0x10000};
  draw_turn_arrow(v, list);
  sprites = requests_of<WorldSpriteRequest>(list);
  EXPECT_EQ(sprites.at(2).y, 120 * kPx);  // 80 pixels above the worm
  EXPECT_EQ(sprites.at(2).sprite, 21u);
  v.words[3] = 2;
  // The cloud is placed from these two words and not from the worm's position: 10 + 8 = 18 across
  // and 40 - 32 = 8 down.
  v.words[5] = 10 * kPx;
  v.words[6] = 40 * kPx;
  draw_thought_cloud(v, list);
  sprites = requests_of<WorldSpriteRequest>(list);
  EXPECT_EQ(sprites.at(3).sprite, 136u);
  EXPECT_EQ(sprites.at(3).x, 18 * kPx);
  EXPECT_EQ(sprites.at(3).y, 8 * kPx);
  v.rising = 1;
  v.words[16] = 0x8000;
  RecordingLabels labels;
  ASSERT_TRUE(draw_rising_label(v, labels, list));
  EXPECT_EQ(labels.asked.at(0).style.text, "+5");
  EXPECT_EQ(requests_of<WorldPictureRequest>(list).at(0).y, (200 - 55 - 42) * kPx);
}

// The pair is current and target, and the second argument scales the step. A twentieth of 10000 is
// 500, raised to the minimum 524; a twentieth of 65536 is 3276, halved by 0x8000 to 1638.
TEST(EasedShown, SnapsWithin524AndStepsAtLeast524) {
  EXPECT_EQ(eased_shown({0, 16}, 0x10000), 16);
  EXPECT_EQ(eased_shown({0, 10000}, 0x10000), 524);
  EXPECT_EQ(eased_shown({0, 0x10000}, 0x8000), 1638);
}

TEST(ViewShake, CratersRaiseTheAmplitudeAndItDecays) {
  ViewShake shake;
  sim::events::ExplosionShown crater;
  // Type 28 is what counts as a crater. The default event heard below leaves pending at 2.
  crater.message_type = 28;
  shake.hear(crater);
  shake.hear(crater);
  shake.hear(sim::events::ExplosionShown{});
  EXPECT_EQ(shake.pending, 2);
  // The step uses up the pending craters, raises the amplitude and then decays it. The tenth is
  // cut to 6553 / 65536, so 16.0 loses 16 x 6553 = 104848.
  shake.step(ViewShake::Levels{1});
  // 16.0 less its tenth.
  EXPECT_EQ(shake.amplitude, 16 * kPx - 104848);
  EXPECT_EQ(shake.pending, 0);
  ViewShake one;
  one.amplitude = kPx;
  one.step(ViewShake::Levels{});
  EXPECT_EQ(one.amplitude, 58983);
  // Without a Manager the craters are dropped and nothing decays.
  ViewShake none;
  none.amplitude = kPx;
  none.hear(crater);
  none.step(std::nullopt);
  EXPECT_EQ(none.amplitude, kPx);
  EXPECT_EQ(none.pending, 0);
  // An earthquake's level sets the amplitude outright.
  ViewShake quake;
  quake.step(ViewShake::Levels{0, 3276, 3276});
  // The result is exactly 8 x 3276, so no decay is taken off in a step that an earthquake sets.
  EXPECT_EQ(quake.amplitude, 8 * 3276);
  // The offset sways with the time.
  EXPECT_EQ(one.offset(0, 0), (static_cast<std::int64_t>(sim::fixed_cos(0)) * 58983) >> 16);
}

}  // namespace
}  // namespace pvr::renderer::match_view
