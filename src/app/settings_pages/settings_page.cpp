/// @file settings_page.cpp The settings sections' fields, the title line and
/// the settings actions' readers.
#include "app/settings_pages/settings_page.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>
#include <utility>

#include "app/settings_pages/controls_section.h"
#include "filesystem/text.h"
#include "startup/settings/folder_checks.h"
#include "wormnet/irc_lines.h"

namespace pvr::app {

namespace {

using startup::Settings;
using startup::UiScale;

constexpr std::array<UiScale, 6> kScales{UiScale::automatic, UiScale::x1, UiScale::x1_5,
                                          UiScale::x2,        UiScale::x2_5, UiScale::x3};

std::string scale_action(UiScale scale) { return fmt::format("{}{}", kUiScaleAction, startup::ui_scale_name(scale)); }
std::string detail_action(std::int32_t detail) { return fmt::format("{}detail:{}", kMatchLookAction, detail); }
std::string decimal(std::int32_t value) { return fmt::format("{}", value); }

void set_all(rmlui::UI& ui, std::string_view model, const rmlui::ModelContents& fields, std::string_view failure) {
  for (const auto& [name, value] : fields) {
    if (auto set = ui.set_model_value(model, name, value); !set) spdlog::error(fmt::runtime(failure), name, set.error());
  }
}

/// An optional '-' and one or more digits filling the text, in 32 bits.
std::optional<std::int32_t> parse_number(std::string_view text) {
  const std::string_view digits = text.starts_with('-') ? text.substr(1) : text;
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; })) return std::nullopt;
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<std::string_view> rest_after(std::string_view action, std::string_view prefix) {
  if (!action.starts_with(prefix)) return std::nullopt;
  return action.substr(prefix.size());
}

// The renderer choices: "cpu", then the drivers this program can draw with.
bool is_choice_driver(std::string_view driver) {
  return driver == "vulkan" || driver == "direct3d12" || driver == "metal";
}

std::string driver_display_name(std::string_view driver) {
  if (driver == "vulkan") return "Vulkan";
  if (driver == "direct3d12") return "DX12";
  if (driver == "metal") return "Metal";
  return std::string(driver);
}

std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

/// The before, after and cyclic next of the item in use; all empty when it
/// isn't listed, but for next, which is then the first item.
struct Steps {
  std::string less;
  std::string more;
  std::string next;
};
Steps steps_of(std::span<const std::string> items, std::string_view in_use, std::string_view prefix,
               bool next_alone) {
  Steps steps;
  const auto found = std::ranges::find(items, in_use);
  const auto with = [prefix](const std::string& item) { return fmt::format("{}{}", prefix, item); };
  if (found == items.end()) {
    if (!items.empty() && (next_alone || items.size() > 1)) steps.next = with(items.front());
    return steps;
  }
  const auto at = static_cast<std::size_t>(found - items.begin());
  if (at > 0) steps.less = with(items[at - 1]);
  if (at + 1 < items.size()) steps.more = with(items[at + 1]);
  if (items.size() > 1 || next_alone) steps.next = with(items[(at + 1) % items.size()]);
  return steps;
}

}  // namespace

game::MatchLook match_look_of(const Settings& settings) {
  game::MatchLook look;
  look.detail = settings.detail;
  look.see_through_tags = settings.see_through_tags ? 1 : 0;
  look.precise_clocks = settings.replay_info ? 1 : 0;
  look.energy_bars = settings.energy_bars ? 1 : 0;
  look.drop_shadow = settings.drop_shadow ? 1 : 0;
  return look;
}

void set_match_look(Settings& settings, const game::MatchLook& look) {
  settings.detail = look.detail;
  settings.see_through_tags = look.see_through_tags != 0;
  settings.replay_info = look.precise_clocks != 0;
  settings.energy_bars = look.energy_bars != 0;
  settings.drop_shadow = look.drop_shadow != 0;
}

std::expected<void, std::string> add_sections_model(rmlui::UI& ui) {
  return ui.add_model(kTitleLineModel, settings_title_fields(MenuPage::game));
}

