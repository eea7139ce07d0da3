/// @file draw_list.cpp The kinds' layers, codes and sizes, and the list's limits.
#include "renderer/draw/draw_list.h"

#include <array>

namespace pvr::renderer {

namespace {

// Answers what layer, code and size a request has from its place in the variant, and admits
// requests to a bounded list. A push measures the request, checks it against the count and byte
// limits, charges the budget, then stores a copy and cuts the positions of that copy, leaving the
// caller's request as it was. The code and size tables are read by the variant's index, so their
// order must follow the alternatives of DrawRequest.
constexpr std::int32_t kLineLayer = 14 << 16;
constexpr std::int32_t kSkyLayer = 27 << 16;
constexpr std::int32_t kLandLayer = 24 << 16;

// Code and fixed size by kind; line strips add 12 bytes a point.
constexpr std::array<std::int32_t, 11> kCodes{0, 1, 2, 4, 5, 6, 8, 9, 11, 13, 14};
constexpr std::array<std::uint64_t, 11> kSizes{32, 40, 52, 24, 24, 36, 28, 32, 28, 24, 36};
constexpr std::uint64_t kPointSize = 12;

// Clearing the low 16 bits rounds down, not toward zero: 1.5 (98,304) becomes 1.0 (65,536), and
// -0.5 (-32,768) becomes -1.0 (-65,536).
std::int32_t whole_pixels(std::int32_t v) { return v & ~0xFFFF; }

struct Cut {
  void operator()(FillRequest& r) const {
    r.x0 = whole_pixels(r.x0);
    r.y0 = whole_pixels(r.y0);
    r.x1 = whole_pixels(r.x1);
    r.y1 = whole_pixels(r.y1);
    r.depth = whole_pixels(r.depth);
  }
  void operator()(DepthSpriteRequest& r) const {
    r.x = whole_pixels(r.x);
    r.y = whole_pixels(r.y);
    r.depth = whole_pixels(r.depth);
  }
  // These overloads win over the template below for their kinds, so dots keep their fractions, and
  // the kinds without an x and y still compile.
  void operator()(LineStripRequest&) const {}
  void operator()(OutlinedStripRequest&) const {}
  void operator()(DotRequest&) const {}
  void operator()(SkyRequest&) const {}
  // Pictures, sprites and the land: their position.
  template <typename R>
  void operator()(R& r) const {
    r.x = whole_pixels(r.x);
    r.y = whole_pixels(r.y);
  }
};

}  // namespace

std::int32_t request_layer(const DrawRequest& request) {
  switch (request.index()) {
    case 6:
    case 7: return kLineLayer;
    case 9: return kSkyLayer;
    case 10: return kLandLayer;
    default:
      return std::visit(
          [](const auto& r) -> std::int32_t {
            if constexpr (requires { r.layer; }) {
              return r.layer;
            } else {
              return 0;
            }
          },
          request);
  }
}

std::int32_t request_code(const DrawRequest& request) { return kCodes[request.index()]; }

std::uint64_t request_size(const DrawRequest& request) {
  std::uint64_t size = kSizes[request.index()];
  if (const auto* strip = std::get_if<LineStripRequest>(&request)) size += kPointSize * strip->points.size();
  if (const auto* strip = std::get_if<OutlinedStripRequest>(&request)) size += kPointSize * strip->points.size();
  return size;
}

bool DrawList::push(const DrawRequest& request) {
  if (requests_.size() >= kDrawListCapacity) return false;
  const std::uint64_t size = request_size(request);
  // The sign is tested first because a negative budget cast to unsigned would be huge and admit
  // the request. A line strip of 3 points needs 28 + 3 * 12 = 64 bytes.
  if (budget_ < 0 || size > static_cast<std::uint64_t>(budget_)) return false;
  budget_ -= static_cast<std::int32_t>(size);
  requests_.push_back(request);
  std::visit(Cut{}, requests_.back());
  return true;
}

}  // namespace pvr::renderer
