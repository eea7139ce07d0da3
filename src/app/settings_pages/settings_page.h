/// @file settings_page.h The settings pages' data model "settings" (the
/// General, Display, Match and Sound sections; the Controls section's fields
/// are controls_section.h's), the menu's title line "sections", and the
/// readers of the "settings:" page actions. Main thread only.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "app/menu_places/menu_place.h"
#include "game/world/match_world.h"
#include "rmlui/ui.h"
#include "startup/settings/settings.h"

namespace pvr::app {

inline constexpr std::string_view kSettingsModel = "settings";
/// The title line of the menu's pages (the scheme pages fill it too).
inline constexpr std::string_view kTitleLineModel = "sections";

// Fields the application reads or sets apart from the sections.
/// The page writes into it what its focused element is about.
inline constexpr std::string_view kSettingsAbout = "about";
inline constexpr std::string_view kSettingsResetStep = "reset_step";
inline constexpr std::string_view kSettingsUnreadSchemes = "unread_schemes";
inline constexpr std::string_view kSettingsUiScaleNow = "ui_scale_now";
/// True once the folder dialog couldn't open: the General and welcome pages
/// then show a field to type the folder's path in.
inline constexpr std::string_view kSettingsTypeFolder = "type_folder";
inline constexpr std::string_view kFolderPathId = "folder-path";
inline constexpr std::string_view kWelcomeFolderPathId = "welcome-folder-path";
inline constexpr std::string_view kSettingsUiScaleCapped = "ui_scale_capped";
/// The element id of the General section's reset button, and what the page
/// writes into `about` while it has the focus.
inline constexpr std::string_view kResetAbout = "reset";

// The action prefixes.
inline constexpr std::string_view kSoundAction = "settings:sound:";
inline constexpr std::string_view kUiScaleAction = "settings:ui-scale:";
inline constexpr std::string_view kNameAction = "settings:name:";
/// A folder's path typed in place of the folder dialog's answer.
inline constexpr std::string_view kFolderPathAction = "settings:folder-path:";
inline constexpr std::string_view kVsyncAction = "settings:vsync:";
inline constexpr std::string_view kModernLoadingAction = "settings:modern-loading:";
inline constexpr std::string_view kRendererAction = "settings:renderer:";
inline constexpr std::string_view kScreenAction = "settings:screen:";
inline constexpr std::string_view kBackgroundSoundAction = "settings:sound-in-background:";
inline constexpr std::string_view kMatchLookAction = "settings:match:";
inline constexpr std::string_view kResetAction = "settings:reset";

/// The settings' match look; the file's replay info is the look's precise
/// clocks.
game::MatchLook match_look_of(const startup::Settings& settings);
void set_match_look(startup::Settings& settings, const game::MatchLook& look);

// The title line.
/// Adds "sections" with the game tab's title line (no rows). Once at start-up.
std::expected<void, std::string> add_sections_model(rmlui::UI& ui);
/// The title line of the page's tab: the five settings sections on the
/// settings tab, no rows elsewhere.
rmlui::ModelContents settings_title_fields(MenuPage page);
/// Sets them ("the title line can't show {}: {}" for a field that fails).
void show_settings_title(rmlui::UI& ui, MenuPage page);

// The model "settings".
/// Adds "settings" with every field of every section (no screens, no GPU
/// drivers, nothing asked on the Controls section). Once at start-up.
std::expected<void, std::string> add_settings_model(rmlui::UI& ui, const startup::Settings& settings);
/// The fields of the settings record alone.
rmlui::ModelContents settings_fields(const startup::Settings& settings);
/// Sets every field of settings_fields ("the Settings sections can't show
/// {}: {}").
void show_settings_sections(rmlui::UI& ui, const startup::Settings& settings);
/// The screen choice and its steps.
rmlui::ModelContents screen_fields(std::span<const std::string> screens, std::string_view in_use);
void show_display_choices(rmlui::UI& ui, std::span<const std::string> screens, std::string_view in_use);
/// The seven renderer fields.
rmlui::ModelContents renderer_fields(std::span<const std::string> drivers, std::string_view in_use,
                                     const startup::Settings& settings);
void show_display_section(rmlui::UI& ui, std::span<const std::string> drivers, std::string_view in_use,
                          const startup::Settings& settings);
/// "1x", "1.5x", "1.25x": two decimals without trailing zeros and point.
std::string ui_scale_now_text(float scale);
/// Why the scale in use is below the chosen one: empty when it is the
/// chosen one (or the scale is automatic), else the least window that the
/// chosen scale needs, as "3x needs a window of 1920 x 1440 or larger".
std::string ui_scale_capped_text(float scale, startup::UiScale chosen);
/// Sets the scale in use and why it is below the chosen one.
void show_ui_scale_now(rmlui::UI& ui, startup::UiScale chosen);
/// 0 none, 1 asked, 2 done.
void show_reset_step(rmlui::UI& ui, std::uint8_t step);
void show_unread_schemes(rmlui::UI& ui, const std::string& text);

// The actions.
struct SoundAction {
  std::uint8_t volume = 0;  ///< 0 ui_audio, 1 ui_music, 2 game_volume, 3 game_music
  std::int32_t value = 0;
  friend bool operator==(const SoundAction&, const SoundAction&) = default;
};
/// Drawing on the CPU, or on the GPU with a driver name.
struct RendererAction {
  startup::Backend backend = startup::Backend::sdl;
  std::string driver;
  friend bool operator==(const RendererAction&, const RendererAction&) = default;
};

std::optional<SoundAction> parse_sound_action(std::string_view action);
std::optional<startup::UiScale> parse_ui_scale_action(std::string_view action);
std::optional<std::string> parse_name_action(std::string_view action);
/// The typed path (UTF-8) without the spaces around it; none for an empty one.
std::optional<std::string> parse_folder_path_action(std::string_view action);
/// Why a typed path can't be taken as a chosen folder: none when it names a
/// folder that is there, by its whole path.
std::optional<std::string> typed_folder_problem(const std::filesystem::path& path);
void show_type_folder(rmlui::UI& ui, bool shown);
std::optional<bool> parse_vsync_action(std::string_view action);
std::optional<bool> parse_modern_loading_action(std::string_view action);
std::optional<RendererAction> parse_renderer_action(std::string_view action);
std::optional<std::string> parse_screen_action(std::string_view action);
std::optional<bool> parse_background_sound_action(std::string_view action);
/// The look with the one field the action changes.
std::optional<game::MatchLook> parse_match_look_action(std::string_view action, const game::MatchLook& look);
bool is_reset_action(std::string_view action);
/// The rest after the prefix is exactly "on" or "off".
std::optional<bool> parse_on_off_action(std::string_view action, std::string_view prefix);

}  // namespace pvr::app
