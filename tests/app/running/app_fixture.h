/// @file app_fixture.h The running application's tests' fixture: a base
/// folder of fixture pages and the program's three fonts, clocks and random
/// bits of the test's own, and the SDL dummy audio driver.
#pragma once

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

#include "app/app.h"
#include "app/running_app.h"
#include "sdl/basics.h"
#include "support/log_capture.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::app {

namespace fs = std::filesystem;
using pvr::test::LogCapture;
using pvr::test::TempDir;

inline fs::path source_dir() {
  const char* root = std::getenv("PVR_SOURCE_DIR");
  return root != nullptr ? fs::path(root) : fs::path(".");
}

/// A key going down or up in the window, as SDL reports a real one.
inline void push_key(SDL_WindowID window_id, SDL_Scancode scancode, bool down) {
  SDL_Event event{};
  event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
  event.key.windowID = window_id;
  event.key.scancode = scancode;
  event.key.key = SDL_GetKeyFromScancode(scancode, SDL_KMOD_NONE, false);
  event.key.down = down;
  ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
}

/// The pointer moved to the window's point and its left button pressed
/// and let go there, as SDL reports real ones.
inline void push_click(SDL_WindowID window_id, float x, float y) {
  SDL_Event motion{};
  motion.type = SDL_EVENT_MOUSE_MOTION;
  motion.motion.windowID = window_id;
  motion.motion.x = x;
  motion.motion.y = y;
  ASSERT_TRUE(SDL_PushEvent(&motion)) << SDL_GetError();
  for (const bool down : {true, false}) {
    SDL_Event button{};
    button.type = down ? SDL_EVENT_MOUSE_BUTTON_DOWN : SDL_EVENT_MOUSE_BUTTON_UP;
    button.button.windowID = window_id;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.down = down;
    button.button.x = x;
    button.button.y = y;
    ASSERT_TRUE(SDL_PushEvent(&button)) << SDL_GetError();
  }
}

/// A click in the middle of the element of the menu's page.
inline void push_click_on(const rmlui::UI& ui, SDL_WindowID window_id, std::string_view id) {
  const auto box = ui.element_box("menu", id);
  ASSERT_TRUE(box.has_value()) << id;
  push_click(window_id, static_cast<float>(box->x) + static_cast<float>(box->width) / 2.0f,
             static_cast<float>(box->y) + static_cast<float>(box->height) / 2.0f);
}

class RunningAppTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (std::getenv("DISPLAY") == nullptr) GTEST_SKIP() << "this test needs a display (the tests run under Xvfb)";
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    // The test's window is hidden and never has the focus.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    const fs::path pages = source_dir() / "tests" / "app" / "running" / "pages";
    for (const char* page : {"game.rml", "welcome.rml"}) {
      base.write_text(std::string("pages/") + page, pvr::test::read_text(pages / page));
    }
    for (const char* font : {"Nunito-Bold.ttf", "LilitaOne-Regular.ttf", "JetBrainsMono-Bold.ttf"}) {
      const fs::path from = source_dir() / "fonts" / font;
      ASSERT_TRUE(fs::exists(from)) << from << ": run scripts/setup.sh";
      fs::create_directories(base.path() / "fonts");
      fs::copy_file(from, base.path() / "fonts" / font);
    }
  }

  /// Every page of pages/, in place of the small ones the fixture starts with.
  void use_real_pages() {
    for (const auto& entry : fs::directory_iterator(source_dir() / "pages")) {
      base.write_text("pages/" + entry.path().filename().string(), pvr::test::read_text(entry.path()));
    }
  }

  startup::AppStart start() {
    startup::AppStart made;
    made.start_hidden = true;
    made.sources.base_folder = base.path();
    made.sources.random_bits = [] { return 0x12345678u; };
    made.sources.today = [] { return sdl::MonthDay{6, 15}; };
    made.sources.ticks_ms = [this] { return now_ms; };
    return made;
  }

  std::optional<App> make(startup::AppStart made) {
    auto app = App::create(std::move(made));
    EXPECT_TRUE(app.has_value()) << app.error();
    if (!app) return std::nullopt;
    return std::move(*app);
  }

  TempDir base;
  std::uint64_t now_ms = 1000;
};

/// The running application a test started; a test whose application
/// didn't start (its failure is reported where it was made) ends here with
/// a thrown error the test framework reports, never by reaching into an
/// application that isn't there.
inline RunningApp& running_of(std::optional<App>& app) {
  if (!app) throw std::runtime_error("the test's application didn't start");
  return app->running_app();
}

/// A running application on the program's own pages with a stand-in game
/// folder of its own in `game`.
class StandinAppTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    use_real_pages();
    pvr::test::write_standin_folder(game.path());
  }

  TempDir game;
};

/// Copies pages of the program's own folder "pages" beside the fixture pages.
inline void copy_program_pages(const TempDir& base, std::initializer_list<const char*> pages) {
  for (const char* page : pages) {
    base.write_text(std::string("pages/") + page, pvr::test::read_text(source_dir() / "pages" / page));
  }
}

/// The real settings pages, their style sheet and the toast.
inline void copy_settings_pages(const TempDir& base) {
  copy_program_pages(base, {"settings-general.rml", "settings-display.rml", "settings-match.rml", "settings-sound.rml",
                            "settings-controls.rml", "menu.rcss", "toast.rml"});
}

inline std::size_t count_lines(const LogCapture& log, std::string_view start) {
  std::size_t count = 0;
  for (const auto& line : log.lines()) count += line.rfind(start, 0) == 0 ? 1 : 0;
  return count;
}

}  // namespace pvr::app
