/// @file pacing_clock.h The clock that turns the real time between two turns
/// of the main loop into simulation steps of 20 ms, at a speed a recording's
/// viewer may change, and the view's smoothing factors of the same time.
///
/// Every operation takes the whole milliseconds since the previous turn as
/// the frame ticker measured them (0 at the first turn and when the clock
/// went backwards). Integer arithmetic only, except the two exponential
/// factors of view_smoothing.
#pragma once

#include <cstdint>

namespace pvr::game {

/// The match runs at speed / unit times real time; one step takes
/// 20 / (speed / unit) ms. speed and unit are always at least 1.
struct PacingClock {
  /// 16.16; never changed after make.
  std::int32_t start_speed = 0x10000;
  /// 16.16: 0x10000 while the match runs at its own speed.
  std::int32_t unit = 0x10000;
  /// 16.16.
  std::int32_t speed = 0x10000;
  /// The counted time left after whole steps, in 1/(unit x 20) of a step.
  std::int64_t carry = 0;
  /// -1 free running; 0 or more: stepped by hand, this many steps allowed.
  std::int32_t single_steps = -1;

  /// A free-running clock at start (16.16), 1.0 when start is 0 or less.
  static PacingClock make(std::int32_t start);

  /// The time the clock counts: at most 250 ms, or 4 steps' time at the
  /// current speed when that is longer.
  std::uint64_t counted(std::uint64_t elapsed_ms) const;
  /// The wall time, in ns, the steps due this turn may take: three times the
  /// counted time at the match's own speed, ten times otherwise.
  std::uint64_t budget(std::uint64_t elapsed_ms) const;
  /// The counted time in steps, 16.16, saturating at the largest i32.
  std::int32_t elapsed_steps(std::uint64_t elapsed_ms) const;
  /// The steps due this turn; updates carry and single_steps.
  std::uint64_t due(std::uint64_t elapsed_ms);
  /// A new speed (unit 0 or less means 1.0, likewise speed); returns to
  /// free running and keeps the share of a step already counted.
  void set_speed(std::int32_t new_unit, std::int32_t new_speed);
  /// The frame-step action: the first press stops the match, each further
  /// press allows one more step.
  void step_once();
  /// The share of the next step already elapsed, 16.16.
  std::int64_t fraction() const;

  friend bool operator==(const PacingClock&, const PacingClock&) = default;
};

/// The match view's smoothing factors of one turn.
struct ViewSmoothing {
  /// 3.75 per second, 16.16, at most 4915.
  std::int32_t linear_small = 0;
  /// The elapsed time in 16.16 steps of 20 ms, kept in 32 bits.
  std::int32_t elapsed = 0;
  /// 7.5 per second, 16.16, at most 9830.
  std::int32_t linear_large = 0;
  /// 1 - e^(-5.268 s), 16.16.
  std::int32_t approach = 0;
  /// 0.8 to the power of the 20 ms steps elapsed, 16.16.
  std::int32_t decay = 0;
  friend bool operator==(const ViewSmoothing&, const ViewSmoothing&) = default;
};

ViewSmoothing view_smoothing(std::uint64_t elapsed_ms);

}  // namespace pvr::game
