/// @file frame_ticker.cpp Counting 20 ms ticks between turns.
#include "game/pacing/frame_ticker.h"

namespace pvr::game {

// Keeps the remainder below one tick by moving the base on by whole ticks only: from base 0, a
// call at 50 ms returns 2, leaves base 40 and sets the fraction to 32,768.
std::uint64_t FrameTicker::tick(std::uint64_t now_ms) {
  elapsed_ms_ = last_ms_ && now_ms >= *last_ms_ ? now_ms - *last_ms_ : 0;
  last_ms_ = now_ms;
  if (!base_ms_ || now_ms < *base_ms_ || now_ms - *base_ms_ > kLongestGapMs) {
    base_ms_ = now_ms;
    fraction_ = 0;
    return 0;
  }
  const std::uint64_t ticks = (now_ms - *base_ms_) / kTickMs;
  *base_ms_ += ticks * kTickMs;
  fraction_ = static_cast<std::int32_t>((now_ms - *base_ms_) * 65'536 / kTickMs);
  return ticks;
}

}  // namespace pvr::game
