/// @file game_folder_test.cpp The game folder in the running application:
/// WA.exe's built-in schemes read and told, a folder taken again or anew,
/// and the welcome page with a stand-in folder dialog whose thread answers
/// while the minimised window waits.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/running/app_fixture.h"
#include "app/settings_pages/folder_fixtures.h"
#include "assets/schemes/builtin_schemes.h"
#include "support/standin_folder.h"

namespace pvr::app {
namespace {

using test::Exe;

/// What the stand-in dialog answers: a folder, cancelled (empty list) or
/// failed (no list), from a thread of its own as the platform's does.
struct DialogAnswer {
  std::mutex mutex;
  std::optional<std::string> folder;
  bool fail = false;
  std::vector<std::thread> threads;
  std::vector<std::string> opened_at;
};
DialogAnswer& dialog() {
  static DialogAnswer answer;
  return answer;
}

void stand_in_dialog(void* user_data, SDL_Window*, const char* default_folder) {
  auto& answer = dialog();
  std::lock_guard lock(answer.mutex);
  answer.opened_at.emplace_back(default_folder);
  answer.threads.emplace_back([user_data, folder = answer.folder, fail = answer.fail] {
    if (fail) {
      SDL_SetError("the portal isn't there");
      sdl::on_folder_chosen(user_data, nullptr, 0);
      return;
    }
    const char* list[] = {folder ? folder->c_str() : nullptr, nullptr};
    sdl::on_folder_chosen(user_data, list, 0);
  });
}

class GameFolderAppTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    copy_program_pages(base, {"welcome.rml", "menu.rcss", "toast.rml"});
  }
  void TearDown() override {
    auto& answer = dialog();
    for (auto& thread : answer.threads) thread.join();
    answer.threads.clear();
    answer.opened_at.clear();
    answer.folder.reset();
    answer.fail = false;
    app.reset();
  }
  startup::AppStart welcome_start(std::optional<std::filesystem::path> steam) {
    auto made = start();
    made.steam_search = std::move(steam);
    made.sources.show_folder_dialog = stand_in_dialog;
    // The window is minimised: the turn waits without limit for the
    // dialog's wake-up.
    made.sources.is_minimised = [](const sdl::Window&) { return true; };
    return made;
  }
  RunningApp& running() { return running_of(app); }
  /// The player chooses a folder (or cancels) in the dialog; the turn waits
  /// for its answer.
  void choose(std::optional<std::filesystem::path> folder, bool fail = false) {
    {
      std::lock_guard lock(dialog().mutex);
      dialog().folder = folder ? std::optional<std::string>(folder->string()) : std::nullopt;
      dialog().fail = fail;
    }
    running().run_command(MenuCommand::choose_game_folder);
    // The answer is in and its wake-up queued before the waiting turn.
    for (auto& thread : dialog().threads) thread.join();
    dialog().threads.clear();
    running().handle_events();
  }
  std::string focused() { return running().ui().focused_id("menu"); }

  std::optional<App> app;
  TempDir folders;
};

TEST_F(GameFolderAppTest, WithoutASteamCopyThePageAsksForAFolderAndTakesAUsableOne) {
  app = make(welcome_start(std::optional<std::filesystem::path>{}));
  ASSERT_TRUE(app);
  EXPECT_EQ(focused(), "choose-folder");
  ASSERT_TRUE(running().welcome());
  EXPECT_FALSE(running().welcome()->folder);

  // A folder with graphics but no WA.exe becomes the page's candidate.
  const auto graphics = test::game_folder(folders, "Graphics", true, Exe::none);
  LogCapture log;
  choose(graphics);
  EXPECT_TRUE(log.has("info|" + graphics.string() + " can't be the game folder")) << log.text();
  ASSERT_TRUE(running().welcome());
  EXPECT_EQ(running().welcome()->source, 1);
  EXPECT_EQ(running().welcome()->folder, graphics);
  EXPECT_TRUE(running().game_folder().empty());
  EXPECT_EQ(focused(), "choose-folder");

  // The dialog opens on the candidate; a usable folder is taken at once.
  const auto whole = test::game_folder(folders, "Whole", true, Exe::whole, 1);
  choose(whole);
  EXPECT_EQ(dialog().opened_at.back(), graphics.string());
  EXPECT_TRUE(log.has("info|game folder " + whole.string())) << log.text();
  EXPECT_TRUE(log.has("info|the built-in schemes are WA.exe 3.8.1.0's")) << log.text();
  EXPECT_FALSE(running().welcome());
  EXPECT_EQ(running().game_folder(), whole);
  EXPECT_EQ(running().settings().game_folder, whole);
  EXPECT_EQ(std::get<MenuScreen>(running().screen()).page(), MenuPage::game);
  EXPECT_TRUE(running().take_settings_changed());
  ASSERT_TRUE(running().builtin_schemes().has_value());
  // The menu made anew plays with the folder's built-in scheme.
  EXPECT_EQ(std::get<MenuScreen>(running().screen()).schemes().scheme.block(),
            assets::builtin_scheme_block(*running().builtin_schemes(), 2));
}

