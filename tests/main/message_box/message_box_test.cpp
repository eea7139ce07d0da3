/// @file message_box_test.cpp The start-up's message boxes seen from outside:
/// the program runs on a private X server that the test starts and stops,
/// with a 1024-pixel screen; the box is found among the server's windows,
/// and the server (or the program) goes away under it. Each case runs with
/// zenity on the program's PATH, through which SDL then shows the box, and
/// without it, where SDL shows its own.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "support/built_paths.h"
#include "support/dialog_ways.h"
#include "support/private_x_server.h"
#include "support/progress_wait.h"
#include "support/temp_dir.h"
#include "x_windows.h"

namespace {

namespace fs = std::filesystem;
using pvr::test::children_of;
using pvr::test::DialogWay;
using pvr::test::PrivateXServer;
using pvr::test::read_text;
using pvr::test::TempDir;

constexpr int kScreenWidth = 1024;

int exit_code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }

enum class GoesAway { Display, Program };

struct BoxCase {
  const char* name;
  std::vector<std::string> args;
  bool broken_settings;
  GoesAway goes_away;
  int exit_code;
};

void PrintTo(const BoxCase& c, std::ostream* out) { *out << c.name; }

class MessageBox : public ::testing::TestWithParam<std::tuple<BoxCase, DialogWay>> {
 protected:
  // A box's child that outlives the program comes to the test, which can
  // then tell whether it ended and reap it.
  static void SetUpTestSuite() { prctl(PR_SET_CHILD_SUBREAPER, 1); }

  TempDir home;

  const char* program = pvr::test::built_path("PVR_PELLIVAR_PROGRAM");

  pid_t start(const std::string& display, const std::vector<std::string>& args, DialogWay way) {
    const auto output = home.path() / "out.txt";
    const std::string path = pvr::test::path_for(way);
    const pid_t pid = fork();
    if (pid == 0) {
      setenv("HOME", home.path().c_str(), 1);
      setenv("XDG_DATA_HOME", (home.path() / "data").c_str(), 1);
      setenv("DISPLAY", display.c_str(), 1);
      setenv("PATH", path.c_str(), 1);
      unsetenv("WAYLAND_DISPLAY");
      unsetenv("SPDLOG_LEVEL");
      setenv("SDL_AUDIO_DRIVER", "dummy", 1);
      // Mesa and X11 keep memory past the leak check's reach.
      setenv("ASAN_OPTIONS", "detect_leaks=0", 1);
      freopen(output.c_str(), "w", stdout);
      freopen((output.string() + ".err").c_str(), "w", stderr);
      std::vector<char*> argv{const_cast<char*>(program)};
      for (const auto& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
      argv.push_back(nullptr);
      execv(program, argv.data());
      _exit(127);
    }
    return pid;
  }

  std::string output() const {
    return read_text(home.path() / "out.txt") + read_text(home.path() / "out.txt.err");
  }
};

TEST_P(MessageBox, FitsTheScreenAndLeavesNoProcessWhenItsDisplayOrProgramGoesAway) {
  const BoxCase& c = std::get<0>(GetParam());
  const DialogWay way = std::get<1>(GetParam());
  if (way == DialogWay::Zenity && !pvr::test::zenity_on_path(pvr::test::path_for(way))) {
    GTEST_SKIP() << "no zenity: scripts/setup.sh installs it";
  }
  if (c.broken_settings) home.write_text("data/tandrel/pellivar/settings.toml", "[window]\nheight = 777x\n");
  PrivateXServer server(kScreenWidth, 768);
  ASSERT_FALSE(server.name().empty()) << "Xvfb didn't start";
  const pid_t program = start(server.name(), c.args, way);
  std::optional<int> exit_code;
  const auto reaped = [&] {
    int status = 0;
    if (!exit_code && waitpid(program, &status, WNOHANG) == program) exit_code = exit_code_of(status);
    return exit_code.has_value();
  };

  // The box is shown by a child of the program (zenity, or a copy of the
  // program for SDL's own box); whatever fails, neither is left running.
  std::vector<pid_t> box_children;
  const auto end_all = [&] {
    for (const pid_t pid : box_children) kill(pid, SIGKILL);
    if (!reaped()) kill(program, SIGKILL);
    if (!exit_code) waitpid(program, nullptr, 0);
    for (const pid_t pid : box_children) waitpid(pid, nullptr, 0);
  };
  std::optional<pvr::test::WindowPlace> box;
  {
    const pvr::test::XWindows windows(server.name());
    if (windows.connected()) {
      EXPECT_TRUE(pvr::test::eventually([&] { return (box = windows.find("PELLIVAR")) || reaped(); }));
    }
  }
  if (box) box_children = children_of(program);
  if (!box || box_children.size() != 1) {
    end_all();
    FAIL() << "no box shown by one child of the program\n" << output();
  }
  // The way asked for: zenity, or SDL's own box in a copy of the program.
  EXPECT_EQ(pvr::test::process_name(box_children.front()),
            way == DialogWay::Zenity ? "zenity" : fs::path(MessageBox::program).filename().string().substr(0, 15));
  EXPECT_GE(box->x, 0);
  EXPECT_LE(box->x + box->width, kScreenWidth) << "the box is " << box->width << " pixels wide";

  if (c.goes_away == GoesAway::Display) {
    server.stop();
  } else {
    kill(program, SIGTERM);
  }
  // Once the program is reaped, its child is either gone or the test's.
  const pid_t child = box_children.front();
  const auto child_ended = [&] {
    const pid_t got = waitpid(child, nullptr, WNOHANG);
    return got == child || (got == -1 && errno == ECHILD);
  };
  const bool ended = pvr::test::wait_while_progress([&] { return reaped() && child_ended(); },
                                                    [&] { return output().size(); });
  if (!ended) end_all();
  EXPECT_TRUE(ended) << "the program or its box is left hanging\n" << output();
  EXPECT_EQ(exit_code, c.exit_code) << output();
}

INSTANTIATE_TEST_SUITE_P(
    StartUp, MessageBox,
    ::testing::Combine(
        ::testing::Values(BoxCase{"SettingsWarningLosesItsDisplay", {}, true, GoesAway::Display, 1},
                          BoxCase{"SettingsWarningLosesItsProgram", {}, true, GoesAway::Program, 128 + SIGTERM},
                          BoxCase{"CommandLineErrorLosesItsDisplay", {"--no-such-option"}, false, GoesAway::Display, 1},
                          BoxCase{"CommandLineErrorLosesItsProgram", {"--no-such-option"}, false, GoesAway::Program,
                                  128 + SIGTERM}),
        ::testing::Values(DialogWay::Sdl, DialogWay::Zenity)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "Through" +
             pvr::test::dialog_way_name(std::get<1>(info.param));
    });

}  // namespace
