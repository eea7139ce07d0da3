/// @file canvas.h A small 8-bit drawing surface of colour numbers, with the
/// few shapes the stand-in art is drawn from.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pvr::standin {

/// Colour numbers (0 = empty) in rows of `width`.
class Canvas {
 public:
  Canvas(int width, int height) : width_(width), height_(height), pixels_(std::size_t(width) * height, 0) {}

  int width() const { return width_; }
  int height() const { return height_; }
  std::uint8_t at(int x, int y) const { return inside(x, y) ? pixels_[std::size_t(y) * width_ + x] : 0; }
  void set(int x, int y, std::uint8_t colour) {
    if (inside(x, y)) pixels_[std::size_t(y) * width_ + x] = colour;
  }
  const std::vector<std::uint8_t>& pixels() const { return pixels_; }

  void fill(std::uint8_t colour);
  /// Every pixel whose centre lies in the ellipse of centre (cx, cy) and
  /// radii (rx, ry).
  void ellipse(double cx, double cy, double rx, double ry, std::uint8_t colour);
  /// An ellipse turned by `angle` radians.
  void turned_ellipse(double cx, double cy, double rx, double ry, double angle, std::uint8_t colour);
  void rect(int x0, int y0, int x1, int y1, std::uint8_t colour);  ///< x1, y1 exclusive
  /// A line of the given width with round ends.
  void line(double x0, double y0, double x1, double y1, double width, std::uint8_t colour);
  /// A polygon of any shape (even-odd rule).
  void polygon(std::span<const std::pair<double, double>> points, std::uint8_t colour);
  /// A ring between radii inner and outer.
  void ring(double cx, double cy, double inner, double outer, std::uint8_t colour);
  /// Paints `colour` on every empty pixel next (4-way) to a drawn one.
  void outline(std::uint8_t colour);
  /// The same picture mirrored left to right.
  Canvas mirrored() const;
  /// Copies the non-empty pixels of `other` with its top-left corner at (x, y).
  void draw(const Canvas& other, int x, int y);
  /// The smallest box holding every drawn pixel: {x0, y0, x1, y1}, x1 and y1
  /// exclusive; {0, 0, 1, 1} for an empty picture.
  std::array<int, 4> bounds() const;

 private:
  bool inside(int x, int y) const { return x >= 0 && y >= 0 && x < width_ && y < height_; }
  int width_;
  int height_;
  std::vector<std::uint8_t> pixels_;
};

}  // namespace pvr::standin
