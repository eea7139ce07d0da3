// Start-up and the main loop, seen from outside: the program is run with its
// preference folder in a temporary HOME, as a player would start it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "support/built_paths.h"
#include "support/progress_wait.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using pvr::test::read_text;
using pvr::test::TempDir;

struct Outcome {
  int exit_code = -1;
  std::string output;
};

class PellivarRun : public ::testing::Test {
 protected:
  TempDir home;
  /// What XDG_DATA_HOME is set to; none: the "data" folder of HOME.
  std::optional<std::string> data_home;

  fs::path preferences() const { return home.path() / "data" / "tandrel" / "pellivar"; }
  std::string log() const { return read_text(preferences() / "pellivar.log"); }

  // Starts the program; with_display keeps DISPLAY (the virtual one), else
  // the program runs without a display, where the error box fails at once.
  pid_t start(std::vector<std::string> args, bool with_display, const fs::path& output) {
    const char* program = pvr::test::built_path("PVR_PELLIVAR_PROGRAM");
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("HOME", home.path().c_str(), 1);
      setenv("XDG_DATA_HOME", data_home.value_or((home.path() / "data").string()).c_str(), 1);
      unsetenv("SPDLOG_LEVEL");
      if (!with_display) unsetenv("DISPLAY");
      setenv("SDL_AUDIO_DRIVER", "dummy", 1);
      // Mesa and X11 keep memory past the leak check's reach.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      freopen(output.c_str(), "w", stdout);
      freopen((output.string() + ".err").c_str(), "w", stderr);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(program));
      for (auto& arg : args) argv.push_back(arg.data());
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    return pid;
  }

  static int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }
  static int wait_for(pid_t pid) {
    int status = 0;
    waitpid(pid, &status, 0);
    return exit_code_of(status);
  }

  Outcome run(std::vector<std::string> args) {
    const auto output = home.path() / "out.txt";
    Outcome result;
    result.exit_code = wait_for(start(std::move(args), false, output));
    result.output = read_text(output) + read_text(output.string() + ".err");
    return result;
  }
};