rmlui::ModelContents settings_title_fields(MenuPage page) {
  struct Entry {
    MenuPage page;
    std::string_view title;
    std::string_view action;
  };
  static constexpr std::array<Entry, 5> kEntries{{
      {MenuPage::settings_general, "GENERAL", "section:general"},
      {MenuPage::settings_display, "DISPLAY", "section:display"},
      {MenuPage::settings_match, "MATCH", "section:match"},
      {MenuPage::settings_sound, "SOUND", "section:sound"},
      {MenuPage::settings_controls, "CONTROLS", "section:controls"},
  }};
  std::vector<rmlui::ModelRow> rows;
  const auto pages = sections_of(tab_of(page));
  if (pages.size() > 1) {
    for (const MenuPage shown : pages) {
      const auto entry = std::ranges::find(kEntries, shown, &Entry::page);
      if (entry == kEntries.end()) continue;
      rows.push_back({{"title", std::string(entry->title)},
                      {"action", std::string(entry->action)},
                      {"shown", shown == page}});
    }
  }
  const bool any = !rows.empty();
  return {{"sections", std::move(rows)}, {"has_sections", any}};
}

void show_settings_title(rmlui::UI& ui, MenuPage page) {
  set_all(ui, kTitleLineModel, settings_title_fields(page), "the title line can't show {}: {}");
}

std::expected<void, std::string> add_settings_model(rmlui::UI& ui, const Settings& settings) {
  rmlui::ModelContents fields = settings_fields(settings);
  fields.merge(screen_fields({}, ""));
  fields.merge(controls_fields(settings.bindings, std::nullopt));
  fields.merge(renderer_fields({}, "", settings));
  fields[std::string(kSettingsAbout)] = std::string();
  fields[std::string(kSettingsUiScaleNow)] = ui_scale_now_text(ui.scale());
  fields[std::string(kSettingsUiScaleCapped)] = ui_scale_capped_text(ui.scale(), settings.ui_scale);
  fields[std::string(kSettingsResetStep)] = std::string();
  fields[std::string(kSettingsUnreadSchemes)] = std::string();
  fields[std::string(kSettingsTypeFolder)] = false;
  return ui.add_model(kSettingsModel, std::move(fields));
}

rmlui::ModelContents settings_fields(const Settings& settings) {
  const std::string nick = wormnet::clean_nick(settings.player_name);
  const auto scale = static_cast<std::size_t>(settings.ui_scale);
  const bool automatic = settings.ui_scale == UiScale::automatic;
  const std::int32_t detail = settings.detail;
  return {
      // General.
      {"game_folder", filesystem::utf8_of_path(settings.game_folder)},
      {"has_game_folder", !settings.game_folder.empty()},
      {"game_missing", !settings.game_folder.empty() && !startup::is_game_folder(settings.game_folder)},
      {"player_name", settings.player_name},
      {"name_length", decimal(static_cast<std::int32_t>(startup::max_player_name))},
      {"wormnet_name", nick},
      {"wormnet_differs", nick != settings.player_name},
      // Display.
      {"fullscreen", settings.fullscreen},
      {"vsync", settings.vsync},
      {"modern_loading", settings.modern_loading},
      {"cpu_draws", settings.backend == startup::Backend::cpu},
      {"ui_scale", automatic ? std::string("AUTOMATIC") : std::string(startup::ui_scale_name(settings.ui_scale))},
      {"ui_scale_less", scale == 0 || scale >= kScales.size() ? std::string() : scale_action(kScales[scale - 1])},
      {"ui_scale_more", scale + 1 >= kScales.size() ? std::string() : scale_action(kScales[scale + 1])},
      {"ui_scale_next", scale_action(kScales[scale + 1 >= kScales.size() ? 0 : scale + 1])},
      // Match.
      {"detail", decimal(detail)},
      {"detail_less", detail <= 0 ? std::string() : detail_action(detail - 1)},
      {"detail_more", detail >= startup::max_detail ? std::string() : detail_action(detail + 1)},
      {"detail_next", detail_action(detail >= startup::max_detail ? 0 : detail + 1)},
      {"see_through_tags", settings.see_through_tags},
      {"replay_info", settings.replay_info},
      {"drop_shadow", settings.drop_shadow},
      // Sound.
      {"full_volume", decimal(startup::max_volume)},
      {"volume_step", decimal(startup::volume_step)},
      {"ui_audio", decimal(settings.ui_audio)},
      {"ui_music", decimal(settings.ui_music)},
      {"game_volume", decimal(settings.game_volume)},
      {"game_music", decimal(settings.game_music)},
      {"in_background", settings.in_background},
  };
}

