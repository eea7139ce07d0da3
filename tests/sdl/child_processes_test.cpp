/// @file child_processes_test.cpp The program's child processes end with it:
/// a stand-in program (a fork of the test) starts a child that would wait
/// for ever, as a box's or a folder dialog's zenity does, and then ends by
/// a signal while its box shows, or through exit(). The test is the children's reaper, so it sees
/// whether the orphaned child ended.
#include "sdl/child_processes.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <functional>
#include <optional>

#include "support/progress_wait.h"

namespace {

using pvr::sdl::ChildrenEndWithProgram;

class ChildProcesses : public ::testing::Test {
 protected:
  void SetUp() override { prctl(PR_SET_CHILD_SUBREAPER, 1); }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  /// Forks the stand-in program, which runs `before`, starts its waiting
  /// child, tells the test that child's pid, then runs `after`.
  pid_t start(const std::function<void()>& before, const std::function<void()>& after) {
    int ends[2];
    if (pipe(ends) != 0) return -1;
    const pid_t program = fork();
    if (program == 0) {
      close(ends[0]);
      before();
      const pid_t child = fork();
      if (child == 0) {
        // As a zenity that SDL starts from a thread of its own: every
        // signal that can be is held back.
        sigset_t all;
        sigfillset(&all);
        sigprocmask(SIG_BLOCK, &all, nullptr);
        for (;;) pause();
      }
      (void)!write(ends[1], &child, sizeof child);
      after();
      _exit(0);
    }
    close(ends[1]);
    if (read(ends[0], &child_, sizeof child_) != sizeof child_) child_ = -1;
    close(ends[0]);
    return program;
  }

  /// How the process ended: its exit code, or 128 + its signal.
  static std::optional<int> end_of(pid_t pid) {
    std::optional<int> code;
    pvr::test::eventually([&] {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) != pid) return false;
      code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return true;
    });
    if (!code) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
    return code;
  }

  /// Whether the orphaned child was killed, or else lives on (then it is
  /// ended here): it is asked to stop, which a child killed already never
  /// does.
  static bool was_killed(pid_t child) {
    kill(child, SIGSTOP);
    siginfo_t info{};
    if (waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WSTOPPED) != 0) return false;
    if (info.si_code == CLD_KILLED && info.si_status == SIGKILL) return true;
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    return false;
  }

  pid_t child_ = -1;
};

TEST_F(ChildProcesses, ASignalThatEndsTheProgramWhileItsBoxShowsEndsTheBoxFirst) {
  for (const int signal : ChildrenEndWithProgram::kSignals) {
    const pid_t program = start([] { new ChildrenEndWithProgram; }, [] {
      for (;;) pause();
    });
    ASSERT_GT(child_, 0);
    kill(program, signal);
    // The program ends as the signal's own default says.
    EXPECT_EQ(end_of(program), 128 + signal) << signal;
    EXPECT_EQ(end_of(child_), 128 + SIGKILL) << "the child is left after signal " << signal;
  }
}

TEST_F(ChildProcesses, ASignalTheProgramIgnoresStaysIgnoredWhileItsBoxShows) {
  for (const int ignored : ChildrenEndWithProgram::kSignals) {
    const pid_t program = start(
        [ignored] {
          signal(ignored, SIG_IGN);
          new ChildrenEndWithProgram;
        },
        [] {
          for (;;) pause();
        });
    ASSERT_GT(child_, 0);
    // The ignored signal first, then one that ends the program.
    const int ending = ignored == SIGTERM ? SIGINT : SIGTERM;
    kill(program, ignored);
    kill(program, ending);
    EXPECT_EQ(end_of(program), 128 + ending) << ignored;
    EXPECT_EQ(end_of(child_), 128 + SIGKILL) << "the child is left after signal " << ending;
  }
}

TEST_F(ChildProcesses, AnExitOfTheProgramEndsItsChildrenOnceABoxOrDialogWasShown) {
  for (const bool shown : {true, false}) {
    const pid_t program = start(
        [shown] {
          pvr::sdl::end_child_processes_at_exit();
          if (shown) pvr::sdl::show_child_processes();
        },
        [] { std::exit(3); });
    ASSERT_GT(child_, 0);
    EXPECT_EQ(end_of(program), 3);
    EXPECT_EQ(was_killed(child_), shown) << shown;
  }
}

TEST_F(ChildProcesses, TheActionsBeforeComeBackWhenTheBoxGoes) {
  struct sigaction before{};
  sigaction(SIGTERM, nullptr, &before);
  {
    const ChildrenEndWithProgram box;
    struct sigaction during{};
    sigaction(SIGTERM, nullptr, &during);
    EXPECT_NE(during.sa_handler, before.sa_handler);
  }
  struct sigaction after{};
  sigaction(SIGTERM, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

}  // namespace
