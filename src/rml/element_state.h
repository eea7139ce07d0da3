/// @file element_state.h What the toolkit keeps of an element besides its
/// public parts: style, layout node, shaped text and compiled geometry.
#pragma once

#include <vector>

#include "rml/element.h"
#include "rml/layout/layout.h"
#include "rml/style/computed_values.h"
#include "rml/text/font_engine.h"

namespace Rml::detail {

/// One compiled piece of an element's geometry and what texture it draws with.
struct GeometryPart {
  CompiledGeometryHandle handle = 0;
  enum class Texture : std::uint8_t { None, Glyphs, Picture } texture = Texture::None;
  int font = 0;  ///< glyph atlas page of a font
  int page = 0;
};

struct ElementState {
  Style::ComputedValues computed;
  /// The style attribute's and SetProperty's declarations, in that order.
  std::vector<Style::Declaration> own_declarations;
  std::vector<Style::Declaration> property_declarations;
  bool style_dirty = true;
  int font = -1;

  Layout::Node node;
  bool laid_out = false;  ///< in the last layout (displayed)
  Vector2f scroll;        ///< how far the content is scrolled

  // A text element's shaping, redone when its text or font changes.
  Text::ShapedText shaped;
  std::vector<Layout::Word> words;
  int shaped_font = -2;
  Style::WhiteSpace shaped_white_space = Style::WhiteSpace::Normal;
  bool text_dirty = true;

  // A picture element's source.
  String image_source;

  // Compiled geometry, built again when geometry_dirty is set.
  std::vector<GeometryPart> geometry;
  RenderInterface* geometry_render = nullptr;
  bool geometry_dirty = true;
  float opacity = 1.0f;  ///< with the ancestors' opacity

  // What the geometry was built from, to see whether a layout changed it.
  Vector2f built_size;
  std::vector<Layout::Fragment> built_fragments;

  // The element's parts the toolkit sets.
  static Box& box(Element& element) { return element.box_; }
  static std::optional<Vector2f> intrinsic_size(Element& element) { return element.GetIntrinsicSize(); }
};

/// Marks the geometry of an element and its descendants to be built again.
void mark_geometry_dirty(Element& element);
/// Releases an element's compiled geometry.
void release_geometry(Element& element);

}  // namespace Rml::detail
