/// @file main.cpp The program's whole life on the main thread: command line,
/// log, settings, game folder, servers, the recording to play, the
/// application and its main loop, in that fixed order.
#define SDL_MAIN_HANDLED
#include <SDL3/SDL.h>
#include <SDL3/SDL_main.h>
#include <spdlog/cfg/helpers.h>
#include <spdlog/spdlog.h>

#include <cstdio>
#include <cstdlib>

#include "app/app.h"
#include "filesystem/text.h"
#include "network/name_lookup.h"
#include "sdl/basics.h"
#include "sdl/child_processes.h"
#include "standin/standin_folder.h"
#include "startup/settings/app_start.h"
#include "startup/command_line.h"
#include "startup/game_folder_checks.h"
#include "startup/log_files.h"
#include "startup/main_loop.h"
#include "startup/settings/settings_file.h"
#include "startup/start_up.h"
#include "startup/version.h"

namespace {

using namespace pvr::startup;
using pvr::filesystem::utf8_of_path;

int run(int argc, char** argv) {
  set_aside_empty_data_home();
  const auto version = version_text(version_info());
  const auto line = parse_command_line(argc, argv);
  if (line && line->help) {
    std::fputs(help_text().c_str(), stdout);
    return 0;
  }
  if (line && line->version) {
    std::printf("pellivar %s\n", version.c_str());
    return 0;
  }

  const auto preferences = pvr::sdl::pref_folder("tandrel", "pellivar");
  if (preferences) {
    if (auto log = open_log_files(*preferences)) {
      spdlog::info("log file {}", utf8_of_path(*log));
    } else {
      spdlog::warn("no log file: {}", log.error());
    }
  } else {
    spdlog::warn("no user folder: {}", preferences.error());
  }
  spdlog::info("{} {}", kProductName, version);
  if (const char* levels = std::getenv("SPDLOG_LEVEL"); levels != nullptr && *levels != '\0') {
    spdlog::cfg::helpers::load_levels(levels);
  }
  pvr::sdl::route_sdl_log();
  if (auto metadata = pvr::sdl::set_app_metadata(kProductName, version); !metadata) {
    spdlog::warn("SDL doesn't know the app's version: {}", metadata.error());
  }

  Settings settings;
  std::optional<std::filesystem::path> settings_path;
  if (preferences) {
    settings_path = *preferences / "settings.toml";
    spdlog::info("settings file {}", utf8_of_path(*settings_path));
    auto read = read_settings_file(*settings_path);
    settings = std::move(read.settings);
    // A file that didn't read is told before the window opens; when it
    // couldn't be moved aside, nothing is saved over it.
    if (read.notice) pvr::sdl::show_warning_box(kProductName, *read.notice);
    if (!read.may_save) settings_path.reset();
  }

  if (!line) return report_fatal(line.error());

  std::filesystem::path game_folder;
  std::optional<std::optional<std::filesystem::path>> steam_search;
  if (line->game_dir) {
    game_folder = *line->game_dir;
  } else {
    game_folder = settings.game_folder;
    if (!is_game_folder(game_folder)) steam_search = find_game_in_steam();
  }
  if (!game_folder.empty()) {
    spdlog::info("game folder {}", utf8_of_path(game_folder));
    if (!is_game_folder(game_folder)) spdlog::warn("the game folder has no {}", "DATA\\Gfx\\Gfx.dir");
    if (pvr::standin::is_standin_folder(game_folder))
      spdlog::info("the game folder is stand-in data ({}): the program's own art, not the game's", pvr::standin::kMarkerFile);
  } else {
    spdlog::info("no game folder");
  }

  const ServerAddress wormnet = line->wormnet.value_or(ServerAddress{std::string(kDefaultWormnetHost), std::nullopt});
  const ServerAddress wormnat = line->wormnat.value_or(ServerAddress{std::string(kDefaultWormnatHost), std::nullopt});
  log_servers(wormnet, wormnat);

  JoinListConfig join_list;
  join_list.wormnet_host = wormnet.host;
  join_list.wormnet_port = wormnet.port.value_or(kDefaultWormnetPort);

  NetworkConfig network;
  network.wormnet_host = wormnet.host;
  network.wormnet_port = wormnet.port.value_or(kDefaultWormnetPort);
  network.wormnat_host = wormnat.host;
  network.wormnat_port = wormnat.port.value_or(kDefaultWormnatPort);
  network.host_lookup = std::make_shared<pvr::network::NameLookup>(pvr::network::host_name());

  auto replay = load_command_line_replay(line->replay, game_folder, settings.bindings);

  AppStart start{settings,          game_folder,          false, std::move(replay), std::move(steam_search),
                 std::move(join_list), std::move(network), {}, version, std::string(version_info().version)};
  auto app = pvr::app::App::create(std::move(start));
  if (!app) return report_fatal(app.error());

  const LoopClocks clocks{&pvr::sdl::ticks_ms, &pvr::sdl::ticks_ns, &pvr::sdl::sleep_until};
  const LoopServices services{[&] {
                                if (settings_path) app->settings_saved(app->settings().save(*settings_path));
                              },
                              &report_fatal, [] { spdlog::info("stopped"); }};
  return run_main_loop(*app, clocks, services);
}

}  // namespace

int main(int argc, char** argv) {
  // A folder dialog or a box that SDL shows through a process of its own
  // doesn't stay once the program has ended.
  pvr::sdl::end_child_processes_at_exit();
  // SDL's application runner calls the program's main. On Linux it gets the
  // arguments as they came, since it would not gather them itself.
  return SDL_RunApp(argc, argv, run, nullptr);
}
