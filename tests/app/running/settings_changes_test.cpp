/// @file settings_changes_test.cpp The settings pages' actions in the running
/// application on the virtual display: each change's log line and save, the
/// save timer on the test's clock, the platform's refusals told by a toast,
/// the reset with its two steps, and the controls compared byte by byte.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "app/running/app_fixture.h"
#include "app/settings_pages/settings_page.h"
#include "support/file_size_limit.h"

namespace pvr::app {
namespace {

using pvr::test::LogCapture;

// Runs page actions against a started application and checks what each leaves behind: the setting
// itself, the captured log lines, the toast, and the flag that asks for a save. An action goes in
// as text through act, and take_settings_changed reads that flag and clears it, so a test takes it
// between steps to tell one change's save from the next. The tests share app, the folder base and
// the clock now_ms, which stands still until a test adds to it and hands it over in a turn.
// start_app has to come before the other helpers, as running_of throws while app is empty.
class SettingsChangesTest : public RunningAppTest {
 protected:
  // A failed ASSERT or a skip in the base SetUp leaves that function alone, not this one, so both
  // are asked about here before the pages are copied into a folder that may not be ready.
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copy_settings_pages(base);
  }
  // The ASSERT ends this helper but not the test that called it. A test that goes on without an
  // application then stops at its first running(), which throws.
  void start_app(startup::AppStart made) {
    app = make(std::move(made));
    ASSERT_TRUE(app);
    // The start-up's own save is taken out of the way.
    running().take_settings_changed();
  }
  RunningApp& running() { return running_of(app); }
  void act(const std::string& action) { running().route_page_action(action); }
  /// One turn at the test's clock.
  void turn() {
    running().update(now_ms);
    running().handle_events();
  }

