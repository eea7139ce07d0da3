/// @file main.cpp Prints the games to join: WormNET's rooms with their
/// topics and games, and the local network's games; hosts a game; or joins
/// one and plays its rounds.
///   pvr-online list [--wormnet HOST[:PORT]] [--broadcast A.B.C.D:PORT] [--name NAME] [--lan-wait MS]
///   pvr-online host [--name NAME] [--game-name NAME] [--password TEXT] [--bind A.B.C.D] [--lan]
///                   [--game-port P] [--lan-port P] [--lan-bind A.B.C.D] [--broadcast A.B.C.D:PORT]
///                   [--room ROOM --wormnet HOST[:PORT] [--address A.B.C.D] [--wormnat HOST[:PORT]]]
///                   [--players N --game-dir DIR [--rounds N] [--seed N] [--map FILE]]
///   pvr-online join (--find-lan A.B.C.D:PORT | --room ROOM --wormnet HOST[:PORT] | --connect A.B.C.D:PORT)
///                   --game-dir DIR [--name NAME] [--game-name NAME] [--password TEXT] [--rounds N]
///                   [--quit-after N] [--find-wait MS]
/// list exits 0 when WormNET's lists were read, 1 when they weren't; host
/// prints "open" with its ports once players can join, runs until SIGTERM or
/// SIGINT, then closes the game and exits 0 once WormNET has been told (1
/// when the game didn't open). With --players it plays: it waits for that
/// many players, places a team, readies, starts and plays each round with a
/// scripted shooter (on the map drawn from the seed, or on the map file
/// given), counts it, saves its "[Online]" recording, and closes
/// after the last round. join finds the game, joins it, places a team,
/// readies and plays each round the host starts, quitting each after the
/// given number of sync points, then leaves: 0 when its stay ended as it
/// should, 1 when the game wasn't found or closed it (the reason printed).
/// Every stage prints one line, "pvr-online: " first. Both exit 2 on a bad
/// command line.
#include <fmt/format.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cxxopts.hpp>
#include <optional>
#include <string>
#include <thread>

#include "network/endpoint.h"
#include "playing.h"
#include "protocol/lobby/extension.h"
#include "wormnet/game_list.h"
#include "wormnet/hosted_lobby.h"

