/// @file built_paths.h The paths of what a build makes that a test runs or
/// reads (its programs, its list of libraries): CTest hands each to the
/// test in an environment variable (pvr_test's ENVIRONMENT), so that no
/// test program's code holds a path of one build, and one build's tests
/// can link another's test code.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace pvr::test {

/// The value of the environment variable; a test run without it (not
/// through CTest) stops at once, saying which one is missing.
inline const char* built_path(const char* variable) {
  const char* path = std::getenv(variable);
  if (path == nullptr || *path == '\0') {
    std::fprintf(stderr, "%s is not set: CTest sets it (run the test through ctest)\n", variable);
    std::abort();
  }
  return path;
}

}  // namespace pvr::test
