/// @file effects_fixture.h Small helpers of the effects' tests: the
/// requests of one kind in a draw list and a land probe over a predicate.
#pragma once

#include <functional>
#include <tuple>
#include <vector>

#include "renderer/draw/draw_list.h"

namespace pvr::renderer {

// The requests compared field by field.
inline bool operator==(const DotRequest& a, const DotRequest& b) {
  return std::tie(a.layer, a.core, a.outline, a.x, a.y) == std::tie(b.layer, b.core, b.outline, b.x, b.y);
}
inline bool operator==(const DepthSpriteRequest& a, const DepthSpriteRequest& b) {
  return std::tie(a.layer, a.axes, a.x, a.y, a.depth, a.sprite, a.time) ==
         std::tie(b.layer, b.axes, b.x, b.y, b.depth, b.sprite, b.time);
}
inline bool operator==(const ScreenPictureRequest& a, const ScreenPictureRequest& b) {
  return std::tie(a.layer, a.x, a.y, a.image, a.top, a.width, a.bottom, a.flags) ==
         std::tie(b.layer, b.x, b.y, b.image, b.top, b.width, b.bottom, b.flags);
}

}  // namespace pvr::renderer

namespace pvr::renderer::match_view {

inline constexpr std::int32_t kPixel = 0x10000;

template <typename R>
std::vector<R> pushed(const DrawList& list) {
  std::vector<R> out;
  for (const auto& r : list.requests()) {
    if (const auto* p = std::get_if<R>(&r)) out.push_back(*p);
  }
  return out;
}

/// Land wherever the predicate says so (whole pixels).
struct ProbeOf {
  std::function<bool(std::int32_t, std::int32_t)> land;
  bool is_land(std::int32_t x, std::int32_t y) const { return land(x, y); }
};

}  // namespace pvr::renderer::match_view
