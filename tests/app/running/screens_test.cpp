/// @file screens_test.cpp The screens of the running application on the
/// stand-in folder: START THE GAME's refusals, the offline match loaded,
/// played to its round's end, counted, saved and summed up on Match setup
/// and its second round; the recordings of the Replays page played or
/// refused; a recording named at start-up played to its end before the
/// menu opens on the replays tab; a hosted game's online round that fails,
/// and one played to its end with a joined game over loopback; a lens pass
/// that can't be made, a window minimised at a match's end, a team file
/// another program changed during the match, and the chat line's typed
/// text.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/running/app_fixture.h"
#include "app/match_setup/match_page.h"
#include "app/running/saved_round.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/teams/team_file.h"
#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_choice.h"
#include "standin/scheme_writer.h"
#include "standin/standin_folder.h"
#include "standin/standin_schemes.h"
#include "support/file_size_limit.h"
#include "support/offline_round.h"

namespace pvr::app {
namespace {

class ScreensTest : public StandinAppTest {
 protected:
  void TearDown() override { app.reset(); }

  startup::AppStart start_on_game(bool with_folder = true) {
    auto made = start();
    if (with_folder) made.game_folder = game.path();
    made.settings.modern_loading = false;
    // A small window keeps the drawing of the matches' turns short.
    made.settings.width = 640;
    made.settings.height = 480;
    return made;
  }
  RunningApp& running() { return running_of(app); }
  rmlui::UI& ui() { return running().ui(); }
  MenuScreen* menu() { return std::get_if<MenuScreen>(&running().screen()) ? &menu_of() : nullptr; }
  MenuScreen& menu_of() { return const_cast<MenuScreen&>(std::get<MenuScreen>(running().screen())); }

  /// One turn of main's loop, 20 ms after the last; `draw` false leaves
  /// its frame out.
  void turn(bool draw = true) {
    now_ms += 20;
    app->handle_events();
    app->update(now_ms);
    if (drawing && draw) (void)app->draw();
  }
  /// Turns until the test holds; false when the turns run out first (the
  /// bound only stops a broken program: every wait ends on what it waits
  /// for). Only one turn in four draws, as when the program's frames fall
  /// behind: the test waits on the match and its screens, and the software
  /// renderer takes most of a turn's time.
  bool turns_until(const std::function<bool()>& done, std::uint64_t most = 20000) {
    for (std::uint64_t i = 0; i < most && !done(); ++i) turn(i % 4 == 3);
    return done();
  }
  bool on_match() { return std::holds_alternative<MatchScreen>(running().screen()); }
  /// Waits for the loader's worker to make the match (turns that don't
  /// draw would otherwise run out first).
  void wait_for_the_load() {
    const auto* loading = std::get_if<LoadingScreen>(&running().screen());
    while (loading != nullptr && !loading->loading().finished()) std::this_thread::yield();
  }

  /// Match setup with the first `teams` saved teams of the stand-in team
  /// file, added through Add a team.
  void place_teams(std::size_t teams) {
    running().route_page_action("game:play");
    for (std::size_t i = 0; i < teams; ++i) {
      running().route_page_action("match:add-team");
      running().route_page_action("saved:" + std::to_string(i));
    }
    ASSERT_EQ(menu_of().page(), MenuPage::match_setup);
    ASSERT_EQ(menu_of().match_setup().roster.places().size(), teams);
  }

  std::vector<fs::path> recordings() const {
    std::vector<fs::path> found;
    const fs::path games = game.path() / "User" / "Games";
    if (!fs::exists(games)) return found;
    for (const auto& entry : fs::directory_iterator(games)) found.push_back(entry.path().filename());
    std::sort(found.begin(), found.end());
    return found;
  }

  /// An offline match of two teams, on its match screen: on the game's own
  /// scheme, or on the shortest turns and round.
  void start_round(bool shortest = false) {
    app = make(start_on_game());
    ASSERT_TRUE(app);
    place_teams(2);
    for (int i = 0; shortest && i < 3; ++i) running().route_page_action("scheme:round-time:down");
    for (int i = 0; shortest && i < 3; ++i) running().route_page_action("scheme:turn-time:down");
    running().route_page_action("match:start");
    ASSERT_TRUE(turns_until([&] { return on_match(); }));
  }
  void start_quick_round() { start_round(true); }

  /// An offline match on the game's own scheme, with its first turn under way.
  void start_round_in_turn(const LogCapture& log) {
    ASSERT_NO_FATAL_FAILURE(start_round()) << log.text();
    ASSERT_TRUE(turns_until([&] { return in_turn(); })) << log.text();
  }

  const game::Match& shown_match() { return std::get<MatchScreen>(running().screen()).match(); }
  /// A team's turn is under way in the shown match.
  bool in_turn() {
    const sim::MatchState& state = shown_match().playing().engine.state();
    return state.objects.manager_at(state.objects.root_id()).current_team != 0;
  }

