/// @file replay_frame_test.cpp A recording played by the program at
/// start-up in a 640 x 480 window: drawn by the CPU on a clock of 20 ms
/// turns, the match screen draws the very picture pvr-replay writes for the
/// same turn; and without the modern look (the CPU draws, or the setting is
/// off) no entrance opens or closes in over it.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/running/app_fixture.h"
#include "assets/maps/files/png_writer.h"
#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "standin/standin_folder.h"
#include "support/built_paths.h"
#include "support/offline_round.h"
#include "support/scripted_rounds.h"
#include "tools/tool_run.h"

namespace pvr::app {
namespace {

/// The CPU picture of a drawn frame with its palette as the bytes of an
/// 8-bit palette PNG file, made as pvr-replay makes its frames; empty
/// without a CPU picture.
std::string png_of(const game::MatchFrame& frame) {
  const auto* const* held = std::get_if<const renderer::IndexedSurface*>(&frame.main);
  if (held == nullptr || *held == nullptr) return {};
  const renderer::IndexedSurface& surface = **held;
  assets::PngPicture picture;
  picture.width = static_cast<std::uint32_t>(surface.width());
  picture.height = static_cast<std::uint32_t>(surface.height());
  picture.colour_count = 256;
  for (std::size_t i = 0; i < picture.palette.size(); ++i) {
    picture.palette[i] = {frame.palette[3 * i], frame.palette[3 * i + 1], frame.palette[3 * i + 2]};
  }
  for (std::int32_t y = 0; y < surface.height(); ++y) {
    for (std::int32_t x = 0; x < surface.width(); ++x) picture.pixels.push_back(surface.at(x, y));
  }
  auto halves = assets::write_png_map(picture);
  if (!halves) return {};
  std::string file(reinterpret_cast<const char*>(halves->head.data()), halves->head.size());
  file.append(reinterpret_cast<const char*>(halves->tail.data()), halves->tail.size());
  return file;
}

class ReplayFrameTest : public StandinAppTest {
 protected:

  /// The recording of a short offline round in which the first worm fires.
  fs::path recorded_round() {
    const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game.path()));
    EXPECT_TRUE(schemes);
    if (!schemes) return {};
    auto round = game::Match::offline(test::offline_choices(*schemes, 7), nullptr, 0, game.path(), *schemes,
                                      controls::default_bindings(), {});
    EXPECT_TRUE(round) << round.error();
    if (!round) return {};
    auto script =
        std::make_shared<test::TurnScript>(std::vector<test::TurnPlan>{{.weapon = 1, .aim = 10, .hold = 20}});
    test::play_scripted(*round, 200, [script](const sim::MatchState& state) { return script->inputs(state); });
    auto saved = round->save_recording();
    EXPECT_TRUE(saved && *saved);
    if (!saved || !*saved) return {};
    const auto path = match_engine::recording_path(filesystem::GameFolder(game.path()), (*saved)->file_name);
    EXPECT_TRUE(path);
    return path ? *path : fs::path();
  }

  /// The program started on the recording in a 640 x 480 window.
  std::optional<App> start_on(const fs::path& path, startup::Backend backend, bool modern) {
    const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game.path()));
    EXPECT_TRUE(schemes);
    if (!schemes) return std::nullopt;
    auto recording = game::Match::from_recording(path, game.path(), *schemes, controls::default_bindings(), {});
    EXPECT_TRUE(recording) << recording.error();
    if (!recording) return std::nullopt;
    auto made = start();
    made.game_folder = game.path();
    made.settings.modern_loading = modern;
    made.settings.backend = backend;
    made.settings.width = 640;
    made.settings.height = 480;
    made.replay_match = std::move(*recording);
    return make(std::move(made));
  }

  /// One turn of main's loop at the clock, which then moves 20 ms.
  void turn(App& app) {
    app.handle_events();
    app.update(now_ms);
    (void)app.draw();
    now_ms += 20;
  }

};

TEST_F(ReplayFrameTest, TheMatchScreensFrameAtTurn25IsPvrReplaysPicture) {
  constexpr std::uint64_t kTurn = 25;
  const fs::path path = recorded_round();
  ASSERT_FALSE(path.empty());

  // pvr-replay's picture of the turn.
  const fs::path frames = base.path() / "frames";
  const auto run = test::run_tool(test::built_path("PVR_REPLAY_PROGRAM"),
                                  "'" + path.string() + "' --game-dir '" + game.path().string() + "' --frames '" +
                                      frames.string() + "' --every " + std::to_string(kTurn));
  ASSERT_EQ(run.exit_code, 0) << run.output;
  const std::string wanted = pvr::test::read_text(frames / fmt::format("frame_{:06}.png", kTurn));
  ASSERT_FALSE(wanted.empty());

  auto app = start_on(path, startup::Backend::cpu, false);
  ASSERT_TRUE(app);
  // The screen's first turn is the recording's turn 0.
  for (std::uint64_t at = 0; at <= kTurn; ++at) {
    ASSERT_TRUE(std::holds_alternative<MatchScreen>(app->running_app().screen())) << at;
    turn(*app);
  }
  auto& screen = std::get<MatchScreen>(app->running_app().screen());
  EXPECT_EQ(screen.window_size().width, 640);
  EXPECT_EQ(screen.window_size().height, 480);
  const std::string shown = png_of(screen.match().draw());
  ASSERT_FALSE(shown.empty()) << "the match isn't drawn by the CPU";
  EXPECT_TRUE(shown == wanted) << "the screen's frame of turn " << kTurn << " isn't pvr-replay's";
}

// Without the lens (the CPU draws, or the modern look is off) no entrance
// opens over the match and the menu doesn't close in over it.
TEST_F(ReplayFrameTest, WithoutTheModernLookNoEntranceShows) {
  const fs::path path = recorded_round();
  ASSERT_FALSE(path.empty());
  struct Case {
    const char* name;
    startup::Backend backend;
    bool modern;
  };
  for (const Case& c : {Case{"the CPU draws", startup::Backend::cpu, true},
                        Case{"the modern look is off", startup::Backend::sdl, false}}) {
    SCOPED_TRACE(c.name);
    auto app = start_on(path, c.backend, c.modern);
    ASSERT_TRUE(app);
    const RunningApp& running = app->running_app();
    bool entered = false;
    // The bound only stops a broken program: the recording ends.
    for (int at = 0; at < 20000 && !std::holds_alternative<MenuScreen>(running.screen()); ++at) {
      turn(*app);
      entered = entered || running.match_entrance() || running.menu_entrance();
    }
    ASSERT_TRUE(std::holds_alternative<MenuScreen>(running.screen()));
    turn(*app);
    EXPECT_FALSE(entered || running.match_entrance() || running.menu_entrance());
  }
}

}  // namespace
}  // namespace pvr::app
