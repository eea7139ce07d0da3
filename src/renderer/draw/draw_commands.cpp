/// @file draw_commands.cpp The depth scale, the projections, the outside
/// game's sort of a frame's requests and their conversion into commands.
#include "renderer/draw/draw_commands.h"

#include <array>
#include <tuple>
#include <utility>

namespace pvr::renderer {

namespace {

constexpr std::int32_t kOne = 65'536;
constexpr std::int32_t kLeftEdge = INT32_MIN;   // -32,768.0
constexpr std::int32_t kRightEdge = 32'767 << 16;  // 32,767.0
constexpr std::int32_t kSkyTop = -256 * kOne;

// Clearing the low 16 bits rounds down, not toward zero: -0.5 becomes -1.0.
std::int32_t whole(std::int32_t v) { return v & ~0xFFFF; }

// a - b wrapping, but pinned to the far end when the sign shows it wrapped.
std::int32_t saturated_difference(std::int32_t a, std::int32_t b) {
  const std::int32_t d = a - b;
  if (a < 0 && b > 0 && d > 0) return INT32_MIN;
  if (a >= 0 && b < 0 && d < 0) return INT32_MAX;
  return d;
}

// The low 32 bits of (s x v) >> 16, the product in 64 bits.
std::int32_t scale(std::int32_t s, std::int32_t v) { return static_cast<std::int32_t>((std::int64_t{s} * v) >> 16); }

// 2^40 / (depth + 256.0) in 64 bits; none behind the viewer.
std::optional<std::int64_t> wide_scale(std::int32_t depth) {
  const std::int32_t d = depth + (256 << 16);
  // The result stays in 64 bits because it outgrows 32 bits close to the viewer: a d of 512 (1/128
  // of a unit) gives 2^31, one more than INT32_MAX. The two callers treat that case differently.
  if (d <= 0) return std::nullopt;
  return (std::int64_t{1} << 40) / d;
}

// The commands of one request, appended; false when the request fails the list.
class Converter {
 public:
  // Both arguments are kept by reference, so the view and the command list must outlive the
  // converter.
  Converter(const DrawView& view, std::vector<DrawCommand>& out) : view_(view), out_(out) {}

  std::expected<void, DisplayError> operator()(const FillRequest& r) {
    const auto s = depth_scale_or_none(r.depth);
    // A fill behind or too near the viewer is left out without failing the list.
    if (!s) return {};
    const ScreenPoint a = project(view_, r.x0, r.y0, *s);
    const ScreenPoint b = project(view_, r.x1, r.y1, *s);
    // Edges at the two limit values skip the projection and go to the ends of the whole-pixel
    // range. Projected at scale 0.5, a left edge of -32,768 would move in to about -16,384 and
    // could uncover part of a wide view.
    out_.emplace_back(FillCommand{r.x0 == kLeftEdge ? -32'768 : a.x >> 16, r.y0 == kLeftEdge ? -32'768 : a.y >> 16,
                                  r.x1 == kRightEdge ? 32'767 : b.x >> 16, r.y1 == kRightEdge ? 32'767 : b.y >> 16,
                                  r.colour});
    return {};
  }

  std::expected<void, DisplayError> operator()(const ScreenPictureRequest& r) {
    // The source rectangle runs from (0, top) to (width, bottom), so a request can show a
    // horizontal band of its picture.
    out_.emplace_back(PictureCommand{r.x, r.y, r.image, 0, r.top, r.width, r.bottom, r.flags});
    return {};
  }

  std::expected<void, DisplayError> operator()(const WorldPictureRequest& r) {
    const ScreenPoint a = project(view_, r.x, r.y, kOne);
    out_.emplace_back(PictureCommand{a.x, a.y, r.image, 0, 0, r.width, r.height, r.flags});
    return {};
  }

  std::expected<void, DisplayError> operator()(const ScreenSpriteRequest& r) {
    out_.emplace_back(SpriteCommand{r.x, r.y, r.sprite, r.time});
    return {};
  }

  std::expected<void, DisplayError> operator()(const WorldSpriteRequest& r) {
    // Gives the same result as project at scale 1.0, since multiplying by 65,536 and shifting
    // right by 16 changes nothing.
    out_.emplace_back(SpriteCommand{saturated_difference(whole(r.x), whole(view_.camera_x)),
                                    saturated_difference(whole(r.y), whole(view_.camera_y)), r.sprite, r.time});
    return {};
  }

  std::expected<void, DisplayError> operator()(const DepthSpriteRequest& r) {
    // Without axis bits the depth isn't looked at, so the sprite is drawn even if its depth lies
    // behind the viewer.
    if (r.axes == 0) {
      const ScreenPoint a = project(view_, r.x, r.y, kOne);
      out_.emplace_back(SpriteCommand{a.x, a.y, r.sprite, r.time});
      return {};
    }
    const auto s = depth_scale_or_none(r.depth);
    if (!s) return {};
    // Bit 4 picks the anchored projection, and bits 1 and 2 choose whether x and y follow the
    // depth. With axes 5, x is anchored and scaled by depth while y is anchored at scale 1.0.
    const auto f = (r.axes & 4) != 0 ? project_anchored : project;
    const ScreenPoint a = f(view_, r.x, r.y, kOne);
    const ScreenPoint b = f(view_, r.x, r.y, *s);
    out_.emplace_back(SpriteCommand{(r.axes & 1) != 0 ? b.x : a.x, (r.axes & 2) != 0 ? b.y : a.y, r.sprite, r.time});
    return {};
  }

