/// @file menu_moves_test.cpp The menu moving through its real pages by real
/// SDL key events taken through the platform layer: tabs, sections and the
/// way back, the focus each tab keeps, a held key's repeats, a modal page
/// and a text field in the way, a page that doesn't load, the order in which
/// a turn takes the pages' events, and the quit and fullscreen commands.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "app/running/app_fixture.h"

namespace pvr::app {
namespace {

using pvr::test::LogCapture;
namespace ev = pvr::sdl::events;

class MenuMovesTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // The program's own pages, over the fixture's.
    use_real_pages();
  }
  void TearDown() override { app.reset(); }

  void start_app(startup::AppStart made) {
    app = make(std::move(made));
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
    turn();
  }
  RunningApp& running() { return running_of(app); }
  MenuPage page() { return std::get<MenuScreen>(running().screen()).page(); }
  std::string focused() { return running().ui().focused_id("menu"); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
  }
  void push_key(SDL_Scancode scancode, SDL_Keycode key, bool down, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window_id;
    event.key.scancode = scancode;
    event.key.key = key;
    event.key.down = down;
    event.key.repeat = repeat;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  }
  /// A press and its release in one turn.
  void tap(SDL_Scancode scancode, SDL_Keycode key) {
    push_key(scancode, key, true);
    push_key(scancode, key, false);
    turn();
  }
  void page_down() { tap(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN); }
  void page_up() { tap(SDL_SCANCODE_PAGEUP, SDLK_PAGEUP); }
  void escape() { tap(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE); }

  std::optional<App> app;
  SDL_WindowID window_id = 0;
};

TEST_F(MenuMovesTest, TabsAndSectionsWalkByTheirKeysAndEscapeGoesBackToTheGameTab) {
  start_app(start());
  ASSERT_EQ(page(), MenuPage::game);
  page_down();
  EXPECT_EQ(page(), MenuPage::replays);
  page_down();
  EXPECT_EQ(page(), MenuPage::settings_general);

  // e walks the five sections forward and wraps; q walks them back.
  const std::vector<MenuPage> forward = {MenuPage::settings_display, MenuPage::settings_match,
                                         MenuPage::settings_sound, MenuPage::settings_controls,
                                         MenuPage::settings_general};
  for (const MenuPage expected : forward) {
    tap(SDL_SCANCODE_E, SDLK_E);
    EXPECT_EQ(page(), expected);
  }
  tap(SDL_SCANCODE_Q, SDLK_Q);
  EXPECT_EQ(page(), MenuPage::settings_controls);
  tap(SDL_SCANCODE_Q, SDLK_Q);
  EXPECT_EQ(page(), MenuPage::settings_sound);

  escape();
  EXPECT_EQ(page(), MenuPage::game);
  // The sections' keys do nothing on the game tab; Page Up goes round to the
  // settings tab's remembered page.
  tap(SDL_SCANCODE_E, SDLK_E);
  EXPECT_EQ(page(), MenuPage::game);
  page_up();
  EXPECT_EQ(page(), MenuPage::settings_sound);
}

TEST_F(MenuMovesTest, TheGameTabGetsItsFocusBackButTheReplaysTabNever) {
  start_app(start());
  ASSERT_TRUE(running().ui().focus("menu", "kind-local"));
  page_down();
  ASSERT_EQ(page(), MenuPage::replays);
  // Whatever the replays page had is never given back.
  running().ui().focus("menu", "card-play");
  page_down();
  page_down();
  ASSERT_EQ(page(), MenuPage::game);
  EXPECT_EQ(focused(), "kind-local");

  // A tab button isn't remembered: the game tab keeps "kind-local".
  ASSERT_TRUE(running().ui().focus("menu", "tab-game"));
  page_up();
  page_down();
  ASSERT_EQ(page(), MenuPage::game);
  EXPECT_EQ(focused(), "kind-local");

  ASSERT_TRUE(running().ui().focus("menu", "play-face"));
  page_down();
  ASSERT_EQ(page(), MenuPage::replays);
  const std::string on_replays = focused();
  page_up();
  ASSERT_EQ(page(), MenuPage::game);
  EXPECT_EQ(focused(), "play-face");
  page_down();
  ASSERT_EQ(page(), MenuPage::replays);
  EXPECT_EQ(focused(), on_replays) << "the replays tab got a remembered focus";
}

