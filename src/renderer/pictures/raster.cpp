/// @file raster.cpp What the rasters share.
#include "renderer/pictures/raster.h"

#include <algorithm>

namespace pvr::renderer {

// Finds the part of a row copy that falls in the clip, summing the far edges in 64 bits so that
// they can't wrap.
std::optional<Rect> copy_area(const Rect& clip, const RowCopy& c) {
  const std::int64_t right = std::int64_t{c.x} + c.width;
  const std::int64_t bottom = std::int64_t{c.y} + c.height;
  if (c.x >= clip.x1 || right <= clip.x0 || c.y >= clip.y1 || bottom <= clip.y0) return std::nullopt;
  const Rect r{std::max(c.x, clip.x0), std::max(c.y, clip.y0),
               static_cast<std::int32_t>(std::min<std::int64_t>(clip.x1, right)),
               static_cast<std::int32_t>(std::min<std::int64_t>(clip.y1, bottom))};
  // Catches an empty size inside the clip, which passes the first test: x = 5 with width 0.
  if (r.x0 >= r.x1 || r.y0 >= r.y1) return std::nullopt;
  return r;
}

}  // namespace pvr::renderer
