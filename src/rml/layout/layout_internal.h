/// @file layout_internal.h What the layout's parts share: boxes, inline
/// lines and flex containers call each other.
#pragma once

#include <optional>
#include <span>
#include <vector>

#include "rml/layout/layout.h"

namespace Rml::Layout::detail {

/// An absolutely positioned node waiting for its containing block, with the
/// place it would have had in the flow (relative to static_parent's border box).
struct Absolute {
  Node* node;
  Node* static_parent;
  Vector2f static_offset;
};

/// How a box is to be sized.
struct BoxRequest {
  float containing_width = 0.0f;
  std::optional<float> containing_height;  ///< none when the containing height is not definite
  std::optional<float> border_width;       ///< a width imposed by the parent (flex, stretch, insets)
  std::optional<float> border_height;
  bool shrink_to_fit = false;              ///< width from the content, within available_width
  std::optional<float> available_width;
};

bool out_of_flow(const Node& node);
bool inline_level(const Node& node);
bool atomic_inline(const Node& node);
void resolve_edges(Node& node, float containing_width);
float extras_x(const Node& node);
float extras_y(const Node& node);
std::optional<float> specified_content(const Style::Length& size, std::optional<float> base, const Node& node,
                                       bool horizontal);
float clamp_content(float value, const Style::Length& min, const Style::Length& max, std::optional<float> base,
                    const Node& node, bool horizontal);
/// The border-box width of the content at its narrowest (least) or widest.
float intrinsic_width(Node& node, bool least);
/// The same from the content alone, whatever width the node is given.
float content_extent(Node& node, bool least);
Vector2f position_in(const Node* node, const Node* ancestor);

/// Lays out a box (not its position, which the caller sets). Absolutely
/// positioned descendants wait in outer_absolutes unless the box is
/// positioned itself (or is the root, given no list).
void layout_box(Node& node, const BoxRequest& request, std::vector<Absolute>* outer_absolutes);

/// Lines of inline content from origin (relative to the container's border
/// box); gives their height.
float layout_inline(Node& container, std::span<Node* const> run, Vector2f origin, float width,
                    std::optional<float> content_height, std::vector<Absolute>& absolutes);

/// A flex container's children; gives the content height.
float layout_flex(Node& node, float content_width, std::optional<float> content_height,
                  std::vector<Absolute>& absolutes);

}  // namespace Rml::Layout::detail