  std::optional<App> app;
  /// Tests of the switches alone turn without drawing the frames: the
  /// entrances draw their own pictures.
  bool drawing = true;
};

TEST_F(ScreensTest, RefusedStartsChangeNothing) {
  struct Case {
    const char* name;
    bool folder;
    bool wa_exe;
    std::size_t teams;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"no game folder", false, true, 0, "Choose Vizid Ezezaridev's folder in Settings to play."},
      {"one team", true, true, 1, "A match needs two teams or more: add them under Teams."},
      {"no WA.exe", true, false, 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (!c.wa_exe) fs::remove(game.path() / "WA.exe");
    app = make(start_on_game(c.folder));
    ASSERT_TRUE(app);
    if (c.folder) {
      place_teams(c.teams);
    } else {
      running().route_page_action("game:play");
    }
    const MenuPlace place = menu_of().place();
    LogCapture log;
    running().route_page_action("match:start");
    turn();
    ASSERT_TRUE(menu());
    EXPECT_EQ(menu_of().place(), place);
    EXPECT_FALSE(running().offline_match());
    ASSERT_TRUE(running().toast().shown());
    EXPECT_EQ(running().toast().shown_text().heading, "This match doesn't start");
    EXPECT_EQ(running().toast().shown_text().name, "");
    if (!c.reason.empty()) {
      EXPECT_EQ(running().toast().shown_text().reason, c.reason);
    }
    EXPECT_EQ(count_lines(log, "warning|the match doesn't start: "), 1u) << log.text();
    app.reset();
  }
}

// The menu went into the loading screen whole: a load that fails gives the
// very same menu back.
TEST_F(ScreensTest, AMatchThatDoesntLoadReturnsTheSameMenuWithItsToast) {
  app = make(start_on_game());
  ASSERT_TRUE(app);
  place_teams(2);
  running().route_page_action("scheme:round-time:down");
  const MenuPlace place = menu_of().place();
  const MenuChoices choices = menu_of().choices();
  const std::string focused = menu_of().focused_id(ui());
  // Without the land themes no map can be made.
  fs::remove_all(game.path() / "Data" / "Level");
  LogCapture log;
  running().route_page_action("match:start");
  ASSERT_TRUE(std::holds_alternative<LoadingScreen>(running().screen()));
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
  EXPECT_EQ(menu_of().place(), place);
  EXPECT_EQ(menu_of().choices().roster, choices.roster);
  EXPECT_EQ(menu_of().choices().scheme.block(), choices.scheme.block());
  EXPECT_EQ(menu_of().focused_id(ui()), focused);
  EXPECT_EQ(count_lines(log, "warning|the match doesn't start: "), 1u) << log.text();
  EXPECT_EQ(running().toast().shown_text().heading, "This match doesn't start");
  EXPECT_NE(running().toast().shown_text().reason, "");
}

// The replays tab lists two recordings that don't play: one named with its
// date and time, one without.
TEST_F(ScreensTest, RecordingsThatDontPlayAreToldOnceAndNeverLoadedTwice) {
  game.write_text("User/Games/2026-01-02 03.04.05 [Offline] Red, Blue.WAgame", "AW not a recording");
  game.write_text("User/Games/just a name.WAgame", std::string(3, '\0'));
  app = make(start_on_game());
  ASSERT_TRUE(app);
  running().route_page_action("tab:replays");
  turn();
  ASSERT_EQ(menu_of().page(), MenuPage::replays);
  const MenuPlace place = menu_of().place();
  LogCapture log;
  running().play_replay(2);
  running().play_replay(99);
  EXPECT_TRUE(menu());
  EXPECT_EQ(count_lines(log, "warning|"), 0u) << log.text();
  for (std::size_t row : {0u, 1u}) {
    SCOPED_TRACE(row);
    running().play_replay(row);
    ASSERT_TRUE(std::holds_alternative<LoadingScreen>(running().screen()));
    ASSERT_TRUE(turns_until([&] { return menu() != nullptr; }));
    EXPECT_EQ(menu_of().place(), place);
    ASSERT_TRUE(running().toast().shown());
    EXPECT_EQ(running().toast().shown_text().heading, "This replay doesn't play");
  }
  EXPECT_EQ(count_lines(log, "warning|just a name.WAgame doesn't play: "), 1u) << log.text();
  EXPECT_EQ(running().toast().shown_text().name, "just a name");
  // The last that failed shows its toast again at once, and loads nothing.
  running().play_replay(1);
  EXPECT_TRUE(menu());
  EXPECT_EQ(count_lines(log, "warning|just a name.WAgame doesn't play: "), 1u);
  running().play_replay(0);
  EXPECT_TRUE(std::holds_alternative<LoadingScreen>(running().screen()));
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; }));
  EXPECT_EQ(running().toast().shown_text().name, "Red, Blue (2026-01-02 03:04)");
}

TEST_F(ScreensTest, ARecordingNamedAtStartUpPlaysToItsEndThenTheReplaysTabShows) {
  auto recording = saved_round_recording(game.path());
  ASSERT_TRUE(recording);

  // The CPU draws the match in a small window: the test waits on the
  // recording's frames, not on drawing.
  auto made = start_on_game();
  made.settings.backend = startup::Backend::cpu;
  made.settings.width = 640;
  made.settings.height = 480;
  made.replay_match = std::move(*recording);
  LogCapture log;
  app = make(std::move(made));
  ASSERT_TRUE(app);
  ASSERT_TRUE(on_match());
  // The renderer changed while the recording plays: the match screen moves
  // its pictures to the GPU and back, and plays on.
  for (int i = 0; i < 5; ++i) turn();
  running().route_page_action("settings:renderer:vulkan");
  EXPECT_TRUE(log.has("info|the worlds drawn by SDL"));
  for (int i = 0; i < 5; ++i) turn();
  running().route_page_action("settings:renderer:cpu");
  EXPECT_TRUE(log.has("info|the worlds drawn by the CPU"));
  ASSERT_TRUE(on_match());
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; }));
  EXPECT_EQ(menu_of().page(), MenuPage::replays);
  EXPECT_FALSE(running().offline_match());
  EXPECT_EQ(recordings().size(), 1u) << "a recording played back saves nothing";
  EXPECT_EQ(count_lines(log, "info|the round is counted"), 0u);
  // The menu's scheme is built-in scheme 2 as the game folder gives it.
  const auto& builtins = running().builtin_schemes();
  ASSERT_TRUE(builtins.has_value());
  assets::SchemeInUse expected{kFirstBuiltinScheme, false, assets::SchemeBlock{}};
  expected.refresh_builtin(*builtins);
  EXPECT_NE(expected.block(), assets::SchemeBlock{});
  EXPECT_EQ(menu_of().choices().scheme.block(), expected.block());
}