  std::expected<void, DisplayError> operator()(const LineStripRequest& r) {
    return strip(r.points, [&](ScreenPoint p, ScreenPoint q) { return LineCommand{p.x, p.y, q.x, q.y, r.colour}; });
  }

  std::expected<void, DisplayError> operator()(const OutlinedStripRequest& r) {
    return strip(r.points, [&](ScreenPoint p, ScreenPoint q) {
      return OutlinedLineCommand{p.x, p.y, q.x, q.y, r.core, r.outline};
    });
  }

  std::expected<void, DisplayError> operator()(const DotRequest& r) {
    const ScreenPoint a = project(view_, r.x, r.y, kOne);
    out_.emplace_back(DotCommand{a.x >> 16, a.y >> 16, r.core, r.outline});
    return {};
  }

  std::expected<void, DisplayError> operator()(const SkyRequest& r) {
    // Unlike a fill or a depth sprite, a sky too near the viewer fails the whole list; one behind
    // the viewer is just left out.
    const auto s = depth_scale(r.depth);
    if (!s) return std::unexpected(s.error());
    if (!*s) return {};
    const ScreenPoint a = project(view_, 0, kSkyTop, **s);
    // A fixed sky keeps x at 0, so only its height on the screen follows the camera.
    out_.emplace_back(SkyCommand{r.fixed ? 0 : a.x >> 16, a.y >> 16, r.image});
    return {};
  }

  std::expected<void, DisplayError> operator()(const LandRequest& r) {
    const ScreenPoint a = project(view_, r.x, r.y, kOne);
    // Mode 1 is the one draw_land accepts, and with bit 20 clear the tiles are copied as
    // transparent.
    out_.emplace_back(LandCommand{a.x, a.y, r.rows, 1});
    return {};
  }

 private:
  // One line from each point to the next; a point behind the viewer ends the strip.
  template <typename Make>
  std::expected<void, DisplayError> strip(const std::vector<DrawPoint>& points, Make make) {
    // Empty until the first point is projected, so n points give n - 1 lines and a single point
    // gives none.
    std::optional<ScreenPoint> previous;
    for (const DrawPoint& point : points) {
      const auto s = depth_scale(point.depth);
      if (!s) return std::unexpected(s.error());
      // Later points are dropped even if they lie in front of the viewer again; lines already
      // added stay.
      if (!*s) break;
      const ScreenPoint q = project(view_, point.x, point.y, **s);
      if (previous) out_.emplace_back(make(*previous, q));
      previous = q;
    }
    return {};
  }

