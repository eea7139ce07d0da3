/// @file key_values.h A small, strict reader of Steam's KeyValues text.
#pragma once

#include <cstddef>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::startup {

/// A value node (a value, no children) or a block node (an empty value and
/// the block's children, maybe none). Keys and values hold the file's bytes
/// but for escapes.
struct KeyValuesNode {
  std::string key;
  std::string value;
  std::vector<KeyValuesNode> children;
};

/// The deepest nesting the reader accepts: a '{' opening a 64th level fails.
inline constexpr int kKeyValuesMaxDepth = 63;

/// The top-level nodes of a text in file order, or "line {}: {}" with the
/// line of the error and what is wrong.
std::expected<std::vector<KeyValuesNode>, std::string> parse_key_values(std::string_view text);
/// The first node whose key equals the key, letter case of A-Z ignored.
const KeyValuesNode* find_key(const std::vector<KeyValuesNode>& nodes, std::string_view key);
/// The whole file; none when it can't be read or holds more than 128 MiB.
std::optional<std::string> read_file_text(const std::filesystem::path& path);
/// The parsed file; none when it can't be read, or (with a warning "Steam's
/// {}: {}") when it doesn't parse.
std::optional<std::vector<KeyValuesNode>> read_key_values_file(const std::filesystem::path& path);

}  // namespace pvr::startup
