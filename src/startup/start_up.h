/// @file start_up.h The pieces of main's start-up that stand on their own:
/// the fatal-error report and the servers' log line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "controls/actions.h"
#include "game/match.h"
#include "startup/command_line.h"

namespace pvr::startup {

/// The product name: every error box's title and the application's name.
inline constexpr const char* kProductName = "PELLIVAR";

/// Unsets XDG_DATA_HOME when it is set but empty, as the XDG rules read such
/// a value, before SDL (which would put the preference folder at the root)
/// or the Steam search reads it.
void set_aside_empty_data_home();

/// Logs the text as an error, shows it in an error box titled "PELLIVAR"
/// where a display exists, and gives 1 for main to return.
int report_fatal(const std::string& text);
/// "host:port", the default port when the address has none.
std::string server_text(const ServerAddress& address, std::uint16_t default_port);
/// Logs "WormNET {}, WormNAT2 {}" with the two servers.
void log_servers(const ServerAddress& wormnet, const ServerAddress& wormnat);

/// The match of the recording named on the command line; none (with a
/// warning "{} isn't played: {}") when there's no game folder, its WA.exe
/// gives no built-in schemes, or the recording doesn't make a match.
std::optional<pvr::game::Match> load_command_line_replay(const std::optional<std::filesystem::path>& recording,
                                                         const std::filesystem::path& game_folder,
                                                         const pvr::controls::ActionBindings& bindings);

}  // namespace pvr::startup
