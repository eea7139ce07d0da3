/// @file pellivar_window_test.cpp The pellivar program as a player starts
/// it, on the virtual display with the GPU on Mesa's software Vulkan and
/// SDL's dummy audio, from a folder of its own that holds a fixture page and
/// the three fonts, on the stand-in game folder: its start-up lines in
/// order, its window's picture against a small golden of the page over the
/// menu's sky, the welcome page without a game folder, the scheme pages
/// reached by X key presses, a recording named on the command line, the
/// whole round trip of a match played by keys and watched again, and its end
/// on a quit and on a close request, and with its folder dialog open. Each test has an X server of its own.
///
/// The golden is the window's picture sampled at the centre of every 16 x 16
/// cell. Run with PVR_UPDATE_GOLDEN=1 to write it anew after a change of the
/// page or of how the program draws it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "main/window/x_window.h"
#include "tools/tool_run.h"
#include "filesystem/game_folder.h"
#include "standin/standin_folder.h"
#include "support/offline_round.h"
#include "support/built_paths.h"
#include "support/child_process.h"
#include "support/dialog_ways.h"
#include "support/private_x_server.h"
#include "support/progress_wait.h"
#include "support/temp_dir.h"
#include "support/window_manager.h"

namespace pvr::test {
namespace {

namespace fs = std::filesystem;

constexpr int kCell = 16;
constexpr int kTolerance = 6;
/// At most this share of the samples may differ, in percent: the clouds
/// drift and bob, and the sky's gradient moves with the first cloud's
/// height. The page's own rectangles are checked apart.
constexpr std::size_t kDriftingPercent = 10;

fs::path source_dir() {
  const char* root = std::getenv("PVR_SOURCE_DIR");
  return root != nullptr ? fs::path(root) : fs::path(".");
}

/// The picture sampled at the centres of its cells, as PPM bytes.
std::string sampled_ppm(const XPicture& picture) {
  const int columns = picture.width / kCell;
  const int rows = picture.height / kCell;
  std::string bytes = "P6\n" + std::to_string(columns) + " " + std::to_string(rows) + "\n255\n";
  for (int row = 0; row < rows; ++row) {
    for (int column = 0; column < columns; ++column) {
      const std::uint32_t pixel =
          picture.pixels[static_cast<std::size_t>(row * kCell + kCell / 2) * static_cast<std::size_t>(picture.width) +
                         static_cast<std::size_t>(column * kCell + kCell / 2)];
      bytes.push_back(static_cast<char>((pixel >> 16) & 0xFF));
      bytes.push_back(static_cast<char>((pixel >> 8) & 0xFF));
      bytes.push_back(static_cast<char>(pixel & 0xFF));
    }
  }
  return bytes;
}

/// Whether two sampled pictures agree within the tolerance (lavapipe's
/// edges) on all samples but a few: the menu's clouds drift across the sky
/// while the pictures are taken.
std::size_t differing_samples(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return a.size() + b.size();
  std::size_t differing = 0;
  for (std::size_t i = 0; i + 2 < a.size(); i += 3) {
    for (std::size_t channel = i; channel < i + 3; ++channel) {
      const int difference = static_cast<unsigned char>(a[channel]) - static_cast<unsigned char>(b[channel]);
      if (difference > kTolerance || difference < -kTolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing;
}

bool close_enough(const std::string& a, const std::string& b) {
  return a.size() == b.size() && differing_samples(a, b) * 100 <= a.size() / 3 * kDriftingPercent;
}

class PellivarWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The window's picture is taken from the screen: on an X server of the
    // test's own no other window lies over it.
    ASSERT_FALSE(x_server.name().empty()) << "Xvfb didn't start";
    setenv("DISPLAY", x_server.name().c_str(), 1);
    // The program reads its pages and fonts from its own folder: a link to
    // the built program in a folder of the test's own.
    const fs::path built = built_path("PVR_PELLIVAR_PROGRAM");
    std::error_code linked;
    fs::create_hard_link(built, program.path() / "pellivar", linked);
    if (linked) fs::copy_file(built, program.path() / "pellivar");
    fs::create_directories(program.path() / "pages");
    fs::copy_file(source_dir() / "tests" / "main" / "window" / "pages" / "game.rml",
                  program.path() / "pages" / "game.rml");
    fs::create_directories(program.path() / "fonts");
    for (const char* font : {"Nunito-Bold.ttf", "LilitaOne-Regular.ttf", "JetBrainsMono-Bold.ttf"}) {
      fs::copy_file(source_dir() / "fonts" / font, program.path() / "fonts" / font);
    }
    auto written = standin::write_standin_folder(game.path());
    ASSERT_TRUE(written.has_value()) << written.error();
  }

  fs::path log_path() const { return home.path() / "data" / "tandrel" / "pellivar" / "pellivar.log"; }
  std::string log() const { return read_text(log_path()); }
  /// Waits while the log grows until it holds the text: the program writes
  /// its log out about once a second.
  bool logged(const std::string& text) const {
    return wait_while_progress([&] { return log().find(text) != std::string::npos; }, [&] { return log().size(); });
  }

  /// The program's own pages in place of the fixture's.
  void use_program_pages() {
    for (const auto& entry : fs::directory_iterator(source_dir() / "pages")) {
      fs::copy_file(entry.path(), program.path() / "pages" / entry.path().filename(),
                    fs::copy_options::overwrite_existing);
    }
  }

  /// The way the program's boxes show; the test's own PATH when not set.
  std::optional<DialogWay> dialog_way;

  pid_t start(bool with_game_dir = true, const std::string& recording = {}) {
    const fs::path output = home.path() / "out.txt";
    const std::string path = dialog_way ? path_for(*dialog_way) : std::string();
    const std::string exe = (program.path() / "pellivar").string();
    const std::string game_dir = game.path().string();
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("HOME", home.path().c_str(), 1);
      setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
      unsetenv("SPDLOG_LEVEL");
      setenv("SDL_AUDIO_DRIVER", "dummy", 1);
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      if (dialog_way) setenv("PATH", path.c_str(), 1);
      freopen(output.c_str(), "w", stdout);
      freopen((output.string() + ".err").c_str(), "w", stderr);
      if (!recording.empty()) {
        execl(exe.c_str(), exe.c_str(), "--game-dir", game_dir.c_str(), recording.c_str(), static_cast<char*>(nullptr));
      } else if (with_game_dir) {
        execl(exe.c_str(), exe.c_str(), "--game-dir", game_dir.c_str(), static_cast<char*>(nullptr));
      } else {
        execl(exe.c_str(), exe.c_str(), static_cast<char*>(nullptr));
      }
      _exit(127);
    }
    return pid;
  }

  static int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

  /// Waits for the program's end while its log grows.
  std::optional<int> wait_for_end(pid_t pid) {
    std::optional<int> ended;
    const bool done = wait_while_progress(
        [&] {
          int status = 0;
          if (waitpid(pid, &status, WNOHANG) == pid) ended = exit_code_of(status);
          return ended.has_value();
        },
        [&] { return log().size(); });
    if (!done) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return ended;
  }

  /// Waits until the program's window shows a picture of more than one
  /// colour that stays the same over two looks but for the drifting clouds,
  /// and differs from the picture given, or the program ends.
  std::optional<XPicture> steady_picture(pid_t pid, const XPicture* other_than = nullptr) {
    std::optional<XPicture> last;
    std::optional<XPicture> steady;
    bool ended = false;
    eventually([&] {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return ended = true;
      auto now = x_window_picture("PELLIVAR", pid);
      if (!now || now->pixels.empty()) return false;
      // A window of one colour is the clear colour before the page's first
      // frame, not yet its picture.
      bool lit = false;
      for (auto pixel : now->pixels) lit = lit || pixel != now->pixels.front();
      const bool changed = other_than == nullptr || !close_enough(sampled_ppm(*other_than), sampled_ppm(*now));
      if (lit && changed && last && close_enough(sampled_ppm(*last), sampled_ppm(*now))) steady = std::move(now);
      else last = std::move(now);
      return steady.has_value();
    });
    EXPECT_FALSE(ended) << "the program ended before its window showed: " << log();
    return steady;
  }

  /// Presses a key in the program's window and waits for the picture it
  /// changes into.
  std::optional<XPicture> after_key(pid_t pid, const char* key, const XPicture& before) {
    EXPECT_TRUE(x_press_key("PELLIVAR", pid, key)) << key;
    return steady_picture(pid, &before);
  }

  /// The times the program's log says a key went up.
  std::size_t keys_up() const {
    const std::string text = log();
    std::size_t found = 0;
    for (auto at = text.find(" up\n"); at != std::string::npos; at = text.find(" up\n", at + 1)) ++found;
    return found;
  }

  /// After keys whose pictures on the way may differ from each other by no
  /// more than the clouds' drift: the window's picture once it looks like
  /// the golden. Writing the goldens anew has no golden to wait for: it
  /// waits until the log has `keys_up_at_least` keys gone up.
  std::optional<XPicture> picture_like(pid_t pid, const char* name, const XPicture& before,
                                       std::size_t keys_up_at_least) {
    if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
      EXPECT_TRUE(wait_while_progress([&] { return keys_up() >= keys_up_at_least; }, [&] { return log().size(); }))
          << log();
      return steady_picture(pid, &before);
    }
    const std::string golden = read_text(source_dir() / "tests" / "main" / "window" / "golden" / name);
    std::optional<XPicture> like;
    std::size_t differing = 0;
    eventually([&] {
      auto now = x_window_picture("PELLIVAR", pid);
      if (!now || now->pixels.empty()) return false;
      const std::string sampled = sampled_ppm(*now);
      differing = sampled.size() == golden.size() ? differing_samples(sampled, golden) : sampled.size();
      if (close_enough(sampled, golden)) like = std::move(now);
      return like.has_value();
    });
    EXPECT_TRUE(like) << "the window's picture stays " << differing << " samples away from " << name;
    return like;
  }

