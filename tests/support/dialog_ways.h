/// @file dialog_ways.h The two ways SDL shows a program's message boxes and
/// folder dialogs on X11: through zenity when it finds that program on the
/// PATH, else itself (the box; the dialog through the desktop's portal).
/// A test runs its program both ways by the PATH it gives it. Header-only,
/// POSIX.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <ostream>
#include <string>
#include <string_view>

namespace pvr::test {

enum class DialogWay { Sdl, Zenity };

inline const char* dialog_way_name(DialogWay way) { return way == DialogWay::Zenity ? "Zenity" : "Sdl"; }
inline void PrintTo(DialogWay way, std::ostream* out) { *out << dialog_way_name(way); }

/// Whether a folder of the PATH list holds a zenity the program can run.
inline bool zenity_on_path(std::string_view path) {
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find(':', at), path.size());
    const std::string folder(path.substr(at, end - at));
    if (!folder.empty() && access((folder + "/zenity").c_str(), X_OK) == 0) return true;
    at = end + 1;
  }
  return false;
}

/// The PATH list without the folders that hold zenity.
inline std::string path_without_zenity(std::string_view path) {
  std::string kept;
  for (std::size_t at = 0; at <= path.size();) {
    const std::size_t end = std::min(path.find(':', at), path.size());
    const std::string_view folder = path.substr(at, end - at);
    if (!folder.empty() && !zenity_on_path(folder)) {
      if (!kept.empty()) kept += ':';
      kept += folder;
    }
    at = end + 1;
  }
  return kept;
}

/// The test's PATH, for a program that is to show its boxes that way.
inline std::string path_for(DialogWay way) {
  const char* path = std::getenv("PATH");
  const std::string all = path != nullptr ? path : "/usr/bin:/bin";
  return way == DialogWay::Zenity ? all : path_without_zenity(all);
}

}  // namespace pvr::test
