/// @file key_values.cpp The KeyValues parser: quoted keys and values, blocks
/// in braces, line comments, four escapes.
#include "startup/key_values.h"

#include "utils/ascii.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <new>

#include "filesystem/file_checks.h"
#include "filesystem/text.h"

namespace pvr::startup {

namespace {

// Turns KeyValues text into a tree of nodes by recursive descent. list reads key after key,
// calling token for quoted text and itself for each block, while one shared position moves forward
// through the text. The first error ends the parse and travels up with its byte position, which
// parse_key_values turns into a line number. read_key_values_file runs the same parse on a file
// and logs a failure.
struct ParseError {
  std::size_t position;
  std::string_view what;
};

class KeyValuesParser {
 public:
  explicit KeyValuesParser(std::string_view text) : text_(text) {}

  // Depth 0 is the top level, which ends only with the text; deeper lists end only at their
  // closing brace. Each level consumes its own brace, so the caller carries on right after the
  // block.
  std::expected<std::vector<KeyValuesNode>, ParseError> list(int depth) {
    std::vector<KeyValuesNode> nodes;
    for (;;) {
      skip();
      if (at_end()) {
        if (depth == 0) return nodes;
        return std::unexpected(ParseError{position_, "a block has no closing brace"});
      }
      if (text_[position_] == '}') {
        if (depth == 0) return std::unexpected(ParseError{position_, "a closing brace closes no block"});
        ++position_;
        return nodes;
      }
      auto key = token();
      if (!key) return std::unexpected(key.error());
      skip();
      if (!at_end() && text_[position_] == '{') {
        // The bound also limits the recursion: a brace met at depth 62 opens the 63rd level, one
        // met at depth 63 fails.
        if (depth == kKeyValuesMaxDepth) return std::unexpected(ParseError{position_, "the blocks nest too deep"});
        ++position_;
        auto children = list(depth + 1);
        if (!children) return std::unexpected(children.error());
        nodes.push_back({std::move(*key), {}, std::move(*children)});
      } else {
        // A key followed by a closing brace or the end of the text fails here, since token insists
        // on an opening quote.
        auto value = token();
        if (!value) return std::unexpected(value.error());
        nodes.push_back({std::move(*key), std::move(*value), {}});
      }
    }
  }

  std::size_t line_of(std::size_t position) const {
    std::size_t line = 1;
    for (std::size_t i = 0; i < position && i < text_.size(); ++i) {
      if (text_[i] == '\n') ++line;
    }
    return line;
  }

 private:
  bool at_end() const { return position_ >= text_.size(); }

  void skip() {
    while (!at_end()) {
      // A single slash is no comment: skip stops at it and token then refuses it.
      if (text_.substr(position_, 2) == "//") {
        const auto end = text_.find('\n', position_);
        // Stops on the newline itself, which the next turn skips as white space.
        position_ = end == std::string_view::npos ? text_.size() : end;
      } else if (const char c = text_[position_]; c == ' ' || c == '\t' || c == '\r' || c == '\n') {
        ++position_;
      } else {
        return;
      }
    }
  }

  std::expected<std::string, ParseError> token() {
    if (at_end() || text_[position_] != '"') {
      return std::unexpected(ParseError{position_, "a key or a value isn't in quotes"});
    }
    ++position_;
    std::string out;
    while (!at_end()) {
      const char c = text_[position_++];
      if (c == '"') return out;
      if (c != '\\') {
        // Raw line breaks count as text too, so a quoted value may span lines.
        out.push_back(c);
        continue;
      }
      // A backslash as the last byte has nothing to escape and is reported as an unclosed quote.
      if (at_end()) break;
      const char escaped = text_[position_++];
      switch (escaped) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        default: return std::unexpected(ParseError{position_, "a backslash starts no escape"});
      }
    }
    return std::unexpected(ParseError{text_.size(), "a quote isn't closed"});
  }

  // Only a view, so the text must outlive the parser; the nodes own their strings and may outlive
  // both.
  std::string_view text_;
  std::size_t position_ = 0;
};

}  // namespace

std::expected<std::vector<KeyValuesNode>, std::string> parse_key_values(std::string_view text) {
  KeyValuesParser parser(text);
  auto nodes = parser.list(0);
  if (!nodes) return std::unexpected(fmt::format("line {}: {}", parser.line_of(nodes.error().position), nodes.error().what));
  return std::move(*nodes);
}

const KeyValuesNode* find_key(const std::vector<KeyValuesNode>& nodes, std::string_view key) {
  for (const auto& node : nodes) {
    // With duplicate keys the first wins. The pointer leads into the caller's vector and is good
    // only while that stays unchanged.
    if (pvr::utils::equals_ignoring_ascii_case(node.key, key)) return &node;
  }
  return nullptr;
}

std::optional<std::string> read_file_text(const std::filesystem::path& path) {
  const auto bytes = pvr::filesystem::read_file_capped(path);
  if (!bytes) return std::nullopt;
  // The copy needs as much memory again as the bytes just read; running out counts as an
  // unreadable file.
  try {
    return std::string(pvr::utils::text_of(*bytes));
  } catch (const std::bad_alloc&) {
    return std::nullopt;
  }
}

std::optional<std::vector<KeyValuesNode>> read_key_values_file(const std::filesystem::path& path) {
  auto text = read_file_text(path);
  if (!text) return std::nullopt;
  auto nodes = parse_key_values(*text);
  if (!nodes) {
    // The warning carries the file's name without its folder.
    spdlog::warn("Steam's {}: {}", pvr::filesystem::utf8_of_path(path.filename()), nodes.error());
    return std::nullopt;
  }
  return std::move(*nodes);
}

}  // namespace pvr::startup
