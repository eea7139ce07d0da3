/// @file engine_messages.h What the engine's sources share about the
/// messages they make or read: the kinds table under its short name,
/// reading and filling a message's payload words, and the logic version
/// reports go out from.
/// Internal to the engine's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/input_message.h"
#include "sim/core/message_kinds.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

namespace kinds = pvr::sim::kinds;

/// Reports go to the other machines from this logic version on.
inline constexpr std::int32_t kReportsSentFromLogic = 121;

/// Payload word `index`, 0 past the payload.
inline std::uint32_t word_or_zero(const pvr::sim::InputMessage& message, std::size_t index) {
  return index < message.words.size() ? message.words[index] : 0;
}

/// Appends bytes to payload words, little-endian four to a word, the last
/// word padded with zero bytes.
inline void append_words(std::vector<std::uint32_t>& words, pvr::utils::ByteView bytes) {
  const std::size_t first = words.size();
  words.resize(first + (bytes.size() + 3) / 4, 0);
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    words[first + i / 4] |= static_cast<std::uint32_t>(std::to_integer<std::uint8_t>(bytes[i])) << (8 * (i % 4));
  }
}

}  // namespace pvr::match_engine
