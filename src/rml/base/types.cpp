/// @file types.cpp Colour premultiplication and the matrix operations.
#include "rml/base/types.h"

#include <algorithm>
#include <cmath>

namespace Rml {

ColourbPremultiplied Colourb::ToPremultiplied(float opacity) const {
  const float a = static_cast<float>(alpha) * std::clamp(opacity, 0.0f, 1.0f);
  const auto scale = [a](byte value) { return static_cast<byte>(std::lround(static_cast<float>(value) * a / 255.0f)); };
  return {scale(red), scale(green), scale(blue), static_cast<byte>(std::lround(a))};
}

Matrix4f Matrix4f::Identity() {
  Matrix4f m;
  for (int i = 0; i < 4; ++i) m(i, i) = 1.0f;
  return m;
}

Matrix4f Matrix4f::ProjectOrtho(float left, float right, float bottom, float top, float near_plane, float far_plane) {
  Matrix4f m;
  m(0, 0) = 2.0f / (right - left);
  m(1, 1) = 2.0f / (top - bottom);
  m(2, 2) = -2.0f / (far_plane - near_plane);
  // Shifts the box's centre to 0: with left 0 and right 800 this is -1, so x = 800 maps to 2 - 1 =
  // 1.
  m(0, 3) = -(right + left) / (right - left);
  m(1, 3) = -(top + bottom) / (top - bottom);
  m(2, 3) = -(far_plane + near_plane) / (far_plane - near_plane);
  m(3, 3) = 1.0f;
  return m;
}

// With column vectors, the product applies other first and this matrix second.
Matrix4f Matrix4f::operator*(const Matrix4f& other) const {
  Matrix4f result;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) sum += (*this)(r, k) * other(k, c);
      result(r, c) = sum;
    }
  }
  return result;
}

}  // namespace Rml
