/// @file listener.h Where a match is heard from, and how loud and how far to
/// one side a placed sound is there.
#pragma once

#include <cstdint>

namespace pvr::audio {

namespace classic {
/// A 16.16 world position.
struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};
}  // namespace classic

/// The point the camera hears from (16.16 world position) and how far it
/// hears, in pixels.
struct Listener {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t range = 640;
};

/// The listener with the zoom that divides its range (16.16; 0 makes every
/// placed sound full and centred).
struct Earshot {
  Listener listener;
  std::int32_t zoom = 0x10000;
};

/// A 16.16 gain and a signed 16.16 pan offset.
struct Loudness {
  std::int32_t gain = 0;
  std::int32_t pan = 0;
  friend bool operator==(const Loudness&, const Loudness&) = default;
};

/// Each ear, half a range to either side of the listener, hears
/// k / (k + the squared distance to it); the gain is the louder ear and the
/// pan the right ear less the left. A sound at the listener plays at three
/// quarters of full level, one at an ear at full level. 64-bit integers.
Loudness hearing(classic::Point listener, classic::Point sound, std::int32_t range, std::int32_t zoom);

}  // namespace pvr::audio
