/// @file camera.h The point of the land the match view shows at its centre:
/// it follows the simulation's camera hints once a tick, lets the player
/// scroll it away for a while, and eases toward its target every frame.
/// Points are 16.16 land pixels.
#pragma once

#include <array>
#include <cstdint>

#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const Point&, const Point&) = default;
};

struct HintBox {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  bool valid = false;
};

struct CameraHints {
  HintBox set_box;
  /// By priority, 0 the highest.
  std::array<HintBox, 14> reasons{};
  std::int32_t frame = 0;
};

/// The set box, the fourteen reasons and the frame counter of the state.
CameraHints camera_hints(const sim::MatchState& state);

/// Folds a later step's hints into those gathered since the last tick: each
/// box the later step holds replaces the gathered one, a box it lacks keeps
/// the one an earlier step left; the frame counter is the later one.
void gather_hints(CameraHints& gathered, const CameraHints& later);

/// The view as the frame step sees it: its size in whole pixels and the
/// map's left, right and top and the view's bottom in 16.16.
struct CameraView {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t map_left = 0;
  std::int32_t map_right = 0;
  std::int32_t map_top = 0;
  std::int32_t bottom = 0;
};

/// Moves p toward target's whole pixel keeping w (16.16) of the old value,
/// snapping within 0.2 pixel; whether both axes reached it.
bool approach(Point& p, const Point& target, std::int32_t w);

/// The eased weight of a step fraction: 0.8 raised to fraction / 65536.
std::int32_t frame_weight(std::int32_t fraction);

/// Where a camera is: its target and its smoothed point.
struct CameraPlace {
  Point target;
  Point smoothed;
  friend bool operator==(const CameraPlace&, const CameraPlace&) = default;
};

class Camera {
 public:
  /// Every point at `centre`; nothing followed yet.
  explicit Camera(Point centre = {});

  /// Once per 20 ms tick; held is the match input's view hold.
  void follow(const CameraHints& hints, std::int32_t view_width, std::int32_t view_height, bool held);
  /// Once per frame: the shown point, the view's origin.
  Point frame(std::int32_t fraction, const CameraView& view);
  /// Once per turn with the turn's keep rate.
  void held_step(std::int32_t keep, bool force);
  /// The player's scroll, whole pixels (the low 16 bits of each count);
  /// holds the camera for 100 ticks.
  void scroll_by(std::int32_t dx, std::int32_t dy);

  /// Event 48: the lowest-priority reason the camera may follow now.
  void set_reason(std::int32_t level) { reason_ = level; }
  /// Event 49.
  void set_hold(std::int32_t ticks) { hold_ = ticks; }

  CameraPlace place() const { return {target_, smoothed_}; }
  /// Puts the camera at a place another camera was: the target and the
  /// smoothed point, the shown point with the smoothed one.
  void move_to(const CameraPlace& place) {
    target_ = place.target;
    previous_target_ = place.target;
    smoothed_ = place.smoothed;
    shown_ = place.smoothed;
  }
  Point target() const { return target_; }
  Point smoothed() const { return smoothed_; }
  Point previous_target() const { return previous_target_; }
  Point shown() const { return shown_; }
  std::int32_t reason() const { return reason_; }
  std::int32_t stamp() const { return stamp_; }
  std::int32_t hold() const { return hold_; }

 private:
  void fit(std::int32_t hw, std::int32_t hh, const HintBox& box);

  Point target_;
  Point smoothed_;
  Point previous_target_;
  Point shown_;
  std::int32_t reason_ = -1;
  std::int32_t stamp_ = 0;
  std::int32_t hold_ = 0;
  std::int32_t previous_hold_ = 0;
};

}  // namespace pvr::renderer::match_view
