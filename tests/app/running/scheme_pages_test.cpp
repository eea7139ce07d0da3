/// @file scheme_pages_test.cpp The scheme pages and the Replays page in the
/// running application, on the real pages and the stand-in game folder,
/// driven by real SDL key events: the ring of rule groups and the weapons
/// page, a rule stepped, the weapon icons read once, the scheme stepped,
/// saved as a file, saved over after the question and deleted, and the
/// Replays list read once a visit.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "app/running/app_fixture.h"
#include "app/scheme_pages/scheme_rules.h"
#include "assets/schemes/scheme_options.h"
#include "standin/standin_folder.h"

namespace pvr::app {
namespace {

namespace ev = pvr::sdl::events;

class SchemePagesTest : public StandinAppTest {
 protected:
  void TearDown() override { app.reset(); }

  void start_app() {
    startup::AppStart made = start();
    made.game_folder = game.path();
    app = make(std::move(made));
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
    turn();
  }
  RunningApp& running() { return running_of(app); }
  const MenuScreen& menu() { return std::get<MenuScreen>(running().screen()); }
  MenuPage page() { return menu().page(); }
  const MenuSchemes& schemes() { return menu().schemes(); }
  std::string focused() { return running().ui().focused_id("menu"); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
  }
  void tap(SDL_Scancode scancode, SDL_Keycode key) {
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
      event.key.windowID = window_id;
      event.key.scancode = scancode;
      event.key.key = key;
      event.key.down = down;
      ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
    turn();
  }
  void enter() { tap(SDL_SCANCODE_RETURN, SDLK_RETURN); }
  void escape() { tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }
  void next_section() { tap(SDL_SCANCODE_E, SDLK_E); }
  void previous_section() { tap(SDL_SCANCODE_Q, SDLK_Q); }
  /// Focuses an element and presses Enter on it.
  void press(const char* id) {
    ASSERT_TRUE(running().ui().focus("menu", id)) << id;
    enter();
  }
  void type(const char* text) {
    running().handle_window_event(ev::Text{text});
    turn();
  }
  void to_match_setup() {
    ASSERT_EQ(page(), MenuPage::game);
    press("kind-local");
    ASSERT_EQ(page(), MenuPage::match_setup);
  }

  /// The pointer clicks the middle of the element.
  void click(const char* id) {
    running().ui().update();
    push_click_on(running().ui(), window_id, id);
    turn();
  }