// Two idle teams on a round of no round time and the shortest turns: the
// first turn's end ends the round.
TEST_F(ScreensTest, AnOfflineMatchIsCountedSavedSummedUpAndGoesOnToItsSecondRound) {
  app = make(start_on_game());
  ASSERT_TRUE(app);
  place_teams(2);
  for (int i = 0; i < 3; ++i) running().route_page_action("scheme:round-time:down");
  for (int i = 0; i < 3; ++i) running().route_page_action("scheme:turn-time:down");
  // On a library map, whose number each round draws anew.
  running().route_page_action("match:map-library");
  const auto& names = menu_of().maps().library_names;
  const auto mars = std::find(names.begin(), names.end(), "Mars");
  ASSERT_NE(mars, names.end());
  running().route_page_action("library:" + std::to_string(mars - names.begin()));
  ASSERT_EQ(menu_of().page(), MenuPage::match_setup);
  const MenuChoices before = menu_of().choices();
  LogCapture log;
  running().route_page_action("match:start");
  ASSERT_TRUE(std::holds_alternative<LoadingScreen>(running().screen()));
  ASSERT_TRUE(running().offline_match());
  ASSERT_TRUE(turns_until([&] { return on_match(); })) << log.text();
  EXPECT_TRUE(running().mouse_held());
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
  EXPECT_FALSE(running().mouse_held());
  EXPECT_EQ(count_lines(log, "info|round 1 of the offline match is over"), 1u) << log.text();
  ASSERT_EQ(recordings().size(), 1u);
  EXPECT_EQ(recordings()[0].string().find(" Round"), std::string::npos);
  // Match setup shows round 1's summary with the choices the match began
  // with.
  EXPECT_EQ(menu_of().page(), MenuPage::match_setup);
  EXPECT_EQ(menu_of().focused_id(ui()), "start-match");
  // The title line names the teams window, which the start button lies in.
  for (const auto& [name, value] : match_title_fields(MatchSetupWindow::teams)) {
    const auto* shown = ui().model_value(kMatchSectionsModel, name);
    ASSERT_NE(shown, nullptr) << name;
    EXPECT_EQ(*shown, value) << name;
  }
  ASSERT_TRUE(menu_of().match_setup().standings);
  EXPECT_EQ(menu_of().match_setup().standings->rounds, 1);
  EXPECT_EQ(menu_of().match_setup().roster, before.roster);
  EXPECT_EQ(menu_of().choices().scheme.block(), before.scheme.block());
  ASSERT_TRUE(running().offline_match());
  EXPECT_EQ(running().offline_match()->rounds, 1u);
  const auto seed = running().offline_match()->choices.map_seed;
  // Its map is the map round 2 is set up with, and its preview is built of it.
  EXPECT_EQ(menu_of().choices().map, running().offline_match()->choices.map);
  turn();
  ASSERT_TRUE(running().maps().target);
  EXPECT_EQ(running().maps().target->choice, running().offline_match()->choices.map);

  // Round 2 from the kept set-up, with the counted round's seed; the first
  // recording takes its first-round name.
  running().route_page_action("match:start");
  ASSERT_TRUE(running().loading_origin().next_round);
  EXPECT_EQ(running().offline_match()->choices.map_seed, seed);
  ASSERT_TRUE(turns_until([&] { return on_match(); })) << log.text();
  ASSERT_EQ(recordings().size(), 1u);
  EXPECT_NE(recordings()[0].string().find("Round 1]"), std::string::npos) << recordings()[0];
  // A quit during the round saves its recording before the run flag goes.
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  SDL_PushEvent(&quit);
  turn();
  EXPECT_FALSE(app->running());
  EXPECT_EQ(recordings().size(), 2u);
  EXPECT_TRUE(log.has("info|quit requested")) << log.text();
}

// The window's close during a live round asks as the match menu's quit
// does: no goes back to the menu's first page and the round plays on; a
// second close asks again, and yes quits. On the menu a close quits at
// once, as the menu's QUIT does.
TEST_F(ScreensTest, AWindowCloseDuringARoundAsksAndTheAnswerDecides) {
  LogCapture log;
  // The menu opens once the round's first turn is under way.
  ASSERT_NO_FATAL_FAILURE(start_round_in_turn(log));
  const SDL_WindowID window = SDL_GetWindowID(running().window().get());
  const auto close = [&] {
    SDL_Event event{};
    event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
    event.window.windowID = window;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    turn();
  };
  const auto press = [&](SDL_Scancode code) {
    push_key(window, code, true);
    push_key(window, code, false);
    turn();
  };
  const auto level = [&] { return shown_match().playing().engine.menu_level(); };
  close();
  ASSERT_TRUE(app->running());
  ASSERT_EQ(level(), 2);
  press(SDL_SCANCODE_N);
  EXPECT_EQ(level(), 1);
  press(SDL_SCANCODE_ESCAPE);
  EXPECT_EQ(level(), 0);
  for (int i = 0; i < 5; ++i) turn();
  EXPECT_TRUE(app->running());
  EXPECT_TRUE(recordings().empty());
  close();
  ASSERT_EQ(level(), 2);
  EXPECT_EQ(count_lines(log, "info|window close requested: the match asks whether to quit"), 2u) << log.text();
  press(SDL_SCANCODE_RETURN);  // on yes, where the question puts the pointer
  EXPECT_FALSE(app->running());
  EXPECT_EQ(recordings().size(), 1u);
  EXPECT_TRUE(log.has("info|the window closes on the match's yes")) << log.text();
}