TEST_F(PellivarRun, VersionPrintsAndTouchesNothing) {
  auto result = run({"--version", "--wormnet", "h:6000"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output.rfind("pellivar 0.1.1", 0), 0u) << result.output;
  EXPECT_FALSE(fs::exists(home.path() / "data"));
}

TEST_F(PellivarRun, HelpPrintsTheUsageAndTheOptionsAndTouchesNothing) {
  auto result = run({"--help", "--wormnet", "h:6000"});
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(result.output.rfind("usage: pellivar [--game-dir DIR] [--wormnet HOST[:PORT]] [--wormnat HOST[:PORT]] "
                                "[FILE.WAgame], or pellivar --version\n",
                                0),
            0u)
      << result.output;
  for (const char* option : {"--game-dir DIR", "--wormnet HOST[:PORT]", "--wormnat HOST[:PORT]", "--version",
                             "--help", "--replay FILE.WAgame"}) {
    EXPECT_NE(result.output.find(std::string("\n  ") + option + " "), std::string::npos) << option;
  }
  EXPECT_FALSE(fs::exists(home.path() / "data"));
}

TEST_F(PellivarRun, ACommandLineErrorIsLoggedAfterTheStartUpLines) {
  auto result = run({"--nope"});
  EXPECT_EQ(result.exit_code, 1);
  const auto text = log();
  const auto log_line = text.find("log file ");
  const auto product = text.find("PELLIVAR 0.1.1");
  const auto settings = text.find("settings file " + (preferences() / "settings.toml").string());
  const auto error = text.find("[error] Option");
  ASSERT_NE(log_line, std::string::npos) << text;
  ASSERT_NE(product, std::string::npos) << text;
  ASSERT_NE(settings, std::string::npos) << text;
  ASSERT_NE(error, std::string::npos) << text;
  EXPECT_LT(log_line, product);
  EXPECT_LT(product, settings);
  EXPECT_LT(settings, error);
  EXPECT_NE(text.find("the command line is pellivar [--game-dir DIR]"), std::string::npos);
}

TEST_F(PellivarRun, AGameDirWithoutTheArchiveIsUsedWithAWarningAndSteamIsNotSearched) {
  TempDir game;
  // Without a display the application can't start: a fatal error that
  // leaves the settings unsaved.
  EXPECT_EQ(run({"--game-dir", game.path().string(), "--wormnet", "h:00080"}).exit_code, 1);
  EXPECT_FALSE(fs::exists(preferences() / "settings.toml"));
  const auto text = log();
  EXPECT_NE(text.find("game folder " + game.path().string()), std::string::npos) << text;
  EXPECT_NE(text.find("the game folder has no DATA\\Gfx\\Gfx.dir"), std::string::npos) << text;
  EXPECT_EQ(text.find("Steam"), std::string::npos) << text;
  EXPECT_NE(text.find("WormNET h:80, WormNAT2 wormnat.invalid:9301"), std::string::npos) << text;
}

TEST_F(PellivarRun, WithoutAGameFolderSteamIsSearchedAndARecordingIsNotPlayed) {
  run({"match.WAgame"});
  const auto text = log();
  EXPECT_NE(text.find("Steam has no copy of the game"), std::string::npos) << text;
  EXPECT_NE(text.find("no game folder"), std::string::npos) << text;
  EXPECT_NE(text.find("match.WAgame isn't played: there's no game folder"), std::string::npos) << text;
}

TEST_F(PellivarRun, ASettingsFileThatDoesNotReadIsKeptAsideAndTold) {
  const std::string typo = "[player]\nname = \"Ann\"\n[window]\nheight = 777x\n";
  home.write_text("data/tandrel/pellivar/settings.toml", typo);
  // Without a display the warning box fails at once, as the window does.
  EXPECT_EQ(run({}).exit_code, 1);
  EXPECT_EQ(read_text(preferences() / "settings.toml.bad"), typo);
  EXPECT_FALSE(fs::exists(preferences() / "settings.toml"));
  const auto text = log();
  EXPECT_NE(text.find("[warning] settings: the file that doesn't read is kept as " +
                      (preferences() / "settings.toml.bad").string()),
            std::string::npos)
      << text;
}

TEST_F(PellivarRun, AnEmptyXdgDataHomeCountsAsUnset) {
  data_home = "";
  // A broken library list in the Steam folder under ~/.local/share shows
  // that Steam is looked for there too.
  home.write_text(".local/share/Steam/steamapps/libraryfolders.vdf", "\"libraryfolders\" {");
  run({});
  const auto text = read_text(home.path() / ".local/share/tandrel/pellivar/pellivar.log");
  EXPECT_NE(text.find("Steam's libraryfolders.vdf: "), std::string::npos) << text;
}

TEST_F(PellivarRun, OpensItsWindowAndStopsInOrderWhenAskedToQuit) {
  if (std::getenv("DISPLAY") == nullptr) FAIL() << "this test needs a display (the tests run under Xvfb)";
  // Settings copied from another system name a GPU driver this one lacks:
  // SDL picks one instead, and the setting is cleared and saved.
  home.write_text("data/tandrel/pellivar/settings.toml",
                  "[window]\nwidth = 800\nheight = 600\ngpu_driver = \"direct3d12\"\nvsync = false\n");
  const auto output = home.path() / "window.txt";
  const pid_t pid = start({}, true, output);
  // The main loop's first turn saves the cleared setting: then the program
  // is asked to quit, as the desktop does when it is closed. The console's
  // lines show the start-up going on.
  const auto saved_cleared = [&] {
    return read_text(preferences() / "settings.toml").find("gpu_driver = \"\"") != std::string::npos;
  };
  std::optional<int> ended;
  const auto progressed = [&] { return read_text(output).size(); };
  EXPECT_TRUE(pvr::test::wait_while_progress(
      [&] {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) ended = exit_code_of(status);
        return ended || saved_cleared();
      },
      progressed))
      << read_text(output);
  if (!ended) {
    kill(pid, SIGTERM);
    ended = wait_for(pid);
  }
  EXPECT_EQ(ended, 0) << read_text(output) << read_text(output.string() + ".err");
  const auto text = log();
  const auto window = text.find("window 800x600, on screen ");
  const auto fallback = text.find("[warning] the GPU driver direct3d12 doesn't start, so SDL picks one: ");
  const auto driver = text.find("GPU driver vulkan, debug layer off");
  const auto stopped = text.find("stopped");
  ASSERT_NE(window, std::string::npos) << text;
  ASSERT_NE(fallback, std::string::npos) << text;
  ASSERT_NE(driver, std::string::npos) << text;
  ASSERT_NE(stopped, std::string::npos) << text;
  EXPECT_LT(window, fallback);
  EXPECT_LT(fallback, driver);
  EXPECT_LT(driver, stopped);
  const auto saved = read_text(preferences() / "settings.toml");
  EXPECT_NE(saved.find("gpu_driver = \"\""), std::string::npos) << saved;
}

}  // namespace