  /// The sampled picture against its golden (written anew with
  /// PVR_UPDATE_GOLDEN=1).
  static void expect_golden(const XPicture& picture, const char* name) {
    const std::string sampled = sampled_ppm(picture);
    const fs::path golden = source_dir() / "tests" / "main" / "window" / "golden" / name;
    if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) std::ofstream(golden, std::ios::binary) << sampled;
    EXPECT_TRUE(close_enough(sampled, read_text(golden))) << "the window's picture differs from " << golden;
  }

  void end(pid_t pid) {
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_for_end(pid), 0) << log();
  }

  /// The times the log holds the text.
  std::size_t count(const std::string& text) const {
    const std::string all = log();
    std::size_t found = 0;
    for (auto at = all.find(text); at != std::string::npos; at = all.find(text, at + 1)) ++found;
    return found;
  }
  /// Presses the keys one at a time, each once the program has logged it
  /// (a key's release is logged even where a page took its press).
  bool keys(pid_t pid, std::initializer_list<const char*> names) {
    for (const char* key : names) {
      const std::size_t before = count("] key ");
      if (!x_press_key("PELLIVAR", pid, key) ||
          !wait_while_progress([&] { return count("] key ") > before; }, [&] { return log().size(); })) {
        ADD_FAILURE() << key << "\n" << log();
        return false;
      }
    }
    return true;
  }
  /// The settings file the program wrote.
  /// Runs the body on a screen of 640 x 480 and on one of 1280 x 720, each
  /// of its own with openbox framing its windows; the fixture's screen is
  /// the display again after. Skips without openbox.
  void on_framed_screens(const std::function<void(int width, int height)>& body) {
    const std::string openbox = window_manager_program();
    if (openbox.empty()) GTEST_SKIP() << "no openbox to frame the window: scripts/setup.sh installs it";
    for (const auto& [width, height] : {std::pair{640, 480}, std::pair{1280, 720}}) {
      SCOPED_TRACE(std::to_string(width) + "x" + std::to_string(height) + " screen");
      PrivateXServer screen(width, height);
      ASSERT_FALSE(screen.name().empty()) << "Xvfb didn't start";
      setenv("DISPLAY", screen.name().c_str(), 1);
      ChildProcess manager(openbox, {"--sm-disable"});
      ASSERT_TRUE(manager.running()) << manager.output();
      ASSERT_TRUE(x_window_manager_frames()) << "openbox frames no window";
      fs::remove(log_path());
      body(width, height);
    }
    setenv("DISPLAY", x_server.name().c_str(), 1);
  }
  /// The program's whole frame, its title bar and borders too, lies on the
  /// screen; the frame, or none when the window has none.
  std::optional<XRect> expect_frame_on_screen(pid_t pid, int width, int height) {
    const auto frame = x_window_frame("PELLIVAR", pid);
    EXPECT_TRUE(frame.has_value());
    if (!frame) return std::nullopt;
    EXPECT_GE(frame->x, 0);
    EXPECT_GE(frame->y, 0);
    EXPECT_LE(frame->x + frame->width, width);
    EXPECT_LE(frame->y + frame->height, height);
    return frame;
  }
  std::string saved_settings() const { return read_text(home.path() / "data" / "tandrel" / "pellivar" / "settings.toml"); }
  void write_settings(const std::string& text) {
    const fs::path data = home.path() / "data" / "tandrel" / "pellivar";
    fs::create_directories(data);
    std::ofstream(data / "settings.toml") << text;
  }

  PrivateXServer x_server{1920, 1080};
  TempDir program;
  TempDir home;
  TempDir game;
};

