/// @file frame_pacing.cpp Frame deadlines and event waits.
#include "app/frame_pacing.h"

#include <cmath>

namespace pvr::app {

// Works out frame deadlines and event waits from clock values passed in; the pacer's previous
// deadline is the only state kept between calls.
std::uint64_t frame_period_ns(std::optional<float> refresh_rate) {
  const double rate = refresh_rate && *refresh_rate > 0.0f ? static_cast<double>(*refresh_rate) : 60.0;
  return static_cast<std::uint64_t>(std::llrint(1'000'000'000.0 / rate));
}

std::uint64_t FramePacer::next(std::uint64_t now_ns, std::uint64_t period_ns) {
  // With a period of 16 and a previous deadline of 100, now = 105 gives 116, but now = 130 gives
  // 130.
  std::uint64_t deadline = previous_ ? *previous_ + period_ns : now_ns;
  if (deadline < now_ns) deadline = now_ns;
  previous_ = deadline;
  return deadline;
}

EventWait event_wait(bool minimised, bool something_runs, std::uint64_t now_ms) {
  if (!minimised) return {};
  if (something_runs) return {true, now_ms + 20};
  return {true, std::nullopt};
}

}  // namespace pvr::app
