/// @file online_setup.cpp The online round's request: the map the host
/// named or sent, the scheme, the lobby's players and teams, and the
/// options; a later round derived from the one before it.
#include "match_engine/recordings/online_setup.h"

#include <algorithm>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/map_file.h"
#include "assets/maps/land_of_map.h"
#include "sim/setup/round_counting.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

using pvr::sim::setup::MatchPlayer;
using pvr::sim::setup::MatchRequest;
using pvr::sim::setup::TeamSlot;
using pvr::utils::Bytes;

namespace {

constexpr std::size_t kLobbyMapNameLimit = 32;
constexpr std::size_t kLobbySchemeTextLimit = 40;
constexpr std::int32_t kLobbyRawNameLogic = 9;

/// The bytes of a record's field up to its first NUL, at most `limit`.
template <std::size_t N>
Bytes lobby_text(const std::array<std::uint8_t, N>& record, std::size_t at, std::size_t limit) {
  // The limit bounds a field that has no NUL: at 17 with a limit of 48, bytes 17 to 64 are looked
  // at and nothing beyond. The range must lie inside the record.
  return text_bytes_until_nul(std::span(record).subspan(at, limit), limit);
}

template <std::size_t N, std::size_t M>
void copy_lobby_bytes(const std::array<std::uint8_t, N>& record, std::size_t at, std::array<std::byte, M>& to) {
  // The length comes from the destination array, so changing the size of a picture or palette
  // field changes how much of the record is read. at + M must not go past N.
  std::transform(record.begin() + static_cast<std::ptrdiff_t>(at), record.begin() + static_cast<std::ptrdiff_t>(at + M),
                 to.begin(), [](std::uint8_t b) { return std::byte{b}; });
}

}  // namespace

pvr::sim::setup::ShortName lobby_name(std::span<const std::uint8_t, 17> field, std::int32_t logic_version) {
  // Up to logic version 9 all 17 bytes are kept, including whatever follows the NUL. Later
  // versions keep the text alone, at most 16 bytes. A field with "Bob", a NUL and leftovers gives
  // "Bob" for version 10 and the full field for version 9.
  if (logic_version <= kLobbyRawNameLogic) {
    pvr::sim::setup::RawName raw{};
    std::transform(field.begin(), field.end(), raw.begin(), [](std::uint8_t b) { return std::byte{b}; });
    return raw;
  }
  return text_bytes_until_nul(field.first(16), 16);
}

// Reads the fields at fixed offsets and doesn't look at byte 116, which the caller tests to see
// whether the place is taken. It leaves present to the caller too.
MatchPlayer player_of_lobby(const LobbyPlayer& record) {
  MatchPlayer player;
  player.name = lobby_text(record, 0, 16);
  player.version_text = lobby_text(record, 17, 48);
  player.third_text = lobby_text(record, 66, 40);
  // Low byte first, then read as signed: 0x34, 0x12 gives 0x1234, and 0xFF, 0xFF gives -1.
  player.number = static_cast<std::int16_t>(record[108] | (record[109] << 8));
  player.value = record[110];
  // Each byte is widened to 32 unsigned bits before its shift. As a plain int, a top byte of 0x80
  // or more would be shifted into the sign bit.
  player.game_version = static_cast<std::int32_t>(static_cast<std::uint32_t>(record[112]) |
                                                  (static_cast<std::uint32_t>(record[113]) << 8) |
                                                  (static_cast<std::uint32_t>(record[114]) << 16) |
                                                  (static_cast<std::uint32_t>(record[115]) << 24));
  player.extra = record[119];
  return player;
}

TeamSlot team_slot_of_lobby(const LobbyTeam& record, std::int32_t logic_version) {
  TeamSlot slot;
  slot.player = static_cast<std::int8_t>(record[0]);
  slot.colour = record[1];
  slot.wins = record[2];
  const auto field = [&](std::size_t at) { return std::span<const std::uint8_t, 17>(record.data() + at, 17); };
  slot.team_name = lobby_name(field(3), logic_version);
  // The names lie 17 bytes apart: the first at 155, the second at 172. An eighth would end at 290,
  // just before the place id at 291.
  for (std::size_t w = 0; w < slot.worm_names.size(); ++w) slot.worm_names[w] = lobby_name(field(155 + 17 * w), logic_version);
  slot.speech_flag = record[150] != 0 ? 1 : 0;
  slot.speech_bank = lobby_text(record, 20, 64);
  slot.fanfare_flag = record[151];
  slot.fanfare = lobby_text(record, 85, 64);
  slot.worms = static_cast<std::int8_t>(record[152]);
  slot.handicap = static_cast<std::int8_t>(record[153]);
  slot.no_stock = record[154];
  slot.place_id = record[291];
  slot.special_weapon = record[293];
  slot.grave = static_cast<std::int8_t>(record[294]);
  // The pictures travel whatever the grave byte says.
  copy_lobby_bytes(record, 295, slot.flag_palette);
  copy_lobby_bytes(record, 1319, slot.flag_picture);
  copy_lobby_bytes(record, 1659, slot.grave_palette);
  copy_lobby_bytes(record, 2683, slot.grave_picture);
  return slot;
}