TEST_F(PellivarWindow, ShowsItsPageOverTheSkyAndStopsOnAQuit) {
  const pid_t pid = start();
  auto picture = steady_picture(pid);
  if (!picture) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << log();
  }
  EXPECT_EQ(picture->width, 1280);
  EXPECT_EQ(picture->height, 720);
  const std::string sampled = sampled_ppm(*picture);
  const fs::path golden = source_dir() / "tests" / "main" / "window" / "golden" / "game_page.ppm";
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(golden, std::ios::binary) << sampled;
  }
  EXPECT_TRUE(close_enough(sampled, read_text(golden)))
      << "the window's picture differs from " << golden << " in " << differing_samples(sampled, read_text(golden))
      << " of " << sampled.size() / 3 << " samples";
  // The fixture page's two rectangles lie over the sky.
  const auto near = [&](int x, int y, std::uint32_t rgb) {
    const std::uint32_t pixel = picture->pixels[static_cast<std::size_t>(y * 1280 + x)];
    for (int shift : {16, 8, 0}) {
      const int difference = static_cast<int>((pixel >> shift) & 0xFF) - static_cast<int>((rgb >> shift) & 0xFF);
      if (std::abs(difference) > kTolerance) return false;
    }
    return true;
  };
  EXPECT_TRUE(near(224, 144, 0xe0a020));
  EXPECT_TRUE(near(880, 448, 0x30c060));
  // The menu's sky covers the clear colour (0.05, 0.08, 0.2) where the page
  // draws nothing.
  const std::uint32_t corner = picture->pixels[static_cast<std::size_t>(700 * 1280 + 20)];
  const bool clear_colour = std::abs(static_cast<int>((corner >> 16) & 0xFF) - 13) <= 2 &&
                            std::abs(static_cast<int>((corner >> 8) & 0xFF) - 20) <= 2 &&
                            std::abs(static_cast<int>(corner & 0xFF) - 51) <= 2;
  EXPECT_FALSE(clear_colour);

  // SDL turns the signal into a quit event.
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_end(pid), 0) << log();
  const std::string text = log();
  const std::vector<std::string> in_order = {
      "PELLIVAR on SDL [0-9]+\\.[0-9]+\\.[0-9]+, video driver x11", "window 1280x720, on screen .+",
      "GPU driver vulkan, debug layer off", "RmlUi [^,]+, [124]x MSAA", "quit requested", "stopped"};
  std::size_t from = 0;
  for (const auto& line : in_order) {
    std::smatch found;
    const std::string rest = text.substr(from);
    ASSERT_TRUE(std::regex_search(rest, found, std::regex("\\] " + line + "\n"))) << line << " in\n" << text;
    from += static_cast<std::size_t>(found.position(0) + found.length(0));
  }
}

