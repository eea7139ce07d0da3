/// @file canvas.cpp The stand-in art's shapes.
#include "standin/canvas.h"

#include <algorithm>
#include <cmath>

namespace pvr::standin {

void Canvas::fill(std::uint8_t colour) { std::ranges::fill(pixels_, colour); }

void Canvas::ellipse(double cx, double cy, double rx, double ry, std::uint8_t colour) {
  turned_ellipse(cx, cy, rx, ry, 0, colour);
}

// Turns each pixel centre back by the angle into the ellipse's own axes, where the test is the
// plain unit circle. A radius of zero or less draws nothing, which also keeps the divisions below
// valid.
void Canvas::turned_ellipse(double cx, double cy, double rx, double ry, double angle, std::uint8_t colour) {
  if (rx <= 0 || ry <= 0) return;
  const double c = std::cos(angle), s = std::sin(angle);
  // The larger radius covers the ellipse at every angle; pixels of this box that fall off the
  // canvas are dropped by set().
  const double reach = std::max(rx, ry) + 1;
  for (int y = static_cast<int>(std::floor(cy - reach)); y <= static_cast<int>(std::ceil(cy + reach)); ++y) {
    for (int x = static_cast<int>(std::floor(cx - reach)); x <= static_cast<int>(std::ceil(cx + reach)); ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
      const double u = (dx * c + dy * s) / rx, v = (-dx * s + dy * c) / ry;
      if (u * u + v * v <= 1.0) set(x, y, colour);
    }
  }
}

// Clipped to the canvas first because the pixels are written without a bounds check; a box with x1
// <= x0 or y1 <= y0 paints nothing.
void Canvas::rect(int x0, int y0, int x1, int y1, std::uint8_t colour) {
  for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
    for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) pixels_[std::size_t(y) * width_ + x] = colour;
}

void Canvas::line(double x0, double y0, double x1, double y1, double width, std::uint8_t colour) {
  const double r = width / 2;
  const double dx = x1 - x0, dy = y1 - y0, length2 = dx * dx + dy * dy;
  const int left = static_cast<int>(std::floor(std::min(x0, x1) - r)), right = static_cast<int>(std::ceil(std::max(x0, x1) + r));
  const int top = static_cast<int>(std::floor(std::min(y0, y1) - r)), bottom = static_cast<int>(std::ceil(std::max(y0, y1) + r));
  for (int y = top; y <= bottom; ++y) {
    for (int x = left; x <= right; ++x) {
      const double px = x + 0.5 - x0, py = y + 0.5 - y0;
      // How far along the segment the nearest point lies, from 0 to 1. The clamp makes the round
      // ends: for (0,0) to (10,0), the centre (10.5, 0.5) gives 1.05, held at 1, so its distance
      // is taken from the end point. A line of no length keeps t at 0 and becomes a disc.
      const double t = length2 > 0 ? std::clamp((px * dx + py * dy) / length2, 0.0, 1.0) : 0.0;
      const double ex = px - t * dx, ey = py - t * dy;
      if (ex * ex + ey * ey <= r * r) set(x, y, colour);
    }
  }
}

void Canvas::polygon(std::span<const std::pair<double, double>> points, std::uint8_t colour) {
  if (points.size() < 3) return;
  double left = width_, top = height_, right = 0, bottom = 0;
  for (const auto& [px, py] : points) {
    left = std::min(left, px), right = std::max(right, px);
    top = std::min(top, py), bottom = std::max(bottom, py);
  }
  // The cast drops the fraction, so the box is widened by a pixel or more, then cut to the canvas
  // because the fill below writes directly.
  const int y0 = std::max(0, static_cast<int>(top) - 1), y1 = std::min(height_, static_cast<int>(bottom) + 2);
  const int x0 = std::max(0, static_cast<int>(left) - 1), x1 = std::min(width_, static_cast<int>(right) + 2);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double px = x + 0.5, py = y + 0.5;
      bool in = false;
      // j trails i by one and starts at the last point, so the closing edge is tested too and
      // callers needn't repeat the first point.
      for (std::size_t i = 0, j = points.size() - 1; i < points.size(); j = i++) {
        const auto [xi, yi] = points[i];
        const auto [xj, yj] = points[j];
        // Flips for each edge crossed to the right of the centre, so an odd number means inside.
        // Comparing with > on both ends counts a shared corner consistently and rules out level
        // edges, so yj - yi is never zero here.
        if ((yi > py) != (yj > py) && px < (xj - xi) * (py - yi) / (yj - yi) + xi) in = !in;
      }
      if (in) pixels_[std::size_t(y) * width_ + x] = colour;
    }
  }
}

void Canvas::ring(double cx, double cy, double inner, double outer, std::uint8_t colour) {
  const int y0 = std::max(0, static_cast<int>(cy - outer) - 1), y1 = std::min(height_, static_cast<int>(cy + outer) + 2);
  const int x0 = std::max(0, static_cast<int>(cx - outer) - 1), x1 = std::min(width_, static_cast<int>(cx + outer) + 2);
  for (int y = y0; y < y1; ++y) {
    for (int x = x0; x < x1; ++x) {
      const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::sqrt(dx * dx + dy * dy);
      // Both radii are inclusive, so an inner radius of 0 gives a full disc.
      if (d >= inner && d <= outer) pixels_[std::size_t(y) * width_ + x] = colour;
    }
  }
}

void Canvas::outline(std::uint8_t colour) {
  // Neighbours are read from the old pixels and painted into a copy; painting in place would let
  // fresh outline pixels count as drawn and spread across the picture.
  std::vector<std::uint8_t> out = pixels_;
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x) {
      if (at(x, y) != 0) continue;
      if (at(x - 1, y) != 0 || at(x + 1, y) != 0 || at(x, y - 1) != 0 || at(x, y + 1) != 0)
        out[std::size_t(y) * width_ + x] = colour;
    }
  }
  pixels_ = std::move(out);
}

Canvas Canvas::mirrored() const {
  Canvas out(width_, height_);
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x) out.set(width_ - 1 - x, y, at(x, y));
  return out;
}

// Colour 0 is skipped, so what lies beneath shows through; x and y may be negative, as set() drops
// what falls outside.
void Canvas::draw(const Canvas& other, int x, int y) {
  for (int j = 0; j < other.height(); ++j)
    for (int i = 0; i < other.width(); ++i)
      if (const std::uint8_t c = other.at(i, j); c != 0) set(x + i, y + j, c);
}

std::array<int, 4> Canvas::bounds() const {
  int x0 = width_, y0 = height_, x1 = 0, y1 = 0;
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (at(x, y) != 0) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
  // A drawn pixel makes x1 at least 1, so 0 can only mean an empty picture. A single pixel at (3,
  // 2) gives {3, 2, 4, 3}.
  if (x1 == 0) return {0, 0, 1, 1};
  return {x0, y0, x1, y1};
}

}  // namespace pvr::standin