// Builds a first round's request and the map to go with it. A map name takes precedence over
// map_file, which is read only when the name is empty.
std::expected<OnlineRoundPlan, SetupError> round_setup_from_lobby(const LobbyRound& round,
                                                                  const pvr::assets::BuiltinSchemes& schemes) {
  MatchRequest request;
  pvr::game::MapDescriptor descriptor;
  std::uint32_t stored_seed = static_cast<std::uint32_t>(round.map_seed);
  if (!round.map_name.empty()) {
    const std::string taken = round.map_name.substr(0, kLobbyMapNameLimit);
    // The name in the request ends at the first NUL. The cavern test and the descriptor get the
    // text before that cut, limited to 32 characters.
    const std::string name = taken.substr(0, taken.find('\0'));
    // Refused both ways: a cavern name without the mark, and the mark without a cavern name.
    if (pvr::assets::is_cavern_library_map(taken) != (round.cavern_mark != 0)) {
      return std::unexpected(kCavernMarkDiffers);
    }
    request.map.kind = -2;
    request.map.seed = round.map_seed;
    request.map.number = 0;
    const pvr::utils::ByteView name_bytes = pvr::utils::bytes_of(name);
    request.map.name.assign(name_bytes.begin(), name_bytes.end());
    descriptor = pvr::game::LibraryMap{taken, {}, 0};
    // A named map moves the seed on by one draw for request.map_seed, while request.map.seed keeps
    // the one received. A map sent as a file leaves the seed as it came.
    stored_seed = pvr::assets::next_seed(static_cast<std::uint32_t>(round.map_seed));
  } else {
    auto file = pvr::assets::read_map_file_for_land(round.map_file);
    if (!file) return std::unexpected(kMapThemeRefused);
    descriptor.emplace<pvr::assets::MapFile>(std::move(*file));
  }
  set_request_head(request, round.logic_version, round.scheme, round.builtin_scheme, round.scheme_extras, schemes);
  const auto text_end = std::find(round.scheme_text.begin(), round.scheme_text.end(), std::byte{0});
  // Whichever comes first ends the text, a NUL or the limit: with a NUL at 12 it is 12 bytes long,
  // and 60 bytes without one are cut to 40.
  request.scheme_text.assign(round.scheme_text.begin(),
                             round.scheme_text.begin() +
                                 std::min<std::ptrdiff_t>(text_end - round.scheme_text.begin(), kLobbySchemeTextLimit));
  request.local_player = round.local_player;
  for (std::size_t i = 0; i < round.players.size(); ++i) {
    // Byte 116 is zero for an empty place. Skipping it keeps the other players at their own index.
    if (round.players[i][116] == 0) continue;
    request.players[i] = player_of_lobby(round.players[i]);
    request.players[i].present = true;
  }
  bool any_team = false;
  for (std::size_t i = 0; i < round.teams.size(); ++i) {
    const LobbyTeam& team = round.teams[i];
    if (team[292] == 0) continue;
    if (static_cast<std::int8_t>(team[0]) < 0) return std::unexpected(kComputerTeam);
    request.teams[i] = team_slot_of_lobby(team, round.logic_version);
    request.teams[i].present = true;
    any_team = true;
  }
  // Empty team places are passed over one by one, so a lobby with none taken is noticed only after
  // the loop.
  if (!any_team) return std::unexpected(kNoTeam);
  request.carry_over = {};
  request.map_seed = stored_seed;
  request.rules_time = round.rules_time;
  request.rules_flag = round.rules_flag;
  request.setup_options = {round.option_a, round.option_bytes[1], 1};
  return OnlineRoundPlan{RoundPlan{std::move(request), std::move(descriptor)}, {1, 1, 0}};
}

std::expected<OnlineRoundPlan, SetupError> online_round_setup(const LobbyRound& round,
                                                              const pvr::assets::BuiltinSchemes& schemes,
                                                              const FinishedRound& finished) {
  // The lobby goes through the same checks as for a first round, and any refusal is passed on
  // before the finished round is looked at.
  auto fresh = round_setup_from_lobby(round, schemes);
  if (!fresh) return fresh;
  MatchRequest& request = fresh->plan.request;
  MatchRequest next =
      pvr::sim::setup::next_round_setup(finished.request, finished.settings, finished.standings, request);
  // The derived request must still match this round's map, because the descriptor in the plan was
  // built from the lobby. So the map, its seed and the logic version are set again from the
  // lobby's side after the derivation.
  next.map = request.map;
  next.map_seed = request.map_seed;
  next.logic_version = round.logic_version;
  // request refers into fresh, so this assignment changes the plan being returned. The descriptor
  // beside it stays as it was.
  request = std::move(next);
  return fresh;
}

}  // namespace pvr::match_engine