TEST_F(MenuMovesTest, AHeldPageDownRepeatsNothing) {
  start_app(start());
  push_key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, true);
  for (int i = 0; i < 20; ++i) push_key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, true, true);
  turn();
  EXPECT_EQ(page(), MenuPage::replays);
  for (int i = 0; i < 5; ++i) {
    push_key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, true, true);
    turn();
  }
  push_key(SDL_SCANCODE_PAGEDOWN, SDLK_PAGEDOWN, false);
  turn();
  EXPECT_EQ(page(), MenuPage::replays);
}

TEST_F(MenuMovesTest, WithAModalPageOpenEscapeGoesToTheInterface) {
  start_app(start());
  page_up();
  ASSERT_EQ(page(), MenuPage::settings_general);
  ASSERT_TRUE(running().ui().load_page(kPleaseWaitPage, base.path() / kPleaseWaitDocument, rmlui::PageMode::modal));
  escape();
  page_down();
  EXPECT_EQ(page(), MenuPage::settings_general);
  running().ui().close_page(kPleaseWaitPage);
  escape();
  EXPECT_EQ(page(), MenuPage::game);
}

TEST_F(MenuMovesTest, ATextFieldTypesQAndEAndEscapeThereEndsTheTypingBeforeItGoesBack) {
  start_app(start());
  page_up();
  ASSERT_EQ(page(), MenuPage::settings_general);
  ASSERT_TRUE(running().ui().focus("menu", "player-name"));
  ASSERT_TRUE(running().ui().text_focused());
  LogCapture log;
  for (const auto& [scancode, key, text] :
       {std::tuple{SDL_SCANCODE_Q, SDLK_Q, "q"}, std::tuple{SDL_SCANCODE_E, SDLK_E, "e"}}) {
    push_key(scancode, key, true);
    turn();
    running().handle_window_event(ev::Text{text});
    push_key(scancode, key, false);
    turn();
    EXPECT_EQ(page(), MenuPage::settings_general) << text;
    EXPECT_EQ(focused(), "player-name") << text;
  }
  // The field's change reaches the settings with both letters typed.
  EXPECT_EQ(running().settings().player_name, "qe") << log.text();
  escape();
  EXPECT_EQ(page(), MenuPage::settings_general);
  EXPECT_FALSE(running().ui().text_focused());
  escape();
  EXPECT_EQ(page(), MenuPage::game);
}

TEST_F(MenuMovesTest, APageThatDoesntLoadKeepsTheMenuOnItsPage) {
  fs::remove(base.path() / "pages" / "replays.rml");
  start_app(start());
  LogCapture log;
  page_down();
  EXPECT_EQ(page(), MenuPage::game);
  EXPECT_EQ(std::get<MenuScreen>(running().screen()).place(), initial_menu_place());
  EXPECT_EQ(count_lines(log, "error|the menu stays on its page: RmlUi can't read the page "), 1u) << log.text();
  // The page under "menu" is still the game page, and the menu still moves.
  EXPECT_TRUE(running().ui().focus("menu", "kind-local"));
  page_up();
  EXPECT_EQ(page(), MenuPage::settings_general);
}

TEST_F(MenuMovesTest, AMoveToAPageThatDoesntLoadStillGivesItsCommand) {
  fs::remove(base.path() / "pages" / "teams.rml");
  start_app(start());
  auto made = MenuScreen::create(running().ui(), base.path());
  ASSERT_TRUE(made) << made.error();
  LogCapture log;
  EXPECT_EQ(made->run_action("game:teams", running().ui()), MenuCommand::list_saved_teams);
  EXPECT_EQ(made->page(), MenuPage::game);
  EXPECT_EQ(made->place(), initial_menu_place());
  EXPECT_EQ(count_lines(log, "error|the menu stays on its page: RmlUi can't read the page "), 1u) << log.text();
}

