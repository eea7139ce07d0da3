/// @file app_start.h What main hands the application: the settings, the game
/// folder, the first screen's match, Steam's find, and the online servers.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/match.h"
#include "gpu/screen.h"
#include "network/endpoint.h"
#include "network/name_lookup.h"
#include "sdl/basics.h"
#include "sdl/events.h"
#include "sdl/folder_dialog.h"
#include "sdl/gpu.h"
#include "sound/menu_sound.h"
#include "startup/settings/settings.h"
#include "wormnet/join_list_config.h"

namespace pvr::startup {

/// The built-in servers, used when the command line names none. The public
/// servers' names are not built in: these are placeholders under the reserved
/// ".invalid" domain, which never resolves, and the player names the real
/// servers with --wormnet and --wormnat.
inline constexpr std::string_view kDefaultWormnetHost = pvr::wormnet::kDefaultWormnetHost;
inline constexpr std::string_view kDefaultWormnatHost = "wormnat.invalid";
inline constexpr std::uint16_t kDefaultWormnetPort = pvr::wormnet::kDefaultWormnetPort;
inline constexpr std::uint16_t kDefaultWormnatPort = 9301;

/// How hosted online games reach the outside world. Moved, never copied.
struct NetworkConfig {
  std::string wormnet_host;
  std::uint16_t wormnet_port = kDefaultWormnetPort;
  std::string wormnat_host;
  std::uint16_t wormnat_port = kDefaultWormnatPort;
  /// This computer's own addresses, resolving from start-up on.
  std::shared_ptr<pvr::network::NameLookup> host_lookup;
  pvr::network::Endpoint lan_endpoint{0, 17012};
  pvr::network::Endpoint lan_broadcast{0xFFFFFFFF, 17012};
  bool broadcast = true;
  pvr::network::Endpoint game_endpoint{0, 17011};

  NetworkConfig() = default;
  NetworkConfig(NetworkConfig&&) = default;
  NetworkConfig& operator=(NetworkConfig&&) = default;
  NetworkConfig(const NetworkConfig&) = delete;
  NetworkConfig& operator=(const NetworkConfig&) = delete;
};

/// Where the list of games to join comes from.
using JoinListConfig = pvr::wormnet::JoinListConfig;

/// What the application takes from the platform where a test puts its own:
/// each one left empty is the platform's.
struct AppSources {
  /// The folder the pages and fonts are read from; none: the program's own.
  std::optional<std::filesystem::path> base_folder;
  std::function<std::uint32_t()> random_bits;
  std::function<std::optional<pvr::sdl::MonthDay>()> today;
  /// The millisecond clock the application reckons its waits by.
  std::function<std::uint64_t()> ticks_ms;
  std::function<std::expected<pvr::sdl::GpuDevice, std::string>(const std::string& driver)> create_gpu_device;
  std::function<std::expected<void, std::string>(const pvr::sdl::GpuWindow& target, bool on)> set_vsync;
  /// The wait of a minimised window: the next event, until the deadline of
  /// the millisecond clock or without limit.
  std::function<std::optional<pvr::sdl::Event>(pvr::sdl::Gamepads& gamepads, std::optional<std::uint64_t> until_ms)>
      wait_event;
  std::function<bool(const pvr::sdl::Window& window)> is_minimised;
  /// Puts the window into fullscreen or takes it out.
  std::function<std::expected<void, std::string>(const pvr::sdl::Window& window, bool on)> set_fullscreen;
  /// Shows the folder dialog; its answer goes into the shared answers as the
  /// platform's dialog puts it.
  pvr::sdl::ShowFolderDialog show_folder_dialog = nullptr;
  /// The GPU drivers the Display section offers.
  std::function<std::vector<std::string>()> gpu_drivers;
  /// Makes the lens pass the modern look's entrances draw with.
  std::function<std::expected<pvr::gpu::LensPass, std::string>(SDL_GPUDevice* device, SDL_GPUTextureFormat format)>
      make_lens_pass;
  /// Plays one of the interface's short sounds in place of the audio output.
  std::function<void(pvr::sound::UiSound sound)> play_ui_sound;
};

/// Everything the application is created from.
struct AppStart {
  Settings settings;
  /// Empty when there is no game folder.
  std::filesystem::path game_folder;
  bool start_hidden = false;
  /// The recording named on the command line, made into a match.
  std::optional<pvr::game::Match> replay_match;
  /// Absent: Steam wasn't searched; present and empty: Steam has no copy;
  /// present with a path: offered to the player, not used by itself.
  std::optional<std::optional<std::filesystem::path>> steam_search;
  JoinListConfig join_list;
  NetworkConfig network;
  AppSources sources;
  /// The program's version as the pages show it: with the build's commit,
  /// and the version alone.
  std::string version_text;
  std::string version_number;
};

}  // namespace pvr::startup
