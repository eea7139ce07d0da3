/// @file style_types.h The keyword kinds of computed style values.
#pragma once

#include <cstdint>

#include "rml/base/types.h"

namespace Rml::Style {

enum class Display : std::uint8_t { None, Block, Inline, InlineBlock, Flex };
enum class Position : std::uint8_t { Static, Relative, Absolute };
enum class BoxSizing : std::uint8_t { ContentBox, BorderBox };
enum class Overflow : std::uint8_t { Visible, Hidden, Auto, Scroll };
enum class Visibility : std::uint8_t { Visible, Hidden };
enum class PointerEvents : std::uint8_t { Auto, None };
enum class TextAlign : std::uint8_t { Left, Right, Center };
enum class WhiteSpace : std::uint8_t { Normal, Pre, Nowrap, Prewrap, Preline };
/// How a line that overflows a box that clips ends: cut at the box, or with an ellipsis inside it.
enum class TextOverflow : std::uint8_t { Clip, Ellipsis };
enum class FontStyle : std::uint8_t { Normal, Italic };
/// A weight from 100 to 900; Auto lets a font face use its own.
enum class FontWeight : std::uint16_t { Auto = 0, Normal = 400, Bold = 700 };
enum class TabIndex : std::uint8_t { None, Auto };
enum class FlexDirection : std::uint8_t { Row, RowReverse, Column, ColumnReverse };
enum class FlexWrap : std::uint8_t { Nowrap, Wrap };
enum class JustifyContent : std::uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly };
enum class AlignItems : std::uint8_t { FlexStart, FlexEnd, Center, Stretch };
enum class AlignSelf : std::uint8_t { Auto, FlexStart, FlexEnd, Center, Stretch };
enum class AlignContent : std::uint8_t { FlexStart, FlexEnd, Center, SpaceBetween, SpaceAround, SpaceEvenly, Stretch };

/// A length in pixels, a percentage of a containing size, or auto.
struct Length {
  enum class Type : std::uint8_t { Auto, Pixels, Percent };
  Type type = Type::Pixels;
  float value = 0.0f;

  static constexpr Length Auto() { return {Type::Auto, 0.0f}; }
  static constexpr Length Pixels(float v) { return {Type::Pixels, v}; }
  static constexpr Length Percent(float v) { return {Type::Percent, v}; }
  constexpr bool is_auto() const { return type == Type::Auto; }
  /// Pixels against the base size of a percentage; auto gives the fallback.
  constexpr float resolve(float base, float fallback = 0.0f) const {
    return type == Type::Pixels ? value : type == Type::Percent ? value * base / 100.0f : fallback;
  }
  constexpr bool operator==(const Length&) const = default;
};

/// Where spatial navigation goes from an element in one direction.
struct Nav {
  enum class Type : std::uint8_t { None, Auto, Id };
  Type type = Type::None;
  String id;  ///< the target's id (without '#') for Type::Id
  bool operator==(const Nav&) const = default;
};

/// A z-index: auto or a number.
struct ZIndex {
  bool is_auto = true;
  int value = 0;
  constexpr bool operator==(const ZIndex&) const = default;
};

}  // namespace Rml::Style
