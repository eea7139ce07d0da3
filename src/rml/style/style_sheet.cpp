/// @file style_sheet.cpp The style sheet reader and the selector parser.
#include "rml/style/style_sheet.h"

#include <algorithm>

#include <fmt/format.h>

#include "rml/base/log.h"

namespace Rml::Style {

namespace {

// Bytes from 0x80 up count as name characters, so a UTF-8 name is kept whole. The cast is needed
// because plain char may be signed, and such bytes would then compare as negative. A digit may
// also start a name.
bool name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         static_cast<unsigned char>(c) >= 0x80;
}

std::string_view trim_blanks(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n\f");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n\f");
  return text.substr(first, last - first + 1);
}

// Reads a name at position i; empty when none starts there.
std::string_view read_name(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && name_char(text[i])) ++i;
  return text.substr(start, i - start);
}

// Reads one selector from left to right, one compound per turn of the outer loop, and gives
// nothing as soon as a part does not fit. Combinators are a blank (descendant) and '>' (child).
std::optional<Selector> parse_selector(std::string_view text) {
  Selector selector;
  std::size_t i = 0;
  // Set between a '>' and the compound that follows it.
  bool want_child = false;
  unsigned ids = 0;
  unsigned classes = 0;
  unsigned tags = 0;
  while (true) {
    bool space = false;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
      ++i;
      space = true;
    }
    if (i >= text.size()) break;
    if (text[i] == '>') {
      // Rejects a '>' with nothing on its left, as in "> a", and a doubled one, as in "a > > b".
      if (want_child || selector.compounds.empty()) return std::nullopt;
      want_child = true;
      ++i;
      continue;
    }
    // Two compounds need a blank or '>' between them, so "[x]div" is rejected here, where the tag
    // follows the attribute test directly.
    if (!selector.compounds.empty() && !space && !want_child) return std::nullopt;
    Compound compound;
    bool any = false;
    if (text[i] == '*') {
      ++i;
      any = true;
    } else if (name_char(text[i])) {
      compound.tag = String(read_name(text, i));
      ++tags;
      any = true;
    }
    // Takes the suffixes in whatever order they are written. Each must bring a non-empty name,
    // which also turns down "::before", since no name follows its first colon.
    while (i < text.size()) {
      const char c = text[i];
      if (c == '#' || c == '.') {
        ++i;
        const auto name = read_name(text, i);
        if (name.empty()) return std::nullopt;
        if (c == '#') {
          // A compound holds one id, so "#a#b" is malformed.
          if (!compound.id.empty()) return std::nullopt;
          compound.id = String(name);
          ++ids;
        } else {
          compound.classes.emplace_back(name);
          ++classes;
        }
      } else if (c == ':') {
        ++i;
        const auto name = read_name(text, i);
        if (name.empty()) return std::nullopt;
        compound.pseudo_classes.emplace_back(name);
        ++classes;
      } else if (c == '[') {
        ++i;
        while (i < text.size() && text[i] == ' ') ++i;
        const auto name = read_name(text, i);
        while (i < text.size() && text[i] == ' ') ++i;
        // Only presence tests: "[name]".
        if (name.empty() || i >= text.size() || text[i] != ']') return std::nullopt;
        ++i;
        compound.attributes.emplace_back(name);
        ++classes;
      } else {
        break;
      }
      any = true;
    }
    // Nothing was read at this character. That is how "a + b" fails: '+' starts no compound.
    if (!any) return std::nullopt;
    // The first compound adds no entry, which keeps child one shorter than compounds. "a > b c"
    // gives child = {true, false}.
    if (!selector.compounds.empty()) selector.child.push_back(want_child);
    want_child = false;
    selector.compounds.push_back(std::move(compound));
  }
  // Blank text and a dangling '>' as in "a >" are malformed too.
  if (selector.compounds.empty() || want_child) return std::nullopt;
  // Attributes and pseudo-classes were counted as classes. "div#a.b:focus" has one id, two classes
  // and one tag, giving 10000 + 200 + 1 = 10201.
  selector.specificity = ids * 10000 + classes * 100 + tags;
  return selector;
}

