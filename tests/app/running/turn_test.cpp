/// @file turn_test.cpp The running application's turns: the wait of a
/// minimised window as the application asks for it, the frame deadlines,
/// the window's changes kept in the live settings, and stopping after a
/// quit or a close request while a hosted game still closes.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <optional>
#include <thread>
#include <vector>

#include "app/frame_pacing.h"
#include "app/running/app_fixture.h"
#include "startup/main_loop.h"

namespace pvr::app {
namespace {

using pvr::test::LogCapture;
namespace ev = pvr::sdl::events;

void push_type(std::uint32_t type, SDL_WindowID window = 0) {
  SDL_Event event{};
  event.type = type;
  event.window.windowID = window;
  ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

class TurnTest : public RunningAppTest {
 protected:
  startup::AppStart minimised_start() {
    auto made = start();
    made.sources.is_minimised = [this](const sdl::Window&) { return minimised; };
    made.sources.wait_event = [this](sdl::Gamepads& pads, std::optional<std::uint64_t> until) {
      waits.push_back(until);
      return sdl::poll_event(pads);
    };
    return made;
  }

  bool minimised = true;
  std::vector<std::optional<std::uint64_t>> waits;
};

TEST_F(TurnTest, AMinimisedIdleMenuWaitsWithoutLimitUnlessASaveOrAClosingGameIsDue) {
  auto app = make(minimised_start());
  ASSERT_TRUE(app);
  auto& running = app->running_app();
  running.handle_events();
  ASSERT_EQ(waits.size(), 1u);
  EXPECT_EQ(waits.back(), std::nullopt);
  // Nothing is drawn while minimised.
  EXPECT_TRUE(running.draw().has_value());

  // A volume changed just before the window went down is written on time:
  // the wait ends when the save timer falls due.
  running.change_volume(0, 30);
  running.update(now_ms);
  now_ms += 300;
  running.handle_events();
  EXPECT_EQ(waits.back(), std::optional<std::uint64_t>(1000 + RunningApp::kSaveDelayMs));
  now_ms = 2000;
  running.update(now_ms);
  EXPECT_TRUE(running.take_settings_changed());
  EXPECT_EQ(running.settings().ui_audio, 30);
  running.handle_events();
  EXPECT_EQ(waits.back(), std::nullopt);

  // A hosted game that is still closing needs its turns.
  running.host_game().keep_closing_for(2);
  running.handle_events();
  EXPECT_EQ(waits.back(), std::optional<std::uint64_t>(now_ms + RunningApp::kBusyWaitMs));

  // The event the wait ends on is handled.
  waits.clear();
  LogCapture log;
  push_type(SDL_EVENT_QUIT);
  running.handle_events();
  EXPECT_TRUE(log.has("info|quit requested")) << log.text();
  EXPECT_TRUE(running.stopped());
}

TEST_F(TurnTest, TheFolderDialogsWakeUpEndsTheIdleWait) {
  auto made = start();
  made.sources.is_minimised = [](const sdl::Window&) { return true; };
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  // The dialog's thread pushes its wake-up while the main thread waits
  // without limit; an answer that isn't there does nothing.
  std::atomic<bool> woken{false};
  std::thread dialog([&] {
    while (!woken) {
      SDL_Event wake{};
      wake.type = sdl::wake_event_type();
      SDL_PushEvent(&wake);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  LogCapture log;
  app->handle_events();
  woken = true;
  dialog.join();
  EXPECT_TRUE(app->running());
  EXPECT_EQ(log.text().find("folder"), std::string::npos) << log.text();
}

TEST_F(TurnTest, TheTurnClosesAToastFourSecondsAfterItsFirstUpdate) {
  base.write_text("pages/toast.rml", pvr::test::read_text(source_dir() / "pages" / "toast.rml"));
  auto app = make(start());
  ASSERT_TRUE(app);
  auto& running = app->running_app();
  running.toast().show(running.ui(), {"This map isn't saved", "Hills", toast_reason("a map needs a name")});
  EXPECT_EQ(running.toast().shown_text().reason, "A map needs a name");
  for (const auto& [now, shown] : {std::pair{10'000u, true}, std::pair{13'999u, true}, std::pair{14'000u, false}}) {
    running.update(now);
    EXPECT_EQ(running.toast().shown(), shown) << now;
  }
  // The match mark and the waiting overlays stay hidden on the menu.
  running.handle_events();
  EXPECT_FALSE(running.match_mark().shown());
  EXPECT_FALSE(running.please_wait().shown());
  EXPECT_FALSE(running.loading_spinner().shown());
}

TEST_F(TurnTest, AToastWhosePageDoesNotLoadIsToldAndTheApplicationGoesOn) {
  // A folder where the toast's document should be gives no document.
  base.make_folder("pages/toast.rml");
  auto app = make(start());
  ASSERT_TRUE(app);
  auto& running = app->running_app();
  LogCapture log;
  running.toast().show(running.ui(), {"This team isn't saved", "", "The team file can't be written"});
  std::size_t told = 0;
  for (const auto& line : log.lines()) told += line.find("|the toast doesn't show: ") != std::string::npos ? 1 : 0;
  EXPECT_EQ(told, 1u) << log.text();
  EXPECT_FALSE(running.toast().shown());
  running.update(10'000);
  running.handle_events();
  EXPECT_TRUE(app->running());
  EXPECT_TRUE(app->draw().has_value());
}

TEST_F(TurnTest, FrameDeadlinesFollowTheScreensRateWithoutVsyncAndNeverCatchUp) {
  EXPECT_EQ(frame_period_ns(144.0f), 6'944'444u);
  FramePacer pacer;
  const std::uint64_t period = frame_period_ns(144.0f);
  EXPECT_EQ(pacer.next(1'000'000'000, period), 1'000'000'000u);
  EXPECT_EQ(pacer.next(1'000'000'100, period), 1'000'000'000u + period);
  // A turn of 50 ms: the deadline is now, the next one a period later.
  const std::uint64_t late = 1'000'000'000u + period + 50'000'000u;
  EXPECT_EQ(pacer.next(late, period), late);
  EXPECT_EQ(pacer.next(late + 10, period), late + period);

  auto with_vsync = make(start());
  ASSERT_TRUE(with_vsync);
  EXPECT_EQ(with_vsync->next_frame_time(5'000), std::nullopt);
  with_vsync.reset();

  auto made = start();
  made.settings.vsync = false;
  made.sources.set_vsync = [](const sdl::GpuWindow&, bool) -> std::expected<void, std::string> { return {}; };
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  const std::uint64_t screen_period = frame_period_ns(sdl::refresh_rate(app->running_app().window()));
  EXPECT_EQ(app->next_frame_time(5'000), std::optional<std::uint64_t>(5'000));
  EXPECT_EQ(app->next_frame_time(5'100), std::optional<std::uint64_t>(5'000 + screen_period));
}

TEST_F(TurnTest, WindowChangesOnlyChangeTheLiveSettings) {
  auto app = make(start());
  ASSERT_TRUE(app);
  auto& running = app->running_app();
  running.handle_window_event(ev::Resized{800, 600});
  EXPECT_EQ(running.settings().width, 800);
  EXPECT_EQ(running.settings().height, 600);
  running.handle_window_event(ev::Maximised{});
  EXPECT_TRUE(running.settings().maximized);
  // A maximised window keeps the size from before.
  running.handle_window_event(ev::Resized{1900, 1000});
  EXPECT_EQ(running.settings().width, 800);
  running.handle_window_event(ev::Restored{});
  EXPECT_FALSE(running.settings().maximized);
  running.handle_window_event(ev::Maximised{});
  running.handle_window_event(ev::EnteredFullscreen{});
  EXPECT_TRUE(running.settings().fullscreen);
  // A restore while fullscreen leaves maximised as it is.
  running.handle_window_event(ev::Restored{});
  EXPECT_TRUE(running.settings().maximized);
  running.handle_window_event(ev::LeftFullscreen{});
  EXPECT_FALSE(running.settings().fullscreen);
  running.handle_window_event(ev::ScreensChanged{});
  for (std::uint64_t t = 1000; t <= 5000; t += 500) {
    running.update(t);
    EXPECT_FALSE(running.take_settings_changed()) << t;
  }
}

TEST_F(TurnTest, AQuitHidesOnceDrainsEveryTurnAndWaitsForAClosingHostedGame) {
  auto made = start();
  made.start_hidden = false;
  auto app = make(std::move(made));
  ASSERT_TRUE(app);
  auto& running = app->running_app();
  running.host_game().keep_closing_for(3);
  LogCapture log;
  push_type(SDL_EVENT_QUIT);
  running.handle_events();
  EXPECT_TRUE(running.stopped());
  EXPECT_NE(SDL_GetWindowFlags(running.window().get()) & SDL_WINDOW_HIDDEN, 0u);
  // Stopped: nothing drawn, the frame clock paces the loop even with V-sync.
  EXPECT_TRUE(running.draw().has_value());
  EXPECT_TRUE(app->next_frame_time(7'000).has_value());
  // Events that come meanwhile are drained and do nothing.
  push_type(SDL_EVENT_QUIT);
  SDL_Event moved{};
  moved.type = SDL_EVENT_MOUSE_MOTION;
  SDL_PushEvent(&moved);
  running.handle_events();
  EXPECT_FALSE(SDL_HasEvents(SDL_EVENT_FIRST, SDL_EVENT_LAST));
  EXPECT_EQ(count_lines(log, "info|quit requested"), 1u) << log.text();
  EXPECT_EQ(count_lines(log, "warning|"), 0u) << log.text();

  // The loop turns three more times for the hosted game's closing, then
  // ends with 0.
  int turns = 0;
  std::vector<std::string> ended;
  std::uint64_t clock = 0;
  const startup::LoopClocks clocks{[&] { return clock += 16; }, [&] { return clock * 1'000'000; },
                                   [](std::uint64_t) {}};
  const startup::LoopServices services{[] {}, [&](const std::string& text) {
                                         ended.push_back(text);
                                         return 1;
                                       },
                                       [&] { ended.push_back("stopped"); }};
  struct Counting {
    App& app;
    int& turns;
    bool running() const { return app.running(); }
    void handle_events() { ++turns, app.handle_events(); }
    bool take_settings_changed() { return app.take_settings_changed(); }
    void update(std::uint64_t ms) { app.update(ms); }
    std::expected<void, std::string> draw() { return app.draw(); }
    std::optional<std::uint64_t> next_frame_time(std::uint64_t ns) { return app.next_frame_time(ns); }
    std::optional<std::string> exit_error() const { return app.exit_error(); }
  } counting{*app, turns};
  EXPECT_EQ(startup::run_main_loop(counting, clocks, services), 0);
  EXPECT_EQ(turns, 3);
  EXPECT_EQ(ended, std::vector<std::string>{"stopped"});
}

TEST_F(TurnTest, ACloseRequestStopsTheApplication) {
  auto app = make(start());
  ASSERT_TRUE(app);
  LogCapture log;
  push_type(SDL_EVENT_WINDOW_CLOSE_REQUESTED, SDL_GetWindowID(app->running_app().window().get()));
  app->handle_events();
  EXPECT_TRUE(log.has("info|window close requested")) << log.text();
  EXPECT_FALSE(app->running());
}

}  // namespace
}  // namespace pvr::app
