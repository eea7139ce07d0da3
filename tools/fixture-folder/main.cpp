/// @file main.cpp pvr-fixture-folder [--fonts FONTS] DIR: writes the
/// stand-in game folder (every file a match loads, drawn, rendered and made
/// by code) into DIR, its fonts rendered from the TrueType files in FONTS
/// (the project's "fonts" folder when not given). Exits 0 when written, 1
/// when it can't be, 2 on a usage error.
#include <fmt/format.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string_view>

#include "standin/standin_folder.h"

namespace {

void usage(std::FILE* to) {
  fmt::print(to,
             "usage: pvr-fixture-folder [--fonts FONTS] DIR\n"
             "  writes the stand-in game folder into DIR (made when missing): data to run and\n"
             "  try the program on without the outside game's files\n"
             "  --fonts FONTS  the folder of the TrueType fonts the stand-in fonts are rendered\n"
             "                 from (default: {})\n"
             "  --help         prints this and writes nothing\n",
             pvr::standin::default_font_folder().string());
}

}  // namespace

int main(int argc, char** argv) {
  std::optional<std::filesystem::path> folder;
  std::filesystem::path fonts = pvr::standin::default_font_folder();
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (argument == "--help" || argument == "-h") {
      usage(stdout);
      return 0;
    }
    if (argument == "--fonts" && i + 1 < argc) {
      fonts = argv[++i];
    } else if (argument.starts_with("-") || folder) {
      usage(stderr);
      return 2;
    } else {
      folder = argument;
    }
  }
  if (!folder) {
    usage(stderr);
    return 2;
  }
  if (auto written = pvr::standin::write_standin_folder(*folder, fonts); !written) {
    fmt::print(stderr, "pvr-fixture-folder: {}\n", written.error());
    return 1;
  }
  fmt::print("wrote the stand-in game folder to {}\n", folder->string());
  return 0;
}
