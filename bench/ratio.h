/// @file ratio.h Side-by-side timing for the benchmarks: a routine of the
/// program and a reference doing the same work, timed in turns in one
/// process, reported as the median of the rounds' ratios (above 1: the
/// program is slower). Absolute times of a loaded machine say little; a
/// ratio taken in interleaved rounds says how far a routine is from what
/// the work needs. Rounds are timed in the thread's processor time, so that
/// the time another process holds the core counts for neither side.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>
#include <vector>

namespace pvr::bench {

struct Ratio {
  double median = 0;  ///< ours / reference, the median round
  double low = 0;     ///< the lowest round
  double high = 0;    ///< the highest round
  double ours_ms = 0;       ///< the median round's time of one call of ours
  double reference_ms = 0;  ///< and of the reference
};

namespace detail {

inline double thread_seconds() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

template <typename Work>
double seconds_of(Work& work, int calls) {
  const double start = thread_seconds();
  for (int k = 0; k < calls; ++k) work();
  return thread_seconds() - start;
}

}  // namespace detail

/// Times ours and the reference in turns: each round calls one and then the
/// other (the order swapped every round) as many times as makes the
/// reference take about round_ms, and gives ours / reference of each round.
template <typename Ours, typename Reference>
Ratio interleaved_ratio(Ours&& ours, Reference&& reference, int rounds = 31, double round_ms = 5) {
  // Warm both up, then size the rounds by the reference.
  ours();
  reference();
  const double once = std::max(detail::seconds_of(reference, 1), 1e-7);
  const int calls = std::clamp(static_cast<int>(round_ms / 1000 / once), 1, 1'000'000);
  struct Round {
    double ratio;
    double ours;
    double reference;
  };
  std::vector<Round> results;
  for (int r = 0; r < rounds; ++r) {
    double a = 0;
    double b = 0;
    if (r % 2 == 0) {
      a = detail::seconds_of(ours, calls);
      b = detail::seconds_of(reference, calls);
    } else {
      b = detail::seconds_of(reference, calls);
      a = detail::seconds_of(ours, calls);
    }
    results.push_back({a / b, a / calls, b / calls});
  }
  std::sort(results.begin(), results.end(), [](const Round& x, const Round& y) { return x.ratio < y.ratio; });
  const Round& middle = results[results.size() / 2];
  return {middle.ratio, results.front().ratio, results.back().ratio, middle.ours * 1000, middle.reference * 1000};
}

/// The ratio as counters: name, name_low, name_high, and the median
/// round's times of one call of either side (name_ours_ms, name_ref_ms).
inline void report(benchmark::State& state, const std::string& name, const Ratio& ratio) {
  state.counters[name] = ratio.median;
  state.counters[name + "_low"] = ratio.low;
  state.counters[name + "_high"] = ratio.high;
  state.counters[name + "_ours_ms"] = ratio.ours_ms;
  state.counters[name + "_ref_ms"] = ratio.reference_ms;
}

}  // namespace pvr::bench
