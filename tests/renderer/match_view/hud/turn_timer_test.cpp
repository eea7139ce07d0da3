/// @file turn_timer_test.cpp The turn timer, the replay marker, the board
/// line and the HUD's fades.
#include "renderer/match_view/hud/turn_timer.h"

#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace pvr::renderer::match_view {
namespace {

// Feeds hand-built views and states to the drawers and reads back both the labels asked for and
// the requests pushed, so a label that is rendered but not pushed is seen as well. `running_turn`
// gives the timer tests a common start, and `remembered` carries the team of the painted box from
// one call to the next. The timer's labels are told apart by index: 1 is the turn or retreat time,
// 2 the retreat's fraction and 3 the round line.
constexpr std::int32_t kTeamColour = 3;

/// A 640 x 480 view, team 1's turn with the clock running.
TurnTimerView running_turn() {
  TurnTimerView v;
  v.view_width = 640;
  v.view_height = 480;
  v.background = kBlack;
  v.frame_red = kRed;
  v.frame_blue = kBlue;
  v.frame_grey = kGrey;
  v.team_colour = kTeamColour;
  v.turn_team = 1;
  v.turn_ms = 30000;
  v.slide = kPx;
  return v;
}

// Gives the first label with this index, or null when it was not asked for. The pointer goes into
// `asked` and holds until another label is recorded there.
const AskedText* asked_for(const RecordingTimerPictures& p, std::int32_t index) {
  for (const auto& a : p.asked) {
    if (a.index == index) return &a;
  }
  return nullptr;
}

TEST(TurnTimer, WithoutATurnTeamOnlyTheSpeedAndTheRoundClockShow) {
  TurnTimerView v = running_turn();
  // With no team on turn the box is not painted, so `remembered` stays 0. The speed 0x18000 is 1.5
  // in 16.16, and a `frame` of 3000 * 62 reads as 62 seconds, 01:02.
  v.turn_team = 0;
  v.speed = 0x18000;
  v.frame = 3000 * 62;
  RecordingTimerPictures pictures;
  DrawList list;
  std::int32_t remembered = 0;
  ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
  const auto pushed = requests_of<ScreenPictureRequest>(list);
  ASSERT_EQ(pushed.size(), 2u);
  EXPECT_EQ(pushed[0].layer, 0);
  EXPECT_EQ(pushed[0].x, (38 - 320) * kPx);
  EXPECT_EQ(pushed[0].y, (240 - 86) * kPx);
  EXPECT_EQ(pushed[1].layer, -1);
  EXPECT_EQ(pushed[1].y, (240 - 65) * kPx);
  ASSERT_EQ(pictures.asked.size(), 2u);
  EXPECT_EQ(pictures.asked[0].style, (TextStyle{"1.500\xD7", 1, kBlack, kBlue, kPx}));
  EXPECT_EQ(pictures.asked[1].style, (TextStyle{"01:02", 7, kBlack, kGrey, kPx}));
  EXPECT_EQ(remembered, 0);
}

TEST(TurnTimer, TheTurnColumnBlinksInTheLastFiveSecondsAndGreysWhenStopped) {
  // The text rounds up to whole seconds, so 4250 still reads 5. Below 5000 ms the column changes
  // every quarter second: a remainder by 500 of 250 or more gives 0 running and 8 stopped, a
  // smaller one 6 and 7. So 4750 leaves 250 and shows 0, while 4749 leaves 249 and shows 6. At 0
  // ms the column is 0 either way.
  const struct {
    std::int32_t turn_ms;
    bool running;
    std::int32_t column;
    std::string text;
  } cases[] = {
      {0, true, 0, "0"},    {0, false, 0, "0"},   {6000, true, 6, "6"},  {6000, false, 7, "6"}, {4999, true, 0, "5"},
      {4750, true, 0, "5"}, {4749, true, 6, "5"}, {4500, false, 7, "5"}, {4250, false, 8, "5"}, {1, true, 6, "1"},
  };
  for (const auto& c : cases) {
    TurnTimerView v = running_turn();
    v.turn_ms = c.turn_ms;
    v.paused = c.running ? 0 : 1;
    RecordingTimerPictures pictures;
    DrawList list;
    std::int32_t remembered = 0;
    ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
    const AskedText* turn = asked_for(pictures, 1);
    ASSERT_NE(turn, nullptr);
    EXPECT_EQ(turn->style.column, c.column) << c.turn_ms << " " << c.running;
    EXPECT_EQ(turn->style.text, c.text) << c.turn_ms;
  }
}

TEST(TurnTimer, TheClockStopsForEveryReasonTheSimulationStopsIt) {
  TurnTimerView v = running_turn();
  EXPECT_TRUE(v.clock_running());
  // The setting alone leaves the clock running; it takes a busy worm as well.
  v.busy_stops_clock = 1;
  EXPECT_TRUE(v.clock_running());
  v.worm_busy = 1;
  EXPECT_FALSE(v.clock_running());
  for (auto stop : {&TurnTimerView::turn_over, &TurnTimerView::retreat_pending, &TurnTimerView::paused}) {
    TurnTimerView w = running_turn();
    w.*stop = 1;
    EXPECT_FALSE(w.clock_running());
  }
  TurnTimerView w = running_turn();
  w.retreat_ms = 20;
  EXPECT_FALSE(w.clock_running());
}

TEST(TurnTimer, AnEndlessTurnCountsUp) {
  // From 32,768,000 ms on, the turn counts as endless and shows the time spent, rounded down. With
  // the setting's top bit set, the start is the setting read unsigned: 0xFF80 is 65408, so
  // 65,408,000 ms, and 12,345 ms are spent. Without that bit the start is 2,147,483,647, which
  // leaves 2,114,715,647 ms. One millisecond below the limit the usual countdown rounds up to
  // 32768.
  const struct {
    std::uint16_t setting;
    std::int32_t turn_ms;
    std::string text;
  } cases[] = {
      {0xFF80, 65'408'000 - 12'345, "12"},  // 12.3 s into a turn of setting -128
      {0x0080, 32'768'000, "2114715"},      // no top bit: counted from 2^31 - 1
      {0xFF80, 32'767'999, "32768"},        // just below: counts down
  };
  for (const auto& c : cases) {
    TurnTimerView v = running_turn();
    v.turn_time_setting = c.setting;
    v.turn_ms = c.turn_ms;
    RecordingTimerPictures pictures;
    DrawList list;
    std::int32_t remembered = 0;
    ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
    EXPECT_EQ(asked_for(pictures, 1)->style.text, c.text);
  }
}

TEST(TurnTimer, TheBoxIsPaintedOnlyWhenTheTurnTeamChanges) {
  TurnTimerView v = running_turn();
  RecordingTimerPictures pictures;
  std::int32_t remembered = 0;
  DrawList list;
  ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
  EXPECT_EQ(remembered, 1);
  const IndexedSurface& s = pictures.sheet;
  EXPECT_EQ(s.at(0, 0), 0);
  EXPECT_EQ(s.at(55, 41), 0);
  EXPECT_EQ(s.at(1, 0), kTeamColour);
  EXPECT_EQ(s.at(0, 1), kTeamColour);
  EXPECT_EQ(s.at(1, 1), kTeamColour);
  EXPECT_EQ(s.at(54, 40), kTeamColour);
  EXPECT_EQ(s.at(2, 2), kBlack);
  // The marker pixel survives a second draw for the same team, and the change to team 2 paints
  // over it.
  pictures.sheet.put(2, 2, 99);
  ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
  EXPECT_EQ(s.at(2, 2), 99);
  v.turn_team = 2;
  ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
  EXPECT_EQ(s.at(2, 2), kBlack);
  // The box rises with the slide: fully in, 30 pixels above the bottom.
  const auto sheets = requests_of<ScreenPictureRequest>(list);
  const auto box = std::ranges::find_if(sheets, [](const auto& r) { return r.image == 17; });
  ASSERT_NE(box, sheets.end());
  EXPECT_EQ(box->layer, 1);
  EXPECT_EQ(box->x, (38 - 320) * kPx);
  EXPECT_EQ(box->y, (240 - 30) * kPx);
  EXPECT_EQ(box->width, 56);
  EXPECT_EQ(box->bottom, 42);
}

TEST(TurnTimer, ARunningRetreatInPreciseModeShowsOnlyTheBoxPairAndTheRetreatTime) {
  TurnTimerView v = running_turn();
  v.precise = 1;
  v.round_time_shown = 1;
  v.retreat_ms = 2345;
  v.slide = 0;
  RecordingTimerPictures pictures;
  DrawList list;
  std::int32_t remembered = 0;
  ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
  // The round line is not asked for although `round_time_shown` is set. The 2345 ms are cut into 2
  // seconds and 34 hundredths, not rounded up as the turn time is, and go out as two labels.
  EXPECT_EQ(asked_for(pictures, 3), nullptr);
  ASSERT_NE(asked_for(pictures, 1), nullptr);
  EXPECT_EQ(asked_for(pictures, 1)->style, (TextStyle{"2", 0, 0, 0, kPx}));
  EXPECT_EQ(asked_for(pictures, 2)->style.text, "34");
  const std::int32_t x_box = (38 - 320) * kPx;
  const std::int32_t y_box = (240 - 30) * kPx;  // held up while the retreat runs
  const auto pushed = requests_of<ScreenPictureRequest>(list);
  ASSERT_EQ(pushed.size(), 5u);
  EXPECT_EQ(pushed[1].y, y_box);
  EXPECT_EQ(pushed[2].layer, 3);
  EXPECT_EQ(pushed[2].x, x_box + 40 * kPx);
  // "2" is 6 wide: right edge at x_box + 1 + 23; "34" 12 wide from x_box + 1 + 31.
  EXPECT_EQ(pushed[3].x, x_box + 24 * kPx - 3 * kPx);
  EXPECT_EQ(pushed[3].y, y_box + kPx);
  EXPECT_EQ(pushed[4].layer, 2);
  EXPECT_EQ(pushed[4].x, x_box + 32 * kPx + 6 * kPx);
}

TEST(TurnTimer, TheRoundLineSitsUnderTheTurnLine) {
  TurnTimerView v = running_turn();
  v.round_time_shown = 1;
  v.round_ms = 61000;
  RecordingTimerPictures pictures;
  DrawList list;
  std::int32_t remembered = 0;
  ASSERT_TRUE(draw_turn_timer(v, remembered, pictures, list));
  EXPECT_EQ(asked_for(pictures, 3)->style, (TextStyle{"01:01", 6, 0, 0, kPx}));
  const auto pushed = requests_of<ScreenPictureRequest>(list);
  ASSERT_EQ(pushed.size(), 4u);
  const std::int32_t y_box = (240 - 30) * kPx;
  EXPECT_EQ(pushed[2].y, y_box + 10 * kPx);
  EXPECT_EQ(pushed[3].y, y_box - 5 * kPx);
}

TEST(TurnTimer, AStoreErrorEndsTheTimerAndKeepsWhatWasPushed) {
  TurnTimerView v = running_turn();
  v.speed = 0x20000;
  RecordingTimerPictures pictures;
  pictures.fail_at = 0;
  DrawList list;
  std::int32_t remembered = 0;
  const auto drawn = draw_turn_timer(v, remembered, pictures, list);
  ASSERT_FALSE(drawn);
  EXPECT_EQ(drawn.error(), 1);
  // What was pushed before the error stays in the list. `remembered` is still 0, so the box does
  // not count as painted and a later call for team 1 paints it.
  EXPECT_EQ(list.requests().size(), 1u);
  EXPECT_EQ(remembered, 0);
}

TEST(ReplayMarker, SlidesInFromTheTopLeftWithItsCountdown) {
  ReplayMarkerView v{0, 640, 480, 50 << 16, 75, 100, kBlack, kRed};
  RecordingBoardPictures pictures;
  DrawList list;
  // At slide 0 the marker asks for no label and pushes nothing; the single label counted below
  // comes from the second call.
  ASSERT_TRUE(draw_replay_marker(v, pictures, list));
  EXPECT_TRUE(list.requests().empty());
  v.slide = kPx;
  ASSERT_TRUE(draw_replay_marker(v, pictures, list));
  const auto sprites = requests_of<ScreenSpriteRequest>(list);
  ASSERT_EQ(sprites.size(), 1u);
  EXPECT_EQ(sprites[0].x, (55 - 320) * kPx);
  EXPECT_EQ(sprites[0].y, (55 - 240) * kPx);
  EXPECT_EQ(sprites[0].sprite, 594u);
  EXPECT_EQ(sprites[0].time, (50 << 16) / 25);
  ASSERT_EQ(pictures.asked.size(), 1u);
  EXPECT_EQ(pictures.asked[0].index, 1);
  EXPECT_EQ(pictures.asked[0].style, (TextStyle{"--;-0.50", 6, kBlack, kRed, kPx}));
  EXPECT_EQ(requests_of<ScreenPictureRequest>(list)[0].y, (55 - 240 + 48) * kPx);
}

TEST(BoardLine, KeepingALineRefusesUnknownFontsAndIgnoresSlotsPastTheRing) {
  BoardSlots slots{};
  EXPECT_TRUE(keep_board_line(slots, {2, 1, -26, 3}, "hello"));
  EXPECT_EQ(slots[3].team, 2);
  EXPECT_EQ(slots[3].is_private, 1);
  EXPECT_EQ(slots[3].column, 8);
  EXPECT_EQ(slots[3].text, "hello");
  // A refused font leaves the slot's earlier text in place. A slot past the ring is no error, the
  // line is just lost, and a text of 200 characters is cut to 127.
  const auto refused = keep_board_line(slots, {1, 0, 29, 3}, "other");
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), 1);
  EXPECT_EQ(slots[3].text, "hello");
  EXPECT_TRUE(keep_board_line(slots, {1, 0, 15, 20}, "gone"));
  EXPECT_TRUE(keep_board_line(slots, {1, 0, 0, 4}, std::string(200, 'x')));
  EXPECT_EQ(slots[4].text.size(), 127u);
  EXPECT_EQ(slots[4].column, 10);
}

