/// @file markup.h Reads a document's markup (RML: an XML document with a
/// head and a body) into a plain tree of nodes, without the element tree.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include "rml/base/types.h"

namespace Rml::Markup {

/// An element with its attributes and children, or a text.
struct Node {
  String tag;    ///< empty for a text node
  String text;   ///< a text node's text, entities replaced
  std::vector<std::pair<String, String>> attributes;
  std::vector<Node> children;

  bool is_text() const { return tag.empty(); }
};

/// A style sheet the head names: linked by path or written inline.
struct StyleSource {
  bool linked = false;
  String text;  ///< the path of a linked sheet, else the sheet itself
};

struct Document {
  String title;
  std::vector<StyleSource> styles;
  /// The body element: the document's root element, tag "body".
  Node body;
};

/// Reads markup. Every problem is logged through the toolkit's log with the
/// source name; what was read before it is kept, so that a broken document
/// still shows what it can.
Document parse(std::string_view text, const String& source_name);

/// Replaces the named character references a page may use besides XML's
/// (such as "&nbsp;" and "&middot;") and leaves unknown ones as they stand.
String replace_entities(std::string_view text);

}  // namespace Rml::Markup
