/// @file match_request_fixture.cpp Set-up records of rounds for tests.
#include "support/match_request_fixture.h"

#include <algorithm>
#include <string>

namespace pvr::test {

using pvr::sim::setup::MatchPlayer;
using pvr::sim::setup::MatchRequest;
using pvr::sim::setup::RawName;
using pvr::sim::setup::ShortName;
using pvr::sim::setup::TeamSlot;
using pvr::utils::Bytes;

// Returning Bytes, not a RawName, is what puts the text form into the ShortName; the name keeps
// its full length.
ShortName text_name(std::string_view name) {
  const auto bytes = pvr::utils::bytes_of(name);
  return Bytes(bytes.begin(), bytes.end());
}

ShortName raw_name(std::string_view name) {
  // The array starts zeroed and the name is cut to its size before the copy, so a short name ends
  // in zeros and a long one can't run over: of 20 characters the first 17 stay, with no zero after
  // them.
  RawName raw{};
  const auto bytes = pvr::utils::bytes_of(name.substr(0, raw.size()));
  std::ranges::copy(bytes, raw.begin());
  return raw;
}

TeamSlot team_slot(std::size_t n, std::uint8_t colour, std::int8_t worms) {
  TeamSlot slot;
  slot.present = true;
  slot.colour = colour;
  slot.worms = worms;
  slot.team_name = text_name("Team " + std::to_string(n));
  for (std::size_t w = 0; w < slot.worm_names.size(); ++w) {
    slot.worm_names[w] = text_name("Worm " + std::to_string(n) + "." + std::to_string(w));
  }
  // Four factors (7, 5, 1 and 3) plus the team number give each picture and palette its own
  // pattern, so swapped fields or teams show up in a comparison. Values wrap at 256: flag palette
  // byte 40 of team 2 is 282, stored as 26.
  for (std::size_t k = 0; k < slot.flag_palette.size(); ++k) slot.flag_palette[k] = std::byte(k * 7 + n);
  for (std::size_t k = 0; k < slot.grave_palette.size(); ++k) slot.grave_palette[k] = std::byte(k * 5 + n);
  for (std::size_t k = 0; k < slot.flag_picture.size(); ++k) slot.flag_picture[k] = std::byte(k + n);
  for (std::size_t k = 0; k < slot.grave_picture.size(); ++k) slot.grave_picture[k] = std::byte(k * 3 + n);
  return slot;
}

MatchRequest offline_record(std::size_t teams, std::size_t alliances, std::uint32_t seed) {
  MatchRequest record;
  record.logic_version = 500;
  record.game_version = 0;
  record.from_recording = 0;
  record.scheme[21] = 100;
  record.map_seed = seed;
  // Nothing is clamped here: `teams` must fit the record's places, and `alliances` must be above 0
  // once there is a team, as it is the divisor. Five teams in two alliances get the colours 0, 1,
  // 0, 1, 0.
  for (std::size_t k = 0; k < teams; ++k) {
    record.teams[k] = team_slot(k, static_cast<std::uint8_t>(k % alliances));
  }
  return record;
}

Bytes item_version_record(std::initializer_list<VersionItem> items) {
  Bytes body;
  for (const auto& item : items) {
    body.push_back(std::byte(static_cast<std::uint8_t>(item.length)));
    body.push_back(std::byte(item.tag));
    // Low byte first: length 2, tag 5, value 0x1234 gives 02 05 34 12. A length of 0 or below
    // writes its length byte and tag without a value; above 8 the shift would exceed the 64-bit
    // value.
    for (std::int32_t k = 0; k < item.length; ++k) body.push_back(std::byte((item.value >> (8 * k)) & 0xFF));
  }
  Bytes record = pvr::utils::make_bytes({0x5E, 0xE1, 0x7E, 0x69});
  // The length byte counts itself too, so the four-byte item 02 05 34 12 is preceded by 5. As it
  // is one byte, the items together may take at most 254.
  record.push_back(std::byte(body.size() + 1));
  record.insert(record.end(), body.begin(), body.end());
  return record;
}

// No length byte is worked out here, so a test can give a wrong length or a record that breaks off
// early.
Bytes item_version_bytes(std::initializer_list<std::uint8_t> after_magic) {
  Bytes record = pvr::utils::make_bytes({0x5E, 0xE1, 0x7E, 0x69});
  for (const auto b : after_magic) record.push_back(std::byte(b));
  return record;
}

Bytes plain_version_record(std::uint8_t game_version) {
  return pvr::utils::make_bytes({0x6B, 0xF8, 0x96, 0x40, game_version});
}

MatchPlayer player(std::string_view name, Bytes version_text) {
  MatchPlayer p;
  p.present = true;
  const auto bytes = pvr::utils::bytes_of(name);
  p.name.assign(bytes.begin(), bytes.end());
  p.version_text = std::move(version_text);
  return p;
}

}  // namespace pvr::test
