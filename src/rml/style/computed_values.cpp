/// @file computed_values.cpp Resolving written values into computed ones.
#include "rml/style/computed_values.h"

#include <algorithm>
#include <cmath>

namespace Rml::Style {

namespace {

using Unit = Value::Unit;

// Turns a value into pixels; em_base is the font size that em counts against. Units without a
// pixel meaning here, such as percentages and auto, give 0, so a percentage for a border width,
// radius or gap becomes 0.
float pixels(const Value& value, const UnitContext& units, float em_base) {
  switch (value.unit) {
    case Unit::Px:
    case Unit::Number:
      return value.number;
    case Unit::Dp:
      return value.number * units.dp_ratio;
    case Unit::Em:
      return value.number * em_base;
    default:
      return 0.0f;
  }
}

// Auto and percentages stay symbolic, because they depend on sizes known only at layout.
// Everything else becomes pixels now.
Length length(const Value& value, const UnitContext& units, float em_base) {
  if (value.unit == Unit::Auto) return Length::Auto();
  if (value.unit == Unit::Percent) return Length::Percent(value.number);
  return Length::Pixels(pixels(value, units, em_base));
}

// The parser stores a keyword's index in its property's list as a float, and small integers
// survive that exactly. There is no range check, so the value must come from the property whose
// enumeration is E.
template <typename E>
E keyword(const Value& value) {
  return static_cast<E>(static_cast<int>(value.number));
}

void apply(ComputedValues& v, const Declaration& d, const UnitContext& units) {
  const Value& value = d.value;
  // The element's own font size, which apply_declarations has settled before it calls this.
  const float em = v.font_size;
  // The distance from the group's first property, used as an index. It needs the ids of a group to
  // be consecutive: MarginBottom counted from MarginTop gives 2.
  const auto side = [&](PropertyId first) { return static_cast<std::size_t>(d.id) - static_cast<std::size_t>(first); };
  const auto edge = [&](Edges& edges, PropertyId first) {
    // The order of these pointers has to match the order of the ids: top, right, bottom, left.
    Length* sides[] = {&edges.top, &edges.right, &edges.bottom, &edges.left};
    *sides[side(first)] = length(value, units, em);
  };
  switch (d.id) {
    case PropertyId::Display: v.display_value = keyword<Display>(value); break;
    case PropertyId::Position: v.position = keyword<Position>(value); break;
    case PropertyId::Top:
    case PropertyId::Right:
    case PropertyId::Bottom:
    case PropertyId::Left: edge(v.inset, PropertyId::Top); break;
    case PropertyId::Width: v.width = length(value, units, em); break;
    case PropertyId::Height: v.height = length(value, units, em); break;
    case PropertyId::MinWidth: v.min_width = length(value, units, em); break;
    case PropertyId::MaxWidth: v.max_width = length(value, units, em); break;
    case PropertyId::MinHeight: v.min_height = length(value, units, em); break;
    case PropertyId::MaxHeight: v.max_height = length(value, units, em); break;
    case PropertyId::BoxSizing: v.box_sizing = keyword<BoxSizing>(value); break;
    case PropertyId::MarginTop:
    case PropertyId::MarginRight:
    case PropertyId::MarginBottom:
    case PropertyId::MarginLeft: edge(v.margin, PropertyId::MarginTop); break;
    case PropertyId::PaddingTop:
    case PropertyId::PaddingRight:
    case PropertyId::PaddingBottom:
    case PropertyId::PaddingLeft: edge(v.padding, PropertyId::PaddingTop); break;
    case PropertyId::BorderTopWidth:
    case PropertyId::BorderRightWidth:
    case PropertyId::BorderBottomWidth:
    case PropertyId::BorderLeftWidth:
      // Negative widths are raised to 0 here, as the parser lets them through.
      v.border_width[side(PropertyId::BorderTopWidth)] = std::max(0.0f, pixels(value, units, em));
      break;
    case PropertyId::BorderTopColor:
    case PropertyId::BorderRightColor:
    case PropertyId::BorderBottomColor:
    case PropertyId::BorderLeftColor: v.border_colour[side(PropertyId::BorderTopColor)] = value.colour; break;
    case PropertyId::BorderTopLeftRadius:
    case PropertyId::BorderTopRightRadius:
    case PropertyId::BorderBottomRightRadius:
    case PropertyId::BorderBottomLeftRadius:
      // The index runs from the top-left corner clockwise, the order that Radii uses in the
      // renderer.
      v.border_radius[side(PropertyId::BorderTopLeftRadius)] = std::max(0.0f, pixels(value, units, em));
      break;
    case PropertyId::FlexDirection: v.flex_direction = keyword<FlexDirection>(value); break;
    case PropertyId::FlexWrap: v.flex_wrap = keyword<FlexWrap>(value); break;
    // Factors below 0 count as 0. Only the number matters, so no unit is resolved.
    case PropertyId::FlexGrow: v.flex_grow = std::max(0.0f, value.number); break;
    case PropertyId::FlexShrink: v.flex_shrink = std::max(0.0f, value.number); break;
    case PropertyId::FlexBasis: v.flex_basis = length(value, units, em); break;
    case PropertyId::JustifyContent: v.justify_content = keyword<JustifyContent>(value); break;
    case PropertyId::AlignItems: v.align_items = keyword<AlignItems>(value); break;
    case PropertyId::AlignSelf: v.align_self = keyword<AlignSelf>(value); break;
    case PropertyId::AlignContent: v.align_content = keyword<AlignContent>(value); break;
    case PropertyId::RowGap: v.row_gap = std::max(0.0f, pixels(value, units, em)); break;
    case PropertyId::ColumnGap: v.column_gap = std::max(0.0f, pixels(value, units, em)); break;
    case PropertyId::OverflowX: v.overflow_x = keyword<Overflow>(value); break;
    case PropertyId::OverflowY: v.overflow_y = keyword<Overflow>(value); break;
    case PropertyId::ZIndex:
      // The parser accepts only whole numbers up to 1e9 in size, so the cast to int is exact and
      // can't overflow.
      v.z_index = value.unit == Unit::Auto ? ZIndex{} : ZIndex{false, static_cast<int>(value.number)};
      break;
    // Out-of-range opacities are clamped rather than refused: 1.5 becomes 1.
    case PropertyId::Opacity: v.opacity = std::clamp(value.number, 0.0f, 1.0f); break;
    case PropertyId::Visibility: v.visibility = keyword<Visibility>(value); break;
    case PropertyId::PointerEvents: v.pointer_events = keyword<PointerEvents>(value); break;
    case PropertyId::Color: v.color = value.colour; break;
    case PropertyId::BackgroundColor: v.background_color = value.colour; break;
    case PropertyId::FontFamily: v.font_family = value.text; break;
    case PropertyId::FontSize: break;  // resolved first
    case PropertyId::FontWeight:
      // The parser limits weights to 1 to 1000, which fits 16 bits; a fraction is cut off.
      v.font_weight = static_cast<FontWeight>(static_cast<std::uint16_t>(value.number));
      break;
    // With a font size of 20, "1.5" is kept as 150 percent and "150%" becomes 30 pixels. Both give
    // 30 here, but a child with font size 10 inherits 15 from the first and 30 from the second.
    case PropertyId::LineHeight:
      // A plain number is a multiple of the font size and inherits as one.
      v.line_height = value.unit == Unit::Number    ? Length::Percent(value.number * 100.0f)
                      : value.unit == Unit::Percent ? Length::Pixels(value.number * em / 100.0f)
                                                    : length(value, units, em);
      break;
    case PropertyId::TextAlign: v.text_align = keyword<TextAlign>(value); break;
    case PropertyId::WhiteSpace: v.white_space = keyword<WhiteSpace>(value); break;
    case PropertyId::TextOverflow: v.text_overflow = keyword<TextOverflow>(value); break;
    case PropertyId::Cursor: v.cursor = value.text; break;
    case PropertyId::TabIndex: v.tab_index_value = keyword<TabIndex>(value); break;
    case PropertyId::NavUp:
    case PropertyId::NavRight:
    case PropertyId::NavDown:
    case PropertyId::NavLeft: {
      Nav& nav = v.nav[side(PropertyId::NavUp)];
      // A text value is an element id, stored by the parser without its "#". Otherwise the number
      // is 0 for none and 1 for auto, as parse_value writes them.
      nav = value.unit == Unit::Text ? Nav{Nav::Type::Id, value.text}
                                     : Nav{value.number == 0.0f ? Nav::Type::None : Nav::Type::Auto, {}};
      break;
    }
    case PropertyId::Count: break;
  }
}

}  // namespace

// Resolves against this element's font size at the time of the call, which is what lets an
// inherited multiple follow the child's size.
float ComputedValues::line_height_pixels() const {
  // Normal is 1.2 times the font size in whole pixels: 12 gives 14.4 and so 14. The other two
  // cases aren't rounded.
  if (line_height.type == Length::Type::Auto) return std::round(font_size * 1.2f);
  if (line_height.type == Length::Type::Percent) return line_height.value * font_size / 100.0f;
  return line_height.value;
}

// The properties copied here are those marked as inherited in the table of property.cpp. The two
// lists are separate, so a change to one needs the same change in the other.
ComputedValues initial_values(const ComputedValues* parent) {
  ComputedValues values;
  if (parent != nullptr) {
    values.visibility = parent->visibility;
    values.pointer_events = parent->pointer_events;
    values.color = parent->color;
    values.font_family = parent->font_family;
    // Already in pixels, so a parent size written in em isn't multiplied again in the child.
    values.font_size = parent->font_size;
    values.font_weight = parent->font_weight;
    values.line_height = parent->line_height;
    values.text_align = parent->text_align;
    values.white_space = parent->white_space;
    values.cursor = parent->cursor;
  }
  return values;
}

// Goes through the declarations twice, so an em length is right even when it comes before the
// font-size in the cascade. With a parent size of 20, "padding-top: 2em" and then "font-size:
// 1.5em" give a font size of 30 and a padding of 60.
void apply_declarations(ComputedValues& values, std::span<const Declaration* const> declarations,
                        const UnitContext& units) {
  for (const Declaration* d : declarations) {
    if (d->id != PropertyId::FontSize) continue;
    const Value& value = d->value;
    // Em and percentages count against the parent's size, not the current one. Several font-size
    // declarations therefore don't multiply up; the last one alone decides.
    values.font_size = value.unit == Unit::Percent ? value.number * units.parent_font_size / 100.0f
                                                   : pixels(value, units, units.parent_font_size);
    // Keeps negative and huge sizes out of every em length computed from this one.
    values.font_size = std::clamp(values.font_size, 0.0f, 4096.0f);
  }
  // Each declaration overwrites the field it sets, which is how later ones win.
  for (const Declaration* d : declarations) apply(values, *d, units);
}

}  // namespace Rml::Style