  std::optional<App> app;
};

TEST_F(SettingsChangesTest, VolumesAreHeldInRangeInStepsOfFiveAndLoggedOncePerChange) {
  start_app(start());
  LogCapture log;
  // Out of range is cut to 0 or 100, the rest goes to the nearest five: 42 is 2 above 40 and
  // becomes 40, 43 is 2 below 45 and becomes 45. The order matters, because the last case asks for
  // the 45 that the one before has already stored.
  const std::vector<std::pair<const char*, std::int32_t>> cases{{"settings:sound:ui_audio:102", 100},
                                                                {"settings:sound:ui_audio:-3", 0},
                                                                {"settings:sound:ui_audio:42", 40},
                                                                {"settings:sound:ui_audio:43", 45},
                                                                {"settings:sound:ui_audio:45", 45}};
  for (const auto& [action, stored] : cases) {
    act(action);
    EXPECT_EQ(running().settings().ui_audio, stored) << action;
  }
  // Both 43 and 45 end at 45, yet one line is expected: the second leaves the stored value as it
  // was and so logs nothing.
  EXPECT_EQ(count_lines(log, "debug|sound: ui_audio volume 45"), 1u) << log.text();
  act("settings:sound:game_music:5");
  EXPECT_EQ(running().settings().game_music, 5);
  EXPECT_TRUE(log.has("debug|sound: game_music volume 5"));
  // A volume change waits for the save timer.
  EXPECT_FALSE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, TwoVolumeChangesCloseTogetherGiveOneSaveASecondAfterTheLast) {
  start_app(start());
  act("settings:sound:ui_music:20");
  // The action carries no time, so a turn follows it before the clock moves on.
  turn();
  now_ms += 600;
  act("settings:sound:ui_music:25");
  turn();
  now_ms += 999;
  // Now 1599 ms after the first change but 999 ms after the second. A timer counted from the first
  // change would have asked for the save already; this shows that the second change starts the
  // wait again.
  turn();
  EXPECT_FALSE(running().take_settings_changed());
  now_ms += 1;
  running().update(now_ms);
  EXPECT_TRUE(running().take_settings_changed());
  now_ms += 5000;
  // Long after the save the flag stays down, so the two changes gave one save between them.
  turn();
  EXPECT_FALSE(running().take_settings_changed());
  EXPECT_EQ(running().settings().ui_music, 25);
}

TEST_F(SettingsChangesTest, TheSameNameChangesNothingAndANewOneWaitsForTheTimer) {
  auto made = start();
  // The stored name is set before the start, so that the first action below asks for the name that
  // is already there.
  made.settings.player_name = "Ada";
  start_app(std::move(made));
  act("settings:name:Ada");
  turn();
  // Twice the timer's second, so a save wrongly started by the unchanged name would have come due
  // by now.
  now_ms += 2000;
  turn();
  EXPECT_FALSE(running().take_settings_changed());
  act("settings:name:Bea");
  EXPECT_EQ(running().settings().player_name, "Bea");
  // The new name is live at once; it is the save alone that waits for the timer.
  EXPECT_FALSE(running().take_settings_changed());
  turn();
  now_ms += 1000;
  turn();
  EXPECT_TRUE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, AVsyncThePlatformRefusesStaysAsItIsWithAToast) {
  auto made = start();
  // Refuses off and accepts on, so one application can go through both outcomes. The returned text
  // is what the log line and the toast give as the reason.
  made.sources.set_vsync = [](const sdl::GpuWindow&, bool on) -> std::expected<void, std::string> {
    if (!on) return std::unexpected("the swapchain presents only on refresh");
    return {};
  };
  start_app(std::move(made));
  LogCapture log;
  act("settings:vsync:off");
  EXPECT_TRUE(log.has("warning|vsync stays on: the swapchain presents only on refresh")) << log.text();
  EXPECT_TRUE(running().settings().vsync);
  EXPECT_FALSE(running().take_settings_changed());
  ASSERT_TRUE(running().toast().shown());
  // The toast shows the platform's reason with its first letter made a capital, while the log line
  // above keeps it as it came.
  EXPECT_EQ(running().toast().shown_text(),
            (ToastText{"This setting stays as it is", "V-sync", "The swapchain presents only on refresh"}));
  // V-sync is still on after the refusal, and asking for on again is logged and saved all the
  // same.
  act("settings:vsync:on");
  EXPECT_TRUE(log.has("info|vsync on"));
  EXPECT_TRUE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, AScreenThatIsntThereKeepsTheWindowWhereItIs) {
  start_app(start());
  LogCapture log;
  // A name far longer than a real one shows that neither the log line nor the toast's name and
  // reason cut it short.
  const std::string long_name(10000, 'S');
  act("settings:screen:" + long_name);
  EXPECT_TRUE(log.has("warning|the window stays where it is: no screen is named " + long_name));
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text().heading, "The window stays where it is");
  EXPECT_EQ(running().toast().shown_text().name, long_name);
  EXPECT_EQ(running().toast().shown_text().reason, "No screen is named " + long_name);
  EXPECT_FALSE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, EachOtherChangeLogsAndSavesAtOnce) {
  start_app(start());
  LogCapture log;
  // The match look logs and saves even unchanged.
  act("settings:match:detail:5");
  EXPECT_TRUE(log.has("info|match detail 5, see-through tags off, replay info on, drop shadow on")) << log.text();
  EXPECT_TRUE(running().take_settings_changed());
  act("settings:match:see-through-tags:on");
  EXPECT_TRUE(running().settings().see_through_tags);
  EXPECT_TRUE(running().take_settings_changed());
  act("settings:ui-scale:1.5x");
  EXPECT_TRUE(log.has("info|interface scale 1.5x"));
  EXPECT_EQ(running().settings().ui_scale, startup::UiScale::x1_5);
  EXPECT_TRUE(running().take_settings_changed());
  act("settings:sound-in-background:on");
  EXPECT_TRUE(log.has("info|sound in background on"));
  EXPECT_TRUE(running().take_settings_changed());
  act("settings:modern-loading:off");
  EXPECT_TRUE(log.has("info|matches load on WA's loading screen"));
  EXPECT_FALSE(running().settings().modern_loading);
  EXPECT_TRUE(running().take_settings_changed());
  act("settings:renderer:cpu");
  EXPECT_TRUE(log.has("info|the worlds drawn by the CPU"));
  EXPECT_EQ(running().settings().backend, startup::Backend::cpu);
  // One action sets two things: the worlds go back to the GPU at once, while the driver's name is
  // stored for the next run. The flag wasn't taken after the CPU step, so the take below covers
  // both renderer actions.
  act("settings:renderer:vulkan");
  EXPECT_TRUE(log.has("info|the worlds drawn by SDL"));
  EXPECT_TRUE(log.has("info|GPU driver vulkan from the next run"));
  EXPECT_EQ(running().settings().gpu_driver, "vulkan");
  EXPECT_TRUE(running().take_settings_changed());
  // Texts no reader takes are the menu's, which logs them.
  act("settings:match:detail:6");
  EXPECT_TRUE(log.has("debug|the menu has no action named settings:match:detail:6")) << log.text();
  // 6 is refused as a text, not cut to 5 as a volume would be, so nothing changes and no save is
  // asked for.
  EXPECT_FALSE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, TheModernLookMakesItsLensOnlyForTheGpu) {
  auto made = start();
  made.settings.modern_loading = false;
  made.settings.backend = startup::Backend::cpu;
  start_app(std::move(made));
  // On the CPU the modern look waits for the GPU.
  act("settings:modern-loading:on");
  EXPECT_TRUE(running().settings().modern_loading);
  EXPECT_TRUE(running().take_settings_changed());
  EXPECT_FALSE(running().lens_tried());
  // The look was turned on earlier, on the CPU; moving to the GPU is what makes the lens be tried,
  // with no second action for the look.
  act("settings:renderer:vulkan");
  EXPECT_TRUE(running().lens_tried());

  // Started with the modern look on: on the GPU the lens is made at once, on
  // the CPU never.
  made = start();
  made.settings.modern_loading = true;
  made.settings.backend = startup::Backend::cpu;
  // start_app makes the new application before it assigns it, so without this reset the old one
  // would still be alive, with its window, while the next one starts.
  app.reset();
  start_app(std::move(made));
  EXPECT_FALSE(running().lens_tried());
  made = start();
  made.settings.modern_loading = true;
  app.reset();
  start_app(std::move(made));
  EXPECT_TRUE(running().lens_tried());

  made = start();
  made.settings.modern_loading = false;
  app.reset();
  start_app(std::move(made));
  // Off while already off must not try the lens, so the try checked further down can come from the
  // on action alone.
  act("settings:modern-loading:off");
  EXPECT_FALSE(running().lens_tried());
  act("settings:modern-loading:on");
  EXPECT_TRUE(running().lens_tried());
  EXPECT_TRUE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, TheControlsCompareEveryByteOfEveryBinding) {
  start_app(start());
  LogCapture log;
  // The bindings are still the defaults here, so the reset finds no difference and neither logs
  // nor saves.
  act("settings:controls:reset");
  EXPECT_FALSE(log.has("info|controls changed"));
  EXPECT_FALSE(running().take_settings_changed());
  auto bindings = running().settings().bindings;
  auto list = std::vector<controls::Binding>(bindings.bindings(controls::Action::fire).begin(),
                                             bindings.bindings(controls::Action::fire).end());
  // One modifier of the first fire binding is all that differs, its key and the other actions
  // staying as they were. A comparison that passed over this field would miss the change and lose
  // the save.
  list.front().alt = controls::ModifierState::up;
  bindings.set_bindings(controls::Action::fire, list);
  running().change_controls(bindings);
  EXPECT_TRUE(log.has("info|controls changed"));
  EXPECT_TRUE(running().take_settings_changed());
  act("settings:controls:reset");
  EXPECT_EQ(running().settings().bindings, controls::default_bindings());
  EXPECT_TRUE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, TheResetNeedsTwoStepsAndAFocusMoveInBetweenCancelsTheFirst) {
  start_app(start());
  act("tab:settings");
  turn();
  // The reset button is on the General page, so the test stops here if another page is open; the
  // focus calls below would have nothing to find.
  ASSERT_EQ(std::get<MenuScreen>(running().screen()).page(), MenuPage::settings_general);
  // A volume moved to 10 gives the reset something to undo, checked at the end against a fresh
  // Settings.
  act("settings:sound:ui_audio:10");
  ASSERT_TRUE(running().ui().focus("menu", "reset"));
  turn();
  LogCapture log;
  // The first press only asks, moving the step from 0 to 1.
  act("settings:reset");
  turn();
  EXPECT_EQ(running().reset_step(), 1);
  // The focus leaves the reset button: the question is dropped.
  ASSERT_TRUE(running().ui().focus("menu", "player-name"));
  turn();
  EXPECT_EQ(running().reset_step(), 0);
  ASSERT_TRUE(running().ui().focus("menu", "reset"));
  turn();
  // The step fell back to 0 when the focus left, so this press counts as a first one again. Had
  // the old question survived, it would reset the settings here, which the log check below rules
  // out.
  act("settings:reset");
  turn();
  EXPECT_FALSE(log.has("info|settings reset"));
  act("settings:reset");
  turn();
  EXPECT_TRUE(log.has("info|settings reset")) << log.text();
  // The step stays at 2 after the reset is done, until the page is left.
  EXPECT_EQ(running().reset_step(), 2);
  EXPECT_EQ(running().settings().ui_audio, startup::Settings{}.ui_audio);
  // Leaving the General page clears the step.
  act("section:display");
  turn();
  EXPECT_EQ(running().reset_step(), 0);
}

