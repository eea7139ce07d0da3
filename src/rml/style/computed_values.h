/// @file computed_values.h An element's style once the cascade, inheritance
/// and units are resolved: lengths in pixels (or percentages left for
/// layout), keywords as enumerations.
#pragma once

#include <array>
#include <span>

#include "rml/style/property.h"
#include "rml/style/style_types.h"

namespace Rml::Style {

struct Edges {
  Length top;
  Length right;
  Length bottom;
  Length left;
  bool operator==(const Edges&) const = default;
};

class ComputedValues {
 public:
  Display display() const { return display_value; }
  TabIndex tab_index() const { return tab_index_value; }
  const Nav& nav_up() const { return nav[0]; }
  const Nav& nav_right() const { return nav[1]; }
  const Nav& nav_down() const { return nav[2]; }
  const Nav& nav_left() const { return nav[3]; }

  Display display_value = Display::Inline;
  Position position = Position::Static;
  Edges inset{Length::Auto(), Length::Auto(), Length::Auto(), Length::Auto()};
  Length width = Length::Auto();
  Length height = Length::Auto();
  Length min_width = Length::Auto();  ///< auto: 0, or the content's least width for flex items
  Length max_width = Length::Auto();  ///< auto: none
  Length min_height = Length::Auto();
  Length max_height = Length::Auto();  ///< auto: none
  BoxSizing box_sizing = BoxSizing::ContentBox;
  Edges margin;
  Edges padding;
  std::array<float, 4> border_width{};  ///< top, right, bottom, left in pixels
  std::array<Colourb, 4> border_colour{};
  std::array<float, 4> border_radius{};  ///< top-left, top-right, bottom-right, bottom-left
  FlexDirection flex_direction = FlexDirection::Row;
  FlexWrap flex_wrap = FlexWrap::Nowrap;
  float flex_grow = 0.0f;
  float flex_shrink = 1.0f;
  Length flex_basis = Length::Auto();
  JustifyContent justify_content = JustifyContent::FlexStart;
  AlignItems align_items = AlignItems::Stretch;
  AlignSelf align_self = AlignSelf::Auto;
  AlignContent align_content = AlignContent::Stretch;
  float row_gap = 0.0f;
  float column_gap = 0.0f;
  Overflow overflow_x = Overflow::Visible;
  Overflow overflow_y = Overflow::Visible;
  ZIndex z_index;
  float opacity = 1.0f;
  Visibility visibility = Visibility::Visible;
  PointerEvents pointer_events = PointerEvents::Auto;
  Colourb color{0, 0, 0, 255};
  Colourb background_color{0, 0, 0, 0};
  String font_family;
  float font_size = 12.0f;  ///< pixels
  FontWeight font_weight = FontWeight::Normal;
  Length line_height = Length::Auto();  ///< auto: normal; Percent: a multiple of the font size in percent
  TextAlign text_align = TextAlign::Left;
  WhiteSpace white_space = WhiteSpace::Normal;
  TextOverflow text_overflow = TextOverflow::Clip;
  String cursor;
  TabIndex tab_index_value = TabIndex::None;
  std::array<Nav, 4> nav{};  ///< up, right, down, left

  /// The line height in pixels.
  float line_height_pixels() const;
  bool clips() const { return overflow_x != Overflow::Visible || overflow_y != Overflow::Visible; }

  bool operator==(const ComputedValues&) const = default;
};

/// What units resolve against.
struct UnitContext {
  float dp_ratio = 1.0f;
  float parent_font_size = 12.0f;
};

/// The starting values of an element: its parent's inherited values (none
/// for a root) and every other property at its initial value.
ComputedValues initial_values(const ComputedValues* parent);

/// Applies declarations in cascade order (later ones win); font-size is
/// resolved first so that em lengths use the element's own size.
void apply_declarations(ComputedValues& values, std::span<const Declaration* const> declarations,
                        const UnitContext& units);

}  // namespace Rml::Style
