/// @file markup.cpp Markup through pugixml, with the head read apart.
#include "rml/markup/markup.h"

#include <array>
#include <string_view>

#include <fmt/format.h>
#include <pugixml.hpp>

#include "rml/base/log.h"

namespace Rml::Markup {

namespace {

// Turns markup text into a plain tree of nodes in two stages: pugixml parses the text into its own
// tree, which is then copied into a Document that no longer depends on it. parse runs the whole
// sequence, taking the title and style sources from the head and then copying the body
// recursively. Text and attribute values pass through replace_entities on the way, since pugixml
// decodes only XML's own references; CDATA and inline style sheets are copied untouched. Problems
// are logged and reading goes on with whatever tree there is.
struct NamedEntity {
  std::string_view name;
  std::string_view utf8;
};

// The few names pages use beyond XML's own five.
constexpr std::array<NamedEntity, 10> named_entities{{{"nbsp", "\xC2\xA0"},
                                                      {"middot", "\xC2\xB7"},
                                                      {"hellip", "\xE2\x80\xA6"},
                                                      {"infin", "\xE2\x88\x9E"},
                                                      {"times", "\xC3\x97"},
                                                      {"ndash", "\xE2\x80\x93"},
                                                      {"mdash", "\xE2\x80\x94"},
                                                      {"copy", "\xC2\xA9"},
                                                      {"laquo", "\xC2\xAB"},
                                                      {"raquo", "\xC2\xBB"}}};

/// How deep elements may nest below the body. Every pass over the element
/// tree (building, styling, layout, painting, hit tests) walks it by
/// recursion, so deeper markup is left out rather than read.
constexpr int kMostDepth = 128;

// One instance is passed by reference through the whole recursion, so cut, once set in any branch,
// silences the depth warning for the rest of the document.
struct Reading {
  const String& source_name;
  bool cut = false;  ///< elements were left out
};

// Text and attributes of elements, entities replaced; whitespace-only text is
// kept because it separates inline content.
void read_children(const pugi::xml_node& from, Node& into, Reading& reading, int depth) {
  // Node types other than text, CDATA and elements match neither branch and leave no trace in the
  // result.
  for (const auto& child : from.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) {
      Node text;
      // CDATA is literal, so "&nbsp;" written inside it stays six characters, while in ordinary
      // text it becomes one no-break space.
      text.text = child.type() == pugi::node_pcdata ? replace_entities(child.value()) : String(child.value());
      into.children.push_back(std::move(text));
    } else if (child.type() == pugi::node_element) {
      // The body's children have depth 0, so elements at depths 0 to 127 are read and one at depth
      // 128 is dropped with its whole subtree. Text beside a dropped element is still kept.
      if (depth >= kMostDepth) {
        if (!reading.cut) {
          Log::Text(Log::LT_WARNING, fmt::format("{}: elements nested more than {} deep are left out",
                                                 reading.source_name, kMostDepth));
        }
        reading.cut = true;
        continue;
      }
      Node element;
      element.tag = child.name();
      for (const auto& attribute : child.attributes()) {
        element.attributes.emplace_back(attribute.name(), replace_entities(attribute.value()));
      }
      // The subtree is filled before the element is moved into its parent; after the move the
      // local element no longer holds it.
      read_children(child, element, reading, depth + 1);
      into.children.push_back(std::move(element));
    }
  }
}

// Joins only the direct text and CDATA children, so text inside nested elements is not included.
// References pugixml does not know are left in place; the caller decides whether to replace them.
String text_of(const pugi::xml_node& node) {
  String text;
  for (const auto& child : node.children()) {
    if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) text += child.value();
  }
  return text;
}

void read_head(const pugi::xml_node& head, Document& document) {
  for (const auto& child : head.children()) {
    const std::string_view name = child.name();
    if (name == "title") {
      document.title = replace_entities(text_of(child));
    } else if (name == "link") {
      const std::string_view type = child.attribute("type").value();
      const String href = child.attribute("href").value();
      // A missing attribute reads as an empty string, so a link without a type is accepted, while
      // one without an href is skipped. Linked and inline sheets share one list and keep their
      // order in the head.
      if ((type.empty() || type == "text/rcss" || type == "text/css") && !href.empty()) {
        document.styles.push_back({true, href});
      }
    } else if (name == "style") {
      document.styles.push_back({false, text_of(child)});
    }
  }
}

// The line of a byte offset, for messages.
std::size_t line_of(std::string_view text, std::ptrdiff_t offset) {
  std::size_t line = 1;
  const auto end = std::min<std::size_t>(text.size(), offset < 0 ? 0 : static_cast<std::size_t>(offset));
  for (std::size_t i = 0; i < end; ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

}  // namespace

String replace_entities(std::string_view text) {
  String out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      const auto end = text.find(';', i + 1);
      // The distance counts the ampersand, so names of up to seven bytes are looked up; "&hellip;"
      // has a distance of 7. The limit keeps a stray ampersand from being paired with a semicolon
      // far along the text.
      if (end != std::string_view::npos && end - i <= 8) {
        const auto name = text.substr(i + 1, end - i - 1);
        bool replaced = false;
        for (const auto& entity : named_entities) {
          if (entity.name == name) {
            out += entity.utf8;
            // Moves to the semicolon, and the loop's increment then steps past it. With no match,
            // i stays put and the ampersand is copied like any other character.
            i = end;
            replaced = true;
            break;
          }
        }
        if (replaced) continue;
      }
    }
    out += text[i];
  }
  return out;
}

Document parse(std::string_view text, const String& source_name) {
  Document document;
  document.body.tag = "body";
  pugi::xml_document xml;
  // Escapes and whitespace-only text are kept; no declarations or comments.
  const unsigned options = pugi::parse_cdata | pugi::parse_escapes | pugi::parse_wconv_attribute | pugi::parse_eol |
                           pugi::parse_ws_pcdata;
  // The buffer is copied by pugixml, so text is unchanged and line_of can still count its newlines
  // after a failure. A failed parse keeps the nodes built before the error, which is why the code
  // carries on.
  const auto result = xml.load_buffer(text.data(), text.size(), options, pugi::encoding_utf8);
  if (!result) {
    Log::Text(Log::LT_ERROR, fmt::format("{} line {}: {}; the document shows what was read before", source_name,
                                         line_of(text, result.offset), result.description()));
  }
  pugi::xml_node root = xml.document_element();
  if (!root) return document;
  if (std::string_view(root.name()) != "rml") {
    Log::Text(Log::LT_WARNING, fmt::format("{}: the document's root is <{}>, not <rml>", source_name, root.name()));
  }
  pugi::xml_node body;
  // A root that is itself the body has no head to read, so the title and styles stay empty. Under
  // any other root, the first head and the first body child are used.
  if (std::string_view(root.name()) == "body") {
    body = root;
  } else {
    if (const auto head = root.child("head")) read_head(head, document);
    body = root.child("body");
  }
  if (!body) {
    Log::Text(Log::LT_WARNING, fmt::format("{}: the document has no body", source_name));
    return document;
  }
  for (const auto& attribute : body.attributes()) {
    document.body.attributes.emplace_back(attribute.name(), replace_entities(attribute.value()));
  }
  // The body itself is not counted as a level: its children start at depth 0.
  Reading reading{source_name};
  read_children(body, document.body, reading, 0);
  return document;
}

}  // namespace Rml::Markup
