/// @file ascii.h Letter case of ASCII only: the outside game's names compare
/// with 'A'-'Z' folded to 'a'-'z' and every other byte as it is.
#pragma once

#include <algorithm>
#include <string_view>

namespace pvr::utils {

constexpr char fold_ascii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

/// Equal length and equal bytes once 'A'-'Z' are folded.
constexpr bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return fold_ascii(x) == fold_ascii(y); });
}

/// True when the text starts with the prefix, 'A'-'Z' folded.
constexpr bool starts_with_ignoring_ascii_case(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && equals_ignoring_ascii_case(text.substr(0, prefix.size()), prefix);
}

/// True when the text ends with the suffix, 'A'-'Z' folded.
constexpr bool ends_with_ignoring_ascii_case(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && equals_ignoring_ascii_case(text.substr(text.size() - suffix.size()), suffix);
}

/// The order of the bytes once 'A'-'Z' are folded, each byte unsigned; a
/// text before every longer text it starts.
constexpr bool less_ignoring_ascii_case(std::string_view a, std::string_view b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(fold_ascii(x)) < static_cast<unsigned char>(fold_ascii(y));
  });
}

}  // namespace pvr::utils
