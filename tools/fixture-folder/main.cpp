/// @file main.cpp pvr-fixture-folder DIR: writes the stand-in game folder
/// (every file a match loads, drawn in plain shapes) into DIR.
#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <filesystem>

#include "support/standin_folder.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    fmt::print(stderr, "usage: pvr-fixture-folder DIR\n");
    return 2;
  }
  try {
    pvr::test::write_standin_folder(argv[1]);
  } catch (const std::exception& e) {
    fmt::print(stderr, "pvr-fixture-folder: {}\n", e.what());
    return 1;
  }
  fmt::print("wrote the stand-in game folder to {}\n", std::filesystem::path(argv[1]).string());
  return 0;
}