// A quit (a signal's, as when the system stops the program) isn't asked
// about, even in a round's turn: the recording is saved and the program ends.
TEST_F(ScreensTest, AQuitDuringARoundsTurnEndsTheProgramAtOnce) {
  LogCapture log;
  ASSERT_NO_FATAL_FAILURE(start_round_in_turn(log));
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit)) << SDL_GetError();
  turn();
  EXPECT_FALSE(app->running()) << log.text();
  EXPECT_EQ(recordings().size(), 1u);
  EXPECT_FALSE(log.has("info|quit requested: the match asks whether to quit")) << log.text();
}

TEST_F(ScreensTest, AWindowCloseOnTheMenuQuitsAtOnce) {
  app = make(start_on_game());
  ASSERT_TRUE(app);
  LogCapture log;
  SDL_Event event{};
  event.type = SDL_EVENT_WINDOW_CLOSE_REQUESTED;
  event.window.windowID = SDL_GetWindowID(running().window().get());
  ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  turn();
  EXPECT_FALSE(app->running());
  EXPECT_TRUE(log.has("info|window close requested")) << log.text();
}

// A Space held as the round ends (the shot that ended it) repeats into the
// menu that follows, where START ROUND 2 has the focus: neither its repeats
// nor its release reach the page; a press after its release does.
TEST_F(ScreensTest, TheKeyHeldAsARoundEndsDoesntStartTheNext) {
  start_quick_round();
  if (HasFatalFailure()) return;
  LogCapture log;
  const SDL_WindowID window = SDL_GetWindowID(running().window().get());
  const auto space = [&](bool down, bool repeat) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.windowID = window;
    event.key.scancode = SDL_SCANCODE_SPACE;
    event.key.key = SDLK_SPACE;
    event.key.down = down;
    event.key.repeat = repeat;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    turn();
  };
  space(true, false);
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
  ASSERT_EQ(menu_of().focused_id(ui()), "start-match");
  for (int i = 0; i < 3; ++i) space(true, true);
  space(false, false);
  for (int i = 0; i < 5; ++i) turn();
  EXPECT_NE(menu(), nullptr) << "the held key started the next round";
  space(true, false);
  EXPECT_EQ(menu(), nullptr) << "a fresh press starts it";
  EXPECT_TRUE(running().loading_origin().next_round);
}

// Between rounds Match setup keeps the menu: the other tabs say why they
// don't open, once for each try, their toast off the button it names, as a
// tab chosen on the title line leaves it.
TEST_F(ScreensTest, BetweenRoundsTheOtherTabsSayWhyTheyWait) {
  start_quick_round();
  if (HasFatalFailure()) return;
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; }));
  for (const char* tab : {"replays", "settings"}) {
    SCOPED_TRACE(tab);
    ASSERT_TRUE(ui().focus("menu", std::string("tab-") + tab));
    running().route_page_action(std::string("tab:") + tab);
    turn();
    EXPECT_EQ(menu_of().page(), MenuPage::match_setup);
    EXPECT_EQ(running().toast().shown_text().heading, "The match goes on");
    EXPECT_EQ(running().toast().shown_text().reason, "End the match first: Esc, then END THE MATCH.");
    // The toast leaves the button it names in view.
    const auto toast = ui().element_border_box(kToastPage, kToastBox);
    const auto end_match = ui().element_border_box("menu", kEndMatchId);
    ASSERT_TRUE(toast && end_match);
    EXPECT_FALSE(rmlui::overlaps(*toast, *end_match)) << "the toast covers END THE MATCH";
    const auto chosen = ui().element_border_box("menu", std::string("tab-") + tab);
    ASSERT_TRUE(chosen);
    EXPECT_FALSE(rmlui::overlaps(*toast, *chosen)) << "the toast covers the tab";
  }
}

TEST_F(ScreensTest, ARecordingThatCantBeWrittenIsToldAndTheMatchIsCountedAllTheSame) {
  start_quick_round();
  if (HasFatalFailure()) return;
  LogCapture log;
  {
    const test::FileSizeLimit limit(16);
    ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
  }
  EXPECT_EQ(count_lines(log, "warning|the match's recording isn't saved: "), 1u) << log.text();
  EXPECT_EQ(running().toast().shown_text().heading, "The recording isn't saved");
  EXPECT_EQ(count_lines(log, "info|round 1 of the offline match is over"), 1u) << log.text();
  EXPECT_TRUE(recordings().empty()) << "a half-written file is left: " << recordings().front();
  ASSERT_TRUE(running().offline_match());
  EXPECT_FALSE(running().offline_match()->first_recording);

  // With room again, the next round's end saves the kept recording too.
  running().route_page_action("match:start");
  ASSERT_TRUE(turns_until([&] { return on_match(); })) << log.text();
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
  EXPECT_EQ(recordings().size(), 2u) << log.text();
  EXPECT_EQ(count_lines(log, "info|the round's recording is saved as "), 2u) << log.text();
}

// A recording still unsaved when the program stops is tried once more, then
// given up, and the player is told.
TEST_F(ScreensTest, ARecordingThatNeverSavesIsGivenUpWhenTheProgramStops) {
  start_quick_round();
  if (HasFatalFailure()) return;
  LogCapture log;
  const test::FileSizeLimit limit(16);
  ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
  EXPECT_EQ(count_lines(log, "warning|the match's recording isn't saved: "), 1u) << log.text();
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  SDL_PushEvent(&quit);
  turn();
  turn();
  EXPECT_TRUE(running().stopped());
  EXPECT_EQ(count_lines(log, "warning|a round's recording is given up: "), 1u) << log.text();
  EXPECT_EQ(running().toast().shown_text().heading, "A recording is given up");
  EXPECT_TRUE(recordings().empty());
}

