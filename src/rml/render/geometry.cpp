/// @file geometry.cpp Box geometry.
#include "rml/render/geometry.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Rml::Render {

namespace {

// Segments of a quarter circle of a radius: enough that a segment stays
// within about a pixel of the arc.
int segments_for(float radius) {
  // Zero segments marks a sharp corner. The callers loop from 0 to n inclusive, so such a corner
  // still gives exactly one point.
  if (radius <= 0.0f) return 0;
  // A radius of 10 gives ceil(3.33) + 1 = 5 segments. A radius of 1 gives the minimum of 2, and a
  // radius of 100 would give 35 but is capped at 24.
  return std::clamp(static_cast<int>(std::ceil(radius / 3.0f)) + 1, 2, 24);
}

// The corner centres and angles, clockwise from the top-left corner.
struct Corner {
  Vector2f centre;
  float start;  // angle in radians of the corner's first point
};

// Y grows from top to bottom here, so increasing angles run clockwise on screen. With the box at
// (0, 0) and a top-left radius of 10, the centre is (10, 10). The arc starts at angle pi in (0,
// 10) on the left edge and ends a quarter turn later in (10, 0) on the top edge. The radii must
// already be fitted, or neighbouring arcs overlap.
std::array<Corner, 4> corners(Rectanglef box, const Radii& r) {
  const float pi = std::numbers::pi_v<float>;
  return {{{{box.Left() + r[0], box.Top() + r[0]}, pi},
           {{box.Right() - r[1], box.Top() + r[1]}, 1.5f * pi},
           {{box.Right() - r[2], box.Bottom() - r[2]}, 0.0f},
           {{box.Left() + r[3], box.Bottom() - r[3]}, 0.5f * pi}}};
}

}  // namespace

// One common factor, set by the tightest edge, shrinks all four radii, so their proportions stay.
// On a box 100 wide, top radii of 80 and 80 need 160, so the factor is 100 / 160 = 0.625 and both
// become 50.
Radii fit_radii(Rectanglef box, Radii radii) {
  const float width = box.Width();
  const float height = box.Height();
  float scale = 1.0f;
  const auto limit = [&](float sum, float room) {
    // The test for a positive sum keeps the division away from zero.
    if (sum > room && sum > 0.0f) scale = std::min(scale, room / sum);
  };
  limit(radii[0] + radii[1], width);
  limit(radii[3] + radii[2], width);
  limit(radii[0] + radii[3], height);
  limit(radii[1] + radii[2], height);
  // Negative radii end as 0, so the code after this can take radii as non-negative.
  for (auto& r : radii) r = std::max(0.0f, r * scale);
  return radii;
}

void add_fill(Mesh& mesh, Rectanglef box, Radii radii, ColourbPremultiplied colour) {
  // An empty box or a fully transparent colour adds nothing to the mesh.
  if (box.Empty() || colour.alpha == 0) return;
  radii = fit_radii(box, radii);
  // The mesh may already hold other shapes, so indices count from the vertices present before this
  // one.
  const int base = static_cast<int>(mesh.vertices.size());
  // Compared after fitting, so negative radii also take this cheaper path of four vertices and two
  // triangles.
  if (radii == Radii{}) {
    mesh.vertices.push_back({box.p0, colour, {}});
    mesh.vertices.push_back({{box.Right(), box.Top()}, colour, {}});
    mesh.vertices.push_back({box.p1, colour, {}});
    mesh.vertices.push_back({{box.Left(), box.Bottom()}, colour, {}});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
    return;
  }
  // A fan around the centre.
  mesh.vertices.push_back({{(box.Left() + box.Right()) / 2.0f, (box.Top() + box.Bottom()) / 2.0f}, colour, {}});
  const auto cs = corners(box, radii);
  for (int c = 0; c < 4; ++c) {
    const int n = segments_for(radii[static_cast<std::size_t>(c)]);
    // Both ends of the arc are included. The straight edges need no points of their own: the last
    // point of one corner joins the first point of the next.
    for (int k = 0; k <= n; ++k) {
      const float angle = cs[static_cast<std::size_t>(c)].start +
                          (n == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(n) * std::numbers::pi_v<float> / 2);
      const float r = radii[static_cast<std::size_t>(c)];
      mesh.vertices.push_back(
          {{cs[static_cast<std::size_t>(c)].centre.x + r * std::cos(angle), cs[static_cast<std::size_t>(c)].centre.y + r * std::sin(angle)},
           colour,
           {}});
    }
  }
  // The rim points without the centre. Four radii of 10 give 4 * 6 = 24 points, hence 24
  // triangles.
  const int count = static_cast<int>(mesh.vertices.size()) - base - 1;
  for (int i = 0; i < count; ++i) {
    // The modulo joins the last rim point back to the first and closes the fan.
    mesh.indices.insert(mesh.indices.end(), {base, base + 1 + i, base + 1 + (i + 1) % count});
  }
}

