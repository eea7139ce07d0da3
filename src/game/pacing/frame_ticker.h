/// @file frame_ticker.h The match's frame ticker: the whole 20 ms ticks
/// between the turns of the main loop, and the milliseconds since the
/// previous turn that the pacing clock reads.
#pragma once

#include <cstdint>
#include <optional>

namespace pvr::game {

class FrameTicker {
 public:
  /// A display tick.
  static constexpr std::uint64_t kTickMs = 20;
  /// A gap longer than this starts counting afresh.
  static constexpr std::uint64_t kLongestGapMs = 250;

  /// The whole ticks since the base time, which moves on by that many
  /// ticks. Without a base, after more than 250 ms, or when the time went
  /// back, the base becomes now and no tick is counted.
  std::uint64_t tick(std::uint64_t now_ms);
  /// The milliseconds since the previous tick call; 0 at the first and when
  /// the time went back.
  std::uint64_t elapsed_ms() const { return elapsed_ms_; }

 private:
  std::optional<std::uint64_t> base_ms_;
  std::optional<std::uint64_t> last_ms_;
  std::uint64_t elapsed_ms_ = 0;
};

}  // namespace pvr::game
