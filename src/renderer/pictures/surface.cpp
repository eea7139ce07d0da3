/// @file surface.cpp The indexed surface's pixel operations.
#include "renderer/pictures/surface.h"

#include <algorithm>
#include <stdexcept>

namespace pvr::renderer {

// Writes 8-bit indices as pixels, runs and rectangles into one span of bytes, which is either the
// surface's own vector or memory lent by the caller. put, vline, hline and fill cut their work to
// drawable before they write. at, fill_row and row go straight to offset stride * y + x and rely
// on the caller's bounds.
Rect intersection(const Rect& a, const Rect& b) {
  // Rectangles that don't meet give crossed edges, which empty() reports: columns 0 to 4 and 6 to
  // 9 give x0 = 6, x1 = 4.
  return {std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
}

IndexedSurface::IndexedSurface(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), stride_(width), clip_{0, 0, width, height} {
  if (width < 0 || height < 0) throw std::length_error("a surface can't have a negative size");
  owned_.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  // The span points into owned_, so the vector must not be resized. Moving the surface hands over
  // the vector's buffer, and the span stays valid.
  pixels_ = owned_;
}

IndexedSurface::IndexedSurface(std::int32_t width, std::int32_t height, std::int32_t stride,
                               std::span<std::uint8_t> pixels)
    : width_(width), height_(height), stride_(stride), pixels_(pixels), clip_{0, 0, width, height} {
  if (width < 0 || height < 0 || stride < width) throw std::length_error("a surface view's size doesn't fit");
  if (width > 0 && height > 0) {
    // The last row needs only its width, not a full stride: width 10, stride 16 and height 3 need
    // 42 bytes. The test above keeps height - 1 from going negative.
    const std::uint64_t needed = static_cast<std::uint64_t>(stride) * static_cast<std::uint64_t>(height - 1) +
                                 static_cast<std::uint64_t>(width);
    if (needed > pixels.size()) throw std::length_error("a surface view's bytes don't hold its rows");
  }
}

Rect IndexedSurface::drawable() const { return intersection(clip_, Rect{0, 0, width_, height_}); }

std::uint8_t IndexedSurface::at(std::int32_t x, std::int32_t y) const {
  return pixels_[static_cast<std::size_t>(std::int64_t{stride_} * y + x)];
}

void IndexedSurface::fill_row(std::int32_t x, std::int32_t y, std::int32_t n, std::uint32_t colour) {
  if (n <= 0) return;
  const auto start = pixels_.begin() + static_cast<std::ptrdiff_t>(std::int64_t{stride_} * y + x);
  std::fill(start, start + n, static_cast<std::uint8_t>(colour));
}

void IndexedSurface::put(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  const Rect r = drawable();
  if (x >= r.x0 && x < r.x1 && y >= r.y0 && y < r.y1) {
    pixels_[static_cast<std::size_t>(std::int64_t{stride_} * y + x)] = static_cast<std::uint8_t>(colour);
  }
}

void IndexedSurface::remap(std::span<const std::uint8_t, 256> table) {
  // Runs over the whole span, so lent bytes after the last row change too.
  for (auto& byte : pixels_) byte = table[byte];
}

std::span<std::uint8_t> IndexedSurface::row(std::int32_t x, std::int32_t y, std::int32_t n) {
  const auto offset = static_cast<std::size_t>(std::int64_t{stride_} * y + x);
  // -1 is picked out before the cast, which would turn it into a huge count.
  return n == -1 ? pixels_.subspan(offset) : pixels_.subspan(offset, static_cast<std::size_t>(n));
}

void IndexedSurface::vline(std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t colour) {
  const Rect r = drawable();
  if (y0 >= y1 || x < r.x0 || x >= r.x1) return;
  for (std::int32_t y = std::max(y0, r.y0); y < std::min(y1, r.y1); ++y) {
    pixels_[static_cast<std::size_t>(std::int64_t{stride_} * y + x)] = static_cast<std::uint8_t>(colour);
  }
}

void IndexedSurface::hline(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t colour) {
  const Rect r = drawable();
  if (x0 >= x1 || y < r.y0 || y >= r.y1) return;
  const std::int32_t from = std::max(x0, r.x0);
  // A run wholly beside the clip gives a count of 0 or less, which fill_row ignores: x0 = 12
  // against a right edge of 10 gives -2.
  fill_row(from, y, std::min(x1, r.x1) - from, colour);
}

void IndexedSurface::fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour) {
  const Rect r = intersection(Rect{x0, y0, x1, y1}, drawable());
  if (r.empty()) return;
  for (std::int32_t y = r.y0; y < r.y1; ++y) fill_row(r.x0, y, r.x1 - r.x0, colour);
}

}  // namespace pvr::renderer