TEST_F(MenuMovesTest, ATurnPlaysThePagesSoundsBeforeTheMenusAndTakesTheActionsInOrder) {
  auto made = start();
  std::vector<sound::UiSound> played;
  made.sources.play_ui_sound = [&](sound::UiSound sound) { played.push_back(sound); };
  start_app(std::move(made));
  auto& ui = running().ui();
  auto& menu = std::get<MenuScreen>(running().screen());
  using controls::UiKey;
  const auto press = [&](const char* id) {
    ASSERT_TRUE(ui.focus("menu", id)) << id;
    ui.input(controls::ui_input::Key{UiKey::enter, true, false});
    ui.input(controls::ui_input::Key{UiKey::enter, false, false});
  };
  // The pages queue a refusal; the menu then queues two clicks of its own,
  // going to replays and back; one turn plays them.
  press("kind-steam");
  menu.key_action({0, MenuActionKind::next_tab}, ui);
  menu.key_action({0, MenuActionKind::previous_tab}, ui);
  ASSERT_EQ(page(), MenuPage::game);
  played.clear();
  turn();
  EXPECT_EQ(played, (std::vector<sound::UiSound>{sound::UiSound::refused, sound::UiSound::click,
                                                 sound::UiSound::click}));

  // Two actions taken in one turn go in their order: "game:play" leaves the
  // game page, so "game:teams" after it does nothing. The other way round
  // would end on the teams page.
  press("kind-local");
  press("edit-teams");
  played.clear();
  turn();
  EXPECT_EQ(page(), MenuPage::match_setup);
  EXPECT_EQ(played, (std::vector<sound::UiSound>{sound::UiSound::click, sound::UiSound::click}));
}

TEST_F(MenuMovesTest, UnknownActionsAreLoggedAndPlaceActionsMoveTheMenu) {
  start_app(start());
  // A menu of the test's own on the same interface.
  auto made = MenuScreen::create(running().ui(), base.path());
  ASSERT_TRUE(made) << made.error();
  MenuScreen& menu = *made;
  LogCapture log;
  EXPECT_EQ(menu.run_action("Tab:game", running().ui()), MenuCommand::none);
  EXPECT_TRUE(log.has("debug|the menu has no action named Tab:game")) << log.text();
  EXPECT_EQ(menu.run_action("tab:settings", running().ui()), MenuCommand::none);
  EXPECT_EQ(menu.page(), MenuPage::settings_general);
  EXPECT_EQ(menu.run_action("settings:window:fullscreen", running().ui()), MenuCommand::fullscreen_on);
  EXPECT_EQ(menu.run_action("quit", running().ui()), MenuCommand::quit);
  EXPECT_EQ(menu.run_action("game:teams", running().ui()), MenuCommand::none);
  EXPECT_EQ(menu.page(), MenuPage::settings_general) << "game:teams acts only on the game page";
}

TEST_F(MenuMovesTest, EachWayBackPutsTheFocusByTheMovesTable) {
  start_app(start());
  auto made = MenuScreen::create(running().ui(), base.path());
  ASSERT_TRUE(made) << made.error();
  MenuScreen& menu = *made;
  auto& ui = running().ui();
  struct Row {
    std::vector<const char*> there;  ///< the actions that lead to the page
    const char* focus;               ///< what the way back focuses
  };
  // Add a team's way back focuses Match setup's "add-team", which shows only
  // once Match setup's model says a team can be added.
  const std::vector<Row> rows = {
      {{"game:teams"}, "edit-teams"},
      {{"game:join"}, "kind-wormnet"},
      {{"game:play", "match:map-editor"}, "map-editor"},
      {{"game:play", "match:map-library"}, "map-library"},
      {{"game:play", "match:rules"}, "all-rules"},
      {{"game:play", "match:weapons"}, "weapons"},
  };
  LogCapture log;
  for (const auto& row : rows) {
    for (const char* action : row.there) menu.run_action(action, ui);
    ASSERT_NE(menu.page(), MenuPage::game) << row.focus;
    ASSERT_NE(menu.page(), MenuPage::match_setup) << row.focus;
    ui.focus("menu", "tab-game");
    menu.navigate({0, MenuActionKind::back}, ui);
    EXPECT_EQ(menu.focused_id(ui), row.focus);
    menu.navigate({static_cast<std::uint8_t>(MenuTab::game), MenuActionKind::tab}, ui);
    menu.navigate({0, MenuActionKind::back}, ui);
    ASSERT_EQ(menu.page(), MenuPage::game) << row.focus;
  }
  EXPECT_EQ(log.text().find("takes no focus"), std::string::npos) << log.text();
}

