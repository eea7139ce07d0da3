/// @file fuzz_lobby_messages.cpp Every decoder of the lobby's message
/// catalogue over peer bytes; what decodes is built again where a builder
/// exists and must read back the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "protocol/lobby/catalogue.h"
#include "support/fuzz_seeds.h"

using namespace pvr::protocol::lobby;
using pvr::utils::ByteView;
using pvr::utils::Bytes;

namespace {

void check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // An empty input has no byte to pick a version from, and size - 1 below would wrap.
  if (size < 1) return 0;
  // The first byte picks the host version the version-dependent decoders take.
  const std::int32_t host_version = data[0] < 128 ? data[0] : 500;
  const ByteView message(reinterpret_cast<const std::byte*>(data + 1), size - 1);

  (void)read_details_asked(message);
  if (const auto request = read_join_request(message)) {
    if (request->name && request->version) {
      VersionBlock block{};
      std::copy(request->version->begin(), request->version->end(), block.begin());
      const auto again = read_join_request(make_join_request(*request->name, "", block));
      // The builder keeps at most 16 characters of the name, so a longer one is cut before the
      // comparison. The second field is written empty and not compared.
      check(again && again->name == request->name.value().substr(0, 16) && again->version == request->version);
    }
  }
  if (const auto details = read_join_details(message); details && details->name && details->remark) {
    const auto again = read_join_details(make_join_details(*details->name, details->extension, details->mark,
                                                           *details->remark, details->trailer));
    check(again && again->name == details->name && again->mark == details->mark && again->trailer == details->trailer);
  }
  // There are two levels of optional: the outer one says that the message decoded, the inner one
  // that it held a password. Only an inner value can be built again.
  if (const auto password = read_password(message); password && *password) {
    // value() throws when the second read fails, and nothing here catches it, so that ends the run
    // just as a failed check does. The same holds for the other value() calls below.
    check(read_password(make_password(**password)).value() == *password);
  }
  if (const auto list = read_player_list(message, host_version)) {
    // The second read takes the same host_version as the first, because the decoder's result may
    // depend on it.
    const auto again = read_player_list(make_player_list(list->receiver, list->players, list->player_count, list->team_count),
                                        host_version);
    check(again && again->players == list->players && again->receiver == list->receiver);
  }
  if (const auto place = read_team_place(message)) {
    const auto again = read_team_place(make_team_place(place->place, place->team));
    check(again && again->team == place->team);
  }
  // No rebuild is made here; instead the stated length is tied to the bytes kept, so 300 bytes go
  // with a length of 309.
  if (const auto scheme = read_scheme(message)) check(scheme->bytes.size() + 9 == scheme->length);
  if (const auto joined = read_player_joined(message)) {
    const auto again = read_player_joined(
        make_player_joined(joined->name, joined->extension, joined->mark, joined->slot, joined->remark, joined->trailer));
    // A remark read may hold 40 characters; this program writes at most 39.
    check(again && again->name == joined->name && again->remark == joined->remark.substr(0, 39) &&
          again->slot == joined->slot);
  }
  if (const auto ready = read_ready(message)) {
    const auto again = read_ready(make_ready(ready->ready, ready->player));
    check(again && again->ready == ready->ready && again->player == ready->player);
  }
  if (const auto removed = read_team_removed(message)) check(read_team_removed(make_team_removed(*removed)).value() == *removed);
  (void)read_option(message);
  // The builder is given id 22 whichever step id was read, so only the step itself is compared.
  if (const auto step = read_step(message)) check(read_step(make_step(22, step->place, step->step)).value().step == step->step);
  if (const auto left = read_player_left(message)) check(read_player_left(make_player_left(*left)).value() == *left);
  if (const auto team = read_add_team(message)) {
    // The message kept has to be exactly kAddTeamBytes long, because the conversion to a team
    // record works from it and not from the raw input.
    check(team->message.size() == kAddTeamBytes);
    const LobbyTeam record = lobby_team_from_add_team(team->message, 2, 3);
    check(record.name() == team->name && record.present());
  }
  // A message without a version is built again only for host versions below 2; from 2 on it is
  // left out of the comparison.
  if (const auto start = read_round_start(message, host_version); start && (start->version || host_version < 2)) {
    const auto again = read_round_start(make_round_start(start->seed, start->version.has_value(), start->version.value_or(0)),
                                        host_version);
    check(again && again->seed == start->seed && again->version == start->version);
  }
  if (const auto number = read_builtin_scheme(message)) check(read_builtin_scheme(make_builtin_scheme(*number)).value() == *number);
  if (const auto named = read_named_map(message)) check(read_named_map(make_named_map(named->field)).value().name == named->name);
  if (const auto map = read_map_data(message)) check(read_map_data(make_map_data(*map)).value() == *map);
  if (const auto piece = read_map_piece(message)) {
    // With this bound a receiver can copy the piece to its offset inside a buffer of total bytes.
    // The seed's piece ends at 8 + 16 = 24, within its total of 40.
    check(piece->offset + piece->bytes.size() <= piece->total);
    const auto again = read_map_piece(make_map_piece(piece->total, piece->offset, piece->bytes));
    check(again && again->bytes == piece->bytes && again->offset == piece->offset);
  }
  if (const auto back = read_answer_list(message)) check(read_answer_list(make_answer_list(*back)).value() == *back);
  (void)read_player_index(message);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto seed = [&](const Bytes& message) {
    // 200 is not below 128, so the version-dependent decoders take host version 500 for each seed.
    Bytes input{std::byte{200}};
    input.insert(input.end(), message.begin(), message.end());
    pvr::test::add_seed(seeds, input);
  };
  seed(make_join_request("Bob", "extern", make_version_block(1)));
  seed(make_join_details("Bob", {}, 1, "", 0));
  std::array<LobbyPlayer, kLobbyPlayers> players{};
  players[0][LobbyPlayer::kPresent] = 1;
  players[0][0] = 'H';
  players[0].set_mark(1);
  seed(make_player_list(1, players, 1, 0));
  LobbyTeam team{};
  // Two fields are set and the name stays zeroed, so this seed also covers a team that is present
  // without a name.
  team[LobbyTeam::kPresent] = 1;
  team[LobbyTeam::kWorms] = 3;
  seed(make_team_place(1, team));
  seed(make_player_joined("Al", {}, 1, 0, "", 0));
  seed(make_add_team(1, 0, Bytes(kTeamBlockBytes, std::byte{0})));
  seed(make_round_start(5, true, 480));
  seed(make_named_map(name_field("Tech", true)));
  seed(make_map_piece(40, 8, Bytes(16, std::byte{3})));
  seed(make_map_data(Bytes(16, std::byte{3})));
  seed(make_team_removed("Reds"));
}
