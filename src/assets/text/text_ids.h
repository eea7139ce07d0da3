/// @file text_ids.h The fixed set of language keys: a key's position in the
/// set is its text id, the number by which the match asks for a text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

namespace pvr::assets {

/// A text id, 0 to kTextIdCount - 1.
using TextId = std::uint16_t;

inline constexpr std::size_t kTextIdCount = 2104;
/// Ids with a use of their own: the letter sets of fill_in.
inline constexpr TextId kTextIdVowels = 38;
inline constexpr TextId kTextIdConsonants = 39;

/// The id of a key, compared exactly (letter case counts, nothing trimmed);
/// none for a key outside the set.
std::optional<TextId> text_id_of(std::string_view key);
/// The key of an id; empty for an id outside the set.
std::string_view text_id_name(TextId id);

}  // namespace pvr::assets