// With a window manager the whole window, its title bar and borders too,
// lies on a screen the size of the window the settings ask for or smaller;
// the size saved in the settings stays as it was.
TEST_F(PellivarWindow, WithAWindowManagerItsWholeFrameLiesOnTheScreen) {
  const fs::path data = home.path() / "data" / "tandrel" / "pellivar";
  on_framed_screens([&](int width, int height) {
    fs::create_directories(data);
    std::ofstream(data / "settings.toml") << "[window]\nwidth = 1280\nheight = 720\n";
    const pid_t pid = start();
    const auto picture = steady_picture(pid);
    ASSERT_TRUE(picture.has_value()) << log();
    const auto frame = expect_frame_on_screen(pid, width, height);
    if (frame) {
      EXPECT_GT(frame->height, picture->height) << "the window manager drew no title bar";
    }
    end(pid);
    const std::string saved = read_text(data / "settings.toml");
    EXPECT_NE(saved.find("width = 1280\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("height = 720\n"), std::string::npos) << saved;
  });
}

TEST_F(PellivarWindow, ACloseRequestEndsTheProgram) {
  const pid_t pid = start();
  ASSERT_TRUE(steady_picture(pid).has_value()) << log();
  EXPECT_TRUE(x_close_window("PELLIVAR", pid));
  EXPECT_EQ(wait_for_end(pid), 0) << log();
  const std::string text = log();
  const auto close = text.find("] window close requested\n");
  const auto stopped = text.find("] stopped\n");
  ASSERT_NE(close, std::string::npos) << text;
  ASSERT_NE(stopped, std::string::npos) << text;
  EXPECT_LT(close, stopped);
}

TEST_F(PellivarWindow, MissingFontsOrPagesEndTheStartUpWithTheLoadersText) {
  // The error box waits for the player: it is closed once the log has told
  // the error. SDL shows it itself, or through zenity (a child of the
  // program, whose window names that child) where zenity is installed.
  const bool zenity = zenity_on_path(path_for(DialogWay::Zenity));
  std::vector<DialogWay> ways{DialogWay::Sdl};
  if (zenity) ways.push_back(DialogWay::Zenity);
  const auto fails_with = [&](const std::string& line) {
    for (const DialogWay way : ways) {
      fs::remove(log_path());
      dialog_way = way;
      const pid_t pid = start();
      const std::string wanted = "[error] " + line + "\n";
      EXPECT_TRUE(eventually([&] {
        if (log().find(wanted) == std::string::npos) return false;
        x_close_window("PELLIVAR", pid);
        int status = 0;
        return waitpid(pid, &status, WNOHANG) == pid && exit_code_of(status) == 1;
      })) << dialog_way_name(way) << "\n" << log();
    }
  };
  const fs::path font = program.path() / "fonts" / "Nunito-Bold.ttf";
  fs::remove(font);
  fails_with("no font in " + font.string());
  fs::copy_file(source_dir() / "fonts" / "Nunito-Bold.ttf", font);

  fs::remove_all(program.path() / "pages");
  fails_with("RmlUi can't read the page " + (program.path() / "pages" / "game.rml").string());
  // Nothing was written but the log.
  EXPECT_FALSE(fs::exists(home.path() / "data" / "tandrel" / "pellivar" / "settings.toml"));
  if (!zenity) GTEST_SKIP() << "the box through zenity: no zenity (scripts/setup.sh installs it)";
}

// SDL shows the folder dialog through zenity where it is installed: a
// process of its own, which must not stay on the screen once the program
// has gone. PgDn twice reaches the settings tab, whose first page opens on
// CHOOSE of the game's folder.
TEST_F(PellivarWindow, TheFolderDialogGoesWithTheProgram) {
  if (!zenity_on_path(path_for(DialogWay::Zenity))) GTEST_SKIP() << "no zenity: scripts/setup.sh installs it";
  // The dialog, orphaned, comes to the test, which can tell whether it ended.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
  use_program_pages();
  dialog_way = DialogWay::Zenity;
  const pid_t pid = start();
  ASSERT_TRUE(steady_picture(pid).has_value()) << log();
  // One key at a time, each once the program has logged the one before.
  const auto count = [&](const std::string& line) {
    const std::string text = log();
    std::size_t found = 0;
    for (std::size_t at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++found;
    return found;
  };
  for (const auto& [key, logged_as] : {std::pair{"Next", "] key PageDown up\n"}, std::pair{"Next", "] key PageDown up\n"},
                                       std::pair{"Return", "] key Return up\n"}}) {
    const std::size_t before = count(logged_as);
    EXPECT_TRUE(x_press_key("PELLIVAR", pid, key));
    EXPECT_TRUE(wait_while_progress([&] { return count(logged_as) > before; }, [&] { return log().size(); }))
        << key << "\n" << log();
  }
  pid_t dialog = 0;
  EXPECT_TRUE(wait_while_progress(
      [&] {
        for (const pid_t child : children_of(pid)) {
          if (process_name(child) == "zenity") dialog = child;
        }
        return dialog != 0;
      },
      [&] { return log().size(); }))
      << log();
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_for_end(pid), 0) << log();
  const bool dialog_ended = dialog == 0 || eventually([&] {
    const pid_t got = waitpid(dialog, nullptr, WNOHANG);
    return got == dialog || (got == -1 && errno == ECHILD);
  });
  if (!dialog_ended) {
    kill(dialog, SIGKILL);
    waitpid(dialog, nullptr, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  EXPECT_TRUE(dialog_ended) << "the folder dialog stays after the program";
}

// A window manager's full screen left with the pointer resting in the
// window: what lies under the pointer moves, and SDL tells the pointer's
// place again, unmoved. The focus stays on Full screen, where the keys put
// it: the next Enter takes the window back to full screen, and the renderer
// row that came under the pointer changes nothing.
TEST_F(PellivarWindow, AStillPointerMovesNoFocusWhenTheWindowLeavesFullScreen) {
  const std::string openbox = window_manager_program();
  if (openbox.empty()) GTEST_SKIP() << "no window manager: scripts/setup.sh installs openbox";
  use_program_pages();
  write_settings("[window]\nfullscreen = true\n");
  // The pointer rests in the screen's middle, in the window once it shows.
  const XServerHold held;
  ASSERT_TRUE(x_put_pointer("", 0, 960, 540));
  ChildProcess manager(openbox, {"--sm-disable"});
  // The window manager takes the screen before the window maps.
  ASSERT_TRUE(wait_while_progress([&] { return x_window_manager_running() || !manager.running(); },
                                  [&] { return manager.output().size(); }))
      << manager.output();
  ASSERT_TRUE(manager.running()) << manager.output();
  const pid_t pid = start();
  ASSERT_TRUE(steady_picture(pid)) << log();
  ASSERT_TRUE(logged("] window fullscreen\n")) << log();
  // The settings tab, its Display section, which opens on Full screen.
  ASSERT_TRUE(keys(pid, {"Next", "Next", "e", "Return"}));
  ASSERT_TRUE(logged("] window left fullscreen\n")) << log();
  ASSERT_TRUE(keys(pid, {"Return"}));
  EXPECT_TRUE(wait_while_progress(
      [&] { return count("] window fullscreen\n") >= 2 || count("] the worlds drawn by") > 0; },
      [&] { return log().size(); }))
      << log();
  EXPECT_EQ(count("] the worlds drawn by"), 0u) << log();
  EXPECT_EQ(count("] window fullscreen\n"), 2u) << log();
  end(pid);
}

// Full screen left by the settings, on a screen of the window's size and on
// a smaller one: the window manager gives the frame back where the window
// stood, and the whole frame, its title bar too, lies on the screen again.
TEST_F(PellivarWindow, LeavingFullScreenPutsTheWholeFrameOnTheScreen) {
  use_program_pages();
  on_framed_screens([&](int width, int height) {
    write_settings("[window]\nwidth = 1280\nheight = 720\nfullscreen = true\n");
    const pid_t pid = start();
    ASSERT_TRUE(steady_picture(pid)) << log();
    ASSERT_TRUE(logged("] window fullscreen\n")) << log();
    // The settings tab, its Display section, which opens on Full screen.
    ASSERT_TRUE(keys(pid, {"Next", "Next", "e", "Return"}));
    ASSERT_TRUE(logged("] window left fullscreen\n")) << log();
    expect_frame_on_screen(pid, width, height);
    end(pid);
  });
}

// Jump given Fire's Space on the Controls section by keys: Fire lost its
// key, and the swap gives it Jump's two keys before, Enter and Keypad Enter.
// The focus stays on Fire's row, so that Down reaches the row below it,
// Next worm, whose key Return then asks for.
TEST_F(PellivarWindow, TheSwapOnControlsGivesEveryKeyAndKeepsTheFocusOnTheRowItChanged) {
  use_program_pages();
  // The pointer stays off the window, where no page has a control.
  const XServerHold held;
  ASSERT_TRUE(x_put_pointer("", 0, -1, -1));
  const pid_t pid = start();
  ASSERT_TRUE(steady_picture(pid)) << log();
  // The settings tab; its fifth section, Controls, opens on Walk left's
  // keys; Down to Jump's, whose key becomes Space. Its gamepad cell, then
  // the swap the section offers beside them.
  ASSERT_TRUE(keys(pid, {"Next", "Next", "e", "e", "e", "e", "Down", "Down", "Down", "Down", "Return", "space"}));
  ASSERT_TRUE(logged("] Jump takes Space from Fire\n")) << log();
  ASSERT_TRUE(keys(pid, {"Right", "Right", "Return"}));
  ASSERT_TRUE(logged("] controls swapped: Fire takes Enter / Keypad Enter\n")) << log();
  ASSERT_TRUE(keys(pid, {"Down", "Return", "k"}));
  ASSERT_TRUE(logged("] controls changed\n")) << log();
  end(pid);
  // The file keeps every key given, and nothing was put back.
  const std::string saved = saved_settings();
  EXPECT_NE(saved.find("fire = \"Return, KpEnter, Gamepad.South\"\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("jump = \"Space, Gamepad.East\"\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("next_worm = \"K, Gamepad.LeftShoulder\"\n"), std::string::npos) << saved;
}

TEST_F(PellivarWindow, WithoutAGameFolderOrASteamCopyItOpensOnTheWelcomePage) {
  use_program_pages();
  const pid_t pid = start(false);
  auto picture = steady_picture(pid);
  if (!picture) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    FAIL() << log();
  }
  expect_golden(*picture, "welcome_page.ppm");
  EXPECT_TRUE(logged("] Steam has no copy of the game\n")) << log();
  end(pid);
}

// Match setup opens on ALL RULES here, so that the keys alone reach the
// scheme pages: Enter on the game page's PLAY ON THIS PC, Enter on ALL
// RULES, then e through the six groups of rules into the weapons page.
TEST_F(PellivarWindow, TheKeysWalkTheSchemeRulesIntoTheWeaponsPage) {
  use_program_pages();
  const fs::path match_setup = program.path() / "pages" / "match-setup.rml";
  std::string text = read_text(match_setup);
  const std::string focus = "open-focus=\"start-match\"";
  ASSERT_NE(text.find(focus), std::string::npos);
  text.replace(text.find(focus), focus.size(), "open-focus=\"all-rules\"");
  std::ofstream(match_setup, std::ios::binary) << text;

  const pid_t pid = start();
  auto picture = steady_picture(pid);
  ASSERT_TRUE(picture) << log();
  for (const char* key : {"Return", "Return"}) {
    picture = after_key(pid, key, *picture);
    ASSERT_TRUE(picture) << log();
  }
  expect_golden(*picture, "scheme_rules_page.ppm");
  // The six groups' pages differ from each other by little more than the
  // clouds do: the keys go at once and the weapons page is waited for. A
  // Shift between two presses of e keeps them from reading as a held key's
  // repeats.
  const std::size_t up_before = keys_up();
  for (int group = 1; group <= 6; ++group) {
    EXPECT_TRUE(x_press_key("PELLIVAR", pid, "e")) << group;
    EXPECT_TRUE(x_press_key("PELLIVAR", pid, "Shift_L")) << group;
  }
  picture = picture_like(pid, "scheme_weapons_page.ppm", *picture, up_before + 12);
  ASSERT_TRUE(picture) << log();
  expect_golden(*picture, "scheme_weapons_page.ppm");
  end(pid);
  // The whole log is written out by the end.
  EXPECT_EQ(log().find("the scheme's weapons show no icons"), std::string::npos) << log();
}

TEST_F(PellivarWindow, ARecordingOnTheCommandLinePlaysToItsEndThenTheReplaysTabShows) {
  use_program_pages();
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game.path()));
  ASSERT_TRUE(schemes);
  auto round = game::Match::offline(quick_round(offline_choices(*schemes, 5)), nullptr, 0, game.path(), *schemes,
                                    controls::default_bindings(), {});
  ASSERT_TRUE(round) << round.error();
  play_scripted(*round, 500);
  auto saved = round->save_recording();
  ASSERT_TRUE(saved && *saved);
  const auto path = match_engine::recording_path(filesystem::GameFolder(game.path()), (*saved)->file_name);
  ASSERT_TRUE(path);

  const pid_t pid = start(true, path->string());
  // The match logs nothing while it plays: its window's picture moves.
  const auto logged = [&](const std::string& line) {
    return wait_while_progress([&] { return log().find(line) != std::string::npos; },
                               [&] {
                                 auto now = x_window_picture("PELLIVAR", pid);
                                 return std::to_string(log().size()) + (now ? sampled_ppm(*now) : std::string());
                               });
  };
  ASSERT_TRUE(steady_picture(pid)) << log();
  ASSERT_TRUE(logged("] the recording ends")) << log();
  ASSERT_TRUE(logged("] the menu shows again on the replays tab")) << log();
  end(pid);
  EXPECT_EQ(log().find("the match isn't shown"), std::string::npos) << log();
}

// The round trip by the keys alone, in a 640 x 480 window: a match set up,
// its two rounds played, counted and recorded, the match ended by Escape,
// the last round's recording watched twice from the replays tab, and that
// recording played headless by pvr-replay to the live round's end step.
//
// The menu's focus follows the pointer, so the pointer stays on the
// window's last pixel, where no page has a control: it is put on the
// screen's last pixel, off the window, before the window shows, and moved
// there once the window is up. A match that holds the mouse gives it back
// where it was.
TEST_F(PellivarWindow, AMatchIsPlayedCountedRecordedAndWatchedAgainByTheKeysAlone) {
  use_program_pages();
  const fs::path data = home.path() / "data" / "tandrel" / "pellivar";
  fs::create_directories(data);
  std::ofstream(data / "settings.toml") << "[window]\nwidth = 640\nheight = 480\n";
  // The pointer stays where it is put only while the X server has a client.
  const XServerHold held;
  ASSERT_TRUE(x_put_pointer("", 0, -1, -1));
  // The next tests' windows find the pointer off them too.
  struct PointerOff {
    ~PointerOff() { x_put_pointer("", 0, -1, -1); }
  } pointer_off;
  const pid_t pid = start();
  auto picture = steady_picture(pid);
  ASSERT_TRUE(picture) << log();
  ASSERT_EQ(picture->width, 640);
  ASSERT_TRUE(x_put_pointer("PELLIVAR", pid, -1, -1));
  EXPECT_TRUE(logged("] the game folder is stand-in data (" + std::string(standin::kMarkerFile) + ")")) << log();
  // The menu's pictures differ by little more than the clouds' drift from
  // one focus to the next: each key is waited for in the log, which tells
  // every key the program took.
  const auto count = [&](const std::string& line) {
    const std::string text = log();
    std::size_t found = 0;
    for (auto at = text.find(line); at != std::string::npos; at = text.find(line, at + 1)) ++found;
    return found;
  };
  bool keys_taken = true;
  const auto keys = [&](std::initializer_list<const char*> names) {
    for (const char* key : names) {
      if (!keys_taken) return;
      const std::size_t before = count("] key ");
      keys_taken = x_press_key("PELLIVAR", pid, key) &&
                   wait_while_progress([&] { return count("] key ") > before; }, [&] { return log().size(); });
      EXPECT_TRUE(keys_taken) << key << "\n" << log();
    }
  };
  // The menu's lines come as its keys are taken; a match or a recording
  // logs little while it plays, and then its window's picture moves.
  const auto logged_times = [&](const std::string& line, std::size_t times) {
    return wait_while_progress([&] { return count(line) >= times; }, [&] { return log().size(); });
  };
  const auto played_until = [&](const std::string& line, std::size_t times) {
    return wait_while_progress([&] { return count(line) >= times; },
                               [&] {
                                 auto now = x_window_picture("PELLIVAR", pid);
                                 return std::to_string(log().size()) + (now ? sampled_ppm(*now) : std::string());
                               });
  };
  // The keys walk and fire as the round begins, then the round ends by the
  // game's rules. Keys typed while a round closes reach the menu that
  // follows it (there a Space would start the next round), so the keys are
  // few and each is waited for, and none may come after the menu is back.
  const auto play_round = [&](std::size_t round) {
    const std::string starts = "] the match starts\n";
    EXPECT_TRUE(logged_times(starts, round)) << log();
    keys({"Left", "Right", "space"});
    EXPECT_TRUE(played_until("] round " + std::to_string(round) + " of the offline match is over", 1)) << log();
    const std::string back = "] the menu shows again on the game tab\n";
    EXPECT_TRUE(logged_times(back, round)) << log();
    const std::string text = log();
    EXPECT_EQ(text.find("] key ", text.rfind(back)), std::string::npos) << text;
  };
  // PLAY ON THIS PC; Match setup opens on START THE GAME. E walks the
  // windows map, scheme, teams: the empty Teams window focuses ADD A TEAM.
  // Each team added is focused in its row, ADD A TEAM lying below it.
  keys({"Return", "e", "e", "e", "Return", "Return", "Down", "Return", "Return"});
  // The Scheme window's second and third options, the turn time and the
  // round time, stepped down to their shortest (the stand-in schemes end a
  // round when its time runs out); then three wins to take the match.
  keys({"e", "e", "Down", "Down", "Left", "Left", "Left", "Up", "Left", "Left", "Left"});
  keys({"Down", "Down", "Right"});
  // START THE GAME lies below the Teams window's two rows and ADD A TEAM.
  keys({"e", "Down", "Down", "Down", "Return"});
  ASSERT_TRUE(keys_taken);
  play_round(1);
  ASSERT_FALSE(HasFailure());
  EXPECT_EQ(log().find("the match's recording isn't saved"), std::string::npos) << log();
  const fs::path games = game.path() / "User" / "Games";
  const auto recordings = [&] {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(games)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  };
  ASSERT_EQ(recordings().size(), 1u);
  EXPECT_EQ(recordings()[0].find(" Round"), std::string::npos) << recordings()[0];
  // Match setup shows round 1's summary with START ROUND 2 focused: Enter
  // plays round 2, and the first round's recording takes its round's name.
  keys({"Return"});
  ASSERT_TRUE(keys_taken);
  play_round(2);
  ASSERT_FALSE(HasFailure());
  ASSERT_EQ(recordings().size(), 2u);
  EXPECT_NE(recordings()[0].find(" Round 1] "), std::string::npos) << recordings()[0];
  const std::string last = recordings()[1];
  EXPECT_NE(last.find(" Round 2] "), std::string::npos) << last;
  EXPECT_EQ(count("] round 2 of the offline match is over, and the match with it"), 0u) << log();
  // Round 2 was made from the kept set-up, with the counted round's seed.
  std::smatch seeds;
  const std::string so_far = log();
  ASSERT_TRUE(std::regex_search(so_far, seeds,
                                std::regex("\\] a match of 2 teams starts on the map seeded with ([0-9]+),[\\s\\S]*"
                                           "\\] round 2 of 2 teams starts on the map seeded with ([0-9]+),")))
      << so_far;
  EXPECT_EQ(seeds[1].str(), seeds[2].str());
  // Between rounds the first Esc goes to END THE MATCH and the second ends
  // the match: only then does Match setup let the menu go to the replays
  // tab, which lists the newest recording first and focuses it; Enter plays
  // it to its end.
  keys({"Escape", "Escape", "Next", "Return"});
  ASSERT_TRUE(keys_taken);
  ASSERT_TRUE(logged_times("] playing " + last + "\n", 1)) << log();
  ASSERT_TRUE(played_until("] the recording ends\n", 1)) << log();
  ASSERT_TRUE(logged_times("] the menu shows again on the replays tab\n", 1)) << log();
  // The menu is back on the recording's row: Enter plays it again, to its
  // end, and the menu comes back once more.
  keys({"Return"});
  ASSERT_TRUE(keys_taken);
  ASSERT_TRUE(played_until("] the menu shows again on the replays tab\n", 2)) << log();
  EXPECT_EQ(count("] playing " + last + "\n"), 2u) << log();
  EXPECT_EQ(log().find("doesn't play"), std::string::npos) << log();
  // The live round's end step: the last one logged before the recording
  // played.
  const std::string text = log();
  const std::string live = text.substr(0, text.find("] playing "));
  std::string end_step;
  const std::regex ended_at("\\] the round ended at step ([0-9]+)\n");
  for (std::sregex_iterator at(live.begin(), live.end(), ended_at), done; at != done; ++at) end_step = (*at)[1].str();
  end(pid);

  const auto replay = run_tool(built_path("PVR_REPLAY_PROGRAM"),
                               "'" + (games / last).string() + "' --game-dir '" + game.path().string() + "'");
  EXPECT_EQ(replay.exit_code, 0) << replay.output;
  EXPECT_EQ(replay.output.find("parted"), std::string::npos) << replay.output;
  EXPECT_NE(replay.output.find("the start checksum agrees"), std::string::npos) << replay.output;
  ASSERT_FALSE(end_step.empty()) << text;
  EXPECT_NE(replay.output.find("the round ended at step " + end_step + "\n"), std::string::npos)
      << end_step << "\n"
      << replay.output;
}

}  // namespace
}  // namespace pvr::test

