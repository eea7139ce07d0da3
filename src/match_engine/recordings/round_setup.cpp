/// @file round_setup.cpp The offline round's request: the default start,
/// the map, the scheme and the places' teams.
#include "match_engine/recordings/round_setup.h"

#include <algorithm>

#include "assets/maps/files/map_file.h"

namespace pvr::match_engine {

using pvr::sim::setup::MatchRequest;
using pvr::sim::setup::TeamSlot;
using pvr::utils::Bytes;

namespace {

// Turns the choices for an offline round into a match request and the descriptor its land is built
// from. offline_round_setup checks the place count, settles the map, fills the head through
// set_request_head and converts the places in order through team_slot_of_place. The first refusal
// returns at once, and the half-built request is dropped with it. Fixed-width names all pass
// through text_bytes_until_nul, so the request holds them without padding.
constexpr std::size_t kMaxPlaces = 6;
constexpr std::size_t kNameLimit = 16;
constexpr std::size_t kBankNameLimit = 32;
constexpr std::size_t kLibraryNameLimit = 32;
constexpr std::int32_t kOfflineLogicVersion = 500;

// Both arrays share N, so a size mismatch between a team's picture and its slot fails to compile
// rather than overrunning.
template <std::size_t N>
void copy_bytes(const std::array<std::uint8_t, N>& from, std::array<std::byte, N>& to) {
  std::transform(from.begin(), from.end(), to.begin(), [](std::uint8_t b) { return std::byte{b}; });
}

}  // namespace

// Size and limit are tested before the byte is read, so a field without a NUL is never overrun: 17
// non-zero bytes with a limit of 16 give 16 bytes.
Bytes text_bytes_until_nul(std::span<const std::uint8_t> text, std::size_t limit) {
  Bytes bytes;
  for (std::size_t i = 0; i < text.size() && i < limit && text[i] != 0; ++i) bytes.push_back(std::byte{text[i]});
  return bytes;
}

void worm_names_of_team(const std::array<std::array<std::uint8_t, 17>, 8>& names, TeamSlot& slot) {
  for (std::size_t i = 0; i < names.size(); ++i) slot.worm_names[i] = text_bytes_until_nul(names[i], kNameLimit);
}

TeamSlot team_slot_of_place(const SetupPlace& place) {
  const pvr::assets::WgtTeam& team = place.team;
  TeamSlot slot;
  // A negative skill is not refused here; offline_round_setup tests for it before calling.
  slot.player = team.computer_skill();
  slot.colour = place.colour;
  slot.wins = 0;
  slot.team_name = text_bytes_until_nul(team.name, kNameLimit);
  worm_names_of_team(team.worm_names, slot);
  // Any non-zero speech byte becomes 1, while the fanfare byte below passes through unchanged.
  slot.speech_flag = team.speech_bank_byte != 0 ? 1 : 0;
  slot.speech_bank = text_bytes_until_nul(team.speech_bank_name, kBankNameLimit);
  slot.fanfare_flag = team.fanfare_byte;
  slot.fanfare = text_bytes_until_nul(team.fanfare_name, kBankNameLimit);
  // The casts keep the bits, so a value above 127 turns negative: 255 would arrive as -1.
  slot.worms = static_cast<std::int8_t>(place.worms);
  slot.handicap = static_cast<std::int8_t>(place.handicap);
  slot.no_stock = 0;
  slot.place_id = place.id;
  slot.special_weapon = team.special_weapon_byte;
  slot.grave = static_cast<std::int8_t>(team.grave);
  copy_bytes(team.flag.palette, slot.flag_palette);
  copy_bytes(team.flag.pixels, slot.flag_picture);
  // Without a grave of its own the team leaves the slot's grave arrays as TeamSlot initialised
  // them.
  if (team.has_own_grave) {
    copy_bytes(team.own_grave.picture.palette, slot.grave_palette);
    copy_bytes(team.own_grave.picture.pixels, slot.grave_picture);
  }
  return slot;
}

void set_request_head(MatchRequest& request, std::int32_t logic_version, const pvr::assets::SchemeBlock& scheme,
                      std::int8_t builtin_scheme, std::array<std::uint8_t, 2> scheme_extras,
                      const pvr::assets::BuiltinSchemes& schemes) {
  request.logic_version = logic_version;
  request.file_version = 0;
  request.stream_version = 0;
  request.game_version = 0;
  request.class_flag = 0;
  request.class_level = 0;
  request.from_recording = 0;
  request.scheme = scheme;
  request.builtin_scheme = builtin_scheme;
  // A negative number leaves builtin_scheme_bytes untouched, so a reused request would keep its
  // earlier bytes.
  if (builtin_scheme >= 0) {
    const auto bytes = pvr::assets::builtin_scheme_bytes(schemes, builtin_scheme);
    request.builtin_scheme_bytes.assign(bytes.begin(), bytes.end());
  }
  request.scheme_extras = scheme_extras;
}

std::expected<RoundPlan, SetupError> offline_round_setup(const OfflineMatch& match,
                                                         const pvr::assets::BuiltinSchemes& schemes) {
  // The count is bounded first because the places index request.teams below.
  if (match.places.empty() || match.places.size() > kMaxPlaces) return std::unexpected(kOfflineTeamCount);
  MatchRequest request;
  pvr::game::MapDescriptor descriptor;
  if (match.library != 0) {
    // A longer name is cut to 32 bytes, not refused, and the request and the descriptor get the
    // same cut name.
    const std::string name = match.library_name.substr(0, kLibraryNameLimit);
    request.map.kind = -2;
    request.map.seed = match.map_seed;
    request.map.name.assign(reinterpret_cast<const std::byte*>(name.data()),
                            reinterpret_cast<const std::byte*>(name.data()) + name.size());
    descriptor = pvr::game::LibraryMap{name, {}, 0};
  } else {
    auto file = pvr::assets::read_map_file_for_land(match.map_file);
    if (!file) return std::unexpected(kMapThemeRefused);
    descriptor.emplace<pvr::assets::MapFile>(std::move(*file));
  }
  set_request_head(request, kOfflineLogicVersion, match.scheme, match.builtin_scheme, match.scheme_extras, schemes);
  request.local_player = 0;
  for (std::size_t i = 0; i < match.places.size(); ++i) {
    // Tested after the map, so a refused map file is reported ahead of a computer team.
    if (match.places[i].team.computer_skill() < 0) return std::unexpected(kComputerTeam);
    request.teams[i] = team_slot_of_place(match.places[i]);
    request.teams[i].present = true;
  }
  // Set for both kinds of map; the cast wraps a negative seed, so -1 becomes 4294967295.
  request.map_seed = static_cast<std::uint32_t>(match.map_seed);
  request.rules_time = match.rules_time;
  request.rules_flag = match.rules_flag;
  request.setup_options = match.setup_options;
  return RoundPlan{std::move(request), std::move(descriptor)};
}

}  // namespace pvr::match_engine
