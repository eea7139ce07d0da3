/// @file playing.cpp The hosted and the joined game of pvr-online that play
/// their rounds, one line printed per stage.
#include "playing.h"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "app/schemes/game_schemes.h"
#include "assets/maps/files/map_file.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_in_use.h"
#include "assets/teams/team_file.h"
#include "filesystem/file_checks.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_choice.h"
#include "protocol/lobby/catalogue.h"
#include "round_play.h"
#include "standin/scheme_writer.h"
#include "wormnet/game_list.h"
#include "wormnet/game_text.h"

namespace pvr::online_tool {

namespace {

using protocol::lobby::CloseReason;
using protocol::lobby::GuestState;
using protocol::lobby::HostPhase;

/// The built-in scheme the rounds play.
constexpr std::int32_t kSchemeNumber = 1;
/// The scheme's round time (minutes, or seconds when negative) and its
/// sudden death event, whose 0 ends the round at its time.
constexpr std::size_t kRoundTimeByte = 23;
constexpr std::size_t kSuddenDeathByte = 10;
// Stored negated in the scheme's byte, because a negative value there counts seconds: -2 is the
// byte 254.
constexpr std::int32_t kRoundSeconds = 2;
constexpr std::uint8_t kRoundEnds = 0;

// The wait between two passes of the loops below. They stand it in the for statement's last part,
// so a `continue` waits as well and can't turn a loop into a busy one.
void pause() { std::this_thread::sleep_for(std::chrono::milliseconds(1)); }

/// What a machine needs of its game folder to play.
struct Folder {
  assets::BuiltinSchemes schemes;
  // One raw block per team of the team file, in the file's order. read_folder gives no Folder
  // without at least one, which host_and_play and free_team rely on.
  std::vector<utils::Bytes> teams;
};

// Tells the fault itself through stage, so that callers just return 1. Both callers read the
// folder before they touch the network.
std::optional<Folder> read_folder(const std::filesystem::path& game_folder) {
  auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(game_folder));
  if (!schemes) {
    stage(fmt::format("the game folder {} has no built-in schemes", game_folder.string()));
    return std::nullopt;
  }
  auto team_file = assets::read_team_file(game_folder);
  // An empty team file counts as a fault here because later code takes teams[0] and divides by the
  // number of teams.
  if (!team_file || team_file->teams.empty()) {
    stage(fmt::format("the game folder {} has no teams", game_folder.string()));
    return std::nullopt;
  }
  Folder folder{std::move(*schemes), {}};
  for (const assets::WgtTeam& team : team_file->teams) {
    // The block lives for one turn of the loop, so its bytes are copied into the folder and not
    // kept as a view.
    const auto block = assets::team_block(team);
    const auto bytes = std::as_bytes(std::span(block));
    folder.teams.emplace_back(bytes.begin(), bytes.end());
  }
  return folder;
}

// The team's name as the block holds it. It serves to compare teams with those placed in the
// lobby; for printing it goes through utf8_text first.
std::string block_name(utils::ByteView block) { return protocol::lobby::team_block_name(block); }

/// A short round: built-in scheme 1 with the general options of a quick
/// round (turns and rounds of seconds, worms of little health), so that
/// nobody at the keys still ends it; and the host's own map, drawn from
/// the seed.
void quick_round_settings(protocol::lobby::LobbySettings& settings, const assets::BuiltinSchemes& schemes,
                          std::int32_t seed) {
  assets::SchemeInUse scheme(-1, false, {});
  scheme.load_builtin(schemes, kSchemeNumber);
  settings.scheme_block = scheme.block();
  const std::vector<std::uint8_t> quick = standin::scheme_body(216, 1);
  // Replaces the first 36 bytes and leaves the rest of the block as the built-in scheme has it. It
  // has to come before the two bytes set below: positions 10 and 23 both lie within the 36 and
  // would be overwritten.
  std::copy_n(quick.begin(), 36, settings.scheme_block.begin());
  // The round's time in seconds (a negative count), and no sudden death:
  // the round ends once its time is over, so that every machine counts it
  // even when nobody quits or is out.
  settings.scheme_block[kRoundTimeByte] = static_cast<std::uint8_t>(-kRoundSeconds);
  settings.scheme_block[kSuddenDeathByte] = kRoundEnds;
  settings.scheme_number = kSchemeNumber;
  // The block now differs from the built-in scheme that scheme_number names.
  settings.scheme_edited = 1;
  // Cleared first, so that nothing of an earlier map stays beside the new data.
  settings.map = {};
  // The map depends on the seed, so the same --seed hosts the same map again; `play.seed` is also
  // the start value of the first round.
  settings.map.data = assets::write_seeded_map(
      *game::level_of_choice(game::RandomMap{seed, game::kRandomChoiceLogicVersion}));
  // own_map writes a version worked out from the file over this value.
  settings.map.need = -1;
}

/// The host's own map file in place of the drawn map, with the lowest
/// version that plays it; false (the fault told) when it isn't a map file.
bool own_map(protocol::lobby::LobbySettings& settings, const std::filesystem::path& path) {
  // Nothing in the settings is changed until the file has been both read and parsed, so a failure
  // leaves them as they were.
  auto bytes = filesystem::read_file_capped(path);
  if (!bytes) {
    stage(fmt::format("the map file {} can't be read", path.string()));
    return false;
  }
  const auto file = assets::read_map_file_for_land(*bytes);
  if (!file) {
    stage(fmt::format("{} isn't a map file: {}", path.string(), assets::map_file_error_text(file.error().code)));
    return false;
  }
  // The parsed map serves for the check and for this version; what the lobby gets is the file's
  // bytes as they were read.
  settings.map.need = assets::needed_logic_version(*file);
  settings.map.data = std::move(*bytes);
  return true;
}

// The words that end the "refused NAME at ADDRESS" line, which is how someone running the host
// learns why a guest didn't get in.
std::string_view refusal_text(protocol::lobby::RefusalKind kind) {
  switch (kind) {
    case protocol::lobby::RefusalKind::full: return "the game is full";
    case protocol::lobby::RefusalKind::not_from_list: return "not joined from the list";
    case protocol::lobby::RefusalKind::bad_name: return "a name the game doesn't take";
    case protocol::lobby::RefusalKind::name_taken: return "the name is taken";
    case protocol::lobby::RefusalKind::bad_details: return "unreadable details";
    case protocol::lobby::RefusalKind::wrong_password: return "a wrong password";
    case protocol::lobby::RefusalKind::too_old: return "a version too old";
    case protocol::lobby::RefusalKind::flooded: return "let go for sending changes faster than a player";
  }
  return "refused";
}

// The address at which others can find the game. With an announcer it is the one listed in
// WormNET, with the game's id; without one it is the bound address and the sockets' port, with the
// local-network port when there is one.
std::string open_line(const wormnet::HostSockets& sockets, std::string_view bind) {
  if (const wormnet::GameAnnouncer* announcer = sockets.announcer()) {
    const wormnet::GameListing& listing = announcer->listing();
    const bool has_port = listing.host_address.find(':') != std::string::npos;
    return fmt::format("open game {}{} id {}", listing.host_address, has_port ? "" : fmt::format(":{}", listing.port),
                       sockets.game_id());
  }
  const auto lan = sockets.lan_endpoint();
  return fmt::format("open game {}:{}{}", bind, sockets.port(), lan ? fmt::format(" lan {}", lan->port) : "");
}

// Counts from place 1, because place 0 is the host's own.
std::size_t guests_of(const protocol::lobby::Host& host) {
  std::size_t present = 0;
  for (std::size_t player = 1; player < protocol::lobby::kLobbyPlayers; ++player) {
    present += host.players()[player].present() ? 1 : 0;
  }
  return present;
}

}  // namespace

