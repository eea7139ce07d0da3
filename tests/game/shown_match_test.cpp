/// @file shown_match_test.cpp A recording shown on the CPU renderer: the
/// world made once, its frames drawn by either renderer, the views resized, a pending sound
/// loaded before the art, and the recording played again from its start
/// with its camera, look and view sizes carried over.
#include <gtest/gtest.h>

#include <algorithm>
#include <span>

#include "assets/schemes/builtin_schemes.h"
#include "game/match.h"
#include "game/resources/match_resources.h"
#include "support/log_capture.h"
#include "support/recorded_round.h"
#include "support/standin_folder.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

// Takes a Match made from one recorded round through its life on the screen: shown, stepped,
// drawn, resized and played again. StandinGame and the recording are function-local statics, built
// at first use and shared by the tests, while each test gets Match objects of its own from
// recording_on_the_cpu, already set to CPU drawing. A match has to be shown before its first step,
// so the tests call show and then play frames, and those that break this order check the error
// text. Results are read from playing(), from the drawn frame and from the captured log.
const test::StandinGame& shown_game() {
  static const test::StandinGame game;
  return game;
}

const std::filesystem::path& shown_standin() { return shown_game().path(); }

/// A recording of our own simulation, made once.
const std::filesystem::path& shown_recording() {
  // Declared before path because path's initializer writes into it. As a static it lasts until the
  // program ends, so the file's folder outlives each Match that is made from it.
  static const test::TempDir dir;
  static const std::filesystem::path path = [] {
    const auto seed_only = utils::make_bytes({0xFF, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});
    const auto recorded = test::record_round(shown_standin(), test::two_team_header(), seed_only, 200);
    EXPECT_TRUE(recorded.has_value()) << recorded.error();
    // EXPECT_TRUE doesn't leave the lambda, so a failed recording still needs a path. It gets a
    // name that nothing was written to, and recorded is dereferenced only when it holds a file.
    return recorded ? dir.write("shown.WAgame", recorded->file) : dir.path() / "missing.WAgame";
  }();
  return path;
}

Match recording_on_the_cpu() {
  auto match = Match::from_recording(shown_recording(), shown_standin(), shown_game().schemes(),
                                     controls::default_bindings(), {});
  EXPECT_TRUE(match.has_value()) << match.error();
  // 1 picks the CPU renderer and 0 the GPU one. It is set before show, so the match is drawn by
  // the CPU from its first picture on unless a test changes it.
  match->draw_by(1);
  return std::move(*match);
}

const renderer::IndexedSurface* cpu_picture(const MatchFrame& frame) {
  // main is a variant whose CPU alternative is itself a pointer, hence the pointer to a pointer.
  // get_if gives null when main holds something else, such as the monostate of a match not yet
  // shown or a GPU frame, so null here means no CPU picture.
  const auto* const* surface = std::get_if<const renderer::IndexedSurface*>(&frame.main);
  return surface != nullptr ? *surface : nullptr;
}