// A hosted game on the local network of loopback: opened from the join
// page, it plays on the map the test gives it.
class OnlineScreensTest : public ScreensTest {
 protected:
  // The general options of a scheme block the hosted round changes.
  static constexpr std::size_t kSuddenDeathByte = 10;
  static constexpr std::size_t kRoundTimeByte = 23;
  static constexpr std::size_t kWinsByte = 24;

  /// The stand-in folder's built-in scheme 2, which a hosted game plays,
  /// made a quick round: turns and a round of seconds, worms of little
  /// health, and no sudden death, so that the round ends at its time with
  /// nobody at the keys; two wins take the match.
  void use_quick_hosted_scheme() {
    std::vector<std::uint8_t> body = standin::standin_scheme_body(2);
    const std::vector<std::uint8_t> quick = standin::scheme_body(216, 1);
    std::copy_n(quick.begin(), 36, body.begin());
    body[kRoundTimeByte] = static_cast<std::uint8_t>(-2);
    body[kSuddenDeathByte] = 0;
    body[kWinsByte] = 2;
    auto resources = standin::standin_scheme_resources();
    for (auto& resource : resources) {
      if (resource.id == standin::builtin_scheme_resource_id(2)) resource.data = standin::scheme_file(1, body);
    }
    game.write("WA.exe", standin::standin_exe(std::move(resources)));
  }

  /// The application's start on loopback: the local network's endpoints
  /// on 127.255.255.255 and every port 0.
  startup::AppStart start_online() {
    auto made = start_on_game();
    made.network.wormnet_host = "127.0.0.1";
    made.network.wormnat_host = "127.0.0.1";
    made.network.lan_endpoint = {0x7FFFFFFF, 0};
    made.network.lan_broadcast = {0x7FFFFFFF, 0};
    made.network.game_endpoint = {0x7F000001, 0};
    return made;
  }

  /// The application hosts a game on the local network from the join page
  /// and turns until it is open.
  void host_a_game(const LogCapture& log) {
    auto made = start_online();
    // The CPU draws the round's match: the test waits on the round, not on
    // drawing.
    made.settings.backend = startup::Backend::cpu;
    app = make(std::move(made));
    ASSERT_TRUE(app);
    running().route_page_action("game:join");
    running().route_page_action("join:host");
    running().route_page_action("host:open");
    ASSERT_EQ(menu_of().page(), MenuPage::lobby) << log.text();
    HostGame& host = running().host_game();
    ASSERT_TRUE(host.is_open()) << log.text();
    ASSERT_TRUE(turns_until([&] { return host.lobby()->sockets().state() == wormnet::OpeningState::open; }))
        << log.text();
    // The lobby takes teams once its host is set up.
    ASSERT_TRUE(turns_until([&] { return host.lobby()->host() != nullptr; })) << log.text();
  }

  /// The map library opened from the lobby picks the map of that name.
  void pick_library_map(std::string_view name) {
    running().route_page_action("match:map-library");
    ASSERT_EQ(menu_of().page(), MenuPage::map_library);
    const auto& names = menu_of().maps().library_names;
    const auto found = std::find(names.begin(), names.end(), name);
    ASSERT_NE(found, names.end()) << name;
    running().route_page_action("library:" + std::to_string(found - names.begin()));
    ASSERT_EQ(menu_of().page(), MenuPage::lobby);
  }

  /// The host's team: the saved team of that row, added through Add a team,
  /// the rows before it being in the lobby already.
  void add_saved_team(std::size_t row) {
    // The lobby's rows reach the menu in the turn.
    turn();
    running().route_page_action("match:add-team");
    ASSERT_EQ(menu_of().page(), MenuPage::add_team);
    EXPECT_EQ(menu_of().focused_id(ui()), "saved-" + std::to_string(row)) << "the first team the lobby lacks";
    running().route_page_action("saved:" + std::to_string(row));
  }
};

// The lobby's map editor gives the hosted game its own map, then the map
// library one without its picture, which can't be played: the round the
// host starts is taken at once and fails, the game hears why and closes, and the
// menu steps back from the lobby page.
TEST_F(OnlineScreensTest, AnOnlineRoundTheHostStartsIsTakenAndItsFailureClosesTheGame) {
  LogCapture log;
  host_a_game(log);
  if (HasFatalFailure()) return;
  HostGame& host = running().host_game();
  // The map editor opened from the lobby gives the hosted game its map.
  running().route_page_action("match:map-editor");
  ASSERT_EQ(menu_of().page(), MenuPage::map_editor);
  running().route_page_action("mapedit:use");
  ASSERT_EQ(menu_of().page(), MenuPage::lobby);
  ASSERT_TRUE(host.own_map() && menu_of().edited_lobby_map());
  EXPECT_EQ(*host.own_map(), *menu_of().edited_lobby_map());
  EXPECT_EQ(count_lines(log, "info|the game Worm's game plays on the host's own map seeded with "), 1u) << log.text();
  // The library's map then takes its place: one whose picture this folder
  // has lost.
  const std::string map(game::sorted_library_map_names().front());
  ASSERT_TRUE(std::filesystem::remove(game.path() / "Data" / "Image" / (map + ".img")));
  pick_library_map(map);
  EXPECT_EQ(host.map_name(), map);
  EXPECT_TRUE(log.has("info|the game Worm's game plays on the library's " + map)) << log.text();
  for (std::size_t row : {0u, 1u}) {
    add_saved_team(row);
    ASSERT_EQ(menu_of().page(), MenuPage::lobby) << log.text();
  }
  ASSERT_EQ(host.teams().size(), 2u);
  running().route_page_action("lobby:ready");
  ASSERT_TRUE(turns_until([&] { return host.lobby()->start_check().can_start; })) << log.text();
  running().route_page_action("lobby:start");

  ASSERT_TRUE(turns_until([&] { return !menu() || !host.is_open(); })) << log.text();
  ASSERT_TRUE(menu()) << log.text();
  EXPECT_TRUE(log.has("warning|the round doesn't start: the game's files don't set the round up")) << log.text();
  EXPECT_TRUE(log.has("info|the game Worm's game closed as its round couldn't be played: "
                      "The game's files don't set the round up"))
      << log.text();
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text(),
            (ToastText{"Your game closed", "Worm's game", "The game's files don't set the round up"}));
  EXPECT_NE(menu_of().page(), MenuPage::lobby);
  turn();
  EXPECT_EQ(count_lines(log, "warning|the round doesn't start: "), 1u) << "a failed round is tried once";
}