// Counts the newlines before offset, with first_line as the number of the text's own first line. A
// block cut out of a sheet can so report lines of the whole sheet.
std::size_t line_at(std::string_view text, std::size_t offset, std::size_t first_line) {
  std::size_t line = first_line;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) line += text[i] == '\n' ? 1 : 0;
  return line;
}

// The text with comments blanked out (newlines kept, so lines still count).
String without_comments(std::string_view text) {
  String out(text);
  for (std::size_t i = 0; i + 1 < out.size(); ++i) {
    if (out[i] == '/' && out[i + 1] == '*') {
      const auto end = out.find("*/", i + 2);
      const std::size_t stop = end == String::npos ? out.size() : end + 2;
      for (std::size_t j = i; j < stop; ++j) {
        if (out[j] != '\n') out[j] = ' ';
      }
      i = stop - 1;
    }
  }
  return out;
}

}  // namespace

std::optional<std::vector<Selector>> parse_selectors(std::string_view text) {
  std::vector<Selector> selectors;
  while (true) {
    const auto comma = text.find(',');
    // An empty part, as in "a,,b", fails in parse_selector and takes the whole list with it. After
    // the last comma, substr with npos takes all that remains.
    auto selector = parse_selector(trim_blanks(text.substr(0, comma)));
    if (!selector) return std::nullopt;
    selectors.push_back(std::move(*selector));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return selectors;
}

std::vector<Declaration> parse_declarations(std::string_view text, const String& source_name, std::size_t line) {
  std::vector<Declaration> declarations;
  std::size_t at = 0;
  while (at < text.size()) {
    auto end = text.find(';', at);
    if (end == std::string_view::npos) end = text.size();
    const auto part = text.substr(at, end - at);
    // Only the first colon splits, so a value may contain colons of its own.
    const auto colon = part.find(':');
    // Skips the leading blanks and newlines, so that a declaration is reported on the line where
    // it starts and not where the previous one ended.
    const auto where = line_at(text, at + part.find_first_not_of(" \t\r\n"), line);
    if (colon == std::string_view::npos) {
      if (!trim_blanks(part).empty()) {
        Log::Text(Log::LT_WARNING, fmt::format("{} line {}: '{}' is no declaration", source_name, where, trim_blanks(part)));
      }
    } else {
      const auto name = trim_blanks(part.substr(0, colon));
      const auto value = trim_blanks(part.substr(colon + 1));
      // Good declarations are appended directly to the result. A bad one adds nothing, and the
      // loop carries on with the next.
      switch (parse_declaration(name, value, declarations)) {
        case ParseResult::Ok: break;
        case ParseResult::UnknownProperty:
          Log::Text(Log::LT_WARNING, fmt::format("{} line {}: unknown property {}", source_name, where, name));
          break;
        case ParseResult::BadValue:
          Log::Text(Log::LT_WARNING,
                    fmt::format("{} line {}: '{}' is no value for {}", source_name, where, value, name));
          break;
      }
    }
    // Without a final ';' end is the text's size, so this steps past it and ends the loop.
    at = end + 1;
  }
  return declarations;
}

void StyleSheet::parse(std::string_view source, const String& source_name) {
  // Views such as head and body point into this copy, so it must outlive the loop.
  const String text = without_comments(source);
  std::size_t at = 0;
  while (at < text.size()) {
    // Whichever of the three comes first decides: '{' opens a rule's block, while the other two
    // end a piece that has none.
    const auto open = text.find_first_of("{;}", at);
    if (open == String::npos) {
      if (!trim_blanks(std::string_view(text).substr(at)).empty()) {
        Log::Text(Log::LT_WARNING, fmt::format("{} line {}: the sheet ends inside a rule", source_name,
                                               line_at(text, at, 1)));
      }
      break;
    }
    const auto head = trim_blanks(std::string_view(text).substr(at, open - at));
    if (text[open] != '{') {
      // A stray ';' or '}', or an at-rule without a block.
      if (!head.empty() && head.front() != '@') {
        Log::Text(Log::LT_WARNING,
                  fmt::format("{} line {}: '{}' is no rule", source_name, line_at(text, at, 1), head));
      }
      at = open + 1;
      continue;
    }
    // The block's end, nested blocks skipped.
    std::size_t close = open + 1;
    int depth = 1;
    // For "@x { a { } } b { }" the depth runs 1, 2, 1, 0, so the at-rule's block ends at its own
    // brace and reading resumes at b. If the text runs out first, close stays at its size and the
    // block reaches to the end.
    for (; close < text.size(); ++close) {
      if (text[close] == '{') ++depth;
      if (text[close] == '}' && --depth == 0) break;
    }
    // The body starts right after the brace, so the brace's line is the body's first line.
    const std::size_t line = line_at(text, open, 1);
    if (!head.empty() && head.front() == '@') {
      Log::Text(Log::LT_WARNING, fmt::format("{} line {}: {} is not supported", source_name, line_at(text, at, 1),
                                             head.substr(0, head.find_first_of(" \t\n"))));
    } else if (auto selectors = parse_selectors(head)) {
      const auto body = std::string_view(text).substr(open + 1, std::min(close, text.size()) - open - 1);
      // One list is shared by all the selectors of the rule: "h1, h2 { ... }" makes two rules that
      // point to the same declarations.
      auto declarations = std::make_shared<const std::vector<Declaration>>(parse_declarations(body, source_name, line));
      for (auto& selector : *selectors) {
        // The order equals the index the rule is about to get in rules_.
        add({std::move(selector), declarations, rules_.size()});
      }
    } else {
      Log::Text(Log::LT_WARNING,
                fmt::format("{} line {}: '{}' is no selector", source_name, line_at(text, at, 1), head));
    }
    at = close + 1;
  }
}

void StyleSheet::append(const StyleSheet& other) {
  for (Rule rule : other.rules_) {
    // Renumbered to follow the rules already here, since the old position only had meaning in the
    // other sheet.
    rule.order = rules_.size();
    add(std::move(rule));
  }
}

void StyleSheet::add(Rule rule) {
  // Buckets hold indices and not pointers, because rules_ may move its elements as it grows.
  const std::size_t at = rules_.size();
  if (!rule.selector.compounds.empty()) {
    // Refers into rule, so the filing must be done before rule is moved into rules_ below.
    const Compound& subject = rule.selector.compounds.back();
    if (!subject.id.empty()) {
      by_id_[subject.id].push_back(at);
    } else if (!subject.classes.empty()) {
      // Filing under one class is enough: an element matching ".a.b" must have a, so it finds the
      // rule there.
      by_class_[subject.classes.front()].push_back(at);
    } else if (!subject.tag.empty()) {
      by_tag_[subject.tag].push_back(at);
    } else {
      any_.push_back(at);
    }
  }
  rules_.push_back(std::move(rule));
}

void StyleSheet::candidates(const String& tag, const String& id, const StringList& classes,
                            std::vector<const Rule*>& out) const {
  // The pointers given out point into rules_ and hold only until another rule is added.
  out.clear();
  // Kept between calls to reuse its memory, hence the clear.
  thread_local std::vector<std::size_t> found;
  found.clear();
  const auto take = [&](const std::unordered_map<String, std::vector<std::size_t>>& bucket, const String& key) {
    if (key.empty()) return;
    if (const auto it = bucket.find(key); it != bucket.end()) found.insert(found.end(), it->second.begin(), it->second.end());
  };
  take(by_id_, id);
  for (const auto& name : classes) take(by_class_, name);
  take(by_tag_, tag);
  found.insert(found.end(), any_.begin(), any_.end());
  // The buckets were joined one after another, so sorting the indices restores sheet order. A rule
  // sits in one bucket, but a class name listed twice in classes would bring its rules in twice,
  // which unique undoes.
  std::sort(found.begin(), found.end());
  found.erase(std::unique(found.begin(), found.end()), found.end());
  for (const std::size_t i : found) out.push_back(&rules_[i]);
}

}  // namespace Rml::Style
