/// @file header_request.h A recording's decoded header and the match request
/// it replays, converted both ways: the request a recording is played from,
/// and the header a round's recording is written with. Pure functions.
#pragma once

#include <array>
#include <cstdint>
#include <expected>

#include "assets/schemes/builtin_schemes.h"
#include "match_engine/recordings/setup_error.h"
#include "protocol/recording_header.h"
#include "sim/setup/match_request.h"

namespace pvr::match_engine {

/// The request's last fields, which the caller chooses.
struct RequestOptions {
  std::uint64_t rules_time = 1;
  std::uint32_t rules_flag = 0;
  std::array<std::uint8_t, 3> setup_options{0, 1, 0};
};

/// The request a recording is played from; its map is left for the caller,
/// who reads the map block. Refused in this order: header kinds 2 and 3, a
/// stream version below 3, a computer team.
std::expected<pvr::sim::setup::MatchRequest, SetupError> match_from_recording_header(
    const pvr::protocol::wagame::RecordingHeader& header, const RequestOptions& options,
    const pvr::assets::BuiltinSchemes& schemes);

/// The header a round's recording is written with: file and stream version
/// 20, one time entry (the round's start), and the given value of the two
/// u32 after the set-up part. Whether it writes is the header writer's to
/// say.
pvr::protocol::wagame::RecordingHeader make_recording_header(const pvr::sim::setup::MatchRequest& request,
                                                             std::uint32_t start_time,
                                                             const std::array<std::uint32_t, 2>& fixed_pair);

pvr::sim::setup::TeamSlot team_slot_from_header(const pvr::protocol::wagame::TeamSlot& slot);
pvr::protocol::wagame::TeamSlot header_team_slot(const pvr::sim::setup::TeamSlot& slot);
pvr::sim::setup::CarryOver carry_over_from_header(const pvr::protocol::wagame::HeaderCarryOver& carry);
/// With rows set, each row's stocks and filled flag go along; without, a
/// row keeps only its starting team.
pvr::protocol::wagame::HeaderCarryOver header_carry_over(const pvr::sim::setup::CarryOver& carry, bool rows);

}  // namespace pvr::match_engine
