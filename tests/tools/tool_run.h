/// @file tool_run.h Runs a developer tool as a shell runs it, keeping its
/// exit code and what it printed on both outputs, and counts in it.
#pragma once

#include <sys/wait.h>

#include <cstddef>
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

/// How many times `part` stands in `text` (a tool's output, say), the
/// places apart.
inline std::size_t occurrences(const std::string& text, const std::string& part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++count;
  return count;
}

}  // namespace pvr::test
