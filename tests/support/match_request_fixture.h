/// @file match_request_fixture.h Set-up records of rounds for tests: teams
/// in places with colours, players with version records, item-form version
/// records byte by byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "sim/setup/match_request.h"
#include "utils/bytes.h"

namespace pvr::test {

/// A name as a text (the form of logic versions 10 and later).
pvr::sim::setup::ShortName text_name(std::string_view name);
/// A name as 17 raw bytes (the form below logic version 10), zero-padded.
pvr::sim::setup::ShortName raw_name(std::string_view name);

/// A human team "Team <n>" with worms "Worm <n>.<w>", `worms` of them, of
/// the given colour; present.
pvr::sim::setup::TeamSlot team_slot(std::size_t n, std::uint8_t colour, std::int8_t worms = 4);

/// An offline round's record: logic version 500, `teams` teams in places 0
/// on, team k of colour k % alliances, worm energy (scheme byte 21) 100, no
/// players, no built-in scheme, the set-up seed given.
pvr::sim::setup::MatchRequest offline_record(std::size_t teams, std::size_t alliances, std::uint32_t seed = 1);

/// One item of an item-form version record: its length byte, tag and value
/// bytes (length bytes, little-endian).
struct VersionItem {
  std::int8_t length;
  std::uint8_t tag;
  std::uint64_t value = 0;
};
/// The item form: its magic, a length byte for the rest, then the items.
pvr::utils::Bytes item_version_record(std::initializer_list<VersionItem> items);
/// The item form's magic followed by the given bytes as they are.
pvr::utils::Bytes item_version_bytes(std::initializer_list<std::uint8_t> after_magic);
/// The plain form: its magic and the game version byte.
pvr::utils::Bytes plain_version_record(std::uint8_t game_version);

/// A present player with a name and a version record.
pvr::sim::setup::MatchPlayer player(std::string_view name, pvr::utils::Bytes version_text);

}  // namespace pvr::test