void show_settings_sections(rmlui::UI& ui, const Settings& settings) {
  set_all(ui, kSettingsModel, settings_fields(settings), "the Settings sections can't show {}: {}");
}

rmlui::ModelContents screen_fields(std::span<const std::string> screens, std::string_view in_use) {
  // One screen, or none, leaves nothing to step to.
  Steps steps;
  if (screens.size() > 1) steps = steps_of(screens, in_use, kScreenAction, false);
  return {{"screen", std::string(in_use)},
          {"screen_less", steps.less},
          {"screen_more", steps.more},
          {"screen_next", steps.next}};
}

void show_display_choices(rmlui::UI& ui, std::span<const std::string> screens, std::string_view in_use) {
  set_all(ui, kSettingsModel, screen_fields(screens, in_use), "the Display section can't show {}: {}");
}

rmlui::ModelContents renderer_fields(std::span<const std::string> drivers, std::string_view in_use,
                                     const Settings& settings) {
  std::vector<std::string> choices{"cpu"};
  for (const std::string& driver : drivers) {
    if (is_choice_driver(driver)) choices.push_back(driver);
  }
  std::string current;
  if (settings.backend == startup::Backend::cpu) {
    current = "cpu";
  } else if (!settings.gpu_driver.empty()) {
    current = settings.gpu_driver;
  } else {
    current = std::string(in_use);
  }
  std::string title;
  if (current == "cpu") {
    title = "CPU";
  } else if (current.empty()) {
    title = "SDL";
  } else {
    title = upper(fmt::format("SDL {}", driver_display_name(current)));
  }
  const Steps steps = steps_of(choices, current, kRendererAction, true);
  return {{"renderer", title},
          {"renderer_less", steps.less},
          {"renderer_more", steps.more},
          {"renderer_next", steps.next},
          {"renderer_now", driver_display_name(in_use)},
          {"renderer_kept", driver_display_name(settings.gpu_driver)},
          {"renderer_restart", !settings.gpu_driver.empty() && settings.gpu_driver != in_use}};
}

void show_display_section(rmlui::UI& ui, std::span<const std::string> drivers, std::string_view in_use,
                          const Settings& settings) {
  set_all(ui, kSettingsModel, renderer_fields(drivers, in_use, settings), "the Display section can't show {}: {}");
}

std::string ui_scale_now_text(float scale) {
  std::string text = fmt::format("{:.2f}", scale);
  while (text.ends_with('0')) text.pop_back();
  if (text.ends_with('.')) text.pop_back();
  return text + "x";
}

std::string ui_scale_capped_text(float scale, startup::UiScale chosen) {
  const auto factor = startup::ui_scale_factor(chosen);
  if (!factor || scale >= static_cast<float>(*factor) - 0.001f) return {};
  // A fixed scale fits the pages' least size of 640 x 480 dp in the window.
  const auto width = static_cast<int>(std::lround(640.0 * *factor));
  const auto height = static_cast<int>(std::lround(480.0 * *factor));
  return fmt::format("{} needs a window of {} x {} or larger", startup::ui_scale_name(chosen), width, height);
}

void show_ui_scale_now(rmlui::UI& ui, startup::UiScale chosen) {
  if (auto set = ui.set_model_value(kSettingsModel, kSettingsUiScaleNow, ui_scale_now_text(ui.scale())); !set) {
    spdlog::error("the Display section can't show the scale in use: {}", set.error());
  }
  if (auto set = ui.set_model_value(kSettingsModel, kSettingsUiScaleCapped, ui_scale_capped_text(ui.scale(), chosen));
      !set) {
    spdlog::error("the Display section can't show why the scale is smaller: {}", set.error());
  }
}

void show_reset_step(rmlui::UI& ui, std::uint8_t step) {
  const std::string text = step == 1 ? "asked" : (step == 2 ? "done" : "");
  if (auto set = ui.set_model_value(kSettingsModel, kSettingsResetStep, text); !set) {
    spdlog::error("the General section can't show {}: {}", kSettingsResetStep, set.error());
  }
}

void show_unread_schemes(rmlui::UI& ui, const std::string& text) {
  if (auto set = ui.set_model_value(kSettingsModel, kSettingsUnreadSchemes, text); !set) {
    spdlog::error("the General section can't show why the built-in schemes don't read: {}", set.error());
  }
}

std::optional<bool> parse_on_off_action(std::string_view action, std::string_view prefix) {
  const auto rest = rest_after(action, prefix);
  if (rest == "on") return true;
  if (rest == "off") return false;
  return std::nullopt;
}