TEST_F(MenuMovesTest, AnIdMissingFromAPageLogsItsRowsWarningAndTheMoveStands) {
  std::string game = pvr::test::read_text(source_dir() / "pages" / "game.rml");
  const auto at = game.find("id=\"edit-teams\"");
  ASSERT_NE(at, std::string::npos);
  game.replace(at, 15, "id=\"edit-others\"");
  base.write_text("pages/game.rml", game);
  start_app(start());
  auto made = MenuScreen::create(running().ui(), base.path());
  ASSERT_TRUE(made) << made.error();
  LogCapture log;
  made->run_action("game:teams", running().ui());
  made->navigate({0, MenuActionKind::back}, running().ui());
  EXPECT_EQ(made->page(), MenuPage::game);
  EXPECT_EQ(count_lines(log, "warning|the Game page's EDIT TEAMS takes no focus"), 1u) << log.text();
}

TEST_F(MenuMovesTest, ThePadsShouldersTriggersAndEastButtonMoveTheMenu) {
  start_app(start());
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = "test pad";
  const SDL_JoystickID id = SDL_AttachVirtualJoystick(&desc);
  ASSERT_NE(id, 0u) << SDL_GetError();
  turn();
  SDL_Joystick* pad = SDL_GetJoystickFromID(id);
  ASSERT_NE(pad, nullptr);
  const auto press = [&](SDL_GamepadButton button) {
    SDL_SetJoystickVirtualButton(pad, button, true);
    SDL_UpdateJoysticks();
    turn();
    SDL_SetJoystickVirtualButton(pad, button, false);
    SDL_UpdateJoysticks();
    turn();
  };
  press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  EXPECT_EQ(page(), MenuPage::replays);
  press(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER);
  EXPECT_EQ(page(), MenuPage::settings_general);
  const auto trigger = [&](SDL_GamepadAxis axis) {
    SDL_SetJoystickVirtualAxis(pad, axis, 32767);
    SDL_UpdateJoysticks();
    turn();
    SDL_SetJoystickVirtualAxis(pad, axis, 0);
    SDL_UpdateJoysticks();
    turn();
  };
  trigger(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER);
  EXPECT_EQ(page(), MenuPage::settings_display);
  trigger(SDL_GAMEPAD_AXIS_LEFT_TRIGGER);
  EXPECT_EQ(page(), MenuPage::settings_general);
  press(SDL_GAMEPAD_BUTTON_EAST);
  EXPECT_EQ(page(), MenuPage::game);
  press(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER);
  EXPECT_EQ(page(), MenuPage::settings_general);
  SDL_DetachVirtualJoystick(id);
}

