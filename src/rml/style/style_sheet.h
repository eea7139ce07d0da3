/// @file style_sheet.h Selectors and style sheets: rules of selectors and
/// declarations, read from style sheet text.
#pragma once

#include <memory>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "rml/style/property.h"

namespace Rml::Style {

/// One compound selector: a type (empty for any), an id, classes, attribute
/// names that must be present, and pseudo-classes (such as "focus").
struct Compound {
  String tag;
  String id;
  StringList classes;
  StringList attributes;
  StringList pseudo_classes;
};

/// Compounds from the leftmost to the subject (the rightmost); child[i] is
/// true when compound i + 1 must be a child of compound i rather than any
/// descendant.
struct Selector {
  std::vector<Compound> compounds;
  std::vector<bool> child;
  unsigned specificity = 0;
};

/// Reads a comma-separated selector list; none when any of it is malformed.
std::optional<std::vector<Selector>> parse_selectors(std::string_view text);

struct Rule {
  Selector selector;
  std::shared_ptr<const std::vector<Declaration>> declarations;
  std::size_t order = 0;  ///< position in the sheet, for equal specificity
};

class StyleSheet {
 public:
  /// Reads a sheet, appending its rules after the ones already there. Every
  /// malformed part is logged with the source name and line and skipped.
  void parse(std::string_view text, const String& source_name);
  const std::vector<Rule>& rules() const { return rules_; }
  void append(const StyleSheet& other);

  /// The rules whose rightmost compound an element of this tag, id and
  /// classes could match (the others can't match it), in sheet order, into
  /// out (cleared first).
  void candidates(const String& tag, const String& id, const StringList& classes,
                  std::vector<const Rule*>& out) const;

 private:
  void add(Rule rule);

  std::vector<Rule> rules_;
  // Rules by the most telling part of their rightmost compound: its id, else
  // its first class, else its tag; the rest fit any element.
  std::unordered_map<String, std::vector<std::size_t>> by_id_;
  std::unordered_map<String, std::vector<std::size_t>> by_class_;
  std::unordered_map<String, std::vector<std::size_t>> by_tag_;
  std::vector<std::size_t> any_;
};

/// Reads declarations ("a: b; c: d"), as an element's style attribute holds
/// them, logging what doesn't read.
std::vector<Declaration> parse_declarations(std::string_view text, const String& source_name, std::size_t line = 1);

}  // namespace Rml::Style
