/// @file engine_messages.h The input message kinds the engine makes or reads
/// itself in live and online play, and reading and filling a message's
/// payload words.
/// Internal to the engine's sources.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim/core/input_message.h"
#include "utils/bytes.h"

namespace pvr::match_engine::kinds {

inline constexpr std::int32_t kTick = 2;
inline constexpr std::int32_t kLeft = 6;
/// {frame, checksum} at a sync snapshot.
inline constexpr std::int32_t kSync = 8;
/// {checksum} of the state the round started from.
inline constexpr std::int32_t kStartChecksum = 9;
/// {value}: a session command.
inline constexpr std::int32_t kCommand = 10;
inline constexpr std::int32_t kClock = 12;
inline constexpr std::int32_t kQuit = 13;
inline constexpr std::int32_t kChat = 15;
/// A report blob: {player, length, bytes}.
inline constexpr std::int32_t kReport = 112;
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

}  // namespace pvr::match_engine::kinds
