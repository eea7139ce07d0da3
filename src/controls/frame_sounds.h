/// @file frame_sounds.h The sound requests a frame of the match's input
/// makes, which the match plays as interface sounds.
#pragma once

#include <cstdint>

namespace pvr::controls {

inline constexpr std::uint8_t kSoundCursorSelect = 1;  ///< sound 119
inline constexpr std::uint8_t kSoundWarningBeep = 2;   ///< sound 120

}  // namespace pvr::controls
