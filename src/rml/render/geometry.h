/// @file geometry.h Vertices and indices of boxes: filled rectangles with
/// rounded corners, borders with a colour per side, textured quads.
#pragma once

#include <array>
#include <vector>

#include "rml/base/types.h"

namespace Rml::Render {

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  bool empty() const { return indices.empty(); }
};

/// Corner radii: top-left, top-right, bottom-right, bottom-left.
using Radii = std::array<float, 4>;
/// Side widths or colours: top, right, bottom, left.
using Sides = std::array<float, 4>;

/// Radii scaled down together so that neighbouring corners fit the box.
Radii fit_radii(Rectanglef box, Radii radii);

/// A filled box with rounded corners.
void add_fill(Mesh& mesh, Rectanglef box, Radii radii, ColourbPremultiplied colour);

/// The border between a box and the box inset by the side widths, each side
/// in its colour; rounded corners split their colour in the middle.
void add_border(Mesh& mesh, Rectanglef box, Sides widths, Radii radii,
                const std::array<ColourbPremultiplied, 4>& colours);

/// A quad textured from (0, 0) to (1, 1).
void add_textured_quad(Mesh& mesh, Rectanglef box, ColourbPremultiplied colour);

}  // namespace Rml::Render
