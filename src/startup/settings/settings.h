/// @file settings.h The settings record: everything the player can set that
/// outlives a run.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "controls/actions.h"
#include "sdl/screen_choice.h"

namespace pvr::startup {

/// How frames are drawn: on the GPU device through the platform layer, or on
/// the CPU. The file names them "sdl" and "cpu".
enum class Backend : std::uint8_t { sdl = 0, cpu = 1 };

/// The interface's scale; automatic lets the interface choose.
enum class UiScale : std::uint8_t { automatic = 0, x1 = 1, x1_5 = 2, x2 = 3, x2_5 = 4, x3 = 5 };

/// "sdl" or "cpu".
std::string_view backend_name(Backend backend);
/// "automatic", "1x", "1.5x", "2x", "2.5x" or "3x".
std::string_view ui_scale_name(UiScale scale);
/// The fixed factor of a scale; none for automatic.
std::optional<double> ui_scale_factor(UiScale scale);

/// The window's width and height are kept within these.
inline constexpr std::int32_t min_window_size = 64;
inline constexpr std::int32_t max_window_size = 16384;
/// Volumes are percent in steps of 5.
inline constexpr std::int32_t max_volume = 100;
inline constexpr std::int32_t volume_step = 5;
inline constexpr std::int32_t max_detail = 5;
/// The longest player name, in code points.
inline constexpr std::size_t max_player_name = 15;

/// A plain value: copying copies every field, the 117 binding lists included.
struct Settings {
  std::int32_t width = 1280;
  std::int32_t height = 720;
  bool maximized = false;
  bool fullscreen = false;
  bool vsync = true;
  /// The screen the window opens on: its name (window.screen) and its
  /// monitor device path (window.screen_id), empty on Linux.
  pvr::sdl::ScreenChoice screen;
  Backend backend = Backend::sdl;
  /// The GPU driver to ask the platform for; empty lets it choose.
  std::string gpu_driver;
  /// Matches come and go with the menu's transitions (sdl back end only).
  bool modern_loading = true;
  std::int32_t ui_audio = 50;
  std::int32_t ui_music = 50;
  std::int32_t game_volume = 50;
  std::int32_t game_music = 75;
  /// Sound goes on while the window is not focused.
  bool in_background = false;
  UiScale ui_scale = UiScale::automatic;
  /// The outside game's folder; empty when none is chosen.
  std::filesystem::path game_folder;
  /// The player's name online, UTF-8, at most 15 code points.
  std::string player_name;
  /// Hosted online games go through the WormNAT2 proxy.
  bool wormnat2 = true;
  std::int32_t detail = 5;
  bool see_through_tags = false;
  bool replay_info = true;
  bool energy_bars = true;
  bool drop_shadow = true;
  pvr::controls::ActionBindings bindings = pvr::controls::default_bindings();

  /// The defaults, keeping what belongs to the player's machine and identity:
  /// the window's size and maximised state, the screen, the game folder, the
  /// player name and the WormNAT2 choice.
  Settings reset() const;

  /// Writes the whole record as "settings.toml" to a path. The file is
  /// replaced atomically: a failed write leaves the old file as it was.
  /// The error is "couldn't write the file: " and the system's message.
  std::expected<void, std::string> write(const std::filesystem::path& path) const;
  /// Writes and logs the outcome, which it gives so that the player can be
  /// told of a failure.
  std::expected<void, std::string> save(const std::filesystem::path& path) const;

  friend bool operator==(const Settings&, const Settings&) = default;
};

/// Cuts a UTF-8 text to its first max_player_name code points.
std::string cut_player_name(std::string_view name);

}  // namespace pvr::startup
