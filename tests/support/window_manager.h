/// @file window_manager.h The window manager the window tests run as a
/// desktop would (openbox, framing windows with a title bar and borders):
/// where it is installed. The tests start it as a ChildProcess, on the X
/// server that DISPLAY names, and stop it by its process id. Header-only,
/// POSIX.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <string_view>

namespace pvr::test {

/// The path of openbox in a folder of the PATH (scripts/setup.sh installs
/// it); empty when there is none.
inline std::string window_manager_program() {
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

}  // namespace pvr::test