TEST(ShownMatch, IsShownOnceAndDrawsItsFramesOnTheCpu) {
  Match match = recording_on_the_cpu();
  // Before it is shown: no picture, a black palette, no marks; resizing
  // keeps nothing and there is no look.
  const MatchFrame empty = match.draw();
  EXPECT_TRUE(std::holds_alternative<std::monostate>(empty.main));
  EXPECT_FALSE(empty.hud.has_value());
  EXPECT_TRUE(std::ranges::all_of(empty.palette, [](std::uint8_t b) { return b == 0; }));
  match.resize({800, 600, 800, 600, false});
  EXPECT_FALSE(match.playing().view_sizes.has_value());
  EXPECT_FALSE(match.look().has_value());

  const MatchLook look{.detail = 3, .see_through_tags = 1, .precise_clocks = 0, .energy_bars = 1, .drop_shadow = 0};
  ASSERT_TRUE(match.show(640, 480, look).has_value());
  ASSERT_NE(match.playing().world, nullptr);
  // heard.world is a plain pointer to the world that playing().world owns, so the two have to
  // change together.
  EXPECT_EQ(match.playing().heard.world, match.playing().world.get());
  EXPECT_EQ(match.look(), look);
  EXPECT_EQ(match.playing().resources->chat_panel(), nullptr) << "a recording has no chat band";
  EXPECT_EQ(match.playing().world->chat_panel(), nullptr);
  // No step was taken yet, so it is the world made by the first show that rules out a second one.
  // The same message serves a show that comes after a step.
  const auto again = match.show(640, 480, look);
  ASSERT_FALSE(again.has_value());
  EXPECT_EQ(again.error(), "a match is shown once, before its first step");

  for (int frame = 0; frame < 30; ++frame) match.play_recording_frame();
  // Called before the draw so that the checks for a nonzero pixel and a nonzero palette byte don't
  // rest on how far the fade has come in 30 frames.
  match.end_fade_in();
  const MatchFrame drawn = match.draw();
  const renderer::IndexedSurface* picture = cpu_picture(drawn);
  ASSERT_NE(picture, nullptr);
  EXPECT_EQ(picture->width(), 640);
  EXPECT_EQ(picture->height(), 480);
  EXPECT_TRUE(drawn.band_marks.empty());
  EXPECT_FALSE(drawn.hud.has_value());
  EXPECT_TRUE(std::ranges::any_of(std::span(picture->pixels()), [](std::uint8_t p) { return p != 0; }));
  EXPECT_TRUE(std::ranges::any_of(drawn.palette, [](std::uint8_t b) { return b != 0; }));

  // The first pair sizes the main picture and the second the hud: below, the main picture is 800
  // wide and the hud 400. The frame drawn before this resize had no hud at all.
  const ViewSizes sizes{800, 600, 400, 300, true};
  match.resize(sizes);
  EXPECT_EQ(match.playing().view_sizes, sizes);
  const MatchFrame zoomed = match.draw();
  ASSERT_TRUE(zoomed.hud.has_value());
  EXPECT_EQ(cpu_picture(zoomed)->width(), 800);
  // hud is an optional around a variant, so it is dereferenced before std::get. A hud that isn't a
  // CPU surface would make std::get throw, which fails the test.
  EXPECT_EQ((*std::get<const renderer::IndexedSurface*>(*zoomed.hud)).width(), 400);
}

TEST(ShownMatch, DrawsTheWormsLabelsFromItsTextPictures) {
  test::LogCapture log;
  Match match = recording_on_the_cpu();
  ASSERT_TRUE(match.show(640, 480, {}).has_value());
  Match::Playing& p = match.playing();
  ScenePictures scene = p.resources->scene_pictures();
  ASSERT_NE(scene.text_pictures, nullptr);
  const renderer::match_view::MatchTextPictures* store = scene.text_pictures->store();
  ASSERT_NE(store, nullptr);
  // A new store hands out the numbers 1 to 42 and no more.
  ASSERT_FALSE(store->image(43).has_value());

  // The round's worms with their labels shown, drawn by the new world.
  sim::MatchState state = p.engine.state();
  std::size_t worms = 0;
  // state is a copy of the engine's state, so the cue set here reaches only the draw_frame call
  // below. The nodes are taken by reference, since a cue set on a copied node would be lost.
  for (auto& node : state.objects) {
    if (auto* worm = std::get_if<sim::Worm>(&node.body)) {
      worm->cues[3].set_value(0x10000);
      ++worms;
    }
  }
  // With no worms the last number checked below would be 42 + 0 - 1 = 41, one of the fixed
  // pictures, and that check would prove nothing.
  ASSERT_GT(worms, 0u);
  (void)p.world->draw_frame(state, FrameTimes{});
  // Each worm's labels are pictures of its own, numbered after the fixed
  // ones: two numbers for each label picture.
  EXPECT_TRUE(store->image(43).has_value());
  // This is the first number of the last worm's pair. With four worms the pairs begin at 43, 45,
  // 47 and 49, and 42 + 2 * 4 - 1 = 49.
  EXPECT_TRUE(store->image(static_cast<std::int32_t>(42 + 2 * worms - 1)).has_value());
  // A part of the view that fails is left out with a warning, so the log has to be checked as well
  // as the pictures.
  EXPECT_FALSE(log.has("warning|the match's view doesn't draw the worms: the frames go without it")) << log.text();
}