std::optional<SoundAction> parse_sound_action(std::string_view action) {
  static constexpr std::array<std::string_view, 4> kNames{"ui_audio", "ui_music", "game_volume", "game_music"};
  const auto rest = rest_after(action, kSoundAction);
  if (!rest) return std::nullopt;
  const auto colon = rest->find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  const auto name = std::ranges::find(kNames, rest->substr(0, colon));
  if (name == kNames.end()) return std::nullopt;
  const auto value = parse_number(rest->substr(colon + 1));
  if (!value) return std::nullopt;
  return SoundAction{static_cast<std::uint8_t>(name - kNames.begin()), *value};
}

std::optional<UiScale> parse_ui_scale_action(std::string_view action) {
  const auto rest = rest_after(action, kUiScaleAction);
  if (!rest) return std::nullopt;
  for (const UiScale scale : kScales) {
    if (*rest == startup::ui_scale_name(scale)) return scale;
  }
  return std::nullopt;
}

std::optional<std::string> parse_name_action(std::string_view action) {
  const auto rest = rest_after(action, kNameAction);
  if (!rest) return std::nullopt;
  return std::string(*rest);
}

std::optional<std::string> parse_folder_path_action(std::string_view action) {
  auto rest = rest_after(action, kFolderPathAction);
  if (!rest) return std::nullopt;
  std::string_view path = *rest;
  while (!path.empty() && (path.front() == ' ' || path.front() == '\t')) path.remove_prefix(1);
  while (!path.empty() && (path.back() == ' ' || path.back() == '\t')) path.remove_suffix(1);
  if (path.empty()) return std::nullopt;
  return std::string(path);
}

std::optional<std::string> typed_folder_problem(const std::filesystem::path& path) {
  if (!path.is_absolute()) return "type the folder's whole path, from the top folder down";
  std::error_code error;
  if (!std::filesystem::is_directory(path, error)) return "there is no folder of that path";
  return std::nullopt;
}

void show_type_folder(rmlui::UI& ui, bool shown) {
  if (auto set = ui.set_model_value(kSettingsModel, kSettingsTypeFolder, shown); !set) {
    spdlog::error("the General section can't show the folder's field: {}", set.error());
  }
}

std::optional<bool> parse_vsync_action(std::string_view action) { return parse_on_off_action(action, kVsyncAction); }

std::optional<bool> parse_modern_loading_action(std::string_view action) {
  return parse_on_off_action(action, kModernLoadingAction);
}

std::optional<RendererAction> parse_renderer_action(std::string_view action) {
  const auto rest = rest_after(action, kRendererAction);
  if (!rest || rest->empty()) return std::nullopt;
  if (*rest == "cpu") return RendererAction{startup::Backend::cpu, {}};
  return RendererAction{startup::Backend::sdl, std::string(*rest)};
}

std::optional<std::string> parse_screen_action(std::string_view action) {
  const auto rest = rest_after(action, kScreenAction);
  if (!rest || rest->empty()) return std::nullopt;
  return std::string(*rest);
}

std::optional<bool> parse_background_sound_action(std::string_view action) {
  return parse_on_off_action(action, kBackgroundSoundAction);
}

std::optional<game::MatchLook> parse_match_look_action(std::string_view action, const game::MatchLook& look) {
  const auto rest = rest_after(action, kMatchLookAction);
  if (!rest) return std::nullopt;
  game::MatchLook changed = look;
  if (auto detail = rest_after(*rest, "detail:")) {
    const auto value = parse_number(*detail);
    if (!value || *value < 0 || *value > startup::max_detail) return std::nullopt;
    changed.detail = *value;
    return changed;
  }
  const std::string prefix = std::string(kMatchLookAction);
  if (auto on = parse_on_off_action(action, prefix + "see-through-tags:")) {
    changed.see_through_tags = *on ? 1 : 0;
  } else if (auto info = parse_on_off_action(action, prefix + "replay-info:")) {
    changed.precise_clocks = *info ? 1 : 0;
  } else if (auto shadow = parse_on_off_action(action, prefix + "drop-shadow:")) {
    changed.drop_shadow = *shadow ? 1 : 0;
  } else {
    return std::nullopt;
  }
  return changed;
}

bool is_reset_action(std::string_view action) { return action == kResetAction; }

}  // namespace pvr::app
