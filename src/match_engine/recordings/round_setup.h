/// @file round_setup.h The match request of an offline round, from what
/// Match setup chose: the scheme, the places with their teams, and the map.
/// Pure functions of their arguments.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <vector>

#include "assets/schemes/builtin_schemes.h"
#include "assets/teams/team_file.h"
#include "game/maps/descriptor/map_descriptor.h"
#include "match_engine/recordings/setup_error.h"
#include "sim/setup/match_request.h"
#include "utils/bytes.h"

namespace pvr::match_engine {

/// One place of Match setup: its team and the place's own choices.
struct SetupPlace {
  pvr::assets::WgtTeam team;
  std::uint8_t id = 0;
  std::uint8_t colour = 0;   ///< 0 to 5
  std::uint8_t worms = 0;    ///< 1 to 8
  std::uint8_t handicap = 0;
};

/// What Match setup hands the offline builder.
struct OfflineMatch {
  pvr::assets::SchemeBlock scheme{};
  /// -1 for none.
  std::int8_t builtin_scheme = -1;
  std::vector<SetupPlace> places;
  /// The chosen map as a map file (a random or generated map as a seeded
  /// map file); unused for a library map.
  pvr::utils::Bytes map_file;
  std::string library_name;
  /// 1 when the map is a map of the game's library.
  std::uint8_t library = 0;
  /// A library map's number, otherwise Match setup's map seed.
  std::int32_t map_seed = 0;
  std::array<std::uint8_t, 2> scheme_extras{1, 0};
  std::uint64_t rules_time = 1;
  std::uint32_t rules_flag = 0;
  std::array<std::uint8_t, 3> setup_options{0, 1, 0};
};

/// A request and the descriptor of the map its land is built from.
struct RoundPlan {
  pvr::sim::setup::MatchRequest request;
  pvr::game::MapDescriptor map;
};

/// The first refusal, in this order: the number of places, the map file,
/// a computer team at any place.
std::expected<RoundPlan, SetupError> offline_round_setup(const OfflineMatch& match,
                                                         const pvr::assets::BuiltinSchemes& schemes);
/// The request's versions and scheme, as offline and online rounds set
/// them: the logic version given, the other versions and the class fields
/// 0, not from a recording, and a built-in scheme's bytes when one is named.
void set_request_head(pvr::sim::setup::MatchRequest& request, std::int32_t logic_version,
                      const pvr::assets::SchemeBlock& scheme, std::int8_t builtin_scheme,
                      std::array<std::uint8_t, 2> scheme_extras, const pvr::assets::BuiltinSchemes& schemes);
/// A place's team slot (the caller marks it present).
pvr::sim::setup::TeamSlot team_slot_of_place(const SetupPlace& place);
/// The 8 worm names of a team, as texts of at most 16 bytes.
void worm_names_of_team(const std::array<std::array<std::uint8_t, 17>, 8>& names, pvr::sim::setup::TeamSlot& slot);
/// A text's bytes up to its first NUL, and at most limit of them.
pvr::utils::Bytes text_bytes_until_nul(std::span<const std::uint8_t> text, std::size_t limit);

}  // namespace pvr::match_engine
