/*
 * Checks the settings record as a plain value: what a fresh one holds, what a reset carries over,
 * and how copies and moves treat the lists and strings it owns. The helpers that name backends and
 * scales and shorten player names are checked beside it. The reset test checks single fields and
 * then compares the whole record, so that a field left out of the list still counts. The tests
 * share no state and can run in any order.
 */
#include "startup/settings/settings.h"

#include <utility>

#include <gtest/gtest.h>

namespace pvr::startup {
namespace {

using pvr::controls::Action;
using pvr::controls::Binding;
using pvr::controls::DeviceKind;

TEST(Settings, DefaultsAreTheDocumentedOnes) {
  const Settings s;
  EXPECT_EQ(s.width, 1280);
  EXPECT_EQ(s.height, 720);
  EXPECT_FALSE(s.maximized);
  EXPECT_FALSE(s.fullscreen);
  EXPECT_TRUE(s.vsync);
  EXPECT_EQ(s.screen, pvr::sdl::ScreenChoice{});
  EXPECT_EQ(s.backend, Backend::sdl);
  EXPECT_TRUE(s.modern_loading);
  EXPECT_EQ(s.ui_audio, 50);
  EXPECT_EQ(s.ui_music, 50);
  EXPECT_EQ(s.game_volume, 50);
  EXPECT_EQ(s.game_music, 75);
  EXPECT_FALSE(s.in_background);
  EXPECT_EQ(s.ui_scale, UiScale::automatic);
  EXPECT_TRUE(s.game_folder.empty());
  EXPECT_TRUE(s.player_name.empty());
  EXPECT_TRUE(s.wormnat2);
  EXPECT_EQ(s.detail, 5);
  EXPECT_FALSE(s.see_through_tags);
  EXPECT_TRUE(s.replay_info);
  EXPECT_TRUE(s.energy_bars);
  EXPECT_TRUE(s.drop_shadow);
  EXPECT_EQ(s.bindings, pvr::controls::default_bindings());
}

TEST(Settings, ResetKeepsTheMachineAndThePlayerOnly) {
  Settings s;
  s.width = 800;
  s.height = 600;
  s.maximized = true;
  s.fullscreen = true;
  s.vsync = false;
  s.screen = {"DELL U2415", "\\\\?\\DISPLAY#1"};
  s.backend = Backend::cpu;
  s.gpu_driver = "vulkan";
  s.ui_music = 0;
  s.ui_scale = UiScale::x2;
  s.game_folder = "/games/wa";
  s.player_name = "Ada";
  s.wormnat2 = false;
  s.detail = 1;
  s.drop_shadow = false;
  // An empty list takes away every binding of the action, so the bindings differ from the defaults
  // too.
  s.bindings.set_bindings(Action::fire, {});

  // The values set above differ from the defaults, such as width 800 against 1280 and detail 1
  // against 5; otherwise a kept field and a reset one would look alike.
  const Settings r = s.reset();
  EXPECT_EQ(r.width, 800);
  EXPECT_EQ(r.height, 600);
  EXPECT_TRUE(r.maximized);
  EXPECT_EQ(r.screen, s.screen);
  EXPECT_EQ(r.game_folder, s.game_folder);
  EXPECT_EQ(r.player_name, "Ada");
  EXPECT_FALSE(r.wormnat2);

  // Starts from the defaults and copies just the fields a reset keeps, so a leftover such as vsync
  // false or ui_music 0 makes the comparison fail.
  Settings expected;
  expected.width = 800;
  expected.height = 600;
  expected.maximized = true;
  expected.screen = s.screen;
  expected.game_folder = s.game_folder;
  expected.player_name = "Ada";
  expected.wormnat2 = false;
  EXPECT_EQ(r, expected);
  EXPECT_FALSE(r.fullscreen);
}

TEST(Settings, CopiesOwnTheirBindingListsAndMovesEmptyTheSource) {
  Settings source;
  source.player_name = "a name long enough to be on the heap";
  Settings copy = source;
  // Jump has three default bindings; the fourth goes to the copy alone, which a list shared
  // between the two records would fail.
  copy.bindings.add_binding(Action::jump, Binding{{DeviceKind::key, 4}});
  EXPECT_EQ(source.bindings.bindings(Action::jump).size(), 3u);
  EXPECT_EQ(copy.bindings.bindings(Action::jump).size(), 4u);

  Settings moved = std::move(copy);
  EXPECT_EQ(moved.bindings.bindings(Action::jump).size(), 4u);
  EXPECT_EQ(moved.player_name, source.player_name);
  EXPECT_TRUE(copy.player_name.empty());  // NOLINT(bugprone-use-after-move)
}

TEST(Settings, NamesAndFactorsOfBackendsAndScales) {
  EXPECT_EQ(backend_name(Backend::sdl), "sdl");
  EXPECT_EQ(backend_name(Backend::cpu), "cpu");
  const std::pair<UiScale, std::string_view> names[] = {
      {UiScale::automatic, "automatic"}, {UiScale::x1, "1x"},   {UiScale::x1_5, "1.5x"},
      {UiScale::x2, "2x"},               {UiScale::x2_5, "2.5x"}, {UiScale::x3, "3x"}};
  for (const auto& [scale, name] : names) EXPECT_EQ(ui_scale_name(scale), name);
  // The automatic scale has no factor of its own, so a caller must handle the empty result.
  EXPECT_EQ(ui_scale_factor(UiScale::automatic), std::nullopt);
  EXPECT_EQ(ui_scale_factor(UiScale::x1_5), 1.5);
  EXPECT_EQ(ui_scale_factor(UiScale::x3), 3.0);
}

TEST(Settings, PlayerNamesAreCutBetweenCodePoints) {
  // The limit is fifteen code points: the twenty letters lose their last five.
  EXPECT_EQ(cut_player_name("abcdefghijklmnopqrst"), "abcdefghijklmno");
  EXPECT_EQ(cut_player_name("short"), "short");
  EXPECT_EQ(cut_player_name(""), "");
  // Sixteen two-byte characters keep fifteen: 30 bytes, nothing cut in half.
  std::string umlauts;
  for (int i = 0; i < 16; ++i) umlauts += "\xC3\xA4";
  EXPECT_EQ(cut_player_name(umlauts), umlauts.substr(0, 30));
  // A four-byte character as the fifteenth stays whole.
  const std::string emoji = "abcdefghijklmn\xF0\x9F\x90\x9B" "z";
  // Fourteen letters and the four-byte character make fifteen code points in 18 bytes, and the "z"
  // is the sixteenth. A limit of 15 bytes would have kept just the character's first byte.
  EXPECT_EQ(cut_player_name(emoji), "abcdefghijklmn\xF0\x9F\x90\x9B");
}

}  // namespace
}  // namespace pvr::startup