// The same steady clock for the lobby's ticks, the search's deadline and the steps of a round, so
// that their times can be compared.
std::int64_t clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// One loop drives both the lobby and the round: each pass ticks the lobby, reports what changed,
// then readies, starts or steps a round. `round_taken` ties the two together: it is set when the
// player takes the lobby's round and cleared when the result has been given back. Whatever ends
// the loop, the lobby is closed by ticks afterwards.
int host_and_play(wormnet::HostingOptions hosting, const PlayOptions& play, const volatile std::sig_atomic_t& stop) {
  const auto folder = read_folder(play.game_folder);
  if (!folder) return 1;
  quick_round_settings(hosting.settings, folder->schemes, play.seed);
  // After quick_round_settings, which has already put the drawn map in; the other order would lose
  // the file's map.
  if (play.map_file && !own_map(hosting.settings, *play.map_file)) return 1;
  app::GameSchemes schemes;
  schemes.set_builtins(folder->schemes);
  // Taken now, since the next line moves `hosting` away and open_line still needs the address.
  const std::string bind = network::ipv4_text(hosting.game_endpoint.address);
  wormnet::HostedLobby lobby(std::move(hosting), schemes, clock_ms());
  // The 0 stands where join_and_play passes quit_after: the host doesn't quit its rounds early.
  RoundPlayer player(play.game_folder, folder->schemes, 0);

  bool announced = false;
  bool team_placed = false;
  // Stays true once a guest has joined, so that a count of 0 can be told apart as "all gone" and
  // not "none yet".
  bool had_guests = false;
  bool round_taken = false;
  /// This machine's last round is over: the guests finish theirs and leave.
  bool match_done = false;
  std::size_t guests = 0;
  // What each slot looked like in the last pass, so that the end of a connection is told once and
  // not in every pass after it.
  std::array<bool, protocol::lobby::kGuestSlots> slot_ended{};
  int code = 0;
  for (bool done = false; stop == 0 && !done; pause()) {
    const std::int64_t now = clock_ms();
    lobby.tick(now);
    const wormnet::HostSockets& sockets = lobby.sockets();
    if (sockets.state() == wormnet::OpeningState::failed) {
      // The reason is printed as its number. The break skips the playing but not the closing
      // below, which runs for a failed opening too.
      stage(fmt::format("the game didn't open ({})", static_cast<int>(sockets.reason())));
      code = 1;
      break;
    }
    protocol::lobby::Host* host = lobby.host();
    // Null until the game is open: until then a pass does nothing but tick.
    if (host == nullptr) continue;
    if (!announced) {
      announced = true;
      stage(open_line(sockets, bind));
    }
    for (const wormnet::RefusalRow& refusal : lobby.take_refusals()) {
      stage(fmt::format("refused {} at {}: {}", refusal.name, refusal.address, refusal_text(refusal.kind)));
    }
    if (const std::size_t now_guests = guests_of(*host); now_guests != guests) {
      guests = now_guests;
      had_guests = had_guests || guests > 0;
      stage(fmt::format("players {}", guests));
    }
    for (std::size_t slot = 0; slot < protocol::lobby::kGuestSlots; ++slot) {
      const protocol::lobby::GuestSlot& guest = host->slot(slot);
      // A slot whose connection ended before it had a player number above 0 isn't reported. When
      // the slot serves a new guest, `ended` turns false and a later end is told again.
      const bool ended = guest.ended && guest.player > 0;
      if (ended && !slot_ended[slot]) stage(fmt::format("the connection of player {} ended", guest.player));
      slot_ended[slot] = ended;
    }
    // Tried in every pass until the lobby takes the team.
    if (!team_placed && lobby.add_team(0, folder->teams[0])) {
      team_placed = true;
      stage(fmt::format("team placed \"{}\"", wormnet::utf8_text(block_name(folder->teams[0]))));
    }
    if (!round_taken && !lobby.round()) {
      // --players counts guests without the host: with 2, the round waits for two guests and is
      // played by three machines. Once the match is done this stays false, so no further round is
      // readied or started.
      const bool all_here = !match_done && guests >= play.players;
      // toggle_ready would also take a mark away, so it is called only while the mark is off. It
      // stands last in the condition for the same reason: it isn't reached unless everything
      // before it holds.
      if (all_here && !host->players()[0].ready() && host->may_toggle_ready() && lobby.toggle_ready()) stage("ready");
      // The first round starts from the lobby phase with the seed; the later ones go through
      // next_round below, from the phase between rounds.
      if (all_here && host->phase() == HostPhase::lobby && lobby.start_check().can_start && lobby.start(play.seed)) {
        stage("starting round 1");
      }
      if (all_here && host->phase() == HostPhase::between_rounds && host->can_start_next() && lobby.next_round()) {
        // rounds() counts the rounds already played, so after one finished round this prints 2.
        stage(fmt::format("starting round {}", player.rounds() + 1));
      }
      // The game closes once its guests are gone, never on a guest still
      // playing the round this machine has ended.
      if ((had_guests || match_done) && guests == 0 && player.rounds() > 0) done = true;
    }
    // Tested again and not in an else, because the start above may have made the round in this
    // same pass.
    if (lobby.round() && !round_taken) {
      round_taken = true;
      if (!player.start(*lobby.round())) {
        // A round that can't be started here is given back with an empty result before the loop
        // ends, and the exit code is 1.
        lobby.round_over({}, 0, clock_ms());
        code = 1;
        done = true;
      }
    }
    if (player.playing()) {
      // A step gives nothing while the round goes on and the result once it is over.
      if (const auto played = player.step(static_cast<std::uint64_t>(clock_ms()))) {
        // The result and the next round's start value go back to the lobby before `round_taken` is
        // cleared, so that the finished round isn't taken a second time.
        lobby.round_over(played->result, played->next_start_value, clock_ms());
        round_taken = false;
        // Two ends: the match is decided, or the wanted number of rounds is played. With --rounds
        // 2, an undecided first round leads to next_round, and the second sets the flag whatever
        // its outcome.
        if (played->result.outcome != game::RoundOutcome::goes_on || player.rounds() >= play.rounds) match_done = true;
      }
    }
  }
  // The round's match lets go of the links before the lobby's end destroys
  // them.
  player.abandon();
  lobby.close();
  // `stop` isn't looked at here, so that the closing is carried through even after a signal.
  while (!lobby.closed()) {
    lobby.tick(clock_ms());
    pause();
  }
  stage("closed");
  return code;
}

