/// @file main.cpp The program's entry.
#include <SDL3/SDL.h>
#include <spdlog/spdlog.h>

#include <cstdio>

#include "startup/command_line.h"
#include "startup/version.h"

int main(int argc, char** argv) {
  const auto version = pvr::startup::version_text(pvr::startup::version_info());
  const auto line = pvr::startup::parse_command_line(argc, argv);
  if (!line) {
    std::fprintf(stderr, "%s\n", line.error().c_str());
    return 1;
  }
  if (line->version) {
    std::printf("pellivar %s\n", version.c_str());
    return 0;
  }
  spdlog::info("pellivar {} on SDL {}", version, SDL_GetVersion());
  return 0;
}
