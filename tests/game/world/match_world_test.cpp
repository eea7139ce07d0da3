/// @file match_world_test.cpp The world's frame on both rasters, band marks,
/// once-only warnings, the fade, the view toggles, the phone pop-up, the
/// turn's rates and the dirt hits' particles.
#include "game/world/match_world.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim/core/object_body.h"
#include "support/log_capture.h"

namespace pvr::game {
namespace {

namespace mv = renderer::match_view;

// Answers each sprite id as unknown, with no kind and no frames, so that what a test finds in a
// frame comes from the requests its drawers push and not from sprite art.
class NoSprites final : public renderer::SpriteSource {
 public:
  renderer::SpriteKind kind(std::uint32_t) const override { return renderer::SpriteKind::none; }
  std::optional<renderer::SpriteFrame> frame(std::uint32_t, std::int32_t) const override { return std::nullopt; }
  std::optional<renderer::DeviceFrame> device_frame(std::uint32_t, std::int32_t) const override {
    return std::nullopt;
  }
};

/// A map of w x h pixels, all land, with its Manager.
struct Round {
  // The land's size and the water line are in whole pixels while the side limits are 16.16, hence
  // the shift of the width. Each land pixel has colour 7, which the dirt test looks for again.
  Round(std::int32_t w, std::int32_t h) : pixels(static_cast<std::size_t>(w * h), 7) {
    state.objects.add_root(sim::Manager{});
    state.land.width = w;
    state.land.height = h;
    state.land.left_limit = 0;
    state.land.right_limit = w << 16;
    state.land.top_limit = 0;
    state.world_water.water_line = h;
    state.border_lines = {0, 0, static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h)};
    // The art points at this object's own members, so a copied Round would still point into the
    // one it was copied from. The Round has to outlive the worlds that use its art.
    art.sprites = &sprites;
    art.images = &images;
    art.land.land = {w, h, w, pixels};
    // Each colour's red is its own index, so a palette entry read back from the world shows which
    // index it came from.
    for (std::size_t i = 0; i < 256; ++i) art.palette[i] = {static_cast<std::uint8_t>(i), 0, 0};
  }
  NoSprites sprites;
  renderer::ImageSet images;
  std::vector<std::uint8_t> pixels;
  WorldArt art;
  sim::setup::MatchRequest request;
  sim::MatchState state;
};

/// Pushes one fill per listed layer, every part else drawn.
class LayerDrawers final : public mv::PartDrawers {
 public:
  std::optional<std::int32_t> draw(mv::FramePart part, const sim::MatchState&, const mv::ViewInfo&,
                                   renderer::DrawList& list) override {
    // The scene asks for a frame part by part. Answering one part alone pushes each listed layer
    // once a frame.
    if (part != mv::FramePart::land) return std::nullopt;
    for (const std::int32_t layer : layers) {
      // The fill runs from the lowest to the highest 32-bit coordinate, so it covers the whole
      // view wherever the camera stands, and what bounds it on screen is the view itself.
      list.push(renderer::FillRequest{layer, 5, static_cast<std::int32_t>(0x80000000u), static_cast<std::int32_t>(0x80000000u),
                                      0x7FFFFFFF, 0x7FFFFFFF, 0});
    }
    return std::nullopt;
  }
  std::vector<std::int32_t> layers;
};

// Reports an error number for each part it is asked for and pushes nothing. An empty optional
// would mean that the part was drawn.
class FailingDrawers final : public mv::PartDrawers {
 public:
  std::optional<std::int32_t> draw(mv::FramePart, const sim::MatchState&, const mv::ViewInfo&,
                                   renderer::DrawList&) override {
    return 1;
  }
};

// A 320-wide map in a 640-wide frame leaves (640 - 320) / 2 = 160 columns on each side. The fill's
// colour 5 must therefore cover columns 160 to 479, and the checks read the pixels on both sides
// of each border.
TEST(MatchWorld, NarrowMapIsCentredOnTheCpuRasterWithTheRestAtColourZero) {
  Round round(320, 600);
  // The last argument picks the raster: true gives a frame held as an indexed surface, which the
  // test can read pixel by pixel, and false the GPU's frame with its band marks.
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  LayerDrawers drawers;
  drawers.layers = {0x180000};
  world.scene().set_drawers(&drawers);
  const WorldFrames frames = world.draw_frame(round.state, {});
  const auto* picture = std::get<const renderer::IndexedSurface*>(frames.match);
  for (const std::int32_t y : {0, 240, 479}) {
    EXPECT_EQ(picture->at(0, y), 0);
    EXPECT_EQ(picture->at(159, y), 0);
    EXPECT_EQ(picture->at(160, y), 5);
    EXPECT_EQ(picture->at(479, y), 5);
    EXPECT_EQ(picture->at(480, y), 0);
    EXPECT_EQ(picture->at(639, y), 0);
  }
  EXPECT_TRUE(world.band_marks().empty());
  EXPECT_FALSE(frames.hud.has_value());
  EXPECT_EQ(world.palette()[9].red, 9);
}

TEST(MatchWorld, GpuFrameMarksEachBandAsTheLayersPassIt) {
  Round round(640, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, false);
  LayerDrawers drawers;
  // Drawn farthest first: 27.0 (band 0), 24.0 (1), 23.0 (3), 5.0 (2), 2.0 (3), 1.0 (4), 0 (5).
  drawers.layers = {0x10000, 0x1B0000, 0x20000, 0x180000, 0x50000, 0x170000, 0};
  world.scene().set_drawers(&drawers);
  world.draw_frame(round.state, {});
  std::vector<std::uint8_t> bands;
  std::uint64_t last = 0;
  for (const BandMark& m : world.band_marks()) {
    bands.push_back(m.band);
    // A mark holds a count of the drawing operations before it, so the counts may repeat but must
    // not fall from one mark to the next.
    EXPECT_GE(m.ops, last);
    last = m.ops;
  }
  EXPECT_EQ(bands, (std::vector<std::uint8_t>{1, 3, 2, 3, 4, 5}));
}

// The cases stand at the borders. Above 0x180000 is band 0 and exactly 0x180000 is band 1. Below
// it comes band 2, except that 0x170000, 0x20000 and 0x20001 are band 3. From 0x1FFFF down to 0x11
// is band 4, and from 0x10 down, negative layers included, band 5.
TEST(MatchWorld, BandsByLayer) {
  struct Case {
    std::int32_t layer;
    std::uint8_t band;
  };
  for (const Case c : {Case{0x180001, 0}, Case{0x7FFFFFFF, 0}, Case{0x180000, 1}, Case{0x17FFFF, 2}, Case{0x170000, 3},
                       Case{0x20000, 3}, Case{0x20001, 3}, Case{0x20002, 2}, Case{0x1FFFF, 4}, Case{0x11, 4},
                       Case{0x10, 5}, Case{-2, 5}}) {
    EXPECT_EQ(band_of(c.layer), c.band) << std::hex << c.layer;
  }
}

TEST(MatchWorld, EachFailingPartIsLoggedOncePerMatch) {
  Round round(640, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  FailingDrawers drawers;
  world.scene().set_drawers(&drawers);
  test::LogCapture log;
  world.scene().keep_board_line_error(2);
  world.draw_frame(round.state, {});
  // The board line's error is handed over again before the second frame, so that this frame too
  // has it to report and a repeated warning would show in the count.
  world.scene().keep_board_line_error(2);
  world.draw_frame(round.state, {});
  for (const std::string_view name : mv::kFramePartNames) {
    const std::string line = fmt::format("warning|the match's view doesn't draw {}: the frames go without it", name);
    EXPECT_EQ(std::ranges::count(log.lines(), line), 1) << name;
  }
}

/// Pushes a request the display can't draw, or a list that can't drain.
class BadDrawers final : public mv::PartDrawers {
 public:
  std::optional<std::int32_t> draw(mv::FramePart part, const sim::MatchState&, const mv::ViewInfo&,
                                   renderer::DrawList& list) override {
    if (part != mv::FramePart::objects) return std::nullopt;
    // The two faults strike at different stages: a strip that can't be scaled stops the whole list
    // from draining, while a picture the empty image set doesn't hold spoils one part of the
    // display.
    if (undrainable) {
      // Just in front of the viewer: a scale too large for 32 bits.
      list.push(renderer::LineStripRequest{5, {{0, 0, -(256 << 16) + 100}, {10 << 16, 0, -(256 << 16) + 100}}});
    } else {
      list.push(renderer::ScreenPictureRequest{0, 0, 0, 12345, 0, 4, 4, 0});
    }
    return std::nullopt;
  }
  bool undrainable = false;
};

// Each fault is drawn twice, the display's first and then the list's. The final size check also
// shows that the four frames log nothing besides these two warnings.
TEST(MatchWorld, DisplayAndDrainFailuresAreLoggedOncePerMatch) {
  Round round(640, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  BadDrawers drawers;
  world.scene().set_drawers(&drawers);
  test::LogCapture log;
  world.draw_frame(round.state, {});
  world.draw_frame(round.state, {});
  drawers.undrainable = true;
  world.draw_frame(round.state, {});
  world.draw_frame(round.state, {});
  const auto lines = log.lines();
  EXPECT_EQ(std::ranges::count(lines, "warning|a frame's draw list doesn't drain: the frame is left black"), 1);
  // The line ends in an error number, so it is matched by its beginning.
  EXPECT_EQ(std::ranges::count_if(lines,
                                  [](const std::string& l) {
                                    return l.starts_with(
                                        "warning|the display doesn't draw a part of the match (display error ");
                                  }),
            1);
  EXPECT_EQ(lines.size(), 2u);
}

TEST(MatchWorld, FadeFallsOverSeventeenTicks) {
  Round round(640, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  for (int i = 0; i < 16; ++i) world.show_state(round.state);
  // Sixteen ticks of 3932 leave 65536 - 62912 = 2624. The seventeenth would pass zero by 1308, so
  // the fade has to stop at 0.
  EXPECT_EQ(world.fade(), 0x10000 - 16 * 3932);
  world.show_state(round.state);
  EXPECT_EQ(world.fade(), 0);
  MatchWorld other(round.art, round.request, round.state, 640, 480, {}, true);
  other.end_fade_in();
  EXPECT_EQ(other.fade(), 0);
}

TEST(MatchWorld, ViewTogglesCycleAndFlip) {
  Round round(640, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {.detail = 4}, true);
  // View 0 steps the detail, which wraps to 0 after 5, and the scene must be given the new value
  // as well.
  world.toggle_view(0, round.state);
  EXPECT_EQ(world.look().detail, 5);
  world.toggle_view(0, round.state);
  EXPECT_EQ(world.look().detail, 0);
  EXPECT_EQ(world.scene().detail(), 0);
  std::vector<std::int32_t> labels;
  for (int i = 0; i < 4; ++i) {
    world.toggle_view(1, round.state);
    labels.push_back(world.worm_labels());
  }
  EXPECT_EQ(labels, (std::vector<std::int32_t>{2, 3, 0, 1}));
  // With 1 as the second argument the cycle goes from 1 to 2 and then to 0, leaving out 3. With 0,
  // 3 is a step of its own and wraps to 0.
  EXPECT_EQ(next_worm_labels(2, 1), 0);
  EXPECT_EQ(next_worm_labels(1, 1), 2);
  EXPECT_EQ(next_worm_labels(3, 0), 0);
  world.toggle_view(2, round.state);
  world.toggle_view(3, round.state);
  // No view has the number 9, so this call must leave the flags set by the two calls before it as
  // they are.
  world.toggle_view(9, round.state);
  EXPECT_EQ(world.look().see_through_tags, 1);
  EXPECT_EQ(world.look().precise_clocks, 1);
  EXPECT_EQ(world.look().energy_bars, 0);
  world.request_energy_toggle();
  EXPECT_EQ(world.look().energy_bars, 1);
  world.update_turn(round.state, make_turn_rates(20));
  EXPECT_EQ(world.look().energy_bars, 0);  // applied by the scene's pieces, which come later
}

// Makes a chat command with the sender in its first data word and the target in its third.
sim::InputMessage chat(std::uint32_t sender, std::uint32_t target) {
  return {sim::kinds::kChat, 0, {sender, 0, target}, 296};
}

// With local player 2, chat from 5 to targets 16, 21 and 2 shows the phone, and so does the
// player's own chat to 4. Chat from 5 to 4 or 22 doesn't, nor does an empty message.
TEST(MatchWorld, PhoneShowsForThreeSecondsUnlessTheChatLineIsOpen) {
  Round round(640, 600);
  round.request.local_player = 2;
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  world.hear_commands({chat(5, 4), chat(5, 22), {sim::kinds::kChat, 0, {}, 0}});
  EXPECT_EQ(world.phone().countdown, 0u);
  for (const auto& message : {chat(5, 16), chat(5, 21), chat(2, 4), chat(5, 2)}) {
    // The countdown is cleared before each message, or the one started by the message before would
    // pass the check.
    world.cancel_phone();
    world.hear_commands({message});
    // 0x960000 is 150 ticks in 16.16, and 150 ticks of 20 ms make the three seconds.
    EXPECT_EQ(world.phone().countdown, 0x960000u);
  }
  const TurnRates rates = make_turn_rates(20);  // one tick a turn
  world.update_turn(round.state, rates);
  EXPECT_EQ(world.phone().countdown, 0x950000u);
  EXPECT_EQ(world.phone().level, 9830);  // the fast step: the approach moves less
  // Seven steps of 9830 come to 68810, more than 0x10000, so these turns are enough to reach the
  // full level, where it must then stay.
  for (int turn = 0; turn < 10; ++turn) world.update_turn(round.state, rates);
  EXPECT_EQ(world.phone().level, 0x10000);
  world.set_chat_open(true);
  for (int turn = 0; turn < 10; ++turn) world.update_turn(round.state, rates);
  EXPECT_EQ(world.phone().level, 0);
  world.set_chat_open(false);
  world.update_turn(round.state, rates);
  EXPECT_GT(world.phone().level, 0);
  // Fewer than 150 ticks are left by now, so these turns end the countdown and leave some over for
  // the level to ease back to 0.
  for (int turn = 0; turn < 150; ++turn) world.update_turn(round.state, rates);
  EXPECT_EQ(world.phone().countdown, 0u);
  EXPECT_EQ(world.phone().level, 0);
}

TEST(MatchWorld, TheChatLineItIsGivenHidesThePhoneWhileOpenOrPinned) {
  Round round(640, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  controls::ChatLine line;
  world.set_chat_line(&line);
  const TurnRates rates = make_turn_rates(20);
  const auto level_after_turns = [&](bool open, bool pinned) {
    line.open = open;
    line.history_open = pinned;
    // The state passed is false each time, so it is the line's own two flags that hide the phone.
    // The cases share one world, and each has ten turns to undo the level left by the one before.
    world.set_chat_state(false);
    world.hear_commands({chat(5, 16)});
    for (int turn = 0; turn < 10; ++turn) world.update_turn(round.state, rates);
    return world.phone().level;
  };
  EXPECT_EQ(level_after_turns(false, false), 0x10000);
  EXPECT_EQ(level_after_turns(true, false), 0);
  EXPECT_EQ(level_after_turns(false, false), 0x10000);
  EXPECT_EQ(level_after_turns(false, true), 0);
}

// A tick is 20 ms, so 1000 ms gives 50 ticks, 50 * 65536 = 3276800. The first and third rates
// halve at 10 ms but stop growing at one tick. The last is 0.8 to the power of the ticks: 52428
// for one, 58617 for half a tick and 0 for fifty. The fourth is one less 0.9 to that power, hence
// 6554 for one tick.
TEST(MatchWorld, TurnRatesFromTheElapsedMilliseconds) {
  struct Case {
    std::int32_t ms;
    TurnRates rates;
  };
  for (const Case& c : {Case{0, {0, 0, 0, 0, 65536}}, Case{20, {4915, 65536, 9830, 6554, 52428}},
                        Case{10, {2457, 32768, 4915, 3364, 58617}}, Case{1000, {4915, 3276800, 9830, 65199, 0}}}) {
    EXPECT_EQ(make_turn_rates(c.ms), c.rates) << c.ms;
  }
}

TEST(MatchWorld, CameraEventsAndScrollsReachTheCamera) {
  Round round(2000, 600);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  // The camera starts at the middle of the 2000 x 600 map, in 16.16.
  EXPECT_EQ(world.camera().target(), (mv::Point{1000 << 16, 300 << 16}));
  EXPECT_EQ(world.listener().x, 1000 << 16);
  EXPECT_EQ(world.listener().range, 640);
  world.on_event(sim::events::CameraFocus{9});
  world.on_event(sim::events::ClockShown{-4});
  EXPECT_EQ(world.camera().reason(), 9);
  EXPECT_EQ(world.camera().hold(), -4);
  world.scroll_view(10, 0);
  EXPECT_EQ(world.camera().target().x, 1010 << 16);
  world.on_event(sim::events::CursorPlaced{1, 5, 900, 0});
  // With the last field at 1 the event can only raise the cursor: y 1000 is below 900 on screen
  // and is ignored, while 800 is taken. The x of 7 is dropped both times.
  world.on_event(sim::events::CursorPlaced{1, 7, 1000, 1});
  EXPECT_EQ(world.cursor(), (mv::Point{5, 900}));
  world.on_event(sim::events::CursorPlaced{1, 7, 800, 1});
  EXPECT_EQ(world.cursor(), (mv::Point{5, 800}));
}

/// The state after one step: only `reason` holds a point, at (x, y) pixels.
sim::MatchState with_reason(const sim::MatchState& base, std::size_t reason, std::int32_t x, std::int32_t y,
                            std::uint32_t frame) {
  sim::MatchState state = base;
  // The boxes of the base state are emptied first, so that the one extended next is the sole
  // reason the camera can find.
  state.status.camera_reason_boxes = {};
  state.status.camera_reason_boxes[reason].extend(x << 16, y << 16);
  state.frame_block.frame = frame;
  return state;
}

TEST(MatchWorld, ATickFollowsAReasonOfAnyStepSinceTheLastTick) {
  Round round(2000, 600);
  // The worm in turn (reason 1) held for one step, a mine (reason 5) for
  // every step: two steps fall between two ticks.
  const sim::MatchState worm_step = with_reason(round.state, 1, 300, 300, 10);
  sim::MatchState mine_step = with_reason(round.state, 5, 1700, 300, 11);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  world.on_event(sim::events::CameraFocus{14});
  world.step_taken(worm_step);
  world.step_taken(mine_step);
  world.show_state(mine_step);
  // The state shown holds just the mine's reason. Getting 1 here means that the tick also looked
  // at the worm's step before it, and the target moves left towards x 300.
  EXPECT_EQ(world.camera().reason(), 1);
  EXPECT_LT(world.camera().target().x, 1000 << 16);
  // The next tick with no step between reads the state as it is: the
  // worm's reason stays followed until 50 frames pass without it.
  world.show_state(mine_step);
  EXPECT_EQ(world.camera().reason(), 1);
  // Frames 12 to 61 are fifty steps without the worm's reason, after which the camera turns to the
  // mine.
  for (std::uint32_t f = 12; f <= 61; ++f) {
    mine_step.frame_block.frame = f;
    world.step_taken(mine_step);
    world.show_state(mine_step);
  }
  EXPECT_EQ(world.camera().reason(), 5);
  // A refocus drops what the steps before it left.
  MatchWorld other(round.art, round.request, round.state, 640, 480, {}, true);
  other.step_taken(worm_step);
  other.on_event(sim::events::CameraFocus{14});
  other.step_taken(mine_step);
  other.show_state(mine_step);
  EXPECT_EQ(other.camera().reason(), 5);
}

// Menu state 1 shows the menu's board, 2 brings in the confirm board and 0 hides both. The boards
// ease, so one long turn is checked just for movement and the end position after a second turn.
TEST(MatchWorld, TheMenuBoardsSlideInWhileTheMenuIsOpen) {
  Round round(640, 600);
  mv::MenuBoards boards(8, 7, 4, 1);
  round.art.menus = &boards;
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  const TurnRates second = make_turn_rates(1000);
  world.update_turn(round.state, second);
  EXPECT_EQ(boards.menu_shown(), 0);
  world.set_menu_state(1);
  world.update_turn(round.state, second);
  EXPECT_GT(boards.menu_shown(), 0);
  world.update_turn(round.state, second);
  EXPECT_EQ(boards.menu_shown(), 0x10000);
  EXPECT_EQ(boards.confirm_shown(), 0);
  world.set_menu_state(2);
  world.update_turn(round.state, second);
  world.update_turn(round.state, second);
  EXPECT_EQ(boards.confirm_shown(), 0x10000);
  world.set_menu_state(0);
  world.update_turn(round.state, second);
  world.update_turn(round.state, second);
  EXPECT_EQ(boards.menu_shown(), 0);
  EXPECT_EQ(boards.confirm_shown(), 0);
}

TEST(MatchWorld, DirtHitsThrowParticlesOfTheViewsLandColour) {
  Round round(64, 64);
  MatchWorld world(round.art, round.request, round.state, 640, 480, {}, true);
  world.on_event(sim::events::LandChanged{10 << 16, 10 << 16, 0, 0x8000, 0x8000, 10, 12});
  const auto& particles = world.scene().effects().particles();
  ASSERT_EQ(particles.count(), 1u);
  // 7 is the colour Round gives its land, so the particle's colour was read from the land and not
  // from the event.
  EXPECT_EQ(particles[0].colour, 7);
  EXPECT_EQ(particles[0].vy, 5 << 16);
}

}  // namespace
}  // namespace pvr::game