namespace {

struct Found {
  std::string address;
  std::uint16_t port = 0;
  // A game found in a WormNET room gets its id here as decimal text; one found on the local
  // network or given by address keeps "extern".
  std::string key = "extern";
};

// Compares room names without one leading '#' and without regard to case, so "#AnythingGoes" on
// the server matches "anythinggoes" on the command line.
bool same_room(std::string_view a, std::string_view b) {
  const auto bare = [](std::string_view name) { return name.starts_with('#') ? name.substr(1) : name; };
  a = bare(a);
  b = bare(b);
  // Given both ends, std::equal also compares the lengths, so "Party" doesn't match "PartyTime".
  // The casts are needed because std::tolower isn't defined for a negative char.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y)); });
}

std::optional<Found> find_game(const FindOptions& find, const volatile std::sig_atomic_t& stop) {
  // Returned without a look at the network: whether a game answers there shows when it is joined,
  // and wait_ms plays no part.
  if (find.way == FindOptions::Way::direct) return Found{find.address, find.port, "extern"};
  const std::int64_t give_up = clock_ms() + find.wait_ms;
  if (find.way == FindOptions::Way::lan) {
    wormnet::LanFinder finder(find.broadcast);
    for (; stop == 0 && clock_ms() < give_up; pause()) {
      finder.update(clock_ms());
      for (const wormnet::LanEntry& entry : finder.entries()) {
        // Converted before the comparison, so that the name the user gives is matched against the
        // same text that is printed.
        const std::string name = wormnet::utf8_text(entry.game.name);
        if (!find.game_name.empty() && name != find.game_name) continue;
        Found found{network::ipv4_text(entry.address), entry.game.port, "extern"};
        stage(fmt::format("found game \"{}\" of {} at {}:{} on the local network", name,
                          wormnet::utf8_text(entry.game.nick), found.address, found.port));
        return found;
      }
    }
    // Also reached when a stop signal ends the search early.
    stage("no game found on the local network");
    return std::nullopt;
  }
  wormnet::GameList games(find.list);
  for (; stop == 0 && clock_ms() < give_up; pause()) {
    games.update(clock_ms());
    // The rooms are searched in every pass, even while the list is still being read, so a game is
    // taken as soon as its row is there.
    for (const wormnet::RoomRow& room : games.rooms()) {
      if (!same_room(room.name, find.room)) continue;
      for (const wormnet::GameRow& game : room.games) {
        if (!find.game_name.empty() && game.name != find.game_name) continue;
        stage(fmt::format("found game \"{}\" of {} in {} at {}:{} id {}", game.name, game.host, room.name, game.address,
                          game.port, game.game_id));
        return Found{game.address, game.port, std::to_string(game.game_id)};
      }
    }
    // The list is read again once a pass has ended without the game.
    if (!games.busy() && games.read_at() > 0) games.restart(clock_ms());
  }
  stage(fmt::format("no game found in {}", find.room));
  return std::nullopt;
}

/// The first team of the file whose name no place holds, looked for from
/// the player's own number on: players who join together ask for others.
std::optional<std::size_t> free_team(const Folder& folder, const protocol::lobby::Guest& guest) {
  // At most the first 256 teams are looked at. The count isn't 0, since read_folder refuses a
  // folder without teams, so the remainder below is defined.
  const std::size_t count = std::min<std::size_t>(folder.teams.size(), 256);
  for (std::size_t n = 0; n < count; ++n) {
    // Player 2 with five teams looks at 2, 3, 4, 0, 1. A number below 0 is raised to 0 first,
    // because as an unsigned value it would be huge.
    const std::size_t i = (static_cast<std::size_t>(std::max(guest.own_player(), 0)) + n) % count;
    const std::string name = block_name(folder.teams[i]);
    const auto placed = guest.teams();
    if (std::none_of(placed.begin(), placed.end(),
                     [&](const protocol::lobby::PlaceTeam& place) { return place.team.name() == name; })) {
      return i;
    }
  }
  // Every team looked at has its name in a place already; the caller asks again in its next pass.
  return std::nullopt;
}

}  // namespace