TEST(BoardLine, APrivateLineOfAHiddenTeamIsRenderedButNotPushed) {
  BoardLineView v;
  v.shown = 1;
  v.text = "secret";
  v.column = 3;
  v.is_private = 1;
  v.level = 0x8000;
  v.view_height = 480;
  v.background = kBlack;
  v.frame_grey = kGrey;
  v.refresh = 1;
  RecordingBoardPictures pictures;
  DrawList list;
  ASSERT_TRUE(draw_board_line(v, pictures, list));
  // The refresh and the rendering do not wait for visibility, so the label is asked for even while
  // this team's private lines are hidden.
  EXPECT_EQ(pictures.refreshed, std::vector<std::int32_t>{0});
  ASSERT_EQ(pictures.asked.size(), 1u);
  EXPECT_EQ(pictures.asked[0].style, (TextStyle{"secret", 3, kBlack, kGrey, 0x8000}));
  EXPECT_TRUE(list.requests().empty());
  v.visible = 1;
  v.replay_slide = kPx;
  ASSERT_TRUE(draw_board_line(v, pictures, list));
  const auto pushed = requests_of<ScreenPictureRequest>(list);
  ASSERT_EQ(pushed.size(), 1u);
  EXPECT_EQ(pushed[0].x, 0);
  EXPECT_EQ(pushed[0].y, whole(5 * kPx - 240 * kPx + 10 * kPx + 0x38000));
}