// A quit while the host's round still loads: the loaded round is taken at
// once and ended, so that the lobby game hears of it before it closes.
TEST_F(OnlineScreensTest, AQuitWhileTheOnlineRoundLoadsEndsTheRound) {
  LogCapture log;
  host_a_game(log);
  if (HasFatalFailure()) return;
  HostGame& host = running().host_game();
  pick_library_map("Mars");
  for (std::size_t row : {0u, 1u}) {
    add_saved_team(row);
    ASSERT_EQ(menu_of().page(), MenuPage::lobby) << log.text();
  }
  running().route_page_action("lobby:ready");
  ASSERT_TRUE(turns_until([&] { return host.lobby()->start_check().can_start; })) << log.text();
  running().route_page_action("lobby:start");
  ASSERT_TRUE(turns_until([&] { return std::holds_alternative<LoadingScreen>(running().screen()); })) << log.text();
  ASSERT_TRUE(running().loading_origin().online_round);
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  SDL_PushEvent(&quit);
  turn();
  EXPECT_FALSE(std::holds_alternative<LoadingScreen>(running().screen())) << log.text();
  EXPECT_TRUE(menu() != nullptr) << log.text();
  EXPECT_EQ(count_lines(log, "info|the round's recording is saved as "), 1u) << log.text();
  EXPECT_TRUE(log.has("info|a round of the game Worm's game didn't end")) << log.text();
  ASSERT_TRUE(turns_until([&] { return !app->running(); })) << log.text();
  EXPECT_TRUE(log.has("info|the game Worm's game closes")) << log.text();
}

// The application hosts; a joined game of the test's own, over loopback,
// plays the guest's side of the round in the same turns. Both go back to
// their lobby with the round counted. Only one interface can live, so the
// guest shows its lobby in the application's: each game's fields are read
// as that game showed them last.
TEST_F(OnlineScreensTest, AnOnlineRoundIsPlayedToItsEndByTheHostAndAJoinedGame) {
  use_quick_hosted_scheme();
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game.path()));
  ASSERT_TRUE(schemes);
  const auto teams = assets::read_team_file(game.path());
  ASSERT_TRUE(teams) << teams.error();
  LogCapture log;
  host_a_game(log);
  if (HasFatalFailure()) return;
  HostGame& host = running().host_game();
  // The lobby's new map: the host's own, seeded from the fixed random bits.
  running().route_page_action("lobby:map");
  running().route_page_action("map:new");
  ASSERT_TRUE(host.own_map());
  add_saved_team(0);
  ASSERT_EQ(menu_of().page(), MenuPage::lobby) << log.text();
  EXPECT_EQ(menu_of().focused_id(ui()), team_row_id(0));

  // The guest joins from a row as the join page lists the game.
  JoinedGame guest;
  ListedGame row;
  row.name = host.game_name();
  row.host = "Worm";
  row.local = true;
  row.address = "127.0.0.1";
  row.port = host.lobby()->sockets().port();
  ASSERT_FALSE(guest.join(row, "Guest", *schemes, 5, ui()));
  std::optional<game::Match> guest_match;
  controls::KeyState guest_keys;
  std::vector<ToastText> guest_toasts;
  // Each turn of the application the guest turns too, and plays its round
  // while it has one.
  const auto both = [&](const std::function<bool()>& done) {
    return turns_until([&] {
      if (auto told = guest.update(ui(), true, now_ms)) guest_toasts.push_back(*told);
      if (!guest_match && guest.round() != nullptr) {
        auto made = game::Match::online_round(guest.round()->description, game.path(), *schemes,
                                              controls::default_bindings());
        if (!made) ADD_FAILURE() << made.error();
        if (made) guest_match.emplace(std::move(*made));
      }
      if (guest_match) {
        guest_match->step(now_ms, guest_keys);
        if (guest_match->end().ended) {
          if (const auto counted = guest_match->count_online_round(3)) guest.round_over(*counted, ui());
          guest_match.reset();
        }
      }
      return done();
    });
  };
  ASSERT_TRUE(both([&] { return guest.lobby()->guest().state() == protocol::lobby::GuestState::lobby; }))
      << log.text();
  ASSERT_TRUE(guest.add_team(1, teams->teams[1], ui()));
  ASSERT_TRUE(both([&] { return host.teams().size() == 2 && guest.lobby()->guest().can_toggle_ready(); }))
      << log.text();
  guest.ready(ui());
  running().route_page_action("lobby:ready");
  ASSERT_TRUE(both([&] { return host.lobby()->start_check().can_start; })) << log.text();
  running().route_page_action("lobby:start");
  ASSERT_TRUE(both([&] { return on_match(); })) << log.text();
  // Escape opens the match's menu, and again closes it, as offline. The key
  // is held over a turn, as a player's is: the match takes a press at its
  // frame while the key is still down.
  const SDL_WindowID window = SDL_GetWindowID(running().window().get());
  const auto escape = [&] {
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
      event.key.windowID = window;
      event.key.scancode = SDL_SCANCODE_ESCAPE;
      event.key.key = SDLK_ESCAPE;
      event.key.down = down;
      ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
      turn();
    }
  };
  escape();
  EXPECT_EQ(shown_match().playing().engine.menu_level(), 1) << log.text();
  escape();
  EXPECT_EQ(shown_match().playing().engine.menu_level(), 0) << log.text();
  ASSERT_TRUE(both([&] { return menu() != nullptr && !guest_match && guest.between_rounds(); })) << log.text();

  EXPECT_EQ(menu_of().page(), MenuPage::lobby);
  EXPECT_TRUE(host.between_rounds());
  EXPECT_TRUE(log.has("info|a round of the game Worm's game is played")) << log.text();
  for (const LobbyGame* shown : {static_cast<const LobbyGame*>(&host), static_cast<const LobbyGame*>(&guest)}) {
    const auto title = shown->lobby_shown().find(kBannerTitleField);
    ASSERT_NE(title, shown->lobby_shown().end());
    EXPECT_EQ(std::get<std::string>(title->second), "Round 1 over");
  }
  EXPECT_TRUE(guest_toasts.empty()) << "the round's start ends no stay";
  EXPECT_EQ(count_lines(log, "info|out of the game"), 0u) << log.text();

  // Back in the lobby the host sends the guest away through the lobby's
  // question.
  ASSERT_TRUE(both([&] {
    running().route_page_action("lobby:back-to-lobby");
    return !host.between_rounds();
  })) << log.text();
  ASSERT_TRUE(both([&] { return menu_of().lobby().guest_names == std::vector<std::string>{"Guest"}; }))
      << log.text();
  running().route_page_action("lobby:ask-remove:Guest");
  EXPECT_EQ(menu_of().lobby().remove_question, "Guest");
  running().route_page_action("lobby:remove-player");
  EXPECT_TRUE(log.has("info|Guest is sent away from the game Worm's game")) << log.text();
  ASSERT_TRUE(both([&] { return !guest_toasts.empty(); })) << log.text();
  EXPECT_EQ(guest_toasts[0],
            (ToastText{"You're out of the game", host.game_name(), "The host removed you from the game."}));

  // The guest leaves; the host's game closes as the lobby page goes.
  guest.leave();
  running().route_page_action("lobby:cancel");
  ASSERT_TRUE(both([&] { return !host.alive() && guest.left_count() == 0; })) << log.text();
}

