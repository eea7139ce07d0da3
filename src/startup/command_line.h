/// @file command_line.h The program's command line: a game folder, a WormNET
/// server and a WormNAT2 proxy for this run, the version and help switches
/// and one recording to play.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace pvr::startup {

/// A server named on the command line: a host and an optional port (1-65535).
struct ServerAddress {
  std::string host;
  std::optional<std::uint16_t> port;
  friend bool operator==(const ServerAddress&, const ServerAddress&) = default;
};

struct CommandLine {
  std::optional<std::filesystem::path> game_dir;
  std::optional<std::filesystem::path> replay;
  std::optional<ServerAddress> wormnet;
  std::optional<ServerAddress> wormnat;
  bool version = false;
  bool help = false;
};

/// The fixed usage text every command-line error carries.
inline constexpr std::string_view kUsage =
    "pellivar [--game-dir DIR] [--wormnet HOST[:PORT]] [--wormnat HOST[:PORT]] [FILE.WAgame], or pellivar --version";

/// Parses the arguments as main receives them; the error is one sentence
/// ending in the usage line.
std::expected<CommandLine, std::string> parse_command_line(int argc, const char* const* argv);
/// What --help prints: the usage line, then each option with its argument
/// and what it does, one a line.
std::string help_text();
/// "{message}; the command line is {usage}".
std::string command_line_error(std::string_view message);
/// "host" or "host:port" with a decimal port of 1 to 65535; none otherwise.
std::optional<ServerAddress> split_host_port(std::string_view text);

}  // namespace pvr::startup
