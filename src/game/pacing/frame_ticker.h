/// @file frame_ticker.h The frame ticker of the match and the menu's
/// backdrop: the whole 20 ms ticks between the turns of the main loop, the
/// milliseconds since the previous turn that the pacing clock reads, and how
/// far the current tick has gone.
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
  /// How far the current tick has gone at the last call, 16.16 (0 to
  /// 0xFFFF): the milliseconds past the base as a share of a tick.
  std::int32_t fraction() const { return fraction_; }

 private:
  std::optional<std::uint64_t> base_ms_;
  std::optional<std::uint64_t> last_ms_;
  std::uint64_t elapsed_ms_ = 0;
  std::int32_t fraction_ = 0;
};

}  // namespace pvr::game
