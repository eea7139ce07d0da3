/// @file dialog_ways.h The two ways SDL shows a program's message boxes and
/// folder dialogs on X11: through zenity when it finds that program on the
/// PATH, else itself (the box; the dialog through the desktop's portal).
/// A test runs its program both ways by the PATH it gives it. Header-only,
/// POSIX.
#pragma once

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::test {

enum class DialogWay { Sdl, Zenity };

inline const char* dialog_way_name(DialogWay way) { return way == DialogWay::Zenity ? "Zenity" : "Sdl"; }
inline void PrintTo(DialogWay way, std::ostream* out) { *out << dialog_way_name(way); }

/// The children of a process, from the system's process list.
inline std::vector<pid_t> children_of(pid_t parent) {
  std::vector<pid_t> children;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
    const auto name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream in(entry.path() / "stat");
    std::string stat;
    std::getline(in, stat);
    // "pid (name) state ppid ...": the name may hold anything but the last ')'.
    const auto close = stat.rfind(')');
    if (close == std::string::npos) continue;
    char state = 0;
    int ppid = 0;
    if (std::sscanf(stat.c_str() + close + 1, " %c %d", &state, &ppid) == 2 && ppid == parent) {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

/// A process's name as the system keeps it (its first 15 bytes).
inline std::string process_name(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(in, name);
  return name;
}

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
