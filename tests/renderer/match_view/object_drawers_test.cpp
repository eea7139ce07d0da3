/// @file object_drawers_test.cpp Crates and their pointers, fires, the
/// water versions of sprites and the team's strip, cursor and ready prompt.
#include "renderer/match_view/object_drawers.h"

#include <gtest/gtest.h>

#include "label_fixture.h"

namespace pvr::renderer::match_view {
namespace {

// The distance from dry to wet differs between sprites, 490 for 176 but 614 for 14, so the pairs
// cannot be computed by one offset. Sprites without a wet version, here 100 and 179, come back
// unchanged. The lookup uses the number without its high flag bits and puts them back afterwards.
TEST(WaterSprite, LooksUpTheTableAndKeepsTheFlags) {
  const struct {
    std::uint32_t dry, wet;
  } cases[] = {{176, 666}, {175, 665}, {178, 668}, {100, 100}, {14, 628}, {19, 633}, {111, 641},
               {46 | 0x40000, 652 | 0x40000}, {64, 656}, {174, 662}, {179, 179}};
  for (const auto& c : cases) EXPECT_EQ(water_sprite(c.dry), c.wet) << c.dry;
}

// The base crate that the tests change one field at a time. Its order of 3 is what adds 6 to the
// layers they expect, and its frame and blink colours differ so that a blink can be told apart.
CrateView weapon_crate() {
  CrateView v;
  v.x = 100 * kPx;
  v.y = 50 * kPx;
  v.order = 3;
  v.kind = 1;
  v.contents = 12;
  v.contents_name = "Bazooka";
  v.labels.precise = 1;
  v.labels.background = 8;
  v.labels.frame_colour = 7;
  v.labels.blink_colour = 9;
  return v;
}

// Seconds are rounded up, so 2001 ms and 3000 ms both read 3 and a single millisecond still reads
// 1. At exactly 3000 ms the text is still in column 6; below that it moves to column 0. A
// countdown of 0 has no label.
TEST(DrawCrate, CountdownShowsWholeSecondsInItsColumn) {
  const struct {
    std::int32_t ms;
    std::optional<std::string> text;
    std::int32_t column;
  } cases[] = {{2001, "3", 0}, {3000, "3", 6}, {1, "1", 0}, {0, std::nullopt, 0}};
  for (const auto& c : cases) {
    CrateView v = weapon_crate();
    v.kind = 2;  // no contents label
    v.countdown = c.ms;
    RecordingLabels labels;
    DrawList list;
    ASSERT_TRUE(draw_crate(v, labels, list));
    if (!c.text) {
      EXPECT_TRUE(labels.asked.empty());
      continue;
    }
    ASSERT_EQ(labels.asked.size(), 1u) << c.ms;
    EXPECT_EQ(labels.asked[0].style.text, *c.text);
    EXPECT_EQ(labels.asked[0].style.column, c.column);
    const auto pictures = requests_of<WorldPictureRequest>(list);
    ASSERT_EQ(pictures.size(), 1u);
    EXPECT_EQ(pictures[0].layer, (11 << 16) + 6);
    // The countdown's picture is placed 24 pixels to the left of the crate and 24 above it, from
    // 100, 50 to 76, 26.
    EXPECT_EQ(pictures[0].x, 76 * kPx);
    EXPECT_EQ(pictures[0].y, 26 * kPx);
  }
  // Below 3 s the frame blinks to the third colour on odd 25-frame counts.
  CrateView v = weapon_crate();
  v.kind = 2;
  v.countdown = 1500;
  // 25 frames divided by 25 is 1, an odd count, so the frame takes the blink colour 9 in place of
  // its usual 7.
  v.labels.frames = 25;
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_crate(v, labels, list));
  EXPECT_EQ(labels.asked.at(0).style.frame, 9);
}

// The contents label is asked for first and the countdown second. They need different kinds
// because a kind stands for one stored picture: with a shared kind the later text would replace
// the earlier one in both places.
TEST(DrawCrate, ContentsAndCountdownAreLabelsOfTheirOwn) {
  CrateView v = weapon_crate();
  v.countdown = 5000;
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_crate(v, labels, list));
  ASSERT_EQ(labels.asked.size(), 2u);
  EXPECT_EQ(labels.asked[0].style.text, "Bazooka");
  EXPECT_EQ(labels.asked[1].style.text, "5");
  EXPECT_NE(labels.asked[0].kind, labels.asked[1].kind) << "one picture would show one text in both places";
  EXPECT_EQ(labels.asked[0].kind, 1) << "the ten-character picture";
}

