/// @file main.cpp The program's entry.
#include <SDL3/SDL.h>

#include <cstdio>
#include <cstring>

#include "startup/version.h"

int main(int argc, char** argv) {
  const auto version = pvr::startup::version_text(pvr::startup::version_info());
  if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
    std::printf("pellivar %s\n", version.c_str());
    return 0;
  }
  std::printf("pellivar %s on SDL %d\n", version.c_str(), SDL_GetVersion());
  return 0;
}