TEST_F(MenuMovesTest, ThePointerMovesTheMenuByItsTabsAndButtons) {
  start_app(start());
  const auto click = [&](const char* id) {
    push_click_on(running().ui(), window_id, id);
    turn();
  };
  const std::vector<std::pair<const char*, MenuPage>> clicks = {
      {"tab-replays", MenuPage::replays},  {"tab-settings", MenuPage::settings_general},
      {"tab-game", MenuPage::game},        {"edit-teams", MenuPage::teams},
      {"tab-game", MenuPage::teams},       {"tab-settings", MenuPage::settings_general},
      {"tab-game", MenuPage::teams},
  };
  for (const auto& [id, expected] : clicks) {
    click(id);
    EXPECT_EQ(page(), expected) << id;
  }
  // A tab left while nothing has the focus still gets back the focus it had
  // last: the focus is kept every turn, not only as the tab is left.
  click("tab-settings");
  ASSERT_EQ(page(), MenuPage::settings_general);
  ASSERT_TRUE(running().ui().focus("menu", "reset"));
  turn();
  // A press on the page's background leaves the focus where the keys had it.
  push_click(window_id, 2.0f, 2.0f);
  turn();
  EXPECT_EQ(focused(), "reset");
  click("tab-game");
  click("tab-settings");
  EXPECT_EQ(focused(), "reset");
}

TEST_F(MenuMovesTest, QuitFromTheMenuStopsTheProgram) {
  start_app(start());
  ASSERT_TRUE(running().ui().focus("menu", "quit"));
  LogCapture log;
  tap(SDL_SCANCODE_RETURN, SDLK_RETURN);
  turn();
  EXPECT_TRUE(log.has("info|quit from the menu")) << log.text();
  EXPECT_FALSE(app->running());
  EXPECT_TRUE(running().stopped());
}

TEST_F(MenuMovesTest, AFullscreenThatFailsChangesNothingAndNoCommandWritesTheSettings) {
  auto made = start();
  std::vector<bool> asked;
  made.sources.set_fullscreen = [&](const sdl::Window&, bool on) -> std::expected<void, std::string> {
    asked.push_back(on);
    return std::unexpected(std::string("no screen for it"));
  };
  start_app(std::move(made));
  const startup::Settings before = running().settings();
  LogCapture log;
  running().run_command(MenuCommand::fullscreen_on);
  // The refusal is told on the screen, not only in the log.
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text(),
            (ToastText{"The window can't go full screen", "Full screen", "No screen for it"}));
  running().run_command(MenuCommand::fullscreen_off);
  EXPECT_EQ(running().toast().shown_text().heading, "The window can't leave full screen");
  turn();
  EXPECT_EQ(asked, (std::vector<bool>{true, false}));
  EXPECT_TRUE(log.has("warning|the window can't go fullscreen: no screen for it")) << log.text();
  EXPECT_TRUE(log.has("warning|the window can't leave fullscreen: no screen for it")) << log.text();
  EXPECT_FALSE(running().settings().fullscreen);
  EXPECT_EQ(running().settings(), before);
  EXPECT_FALSE(running().take_settings_changed());
  // Values past the last command, like none, do nothing.
  running().run_command(menu_command_of(25));
  running().run_command(menu_command_of(255));
  EXPECT_TRUE(app->running());
}

TEST_F(MenuMovesTest, TheDisplaySectionsFullscreenGoesOnAndOffThroughThePlatformWithoutASave) {
  start_app(start());
  page_up();
  tap(SDL_SCANCODE_E, SDLK_E);
  ASSERT_EQ(page(), MenuPage::settings_display);
  ASSERT_TRUE(running().ui().focus("menu", "fullscreen"));
  LogCapture log;
  // The test's window is hidden: the platform keeps the mode asked for,
  // and tells the settings only once the window shows.
  const auto fullscreen = [&] {
    SDL_SyncWindow(running().window().get());
    return (SDL_GetWindowFlags(running().window().get()) & SDL_WINDOW_FULLSCREEN) != 0;
  };
  ASSERT_FALSE(fullscreen());
  tap(SDL_SCANCODE_RIGHT, SDLK_RIGHT);
  EXPECT_TRUE(fullscreen());
  EXPECT_EQ(page(), MenuPage::settings_display);
  tap(SDL_SCANCODE_LEFT, SDLK_LEFT);
  EXPECT_FALSE(fullscreen());
  EXPECT_EQ(log.text().find("fullscreen:"), std::string::npos) << log.text();
  EXPECT_FALSE(running().take_settings_changed());
}

}  // namespace
}  // namespace pvr::app
