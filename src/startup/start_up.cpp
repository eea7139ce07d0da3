/// @file start_up.cpp Fatal errors and the servers' log line.
#include "startup/start_up.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <stdlib.h>

#include <cstdlib>

#include "assets/schemes/builtin_schemes.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"
#include "sdl/basics.h"
#include "startup/game_folder_checks.h"
#include "startup/settings/app_start.h"

namespace pvr::startup {

// Small steps around the program's start and its failures: cleaning one environment variable,
// reporting a fatal error, logging servers and loading a recording. Unsetting the variable changes
// the environment of the whole process, so it must run before other threads or later readers look
// at it. A recording needs a game folder first, then the schemes read from it, and only then the
// match.
void set_aside_empty_data_home() {
  if (const char* value = std::getenv("XDG_DATA_HOME"); value != nullptr && *value == '\0') unsetenv("XDG_DATA_HOME");
}

int report_fatal(const std::string& text) {
  // The text goes in as an argument, not as the format, so braces inside it are printed as they
  // are.
  spdlog::error("{}", text);
  pvr::sdl::show_error_box(kProductName, text);
  return 1;
}

std::string server_text(const ServerAddress& address, std::uint16_t default_port) {
  return fmt::format("{}:{}", address.host, address.port.value_or(default_port));
}

void log_servers(const ServerAddress& wormnet, const ServerAddress& wormnat) {
  spdlog::info("WormNET {}, WormNAT2 {}", server_text(wormnet, kDefaultWormnetPort),
               server_text(wormnat, kDefaultWormnatPort));
}

std::optional<pvr::game::Match> load_command_line_replay(const std::optional<std::filesystem::path>& recording,
                                                         const std::filesystem::path& game_folder,
                                                         const pvr::controls::ActionBindings& bindings) {
  // No recording was asked for, which is the normal case, so nothing is logged.
  if (!recording) return std::nullopt;
  const auto name = pvr::filesystem::utf8_of_path(*recording);
  if (game_folder.empty()) {
    spdlog::warn("{} isn't played: there's no game folder", name);
    return std::nullopt;
  }
  auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game_folder));
  if (!schemes) {
    spdlog::warn("{} isn't played: {}", name, builtin_schemes_error_text(schemes.error()));
    return std::nullopt;
  }
  auto match = pvr::game::Match::from_recording(*recording, game_folder, *schemes, bindings, {});
  if (!match) {
    spdlog::warn("{} isn't played: {}", name, match.error());
    return std::nullopt;
  }
  // The match lies inside the result object, so it has to be moved out explicitly into the
  // returned optional.
  return std::move(*match);
}

}  // namespace pvr::startup