TEST(DrawCrate, ContentsLabelsAndSprites) {
  {
    CrateView v = weapon_crate();
    // Contents of 0 win over the name, which is still set to Bazooka: the label shows question
    // marks in a column of its own.
    v.contents = 0;
    RecordingLabels labels;
    DrawList list;
    ASSERT_TRUE(draw_crate(v, labels, list));
    ASSERT_EQ(labels.asked.size(), 1u);
    EXPECT_EQ(labels.asked[0].style.text, "???");
    EXPECT_EQ(labels.asked[0].style.column, 7);
    const auto label = requests_of<WorldPictureRequest>(list).at(0);
    EXPECT_EQ(label.layer, 0xD0200 + 6);
    // The contents label stands 32 pixels above the crate's y of 50.
    EXPECT_EQ(label.y, 18 * kPx);
    const auto sprite = requests_of<WorldSpriteRequest>(list).at(0);
    EXPECT_EQ(sprite.sprite, 96u);
    EXPECT_EQ(sprite.layer, (11 << 16) + 6);
  }
  {
    CrateView v = weapon_crate();
    // With no countdown set, a crate of kind 2 asks for no label at all, even though the labels
    // are switched on.
    v.kind = 2;
    RecordingLabels labels;
    DrawList list;
    ASSERT_TRUE(draw_crate(v, labels, list));
    EXPECT_TRUE(labels.asked.empty());
    EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(0).sprite, 97u);
  }
  {
    // A blinking weapon's label changes column on odd 25-frame counts.
    CrateView v = weapon_crate();
    v.contents = 59;
    v.super_59 = 1;
    // 30 / 25 rounds down to 1, which is odd, so this frame falls in the second half of the blink.
    v.labels.frames = 30;
    RecordingLabels labels;
    DrawList list;
    ASSERT_TRUE(draw_crate(v, labels, list));
    EXPECT_EQ(labels.asked.at(0).style.column, 6);
  }
  // The state is looked at before the marking. In state 102 a marked crate of kind 2 shows 637,
  // and an unmarked one of kind 1 shows 636, while the marked crate of kind 4 in state 0 gets 105.
  const struct {
    std::int32_t kind, state, variant;
    std::uint8_t marked;
    std::uint32_t sprite;
  } sprites[] = {{1, 100, 0, 0, 107}, {2, 101, 0, 0, 100}, {4, 0, 0, 1, 105}, {3, 0, 1, 1, 95},
                 {5, 0, 0, 0, 102},   {1, 102, 0, 0, 636}, {2, 102, 0, 1, 637}};
  for (const auto& c : sprites) {
    CrateView v = weapon_crate();
    v.kind = c.kind;
    v.state = c.state;
    v.variant = c.variant;
    v.marked = c.marked;
    v.labels.precise = 0;
    v.fall_time = 0x4000;
    RecordingLabels labels;
    DrawList list;
    ASSERT_TRUE(draw_crate(v, labels, list));
    const auto sprite = requests_of<WorldSpriteRequest>(list).at(0);
    EXPECT_EQ(sprite.sprite, c.sprite) << c.kind << " " << c.state;
    if (c.state == 100) {
      // The time comes from the crate's fall time and is checked for state 100 alone.
      EXPECT_EQ(sprite.time, 0xC000);
    }
    if (c.kind == 5) {
      // Kind 5 is drawn in layer 15 where the other crates use 11; the part that comes from the
      // order stays the same.
      EXPECT_EQ(sprite.layer, (15 << 16) + 6);
    }
  }
}

// The label store's own code is not passed on: its 0 becomes 1 and its 5 becomes 2. A store code
// of 0 is a failure here, not a success. The list must stay empty, so no sprite may be pushed
// before the labels are done.
TEST(DrawCrate, AFailedLabelEndsWithItsCode) {
  for (const auto& [store_code, code] : {std::pair{0, 1}, {5, 2}}) {
    RecordingLabels labels;
    labels.failure = store_code;
    DrawList list;
    const auto drawn = draw_crate(weapon_crate(), labels, list);
    ASSERT_FALSE(drawn);
    EXPECT_EQ(drawn.error(), code);
    EXPECT_TRUE(list.requests().empty());
  }
}