// Walks the corners clockwise and collects matching points on an outer and an inner outline, then
// fills the ring between them with one quad per pair of neighbouring points.
void add_border(Mesh& mesh, Rectanglef box, Sides widths, Radii radii,
                const std::array<ColourbPremultiplied, 4>& colours) {
  if (box.Empty() || widths == Sides{}) return;
  radii = fit_radii(box, radii);
  // The max keeps the inner box from turning inside out when the sides are wider than the box.
  // With x from 0 to 10, a left side of 8 and a right side of 6, the inner box has both edges at x
  // = 8.
  const Rectanglef inner{{box.Left() + widths[3], box.Top() + widths[0]},
                         {std::max(box.Left() + widths[3], box.Right() - widths[1]),
                          std::max(box.Top() + widths[0], box.Bottom() - widths[2])}};
  const auto outer_corners = corners(box, radii);
  // Per corner: outer and inner points, and the side each point's segment
  // towards the next point belongs to.
  struct Point {
    Vector2f outer;
    Vector2f inner;
    int side;
  };
  std::vector<Point> points;
  // The side before each corner (clockwise): left, top, right, bottom.
  constexpr int side_before[4] = {3, 0, 1, 2};
  for (int c = 0; c < 4; ++c) {
    const auto cu = static_cast<std::size_t>(c);
    const float r = radii[cu];
    const int n = segments_for(r);
    // The inner corner's radii along x and y.
    const float side_x = (c == 0 || c == 3) ? widths[3] : widths[1];
    const float side_y = (c == 0 || c == 1) ? widths[0] : widths[2];
    // The inner arc is an ellipse when the two sides differ: radius 10 with a left side of 4 and a
    // top side of 2 gives rx = 6 and ry = 8. A side at least as wide as the radius gives 0.
    const float rx = std::max(0.0f, r - side_x);
    const float ry = std::max(0.0f, r - side_y);
    const Vector2f inner_corner = c == 0   ? inner.p0
                                  : c == 1 ? Vector2f{inner.Right(), inner.Top()}
                                  : c == 2 ? inner.p1
                                           : Vector2f{inner.Left(), inner.Bottom()};
    // The signs point from the inner corner into the box, where the centre of the inner arc lies.
    const float sx = (c == 0 || c == 3) ? 1.0f : -1.0f;
    const float sy = (c == 0 || c == 1) ? 1.0f : -1.0f;
    const Vector2f inner_centre{inner_corner.x + sx * rx, inner_corner.y + sy * ry};
    for (int k = 0; k <= n; ++k) {
      const float t = n == 0 ? 0.0f : static_cast<float>(k) / static_cast<float>(n);
      const float angle = outer_corners[cu].start + t * std::numbers::pi_v<float> / 2;
      const Vector2f o{outer_corners[cu].centre.x + r * std::cos(angle), outer_corners[cu].centre.y + r * std::sin(angle)};
      // The same angle as the outer point, so both outlines have equally many points and pair up
      // one to one.
      const Vector2f i{inner_centre.x + rx * std::cos(angle), inner_centre.y + ry * std::sin(angle)};
      // The first half of a corner takes the side before it, the second half
      // and the straight edge after it the side after it.
      const int side = (n > 0 && 2 * k < n) ? side_before[c] : c;
      // With n = 5, points 0 to 2 take the side before and points 3 to 5 the side after. A sharp
      // corner has a single point, so the colours meet along the line from its outer to its inner
      // corner.
      points.push_back({o, i, side});
    }
  }
  for (std::size_t p = 0; p < points.size(); ++p) {
    const Point& a = points[p];
    // Wraps round, so the last point connects to the first and the ring closes.
    const Point& b = points[(p + 1) % points.size()];
    const auto colour = colours[static_cast<std::size_t>(a.side)];
    // Skipping a quad leaves its neighbours intact, because no vertices are shared between quads.
    if (colour.alpha == 0 || widths[static_cast<std::size_t>(a.side)] <= 0.0f) continue;
    const int base = static_cast<int>(mesh.vertices.size());
    // Each quad has its own four vertices, since the colour is stored per vertex and may change at
    // the next quad.
    mesh.vertices.push_back({a.outer, colour, {}});
    mesh.vertices.push_back({b.outer, colour, {}});
    mesh.vertices.push_back({b.inner, colour, {}});
    mesh.vertices.push_back({a.inner, colour, {}});
    mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  }
}

// Unlike add_fill, this doesn't skip a transparent colour; only an empty box adds nothing.
void add_textured_quad(Mesh& mesh, Rectanglef box, ColourbPremultiplied colour) {
  if (box.Empty()) return;
  const int base = static_cast<int>(mesh.vertices.size());
  mesh.vertices.push_back({box.p0, colour, {0.0f, 0.0f}});
  mesh.vertices.push_back({{box.Right(), box.Top()}, colour, {1.0f, 0.0f}});
  mesh.vertices.push_back({box.p1, colour, {1.0f, 1.0f}});
  mesh.vertices.push_back({{box.Left(), box.Bottom()}, colour, {0.0f, 1.0f}});
  mesh.indices.insert(mesh.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

}  // namespace Rml::Render
