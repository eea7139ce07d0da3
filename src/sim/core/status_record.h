/// @file status_record.h What a state image leaves out and a restart of the
/// recorded frames brings back: the status block, the entities' overlap
/// bytes, the worms' refocus flags and the teams' weapon-trait words, and
/// the named values that set them.
#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "sim/core/match_state.h"
#include "utils/bytes.h"

namespace pvr::sim {

struct StatusRecord {
  StatusBlock status;
  /// The collision cache's object in the entity list; -1 when absent.
  std::int32_t cache_index = -1;
  /// Per entity list entry: 2 without a node, 0 for kinds without an
  /// Entity, else the Entity's `overlapping`.
  std::vector<std::uint8_t> entity_bytes;
  /// Per entity list entry: 1 for a worm whose `refocus` is set.
  std::vector<std::uint8_t> worm_flags;
  /// Per live team among the root's children: its eight weapon traits,
  /// stopped shots, aim weapon and aim shown.
  std::vector<std::array<std::int32_t, 11>> teams;
  friend bool operator==(const StatusRecord&, const StatusRecord&) = default;
};

struct NamedValue {
  std::string name;
  std::int32_t value = 0;
  friend bool operator==(const NamedValue&, const NamedValue&) = default;
};

StatusRecord make_status_record(const MatchState& state);

/// Stores each value whose name the vocabulary knows (of a name given twice
/// the first); returns the other names in ascending order.
std::vector<std::string> apply_named_values(StatusRecord& record, std::span<const NamedValue> values);

void write_status_record(MatchState& state, const StatusRecord& record);

/// The bytes of a level record of the recorded frames that the restart reads.
inline constexpr std::size_t kLevelRecordSize = 3248;
/// The level record's value for "placement random" when the named values
/// give none.
inline constexpr std::size_t kLevelPlacementRandomAt = 160;

/// Takes the land's limits, size, reach, scheme value, border, water and
/// the two bytes after the height, the 376 bytes after the weapon table and
/// the session values from replay_rules through mode_33_value (all but
/// announce_rules and second_language) from a level record; a record
/// shorter than kLevelRecordSize changes nothing and is refused.
std::expected<void, std::string> apply_level_record(MatchState& state, pvr::utils::ByteView record);

}  // namespace pvr::sim
