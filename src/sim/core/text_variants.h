/// @file text_variants.h The variant lists of the board texts: for a
/// language and a text, the values from which a board line of that text
/// draws its drop word.
#pragma once

#include <array>
#include <cstdint>

namespace pvr::sim {

/// 65 bytes: a count and up to 64 values; values past the count are 0.
struct TextVariantList {
  std::uint8_t count = 0;
  std::array<std::uint8_t, 64> values{};
  friend bool operator==(const TextVariantList&, const TextVariantList&) = default;
};
static_assert(sizeof(TextVariantList) == 65);

/// The list of text `index` in `language` (a language above 8 reads 8's
/// row, an index above 21 reads text 21) under the logic version and the
/// second-language flag.
TextVariantList text_variants(std::uint8_t language, std::int32_t logic_version, std::uint8_t second_language,
                              std::uint64_t index);

}  // namespace pvr::sim