TEST_F(SettingsChangesTest, AResetInFullscreenLeavesFullscreenFirst) {
  auto made = start();
  // A scale other than automatic, so that the reset has a change to make and to log; the name is
  // there to show that a reset keeps it.
  made.settings.ui_scale = startup::UiScale::x2;
  made.settings.player_name = "Ada";
  // Logs its own line, which puts the moment of the platform call in order among the application's
  // lines.
  made.sources.set_fullscreen = [](const sdl::Window&, bool on) -> std::expected<void, std::string> {
    spdlog::info("test: fullscreen {}", on ? "on" : "off");
    return {};
  };
  start_app(std::move(made));
  // The event alone tells the application that it is in fullscreen, without waiting for a real
  // window to change.
  running().handle_window_event(sdl::events::EnteredFullscreen{});
  LogCapture log;
  running().reset_settings();
  const auto lines = log.lines();
  // Gives the number of lines for a text that isn't found, so a missing line sorts last. The first
  // two checks fail if their left-hand line is missing, but would accept a missing scale line; the
  // third check is there for that.
  const auto at = [&](const std::string& line) {
    return std::ranges::find(lines, line) - lines.begin();
  };
  EXPECT_LT(at("info|settings reset"), at("info|test: fullscreen off")) << log.text();
  EXPECT_LT(at("info|test: fullscreen off"), at("info|interface scale automatic")) << log.text();
  EXPECT_LT(at("info|interface scale automatic"), static_cast<std::ptrdiff_t>(lines.size()));
  EXPECT_EQ(running().settings().player_name, "Ada");
  EXPECT_TRUE(running().take_settings_changed());
}