int join_and_play(const FindOptions& find, wormnet::JoinRequest request, const PlayOptions& play,
                  const volatile std::sig_atomic_t& stop) {
  // The folder is read before the search, so that a folder that can't be played with is told at
  // once and not after the wait for a game.
  const auto folder = read_folder(play.game_folder);
  if (!folder) return 1;
  const auto found = find_game(find, stop);
  if (!found) return 1;
  request.host_address = found->address;
  request.port = found->port;
  request.game_key = found->key;
  stage(fmt::format("joining {}:{} as {}", request.host_address, request.port, request.nick));
  app::GameSchemes schemes;
  schemes.set_builtins(folder->schemes);
  wormnet::JoinedLobby joined(std::move(request), schemes, clock_ms());
  RoundPlayer player(play.game_folder, folder->schemes, play.quit_after);

  // The name of the team asked for, set when the request is sent and not when the host grants it.
  // It is emptied again when the request fails.
  std::optional<std::string> own_team;
  bool team_said = false;
  bool in_lobby_said = false;
  bool round_taken = false;
  bool leaving = false;
  bool ready_said = false;
  // May be called in every pass: `leaving` makes all calls after the first do nothing.
  const auto leave = [&] {
    if (leaving) return;
    leaving = true;
    // A stay the round's end has closed already is over without a word.
    if (joined.guest().state() == GuestState::closed) return;
    joined.leave();
    stage("leaving");
  };
  // A round in play is played to its end even when the host has gone: its
  // session sees the host's loss.
  for (; !joined.closed() || player.playing(); pause()) {
    // A stop signal during a round sends the leave at once, but the loop goes on while the player
    // is still playing.
    if (stop != 0) leave();
    const std::int64_t now = clock_ms();
    joined.tick(now);
    protocol::lobby::Guest& guest = joined.guest();
    // A closed guest has no more to do in the lobby, except one closed because the round started:
    // its round still has to be taken and stepped below.
    if (guest.state() == GuestState::closed && guest.reason() != CloseReason::round_started) continue;
    if (guest.state() == GuestState::lobby && !in_lobby_said) {
      in_lobby_said = true;
      stage(fmt::format("in the lobby as player {}", guest.own_player()));
    }
    // Before the choice below, so that another team can be asked for in the same pass.
    if (own_team && guest.add_failed()) own_team.reset();
    // A pending number below 0 means that no request is waiting for its answer, so two teams
    // aren't asked for at once.
    if (guest.state() == GuestState::lobby && !own_team && guest.pending_team() < 0) {
      if (const auto team = free_team(*folder, guest); team && joined.add_team(static_cast<std::uint32_t>(*team), folder->teams[*team])) {
        own_team = block_name(folder->teams[*team]);
      }
    }
    const auto teams = guest.teams();
    // The name alone isn't enough: the place must also belong to this player, as someone else may
    // hold a team of the same name.
    const bool placed = own_team && std::any_of(teams.begin(), teams.end(), [&](const protocol::lobby::PlaceTeam& place) {
                          return place.team.name() == *own_team &&
                                 static_cast<std::int32_t>(place.team.owner()) == guest.own_player();
                        });
    if (placed && !team_said) {
      team_said = true;
      stage(fmt::format("team placed \"{}\"", wormnet::utf8_text(*own_team)));
    }
    // The shown mark follows the host's, which a changed place or a
    // round's end clears: the player marks ready again whenever it is off.
    const auto own = static_cast<std::size_t>(std::clamp(guest.own_player(), 0, 12));
    // `own` is held to 0 to 12, so that a number below 0 isn't used as an index. The mark read for
    // it then belongs to place 0, and the test of `placed` keeps it from being acted on.
    const bool own_ready = guest.players()[own].ready();
    if (placed && !leaving && !round_taken && !joined.round() && !own_ready && !guest.ready_request() &&
        guest.can_toggle_ready() && guest.send_ready()) {
      // The mark may have to be sent several times before a round, but the line is printed once;
      // the end of a round clears `ready_said` for the next.
      if (!ready_said) stage("ready");
      ready_said = true;
    }
    if (joined.round() && !round_taken) {
      round_taken = true;
      if (!player.start(*joined.round())) {
        // The lobby gets an empty result for a round that couldn't start, and the player leaves.
        joined.round_over({}, clock_ms());
        leave();
      }
    }
    if (player.playing()) {
      if (const auto played = player.step(static_cast<std::uint64_t>(clock_ms()))) {
        joined.round_over(played->result, clock_ms());
        round_taken = false;
        ready_said = false;
        // The same test as the host's: a decided match or the wanted number of rounds. Otherwise
        // the loop goes on and marks ready for the next round.
        if (played->result.outcome != game::RoundOutcome::goes_on || player.rounds() >= play.rounds) leave();
      }
    }
  }
  const CloseReason reason = joined.guest().reason();
  stage(fmt::format("closed with reason {}", static_cast<int>(reason)));
  const bool as_it_should = reason == CloseReason::left || reason == CloseReason::match_over ||
                            reason == CloseReason::match_ended;
  // A proper goodbye isn't enough for 0: at least one round must have been played, so a stay
  // stopped in the lobby gives 1.
  return as_it_should && player.rounds() > 0 ? 0 : 1;
}

}  // namespace pvr::online_tool
