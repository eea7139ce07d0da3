/// @file volume.h The integer scales of the audio: volumes and pans in
/// hundredths of a decibel (0 full level, -10000 silence; a positive pan
/// lowers the left channel, a negative one the right), percentages, 16.16
/// linear gains and the Q15 multipliers (32768 = 1.0) the mixer applies.
#pragma once

#include <cstdint>

namespace pvr::audio {

inline constexpr std::int32_t kSilence = -10000;
inline constexpr std::int32_t kFullGain = 0x10000;
inline constexpr std::int32_t kQ15One = 32768;

/// 10^(d / 2000) in Q15, from tables of Q30 factors: 0 at or below -10000,
/// 32768 at or above 0.
std::int32_t db_to_q15(std::int32_t hundredths);
/// A 16.16 linear gain (clamped to 0..1.0) as a volume, from a 65-entry
/// table in which every halving is -1000.
std::int32_t gain_to_db(std::int32_t gain);
/// A percentage (clamped to 0..100) as a volume: 50 is -1000, 0 and 1 silence.
std::int32_t percent_to_db(std::int32_t percent);
/// A signed 16.16 fraction of the hearing range (negative to the left) as a
/// pan: 0x8000 is 1000, a whole range or more 10000.
std::int32_t pan_of_offset(std::int32_t offset);

struct VoiceGains {
  std::int32_t left = 0;   ///< Q15
  std::int32_t right = 0;  ///< Q15
  friend bool operator==(const VoiceGains&, const VoiceGains&) = default;
};
/// Both channels' multipliers of a volume and pan (clamped to their ranges).
VoiceGains voice_gains(std::int32_t volume, std::int32_t pan);

}  // namespace pvr::audio