TEST(BoardLine, TheViewShowsTheSlotAtTheRingsTail) {
  sim::MatchState state;
  // The tail counts on past the end of the ring: 23 is 20 + 3, so slot 3 is read.
  state.status.board.tail = 23;
  state.status.board.state = 2;
  BoardSlots slots{};
  slots[3] = {4, 1, 5, "mine"};
  TeamVisibility visibility;
  visibility.visible[4] = 1;
  ViewInfo view;
  view.previous_hud_view_height = 300;
  std::uint8_t refresh = 1;
  const BoardLineView v = make_board_line_view(state, slots, view, HudFades{}, visibility, refresh);
  EXPECT_EQ(v.text, "mine");
  EXPECT_EQ(v.visible, 1);
  EXPECT_EQ(v.shown, 1);
  // The refresh is handed on once: the view carries the 1 and the caller's flag is cleared, so the
  // next view would not carry it.
  EXPECT_EQ(v.refresh, 1);
  EXPECT_EQ(refresh, 0);
}

TEST(HudFades, TheEnergyBarsEaseAndTheReplayMarkerJumpsInAndSlidesOut) {
  HudFades fades;
  fades.energy_bars_on = 1;
  const std::int32_t rate = 4915;               // the slow step's largest
  // Two thirds of the rate: 4915 * 43690 is 214,736,350, and the shift cuts 3276.6 to 3276.
  const std::int32_t r = (rate * 43690) >> 16;  // 3276
  fades.update_turn(rate, false, true);
  EXPECT_EQ(fades.energy_bars, r);
  EXPECT_EQ(fades.replay_slide, kPx);
  // One step below full, so the next call lands exactly on `kPx`; reaching it clears
  // `energy_bars_on`, and the call after that takes the bars down again.
  fades.energy_bars = kPx - r;
  fades.update_turn(rate, true, false);
  EXPECT_EQ(fades.energy_bars, kPx);
  EXPECT_EQ(fades.energy_bars_on, 0);
  EXPECT_EQ(fades.replay_slide, kPx - r);
  // 6553 less one step would leave 3277, yet the slide goes to 0: near the end it drops out at
  // once.
  fades.replay_slide = 6553;
  fades.update_turn(rate, false, false);
  EXPECT_EQ(fades.replay_slide, 0);
  EXPECT_EQ(fades.energy_bars, kPx - r);

  fades.update_step(true);
  EXPECT_EQ(fades.hud, kPx - 3276);
  // Less than one step of 3276 is left, so the fade stops at 0 and does not go negative.
  fades.hud = 3000;
  fades.update_step(true);
  EXPECT_EQ(fades.hud, 0);
}

}  // namespace
}  // namespace pvr::renderer::match_view
