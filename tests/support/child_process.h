/// @file child_process.h A program of the build run by a test as a process of
/// its own: its output (stdout and stderr together) read line by line as it
/// comes, waits on it that end on progress, and its end by its process id
/// (SIGTERM, then SIGKILL). The child dies with the test: its parent-death
/// signal is SIGKILL. The waits count the progress of every program a test
/// runs at once: one machine of a round waits quietly while the others
/// play, so what any of them writes is progress (and reading every output
/// keeps a program's pipe from filling while the test waits on another).
/// Header-only, POSIX.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/progress_wait.h"

namespace pvr::test {

class ChildProcess {
 public:
  ChildProcess(const std::string& program, const std::vector<std::string>& arguments) {
    int fds[2];
    if (pipe(fds) != 0) return;
    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGKILL);
      // The parent may have gone before the signal was set.
      if (getppid() != parent) _exit(127);
      dup2(fds[1], STDOUT_FILENO);
      dup2(fds[1], STDERR_FILENO);
      close(fds[0]);
      close(fds[1]);
      std::vector<char*> argv{const_cast<char*>(program.c_str())};
      for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      _exit(127);
    }
    close(fds[1]);
    read_fd_ = fds[0];
    fcntl(read_fd_, F_SETFL, O_NONBLOCK);
    live().push_back(this);
  }
  ~ChildProcess() {
    if (running()) stop();
    if (read_fd_ >= 0) close(read_fd_);
    std::erase(live(), this);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t pid() const { return pid_; }
  bool running() const { return pid_ > 0 && !exit_code_; }
  /// The exit code (128 + the signal for a killed one) once its end was
  /// seen; none while it runs.
  std::optional<int> exit_code() const { return exit_code_; }
  /// Takes the program's end if it has come: a wait on a program that died
  /// sees it at once.
  void reap() {
    if (!running()) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) exit_code_ = code_of(status);
  }

  /// Reads what has come; everything so far.
  const std::string& output() {
    char buffer[4096];
    ssize_t got = 0;
    while (read_fd_ >= 0 && (got = read(read_fd_, buffer, sizeof buffer)) > 0) {
      output_.append(buffer, static_cast<std::size_t>(got));
    }
    return output_;
  }
  /// The whole lines so far.
  std::vector<std::string> lines() {
    std::vector<std::string> all;
    const std::string& text = output();
    for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1) {
      all.push_back(text.substr(at, end - at));
    }
    return all;
  }
  /// Waits for a line that matches; the line's groups, the whole match
  /// first. None when the program ended, or made no progress for the stall
  /// limit, without one.
  std::optional<std::vector<std::string>> wait_for_line(const std::string& pattern) {
    const std::regex wanted(pattern);
    std::optional<std::vector<std::string>> found;
    const bool done = wait_while_progress(
        [&] {
          reap();
          for (const std::string& line : lines()) {
            std::smatch match;
            if (!std::regex_search(line, match, wanted)) continue;
            found.emplace();
            for (const auto& group : match) found->push_back(group.str());
            return true;
          }
          return !running();
        },
        [] { return group_progress(); });
    if (!done) return std::nullopt;
    return found;
  }
  /// Waits for the program's exit while it keeps writing or runs; its exit
  /// code (128 + the signal for a killed one).
  std::optional<int> wait_exit() {
    const bool ended = wait_while_progress(
        [&] {
          output();
          reap();
          return !running();
        },
        [] { return group_progress(); });
    if (!ended) return std::nullopt;
    output();
    return exit_code_;
  }
  /// SIGTERM, then SIGKILL when it doesn't end; the exit code.
  int stop() {
    if (!running()) return exit_code_.value_or(-1);
    kill(pid_, SIGTERM);
    if (const auto code = wait_exit()) return *code;
    return kill_now();
  }
  /// SIGKILL at once; the exit code.
  int kill_now() {
    if (!running()) return exit_code_.value_or(-1);
    kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
    exit_code_ = code_of(status);
    output();
    return *exit_code_;
  }

 private:
  static std::vector<ChildProcess*>& live() {
    static std::vector<ChildProcess*> all;
    return all;
  }
  /// How far every program of the test got: all they have written.
  static std::size_t group_progress() {
    std::size_t sum = 0;
    for (ChildProcess* child : live()) sum += child->output().size();
    return sum;
  }
  static int code_of(int status) { return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status); }
  pid_t pid_ = -1;
  int read_fd_ = -1;
  std::optional<int> exit_code_;
  std::string output_;
};

}  // namespace pvr::test