namespace {

using namespace pvr::wormnet;

// Milliseconds of the steady clock, so a change of the system's date can't stretch or cut a wait.
// The value has no meaning as a date; it serves for differences and as the time handed to the
// lists' and the lobby's updates.
std::int64_t clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/// "HOST" or "HOST:PORT" with a port of 1 to 65,535.
std::optional<std::pair<std::string, std::uint16_t>> host_and_port(const std::string& text, std::uint16_t port) {
  // The last colon splits the text: "example:80" gives "example" and 80. Text without a colon is
  // taken whole and gets the port passed in; empty text gives none.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return text.empty() ? std::nullopt : std::optional(std::pair(text, port));
  const std::string digits = text.substr(colon + 1);
  // These checks come before std::stoi so that it can't throw: at least one digit, nothing but
  // digits, and at most five of them, so that even 99999 fits an int. ":80", "host:" and "host:8x"
  // give none.
  if (colon == 0 || digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int value = std::stoi(digits);
  // Five digits still reach past a port, so the range is checked before the cast: 65536 would
  // otherwise become 0. Leading zeros pass: "host:00080" is port 80.
  if (value < 1 || value > 65535) return std::nullopt;
  return std::pair(text.substr(0, colon), static_cast<std::uint16_t>(value));
}

// The word that list prints after "status: ". The switch has no default, so the return below it
// serves a value outside the enumerators.
std::string_view status_text(ListStatus status) {
  switch (status) {
    case ListStatus::connecting: return "connecting";
    case ListStatus::read: return "read";
    case ListStatus::unreachable: return "unreachable";
    case ListStatus::refused_with_words: return "refused";
    case ListStatus::nick_refused: return "nick refused";
    case ListStatus::refused: return "banned";
    case ListStatus::lists_failed: return "games not listed";
  }
  return "unknown";
}

// One line for a game listed in a WormNET room. The password mark and the country add their own
// leading space, so the line ends right after the port when neither is there.
void print_game(const GameRow& game, std::string_view indent) {
  fmt::print("{}game {} \"{}\" by {} at {}:{}{}{}\n", indent, game.game_id, game.name, game.host, game.address, game.port,
             game.password ? " [password]" : "", game.country.empty() ? "" : " [" + game.country + "]");
}

// Checks the whole command line before it makes the GameList, then drives the list by polling and
// prints what it holds at the end. Returns 2 for a bad option, else 0 or 1 by WormNET's status.
int list(const cxxopts::ParseResult& options) {
  JoinListConfig config;
  const auto server = host_and_port(options["wormnet"].as<std::string>(), kDefaultWormnetPort);
  if (!server) {
    std::fprintf(stderr, "pvr-online: --wormnet needs HOST or HOST:PORT\n");
    return 2;
  }
  config.wormnet_host = server->first;
  config.wormnet_port = server->second;
  config.nick = options["name"].as<std::string>();
  if (options.count("broadcast") > 0) {
    const auto broadcast = host_and_port(options["broadcast"].as<std::string>(), 17012);
    // host_and_port takes a host name as well as an address, so the part before the port has to
    // pass read_ipv4 too. The address is tried only when the split succeeded, and one test of
    // `address` then covers both faults.
    const auto address = broadcast ? pvr::network::read_ipv4(broadcast->first) : std::nullopt;
    if (!address) {
      std::fprintf(stderr, "pvr-online: --broadcast needs A.B.C.D:PORT\n");
      return 2;
    }
    config.lan_broadcast = {*address, broadcast->second};
  } else {
    // Without --broadcast no local games are looked for, and --lan-wait has no effect on the loop
    // below.
    config.find_lan_games = false;
  }
  const std::int64_t lan_wait = options["lan-wait"].as<int>();

  GameList games(config);
  const std::int64_t start = clock_ms();
  // The loop ends when WormNET's status is settled and, with --broadcast, the local wait has
  // passed too. With a wait of 2,000 ms, a status settled after 300 ms still waits until 2,000;
  // one settled after 5,000 ms ends the loop at 5,000.
  for (;;) {
    const std::int64_t now = clock_ms();
    // The list moves on only as update is called, so it comes before the status is read in the
    // same pass.
    games.update(now);
    if (games.status() != ListStatus::connecting && (!config.find_lan_games || now - start >= lan_wait)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  // The rooms are printed whatever the status is, so rooms the list holds after a failure still
  // show; the status line at the end tells how the reading went.
  for (const RoomRow& room : games.rooms()) {
    fmt::print("room {} ({} users): {}\n", room.name, room.users, room.topic);
    for (const GameRow& game : room.games) print_game(game, "  ");
  }
  // The local games are the first local_count() entries of rows(), which is why an index bound is
  // used here and not a loop over all rows.
  for (std::size_t i = 0; i < games.local_count(); ++i) {
    const GameRow& game = games.rows()[i];
    fmt::print("local game \"{}\" by {} at {}:{}{}\n", game.name, game.host, game.address, game.port,
               game.password ? " [password]" : "");
  }
  const ListStatus status = games.status();
  if (games.client_text().empty()) {
    fmt::print("status: {}\n", status_text(status));
  } else {
    fmt::print("status: {}: {}\n", status_text(status), games.client_text());
  }
  // The exit code speaks for WormNET alone: local games found while WormNET was unreachable still
  // give 1.
  return status == ListStatus::read ? 0 : 1;
}


// The one thing the signal handler and the loops share. volatile std::sig_atomic_t is the type a
// handler may write to while other code reads it; host_and_play and join_and_play get it by
// reference and poll it as well.
volatile std::sig_atomic_t stop_requested = 0;

// Sets the flag and does nothing else, since little else is allowed inside a signal handler. The
// closing of the game is left to the loop that sees the flag. The C linkage matches what
// std::signal takes.
extern "C" void request_stop(int) { stop_requested = 1; }

/// The built-in schemes aren't read here: a hosted game keeps its own.
class NoSchemes : public pvr::protocol::lobby::SchemeSource {
 public:
  // None for every number, so a lobby using this source can't look up a built-in scheme's content.
  std::optional<pvr::assets::SchemeBlock> builtin(std::int32_t) const override { return std::nullopt; }
  std::array<std::uint8_t, pvr::assets::kExtendedSize> default_extended() const override {
    // Zeroed first, then the defaults are copied to the front: bytes past the end of the defaults,
    // if there are any, stay 0.
    std::array<std::uint8_t, pvr::assets::kExtendedSize> block{};
    const auto defaults = pvr::assets::default_extended_options();
    std::copy(defaults.begin(), defaults.end(), block.begin());
    return block;
  }
  // Every scheme block passes. This source serves the host without --players, which opens a lobby
  // and plays no round.
  bool check(const pvr::assets::SchemeBlock&) const override { return true; }
};

// The words after "failed: ". The sockets' own failure text, when there is one, is added by the
// caller.
std::string_view failure_text(OpeningFailure reason) {
  switch (reason) {
    case OpeningFailure::none: return "none";
    case OpeningFailure::port_taken: return "the game port is taken";
    case OpeningFailure::lan_taken: return "the local-network port is taken";
    case OpeningFailure::proxy_unreachable: return "the proxy can't be reached";
    case OpeningFailure::proxy_no_port: return "the proxy gave no port";
    case OpeningFailure::proxy_timeout: return "the proxy didn't answer";
    case OpeningFailure::wormnet_unreachable: return "WormNET can't be reached";
    case OpeningFailure::wormnet_refused: return "WormNET refused the game";
    case OpeningFailure::wormnet_timeout: return "WormNET didn't list the game";
    case OpeningFailure::no_address: return "no address to list the game at";
    case OpeningFailure::bad_password: return "the password holds a character the game can't carry";
  }
  return "unknown";
}

// The option is parsed as an int so that a value out of range is seen and not wrapped: 70000 would
// turn into port 4464 by the cast alone. 0 passes, and a bind to port 0 lets the system choose;
// the "open" line therefore prints the sockets' port and not the option.
std::optional<std::uint16_t> port_option(const cxxopts::ParseResult& options, const char* name) {
  const int value = options[name].as<int>();
  if (value < 0 || value > 65535) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

/// The options of a game that plays; none (the fault printed) when they
/// don't hold.
std::optional<pvr::online_tool::PlayOptions> play_options(const cxxopts::ParseResult& options) {
  // Shared by host --players and join. --players, --rounds, --quit-after and --seed have default
  // values, so they can be read without asking whether they were given; --game-dir has none and is
  // asked for first.
  pvr::online_tool::PlayOptions play;
  if (options.count("game-dir") == 0) {
    std::fprintf(stderr, "pvr-online: playing needs --game-dir\n");
    return std::nullopt;
  }
  play.game_folder = options["game-dir"].as<std::string>();
  const int players = options["players"].as<int>();
  const int rounds = options["rounds"].as<int>();
  const int quit_after = options["quit-after"].as<int>();
  // Checked while still signed: after the casts below, a --rounds of -1 would be 4,294,967,295
  // rounds.
  if (players < 1 || players > 12 || rounds < 1 || quit_after < 0) {
    std::fprintf(stderr, "pvr-online: --players needs 1 to 12, --rounds 1 or more, --quit-after 0 or more\n");
    return std::nullopt;
  }
  play.players = static_cast<std::size_t>(players);
  play.rounds = static_cast<std::uint32_t>(rounds);
  // Has an effect for join alone: host_and_play gives its own round player a 0 in place of it.
  play.quit_after = static_cast<std::size_t>(quit_after);
  play.seed = options["seed"].as<int>();
  // Left unset when --map isn't given, and the host then keeps the map drawn from the seed.
  if (options.count("map") > 0) play.map_file = options["map"].as<std::string>();
  return play;
}

// Turns the command line into HostingOptions, then goes one of two ways: with --players it hands
// them to host_and_play, without it keeps a lobby open until a stop signal. Option faults return 2
// before a socket is opened.
int host(const cxxopts::ParseResult& options) {
  HostingOptions hosting;
  hosting.player_name = options["name"].as<std::string>();
  if (hosting.player_name.empty()) hosting.player_name = "Host";
  // The fallback uses the player's name after its own fallback, so with neither option given the
  // game is called "Host's game".
  hosting.game_name = options.count("game-name") > 0 ? options["game-name"].as<std::string>() : hosting.player_name + "'s game";
  const auto bind = pvr::network::read_ipv4(options["bind"].as<std::string>());
  const auto game_port = port_option(options, "game-port");
  const auto lan_port = port_option(options, "lan-port");
  if (!bind || !game_port || !lan_port) {
    std::fprintf(stderr, "pvr-online: --bind needs A.B.C.D and the ports 0 to 65,535\n");
    return 2;
  }
  hosting.game_endpoint = {*bind, *game_port};
  hosting.settings.name = hosting.player_name;
  hosting.settings.extension_source = pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
  if (options.count("password") > 0) hosting.settings.password = options["password"].as<std::string>();
  // --room chooses between the two kinds of hosting: with it the game gets a WormNET listing,
  // without it the local-network answers. One of the two is set, not both.
  if (options.count("room") > 0) {
    const auto server = host_and_port(options["wormnet"].as<std::string>(), kDefaultWormnetPort);
    if (!server) {
      std::fprintf(stderr, "pvr-online: --wormnet needs HOST or HOST:PORT\n");
      return 2;
    }
    WormnetListing listing;
    listing.server_host = server->first;
    listing.server_port = server->second;
    listing.room = options["room"].as<std::string>();
    // The proxy goes before --address: when both are given, --address isn't read.
    if (options.count("wormnat") > 0) {
      const auto proxy = host_and_port(options["wormnat"].as<std::string>(), 9301);
      if (!proxy) {
        std::fprintf(stderr, "pvr-online: --wormnat needs HOST or HOST:PORT\n");
        return 2;
      }
      listing.proxy = ProxyServer{proxy->first, proxy->second};
    } else if (options.count("address") > 0) {
      listing.own_address = options["address"].as<std::string>();
    }
    hosting.listing = std::move(listing);
  } else {
    // The fallback is the limited broadcast address, which reaches the hosts of the local network
    // without knowing its range. It passes through the same parsing as a given text.
    const std::string text = options.count("broadcast") > 0 ? options["broadcast"].as<std::string>() : "255.255.255.255:17012";
    const auto broadcast = host_and_port(text, 17012);
    const auto address = broadcast ? pvr::network::read_ipv4(broadcast->first) : std::nullopt;
    if (!address) {
      std::fprintf(stderr, "pvr-online: --broadcast needs A.B.C.D:PORT\n");
      return 2;
    }
    // Falls back to --bind only when --lan-bind is absent. A --lan-bind that can't be read gives
    // none and ends in the error below, so a typing error doesn't quietly bind elsewhere.
    const auto lan_bind = options.count("lan-bind") > 0 ? pvr::network::read_ipv4(options["lan-bind"].as<std::string>()) : bind;
    if (!lan_bind) {
      std::fprintf(stderr, "pvr-online: --lan-bind needs A.B.C.D\n");
      return 2;
    }
    hosting.lan = LanAnswerConfig{{*lan_bind, *lan_port}, {*address, broadcast->second}, 1};
  }

  // Installed before the lobby opens, so a signal that comes during the opening still leads
  // through the closing below and doesn't kill the process.
  std::signal(SIGTERM, request_stop);
  std::signal(SIGINT, request_stop);
  // --players has a default value of 1, but count() is above 0 only when it was written on the
  // command line. That makes the option the switch to playing, while join can still read its
  // default.
  if (options.count("players") > 0) {
    const auto play = play_options(options);
    if (!play) return 2;
    return pvr::online_tool::host_and_play(std::move(hosting), *play, stop_requested);
  }
  // Declared before the lobby that is given it, so it is destroyed after the lobby.
  NoSchemes schemes;
  HostedLobby lobby(std::move(hosting), schemes, clock_ms());
  // Set once players can join; it keeps the "open" line from being printed twice and decides the
  // exit code.
  bool announced = false;
  std::size_t guests = 0;
  while (stop_requested == 0) {
    lobby.tick(clock_ms());
    const HostSockets& sockets = lobby.sockets();
    // A failure leaves the loop but not the function: the closing loop below still runs, and
    // "closed" is printed after the reason.
    if (sockets.state() == OpeningState::failed) {
      fmt::print("failed: {}{}{}\n", failure_text(sockets.reason()), sockets.failure_text().empty() ? "" : ": ",
                 sockets.failure_text());
      std::fflush(stdout);
      lobby.close();
      break;
    }
    // lobby.host() is null until the game is open, so a non-null pointer is the sign that players
    // can join.
    if (!announced && lobby.host() != nullptr) {
      announced = true;
      const auto lan = sockets.lan_endpoint();
      // A game id of "extern" is left out of the line; any other id is printed for those who look
      // the game up.
      fmt::print("open: game port {}{}{}{}\n", sockets.port(), lan ? " lan port " : "",
                 lan ? std::to_string(lan->port) : "", sockets.game_id() == "extern" ? "" : fmt::format(" id {}", sockets.game_id()));
      // Standard output to a pipe is buffered in blocks, so without the flush a program waiting
      // for this line wouldn't see it while the host runs.
      std::fflush(stdout);
    }
    if (const auto* host = lobby.host()) {
      std::size_t present = 0;
      for (const auto& player : host->players()) present += player.present() ? 1 : 0;
      // The count takes in the host's own place, so 3 present are 2 guests; the unsigned
      // subtraction relies on that place being taken. `guests` starts at 0, so nothing is printed
      // until someone has joined.
      if (present - 1 != guests) {
        guests = present - 1;
        fmt::print("players: {}\n", guests);
        std::fflush(stdout);
      }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  const bool opened = announced;
  lobby.close();
  // close() only begins the closing. The ticks carry it on until closed() holds, and
  // stop_requested isn't looked at here, so WormNET can be told even when a signal ended the loop
  // above.
  while (!lobby.closed()) {
    lobby.tick(clock_ms());
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  fmt::print("closed\n");
  return opened ? 0 : 1;
}

// Reads one way of finding the game into FindOptions, the details of the player into a
// JoinRequest, and hands both to join_and_play. When several ways are given, --find-lan goes
// before --room, and --room before --connect.
int join(const cxxopts::ParseResult& options) {
  pvr::online_tool::FindOptions find;
  const auto play = play_options(options);
  if (!play) return 2;
  if (options.count("find-lan") > 0) {
    const auto broadcast = host_and_port(options["find-lan"].as<std::string>(), 17012);
    const auto address = broadcast ? pvr::network::read_ipv4(broadcast->first) : std::nullopt;
    if (!address) {
      std::fprintf(stderr, "pvr-online: --find-lan needs A.B.C.D:PORT\n");
      return 2;
    }
    find.way = pvr::online_tool::FindOptions::Way::lan;
    find.broadcast = {*address, broadcast->second};
  } else if (options.count("room") > 0) {
    const auto server = host_and_port(options["wormnet"].as<std::string>(), kDefaultWormnetPort);
    if (!server) {
      std::fprintf(stderr, "pvr-online: --wormnet needs HOST or HOST:PORT\n");
      return 2;
    }
    find.way = pvr::online_tool::FindOptions::Way::room;
    find.room = options["room"].as<std::string>();
    find.list.wormnet_host = server->first;
    find.list.wormnet_port = server->second;
    // The name goes to the list as given, even empty; the fallback "Guest" further down is for the
    // game joined.
    find.list.nick = options["name"].as<std::string>();
    find.list.find_lan_games = false;
  } else if (options.count("connect") > 0) {
    // No read_ipv4 here, unlike for --find-lan: the address stays text, so a host name passes.
    // Port 17011 is also the default of --game-port, so a host on default ports can be joined by
    // its address alone.
    const auto where = host_and_port(options["connect"].as<std::string>(), 17011);
    if (!where) {
      std::fprintf(stderr, "pvr-online: --connect needs HOST:PORT\n");
      return 2;
    }
    // `way` isn't set in this branch and keeps the value FindOptions starts with.
    find.address = where->first;
    find.port = where->second;
  } else {
    std::fprintf(stderr, "pvr-online: join needs --find-lan, --room or --connect\n");
    return 2;
  }
  // Left empty when not given, and the search then takes the first game it meets.
  if (options.count("game-name") > 0) find.game_name = options["game-name"].as<std::string>();
  find.wait_ms = options["find-wait"].as<int>();

  JoinRequest request;
  request.nick = options["name"].as<std::string>();
  if (request.nick.empty()) request.nick = "Guest";
  if (options.count("password") > 0) request.password = options["password"].as<std::string>();
  request.extension_source = pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
  // Taken from the running clock, so it differs from one start to the next; the cast keeps the low
  // 32 bits. The name is qualified because this file has a clock_ms of its own.
  request.seed = static_cast<std::uint32_t>(pvr::online_tool::clock_ms());

  std::signal(SIGTERM, request_stop);
  std::signal(SIGINT, request_stop);
  return pvr::online_tool::join_and_play(find, std::move(request), *play, stop_requested);
}

}  // namespace

// One set of options serves all three commands, and each command reads those it needs. The
// commands return the exit code themselves; cxxopts' exceptions, from the parsing or from a
// command's reading of an option, end in 2.
int main(int argc, char** argv) {
  cxxopts::Options options("pvr-online", "Lists, hosts and joins online games");
  // An option with a default value can be read with as<>() at once. One without, such as --room or
  // --password, has to be asked for with count() first, since reading it when absent throws.
  options.add_options()("command", "list, host or join", cxxopts::value<std::string>())(
      "wormnet", "WormNET's server", cxxopts::value<std::string>()->default_value(std::string(kDefaultWormnetHost)),
      "HOST[:PORT]")("broadcast", "where local-network queries go", cxxopts::value<std::string>(), "A.B.C.D:PORT")(
      "name", "the player's name, made into the nick", cxxopts::value<std::string>()->default_value(""))(
      "lan-wait", "how long local games are listened for, in ms", cxxopts::value<int>()->default_value("2000"))(
      "bind", "the address the hosted game's sockets bind to", cxxopts::value<std::string>()->default_value("0.0.0.0"),
      "A.B.C.D")("game-port", "the hosted game's TCP port", cxxopts::value<int>()->default_value("17011"))(
      "lan-port", "the hosted game's local-network port", cxxopts::value<int>()->default_value("17012"))(
      "game-name", "the hosted game's name", cxxopts::value<std::string>())(
      "password", "the hosted game's password", cxxopts::value<std::string>())(
      "room", "host in this WormNET room", cxxopts::value<std::string>())(
      "address", "the own address the room lists", cxxopts::value<std::string>())(
      "wormnat", "the WormNAT2 proxy to host through", cxxopts::value<std::string>(), "HOST[:PORT]")(
      "lan", "host on the local network (without --room, the default)")(
      "lan-bind", "the address the local-network responder binds to (--bind unless given)", cxxopts::value<std::string>(),
      "A.B.C.D")("players", "play: the players to wait for before starting", cxxopts::value<int>()->default_value("1"))(
      "game-dir", "the game folder the rounds are played with", cxxopts::value<std::string>(), "DIR")(
      "rounds", "the rounds to play", cxxopts::value<int>()->default_value("1"))(
      "seed", "the first round's start value", cxxopts::value<int>()->default_value("44"))(
      "map", "play: the hosted game's own map file, in place of the map drawn from the seed",
      cxxopts::value<std::string>(), "FILE")(
      "quit-after", "a guest quits each round after this many sync points (0: never)",
      cxxopts::value<int>()->default_value("1"))(
      "find-lan", "join the first game the local network announces", cxxopts::value<std::string>(), "A.B.C.D:PORT")(
      "connect", "join the game at this address", cxxopts::value<std::string>(), "HOST:PORT")(
      "find-wait", "how long the game to join is looked for, in ms", cxxopts::value<int>()->default_value("30000"))(
      "h,help", "this help");
  // Makes "pvr-online list" mean the same as "--command list".
  options.parse_positional({"command"});
  options.positional_help("list|host|join");
  try {
    const auto parsed = options.parse(argc, argv);
    // Comes before the command is looked at, so that --help works without one.
    if (parsed.count("help") > 0) {
      fmt::print("{}", options.help());
      return 0;
    }
    // With no command the text is empty, matches none of the three names and ends in the message
    // below.
    const std::string command = parsed.count("command") > 0 ? parsed["command"].as<std::string>() : "";
    if (command == "host") return host(parsed);
    if (command == "join") return join(parsed);
    if (command != "list") {
      std::fprintf(stderr, "pvr-online: the commands are \"list\", \"host\" and \"join\"\n%s", options.help().c_str());
      return 2;
    }
    return list(parsed);
  } catch (const cxxopts::exceptions::exception& error) {
    std::fprintf(stderr, "pvr-online: %s\n", error.what());
    return 2;
  }
}
