/// @file window_manager.h A window manager of a test's own: openbox on the X
/// server that DISPLAY names, framing its windows with a title bar and
/// borders as a desktop does, stopped by its pid. Header-only, POSIX.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pvr::test {

class WindowManager {
 public:
  /// The path of openbox in a folder of the PATH (scripts/setup.sh installs
  /// it); empty when there is none.
  static std::string program() {
    const char* path = std::getenv("PATH");
    const std::string_view all = path != nullptr ? path : "/usr/bin:/bin";
    for (std::size_t at = 0; at <= all.size();) {
      const std::size_t end = std::min(all.find(':', at), all.size());
      const std::string folder(all.substr(at, end - at));
      if (!folder.empty() && access((folder + "/openbox").c_str(), X_OK) == 0) return folder + "/openbox";
      at = end + 1;
    }
    return {};
  }
  /// Whether openbox is installed.
  static bool installed() { return !program().empty(); }

  /// Starts openbox on the display DISPLAY names now; whether it has taken
  /// the display yet, the X server tells (x_window_manager_running).
  WindowManager() {
    pid_ = fork();
    if (pid_ == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      freopen("/dev/null", "w", stdout);
      freopen("/dev/null", "w", stderr);
      execlp("openbox", "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~WindowManager() { stop(); }
  WindowManager(const WindowManager&) = delete;
  WindowManager& operator=(const WindowManager&) = delete;

  bool started() const { return pid_ > 0; }
  void stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
};

}  // namespace pvr::test
