/// @file camera.h What the camera should show. The simulation never moves
/// the camera: during a frame objects add their positions to 14 numbered
/// reasons, each a box of 16.16 positions, and the view frames the most
/// important one after the frame. A set box holds a point the camera must
/// show, and the focus word (told to the observer) says what to follow.
///
/// The boxes are hashed with the state, so they are filled exactly as the
/// rules say: cleared at the start of every frame, and by a focus call.
#pragma once

#include <cstddef>
#include <cstdint>

#include "sim/core/match_state.h"

namespace pvr::sim {

inline constexpr std::size_t kCameraReasons = 14;

/// Reasons the rules give; the object kinds give the others.
enum class CameraReason : std::uint8_t {
  TurnWormWatched = 1,  ///< the worm of the turn, its team played here
  MovingWorm = 2,       ///< a worm moving, not in play
  RestingWormOutside = 3,
  RestingWormInside = 4,
  FlyerInside = 5,
  StrikeFlyingIn = 7,
  FlyerOutside = 8,
  DyingWorm = 9,  ///< a worm not in play in state 133
  FollowedFlyer = 10,
  TurnWorm = 11,  ///< the worm of the turn otherwise
};

/// Marks the 14 reason boxes and the set box unused.
void clear_camera_reasons(MatchState& state);

/// Extends the box of a reason (taken as an unsigned byte) with (x, y),
/// unless the camera is held. A reason of 14 or more changes no box and is
/// noted once.
void camera_reason(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t reason);

/// The set box becomes the point (x, y).
void aim_camera_at(MatchState& state, std::int32_t x, std::int32_t y);

/// Half of a whole-pixel length (a signed 16-bit value) as 16.16.
std::int32_t half_as_fixed(std::int32_t value);

/// What the camera rule of a worm reads of it: its Entity's position and
/// state, whether it is moving and whether it is in play.
struct WormSighting {
  std::int32_t x = 0;  ///< 16.16
  std::int32_t y = 0;  ///< 16.16
  std::int32_t team = 0;
  std::int32_t entity_state = 0;
  bool in_play = false;
  bool moving = false;
};

/// The worm's camera reason, as the worm's own follow rule applies it with
/// its Entity: none above -9999.0 or below the deep limit; in play 1 or 11;
/// else 9 in state 133 and 2 while moving (both directly, unless held), and
/// otherwise 4 inside the map's limits or 3 outside them.
void follow_worm_with_camera(MatchState& state, const WormSighting& worm);

}  // namespace pvr::sim