TEST(ShownMatch, MovesItsDrawingBetweenTheGpuAndTheCpu) {
  Match match = recording_on_the_cpu();
  // Undoes the CPU choice of recording_on_the_cpu before the match is shown, so that its first
  // pictures come from the GPU.
  match.draw_by(0);
  ASSERT_TRUE(match.show(640, 480, {}).has_value());
  for (int frame = 0; frame < 5; ++frame) match.play_recording_frame();
  const MatchFrame gpu = match.draw();
  EXPECT_TRUE(std::holds_alternative<renderer::gpu::Frame>(gpu.main));
  EXPECT_FALSE(gpu.band_marks.empty());
  EXPECT_EQ(match.drawn_by(), 0);

  // The renderer changes on a match already shown and stepped. The next draw gives a CPU picture
  // of the same width without another show, which would be refused.
  match.draw_by(1);
  EXPECT_EQ(match.drawn_by(), 1);
  const MatchFrame cpu = match.draw();
  ASSERT_NE(cpu_picture(cpu), nullptr);
  EXPECT_EQ(cpu_picture(cpu)->width(), 640);
  EXPECT_TRUE(cpu.band_marks.empty());
}

TEST(ShownMatch, IsNotShownAfterItsFirstStep) {
  Match match = recording_on_the_cpu();
  match.play_recording_frame();
  // Makes sure the frame counted as a step, since the refusal below rests on that.
  ASSERT_NE(match.playing().steps, 0u);
  const auto shown = match.show(640, 480, {});
  ASSERT_FALSE(shown.has_value());
  EXPECT_EQ(shown.error(), "a match is shown once, before its first step");
  EXPECT_EQ(match.playing().world, nullptr);
}

TEST(ShownMatch, LoadsAPendingSoundBeforeTheArtAndRefusesItAfter) {
  {
    Match match = recording_on_the_cpu();
    Match::Playing& p = match.playing();
    // Puts the match in the state of one whose sound is still to load: no sound, no pointer to it
    // left in heard, and the request pending. show then has to load the sound itself, clear the
    // request and set heard.sound again.
    p.sound.reset();
    p.heard.sound = nullptr;
    p.pending_request = p.request;
    ASSERT_TRUE(match.show(640, 480, {}).has_value());
    EXPECT_FALSE(p.pending_request.has_value());
    ASSERT_NE(p.sound, nullptr);
    EXPECT_EQ(p.heard.sound, p.sound.get());
    EXPECT_EQ(match.sound(), p.sound);
    EXPECT_NE(p.resources, nullptr);
    EXPECT_NE(p.world, nullptr);
  }
  Match match = recording_on_the_cpu();
  Match::Playing& p = match.playing();
  // Loading the art alone is enough to close the way for a pending sound. show then fails before
  // it makes a world, though the match was never shown or stepped.
  ASSERT_TRUE(match.load_art(640, {}).has_value());
  p.pending_request = p.request;
  const auto shown = match.show(640, 480, {});
  ASSERT_FALSE(shown.has_value());
  EXPECT_EQ(shown.error(), "a match's sound is loaded once, before its art");
  EXPECT_EQ(p.world, nullptr);
}

TEST(ShownMatch, PlaysAgainFromItsStartSayingHowFar) {
  // The two targets cover both forms of the log line: 3000 is named in it, while 0 means no fast
  // run and leaves that part out.
  for (const std::uint32_t target : {3000u, 0u}) {
    Match match = recording_on_the_cpu();
    ASSERT_TRUE(match.show(640, 480, {}).has_value());
    for (int frame = 0; frame < 20; ++frame) match.play_recording_frame();
    match.playing().fast_to_frame = target;
    // Kept only to compare addresses after play_again, which shows that the art and sound are the
    // same objects and were not loaded anew.
    const MatchResources* art = match.playing().resources.get();
    const auto* sound = match.playing().sound.get();
    test::LogCapture log;
    match.play_again();
    // Fetched after play_again, because the match has a new playing state by then.
    const Match::Playing& p = match.playing();
    const std::string line = target != 0 ? "info|the recording plays again from its start, fast to frame 3000"
                                         : "info|the recording plays again from its start";
    EXPECT_TRUE(log.has(line)) << log.text();
    EXPECT_EQ(p.steps, 0u);
    EXPECT_EQ(p.fast_to_frame, target);
    // The round goes back to the frame of its saved start state, whatever number that is, and not
    // simply to zero.
    EXPECT_EQ(p.engine.state().frame_block.frame, p.start_state->frame_block.frame);
    // The art and the sound are handed over; the new world is made for the
    // new playing state.
    EXPECT_EQ(p.resources.get(), art);
    EXPECT_EQ(p.sound.get(), sound);
    ASSERT_NE(p.world, nullptr);
    EXPECT_EQ(p.heard.world, p.world.get());
    EXPECT_NE(cpu_picture(match.draw()), nullptr);
  }
}