TEST_F(GameFolderAppTest, AUsableSteamFolderStaysOfferedAndIsUsedByItsButton) {
  const auto steam = test::game_folder(folders, "Steam", true, Exe::whole, 1);
  app = make(welcome_start(steam));
  ASSERT_TRUE(app);
  EXPECT_EQ(focused(), "use-folder");
  const auto empty = test::game_folder(folders, "Empty", false, Exe::none);
  choose(empty);
  ASSERT_TRUE(running().welcome());
  EXPECT_EQ(running().welcome()->folder, steam);
  ASSERT_TRUE(running().welcome()->missed);
  EXPECT_EQ(running().welcome()->missed->path, empty);
  running().route_page_action("welcome:use-folder");
  EXPECT_FALSE(running().welcome());
  EXPECT_EQ(running().game_folder(), steam);
  EXPECT_EQ(std::get<MenuScreen>(running().screen()).page(), MenuPage::game);
}

TEST_F(GameFolderAppTest, ACancelledOrFailedDialogKeepsTheFolder) {
  app = make(welcome_start(std::optional<std::filesystem::path>{}));
  ASSERT_TRUE(app);
  LogCapture log;
  choose(std::nullopt);
  EXPECT_TRUE(log.has("info|game folder kept")) << log.text();
  choose(std::nullopt, true);
  EXPECT_TRUE(log.has("error|no folder dialog: the portal isn't there")) << log.text();
  EXPECT_TRUE(running().game_folder().empty());
  ASSERT_TRUE(running().welcome());
  EXPECT_FALSE(running().welcome()->folder);
}

// The platform's dialog closed by Cancel or Escape may answer with an empty
// path, as its zenity driver does: the folder, the settings and the menu's
// art stay as they were, on the welcome page and on the settings' folder.
// Where no folder dialog can open, the page says so and takes a typed path
// instead, checked as a chosen folder is.
TEST_F(GameFolderAppTest, WithoutADialogThePathIsTyped) {
  app = make(welcome_start(std::optional<std::filesystem::path>{}));
  ASSERT_TRUE(app);
  const auto type_folder = [&] {
    const auto* value = running().ui().model_value("settings", "type_folder");
    return value != nullptr && std::get<bool>(*value);
  };
  EXPECT_FALSE(type_folder());
  choose(std::nullopt, true);
  EXPECT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text().heading, "No folder dialog opens");
  EXPECT_TRUE(type_folder());
  EXPECT_EQ(focused(), "welcome-folder-path");

  struct Case {
    std::string typed;
    std::string reason;
  };
  const auto graphics = test::game_folder(folders, "Graphics", true, Exe::none);
  for (const Case& c : std::vector<Case>{
           {"Games/Vizid", "Type the folder's whole path, from the top folder down"},
           {(folders.path() / "Nowhere").string(), "There is no folder of that path"},
       }) {
    running().route_page_action("settings:folder-path:" + c.typed);
    EXPECT_EQ(running().toast().shown_text().heading, "This folder isn't taken") << c.typed;
    EXPECT_EQ(running().toast().shown_text().reason, c.reason) << c.typed;
    EXPECT_FALSE(running().welcome()->folder) << c.typed;
  }
  // A folder that is there is checked as the dialog's answer is: this one
  // becomes the page's candidate, a usable one the game folder.
  running().route_page_action("settings:folder-path: " + graphics.string() + " ");
  ASSERT_TRUE(running().welcome());
  EXPECT_EQ(running().welcome()->folder, graphics);
  const auto whole = test::game_folder(folders, "Whole", true, Exe::whole, 1);
  running().route_page_action("settings:folder-path:" + whole.string());
  EXPECT_FALSE(running().welcome());
  EXPECT_EQ(running().game_folder(), whole);
}

TEST_F(GameFolderAppTest, ADialogAnsweringAnEmptyPathKeepsTheFolder) {
  app = make(welcome_start(std::optional<std::filesystem::path>{}));
  ASSERT_TRUE(app);
  LogCapture log;
  choose(std::filesystem::path());
  EXPECT_TRUE(log.has("info|game folder kept")) << log.text();
  ASSERT_TRUE(running().welcome());
  EXPECT_FALSE(running().welcome()->folder);
  EXPECT_FALSE(running().welcome()->missed);
  app.reset();

  test::write_standin_folder(folders.path() / "Game");
  auto made = welcome_start(std::nullopt);
  made.steam_search.reset();
  made.game_folder = folders.path() / "Game";
  made.settings.game_folder = made.game_folder;
  app = make(std::move(made));
  ASSERT_TRUE(app);
  ASSERT_FALSE(running().welcome());
  running().take_settings_changed();
  choose(std::filesystem::path());
  EXPECT_EQ(running().game_folder(), folders.path() / "Game");
  EXPECT_EQ(running().settings().game_folder, folders.path() / "Game");
  EXPECT_FALSE(running().take_settings_changed());
  EXPECT_FALSE(log.has("info|game folder \n")) << log.text();
  EXPECT_TRUE(std::get<MenuScreen>(running().screen()).backdrop().sky().has_value());
}