TEST_F(SettingsChangesTest, AChangeWhoseFileCantBeWrittenStaysLiveAndTheOldFileWhole) {
  start_app(start());
  const fs::path file = base.path() / "settings.toml";
  // A whole file has to exist first, as the test is about what a failed save does to it.
  ASSERT_TRUE(running().settings().write(file));
  const std::string before = pvr::test::read_text(file);
  act("settings:ui-scale:2x");
  // The flag only asks for a save and writes nothing, so the test calls save itself below.
  ASSERT_TRUE(running().take_settings_changed());
  LogCapture log;
  {
    // A full disk: the new file can't grow past a few bytes.
    const test::FileSizeLimit full(8);
    // The limit ends with this block, so the file is read back and compared without it.
    running().settings().save(file);
  }
  EXPECT_NE(log.text().find("File too large"), std::string::npos) << log.text();
  EXPECT_EQ(pvr::test::read_text(file), before);
  EXPECT_EQ(running().settings().ui_scale, startup::UiScale::x2);
}

// A save that fails is told on screen once, as the other saves are; once a
// save succeeds again, the next failure is told again.
TEST_F(SettingsChangesTest, ASettingsSaveThatFailsIsToldOnceUntilOneSucceeds) {
  start_app(start());
  const fs::path file = base.path() / "settings.toml";
  // The limit is lifted when the lambda returns, after save has made its result, so the saves that
  // should succeed aren't held back.
  const auto save_full = [&] {
    const test::FileSizeLimit full(8);
    return running().settings().save(file);
  };
  // Turns once at the present time, then again 5000 ms later, and tells whether the toast has
  // gone. A toast left standing would make the next check for a new one meaningless.
  const auto closes = [&] {
    turn();
    now_ms += 5000;
    turn();
    return !running().toast().shown();
  };
  act("settings:ui-scale:2x");
  const auto failed = save_full();
  ASSERT_FALSE(failed);
  app->settings_saved(failed);
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text().heading, "Your settings aren't saved");
  EXPECT_EQ(running().toast().shown_text().name, "settings.toml");
  EXPECT_EQ(running().toast().shown_text().reason.rfind("Couldn't write the file: File too large", 0), 0u)
      << running().toast().shown_text().reason;
  ASSERT_TRUE(closes());
  // A second failure in a row shows nothing. The good save after it is silent too, but it lets the
  // last failure show its toast again.
  app->settings_saved(save_full());
  EXPECT_FALSE(running().toast().shown());
  app->settings_saved(running().settings().save(file));
  EXPECT_FALSE(running().toast().shown());
  app->settings_saved(save_full());
  EXPECT_TRUE(running().toast().shown());
}

}  // namespace
}  // namespace pvr::app
