/// @file settings_file.cpp "settings.toml" read over the defaults and written
/// back whole, through toml++ (the one file that includes it).
#include "startup/settings/settings_file.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <new>
#include <span>
#include <sstream>
#include <system_error>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>
#include <toml++/toml.h>

#include "controls/binding_text.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"

namespace pvr::startup {
namespace {

namespace fs = std::filesystem;
using pvr::controls::Action;
using pvr::controls::ActionBindings;

// Turns "settings.toml" into a Settings record and back. Reading parses the file whole, then
// fetches each dotted key through a small typed reader that logs a problem and falls back, so one
// bad value costs only its own setting. A file that can't be read or parsed at all is refused
// instead: it is moved aside and the defaults stand. Writing builds a fresh document from the
// record and replaces the file in one step. The keys are spelled out once in settings_document and
// once in read_settings_file, and the two must agree.
constexpr std::array<std::string_view, 8> table_names{"window", "sound", "ui", "game",
                                                      "player", "hosting", "match", "controls"};

constexpr std::string_view bool_text(bool value) { return value ? "true" : "false"; }

// The node a dotted key ("window.width") names; none when its table or the
// key isn't there, or the table isn't a table.
const toml::node* find_key(const toml::table& doc, std::string_view dotted) {
  // "window.width" splits at its first dot into the table "window" and the key "width", so a table
  // inside a table can't be reached this way.
  const auto dot = dotted.find('.');
  const auto* table = doc.get_as<toml::table>(dotted.substr(0, dot));
  return table == nullptr ? nullptr : table->get(dotted.substr(dot + 1));
}

// A missing key is logged as information, since the file may simply not have it yet; the readers
// keep warnings for values of the wrong type or range.
template <typename Default>
void note_missing_key(std::string_view key, const Default& shown) {
  spdlog::info("settings: no {}; using {}", key, shown);
}

// An integer within [low, high], compared as unsigned so that a negative
// number is out of range; none for anything else (a float included).
std::optional<std::int64_t> integer_within(const toml::node& node, std::uint64_t low, std::uint64_t high) {
  const auto* integer = node.as_integer();
  if (integer == nullptr) return std::nullopt;
  // For example, -1 turns into 18446744073709551615, far above the largest bound passed in this
  // file, 16384.
  const auto value = static_cast<std::uint64_t>(integer->get());
  if (value < low || value > high) return std::nullopt;
  return integer->get();
}

// The bounds of a window side, 64 to 16384, are built in, so this reader suits the width and
// height and no other number.
std::int32_t read_whole_number(const toml::table& doc, std::string_view key, std::int32_t fallback) {
  const auto* node = find_key(doc, key);
  if (node == nullptr) {
    note_missing_key(key, fallback);
    return fallback;
  }
  // The range is checked on the 64-bit value first, so the narrowing can't change it.
  if (auto value = integer_within(*node, min_window_size, max_window_size)) return static_cast<std::int32_t>(*value);
  spdlog::warn("settings: {} should be a whole number from {} to {}; using {}", key, min_window_size,
               max_window_size, fallback);
  return fallback;
}

// A number from 0 to a maximum: the volumes and the match's detail.
std::optional<std::int32_t> read_up_to(const toml::table& doc, std::string_view key, std::int32_t maximum,
                                       std::int32_t fallback) {
  const auto* node = find_key(doc, key);
  if (node == nullptr) {
    note_missing_key(key, fallback);
    // The fallback is only named in the log here. The caller gets none and puts the fallback in
    // itself, which lets read_volume tell a value from the file from a default.
    return std::nullopt;
  }
  if (auto value = integer_within(*node, 0, static_cast<std::uint64_t>(maximum))) {
    return static_cast<std::int32_t>(*value);
  }
  spdlog::warn("settings: {} should be a whole number from 0 to {}; using {}", key, maximum, fallback);
  return std::nullopt;
}

// Rounds a volume from the file to the nearest slider step; a fallback is returned as it is,
// without rounding.
std::int32_t read_volume(const toml::table& doc, std::string_view key, std::int32_t fallback) {
  const auto value = read_up_to(doc, key, max_volume, fallback);
  if (!value) return fallback;
  // Adding half a step, 2 in whole numbers, before the division rounds to the nearest multiple of
  // 5: 52 gives 54 / 5 * 5 = 50, and 53 gives 55 / 5 * 5 = 55. The top value 100 gives 102 / 5 * 5
  // = 100, so the result never passes the maximum.
  const std::int32_t stepped = (*value + volume_step / 2) / volume_step * volume_step;
  if (stepped != *value) {
    spdlog::info("settings: {} {} is between the sliders' steps; using {}", key, *value, stepped);
  }
  return stepped;
}

std::int32_t read_detail(const toml::table& doc, std::string_view key, std::int32_t fallback) {
  return read_up_to(doc, key, max_detail, fallback).value_or(fallback);
}

bool read_bool(const toml::table& doc, std::string_view key, bool fallback) {
  const auto* node = find_key(doc, key);
  if (node == nullptr) {
    note_missing_key(key, bool_text(fallback));
    return fallback;
  }
  // Only a TOML boolean counts: the number 1 or the quoted text "true" gets the warning and the
  // fallback.
  if (const auto* value = node->as_boolean()) return value->get();
  spdlog::warn("settings: {} should be true or false; using {}", key, bool_text(fallback));
  return fallback;
}

// The string at a key; none (logged) when it is missing or not a string.
std::optional<std::string> read_string(const toml::table& doc, std::string_view key) {
  const auto* node = find_key(doc, key);
  if (node == nullptr) {
    note_missing_key(key, "none");
    return std::nullopt;
  }
  if (const auto* value = node->as_string()) return value->get();
  spdlog::warn("settings: {} should be text; using none", key);
  return std::nullopt;
}

// Missing, mistyped and empty text all come out as "", which the record's text fields take as
// nothing chosen.
std::string read_text(const toml::table& doc, std::string_view key) { return read_string(doc, key).value_or(""); }

fs::path read_folder(const toml::table& doc, std::string_view key) {
  const auto text = read_string(doc, key);
  // No text gives an empty path, the record's own sign for no game folder.
  return text ? pvr::filesystem::path_from_utf8(*text) : fs::path();
}

// A string that must be one of a few names, exactly.
template <typename Value, std::size_t N>
Value read_named(const toml::table& doc, std::string_view key, Value fallback, std::string_view (*name_of)(Value),
                 std::string_view expected_text) {
  const auto* node = find_key(doc, key);
  if (node == nullptr) {
    note_missing_key(key, name_of(fallback));
    return fallback;
  }
  if (const auto* text = node->as_string()) {
    // The names come from the same function the writer uses, so a written name reads back as its
    // value. N must cover the enum's values from 0 up, or the later names would never match.
    for (std::size_t i = 0; i < N; ++i) {
      const auto value = static_cast<Value>(i);
      if (text->get() == name_of(value)) return value;
    }
  }
  // A value that isn't text and a text that matches no name, such as "SDL" in capitals, both end
  // here.
  spdlog::warn("settings: {} should be {}; using {}", key, expected_text, name_of(fallback));
  return fallback;
}

Backend read_backend(const toml::table& doc, std::string_view key, Backend fallback) {
  // A new back end needs the 2 and the expected text changed along with the enum and its name
  // table; read_ui_scale has the same tie with its 6.
  return read_named<Backend, 2>(doc, key, fallback, backend_name, R"("sdl" or "cpu")");
}

UiScale read_ui_scale(const toml::table& doc, std::string_view key, UiScale fallback) {
  return read_named<UiScale, 6>(doc, key, fallback, ui_scale_name,
                                R"("automatic", "1x", "1.5x", "2x", "2.5x" or "3x")");
}

// Lays the file's lines over the default bindings, so an action that the file doesn't name, or
// names with a bad line, keeps its default list.
ActionBindings read_controls(const toml::table& doc) {
  ActionBindings bindings = pvr::controls::default_bindings();
  const auto* controls = doc.get_as<toml::table>("controls");
  // Nothing is logged for an absent table, because the writer leaves it out when all bindings are
  // the defaults.
  if (controls == nullptr) return bindings;
  for (const auto& [key, node] : *controls) {
    const auto name = key.str();
    const auto action = pvr::controls::find_action(name);
    if (!action) {
      spdlog::warn("settings: controls.{} is no action; left out", name);
      continue;
    }
    // Stays without a value both for a node that isn't text and for text that doesn't parse, so
    // one warning serves both. A list that parsed replaces the default even if it has no entries.
    std::optional<std::vector<pvr::controls::Binding>> list;
    if (const auto* text = node.as_string()) {
      if (auto parsed = pvr::controls::parse_bindings(text->get())) list = std::move(*parsed);
    }
    if (!list) {
      spdlog::warn(
          "settings: controls.{} should be a line of keys and buttons, as \"Return, Gamepad.South\"; using its "
          "default",
          name);
      continue;
    }
    bindings.set_bindings(*action, std::move(*list));
  }
  return bindings;
}

// One key for each action whose list differs from its default list.
toml::table write_controls(const ActionBindings& bindings) {
  const auto defaults = pvr::controls::default_bindings();
  toml::table controls;
  for (const auto& row : pvr::controls::action_table()) {
    const auto action = static_cast<Action>(row.id);
    const auto list = bindings.bindings(action);
    // The comparison goes by order as well: the same bindings in another order count as a change
    // and are written. An action skipped here follows the program's defaults, even if those change
    // later.
    if (std::ranges::equal(list, defaults.bindings(action))) continue;
    controls.insert(row.name, pvr::controls::bindings_text(list));
  }
  return controls;
}

// Texts go into the file as well-formed UTF-8, so that one bad field can't
// make the whole file unreadable on the next start.
std::string text_for_file(std::string_view text) { return pvr::filesystem::valid_utf8(text); }

// Builds the document from the record alone, not from the file on disk, so keys the program
// doesn't know and comments added by hand are gone after the next save. Outside the controls, each
// setting is written even when it equals its default.
std::string settings_document(const Settings& settings) {
  toml::table doc;
  // The numbers are widened because TOML integers are 64 bits wide in toml++.
  doc.insert("window", toml::table{
                           {"width", std::int64_t{settings.width}},
                           {"height", std::int64_t{settings.height}},
                           {"maximized", settings.maximized},
                           {"fullscreen", settings.fullscreen},
                           {"vsync", settings.vsync},
                           {"screen", text_for_file(settings.screen.name)},
                           {"screen_id", text_for_file(settings.screen.id)},
                           {"backend", std::string(backend_name(settings.backend))},
                           {"gpu_driver", text_for_file(settings.gpu_driver)},
                           {"modern_loading", settings.modern_loading},
                       });
  doc.insert("sound", toml::table{
                          {"ui_audio", std::int64_t{settings.ui_audio}},
                          {"ui_music", std::int64_t{settings.ui_music}},
                          {"game_volume", std::int64_t{settings.game_volume}},
                          {"game_music", std::int64_t{settings.game_music}},
                          {"in_background", settings.in_background},
                      });
  doc.insert("ui", toml::table{{"scale", std::string(ui_scale_name(settings.ui_scale))}});
  // Written as UTF-8 to match read_folder, which turns the text back into a path with
  // path_from_utf8.
  doc.insert("game", toml::table{{"folder", pvr::filesystem::utf8_of_path(settings.game_folder)}});
  doc.insert("player", toml::table{{"name", text_for_file(settings.player_name)}});
  doc.insert("hosting", toml::table{{"wormnat2", settings.wormnat2}});
  doc.insert("match", toml::table{
                          {"detail", std::int64_t{settings.detail}},
                          {"see_through_tags", settings.see_through_tags},
                          {"replay_info", settings.replay_info},
                          {"drop_shadow", settings.drop_shadow},
                          {"energy_bars", settings.energy_bars},
                      });
  if (auto controls = write_controls(settings.bindings); !controls.empty()) {
    doc.insert("controls", std::move(controls));
  }
  std::ostringstream out;
  // The flags given here take the place of the formatter's default ones. This one writes letters
  // outside ASCII as they are, so a player name stays legible in the file instead of turning into
  // escapes.
  out << toml::toml_formatter{doc, toml::format_flags::allow_unicode_strings};
  out << '\n';
  return std::move(out).str();
}

// The file that didn't read goes aside before anything can be saved over it.
void set_aside(const fs::path& path, std::string_view reason, SettingsRead& read) {
  // The new name comes from move_aside and is shown to the player below, so the notice names the
  // file that was really made.
  const auto kept = pvr::filesystem::move_aside(path, ".bad");
  if (kept) {
    const auto name = pvr::filesystem::utf8_of_path(kept->filename());
    spdlog::warn("settings: the file that doesn't read is kept as {}", pvr::filesystem::utf8_of_path(*kept));
    read.notice = fmt::format(
        "The settings file doesn't read ({}), so PELLIVAR starts with the default settings. Your file is kept "
        "beside the new one as {}.",
        reason, name);
    return;
  }
  spdlog::warn("settings: {} can't be moved aside: {}; the settings aren't saved this time",
               pvr::filesystem::utf8_of_path(path), kept.error().message());
  // main drops its settings path when this is false, and with it each later save, so the player's
  // file stays untouched.
  read.may_save = false;
  read.notice = fmt::format(
      "The settings file doesn't read ({}), so PELLIVAR starts with the default settings, and leaves your file as "
      "it is: changes to the settings aren't saved this time.",
      reason);
}

}  // namespace

// Gives a usable record on every path: the settings start as the defaults, and no field is
// assigned until the whole file has parsed, so a refused file leaves no half-read mixture.
SettingsRead read_settings_file(const fs::path& path) {
  SettingsRead read;
  Settings& settings = read.settings;
  std::error_code error;
  const auto status = fs::status(path, error);
  // No file is an ordinary first start and gives the defaults without a notice. A status that
  // failed with an error, such as denied access, isn't taken for a missing file: it goes on to the
  // read below, where a failure is refused.
  if (status.type() == fs::file_type::not_found || (!fs::status_known(status) && !error)) return read;
  // The file is read here, not by the library, which would read a folder (or
  // a pipe or device) as an empty document or wait on it, and a file of any
  // size whole. Such a path is a file that can't be read, as is one larger
  // than any whole-file read takes.
  const auto text = pvr::filesystem::read_file_bounded(path, pvr::filesystem::kFileReadCap);
  const auto refuse = [&](std::string_view description, std::uint32_t line, std::uint32_t column) {
    spdlog::warn("settings: {} (line {}, column {}); using the defaults", description, line, column);
    set_aside(path, line == 0 ? std::string(description)
                              : fmt::format("{} at line {}, column {}", description, line, column),
              read);
  };
  // Whatever stopped the read, its size included, the player gets this one description.
  if (!text) {
    refuse("File could not be opened for reading", 0, 0);
    return read;
  }

  // Declared outside the try block because the key readers below need it after the parse.
  toml::table doc;
  try {
    // The text is already in memory; the path only serves as the source's name in the parser's
    // errors.
    doc = toml::parse(pvr::utils::text_of(*text), pvr::filesystem::utf8_of_path(path));
  } catch (const toml::parse_error& failure) {
    refuse(failure.description(), failure.source().begin.line, failure.source().begin.column);
    return read;
  } catch (const std::bad_alloc& failure) {
    // Running out of memory while parsing is handled like a malformed file, so the program still
    // starts.
    refuse(failure.what(), 0, 0);
    return read;
  }

  // A name that holds something other than a table makes find_key give none for its keys, and they
  // would merely be logged as missing. This warning tells the actual cause.
  for (const auto name : table_names) {
    if (const auto* node = doc.get(name); node != nullptr && !node->is_table()) {
      spdlog::warn("settings: {} should be a table; using its defaults", name);
    }
  }

  // The fallbacks come from a record of their own that stays unchanged while the fields of the
  // result are filled in.
  const Settings defaults;
  settings.width = read_whole_number(doc, "window.width", defaults.width);
  settings.height = read_whole_number(doc, "window.height", defaults.height);
  settings.maximized = read_bool(doc, "window.maximized", defaults.maximized);
  settings.fullscreen = read_bool(doc, "window.fullscreen", defaults.fullscreen);
  settings.vsync = read_bool(doc, "window.vsync", defaults.vsync);
  settings.screen.name = read_text(doc, "window.screen");
  settings.screen.id = read_text(doc, "window.screen_id");
  settings.backend = read_backend(doc, "window.backend", defaults.backend);
  settings.gpu_driver = read_text(doc, "window.gpu_driver");
  settings.modern_loading = read_bool(doc, "window.modern_loading", defaults.modern_loading);
  settings.ui_audio = read_volume(doc, "sound.ui_audio", defaults.ui_audio);
  settings.ui_music = read_volume(doc, "sound.ui_music", defaults.ui_music);
  settings.game_volume = read_volume(doc, "sound.game_volume", defaults.game_volume);
  settings.game_music = read_volume(doc, "sound.game_music", defaults.game_music);
  settings.in_background = read_bool(doc, "sound.in_background", defaults.in_background);
  settings.ui_scale = read_ui_scale(doc, "ui.scale", defaults.ui_scale);
  // Whether the folder really holds the game isn't checked here; main does that with
  // is_game_folder.
  settings.game_folder = read_folder(doc, "game.folder");
  // The file can be edited by hand, so the limit of 15 code points is applied again on reading.
  settings.player_name = cut_player_name(read_text(doc, "player.name"));
  settings.wormnat2 = read_bool(doc, "hosting.wormnat2", defaults.wormnat2);
  settings.detail = read_detail(doc, "match.detail", defaults.detail);
  settings.see_through_tags = read_bool(doc, "match.see_through_tags", defaults.see_through_tags);
  settings.replay_info = read_bool(doc, "match.replay_info", defaults.replay_info);
  settings.drop_shadow = read_bool(doc, "match.drop_shadow", defaults.drop_shadow);
  settings.energy_bars = read_bool(doc, "match.energy_bars", defaults.energy_bars);
  // Takes no fallback, since read_controls starts from the default bindings itself.
  settings.bindings = read_controls(doc);
  return read;
}

// For callers that need only the values. A file that doesn't read is still moved aside, but the
// notice and may_save are dropped, so the caller can't learn of it.
Settings read_settings(const fs::path& path) { return read_settings_file(path).settings; }

std::expected<void, std::string> Settings::write(const fs::path& path) const {
  // The whole text is made in memory before the disk is touched, and it has to outlive the byte
  // view passed to the write.
  const auto text = settings_document(*this);
  // A sibling file is written, forced to disk and renamed over the old one,
  // so a crash, a full disk or a kill mid-save never loses the settings.
  if (auto written = pvr::filesystem::write_atomically(path, std::as_bytes(std::span(text))); !written) {
    return std::unexpected(fmt::format("couldn't write the file: {}", written.error().message()));
  }
  return {};
}

// A failure is logged and handed back instead of thrown; main passes the outcome on to the
// application through settings_saved, and the program runs on.
std::expected<void, std::string> Settings::save(const fs::path& path) const {
  auto written = write(path);
  if (!written) {
    spdlog::warn("settings not saved to {}: {}", pvr::filesystem::utf8_of_path(path), written.error());
    return written;
  }
  spdlog::info("settings saved");
  return written;
}

}  // namespace pvr::startup
