/// @file game_folder_choice.cpp pvr-game-folder-choice SETTINGS: says whether
/// the program finds a game folder of its own, as it does when started
/// without --game-dir (the settings' game folder, else a Steam copy), or
/// needs the stand-in game folder: prints "game" or "stand-in". With
/// --is-stand-in DIR it says nothing and exits 0 when DIR holds stand-in
/// data, 1 when not. Exits 2 on a usage error. The run script asks it.
#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "standin/standin_folder.h"
#include "startup/game_folder_checks.h"
#include "startup/settings/settings_file.h"

namespace {

namespace fs = std::filesystem;

void usage() {
  std::fputs(
      "usage: pvr-game-folder-choice SETTINGS | --is-stand-in DIR\n"
      "  prints \"game\" when the program finds a game folder without --game-dir (the one\n"
      "  in the settings file SETTINGS, else a Steam copy), else \"stand-in\"\n"
      "  --is-stand-in DIR  exits 0 when DIR holds the stand-in game folder's data\n",
      stderr);
}

/// The settings' game folder, read from a copy: reading a file that doesn't
/// parse moves it aside, which is the program's own business, not a
/// question's.
fs::path settings_game_folder(const fs::path& settings) {
  std::error_code error;
  if (!fs::is_regular_file(settings, error)) return {};
  const char* tmp = std::getenv("TMPDIR");
  std::string name = fmt::format("{}/pvr-game-folder-choice.XXXXXX", tmp != nullptr && *tmp != '\0' ? tmp : "/tmp");
  const char* made = ::mkdtemp(name.data());
  if (made == nullptr) return {};
  const fs::path scratch = made;
  fs::path folder;
  const fs::path copy = scratch / pvr::startup::settings_file_name;
  if (fs::copy_file(settings, copy, error) && !error) {
    folder = pvr::startup::read_settings(copy).game_folder;
  }
  fs::remove_all(scratch, error);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  // What the checks log is the program's to tell, not this answer's.
  spdlog::set_level(spdlog::level::off);
  if (argc == 3 && std::string_view(argv[1]) == "--is-stand-in") {
    return pvr::standin::is_standin_folder(argv[2]) ? 0 : 1;
  }
  if (argc != 2 || std::string_view(argv[1]).starts_with("-")) {
    usage();
    return 2;
  }
  const fs::path folder = settings_game_folder(argv[1]);
  const bool found = pvr::startup::is_game_folder(folder) || pvr::startup::find_game_in_steam().has_value();
  fmt::print("{}\n", found ? "game" : "stand-in");
  return 0;
}
