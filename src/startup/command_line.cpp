/// @file command_line.cpp The option set and the checks made on what the
/// command-line library gives back.
#include "startup/command_line.h"

#include <cxxopts.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "filesystem/text.h"

namespace pvr::startup {

namespace {

// Declares the options once for two users: parse_command_line reads the arguments against them and
// help_text lists them. Parsing stops at the first problem, and whether the library or a check
// here refuses, command_line_error shapes the message. Server options pass through split_host_port
// before they reach the CommandLine.
cxxopts::Options option_set() {
  cxxopts::Options options("pellivar", "");
  options.add_options()
      ("game-dir", "The game's folder, for this run", cxxopts::value<std::string>(), "DIR")
      ("wormnet", "WormNET's server, for this run", cxxopts::value<std::string>(), "HOST[:PORT]")
      ("wormnat", "The WormNAT2 proxy, for this run", cxxopts::value<std::string>(), "HOST[:PORT]")
      ("version", "Print the version and stop", cxxopts::value<bool>())
      ("help", "Print this help and stop", cxxopts::value<bool>())
      ("replay", "A recorded match to play", cxxopts::value<std::string>(), "FILE.WAgame");
  // Lets a bare argument stand for --replay, so a recording can be named without the option.
  options.parse_positional({"replay"});
  return options;
}

}  // namespace

std::string help_text() {
  const auto options = option_set().group_help("").options;
  std::vector<std::string> names;
  // The first pass finds the widest name, so that the second can pad each name to it and line up
  // the descriptions.
  std::size_t width = 0;
  for (const auto& option : options) {
    std::string name = "--" + option.l.front();
    // Switches take no argument, so only the other options show one.
    if (!option.is_boolean) name += " " + option.arg_help;
    width = std::max(width, name.size());
    names.push_back(std::move(name));
  }
  std::string text = fmt::format("usage: {}\n", kUsage);
  for (std::size_t i = 0; i < options.size(); ++i) {
    text += fmt::format("  {:<{}}  {}\n", names[i], width, options[i].desc);
  }
  return text;
}

std::string command_line_error(std::string_view message) {
  return fmt::format("{}; the command line is {}", message, kUsage);
}

std::optional<ServerAddress> split_host_port(std::string_view text) {
  const auto colon = text.find(':');
  // Without a colon, find gives npos and substr takes the whole text as the host.
  ServerAddress address{std::string(text.substr(0, colon)), std::nullopt};
  if (address.host.empty()) return std::nullopt;
  if (colon == std::string_view::npos) return address;
  // Only the first colon splits, so "a:80:1" leaves "80:1", which fails at its second colon.
  const auto digits = text.substr(colon + 1);
  if (digits.empty()) return std::nullopt;
  // Wider than the port itself: the largest value before the range check is 65535 * 10 + 9 =
  // 655359, which fits.
  std::uint32_t port = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    port = port * 10 + static_cast<std::uint32_t>(c - '0');
    // Caught digit by digit, so a long run of digits can't wrap around.
    if (port > 65535) return std::nullopt;
  }
  // Zero passes the digit and range checks, so "host:0" has to be refused here.
  if (port == 0) return std::nullopt;
  address.port = static_cast<std::uint16_t>(port);
  return address;
}

std::expected<CommandLine, std::string> parse_command_line(int argc, const char* const* argv) {
  auto options = option_set();
  CommandLine line;
  try {
    const auto result = options.parse(argc, argv);
    // Arguments that no option took are an error, and only the first is named.
    if (!result.unmatched().empty()) {
      return std::unexpected(command_line_error(fmt::format("unknown argument {}", result.unmatched().front())));
    }
    // A bool option defaults to false in cxxopts, so it can be read without a count; reading a
    // string option that wasn't given would throw.
    line.version = result["version"].as<bool>();
    line.help = result["help"].as<bool>();

    // Repeats are refused instead of letting one value silently win over another.
    if (result.count("game-dir") > 1) {
      return std::unexpected(command_line_error(fmt::format("--{} can be given once", "game-dir")));
    }
    if (result.count("game-dir") == 1) {
      const auto& folder = result["game-dir"].as<std::string>();
      if (folder.empty()) return std::unexpected(command_line_error(fmt::format("--{} needs a folder", "game-dir")));
      line.game_dir = pvr::filesystem::path_from_utf8(folder);
    }

    for (const char* name : {"wormnet", "wormnat"}) {
      if (result.count(name) > 1) {
        return std::unexpected(command_line_error(fmt::format("--{} can be given once", name)));
      }
      if (result.count(name) == 1) {
        // An empty text also gives none here, so it gets the same message as a bad port.
        auto address = split_host_port(result[name].as<std::string>());
        if (!address) {
          return std::unexpected(command_line_error(fmt::format("--{} needs a host, or a host and a port", name)));
        }
        (std::string_view(name) == "wormnet" ? line.wormnet : line.wormnat) = std::move(*address);
      }
    }

    if (result.count("replay") > 1) return std::unexpected(command_line_error("one file at a time"));
    if (result.count("replay") == 1) line.replay = pvr::filesystem::path_from_utf8(result["replay"].as<std::string>());
  } catch (const cxxopts::exceptions::exception& refused) {
    // The library's exceptions end here, so its refusals reach the caller as an ordinary error
    // text.
    return std::unexpected(command_line_error(refused.what()));
  }
  return line;
}

}  // namespace pvr::startup