// The box reaches half the view less 128 pixels to each side of the origin: 320 - 128 = 192 across
// and 240 - 128 = 112 up and down. Its edges count as inside, so x 692 draws nothing and 693 draws
// the pointer.
TEST(DrawCratePointer, OnlyOutsideTheInsetViewBox) {
  CratePointerView v;
  v.shown = 1;
  v.origin_x = 500 * kPx;
  v.origin_y = 300 * kPx;
  v.width = 640;
  v.height = 480;
  v.order = 2;
  v.logic_version = 200;
  // The box is x 308..692, y 188..412.
  const struct {
    std::int32_t x, y;
    bool drawn;
  } cases[] = {{692, 300, false}, {693, 300, true}, {308, 188, false}, {307, 300, true}, {500, 413, true}};
  for (const auto& c : cases) {
    v.x = c.x * kPx;
    v.y = c.y * kPx;
    RecordingLabels labels;
    DrawList list;
    ASSERT_TRUE(draw_crate_pointer(v, labels, list));
    EXPECT_EQ(!list.requests().empty(), c.drawn) << c.x << "," << c.y;
  }
  // Far to the right: arrow 32 pixels and text 64 pixels back inside.
  v.x = 1692 * kPx;
  v.y = 300 * kPx;
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_crate_pointer(v, labels, list));
  const auto arrow = requests_of<WorldSpriteRequest>(list).at(0);
  EXPECT_EQ(arrow.sprite, 44u);
  EXPECT_EQ(arrow.layer, 256 + 8);
  // The crate is far outside, so the arrow is held at the box edge, 692 - 32 = 660, and the text
  // goes another 32 pixels inward.
  EXPECT_EQ(arrow.x, 660 * kPx);
  // The crate lies 1000 pixels past the edge at 692, and the label for that distance reads 100.
  EXPECT_EQ(labels.asked.at(0).style.text, "100");
  EXPECT_EQ(requests_of<WorldPictureRequest>(list).at(0).x, 628 * kPx);
}

// The angle belongs to the caller and is read and written by the drawer. With no speed there is no
// direction to take it from, so the old value has to survive. The requests of all three calls
// gather in one list, which is why they are read at 0, 1 and 2.
TEST(DrawFire, FlyingFireKeepsItsAngleAtRestAndPicksItsSpeedSprite) {
  FireView v;
  v.flying = 1;
  std::int32_t angle = 1234;
  DrawList list;
  draw_fire(v, angle, list);
  EXPECT_EQ(angle, 1234);
  EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(0).sprite, 123u);
  v.vx = 9 * kPx;
  draw_fire(v, angle, list);
  EXPECT_NE(angle, 1234);
  EXPECT_EQ(requests_of<WorldSpriteRequest>(list).at(1).sprite, 120u);
  // A settled fire's sprite follows its size.
  FireView settled;
  settled.size = 0x10000;
  settled.layer_part = 5;
  draw_fire(settled, angle, list);
  const auto s = requests_of<WorldSpriteRequest>(list).at(2);
  EXPECT_EQ(s.sprite, 125u);
  EXPECT_EQ(s.layer, (17 << 16) + 5);
}

// The strip is painted into a cache and repainted when the flags change. Its level only moves the
// finished picture, so sliding it in costs no new painting.
TEST(DrawTeamStrip, PaintsOnceForTheSameFlagsAndDrawsNothingWithoutIcons) {
  std::vector<std::uint8_t> icon_bytes(32 * 32, 5);
  const PictureView icon{32, 32, 32, icon_bytes};
  TeamIcons icons;
  icons[0] = icon;
  icons[2] = icon;
  StripCache cache;
  TeamStripView v{0x10000, 0, 640, 480, 77};
  DrawList list;
  // No flags means no icons, which is a success with nothing drawn.
  ASSERT_TRUE(draw_team_strip(v, cache, icons, 1, 2, list));
  EXPECT_TRUE(list.requests().empty());
  // Bits 0 and 2 are set, matching the two icons filled in above. Two steps of 28 and 2 columns of
  // border make the width of 58.
  v.flags = 0b101;
  ASSERT_TRUE(draw_team_strip(v, cache, icons, 1, 2, list));
  ASSERT_TRUE(draw_team_strip(v, cache, icons, 1, 2, list));
  EXPECT_EQ(cache.paints, 1);
  EXPECT_EQ(cache.width, 58);
  const auto at = [&](int x, int y) { return cache.pixels[static_cast<std::size_t>(y * cache.width + x)]; };
  // The corner pixels are left at 0, which rounds the box; colour 2 runs along the edges and the
  // icon's own colour starts at 1, 1.
  EXPECT_EQ(at(0, 0), 0);
  EXPECT_EQ(at(1, 0), 2);
  EXPECT_EQ(at(0, 1), 2);
  EXPECT_EQ(at(1, 1), 5);
  EXPECT_EQ(at(57, 29), 0);
  const auto boxes = requests_of<ScreenPictureRequest>(list);
  ASSERT_EQ(boxes.size(), 2u);
  // The box is placed from the centre of the view: 320 less half its width of 29 and a margin of
  // 10 gives 281.
  EXPECT_EQ(boxes[0].x, (320 - 29 - 10) * kPx);
  EXPECT_EQ(boxes[0].y, (240 - 15 - 23) * kPx);
  EXPECT_EQ(boxes[0].width, 58);
  // Half way in, the box sits (box width + 30) / 2 further right.
  v.level = 0x8000;
  ASSERT_TRUE(draw_team_strip(v, cache, icons, 1, 2, list));
  EXPECT_EQ(requests_of<ScreenPictureRequest>(list).at(2).x, (281 + 44) * kPx);
  EXPECT_EQ(cache.paints, 1);
  v.flags = 0b1;
  ASSERT_TRUE(draw_team_strip(v, cache, icons, 1, 2, list));
  EXPECT_EQ(cache.paints, 2);
}

