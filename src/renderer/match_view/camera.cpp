/// @file camera.cpp Following, fitting, easing and scrolling.
#include "renderer/match_view/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

namespace pvr::renderer::match_view {

namespace {

// Keeps the point the view is centred on and moves it in two stages. Once a tick, follow picks a
// target from the simulation's boxes and eases the smoothed point toward the target of the tick
// before; frame then eases a shown point from the smoothed one toward the current target by the
// fraction of the step gone by. Both use the same decay, so a tick takes up about where a full
// step's frame ended, unless clamping moved the target. A scroll writes the same target and sets
// hold_, which keeps follow from choosing another until it has run down.
std::int32_t saturate(std::int64_t v) {
  return static_cast<std::int32_t>(
      std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

HintBox hint(const sim::CameraBox& box) { return {box.left, box.top, box.right, box.bottom, box.used != 0}; }

/// One axis of approach.
bool approach_axis(std::int32_t& p, std::int32_t target, std::int32_t w) {
  const auto t = static_cast<std::int32_t>(static_cast<std::uint32_t>(target) & 0xFFFF0000u);
  // With t a whole pixel the first product is exact, but the second rounds down, so a p one unit
  // below t would stay there for good; the snap on the next line ends that. From 0 toward 10
  // pixels with w = 0xCCCC, the first step gives 13108 * 10 = 131080, just over 2 pixels.
  const auto n = static_cast<std::int32_t>(((static_cast<std::int64_t>(65536 - w) * t) >> 16) +
                                           ((static_cast<std::int64_t>(p) * w) >> 16));
  p = std::llabs(static_cast<std::int64_t>(t) - n) < 0x3333 ? t : n;
  return p == t;
}

}  // namespace

CameraHints camera_hints(const sim::MatchState& state) {
  CameraHints hints;
  hints.set_box = hint(state.status.camera_set_box);
  for (std::size_t i = 0; i < hints.reasons.size(); ++i) hints.reasons[i] = hint(state.status.camera_reason_boxes[i]);
  hints.frame = static_cast<std::int32_t>(state.frame_block.frame);
  return hints;
}

void gather_hints(CameraHints& gathered, const CameraHints& later) {
  if (later.set_box.valid) gathered.set_box = later.set_box;
  for (std::size_t i = 0; i < gathered.reasons.size(); ++i) {
    if (later.reasons[i].valid) gathered.reasons[i] = later.reasons[i];
  }
  // Taken even when the later step holds no box, so that the 50-frame test in follow goes on
  // counting.
  gathered.frame = later.frame;
}

bool approach(Point& p, const Point& target, std::int32_t w) {
  // Both axes are moved before the results are joined; calling them inside the && would leave y
  // still until x had arrived.
  const bool x = approach_axis(p.x, target.x, w);
  const bool y = approach_axis(p.y, target.y, w);
  return x && y;
}

std::int32_t frame_weight(std::int32_t fraction) {
  // The constant is ln 0.8. A fraction of 0 gives 65536, which keeps the old value whole; 65536
  // gives 52428, the 0xCCCC that follow uses for a full tick.
  return static_cast<std::int32_t>(std::trunc(std::exp(fraction * -0.2231435513142098 / 65536.0) * 65536.0));
}

Camera::Camera(Point centre) : target_(centre), smoothed_(centre), previous_target_(centre), shown_(centre) {}

void Camera::fit(std::int32_t hw, std::int32_t hh, const HintBox& box) {
  // The caller passes half the view's size and this halves it again, so the window around the
  // target is the middle half of the view: a width of 640 gives hw = 320 and 160 pixels to each
  // side.
  const std::int64_t qw = (static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(hw) << 16))) / 2;
  const std::int64_t qh = (static_cast<std::int64_t>(static_cast<std::int32_t>(static_cast<std::uint32_t>(hh) << 16))) / 2;
  const std::int32_t left = saturate(target_.x - qw);
  const std::int32_t right = saturate(target_.x + qw);
  const std::int32_t top = saturate(target_.y - qh);
  const std::int32_t bottom = saturate(target_.y + qh);
  std::int64_t u = 65536;
  const std::int64_t bw = static_cast<std::int64_t>(box.x1) - box.x0;
  const std::int64_t bh = static_cast<std::int64_t>(box.y1) - box.y0;
  const std::int64_t vw = static_cast<std::int64_t>(right) - left;
  const std::int64_t vh = static_cast<std::int64_t>(bottom) - top;
  // A box larger than the window is shrunk about the target by one factor for both axes, the
  // smaller of the two, so that it fits in each.
  if (bw > vw) u = (vw << 16) / bw;
  if (bh > vh) u = std::min(u, (vh << 16) / bh);
  std::int64_t x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
  if (u != 65536) {
    const auto scale = [&](std::int64_t v, std::int32_t about) {
      return static_cast<std::int32_t>(about + ((u * (v - about)) >> 16));
    };
    x0 = scale(box.x0, target_.x);
    x1 = scale(box.x1, target_.x);
    y0 = scale(box.y0, target_.y);
    y1 = scale(box.y1, target_.y);
  }
  // The target moves just far enough to bring the box's edge to the window's edge. With the target
  // at 100, a window of -60 to 260 and a box of 200 to 300, it moves by 40 to 140.
  if (x0 < left) {
    target_.x = static_cast<std::int32_t>(target_.x + (x0 - left));
  } else if (x1 > right) {
    target_.x = static_cast<std::int32_t>(target_.x + (x1 - right));
  }
  if (y0 < top) {
    target_.y = static_cast<std::int32_t>(target_.y + (y0 - top));
  } else if (y1 > bottom) {
    target_.y = static_cast<std::int32_t>(target_.y + (y1 - bottom));
  }
}

void Camera::follow(const CameraHints& hints, std::int32_t w, std::int32_t h, bool held) {
  bool smooth = true;
  if (held || hold_ > 0) {
    if (hold_ > 0) --hold_;
    // Tested after the countdown: smoothing stays off while ticks remain. On the tick that reaches
    // 0, previous_hold_ is still 1 and puts it off once more, so it resumes on the tick after.
    smooth = hold_ <= 0;
  } else {
    if (hints.set_box.valid) {
      const HintBox& b = hints.set_box;
      target_ = {static_cast<std::int32_t>((static_cast<std::int64_t>(b.x0) + b.x1) / 2),
                 static_cast<std::int32_t>((static_cast<std::int64_t>(b.y0) + b.y1) / 2)};
      fit(w / 2, h / 2, b);
    } else {
      // Following reason i shuts out the reasons after it until 50 frames pass without a box at i
      // or before. If reason 3 was last seen at frame 100, reason 7 has to wait until frame 150,
      // when the level opens to 13 again.
      if (reason_ < 0 || hints.frame - stamp_ >= 50) {
        reason_ = 13;
        stamp_ = hints.frame;
      }
      // set_reason stores its level unchecked, so the cap keeps the index inside the fourteen
      // boxes.
      const std::int32_t last = std::min(reason_, 13);
      for (std::int32_t i = 0; i <= last; ++i) {
        if (!hints.reasons[static_cast<std::size_t>(i)].valid) continue;
        stamp_ = hints.frame;
        reason_ = i;
        fit(w / 2, h / 2, hints.reasons[static_cast<std::size_t>(i)]);
        break;
      }
    }
    // A negative hold doesn't stop the following; it runs up to 0, on ticks that aren't held.
    if (hold_ < 0) ++hold_;
  }
  if (smooth && previous_hold_ <= 0) approach(smoothed_, previous_target_, 0xCCCC);
  previous_hold_ = hold_;
  previous_target_ = target_;
}

Point Camera::frame(std::int32_t fraction, const CameraView& view) {
  const std::int32_t hw = static_cast<std::int32_t>(static_cast<std::uint32_t>(view.width) << 16) / 2;
  const std::int32_t hh = static_cast<std::int32_t>(static_cast<std::uint32_t>(view.height) << 16) / 2;
  const auto clamp_point = [&](Point& p) {
    if (p.x < view.map_left + hw) {
      p.x = view.map_left + hw;
    } else if (p.x > view.map_right - hw) {
      p.x = view.map_right - hw;
    }
    if (p.y < view.map_top + hh) {
      p.y = view.map_top + hh;
    } else if (p.y > view.bottom - hh) {
      p.y = view.bottom - hh;
    }
  };
  clamp_point(target_);
  clamp_point(smoothed_);
  // Starts from the smoothed point and not from the last shown one, so the result depends on the
  // fraction and not on how many frames were drawn in the tick.
  shown_ = smoothed_;
  approach(shown_, target_, frame_weight(fraction));
  return shown_;
}

// While hold_ is above 0, follow leaves the smoothed point alone, so this is what carries the view
// toward a scrolled target. The result is copied to smoothed_ because frame starts from there and
// would otherwise drop the step.
void Camera::held_step(std::int32_t keep, bool force) {
  if (hold_ > 0 || force) {
    approach(shown_, target_, keep);
    smoothed_ = shown_;
  }
}

void Camera::scroll_by(std::int32_t dx, std::int32_t dy) {
  const auto shifted = [](std::int32_t d) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(d) << 16);
  };
  target_.x = saturate(static_cast<std::int64_t>(target_.x) + shifted(dx));
  target_.y = saturate(static_cast<std::int64_t>(target_.y) + shifted(dy));
  hold_ = 100;
}

}  // namespace pvr::renderer::match_view
