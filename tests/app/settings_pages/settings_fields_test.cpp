/// @file settings_fields_test.cpp The settings sections' fields, the title
/// line and the settings actions' readers, without a window.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/settings_pages/model_fields.h"
#include "app/settings_pages/settings_page.h"

namespace pvr::app {
namespace {

using startup::Settings;
using startup::UiScale;

using test::flag;
using test::text;

// Checks the texts and flags that the settings pages show, and the readers that turn action texts
// back into values. The field tests change a Settings, build the fields anew and look them up by
// name; the fields are a snapshot, so each change needs a new call. Step fields hold the action
// text a button would send, and an empty text stands for no step. The action tests then feed such
// texts to the readers, which answer nullopt for what they refuse.
TEST(SettingsTitleTest, OnlyTheSettingsTabHasRowsAndTheShownOneIsLit) {
  const auto display = settings_title_fields(MenuPage::settings_display);
  const auto& rows = std::get<std::vector<rmlui::ModelRow>>(display.at("sections"));
  ASSERT_EQ(rows.size(), 5u);
  const std::vector<std::string> titles{"GENERAL", "DISPLAY", "MATCH", "SOUND", "CONTROLS"};
  for (std::size_t n = 0; n < rows.size(); ++n) {
    EXPECT_EQ(std::get<std::string>(rows[n].at("title")), titles[n]);
    // Exactly one row is lit, the second, as the rows follow the order of the titles above.
    EXPECT_EQ(std::get<bool>(rows[n].at("shown")), n == 1);
  }
  EXPECT_EQ(std::get<std::string>(rows[4].at("action")), "section:controls");
  EXPECT_TRUE(flag(display, "has_sections"));
  const auto game = settings_title_fields(MenuPage::game);
  EXPECT_TRUE(std::get<std::vector<rmlui::ModelRow>>(game.at("sections")).empty());
  EXPECT_FALSE(flag(game, "has_sections"));
}

// The less and more fields go empty at the ends of the range, while next wraps round to the first
// choice, so a single button can reach every step.
TEST(SettingsFieldsTest, TheScaleAndDetailStepsStopAtTheirEnds) {
  Settings settings;
  // Automatic counts as the first step, before 1x, so there is nothing below it.
  settings.ui_scale = UiScale::automatic;
  settings.detail = 0;
  auto fields = settings_fields(settings);
  EXPECT_EQ(text(fields, "ui_scale"), "AUTOMATIC");
  EXPECT_EQ(text(fields, "ui_scale_less"), "");
  EXPECT_EQ(text(fields, "ui_scale_more"), "settings:ui-scale:1x");
  EXPECT_EQ(text(fields, "ui_scale_next"), "settings:ui-scale:1x");
  EXPECT_EQ(text(fields, "detail_less"), "");
  EXPECT_EQ(text(fields, "detail_more"), "settings:match:detail:1");
  EXPECT_EQ(text(fields, "detail_next"), "settings:match:detail:1");
  settings.ui_scale = UiScale::x3;
  settings.detail = 5;
  fields = settings_fields(settings);
  EXPECT_EQ(text(fields, "ui_scale"), "3x");
  EXPECT_EQ(text(fields, "ui_scale_less"), "settings:ui-scale:2.5x");
  EXPECT_EQ(text(fields, "ui_scale_more"), "");
  // From the last step, next goes back to the first: 3x to automatic here, and detail 5 to 0
  // below.
  EXPECT_EQ(text(fields, "ui_scale_next"), "settings:ui-scale:automatic");
  EXPECT_EQ(text(fields, "detail_more"), "");
  EXPECT_EQ(text(fields, "detail_next"), "settings:match:detail:0");
  EXPECT_EQ(text(fields, "full_volume"), "100");
  EXPECT_EQ(text(fields, "name_length"), "15");
}

TEST(SettingsFieldsTest, TheWormnetNameFollowsThePlayerName) {
  Settings settings;
  settings.player_name = "Ada";
  auto fields = settings_fields(settings);
  EXPECT_EQ(text(fields, "wormnet_name"), "Ada");
  EXPECT_FALSE(flag(fields, "wormnet_differs"));
  // The leading digits and space are dropped, and so is the "ü", which isn't replaced by a plain
  // u: "42 Jürgen" becomes "Jrgen". As the result isn't the player's name, the differs flag is
  // set.
  settings.player_name = "42 Jürgen";
  fields = settings_fields(settings);
  EXPECT_EQ(text(fields, "wormnet_name"), "Jrgen");
  EXPECT_TRUE(flag(fields, "wormnet_differs"));
  EXPECT_FALSE(flag(fields, "has_game_folder"));
  // A folder that is set but not on the disk is still shown as written, with the flag to say it is
  // missing.
  settings.game_folder = "/nowhere/at/all";
  fields = settings_fields(settings);
  EXPECT_TRUE(flag(fields, "game_missing"));
  EXPECT_EQ(text(fields, "game_folder"), "/nowhere/at/all");
}

TEST(SettingsFieldsTest, ScreenChoicesStepThroughTheList) {
  const std::vector<std::string> three{"A", "B", "C"};
  auto fields = screen_fields(three, "B");
  EXPECT_EQ(text(fields, "screen"), "B");
  EXPECT_EQ(text(fields, "screen_less"), "settings:screen:A");
  EXPECT_EQ(text(fields, "screen_more"), "settings:screen:C");
  EXPECT_EQ(text(fields, "screen_next"), "settings:screen:C");
  fields = screen_fields(three, "C");
  EXPECT_EQ(text(fields, "screen_more"), "");
  EXPECT_EQ(text(fields, "screen_next"), "settings:screen:A");
  // A screen no longer in the list has no neighbours, so less and more are empty, but next still
  // leads back to the first screen.
  fields = screen_fields(three, "Gone");
  EXPECT_EQ(text(fields, "screen_less"), "");
  EXPECT_EQ(text(fields, "screen_more"), "");
  EXPECT_EQ(text(fields, "screen_next"), "settings:screen:A");
  const std::vector<std::string> one{"A"};
  fields = screen_fields(one, "A");
  // With a single screen even next is empty, since it would only choose the same one again.
  // Joining the three texts checks them all at once.
  EXPECT_EQ(text(fields, "screen_less") + text(fields, "screen_more") + text(fields, "screen_next"), "");
  fields = screen_fields({}, "");
  EXPECT_EQ(text(fields, "screen_next"), "");
}

TEST(SettingsFieldsTest, RendererChoicesAndTitles) {
  // The choices run cpu, direct3d12, vulkan. The third driver here is not offered: with vulkan
  // chosen, more is empty and next wraps to cpu.
  const std::vector<std::string> drivers{"direct3d12", "vulkan", "gpu-of-another-kind"};
  Settings settings;
  // The settings name no driver yet, so the one in use is shown as the choice and no restart is
  // asked for.
  auto fields = renderer_fields(drivers, "direct3d12", settings);
  EXPECT_EQ(text(fields, "renderer"), "SDL DX12");
  EXPECT_EQ(text(fields, "renderer_less"), "settings:renderer:cpu");
  EXPECT_EQ(text(fields, "renderer_more"), "settings:renderer:vulkan");
  EXPECT_EQ(text(fields, "renderer_next"), "settings:renderer:vulkan");
  EXPECT_EQ(text(fields, "renderer_now"), "DX12");
  EXPECT_EQ(text(fields, "renderer_kept"), "");
  EXPECT_FALSE(flag(fields, "renderer_restart"));
  settings.gpu_driver = "vulkan";
  // The chosen driver now differs from the one in use, so the kept text names the choice and the
  // restart flag is set.
  fields = renderer_fields(drivers, "direct3d12", settings);
  EXPECT_EQ(text(fields, "renderer"), "SDL VULKAN");
  EXPECT_EQ(text(fields, "renderer_more"), "");
  EXPECT_EQ(text(fields, "renderer_next"), "settings:renderer:cpu");
  EXPECT_EQ(text(fields, "renderer_kept"), "Vulkan");
  EXPECT_TRUE(flag(fields, "renderer_restart"));
  // The backend outranks the driver: the settings still name vulkan, yet CPU is shown. It is the
  // first choice, so less is empty.
  settings.backend = startup::Backend::cpu;
  fields = renderer_fields(drivers, "vulkan", settings);
  EXPECT_EQ(text(fields, "renderer"), "CPU");
  EXPECT_EQ(text(fields, "renderer_less"), "");
  settings = {};
  // With no drivers and none in use the title is a bare SDL, and cpu is the one choice left to
  // step to.
  fields = renderer_fields({}, "", settings);
  EXPECT_EQ(text(fields, "renderer"), "SDL");
  EXPECT_EQ(text(fields, "renderer_next"), "settings:renderer:cpu");
  // A driver of 10,000 characters is only a name.
  settings.gpu_driver = std::string(10000, 'x');
  fields = renderer_fields(drivers, "vulkan", settings);
  EXPECT_EQ(text(fields, "renderer_next"), "settings:renderer:cpu");
  // The name isn't cut: "SDL " takes 4 characters and the driver 10,000.
  EXPECT_EQ(text(fields, "renderer").size(), 10004u);
}

TEST(SettingsFieldsTest, TheScaleInUseIsWrittenWithoutTrailingZeros) {
  EXPECT_EQ(ui_scale_now_text(1.0f), "1x");
  EXPECT_EQ(ui_scale_now_text(1.5f), "1.5x");
  EXPECT_EQ(ui_scale_now_text(1.25f), "1.25x");
  EXPECT_EQ(ui_scale_now_text(2.75f), "2.75x");
}

// A scale the window is too small for says what it needs.
TEST(SettingsFieldsTest, AScaleBelowTheChosenOneSaysWhatWindowTheChosenNeeds) {
  using startup::UiScale;
  // Each needed window is 640 x 480 times the chosen scale, so 2.5x needs 1600 x 1200. The text is
  // empty when the scale in use equals the chosen one, and for automatic, which asks for no
  // particular scale.
  const std::tuple<float, UiScale, const char*> cases[] = {
      {1.5f, UiScale::x3, "3x needs a window of 1920 x 1440 or larger"},
      {1.0f, UiScale::x1_5, "1.5x needs a window of 960 x 720 or larger"},
      {2.0f, UiScale::x2_5, "2.5x needs a window of 1600 x 1200 or larger"},
      {1.5f, UiScale::x1_5, ""},
      {1.0f, UiScale::x1, ""},
      {1.25f, UiScale::automatic, ""},
  };
  for (const auto& [scale, chosen, text] : cases) {
    EXPECT_EQ(ui_scale_capped_text(scale, chosen), text) << scale << " for " << startup::ui_scale_name(chosen);
  }
}

// The readers match case and take nothing left over before or after the value, so a text meant for
// another action gives nullopt rather than a wrong value.
TEST(SettingsActionsTest, ReadersTakeOnlyTheirOwnTexts) {
  EXPECT_EQ(parse_sound_action("settings:sound:game_music:75"), (SoundAction{3, 75}));
  // The first number is the sound's index, 0 for ui_audio and 3 for game_music. The reader checks
  // the form and not the volume's range, so -5 comes through as it is.
  EXPECT_EQ(parse_sound_action("settings:sound:game_music:-5"), (SoundAction{3, -5}));
  EXPECT_EQ(parse_sound_action("settings:sound:ui_audio:0042"), (SoundAction{0, 42}));
  // In order: an unknown name, no value part, a trailing letter, an empty value, a lone minus, a
  // plus sign, a space, one above the 32-bit maximum, a value far above it, and a wrong capital.
  for (const char* refused :
       {"settings:sound:music:50", "settings:sound:game_music", "settings:sound:game_music:7x",
        "settings:sound:game_music:", "settings:sound:game_music:-", "settings:sound:game_music:+5",
        "settings:sound:game_music: 5", "settings:sound:game_music:2147483648", "settings:sound:ui_audio:99999999999",
        "settings:sound:Game_music:5"}) {
    EXPECT_EQ(parse_sound_action(refused), std::nullopt) << refused;
  }
  // The smallest 32-bit value still fits, so the limit is the type's own.
  EXPECT_EQ(parse_sound_action("settings:sound:game_music:-2147483648"), (SoundAction{3, INT32_MIN}));

  const game::MatchLook look = match_look_of(Settings{});
  // Leading zeros are allowed, and the result is read without a check, so this text has to parse.
  // Details run from 0 to 5, hence the refusals of 6 and -1 below.
  EXPECT_EQ(parse_match_look_action("settings:match:detail:05", look)->detail, 5);
  for (const char* refused : {"settings:match:detail:6", "settings:match:detail:-1", "settings:match:detail:",
                              "settings:match:drop-shadow:yes", "settings:match:energy-bars:on"}) {
    EXPECT_EQ(parse_match_look_action(refused, look), std::nullopt) << refused;
  }
  const auto no_info = parse_match_look_action("settings:match:replay-info:off", look);
  ASSERT_TRUE(no_info);
  EXPECT_EQ(no_info->precise_clocks, 0);
  // The reader returns the whole look it was given with one field changed, so the rest must equal
  // the look passed in.
  EXPECT_EQ(no_info->detail, look.detail);

  EXPECT_EQ(parse_vsync_action("settings:vsync:on"), std::optional<bool>(true));
  EXPECT_EQ(parse_vsync_action("settings:vsync:off"), std::optional<bool>(false));
  // A refusal must stay distinct from off: nullopt changes nothing, while false would turn the
  // setting off.
  EXPECT_EQ(parse_vsync_action("settings:vsync:On"), std::nullopt);
  EXPECT_EQ(parse_vsync_action("settings:vsync:"), std::nullopt);
  EXPECT_EQ(parse_background_sound_action("settings:sound-in-background:on"), std::optional<bool>(true));
  EXPECT_EQ(parse_modern_loading_action("settings:modern-loading:off"), std::optional<bool>(false));

  EXPECT_EQ(parse_renderer_action("settings:renderer:"), std::nullopt);
  EXPECT_EQ(parse_renderer_action("settings:renderer:cpu"), (RendererAction{startup::Backend::cpu, ""}));
  // Only the lower-case cpu means the CPU backend; other non-empty text is taken as the name of an
  // SDL driver.
  EXPECT_EQ(parse_renderer_action("settings:renderer:CPU"), (RendererAction{startup::Backend::sdl, "CPU"}));
  EXPECT_EQ(parse_screen_action("settings:screen:"), std::nullopt);
  EXPECT_EQ(parse_screen_action("settings:screen:Screen 2"), std::optional<std::string>("Screen 2"));
  // Unlike the screen and the renderer, a name may be empty. Only the prefix is cut off, so a
  // colon within the name stays.
  EXPECT_EQ(parse_name_action("settings:name:"), std::optional<std::string>(""));
  EXPECT_EQ(parse_name_action("settings:name:Ada:B"), std::optional<std::string>("Ada:B"));
  EXPECT_EQ(parse_ui_scale_action("settings:ui-scale:1.5x"), std::optional<UiScale>(UiScale::x1_5));
  EXPECT_EQ(parse_ui_scale_action("settings:ui-scale:1.5"), std::nullopt);
  EXPECT_TRUE(is_reset_action("settings:reset"));
  EXPECT_FALSE(is_reset_action("settings:reset:"));
}

// Goes from settings to look and back: the boolean replay_info becomes 0 or 1 in precise_clocks,
// and energy_bars, which isn't touched in between, must come back still off.
TEST(SettingsActionsTest, TheMatchLookKeepsReplayInfoAsPreciseClocks) {
  Settings settings;
  settings.replay_info = false;
  settings.energy_bars = false;
  game::MatchLook look = match_look_of(settings);
  EXPECT_EQ(look.precise_clocks, 0);
  look.precise_clocks = 1;
  look.detail = 2;
  set_match_look(settings, look);
  EXPECT_TRUE(settings.replay_info);
  EXPECT_FALSE(settings.energy_bars);
  EXPECT_EQ(settings.detail, 2);
}

}  // namespace
}  // namespace pvr::app