TEST(ShownMatch, PlayingAgainCarriesALockedCameraTheLookAndTheViews) {
  for (const bool locked : {true, false}) {
    Match match = recording_on_the_cpu();
    ASSERT_TRUE(match.show(640, 480, {.detail = 5, .energy_bars = 1}).has_value());
    const renderer::match_view::CameraPlace start = match.playing().world->camera_place();
    const ViewSizes sizes{800, 600, 400, 300, true};
    match.resize(sizes);
    // This reference is good only until play_again replaces the world. What is compared later,
    // start and scrolled, is therefore copied out beforehand.
    MatchWorld& old = *match.playing().world;
    old.set_camera_lock(locked);
    old.toggle_view(0, match.playing().engine.state());  // detail 5 -> 0
    old.toggle_view(1, match.playing().engine.state());  // labels 1 -> 2
    match.scroll_view(40, -20);
    const renderer::match_view::CameraPlace scrolled = old.camera_place();
    // If the scroll had moved nothing, the locked and the unlocked case would expect the same
    // place and could not be told apart.
    ASSERT_NE(scrolled, start);

    match.play_again();
    const MatchWorld& world = *match.playing().world;
    // Only a locked camera keeps its place. An unlocked one is back where show first put it, even
    // though it was scrolled before the replay.
    EXPECT_EQ(world.camera_place(), locked ? scrolled : start) << locked;
    EXPECT_EQ(world.camera_locked(), locked);
    // The toggled values are carried, not those given to show: detail is 0 and no longer 5, and
    // worm_labels is 2 while the look's energy_bars stays 1.
    EXPECT_EQ(world.look().detail, 0);
    EXPECT_EQ(world.look().energy_bars, 1);
    EXPECT_EQ(world.worm_labels(), 2);
    EXPECT_EQ(match.playing().view_sizes, sizes);
    EXPECT_TRUE(match.draw().hud.has_value());
  }
}

TEST(ShownMatch, SteppingPlaysAgainWhenAsked) {
  Match match = recording_on_the_cpu();
  ASSERT_TRUE(match.show(640, 480, {}).has_value());
  for (int frame = 0; frame < 10; ++frame) match.play_recording_frame();
  // The replay happens inside step, which also clears the flag, so that one request restarts the
  // recording once.
  match.playing().play_again_wanted = true;
  controls::KeyState keys;
  test::LogCapture log;
  match.step(1000, keys);
  EXPECT_TRUE(log.has("info|the recording plays again from its start")) << log.text();
  EXPECT_FALSE(match.playing().play_again_wanted);
  EXPECT_NE(match.playing().world, nullptr);
}

TEST(ShownMatch, EachTurnOfARecordingHandsItsCameraLockToTheWorld) {
  constexpr std::uint8_t kHome = 74;  // camera_lock
  Match match = recording_on_the_cpu();
  ASSERT_TRUE(match.show(640, 480, {}).has_value());
  controls::KeyState keys;
  std::uint64_t now = 1000;
  match.step(now, keys);
  EXPECT_FALSE(match.playing().world->camera_locked());
  // The lock follows the key while it is held: the step after the press turns it on and the step
  // after the release turns it off. A toggle would still be locked at the end.
  keys.feed(controls::record::Key{kHome, true});
  match.step(now += 20, keys);
  EXPECT_TRUE(match.playing().world->camera_locked());
  keys.feed(controls::record::Key{kHome, false});
  match.step(now += 20, keys);
  EXPECT_FALSE(match.playing().world->camera_locked());
  EXPECT_FALSE(match.playing().resources->weapon_panel_overlay().has_value()) << "a recording has no weapon panel";
}

}  // namespace
}  // namespace pvr::game
