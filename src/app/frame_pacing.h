/// @file frame_pacing.h When the main loop sleeps and waits: frame deadlines
/// with V-sync off, and how long a minimised window waits for events.
#pragma once

#include <cstdint>
#include <optional>

namespace pvr::app {

/// round(1,000,000,000 / rate) nanoseconds; a rate that is unknown or not
/// above 0 counts as 60.
std::uint64_t frame_period_ns(std::optional<float> refresh_rate);

/// Frame deadlines on the nanosecond clock: the first is now, each next one
/// a whole period after the previous, and one already past becomes now, so a
/// late frame is not made up by running several frames without sleeping.
class FramePacer {
 public:
  std::uint64_t next(std::uint64_t now_ns, std::uint64_t period_ns);
  void reset() { previous_.reset(); }

 private:
  std::optional<std::uint64_t> previous_;
};

/// How the event handling of one turn waits.
struct EventWait {
  /// False: take the pending events without waiting.
  bool wait = false;
  /// With wait: the millisecond clock's time to give up at; none waits
  /// without a time limit.
  std::optional<std::uint64_t> until_ms;
};

/// A shown window never waits; a minimised one waits for one event, at most
/// 20 ms while a match, a load or an online game runs, else without a limit.
EventWait event_wait(bool minimised, bool something_runs, std::uint64_t now_ms);

}  // namespace pvr::app
