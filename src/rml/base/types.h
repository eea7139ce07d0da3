/// @file types.h The toolkit's small value types: texts, vectors, rectangles,
/// colours, the vertex the render interface receives and its handles.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

namespace Rml {

using String = std::string;
using StringList = std::vector<String>;
using byte = unsigned char;
template <typename T>
using Span = std::span<T>;

template <typename T>
struct Vector2 {
  T x{};
  T y{};

  constexpr Vector2() = default;
  constexpr Vector2(T x_, T y_) : x(x_), y(y_) {}
  constexpr Vector2 operator+(Vector2 o) const { return {static_cast<T>(x + o.x), static_cast<T>(y + o.y)}; }
  constexpr Vector2 operator-(Vector2 o) const { return {static_cast<T>(x - o.x), static_cast<T>(y - o.y)}; }
  constexpr Vector2 operator*(T s) const { return {static_cast<T>(x * s), static_cast<T>(y * s)}; }
  constexpr Vector2& operator+=(Vector2 o) { return *this = *this + o; }
  constexpr Vector2& operator-=(Vector2 o) { return *this = *this - o; }
  constexpr bool operator==(const Vector2&) const = default;
};
using Vector2i = Vector2<int>;
using Vector2f = Vector2<float>;

/// An axis-aligned rectangle from its top-left corner p0 to its bottom-right
/// corner p1 (exclusive).
template <typename T>
struct Rectangle {
  Vector2<T> p0;
  Vector2<T> p1;

  static constexpr Rectangle FromCorners(Vector2<T> top_left, Vector2<T> bottom_right) { return {top_left, bottom_right}; }
  static constexpr Rectangle FromPositionSize(Vector2<T> position, Vector2<T> size) { return {position, position + size}; }
  constexpr T Left() const { return p0.x; }
  constexpr T Top() const { return p0.y; }
  constexpr T Right() const { return p1.x; }
  constexpr T Bottom() const { return p1.y; }
  constexpr T Width() const { return p1.x - p0.x; }
  constexpr T Height() const { return p1.y - p0.y; }
  constexpr Vector2<T> Position() const { return p0; }
  constexpr Vector2<T> Size() const { return p1 - p0; }
  constexpr bool Valid() const { return p0.x <= p1.x && p0.y <= p1.y; }
  constexpr bool Empty() const { return p1.x <= p0.x || p1.y <= p0.y; }
  /// The common part; not Valid() when the two don't meet.
  constexpr Rectangle Intersect(const Rectangle& o) const {
    return {{p0.x > o.p0.x ? p0.x : o.p0.x, p0.y > o.p0.y ? p0.y : o.p0.y},
            {p1.x < o.p1.x ? p1.x : o.p1.x, p1.y < o.p1.y ? p1.y : o.p1.y}};
  }
  constexpr bool operator==(const Rectangle&) const = default;
};
using Rectanglei = Rectangle<int>;
using Rectanglef = Rectangle<float>;

/// A colour whose red, green and blue are already multiplied by its alpha.
struct ColourbPremultiplied {
  byte red = 0;
  byte green = 0;
  byte blue = 0;
  byte alpha = 0;
  constexpr bool operator==(const ColourbPremultiplied&) const = default;
};

/// A colour of four bytes, not premultiplied.
struct Colourb {
  byte red = 0;
  byte green = 0;
  byte blue = 0;
  byte alpha = 255;

  /// The premultiplied colour with its alpha scaled by an opacity in [0, 1].
  ColourbPremultiplied ToPremultiplied(float opacity = 1.0f) const;
  constexpr bool operator==(const Colourb&) const = default;
};

/// The vertex handed to CompileGeometry (20 bytes: position at 0, colour at
/// 8, texture coordinate at 12).
struct Vertex {
  Vector2f position;
  ColourbPremultiplied colour;
  Vector2f tex_coord;
};
static_assert(sizeof(Vertex) == 20);

/// Handles the render interface gives out; 0 means none.
using TextureHandle = std::uintptr_t;
using CompiledGeometryHandle = std::uintptr_t;

/// A 4 x 4 matrix of floats stored column by column (element (row r, column c)
/// at index c * 4 + r), as the render interface's SetTransform receives it.
class Matrix4f {
 public:
  static Matrix4f Identity();
  /// An orthographic projection that maps the box to clip space.
  static Matrix4f ProjectOrtho(float left, float right, float bottom, float top, float near_plane, float far_plane);
  float& operator()(int row, int column) { return values_[static_cast<std::size_t>(column * 4 + row)]; }
  float operator()(int row, int column) const { return values_[static_cast<std::size_t>(column * 4 + row)]; }
  Matrix4f operator*(const Matrix4f& other) const;
  const float* data() const { return values_.data(); }
  bool operator==(const Matrix4f&) const = default;

 private:
  std::array<float, 16> values_{};
};

}  // namespace Rml