TEST_F(GameFolderAppTest, TheSameFolderAgainIsStillWrittenAndItsSchemesTold) {
  const auto whole = test::game_folder(folders, "Whole", true, Exe::whole);
  auto made = start();
  made.game_folder = whole;
  made.settings.game_folder = whole;
  app = make(std::move(made));
  ASSERT_TRUE(app);
  running().take_settings_changed();
  LogCapture log;
  running().set_game_folder(whole);
  EXPECT_TRUE(log.has("info|game folder " + whole.string()));
  EXPECT_TRUE(running().take_settings_changed());
  // The schemes of a folder already read aren't read again; the sky and the
  // stage are made again (this folder has neither).
  EXPECT_FALSE(log.has("info|the built-in schemes are WA.exe 3.8.1.0's")) << log.text();
  EXPECT_EQ(count_lines(log, "warning|the menu has no sky: "), 1u) << log.text();
  EXPECT_EQ(count_lines(log, "warning|the menu has no stage: "), 1u) << log.text();

  const auto schemeless = test::game_folder(folders, "Schemeless", true, Exe::no_schemes);
  running().set_game_folder(schemeless);
  EXPECT_TRUE(log.has("warning|the built-in schemes of WA.exe 3.8.1.0 don't read: The game folder's WA.exe holds no "
                      "built-in schemes: PELLIVAR needs Vizid Ezezaridev 3.8.1's WA.exe."))
      << log.text();
  EXPECT_FALSE(running().builtin_schemes().has_value());
  EXPECT_EQ(running().settings().game_folder, schemeless);
}

// No folder in the settings: the sky is the one of the folder Steam's
// library files gave, and the page's name field shows how to keep a name
// while it has the focus.
TEST_F(GameFolderAppTest, TheWelcomePageHasTheFoundFoldersSkyAndTellsTheNameFieldsKey) {
  test::write_standin_folder(folders.path() / "Steam");
  auto made = start();
  made.steam_search = folders.path() / "Steam";
  app = make(std::move(made));
  ASSERT_TRUE(app);
  const auto& menu = std::get<MenuScreen>(running().screen());
  ASSERT_EQ(menu.page(), MenuPage::welcome);
  EXPECT_TRUE(menu.backdrop().sky().has_value());
  const auto typing = [&] {
    running().handle_events();
    const auto* value = running().ui().model_value("welcome", "typing");
    return value != nullptr && std::get<bool>(*value);
  };
  EXPECT_FALSE(typing());
  ASSERT_TRUE(running().ui().focus("menu", "welcome-name"));
  EXPECT_TRUE(typing());
  ASSERT_TRUE(running().ui().focus("menu", "choose-folder"));
  EXPECT_FALSE(typing());
}

TEST(ReadGameExeTest, EachKindOfWaExe) {
  TempDir folders;
  LogCapture log;
  const auto none = read_game_exe(test::game_folder(folders, "None", true, Exe::none));
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().kind, assets::BuiltinSchemesErrorKind::no_wa_exe);
  EXPECT_EQ(read_game_exe("").error().kind, assets::BuiltinSchemesErrorKind::no_wa_exe);
  EXPECT_EQ(log.text(), "");
  const auto broken = read_game_exe(test::game_folder(folders, "Broken", true, Exe::not_a_program));
  ASSERT_FALSE(broken);
  EXPECT_TRUE(log.has("warning|the built-in schemes of a WA.exe whose version doesn't read don't read: The game "
                      "folder's WA.exe doesn't read as a program, so its built-in schemes don't either."))
      << log.text();
  ASSERT_TRUE(read_game_exe(test::game_folder(folders, "Whole", true, Exe::whole)));
  EXPECT_TRUE(log.has("info|the built-in schemes are WA.exe 3.8.1.0's"));
  // A folder holding a folder named WA.exe has no WA.exe to read.
  folders.make_folder("Odd/WA.exe");
  EXPECT_EQ(read_game_exe(folders.path() / "Odd").error().kind, assets::BuiltinSchemesErrorKind::no_wa_exe);
}

}  // namespace
}  // namespace pvr::app
