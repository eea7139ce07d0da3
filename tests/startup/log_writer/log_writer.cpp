/// @file log_writer.cpp A program that opens the log files in the folder it
/// is given, logs one line at the level it is given ("info" or "warning"),
/// says "ready" on its standard output and waits to be killed: the log's
/// tests kill it and read what reached the file.
#include <spdlog/spdlog.h>
#include <unistd.h>

#include <cstdio>
#include <string_view>

#include "startup/log_files.h"

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  if (!pvr::startup::open_log_files(argv[1])) return 3;
  if (std::string_view(argv[2]) == "warning") {
    spdlog::warn("a warning before the kill");
  } else {
    spdlog::info("an info line before the kill");
  }
  std::printf("ready\n");
  std::fflush(stdout);
  for (;;) pause();
}
