/// @file recording_card.h Two quick readers of a recording for the Replays
/// page: the logic version from the head of a file, and a card of the facts
/// the page shows (version, teams, length). Neither reports an error: what
/// doesn't read is left out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <istream>
#include <optional>
#include <string>
#include <vector>

#include "protocol/recording_header.h"
#include "utils/bytes.h"

namespace pvr::protocol::wagame {

struct CardTeam {
  /// The team name as UTF-8.
  std::string name;
  std::int32_t colour = 0;  ///< 0 to 5
  std::int32_t worms = 0;   ///< 1 to 8
  friend bool operator==(const CardTeam&, const CardTeam&) = default;
};

struct RecordingCard {
  std::int32_t logic_version = 0;
  /// The header's stored game version is that of the outside game's 3.8.1.
  bool made_with_381 = false;
  /// One per present team slot, in slot order.
  std::vector<CardTeam> teams;
  /// 20 ms for every frame message of the body.
  std::uint64_t length_ms = 0;
  bool length_counted = false;
  /// False when the file, its container or its header doesn't read; then no
  /// other field counts.
  bool valid = false;
};

/// The logic version from the file's head: reads the magic, the file version,
/// skips the map block unread and reads the header block's prefix, at most
/// 12 bytes plus the header block. Empty when anything fails, when the header
/// block's length passes the file's size, or when it passes the recording
/// cap.
std::optional<std::int32_t> peek_recording_logic(const std::filesystem::path& path);

/// The card of one whole recording (read up to the recording cap). The body
/// is walked once without keeping its messages.
RecordingCard recording_card(const std::filesystem::path& path);

/// The card's teams of a header's present team slots.
std::vector<CardTeam> recording_card_teams(const RecordingHeader& header);

/// Exactly count bytes from the stream; none when fewer can be read.
std::optional<pvr::utils::Bytes> read_stream_bytes(std::istream& in, std::size_t count);

}  // namespace pvr::protocol::wagame
