/// @file header_request.cpp Converting between a recording's header and a
/// match request.
#include "match_engine/recordings/header_request.h"

#include <algorithm>

#include "assets/schemes/scheme_file.h"

namespace pvr::match_engine {

namespace wagame = pvr::protocol::wagame;
using pvr::sim::setup::CarryOver;
using pvr::sim::setup::MatchRequest;
using pvr::utils::Bytes;

namespace {

// A carry-over row holds the starting team in byte 0, the stocks in bytes 1 to 142 and the filled
// flag in byte 143.
constexpr std::size_t kStockBytes = 142;
/// The filled flag's byte in a request's carry-over row.
constexpr std::size_t kFilledAt = 143;
/// What a written header's present places start with.
constexpr std::uint8_t kPresentMark = 1;

}  // namespace

// Leaves the slot's present flag to the caller. The inverse is header_team_slot, and a field added
// to one needs its partner in the other.
pvr::sim::setup::TeamSlot team_slot_from_header(const wagame::TeamSlot& from) {
  pvr::sim::setup::TeamSlot slot;
  slot.player = from.owner;
  slot.colour = from.colour;
  slot.wins = from.byte_a;
  slot.team_name = from.team_name;
  slot.worm_names = from.worm_names;
  // Any nonzero flag becomes 1, so a header value of 5 is written back as 1.
  slot.speech_flag = from.speech_flag != 0 ? 1 : 0;
  slot.speech_bank = from.speech_bank;
  slot.fanfare_flag = from.fanfare_flag;
  slot.fanfare = from.fanfare;
  slot.worms = from.worms;
  // The header keeps this as an unsigned byte: 0xFF becomes -1 here, and the cast in
  // header_team_slot turns it into 0xFF again.
  slot.handicap = static_cast<std::int8_t>(from.handicap);
  slot.no_stock = from.byte_b;
  slot.place_id = from.place_id;
  slot.special_weapon = from.special_weapon;
  slot.grave = static_cast<std::int8_t>(from.grave);
  slot.flag_palette = from.flag_palette;
  slot.flag_picture = from.flag_picture;
  slot.grave_palette = from.grave_palette;
  slot.grave_picture = from.grave_picture;
  return slot;
}

wagame::TeamSlot header_team_slot(const pvr::sim::setup::TeamSlot& from) {
  wagame::TeamSlot slot;
  slot.code = kPresentMark;
  slot.owner = from.player;
  slot.colour = from.colour;
  slot.byte_a = from.wins;
  slot.team_name = from.team_name;
  slot.worm_names = from.worm_names;
  slot.speech_flag = from.speech_flag;
  slot.speech_bank = from.speech_bank;
  // The header written here has no way to say that the flag is absent, so a missing one becomes 0
  // and reads back as 0.
  slot.fanfare_flag = from.fanfare_flag.value_or(0);
  slot.fanfare = from.fanfare;
  slot.worms = from.worms;
  slot.handicap = static_cast<std::uint8_t>(from.handicap);
  slot.byte_b = from.no_stock;
  slot.place_id = from.place_id;
  slot.special_weapon = from.special_weapon;
  slot.grave = static_cast<std::uint8_t>(from.grave);
  slot.flag_palette = from.flag_palette;
  slot.flag_picture = from.flag_picture;
  slot.grave_palette = from.grave_palette;
  slot.grave_picture = from.grave_picture;
  return slot;
}

CarryOver carry_over_from_header(const wagame::HeaderCarryOver& from) {
  CarryOver carry;
  carry.value = from.value;
  // Without round data only the value comes across, and the rows stay empty.
  if (!from.rounds) return carry;
  carry.starting_alliance = from.rounds->starting_alliance;
  carry.option = from.rounds->last_flag;
  for (const wagame::CarryOverRow& row : from.rounds->rows) {
    auto& to = carry.rows.emplace_back();
    to.fill(std::byte{0});
    to[0] = std::byte{row.starting_team};
    // The stocks come across only when the row stored them, and then with
    // its flag as the row's filled flag.
    const std::uint8_t filled = row.stock_flag.value_or(0);
    if (row.stocks && filled != 0) {
      std::copy(row.stocks->begin(), row.stocks->end(), to.begin() + 1);
      // The flag keeps its stored value, so 3 stays 3. header_carry_over reduces it to 1 when the
      // row is written again.
      to[kFilledAt] = std::byte{filled};
    }
  }
  return carry;
}

wagame::HeaderCarryOver header_carry_over(const CarryOver& from, bool rows) {
  wagame::HeaderCarryOver carry;
  carry.value = from.value;
  // A value of 0 means that no round data is written, even if the request has rows.
  if (from.value == 0) return carry;
  wagame::CarryOverRounds& rounds = carry.rounds.emplace();
  rounds.starting_alliance = from.starting_alliance;
  rounds.last_flag = from.option;
  for (const auto& row : from.rows) {
    wagame::CarryOverRow& to = rounds.rows.emplace_back();
    to.starting_team = std::to_integer<std::uint8_t>(row[0]);
    // Both stock_flag and stocks stay unset here, which carry_over_from_header reads as a row that
    // isn't filled.
    if (!rows) continue;
    // The flag is written either way, but the stocks follow only when it is 1.
    to.stock_flag = row[kFilledAt] != std::byte{0} ? 1 : 0;
    if (*to.stock_flag != 0) {
      auto& stocks = to.stocks.emplace();
      std::copy_n(row.begin() + 1, kStockBytes, stocks.begin());
    }
  }
  return carry;
}

std::expected<MatchRequest, SetupError> match_from_recording_header(const wagame::RecordingHeader& header,
                                                                    const RequestOptions& options,
                                                                    const pvr::assets::BuiltinSchemes& schemes) {
  // get_if gives null when the header holds another kind of set-up. This has to come first, since
  // everything below reads through the pointer.
  const auto* setup = std::get_if<wagame::HeaderSetup>(&header.setup);
  if (setup == nullptr) return std::unexpected(kAlternativeHeader);
  if (header.stream_version < 3) return std::unexpected(kNoBuiltinNumber);
  MatchRequest request;
  request.logic_version = header.logic_version;
  request.file_version = header.file_version;
  request.stream_version = header.stream_version;
  request.game_version = static_cast<std::int32_t>(wagame::unmasked_game_version(header.game_version_pair));
  request.class_flag = header.class_flag;
  request.class_level = header.class_level;
  request.from_recording = 1;
  // The request wants the times in the opposite order to the header: 30, 20, 10 becomes 10, 20,
  // 30.
  request.time_list.assign(header.times.rbegin(), header.times.rend());
  std::optional<std::int8_t> builtin;
  // The cast makes 255 a -1, which is how make_recording_header stores a request without a
  // built-in scheme. An absent number ends as -1 as well, and the lookup of the scheme's bytes is
  // skipped for both.
  if (setup->builtin_scheme) builtin = static_cast<std::int8_t>(*setup->builtin_scheme);
  request.scheme = pvr::assets::described_scheme_block(schemes, builtin, setup->scheme_version, setup->scheme_options);
  request.builtin_scheme = builtin.value_or(-1);
  if (request.builtin_scheme >= 0) {
    const auto bytes = pvr::assets::builtin_scheme_bytes(schemes, request.builtin_scheme);
    request.builtin_scheme_bytes.assign(bytes.begin(), bytes.end());
  }
  request.scheme_extras = setup->scheme_bytes;
  request.scheme_text = setup->scheme_text;
  const bool any_player = std::any_of(setup->players.begin(), setup->players.end(),
                                      [](const auto& player) { return player.has_value(); });
  // If the header names no local player, the result depends on the player places: -1 when at least
  // one is taken, 0 when none is.
  request.local_player = setup->local_player ? static_cast<std::int8_t>(*setup->local_player)
                                             : static_cast<std::int8_t>(any_player ? -1 : 0);
  for (std::size_t i = 0; i < setup->players.size(); ++i) {
    const auto& from = setup->players[i];
    // Empty places are skipped but not closed up, so a player in place 3 stays in place 3. The
    // teams below work the same way.
    if (!from) continue;
    auto& player = request.players[i];
    player.name = from->name;
    player.version_text = from->second_text;
    player.third_text = from->third_text;
    // The names cross over here: the header's value is the request's number, and the header's
    // byte_a is the request's value. make_recording_header has to swap them back in the same way.
    player.number = from->value;
    player.value = from->byte_a;
    player.game_version = static_cast<std::int32_t>(from->game_version);
    player.extra = from->byte_b;
    player.present = true;
  }
  for (std::size_t i = 0; i < header.teams.size(); ++i) {
    const auto& from = header.teams[i];
    if (!from) continue;
    // A negative owner marks a computer team. The whole header is refused then, even if other
    // teams were already converted.
    if (from->owner < 0) return std::unexpected(kComputerTeam);
    request.teams[i] = team_slot_from_header(*from);
    request.teams[i].present = true;
  }
  request.carry_over = carry_over_from_header(setup->carry_over);
  request.map_seed = setup->map_seed;
  request.rules_time = options.rules_time;
  request.rules_flag = options.rules_flag;
  request.setup_options = options.setup_options;
  return request;
}

wagame::RecordingHeader make_recording_header(const MatchRequest& request, std::uint32_t start_time,
                                              const std::array<std::uint32_t, 2>& fixed_pair) {
  wagame::RecordingHeader header;
  // Both versions are fixed and don't follow the request, so a match read from an older recording
  // is written out as version 20.
  header.file_version = 20;
  header.stream_version = 20;
  // Derived from the level; the request's own class_flag isn't consulted. A request with the flag
  // set and level 0 is written with flag 0.
  header.class_flag = request.class_level != 0 ? 1 : 0;
  header.class_level = request.class_level;
  header.times = {{start_time, 0}};
  header.logic_version = request.logic_version;
  header.header_kind = 1;
  header.prefix_length = 15;
  auto& setup = header.setup.emplace<wagame::HeaderSetup>();
  // A built-in number of -1 is stored as 255 and comes back as -1 when match_from_recording_header
  // reads it.
  setup.builtin_scheme = static_cast<std::uint8_t>(request.builtin_scheme);
  const auto sizing = pvr::assets::scheme_file_version(request.scheme);
  setup.scheme_version = sizing.version;
  // How many bytes of the scheme are written depends on its version: version 1 stops before the
  // super weapons, version 2 before the extended part, and others include extended_length bytes of
  // it. With an extended_length of 10, kExtendedAt + 10 bytes are written.
  const std::size_t options = sizing.version == 1   ? pvr::assets::kSuperWeaponsAt
                              : sizing.version == 2 ? pvr::assets::kExtendedAt
                                                    : pvr::assets::kExtendedAt + sizing.extended_length;
  // The scheme must be at least this long, since the end of the range isn't checked against its
  // size.
  std::transform(request.scheme.begin(), request.scheme.begin() + static_cast<std::ptrdiff_t>(options),
                 std::back_inserter(setup.scheme_options), [](std::uint8_t b) { return std::byte{b}; });
  setup.map_seed = request.map_seed;
  setup.scheme_bytes = request.scheme_extras;
  setup.scheme_text = request.scheme_text;
  setup.local_player = static_cast<std::uint8_t>(request.local_player);
  for (std::size_t i = 0; i < request.players.size(); ++i) {
    const auto& from = request.players[i];
    if (!from.present) continue;
    auto& player = setup.players[i].emplace();
    player.code = kPresentMark;
    player.name = from.name;
    player.second_text = from.version_text;
    player.third_text = from.third_text;
    player.value = from.number;
    player.byte_a = from.value;
    player.game_version = static_cast<std::uint32_t>(from.game_version);
    player.byte_b = from.extra;
  }
  // Byte 8 of the scheme decides whether the stocks go along. When it is zero, each row is written
  // with its starting team alone.
  setup.carry_over = header_carry_over(request.carry_over, request.scheme[8] != 0);
  header.game_version_pair = wagame::GameVersionPair{fixed_pair[0], fixed_pair[1]};
  for (std::size_t i = 0; i < request.teams.size(); ++i) {
    // An absent team leaves its place in the header empty, which the reader skips.
    if (request.teams[i].present) header.teams[i] = header_team_slot(request.teams[i]);
  }
  return header;
}

}  // namespace pvr::match_engine