// The return value is a vote on the side: 200 when the cursor is left of the view's x, -200 when
// it is right of it, and 0 when the cursor is hidden. The pointer kind chooses between an arrow
// sprite and a picture.
TEST(DrawTeamCursor, VotesBySideAndDrawsByPointerKind) {
  TeamCursorView v;
  v.cursor_on = 1;
  v.cursor_x = 100 * kPx;
  v.view_x = 200 * kPx;
  v.colour = 2;
  v.pointer_kind = 40;
  v.pointer_flag = 1;
  v.marker_time = 9;
  DrawList list;
  EXPECT_EQ(draw_team_cursor(v, list), 200);
  auto sprites = requests_of<WorldSpriteRequest>(list);
  ASSERT_EQ(sprites.size(), 2u);
  EXPECT_EQ(sprites[0].sprite, 185u);
  EXPECT_EQ(sprites[0].time, 2);
  EXPECT_EQ(sprites[1].sprite, 34u);
  EXPECT_EQ(sprites[1].y, v.cursor_y - 16 * kPx);  // angle 0: the arrow sits above
  v.cursor_x = 300 * kPx;
  v.pointer_kind = 34;
  v.pointer_on = 1;
  v.flip = 1;
  // A fresh list for each call keeps the earlier sprites out of the emptiness check.
  DrawList girder;
  EXPECT_EQ(draw_team_cursor(v, girder), -200);
  EXPECT_EQ(requests_of<WorldPictureRequest>(girder).at(0).flags, 0x8000000u);
  EXPECT_TRUE(requests_of<WorldSpriteRequest>(girder).empty());  // picture index 0
  v.hidden = 1;
  DrawList hidden;
  EXPECT_EQ(draw_team_cursor(v, hidden), 0);
  EXPECT_TRUE(hidden.requests().empty());
}

// 2500 ms is rounded up to 3 seconds. The 25 frames make an odd count and pick column 3, while
// frame 0 falls back to column 6.
TEST(DrawReadyPrompt, TextBlinksInTheTeamsColumn) {
  ReadyPromptView v{2500, 25, 3, "Reds", "ready", 8, 7, 480};
  RecordingLabels labels;
  DrawList list;
  ASSERT_TRUE(draw_ready_prompt(v, labels, list));
  EXPECT_EQ(labels.asked.at(0).style.text, "Reds : 3 ready");
  EXPECT_EQ(labels.asked.at(0).style.column, 3);
  // The prompt sits 64 pixels below the top edge, which is -240 in a view 480 high.
  EXPECT_EQ(requests_of<ScreenPictureRequest>(list).at(0).y, (64 - 240) * kPx);
  v.frames = 0;
  ASSERT_TRUE(draw_ready_prompt(v, labels, list));
  EXPECT_EQ(labels.asked.at(1).style.column, 6);
}

// A fifth of 10000 comes out as 1999 and not 2000 because the fraction is held as a whole number
// of 65536ths and rounded down. The arrow's time moves by a twentieth of 0x10000 at each tick.
TEST(TeamCursorState, TurnsByAFifthAndAtLeast1024) {
  TeamCursorState s;
  s.target = 10000;
  s.tick();
  EXPECT_EQ(s.angle, 1999);
  EXPECT_EQ(s.arrow_time, 3276);
  // With 500 left to go the least step of 1024 would pass the target, so the angle has to stop
  // exactly on it.
  s.angle = 9500;
  s.tick();
  EXPECT_EQ(s.angle, 10000);
}

}  // namespace
}  // namespace pvr::renderer::match_view
