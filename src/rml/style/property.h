/// @file property.h The style properties the toolkit knows, their values as
/// written, and the parser of one declaration (shorthands expanded).
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "rml/base/types.h"

namespace Rml::Style {

enum class PropertyId : std::uint8_t {
  Display, Position, Top, Right, Bottom, Left, Width, Height, MinWidth, MaxWidth, MinHeight, MaxHeight, BoxSizing,
  MarginTop, MarginRight, MarginBottom, MarginLeft, PaddingTop, PaddingRight, PaddingBottom, PaddingLeft,
  BorderTopWidth, BorderRightWidth, BorderBottomWidth, BorderLeftWidth,
  BorderTopColor, BorderRightColor, BorderBottomColor, BorderLeftColor,
  BorderTopLeftRadius, BorderTopRightRadius, BorderBottomRightRadius, BorderBottomLeftRadius,
  FlexDirection, FlexWrap, FlexGrow, FlexShrink, FlexBasis, JustifyContent, AlignItems, AlignSelf, AlignContent,
  RowGap, ColumnGap, OverflowX, OverflowY, ZIndex, Opacity, Visibility, PointerEvents, Color, BackgroundColor,
  FontFamily, FontSize, FontWeight, LineHeight, TextAlign, WhiteSpace, TextOverflow, Cursor, TabIndex,
  NavUp, NavRight, NavDown, NavLeft,
  Count
};
inline constexpr std::size_t property_count = static_cast<std::size_t>(PropertyId::Count);

/// A value as a style sheet writes it, before it is computed.
struct Value {
  enum class Unit : std::uint8_t { Keyword, Number, Px, Dp, Em, Percent, Auto, Colour, Text };

  Value() = default;
  Value(Unit u, float n = 0.0f, Colourb c = {}, String t = {})
      : unit(u), number(n), colour(c), text(std::move(t)) {}

  Unit unit = Unit::Keyword;
  float number = 0.0f;  ///< the number, or the keyword's index for Unit::Keyword
  Colourb colour;
  String text;  ///< font families, cursor names, navigation targets
  bool operator==(const Value&) const = default;
};

struct Declaration {
  PropertyId id;
  Value value;
  bool operator==(const Declaration&) const = default;
};

/// What reading one declaration gave.
enum class ParseResult : std::uint8_t { Ok, UnknownProperty, BadValue };

/// Appends the declarations one "name: value" stands for (a shorthand gives
/// several). Nothing is appended unless the whole value reads.
ParseResult parse_declaration(std::string_view name, std::string_view value, std::vector<Declaration>& out);

/// The property's name as style sheets write it.
std::string_view property_name(PropertyId id);
/// Whether elements take the property from their parent when nothing sets it.
bool is_inherited(PropertyId id);

/// A colour as written: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa", "rgb(...)",
/// "rgba(...)" or a basic colour name.
std::optional<Colourb> parse_colour(std::string_view text);

}  // namespace Rml::Style
