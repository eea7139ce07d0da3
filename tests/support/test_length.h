/// @file test_length.h How long a long test runs: whole, or shortened.
/// A test of the label optimised runs whole in the optimised build, and its
/// program runs in the sanitizer build too, where everything is several
/// times slower: there CTest hands it PVR_TEST_LENGTH=short (pvr_test) and
/// its long loops run a part of their length (its slowest cases, its
/// SLOW_CASES, it leaves out), so that the sanitizers still check the code
/// the test goes through without a clean build's tests taking most of an
/// hour on two cores.
#pragma once

#include <cstdlib>
#include <string_view>

namespace pvr::test {

/// Whether this run of the test is the short one.
inline bool short_run() {
  const char* length = std::getenv("PVR_TEST_LENGTH");
  return length != nullptr && std::string_view(length) == "short";
}

/// A long loop's length: WHOLE, or SHORTENED in a short run.
template <typename T>
T whole_or_short(T whole, T shortened) {
  return short_run() ? shortened : whole;
}

}  // namespace pvr::test