// The modern look without its lens pass: the first try warns, no later one
// tries again, and every switch still happens, in the classic way.
TEST_F(ScreensTest, ALensPassThatCantBeMadeWarnsOnceAndTheScreensStillSwitch) {
  drawing = false;
  auto recording = saved_round_recording(game.path());
  ASSERT_TRUE(recording);
  auto made = start_on_game();
  made.settings.modern_loading = true;
  made.sources.make_lens_pass = [](SDL_GPUDevice*, SDL_GPUTextureFormat) {
    return std::expected<gpu::LensPass, std::string>(std::unexpect, "no lens here");
  };
  made.replay_match = std::move(*recording);
  LogCapture log;
  app = make(std::move(made));
  ASSERT_TRUE(app);
  ASSERT_TRUE(on_match());
  bool entered = false;
  const auto watch = [&](const std::function<bool()>& done) {
    return turns_until([&] {
      entered = entered || running().match_entrance() || running().menu_entrance();
      return done();
    });
  };
  ASSERT_TRUE(watch([&] { return menu() != nullptr; })) << log.text();
  ASSERT_EQ(menu_of().page(), MenuPage::replays);
  turn();
  // The same recording again from the Replays page.
  running().play_replay(0);
  ASSERT_TRUE(std::holds_alternative<LoadingScreen>(running().screen())) << log.text();
  EXPECT_FALSE(std::get<LoadingScreen>(running().screen()).modern());
  wait_for_the_load();
  ASSERT_TRUE(watch([&] { return on_match(); })) << log.text();
  ASSERT_TRUE(watch([&] { return menu() != nullptr; })) << log.text();
  EXPECT_FALSE(entered);
  EXPECT_EQ(count_lines(log, "warning|matches load on WA's loading screen and fade out to black: no lens here"), 1u)
      << log.text();
  EXPECT_EQ(count_lines(log, "info|the match comes in the modern way"), 0u);
  EXPECT_EQ(count_lines(log, "info|the menu shows again on the replays tab"), 2u) << log.text();
}

// A recording's end with the modern look: the menu closes in over the
// match's last picture, unless the window is minimised as the match ends.
TEST_F(ScreensTest, AWindowMinimisedAtAMatchsEndGetsNoClosingIn) {
  drawing = false;
  const fs::path path = save_quick_round(game.path());
  for (const bool minimised_at_end : {false, true}) {
    SCOPED_TRACE(minimised_at_end ? "minimised" : "shown");
    auto recording = recording_match(game.path(), path);
    ASSERT_TRUE(recording);
    bool minimised = false;
    auto made = start_on_game();
    made.settings.modern_loading = true;
    made.sources.is_minimised = [&minimised](const sdl::Window&) { return minimised; };
    made.sources.wait_event = [](sdl::Gamepads& pads, std::optional<std::uint64_t>) { return sdl::poll_event(pads); };
    made.replay_match = std::move(*recording);
    LogCapture log;
    app = make(std::move(made));
    ASSERT_TRUE(app);
    ASSERT_TRUE(on_match());
    ASSERT_TRUE(turns_until([&] { return !on_match() || shown_match().end().ended; })) << log.text();
    ASSERT_TRUE(on_match()) << "the match is left in the turn after its end";
    minimised = minimised_at_end;
    turn();
    ASSERT_TRUE(menu()) << log.text();
    EXPECT_EQ(running().menu_entrance().has_value(), !minimised_at_end);
    EXPECT_EQ(count_lines(log, "warning|the menu shows without closing in"), 0u) << log.text();
    minimised = false;
    ASSERT_TRUE(turns_until([&] { return !running().menu_entrance(); }));
    EXPECT_TRUE(menu());
    app.reset();
  }
}

