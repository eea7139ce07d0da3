/// @file property.cpp The table of properties and the value parsers.
#include "rml/style/property.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <initializer_list>

#include "utils/ascii.h"

namespace Rml::Style {

namespace {

using Unit = Value::Unit;

// Selects the branch of parse_value that reads a property's text. Properties of one kind share a
// syntax, and the table below gives each property its kind.
enum class Kind : std::uint8_t {
  Keyword,       // one of the property's keywords
  Length,        // a length or percentage
  LengthAuto,    // a length, percentage or auto
  Number,        // a plain number
  ZIndex,        // auto or an integer
  Colour,
  Family,        // a list of font family names
  Ident,         // a name (cursor)
  Nav,           // none, auto or #id
  FontWeight,    // normal, bold or 100..900
  LineHeight,    // normal, a number, a length or a percentage
};

struct PropertyInfo {
  std::string_view name;
  Kind kind;
  // Only reported through is_inherited; the copying from the parent is written out in
  // initial_values.
  bool inherited;
  // Used by the Keyword kind. For the lengths it is empty, except for a single "none" on max-width
  // and max-height that parse_value takes as permission for that word.
  std::initializer_list<std::string_view> keywords;
};

// In PropertyId order. Keyword lists are in the order of the enumerations of
// style_types.h, so that a keyword's index is its enumerator.
const std::array<PropertyInfo, property_count> properties{{
    {"display", Kind::Keyword, false, {"none", "block", "inline", "inline-block", "flex"}},
    {"position", Kind::Keyword, false, {"static", "relative", "absolute"}},
    {"top", Kind::LengthAuto, false, {}},
    {"right", Kind::LengthAuto, false, {}},
    {"bottom", Kind::LengthAuto, false, {}},
    {"left", Kind::LengthAuto, false, {}},
    {"width", Kind::LengthAuto, false, {}},
    {"height", Kind::LengthAuto, false, {}},
    {"min-width", Kind::LengthAuto, false, {}},
    {"max-width", Kind::LengthAuto, false, {"none"}},
    {"min-height", Kind::LengthAuto, false, {}},
    {"max-height", Kind::LengthAuto, false, {"none"}},
    {"box-sizing", Kind::Keyword, false, {"content-box", "border-box"}},
    {"margin-top", Kind::LengthAuto, false, {}},
    {"margin-right", Kind::LengthAuto, false, {}},
    {"margin-bottom", Kind::LengthAuto, false, {}},
    {"margin-left", Kind::LengthAuto, false, {}},
    {"padding-top", Kind::Length, false, {}},
    {"padding-right", Kind::Length, false, {}},
    {"padding-bottom", Kind::Length, false, {}},
    {"padding-left", Kind::Length, false, {}},
    {"border-top-width", Kind::Length, false, {}},
    {"border-right-width", Kind::Length, false, {}},
    {"border-bottom-width", Kind::Length, false, {}},
    {"border-left-width", Kind::Length, false, {}},
    {"border-top-color", Kind::Colour, false, {}},
    {"border-right-color", Kind::Colour, false, {}},
    {"border-bottom-color", Kind::Colour, false, {}},
    {"border-left-color", Kind::Colour, false, {}},
    {"border-top-left-radius", Kind::Length, false, {}},
    {"border-top-right-radius", Kind::Length, false, {}},
    {"border-bottom-right-radius", Kind::Length, false, {}},
    {"border-bottom-left-radius", Kind::Length, false, {}},
    {"flex-direction", Kind::Keyword, false, {"row", "row-reverse", "column", "column-reverse"}},
    {"flex-wrap", Kind::Keyword, false, {"nowrap", "wrap"}},
    {"flex-grow", Kind::Number, false, {}},
    {"flex-shrink", Kind::Number, false, {}},
    {"flex-basis", Kind::LengthAuto, false, {}},
    {"justify-content", Kind::Keyword, false,
     {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly"}},
    {"align-items", Kind::Keyword, false, {"flex-start", "flex-end", "center", "stretch"}},
    {"align-self", Kind::Keyword, false, {"auto", "flex-start", "flex-end", "center", "stretch"}},
    {"align-content", Kind::Keyword, false,
     {"flex-start", "flex-end", "center", "space-between", "space-around", "space-evenly", "stretch"}},
    {"row-gap", Kind::Length, false, {}},
    {"column-gap", Kind::Length, false, {}},
    {"overflow-x", Kind::Keyword, false, {"visible", "hidden", "auto", "scroll"}},
    {"overflow-y", Kind::Keyword, false, {"visible", "hidden", "auto", "scroll"}},
    {"z-index", Kind::ZIndex, false, {}},
    {"opacity", Kind::Number, false, {}},
    {"visibility", Kind::Keyword, true, {"visible", "hidden"}},
    {"pointer-events", Kind::Keyword, true, {"auto", "none"}},
    {"color", Kind::Colour, true, {}},
    {"background-color", Kind::Colour, false, {}},
    {"font-family", Kind::Family, true, {}},
    {"font-size", Kind::Length, true, {}},
    {"font-weight", Kind::FontWeight, true, {}},
    {"line-height", Kind::LineHeight, true, {}},
    {"text-align", Kind::Keyword, true, {"left", "right", "center"}},
    {"white-space", Kind::Keyword, true, {"normal", "pre", "nowrap", "pre-wrap", "pre-line"}},
    {"text-overflow", Kind::Keyword, false, {"clip", "ellipsis"}},
    {"cursor", Kind::Ident, true, {}},
    {"tab-index", Kind::Keyword, false, {"none", "auto"}},
    {"nav-up", Kind::Nav, false, {}},
    {"nav-right", Kind::Nav, false, {}},
    {"nav-down", Kind::Nav, false, {}},
    {"nav-left", Kind::Nav, false, {}},
}};

// The result is a view into the same characters, so it lives no longer than the text passed in.
// Text of nothing but whitespace gives an empty view.
std::string_view trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f");
  return text.substr(first, last - first + 1);
}

// The words of a value, split at whitespace outside parentheses.
std::vector<std::string_view> words_of(std::string_view text) {
  std::vector<std::string_view> words;
  // Whitespace inside parentheses doesn't split, so "1px rgb(1, 2, 3)" is two words and not four.
  int depth = 0;
  std::size_t start = std::string_view::npos;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    // One step past the end reads as a space, which ends a last word that runs up to the end of
    // the text.
    const char c = i < text.size() ? text[i] : ' ';
    const bool space = (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f') && depth == 0;
    if (c == '(') ++depth;
    // A stray closing parenthesis is ignored, so the depth never drops below 0.
    if (c == ')' && depth > 0) --depth;
    if (space) {
      if (start != std::string_view::npos) words.push_back(text.substr(start, i - start));
      start = std::string_view::npos;
    } else if (start == std::string_view::npos) {
      start = i;
    }
  }
  return words;
}

// Succeeds only when the whole text is one finite number: "12" passes, while "12px", "inf" and an
// empty text give nothing. Unlike strtof, from_chars doesn't depend on the locale, so the decimal
// sign is a point everywhere.
std::optional<float> parse_number(std::string_view text) {
  // from_chars accepts a minus but no leading plus, which style sheets may contain.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  float value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

// The flags say which extra forms the property allows: the word auto, and a bare number kept as a
// number. Line height needs the second to tell the multiple "1.5" from a length.
std::optional<Value> parse_length(std::string_view text, bool allow_auto, bool allow_number) {
  if (allow_auto && pvr::utils::equals_ignoring_ascii_case(text, "auto")) return Value{Unit::Auto};
  struct Suffix {
    std::string_view name;
    Unit unit;
  };
  // No suffix here is the ending of another, so the order of the tests doesn't matter.
  constexpr Suffix suffixes[] = {{"px", Unit::Px}, {"dp", Unit::Dp}, {"em", Unit::Em}, {"%", Unit::Percent}};
  for (const auto& suffix : suffixes) {
    if (pvr::utils::ends_with_ignoring_ascii_case(text, suffix.name)) {
      const auto number = parse_number(text.substr(0, text.size() - suffix.name.size()));
      // A matching suffix settles the unit, and there is no second try. "1rem" ends in "em",
      // leaves "1r" and is refused.
      if (!number) return std::nullopt;
      return Value{suffix.unit, *number};
    }
  }
  const auto number = parse_number(text);
  if (!number) return std::nullopt;
  if (allow_number) return Value{Unit::Number, *number};
  // A bare zero is a length; other bare numbers are pixels, as pages write them.
  return Value{Unit::Px, *number};
}

// Returns the position in the property's keyword list, which computed_values.cpp casts straight to
// the enumeration. Reordering a list without its enumeration would silently change what the
// keywords mean.
std::optional<Value> parse_keyword(const PropertyInfo& info, std::string_view text) {
  std::size_t index = 0;
  for (const auto keyword : info.keywords) {
    if (pvr::utils::equals_ignoring_ascii_case(text, keyword)) return Value{Unit::Keyword, static_cast<float>(index)};
    ++index;
  }
  return std::nullopt;
}

// Reads one longhand value according to its kind. Nothing is resolved here: units are kept and
// most ranges are left to apply in computed_values.cpp. No result means the text isn't valid for
// this property.
std::optional<Value> parse_value(PropertyId id, std::string_view text) {
  const auto& info = properties[static_cast<std::size_t>(id)];
  text = trim(text);
  if (text.empty()) return std::nullopt;
  switch (info.kind) {
    case Kind::Keyword:
      return parse_keyword(info, text);
    case Kind::Length:
    case Kind::LengthAuto:
      // Only max-width and max-height have one keyword in their list. Their "none" is stored as
      // auto, which ComputedValues takes as no maximum.
      if (info.keywords.size() == 1 && pvr::utils::equals_ignoring_ascii_case(text, "none")) return Value{Unit::Auto};
      return parse_length(text, info.kind == Kind::LengthAuto, false);
    case Kind::Number:
      if (const auto number = parse_number(text)) return Value{Unit::Number, *number};
      return std::nullopt;
    case Kind::ZIndex: {
      if (pvr::utils::equals_ignoring_ascii_case(text, "auto")) return Value{Unit::Auto};
      const auto number = parse_number(text);
      // Fractions are refused rather than rounded. The limit of 1e9 keeps the later cast to int in
      // range.
      if (!number || *number != std::floor(*number) || std::fabs(*number) > 1e9f) return std::nullopt;
      return Value{Unit::Number, *number};
    }
    case Kind::Colour:
      if (const auto colour = parse_colour(text)) return Value{Unit::Colour, 0.0f, *colour};
      return std::nullopt;
    case Kind::Family:
    case Kind::Ident:
      // Copied into a String, since the view may not outlive the parsed text. The text is kept as
      // written; a family list isn't split at its commas here.
      return Value{Unit::Text, 0.0f, {}, String(text)};
    case Kind::Nav:
      // The numbers 0 and 1 are read back in apply as none and auto, so the two places must agree.
      if (pvr::utils::equals_ignoring_ascii_case(text, "none")) return Value{Unit::Keyword, 0.0f};
      if (pvr::utils::equals_ignoring_ascii_case(text, "auto")) return Value{Unit::Keyword, 1.0f};
      // The "#" is dropped and the rest is the id. A "#" alone is refused, so a stored id has at
      // least one character.
      if (text.size() > 1 && text.front() == '#') return Value{Unit::Text, 0.0f, {}, String(text.substr(1))};
      return std::nullopt;
    case Kind::FontWeight: {
      if (pvr::utils::equals_ignoring_ascii_case(text, "normal")) return Value{Unit::Number, 400.0f};
      if (pvr::utils::equals_ignoring_ascii_case(text, "bold")) return Value{Unit::Number, 700.0f};
      const auto number = parse_number(text);
      // Any weight from 1 to 1000 is accepted, not only the hundreds.
      if (!number || *number < 1.0f || *number > 1000.0f) return std::nullopt;
      return Value{Unit::Number, *number};
    }
    case Kind::LineHeight:
      if (pvr::utils::equals_ignoring_ascii_case(text, "normal")) return Value{Unit::Auto};
      // A bare number stays a number here, so that apply can keep it as a multiple of the font
      // size.
      return parse_length(text, false, true);
  }
  return std::nullopt;
}

// The position in the table is the id, which holds only while the table follows the order of
// PropertyId. Shorthands such as margin aren't in the table and give nothing.
std::optional<PropertyId> find_property(std::string_view name) {
  for (std::size_t i = 0; i < properties.size(); ++i) {
    if (pvr::utils::equals_ignoring_ascii_case(properties[i].name, name)) return static_cast<PropertyId>(i);
  }
  return std::nullopt;
}

// Steps through a group of four consecutive ids, such as the margins from the top one clockwise.
// It relies on PropertyId keeping these groups together and in that order.
PropertyId offset(PropertyId first, std::size_t by) {
  return static_cast<PropertyId>(static_cast<std::size_t>(first) + by);
}

// Top, right, bottom, left from one to four words, as margin and padding do.
bool parse_four(PropertyId first, std::string_view text, std::vector<Declaration>& out) {
  const auto words = words_of(text);
  if (words.empty() || words.size() > 4) return false;
  // The row is the number of words less one, the column the side, and the entry the word to use.
  // Three words "1px 2px 3px" use row {0, 1, 2, 1}: top 1, right 2, bottom 3, left 2.
  static constexpr std::size_t pick[4][4] = {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 1, 2, 1}, {0, 1, 2, 3}};
  // Collected apart from the output, so a bad fourth word doesn't leave three sides behind.
  std::vector<Declaration> sides;
  for (std::size_t side = 0; side < 4; ++side) {
    const auto id = offset(first, side);
    // Each side is parsed as its own property, so auto works for margins but not for padding, and
    // colours work for border-color.
    const auto value = parse_value(id, words[pick[words.size() - 1][side]]);
    if (!value) return false;
    sides.push_back({id, *value});
  }
  out.insert(out.end(), sides.begin(), sides.end());
  return true;
}

// "width colour" in either order, either one left out.
bool parse_border_side(std::string_view text, std::initializer_list<std::size_t> sides, std::vector<Declaration>& out) {
  std::optional<Value> width;
  std::optional<Value> colour;
  const auto words = words_of(text);
  if (words.empty()) return false;
  for (const auto word : words) {
    // No border is expressed as a width of 0, because there is no border style to store.
    if (pvr::utils::equals_ignoring_ascii_case(word, "none")) {
      width = Value{Unit::Px, 0.0f};
    } else if (pvr::utils::equals_ignoring_ascii_case(word, "solid")) {
      // Solid is accepted because it is what gets drawn; it adds no declaration. Another style
      // such as "dashed" matches no branch and makes the value bad.
      continue;
    } else if (auto length = parse_length(word, false, false); length && length->unit != Unit::Percent && !width) {
      width = length;
    } else if (auto c = parse_colour(word); c && !colour) {
      colour = Value{Unit::Colour, 0.0f, *c};
    } else {
      return false;
    }
  }
  // Runs only after every word was understood. A part that wasn't written gets no declaration, so
  // "border: red" leaves the widths as they were.
  for (const auto side : sides) {
    if (width) out.push_back({offset(PropertyId::BorderTopWidth, side), *width});
    if (colour) out.push_back({offset(PropertyId::BorderTopColor, side), *colour});
  }
  return true;
}

// Reads up to two numbers, grow and then shrink, and one basis. Parts left out keep the starting
// values below, so "flex: 1" means 1 1 0% and "flex: 100px" means 1 1 100px.
bool parse_flex(std::string_view text, std::vector<Declaration>& out) {
  const auto words = words_of(text);
  Value grow{Unit::Number, 1.0f};
  Value shrink{Unit::Number, 1.0f};
  // A basis of zero when none is written. This differs from the initial value of flex-basis, which
  // is auto.
  Value basis{Unit::Percent, 0.0f};
  if (words.size() == 1 && pvr::utils::equals_ignoring_ascii_case(words[0], "none")) {
    grow.number = 0.0f;
    shrink.number = 0.0f;
    basis = Value{Unit::Auto};
  } else if (words.size() == 1 && pvr::utils::equals_ignoring_ascii_case(words[0], "auto")) {
    basis = Value{Unit::Auto};
  } else {
    if (words.empty() || words.size() > 3) return false;
    std::size_t numbers = 0;
    bool have_basis = false;
    for (const auto word : words) {
      // Numbers come first: after two of them, or after the basis, this branch is closed. In "1 1
      // 0" the third word therefore reaches the next branch and becomes a basis of 0 pixels.
      if (const auto number = parse_number(word); number && numbers < 2 && !have_basis) {
        (numbers == 0 ? grow : shrink).number = *number;
        ++numbers;
      } else if (const auto length = parse_length(word, true, false); length && !have_basis) {
        basis = *length;
        have_basis = true;
      } else {
        return false;
      }
    }
  }
  // All three are written even when some were left out, so the shorthand resets what earlier
  // declarations set.
  out.push_back({PropertyId::FlexGrow, grow});
  out.push_back({PropertyId::FlexShrink, shrink});
  out.push_back({PropertyId::FlexBasis, basis});
  return true;
}

// Two longhands from one or two words.
bool parse_pair(PropertyId first, PropertyId second, std::string_view text, std::vector<Declaration>& out) {
  const auto words = words_of(text);
  if (words.empty() || words.size() > 2) return false;
  const auto a = parse_value(first, words[0]);
  // A single word serves both properties: "overflow: hidden" hides on both axes, while "gap: 4px
  // 8px" sets 4 between rows and 8 between columns.
  const auto b = parse_value(second, words.size() == 2 ? words[1] : words[0]);
  if (!a || !b) return false;
  out.push_back({first, *a});
  out.push_back({second, *b});
  return true;
}

bool parse_flex_flow(std::string_view text, std::vector<Declaration>& out) {
  // Held back until every word is accepted, so a bad second word leaves the output untouched.
  std::vector<Declaration> found;
  for (const auto word : words_of(text)) {
    // The two properties share no keyword, so a word fits at most one of them and "wrap column"
    // works as well as "column wrap".
    if (auto direction = parse_value(PropertyId::FlexDirection, word)) {
      found.push_back({PropertyId::FlexDirection, *direction});
    } else if (auto wrap = parse_value(PropertyId::FlexWrap, word)) {
      found.push_back({PropertyId::FlexWrap, *wrap});
    } else {
      return false;
    }
  }
  if (found.empty()) return false;
  out.insert(out.end(), found.begin(), found.end());
  return true;
}

// Matched without regard to case by parse_colour, after the "#" and function forms. The numbers
// are red, green, blue and alpha.
constexpr std::pair<std::string_view, Colourb> named_colours[] = {
    {"transparent", {0, 0, 0, 0}},      {"black", {0, 0, 0, 255}},       {"white", {255, 255, 255, 255}},
    {"red", {255, 0, 0, 255}},          {"green", {0, 128, 0, 255}},     {"blue", {0, 0, 255, 255}},
    {"yellow", {255, 255, 0, 255}},     {"gray", {128, 128, 128, 255}},  {"grey", {128, 128, 128, 255}},
    {"silver", {192, 192, 192, 255}},   {"maroon", {128, 0, 0, 255}},    {"purple", {128, 0, 128, 255}},
    {"fuchsia", {255, 0, 255, 255}},    {"lime", {0, 255, 0, 255}},      {"olive", {128, 128, 0, 255}},
    {"navy", {0, 0, 128, 255}},         {"teal", {0, 128, 128, 255}},    {"aqua", {0, 255, 255, 255}},
    {"orange", {255, 165, 0, 255}},
};

// Returns -1 for anything that isn't a hexadecimal digit, which parse_colour uses to refuse the
// whole colour.
int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// Tries the forms in turn: "#" with hexadecimal digits, rgb() or rgba(), then the names. Text that
// starts like one form but is malformed is refused there and not tried as another.
std::optional<Colourb> parse_colour(std::string_view text) {
  text = trim(text);
  if (!text.empty() && text.front() == '#') {
    const auto digits = text.substr(1);
    std::vector<int> values;
    for (const char c : digits) {
      const int d = hex_digit(c);
      if (d < 0) return std::nullopt;
      values.push_back(d);
    }
    // The short form doubles each digit, which is a multiplication by 17: "#f80" gives 255, 136
    // and 0. The long form takes pairs, so "80" gives 8 * 16 + 0 = 128.
    const auto channel = [&](std::size_t i, bool doubled) {
      return static_cast<byte>(doubled ? values[i] * 17 : values[i * 2] * 16 + values[i * 2 + 1]);
    };
    // Three digits are opaque; a fourth is the alpha. The same holds below for six and eight
    // digits, and other lengths are refused.
    if (values.size() == 3 || values.size() == 4) {
      return Colourb{channel(0, true), channel(1, true), channel(2, true),
                     values.size() == 4 ? channel(3, true) : byte{255}};
    }
    if (values.size() == 6 || values.size() == 8) {
      return Colourb{channel(0, false), channel(1, false), channel(2, false),
                     values.size() == 8 ? channel(3, false) : byte{255}};
    }
    return std::nullopt;
  }
  const auto open = text.find('(');
  // The find succeeded, so the text isn't empty and back() is valid.
  if (open != std::string_view::npos && text.back() == ')') {
    const auto function = trim(text.substr(0, open));
    const bool rgba = pvr::utils::equals_ignoring_ascii_case(function, "rgba");
    if (!rgba && !pvr::utils::equals_ignoring_ascii_case(function, "rgb")) return std::nullopt;
    // What lies between the parentheses: 2 is taken off for the two parentheses themselves.
    auto inside = text.substr(open + 1, text.size() - open - 2);
    std::vector<float> numbers;
    while (!inside.empty()) {
      const auto comma = inside.find(',');
      // Without a comma, find gives npos and substr takes all that is left, which is the last
      // part.
      auto part = trim(inside.substr(0, comma));
      const bool percent = !part.empty() && part.back() == '%';
      if (percent) part.remove_suffix(1);
      const auto number = parse_number(part);
      if (!number) return std::nullopt;
      // A percentage is scaled to the range up to 255: 20% gives 51.
      numbers.push_back(percent ? *number * 2.55f : *number);
      if (comma == std::string_view::npos) break;
      inside.remove_prefix(comma + 1);
    }
    // The count must fit the name: rgb takes three numbers and rgba four.
    if (numbers.size() != (rgba ? 4u : 3u)) return std::nullopt;
    // Values outside the range are clamped before rounding, so 300 gives 255 and -5 gives 0
    // instead of wrapping round in the byte.
    const auto to_byte = [](float v) { return static_cast<byte>(std::lround(std::clamp(v, 0.0f, 255.0f))); };
    // An alpha up to 1 is a fraction, as in CSS; above 1 it counts to 255.
    const float alpha = rgba ? (numbers[3] <= 1.0f ? numbers[3] * 255.0f : numbers[3]) : 255.0f;
    return Colourb{to_byte(numbers[0]), to_byte(numbers[1]), to_byte(numbers[2]), to_byte(alpha)};
  }
  for (const auto& [name, colour] : named_colours) {
    if (pvr::utils::equals_ignoring_ascii_case(text, name)) return colour;
  }
  return std::nullopt;
}

// Turns one written declaration into longhands appended to the output. Shorthands are matched by
// name first, because the table holds only longhands. Unless the result is Ok the output is
// unchanged, since each branch appends only after its whole value was parsed.
ParseResult parse_declaration(std::string_view name, std::string_view value, std::vector<Declaration>& out) {
  name = trim(name);
  value = trim(value);
  // Taken off so that the value parsers don't see it; 10 is the length of the word with its mark.
  if (pvr::utils::ends_with_ignoring_ascii_case(value, "!important")) value = trim(value.substr(0, value.size() - 10));
  const auto is = [name](std::string_view n) { return pvr::utils::equals_ignoring_ascii_case(name, n); };
  bool ok = false;
  if (is("margin")) {
    ok = parse_four(PropertyId::MarginTop, value, out);
  } else if (is("padding")) {
    ok = parse_four(PropertyId::PaddingTop, value, out);
  } else if (is("border-width")) {
    ok = parse_four(PropertyId::BorderTopWidth, value, out);
  } else if (is("border-color")) {
    ok = parse_four(PropertyId::BorderTopColor, value, out);
  } else if (is("border-radius")) {
    // The corners run clockwise from the top left, so they use the same pattern as the sides: "4px
    // 8px" gives 4 to top-left and bottom-right and 8 to the other two.
    ok = parse_four(PropertyId::BorderTopLeftRadius, value, out);
  } else if (is("border")) {
    ok = parse_border_side(value, {0, 1, 2, 3}, out);
  } else if (is("border-top")) {
    ok = parse_border_side(value, {0}, out);
  } else if (is("border-right")) {
    ok = parse_border_side(value, {1}, out);
  } else if (is("border-bottom")) {
    ok = parse_border_side(value, {2}, out);
  } else if (is("border-left")) {
    ok = parse_border_side(value, {3}, out);
  } else if (is("flex")) {
    ok = parse_flex(value, out);
  } else if (is("flex-flow")) {
    ok = parse_flex_flow(value, out);
  } else if (is("gap")) {
    ok = parse_pair(PropertyId::RowGap, PropertyId::ColumnGap, value, out);
  } else if (is("overflow")) {
    ok = parse_pair(PropertyId::OverflowX, PropertyId::OverflowY, value, out);
  } else if (is("background")) {
    // Only a colour is accepted for this shorthand, so it amounts to background-color.
    const auto colour = parse_value(PropertyId::BackgroundColor, value);
    if (colour) out.push_back({PropertyId::BackgroundColor, *colour});
    ok = colour.has_value();
  } else {
    const auto id = find_property(name);
    // Kept apart from a bad value, so a caller can tell a misspelt name from a misspelt value.
    if (!id) return ParseResult::UnknownProperty;
    const auto parsed = parse_value(*id, value);
    if (parsed) out.push_back({*id, *parsed});
    ok = parsed.has_value();
  }
  return ok ? ParseResult::Ok : ParseResult::BadValue;
}

// The id indexes the table without a range check, so it must be that of an actual property.
std::string_view property_name(PropertyId id) { return properties[static_cast<std::size_t>(id)].name; }

// Reads the table's flag; initial_values has to copy the same properties for the answer to hold.
bool is_inherited(PropertyId id) { return properties[static_cast<std::size_t>(id)].inherited; }

}  // namespace Rml::Style