  const DrawView& view_;
  std::vector<DrawCommand>& out_;
};

}  // namespace

// There are three outcomes: a scale, an empty optional behind the viewer, and an error on
// overflow. Callers must test the expected first and then the optional.
std::expected<std::optional<std::int32_t>, DisplayError> depth_scale(std::int32_t depth) {
  const auto s = wide_scale(depth);
  if (!s) return std::optional<std::int32_t>{};
  if (*s > INT32_MAX) return std::unexpected(DisplayError::bad_geometry);
  return static_cast<std::int32_t>(*s);
}

std::optional<std::int32_t> depth_scale_or_none(std::int32_t depth) {
  const auto s = wide_scale(depth);
  if (!s || *s > INT32_MAX) return std::nullopt;
  return static_cast<std::int32_t>(*s);
}

ScreenPoint project(const DrawView& view, std::int32_t x, std::int32_t y, std::int32_t s) {
  // Both positions lose their fractions before the subtraction, so the offset is whole pixels and
  // only the scale can bring a fraction back: x 10.5, camera 3.25 and scale 0.5 give 7 x 0.5 =
  // 3.5.
  const std::int32_t rx = saturated_difference(whole(x), whole(view.camera_x));
  const std::int32_t ry = saturated_difference(whole(y), whole(view.camera_y));
  return {scale(s, rx), scale(s, ry)};
}

ScreenPoint project_anchored(const DrawView& view, std::int32_t x, std::int32_t y, std::int32_t s) {
  // With the anchor at 100, the camera at 300 and scale 0.5, the camera counts as being at 200, so
  // a point at 250 lands at 50 instead of -50. With the camera on the anchor, the scale has no
  // effect.
  const std::int32_t cx = view.anchor_x + scale(s, whole(view.camera_x) - view.anchor_x);
  const std::int32_t cy = view.anchor_y + scale(s, whole(view.camera_y) - view.anchor_y);
  return {saturated_difference(x, cx), saturated_difference(y, cy)};
}

void sort_by_key(std::span<std::uint32_t> order, std::span<const std::int32_t> keys) {
  if (order.size() < 2) return;
  using Index = std::ptrdiff_t;
  const auto key = [&](Index i) { return keys[order[static_cast<std::size_t>(i)]]; };
  // The 32-bit difference of the keys, wrapping.
  const auto compare = [&](Index a, Index b) {
    // Keys 2^31 or more apart compare the wrong way round in number order: -2^31 against 1 gives
    // 2^31 - 1, a positive result. Replacing this with a plain comparison would change the order
    // for such keys.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(key(a)) - static_cast<std::uint32_t>(key(b)));
  };
  const auto swap = [&](Index a, Index b) {
    std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
  };
  // The larger part is stacked and the smaller handled first, so each nested range is at most
  // about half the one before, and 64 entries suffice for 32-bit indices.
  std::array<std::pair<Index, Index>, 64> stack;
  std::size_t depth = 0;
  Index lo = 0;
  Index hi = static_cast<Index>(order.size()) - 1;
  for (;;) {
    const Index size = hi - lo + 1;
    if (size <= 8) {
      // A short range: move the largest to the end, again and again.
      for (Index last = hi; last > lo; --last) {
        // Only a strictly larger key moves m, so the first of several equal largest keys goes to
        // the end. Two equal keys at 0 and 1 therefore swap places, and make_commands, reading
        // backwards, gives them in request order.
        Index m = lo;
        for (Index j = lo + 1; j <= last; ++j) {
          if (compare(j, m) > 0) m = j;
        }
        if (m != last) swap(m, last);
      }
    } else {
      // Puts the first, middle and last keys in order, which leaves the median of the three at mid
      // as the pivot.
      Index mid = lo + size / 2;
      if (compare(lo, mid) > 0) swap(lo, mid);
      if (compare(lo, hi) > 0) swap(lo, hi);
      if (compare(mid, hi) > 0) swap(mid, hi);
      Index lg = lo;
      Index hg = hi;
      for (;;) {
        // The upward scan runs in two stages, up to the pivot and then beyond it, so the pivot is
        // never compared with itself.
        if (mid > lg) {
          do ++lg;
          while (lg < mid && compare(lg, mid) <= 0);
        }
        if (mid <= lg) {
          do ++lg;
          while (lg <= hi && compare(lg, mid) <= 0);
        }
        do --hg;
        while (hg > mid && compare(hg, mid) > 0);
        if (hg < lg) break;
        if (hg != lg) swap(lg, hg);
        // When the swap has moved the pivot itself, mid must follow it to lg, or later comparisons
        // would use another key.
        if (mid == hg) mid = lg;
      }
      // Skip the keys equal to the pivot's below the upper part.
      ++hg;
      do --hg;
      while (hg > mid && key(hg) == key(mid));
      // The scan reached the pivot, so it goes on below it. Keys equal to the pivot that are
      // skipped here already lie in their final place and belong to neither part.
      if (hg <= mid) {
        do --hg;
        while (hg > lo && key(hg) == key(mid));
      }
      // The larger part waits on the stack; the smaller goes on at once.
      if (hg - lo >= hi - lg) {
        if (lo < hg) stack.at(depth++) = {lo, hg};
        if (lg < hi) {
          lo = lg;
          continue;
        }
      } else {
        stack.at(depth++) = {lg, hi};
        if (lo < hg) {
          hi = hg;
          continue;
        }
      }
    }
    if (depth == 0) return;
    std::tie(lo, hi) = stack[--depth];
  }
}

std::expected<std::vector<DrawCommand>, DisplayError> make_commands(const DrawList& list, const DrawView& view,
                                                                    std::vector<std::int32_t>* layers,
                                                                    std::vector<std::int32_t>* codes) {
  const auto& requests = list.requests();
  std::vector<std::int32_t> keys(requests.size());
  std::vector<std::uint32_t> order(requests.size());
  for (std::size_t i = 0; i < requests.size(); ++i) {
    keys[i] = request_layer(requests[i]);
    order[i] = static_cast<std::uint32_t>(i);
  }
  // The sort is ascending and the loop below reads it from the end, which puts the largest layer
  // first.
  sort_by_key(order, keys);
  if (layers != nullptr) layers->clear();
  if (codes != nullptr) codes->clear();
  std::vector<DrawCommand> commands;
  commands.reserve(requests.size());
  Converter convert(view, commands);
  // The test comes before the decrement, so an empty list ends at once and the unsigned index
  // never wraps inside the loop.
  for (std::size_t k = order.size(); k-- > 0;) {
    const DrawRequest& request = requests[order[k]];
    // An error discards all commands made so far, but layers and codes keep the entries already
    // written.
    if (auto done = std::visit(convert, request); !done) return std::unexpected(done.error());
    // Only the new entries get this request's layer: if a strip takes the list from 4 to 7
    // commands, entries 4 to 6 are filled, and a request without commands adds none. This relies
    // on the clearing above.
    if (layers != nullptr) layers->resize(commands.size(), keys[order[k]]);
    if (codes != nullptr) codes->resize(commands.size(), request_code(request));
  }
  return commands;
}

}  // namespace pvr::renderer
