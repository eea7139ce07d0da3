/// @file tool_run.h Runs a developer tool as a shell runs it, keeping its
/// exit code and what it printed on both outputs.
#pragma once

#include <sys/wait.h>

#include <cstdio>
#include <string>

#include "support/built_paths.h"

namespace pvr::test {

struct ToolRun {
  int exit_code = -1;
  std::string output;
};

inline ToolRun run_tool(const std::string& program, const std::string& arguments) {
  ToolRun run;
  const std::string command = program + " " + arguments + " 2>&1";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[512];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) run.output += buffer;
  const int status = pclose(pipe);
  run.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

}  // namespace pvr::test
