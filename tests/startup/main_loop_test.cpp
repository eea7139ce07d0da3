/*
 * Runs run_main_loop with a scripted application and recording services, so that turns, saves,
 * sleeps and errors can be counted without a window or real time. FakeApp decides how many turns
 * there are and which step fails; Recorder supplies the clocks and notes what the loop asks for.
 * Its lambdas hold a pointer to the Recorder, which must therefore outlive the run.
 */
#include "startup/main_loop.h"

#include <gtest/gtest.h>

#include <expected>
#include <vector>

namespace pvr::startup {
namespace {

// An application that runs for a number of turns and records what the loop
// asked of it.
struct FakeApp {
  // Counted down in draw, so it is drawing that brings the loop to its end.
  int turns_left = 3;
  bool closing_game = false;
  std::vector<std::string> calls;
  std::vector<std::uint64_t> updates;
  std::optional<std::string> draw_error_on_turn_2;
  std::optional<std::string> end_error;
  // A distance from now and not a point in time: with 5 here, next_frame_time(100) gives 105.
  std::optional<std::uint64_t> deadline;
  // Goes up inside draw, so take_settings_changed answers true from the end of the first draw
  // until the second one.
  int turn = 0;

  // Asking has a side effect once the turns are used up: the first such call clears closing_game
  // and grants one more turn. Three turns and a closing game thus make four.
  bool running() {
    if (turns_left > 0) return true;
    if (closing_game) {
      // An online game still closing keeps the loop turning once more.
      closing_game = false;
      return true;
    }
    return false;
  }
  void handle_events() { calls.push_back("events"); }
  bool take_settings_changed() { return turn == 1; }
  void update(std::uint64_t ms) { updates.push_back(ms); }
  std::expected<void, std::string> draw() {
    ++turn;
    --turns_left;
    if (turn == 2 && draw_error_on_turn_2) return std::unexpected(*draw_error_on_turn_2);
    return {};
  }
  std::optional<std::uint64_t> next_frame_time(std::uint64_t now) {
    return deadline ? std::optional<std::uint64_t>(now + *deadline) : std::nullopt;
  }
  std::optional<std::string> exit_error() { return end_error; }
};

struct Recorder {
  int saves = 0;
  std::vector<std::string> fatal;
  bool stopped = false;
  std::vector<std::uint64_t> sleeps;
  std::uint64_t now = 0;

  LoopClocks clocks() {
    // Each reading of the first clock moves the time on by 16, while the second gives the same
    // time multiplied by a million and moves nothing. The updates of 16, 32, 48 and 64 in the
    // first test thus show one reading of the first clock for each turn.
    return {[this] { return now += 16; }, [this] { return now * 1'000'000; },
            [this](std::uint64_t deadline) { sleeps.push_back(deadline); }};
  }
  LoopServices services() {
    return {[this] { ++saves; },
            [this](const std::string& text) {
              fatal.push_back(text);
              return 1;
            },
            [this] { stopped = true; }};
  }
};

TEST(MainLoop, TurnsUntilTheAppStopsThenSavesAndLogsStopped) {
  FakeApp app;
  app.closing_game = true;
  Recorder recorder;
  EXPECT_EQ(run_main_loop(app, recorder.clocks(), recorder.services()), 0);
  EXPECT_EQ(app.calls.size(), 4u);
  // Saved once when the settings changed and once at the end.
  EXPECT_EQ(recorder.saves, 2);
  EXPECT_TRUE(recorder.stopped);
  EXPECT_TRUE(recorder.sleeps.empty());
  EXPECT_EQ(app.updates, (std::vector<std::uint64_t>{16, 32, 48, 64}));
}

TEST(MainLoop, SleepsToTheDeadlineWhenThereIsOne) {
  FakeApp app;
  app.deadline = 5;
  Recorder recorder;
  run_main_loop(app, recorder.clocks(), recorder.services());
  EXPECT_EQ(recorder.sleeps.size(), 3u);
}

TEST(MainLoop, AFailedDrawEndsAtOnceWithoutSaving) {
  FakeApp app;
  app.draw_error_on_turn_2 = "the GPU is gone";
  Recorder recorder;
  EXPECT_EQ(run_main_loop(app, recorder.clocks(), recorder.services()), 1);
  // The text from draw arrives unchanged and once. The end of the run is skipped altogether: there
  // is no second save and no word that the loop stopped.
  EXPECT_EQ(recorder.fatal, std::vector<std::string>{"the GPU is gone"});
  EXPECT_EQ(recorder.saves, 1);  // only the change of turn 1
  EXPECT_FALSE(recorder.stopped);
}

TEST(MainLoop, AnExitErrorIsReportedAfterTheSettingsAreSaved) {
  FakeApp app;
  app.end_error = "the lobby broke";
  Recorder recorder;
  EXPECT_EQ(run_main_loop(app, recorder.clocks(), recorder.services()), 1);
  // Both saves happen, the one for the change and the one at the end, so an error at exit doesn't
  // cost the player the settings.
  EXPECT_EQ(recorder.saves, 2);
  EXPECT_EQ(recorder.fatal, std::vector<std::string>{"the lobby broke"});
  EXPECT_FALSE(recorder.stopped);
}

}  // namespace
}  // namespace pvr::startup
