/// @file map_pages.cpp The map pages' fields, preview picture and actions.
#include "app/map_pages/map_pages.h"

#include <array>
#include <charconv>
#include <utility>
#include <variant>
#include <vector>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/map_pages/map_files.h"
#include "assets/maps/files/map_file.h"
#include "assets/maps/land_of_map.h"

namespace pvr::app {

namespace {

// Turns map records into named text and flag fields for the models "match", "mapedit" and
// "library", and turns the action strings those pages send back into plain values. The field
// builders only compute; the show functions pass their result to set_fields, which sets one field
// after another and logs the ones refused. Parsing, refusing and applying an editor action are
// separate calls, and none of them calls another. These four names are indexed by the alternative
// a MapChoice holds, so both must keep the same order.
constexpr std::array<std::string_view, 4> kMapKinds = {"Random map", "Generated map", "Library map", "Map file"};

std::string percent_text(std::uint32_t percent) { return fmt::format("{} %", percent); }

// Sets each field, logging the ones that don't take with the page's words.
template <typename Log>
void set_fields(rmlui::UI& ui, std::string_view model, rmlui::ModelContents fields, Log log) {
  // The record is owned here, so each value can be moved out. A field that fails is logged and the
  // loop goes on, so one bad field doesn't keep the others from being set.
  for (auto& [field, value] : fields) {
    if (auto set = ui.set_model_value(model, field, std::move(value)); !set) log(field, set.error());
  }
}

}  // namespace

// The kind comes from the variant's index. Only a library choice carries a name here; the other
// kinds set an empty map_name, so a name from an earlier choice doesn't stay on the page.
rmlui::ModelContents map_fields(const game::MapChoice& choice) {
  rmlui::ModelContents fields;
  fields.emplace("map_kind", std::string(kMapKinds[choice.index()]));
  const auto* library = std::get_if<game::LibraryChoice>(&choice);
  fields.emplace("map_name", library != nullptr ? library->name : std::string());
  return fields;
}

void show_match_map_kind(rmlui::UI& ui, const game::MapChoice& choice) {
  spdlog::debug("Match setup's map is: {}", kMapKinds[choice.index()]);
  set_fields(ui, "match", map_fields(choice), [](std::string_view, const std::string& error) {
    spdlog::error("Match setup can't show what map it has: {}", error);
  });
}

std::string worm_places_text(std::uint64_t places) {
  if (places == 1) return "1 worm place";
  return fmt::format("{} worm places", places);
}

// A name without a dash returns as it is. With a dash, the rest is looked for among the game's
// theme names: only an exact match adds the " 2", as without it two themes would read the same.
std::string theme_shown_name(std::string_view folder_name) {
  if (!folder_name.starts_with('-')) return std::string(folder_name);
  const std::string_view plain = folder_name.substr(1);
  // The condition declares the name and tests it at once: the list ends at the first index that
  // has none.
  for (std::int32_t index = 0; const auto name = assets::theme_name(index); ++index) {
    if (*name == plain) return fmt::format("{} 2", plain);
  }
  return std::string(plain);
}

// Three states come out of two flags. Null gives neither flag, a built map gives map_shown, an
// error gives map_failed; both are never set together. Theme and places are filled only for a
// built map, as the result has no value to read otherwise.
rmlui::ModelContents map_preview_fields(const MapBuildResult* result) {
  const bool shown = result != nullptr && result->has_value();
  rmlui::ModelContents fields;
  fields.emplace("map_shown", shown);
  fields.emplace("map_failed", result != nullptr && !result->has_value());
  fields.emplace("map_theme", shown ? theme_shown_name((*result)->theme_name) : std::string());
  fields.emplace("map_places", shown ? worm_places_text((*result)->spawn_places) : std::string());
  return fields;
}

void show_map_picture(rmlui::UI& ui, std::string_view model, const MapBuildResult* result) {
  rmlui::ModelContents fields = map_preview_fields(result);
  bool shown = result != nullptr && result->has_value();
  if (shown) {
    const game::MatchMap& map = **result;
    // The picture is registered before the fields are set, so map_shown doesn't turn true ahead of
    // the picture it stands for. On failure the two flags already in the record are overwritten,
    // hence the index operator: emplace would leave an existing key alone.
    if (auto added = ui.add_picture(kMatchMapPicture, {map.width, map.height, map.preview}); !added) {
      spdlog::error("the {} model can't show the map: {}", model, added.error());
      fields["map_shown"] = false;
      fields["map_failed"] = true;
      shown = false;
    }
  }
  spdlog::debug("the {} model {}", model, shown ? "shows the map" : "has no map to show");
  set_fields(ui, model, std::move(fields), [model](std::string_view field, const std::string& error) {
    spdlog::error("the {} model can't show {}: {}", model, field, error);
  });
}

// An imported picture replaces the shape text, as it has no island or cavern number. A theme code
// without a name gives an empty theme field.
rmlui::ModelContents mapedit_fields(const game::MapEditor& editor) {
  const bool picture = editor.picture().has_value();
  const std::int32_t shape = editor.shape();
  const assets::LevelInfo& level = editor.level();
  const auto theme = assets::theme_name(assets::theme_index(level.theme_code).index);
  rmlui::ModelContents fields;
  // Shapes 0 to 3 are islands and 4 to 7 caverns, each numbered from 1: shape 0 reads "Island 1",
  // shape 5 reads "Cavern 2" (5 % 4 + 1).
  fields.emplace("shape", picture ? std::string("Picture")
                                  : fmt::format("{} {}", shape < 4 ? "Island" : "Cavern", shape % 4 + 1));
  fields.emplace("colour", picture);
  fields.emplace("too_many_colours", editor.too_many_colours());
  fields.emplace("unplayable_size", editor.unplayable_size());
  fields.emplace("theme", theme ? theme_shown_name(*theme) : std::string());
  fields.emplace("bridges", percent_text(level.bridges_percent));
  fields.emplace("objects", percent_text(level.objects_percent));
  // A border flag that is set reads "Off": the level stores it that way round.
  fields.emplace("border", std::string(level.border != 0 ? "Off" : "On"));
  return fields;
}

void show_map_editor(rmlui::UI& ui, const game::MapEditor& editor) {
  set_fields(ui, kMapEditModel, mapedit_fields(editor), [](std::string_view field, const std::string& error) {
    spdlog::error("the Map editor can't show {}: {}", field, error);
  });
}

// Three actions are whole words, the other five need a way after a colon: "mapedit:theme:down"
// gives theme with down set, "mapedit:roll" gives roll with down false. Anything else, longer or
// shorter, gives nullopt.
std::optional<MapEditAction> parse_mapedit_action(std::string_view text) {
  constexpr std::string_view kPrefix = "mapedit:";
  if (!text.starts_with(kPrefix)) return std::nullopt;
  const std::string_view rest = text.substr(kPrefix.size());
  if (rest == "roll") return MapEditAction{MapEditKind::roll, false};
  if (rest == "reseed") return MapEditAction{MapEditKind::reseed, false};
  if (rest == "use") return MapEditAction{MapEditKind::use, false};
  constexpr std::array<std::pair<std::string_view, MapEditKind>, 5> kSteps = {{
      {"shape:", MapEditKind::shape},
      {"theme:", MapEditKind::theme},
      {"bridges:", MapEditKind::bridges},
      {"objects:", MapEditKind::objects},
      {"border:", MapEditKind::border},
  }};
  for (const auto& [prefix, kind] : kSteps) {
    if (!rest.starts_with(prefix)) continue;
    const std::string_view way = rest.substr(prefix.size());
    if (way == "up") return MapEditAction{kind, false};
    if (way == "down") return MapEditAction{kind, true};
    // The prefix matched but the way is neither up nor down, and no other prefix could match the
    // same text, so the search stops here.
    return std::nullopt;
  }
  return std::nullopt;
}

// This only answers the question. apply_mapedit_step doesn't ask it, so a caller has to do so
// before it applies an action.
bool mapedit_refused(const game::MapEditor& editor, const MapEditAction& action) {
  switch (action.kind) {
    case MapEditKind::shape:
    case MapEditKind::roll:
    case MapEditKind::bridges:
    case MapEditKind::objects: return editor.picture().has_value();
    case MapEditKind::use: return editor.unplayable_size();
    default: return false;
  }
}

// Only a shape step moves the shape; a roll, like the other kinds, keeps the present one. Stepping
// down adds 7 instead of taking 1, which keeps the remainder from going negative: 0 down gives 7 %
// 8 = 7, and 7 up gives 8 % 8 = 0.
std::int32_t mapedit_next_shape(const game::MapEditor& editor, const MapEditAction& action) {
  const std::int32_t shape = editor.shape();
  if (action.kind != MapEditKind::shape) return shape;
  return (shape + (action.down ? 7 : 1)) % 8;
}

// Shape, roll and use fall to the default and leave the editor untouched. The border has two
// states, so its way is ignored and both up and down toggle it.
bool apply_mapedit_step(game::MapEditor& editor, const MapEditAction& action) {
  switch (action.kind) {
    case MapEditKind::reseed: editor.reseed(); return true;
    case MapEditKind::theme: editor.step_theme(action.down); return true;
    case MapEditKind::bridges: editor.step_bridges(action.down); return true;
    case MapEditKind::objects: editor.step_objects(action.down); return true;
    case MapEditKind::border: editor.toggle_border(); return true;
    default: return false;
  }
}

// A row's key "m{n}" and action "library:{n}" both hold its position in names, and
// parse_library_key and parse_library_action read it back. The number means something only for the
// same list in the same order.
rmlui::ModelContents library_fields(std::span<const std::string_view> names, const std::optional<std::string>& chosen,
                                    bool lobby) {
  std::vector<rmlui::ModelRow> rows;
  rows.reserve(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    rmlui::ModelRow row;
    row.emplace("key", fmt::format("m{}", i));
    row.emplace("name", std::string(names[i]));
    row.emplace("action", fmt::format("library:{}", i));
    row.emplace("cavern", assets::is_cavern_library_map(names[i]));
    // The choice is compared by name, not by position; with nothing chosen no row is marked.
    row.emplace("chosen", chosen.has_value() && *chosen == names[i]);
    rows.push_back(std::move(row));
  }
  rmlui::ModelContents fields;
  fields.emplace("rows", std::move(rows));
  fields.emplace("count_note", names.size() == 1 ? std::string("1 map") : fmt::format("{} maps", names.size()));
  fields.emplace("chosen_line", std::string(lobby ? "The game's map" : "The match's map"));
  fields.emplace("back_hint", std::string(lobby ? "Back to the lobby" : "Back to Match setup"));
  return fields;
}

void show_map_library(rmlui::UI& ui, std::span<const std::string_view> names,
                      const std::optional<std::string>& chosen, bool lobby) {
  set_fields(ui, kLibraryModel, library_fields(names, chosen, lobby),
             [](std::string_view field, const std::string& error) {
               spdlog::error("the Map library can't show {}: {}", field, error);
             });
}

// The digits are checked one by one first, so a sign, a space or an empty rest is refused. Leading
// zeros pass: "m007" gives 7.
std::optional<std::uint64_t> read_prefixed_number(std::string_view text, std::string_view prefix) {
  if (!text.starts_with(prefix)) return std::nullopt;
  const std::string_view digits = text.substr(prefix.size());
  if (digits.empty()) return std::nullopt;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint64_t number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // Digits alone can still be too large: 18446744073709551616 is one above the 64-bit limit, and
  // from_chars reports it as out of range.
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return number;
}

std::optional<std::uint64_t> parse_library_action(std::string_view text) {
  return read_prefixed_number(text, "library:");
}

std::optional<std::uint64_t> parse_library_key(std::string_view text) { return read_prefixed_number(text, "m"); }

std::string library_element_id(std::uint64_t row) { return fmt::format("{}{}", "library-", row); }

// The preview's and files window's fields join the editor's in one model, as the show functions
// later set them by name in that same model. merge keeps a key that is already there, so the
// groups need distinct field names.
std::expected<void, std::string> add_mapedit_model(rmlui::UI& ui) {
  rmlui::ModelContents fields = mapedit_fields(game::MapEditor(game::random_map_choice(0)));
  fields.merge(map_preview_fields(nullptr));
  fields.merge(map_files_fields(FilesWindow{}));
  fields.emplace("about", std::string());
  return ui.add_model(kMapEditModel, std::move(fields));
}

// An empty list gives no rows and the note "0 maps". The preview fields start with no result, so
// neither shown nor failed is set.
std::expected<void, std::string> add_library_model(rmlui::UI& ui) {
  rmlui::ModelContents fields = library_fields({}, std::nullopt, false);
  fields.merge(map_preview_fields(nullptr));
  fields.emplace("lit", std::string());
  return ui.add_model(kLibraryModel, std::move(fields));
}

}  // namespace pvr::app
