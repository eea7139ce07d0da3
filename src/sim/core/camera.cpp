/// @file camera.cpp Camera reasons, the set box and the focus word.
#include "sim/core/camera.h"

#include <algorithm>

#include "sim/core/message.h"

namespace pvr::sim {

namespace {

constexpr std::int32_t kHighest = -0x270F0000;  // -9999.0

// Both side limits count as inside. There is no lower test, so a point far below the land is still
// inside.
bool inside_limits(const LandInfo& land, std::int32_t x, std::int32_t y) {
  return x >= land.left_limit && x <= land.right_limit && y >= land.top_limit;
}

void extend_unless_held(MatchState& state, CameraReason reason, std::int32_t x, std::int32_t y) {
  if (state.camera_hold == 0) {
    state.status.camera_reason_boxes[static_cast<std::size_t>(reason)].extend(x, y);
  }
}

}  // namespace

// The used mark, not the coordinates, tells an empty box. The first point therefore replaces all
// four sides, and corners left from an earlier frame never join the new box.
void CameraBox::extend(std::int32_t x, std::int32_t y) {
  if (used == 0) {
    used = 1;
    left = right = x;
    top = bottom = y;
    return;
  }
  left = std::min(left, x);
  right = std::max(right, x);
  top = std::min(top, y);
  bottom = std::max(bottom, y);
}

// Only the marks fall; the old coordinates stay in the state until the next point overwrites them.
void clear_camera_reasons(MatchState& state) {
  for (CameraBox& box : state.status.camera_reason_boxes) {
    box.used = 0;
  }
  state.status.camera_set_box.used = 0;
}

void camera_reason(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t reason) {
  if (state.camera_hold != 0) {
    return;
  }
  // The cast wraps before the range test: 257 counts as reason 1, while -1 becomes 255 and is
  // noted.
  const auto index = static_cast<std::uint8_t>(reason);
  if (index >= kCameraReasons) {
    note_fidelity(state.fidelity_notes, "a camera reason past the fourteen");
    return;
  }
  state.status.camera_reason_boxes[index].extend(x, y);
}

// Unlike the reasons, this ignores the camera hold and replaces the box instead of extending it.
void aim_camera_at(MatchState& state, std::int32_t x, std::int32_t y) {
  state.status.camera_set_box = CameraBox{1, x, y, x, y};
}

// Multiplying by 0x8000 keeps the half pixel of odd lengths: 5 gives 0x28000, which is 2.5. Bits
// above the low 16 are dropped first, so the product cannot overflow.
std::int32_t half_as_fixed(std::int32_t value) {
  return static_cast<std::int16_t>(value) * 0x8000;
}

void MatchState::follow_flyer(std::int32_t x, std::int32_t y, bool followed) {
  CameraReason reason = CameraReason::FollowedFlyer;
  if (!followed) {
    reason = inside_limits(land, x, y) ? CameraReason::FlyerInside : CameraReason::FlyerOutside;
  }
  camera_reason(*this, x, y, static_cast<std::int32_t>(reason));
}

void follow_worm_with_camera(MatchState& state, const WormSighting& worm) {
  if (worm.y < kHighest || (worm.y >> 16) >= state.frame_block.deep_limit) {
    return;
  }
  CameraReason reason;
  if (worm.in_play) {
    // Teams count from 1, so the range test must precede the subtraction that makes the index.
    // During a sync replay the worm gets the unwatched reason.
    const bool watched_here = state.status.sync_replaying == 0 && worm.team >= 1 && worm.team <= 6 &&
                              state.settings.team_player(static_cast<std::size_t>(worm.team - 1)) ==
                                  state.settings.own_player();
    reason = watched_here ? CameraReason::TurnWormWatched : CameraReason::TurnWorm;
  } else if (worm.entity_state == 133) {
    // Tested before movement, so a worm in state 133 that still moves extends this box alone.
    extend_unless_held(state, CameraReason::DyingWorm, worm.x, worm.y);
    return;
  } else if (worm.moving) {
    extend_unless_held(state, CameraReason::MovingWorm, worm.x, worm.y);
    return;
  } else {
    reason = inside_limits(state.land, worm.x, worm.y) ? CameraReason::RestingWormInside
                                                       : CameraReason::RestingWormOutside;
  }
  camera_reason(state, worm.x, worm.y, static_cast<std::int32_t>(reason));
}

// This empties the set box too, even while the camera is held, so a point set by aim_camera_at
// survives only if set afterwards.
void ObjectRef::focus_camera(std::int32_t value) const {
  MatchState& match = state();
  match.status.camera_focus = value;
  clear_camera_reasons(match);
  context().emit(events::CameraFocus{value});
}

}  // namespace pvr::sim