// A match of one round (no wins needed): its end counts the teams'
// statistics into the team file, unless another program wrote the file
// while the match played; then that file stays as it was written, and the
// teams are read from it again when next shown.
TEST_F(ScreensTest, TheMatchsEndCountsTheTeamsUnlessTheirFileChangedMeanwhile) {
  const fs::path team_path = game.path() / "User" / "Teams" / "WG.WGT";
  const auto statistics_sum = [&](std::size_t statistic) {
    auto file = assets::read_team_file(game.path());
    EXPECT_TRUE(file) << (file ? "" : file.error());
    std::int64_t sum = 0;
    if (file) {
      for (const auto& team : file->teams) sum += team.statistics[statistic].first;
    }
    return sum;
  };
  drawing = false;
  for (const bool changed : {false, true}) {
    SCOPED_TRACE(changed ? "changed meanwhile" : "unchanged");
    app = make(start_on_game());
    ASSERT_TRUE(app);
    place_teams(2);
    for (int i = 0; i < 3; ++i) running().route_page_action("scheme:round-time:down");
    for (int i = 0; i < 3; ++i) running().route_page_action("scheme:turn-time:down");
    // The wins step round their choices: down to none.
    for (int i = 0; i < 7 && assets::scheme_wins(menu_of().choices().scheme.block()) != 0; ++i) {
      running().route_page_action("scheme:wins:down");
    }
    ASSERT_EQ(assets::scheme_wins(menu_of().choices().scheme.block()), 0);
    const std::uint64_t reads = running().team_file_reads();
    const std::int64_t played = statistics_sum(assets::kWon) + statistics_sum(assets::kLost);
    LogCapture log;
    running().route_page_action("match:start");
    wait_for_the_load();
    ASSERT_TRUE(turns_until([&] { return on_match(); })) << log.text();
    std::string written;
    if (changed) {
      auto file = assets::read_team_file(game.path());
      ASSERT_TRUE(file) << file.error();
      auto data = file->data();
      data.teams[0].statistics[assets::kDrawn].first += 5;
      const auto bytes = assets::write_team_file_bytes(data);
      ASSERT_TRUE(bytes);
      written.assign(reinterpret_cast<const char*>(bytes->data()), bytes->size());
      game.write_text("User/Teams/WG.WGT", written);
    }
    ASSERT_TRUE(turns_until([&] { return menu() != nullptr; })) << log.text();
    EXPECT_EQ(count_lines(log, "info|round 1 of the offline match is over, and the match with it"), 1u)
        << log.text();
    EXPECT_FALSE(running().offline_match());
    if (!changed) {
      EXPECT_EQ(statistics_sum(assets::kWon) + statistics_sum(assets::kLost), played + 2);
      EXPECT_EQ(count_lines(log, "warning|the teams' statistics aren't saved"), 0u) << log.text();
      EXPECT_EQ(running().team_file_reads(), reads);
    } else {
      EXPECT_EQ(count_lines(log, "warning|the teams' statistics aren't saved: User\\Teams\\WG.WGT changed since it "
                                 "was read"),
                1u)
          << log.text();
      ASSERT_TRUE(running().toast().shown());
      EXPECT_EQ(running().toast().shown_text().heading, "The teams' statistics aren't saved");
      EXPECT_TRUE(log.has("info|User\\Teams\\WG.WGT is read again: the match's saved teams go")) << log.text();
      EXPECT_TRUE(pvr::test::read_text(team_path) == written) << "the other program's file was changed";
      running().show_saved_teams();
      EXPECT_EQ(running().team_file_reads(), reads + 1);
    }
    app.reset();
  }
}

// The chat line of a live match: open, it turns the window's text input on
// and the typed text reaches it; closed, the text input goes off.
TEST_F(ScreensTest, TheChatLineOfALiveMatchTakesTheWindowsTypedText) {
  app = make(start_on_game());
  ASSERT_TRUE(app);
  place_teams(2);
  LogCapture log;
  running().route_page_action("match:start");
  ASSERT_TRUE(turns_until([&] { return on_match(); })) << log.text();
  const SDL_WindowID window = SDL_GetWindowID(running().window().get());
  const auto push = [&](SDL_Event event) {
    event.window.windowID = window;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
  };
  SDL_Event focus{};
  focus.type = SDL_EVENT_WINDOW_FOCUS_GAINED;
  push(focus);
  turn();
  const auto press = [&](SDL_Scancode code) {
    for (const bool down : {true, false}) {
      push_key(window, code, down);
      turn();
    }
  };
  EXPECT_FALSE(running().text_input_on());
  const auto& line = [&]() -> const controls::ChatLine& {
    return *const_cast<game::Match&>(shown_match()).playing().live->input().chat_line();
  };
  press(SDL_SCANCODE_PAGEDOWN);  // opens the chat line
  ASSERT_TRUE(turns_until([&] { return running().text_input_on(); }, 50)) << log.text();
  EXPECT_TRUE(line().open);
  static const char kTyped[] = "hi";
  SDL_Event text{};
  text.type = SDL_EVENT_TEXT_INPUT;
  text.text.windowID = window;
  text.text.text = kTyped;
  push(text);
  EXPECT_TRUE(turns_until([&] { return line().text == "hi"; }, 50)) << line().text;
  press(SDL_SCANCODE_PAGEUP);  // closes it
  EXPECT_TRUE(turns_until([&] { return !running().text_input_on(); }, 50));
  EXPECT_FALSE(line().open);
  ASSERT_TRUE(on_match());
}

}  // namespace
}  // namespace pvr::app