  std::optional<App> app;
  SDL_WindowID window_id = 0;
};

// Each arrow of the scheme row steps its own way; Left and Right on the row
// do the same.
TEST_F(SchemePagesTest, TheSchemeRowsArrowsStepTheirOwnWay) {
  LogCapture log;
  start_app();
  to_match_setup();
  ASSERT_EQ(schemes().scheme.builtin_number(), 2);
  click("scheme-previous");
  EXPECT_EQ(schemes().scheme.builtin_number(), 1) << log.text();
  click("scheme-next");
  click("scheme-next");
  EXPECT_EQ(schemes().scheme.builtin_number(), 3) << log.text();
  ASSERT_TRUE(running().ui().focus("menu", "scheme"));
  tap(SDL_SCANCODE_LEFT, SDLK_LEFT);
  EXPECT_EQ(schemes().scheme.builtin_number(), 2) << log.text();
  tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  EXPECT_EQ(schemes().scheme.builtin_number(), 3) << log.text();
}

TEST_F(SchemePagesTest, QAndEWalkTheSixRuleGroupsIntoTheWeaponsPageAndBack) {
  start_app();
  to_match_setup();
  press("all-rules");
  ASSERT_EQ(page(), MenuPage::scheme_rules);
  EXPECT_EQ(schemes().rules_group, 0);
  for (std::uint8_t group = 1; group < kRuleGroupCount; ++group) {
    next_section();
    EXPECT_EQ(page(), MenuPage::scheme_rules);
    EXPECT_EQ(schemes().rules_group, group);
    EXPECT_EQ(focused(), rule_element_id(group));
  }
  next_section();
  EXPECT_EQ(page(), MenuPage::scheme_weapons);
  previous_section();
  EXPECT_EQ(page(), MenuPage::scheme_rules);
  EXPECT_EQ(schemes().rules_group, 5);
  EXPECT_EQ(focused(), "rule-automatic-replays");
  next_section();
  next_section();
  EXPECT_EQ(page(), MenuPage::scheme_rules);
  EXPECT_EQ(schemes().rules_group, 0);
  EXPECT_EQ(focused(), "rule-worm-energy");
  previous_section();
  EXPECT_EQ(page(), MenuPage::scheme_weapons);
  escape();
  EXPECT_EQ(page(), MenuPage::match_setup);
  EXPECT_EQ(focused(), "weapons");
}

TEST_F(SchemePagesTest, EnterStepsTheFocusedRuleAndTheWeaponsPageReadsItsIconsOnce) {
  LogCapture log;
  start_app();
  to_match_setup();
  const auto energy = [&] {
    return assets::scheme_option_of_block(schemes().scheme.block(), assets::SchemeOption{0});
  };
  const std::int32_t before = energy();
  press("all-rules");
  // The page opens with its first rule focused: the arrows go on from there.
  ASSERT_EQ(focused(), "rule-worm-energy");
  press("rule-worm-energy");
  EXPECT_NE(energy(), before);
  EXPECT_EQ(schemes().scheme.builtin_number(), -1) << "a rule step makes the scheme user-defined";

  next_section();
  for (std::uint8_t group = 1; group < kRuleGroupCount; ++group) next_section();
  ASSERT_EQ(page(), MenuPage::scheme_weapons);
  EXPECT_FALSE(log.has("warn|the scheme's weapons show no icons")) << log.text();
  EXPECT_EQ(count_lines(log, "error|"), 0u) << log.text();
  // The page opens on the shown setting's switch: Enter shows the next one.
  EXPECT_EQ(focused(), "weapon-show");
  enter();
  EXPECT_EQ(schemes().weapons_group, 1);
  // The right stick's sides step the setting around its four.
  for (const auto& [value, group] : {std::pair<std::int16_t, int>{30000, 2}, {0, 2}, {-30000, 1}, {0, 1},
                                     {-30000, 0}, {0, 0}, {-30000, 3}, {0, 3}}) {
    running().handle_window_event(ev::GamepadAxis{0, 2, value});
    turn();
    EXPECT_EQ(schemes().weapons_group, group) << value;
  }
  // A tile lights its weapon as the focus reaches it.
  ASSERT_TRUE(running().ui().focus("menu", "weapon-4"));
  turn();
  EXPECT_EQ(schemes().lit_weapon, "weapon-4");
  escape();
  press("weapons");
  ASSERT_EQ(page(), MenuPage::scheme_weapons);
  EXPECT_EQ(schemes().weapons_group, 0) << "the page opens on ammo again";
  EXPECT_EQ(count_lines(log, "warn|"), 0u) << log.text();
}

TEST_F(SchemePagesTest, TheSchemeStepsAndIsSavedAsAFileSavedOverAfterTheQuestionAndDeleted) {
  LogCapture log;
  start_app();
  to_match_setup();
  EXPECT_EQ(schemes().scheme.builtin_number(), 2);
  press("scheme");
  EXPECT_NE(schemes().scheme.builtin_number(), 2) << log.text();

  press("save-scheme");
  ASSERT_TRUE(schemes().files.open);
  EXPECT_EQ(focused(), "scheme-name");
  type("Mine");
  enter();
  const fs::path saved = game.path() / "User" / "Schemes" / "Mine.wsc";
  EXPECT_TRUE(fs::exists(saved)) << log.text();
  EXPECT_TRUE(log.has("info|saved the scheme Mine")) << log.text();
  EXPECT_FALSE(schemes().files.open);
  EXPECT_EQ(schemes().scheme.file_name(), std::optional<std::string>("Mine"));
  EXPECT_EQ(focused(), "save-scheme");

  // The scheme offers its file's name; saving over the file asks first.
  enter();
  ASSERT_TRUE(schemes().files.open);
  EXPECT_EQ(schemes().files.typed, "Mine");
  enter();
  EXPECT_TRUE(schemes().files.name_taken);
  EXPECT_EQ(count_lines(log, "info|saved the scheme Mine"), 1u);
  enter();
  EXPECT_EQ(count_lines(log, "info|saved the scheme Mine"), 2u) << log.text();
  EXPECT_FALSE(schemes().files.open);

  // Escape keeps the file; the window's DELETE takes it.
  press("delete-scheme");
  ASSERT_TRUE(schemes().files.open);
  EXPECT_EQ(focused(), "delete-cancel");
  escape();
  EXPECT_FALSE(schemes().files.open);
  EXPECT_EQ(page(), MenuPage::match_setup);
  EXPECT_EQ(focused(), "delete-scheme");
  EXPECT_TRUE(fs::exists(saved));
  enter();
  ASSERT_TRUE(schemes().files.open);
  tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  enter();
  EXPECT_FALSE(fs::exists(saved)) << log.text();
  EXPECT_TRUE(log.has("info|deleted the scheme Mine")) << log.text();
  EXPECT_FALSE(schemes().scheme.file_name().has_value());
  EXPECT_FALSE(schemes().files.open);
  EXPECT_EQ(focused(), "save-scheme");
}

TEST_F(SchemePagesTest, ARefusedNameKeepsTheWindowAndWritesNothing) {
  start_app();
  to_match_setup();
  press("save-scheme");
  type("a:b");
  enter();
  EXPECT_TRUE(schemes().files.open);
  EXPECT_TRUE(schemes().files.name_refused);
  EXPECT_FALSE(fs::exists(game.path() / "User" / "Schemes" / "a:b.wsc"));
  // While the window is open the menu's other actions wait.
  ASSERT_TRUE(running().ui().focus("menu", "tab-settings"));
  enter();
  EXPECT_EQ(page(), MenuPage::match_setup);
  escape();
  EXPECT_FALSE(schemes().files.open);
  EXPECT_EQ(focused(), "save-scheme");
}

TEST_F(SchemePagesTest, TheReplaysListIsReadOnceAVisitAndItsFirstRowFocused) {
  const fs::path games = game.path() / "User" / "Games";
  fs::create_directories(games);
  std::ofstream(games / "2026-01-01 10.00.00 [Offline] First.WAgame").put('x');
  start_app();
  tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  ASSERT_EQ(page(), MenuPage::replays);
  EXPECT_EQ(focused(), "replay-0");
  EXPECT_FALSE(running().ui().focus("menu", "replay-1"));
  std::ofstream(games / "2026-01-02 10.00.00 [Offline] Second.WAgame").put('x');
  turn();
  EXPECT_FALSE(running().ui().focus("menu", "replay-1")) << "the list is read once a visit";
  tap(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP);
  tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN);
  ASSERT_EQ(page(), MenuPage::replays);
  EXPECT_EQ(focused(), "replay-0");
  EXPECT_TRUE(running().ui().focus("menu", "replay-1"));
  // A row's Enter goes to the player, not to the menu.
  LogCapture log;
  press("replay-1");
  EXPECT_FALSE(log.has("debug|the menu has no action named replays:play:1")) << log.text();
  EXPECT_TRUE(log.has("debug|key Return up")) << log.text();
}

}  // namespace
}  // namespace pvr::app
