/// @file main.cpp Prints the games to join: WormNET's rooms with their
/// topics and games, and the local network's games.
///   pvr-online list [--wormnet HOST[:PORT]] [--broadcast A.B.C.D:PORT] [--name NAME] [--lan-wait MS]
/// Exits 0 when WormNET's lists were read, 1 when they weren't, 2 on a bad
/// command line.
#include <fmt/format.h>

#include <chrono>
#include <cstdio>
#include <cxxopts.hpp>
#include <optional>
#include <string>
#include <thread>

#include "network/endpoint.h"
#include "wormnet/game_list.h"

namespace {

using namespace pvr::wormnet;

std::int64_t clock_ms() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

/// "HOST" or "HOST:PORT" with a port of 1 to 65,535.
std::optional<std::pair<std::string, std::uint16_t>> host_and_port(const std::string& text, std::uint16_t port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return text.empty() ? std::nullopt : std::optional(std::pair(text, port));
  const std::string digits = text.substr(colon + 1);
  if (colon == 0 || digits.empty() || digits.size() > 5 || digits.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const int value = std::stoi(digits);
  if (value < 1 || value > 65535) return std::nullopt;
  return std::pair(text.substr(0, colon), static_cast<std::uint16_t>(value));
}

std::string_view status_text(ListStatus status) {
  switch (status) {
    case ListStatus::connecting: return "connecting";
    case ListStatus::read: return "read";
    case ListStatus::unreachable: return "unreachable";
    case ListStatus::refused_with_words: return "refused";
    case ListStatus::nick_refused: return "nick refused";
    case ListStatus::refused: return "banned";
  }
  return "unknown";
}

void print_game(const GameRow& game, std::string_view indent) {
  fmt::print("{}game {} \"{}\" by {} at {}:{}{}{}\n", indent, game.game_id, game.name, game.host, game.address, game.port,
             game.password ? " [password]" : "", game.country.empty() ? "" : " [" + game.country + "]");
}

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
    const auto address = broadcast ? pvr::network::read_ipv4(broadcast->first) : std::nullopt;
    if (!address) {
      std::fprintf(stderr, "pvr-online: --broadcast needs A.B.C.D:PORT\n");
      return 2;
    }
    config.lan_broadcast = {*address, broadcast->second};
  } else {
    config.find_lan_games = false;
  }
  const std::int64_t lan_wait = options["lan-wait"].as<int>();

  GameList games(config);
  const std::int64_t start = clock_ms();
  for (;;) {
    const std::int64_t now = clock_ms();
    games.update(now);
    if (games.status() != ListStatus::connecting && (!config.find_lan_games || now - start >= lan_wait)) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  for (const RoomRow& room : games.rooms()) {
    fmt::print("room {} ({} users): {}\n", room.name, room.users, room.topic);
    for (const GameRow& game : room.games) print_game(game, "  ");
  }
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
  return status == ListStatus::read ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-online", "Prints the games to join");
  options.add_options()("command", "list", cxxopts::value<std::string>())(
      "wormnet", "WormNET's server", cxxopts::value<std::string>()->default_value(std::string(kDefaultWormnetHost)),
      "HOST[:PORT]")("broadcast", "where local-network queries go", cxxopts::value<std::string>(), "A.B.C.D:PORT")(
      "name", "the player's name, made into the nick", cxxopts::value<std::string>()->default_value(""))(
      "lan-wait", "how long local games are listened for, in ms", cxxopts::value<int>()->default_value("2000"))(
      "h,help", "this help");
  options.parse_positional({"command"});
  options.positional_help("list");
  try {
    const auto parsed = options.parse(argc, argv);
    if (parsed.count("help") > 0) {
      fmt::print("{}", options.help());
      return 0;
    }
    if (parsed.count("command") == 0 || parsed["command"].as<std::string>() != "list") {
      std::fprintf(stderr, "pvr-online: the one command is \"list\"\n%s", options.help().c_str());
      return 2;
    }
    return list(parsed);
  } catch (const cxxopts::exceptions::exception& error) {
    std::fprintf(stderr, "pvr-online: %s\n", error.what());
    return 2;
  }
}
