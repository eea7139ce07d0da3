/// @file pacing_clock.cpp The pacing clock's step counting and the view's
/// smoothing factors.
#include "game/pacing/pacing_clock.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace pvr::game {
namespace {

// Turns elapsed milliseconds into whole steps and carries the remainder as an integer, so no time
// is lost to rounding between turns. The elapsed time is capped first, and the step count, the
// budget and the fractional steps all start from that capped value. Changing speed rescales the
// carry, while stepping by hand clears it.
constexpr std::int32_t kOne = 0x10000;
constexpr std::int64_t kStepMs = 20;

std::int32_t at_least_one(std::int32_t v) { return v > 0 ? v : kOne; }

}  // namespace

PacingClock PacingClock::make(std::int32_t start) {
  PacingClock clock;
  clock.start_speed = at_least_one(start);
  clock.speed = clock.start_speed;
  return clock;
}

std::uint64_t PacingClock::counted(std::uint64_t elapsed_ms) const {
  // At speed 1.0 this gives 250 ms; at a quarter speed a step lasts 80 ms, so four steps raise the
  // cap to 320 ms.
  const std::int64_t cap = std::max<std::int64_t>(std::int64_t{speed} * 250, std::int64_t{unit} * 80) / speed;
  return std::min(static_cast<std::uint64_t>(cap), elapsed_ms);
}

std::uint64_t PacingClock::budget(std::uint64_t elapsed_ms) const {
  const bool own_speed = unit == kOne && start_speed == speed;
  return counted(elapsed_ms) * (own_speed ? 3 : 10) * 1'000'000;
}

std::int32_t PacingClock::elapsed_steps(std::uint64_t elapsed_ms) const {
  const std::uint64_t steps = counted(elapsed_ms) * 65536 / kStepMs;
  return static_cast<std::int32_t>(std::min<std::uint64_t>(steps, std::numeric_limits<std::int32_t>::max()));
}

std::uint64_t PacingClock::due(std::uint64_t elapsed_ms) {
  if (single_steps >= 0) {
    // Time passing while stepping by hand is dropped, so it can't burst out as steps later.
    carry = 0;
    if (single_steps == 0) return 0;
    --single_steps;
    return 1;
  }
  const std::int64_t per_step = std::int64_t{unit} * kStepMs;
  const std::int64_t t = static_cast<std::int64_t>(counted(elapsed_ms)) * speed + carry;
  const std::int64_t n = t / per_step;
  carry = t - n * per_step;
  return static_cast<std::uint64_t>(n);
}

void PacingClock::set_speed(std::int32_t new_unit, std::int32_t new_speed) {
  const std::int64_t old = unit;
  single_steps = -1;
  unit = at_least_one(new_unit);
  speed = at_least_one(new_speed);
  // The share of a step in 16.16 survives the change; each division
  // truncates toward zero.
  const std::int64_t share = (carry * 65536) / (old * kStepMs);
  // Half a step at unit 65,536 is a carry of 655,360; at unit 131,072 it becomes 1,310,720, still
  // half.
  carry = share * unit * kStepMs / 65536;
}

void PacingClock::step_once() {
  // From -1 the first press gives 0, which holds the match; the next gives 1, which due uses up.
  ++single_steps;
  unit = 1;
  speed = 1;
  carry = 0;
}

std::int64_t PacingClock::fraction() const { return (carry * 65536) / (std::int64_t{unit} * kStepMs); }

ViewSmoothing view_smoothing(std::uint64_t t) {
  const double s = static_cast<double>(t) / 1000.0;
  ViewSmoothing v;
  // The limit is reached at 20 ms, so longer turns smooth no further.
  v.linear_small = static_cast<std::int32_t>(std::min<std::uint64_t>(t * 0x3C000 / 1000, 4915));
  v.elapsed = static_cast<std::int32_t>(static_cast<std::uint32_t>(t * 65536 / kStepMs));
  v.linear_large = static_cast<std::int32_t>(std::min<std::uint64_t>(t * 0x78000 / 1000, 9830));
  v.approach = 65536 - static_cast<std::int32_t>(std::trunc(std::exp(s * -5.268) * 65536));
  v.decay = static_cast<std::int32_t>(std::trunc(std::exp(s * -11.15717756571049) * 65536));
  return v;
}

}  // namespace pvr::game
