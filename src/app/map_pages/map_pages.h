/// @file map_pages.h The map fields of Match setup's model "match", the map
/// preview fields and picture that "match", "mapedit" and "library" share,
/// the map editor's fields and actions, and the map library's fields and
/// actions. Plain functions of plain records; the show functions set the
/// fields on the interface and log a field that can't be set. Main thread.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/maps/map_choice.h"
#include "game/maps/map_editor.h"
#include "rmlui/ui.h"

namespace pvr::app {

inline constexpr std::string_view kMapEditModel = "mapedit";
inline constexpr std::string_view kLibraryModel = "library";
/// The in-memory picture every map page shows as "picture:match-map".
inline constexpr std::string_view kMatchMapPicture = "match-map";

/// A built map, or why it didn't build.
using MapBuildResult = std::expected<game::MatchMap, std::string>;

/// `map_kind` and `map_name` of a choice.
rmlui::ModelContents map_fields(const game::MapChoice& choice);
/// Logs the kind and sets both fields in "match".
void show_match_map_kind(rmlui::UI& ui, const game::MapChoice& choice);

/// "1 worm place", else "{} worm places".
std::string worm_places_text(std::uint64_t places);
/// A theme's name as the pages show it: its folder name without the leading
/// dash that marks the game's second look of a theme ("-Beach" reads
/// "Beach"); where a theme of the plain name exists too, the second look
/// reads "{name} 2" ("-Desert" reads "Desert 2").
std::string theme_shown_name(std::string_view folder_name);
/// `map_shown`, `map_failed`, `map_theme` and `map_places`; null: no result yet.
rmlui::ModelContents map_preview_fields(const MapBuildResult* result);
/// Registers a built map's preview as "match-map" and sets the preview
/// fields in the model; a picture that can't be registered counts as a
/// failed build.
void show_map_picture(rmlui::UI& ui, std::string_view model, const MapBuildResult* result);

/// A parsed "mapedit:" action.
enum class MapEditKind : std::uint8_t {
  shape = 0,
  roll = 1,
  reseed = 2,
  theme = 3,
  bridges = 4,
  objects = 5,
  border = 6,
  use = 7,
};
struct MapEditAction {
  MapEditKind kind = MapEditKind::shape;
  bool down = false;
  friend bool operator==(const MapEditAction&, const MapEditAction&) = default;
};

rmlui::ModelContents mapedit_fields(const game::MapEditor& editor);
void show_map_editor(rmlui::UI& ui, const game::MapEditor& editor);
std::optional<MapEditAction> parse_mapedit_action(std::string_view text);
/// Shape, roll, bridges and objects with a picture; use with a picture of
/// a size the game can't play.
bool mapedit_refused(const game::MapEditor& editor, const MapEditAction& action);
/// The shape a roll or a shape step asks for: 0..7, wrapping.
std::int32_t mapedit_next_shape(const game::MapEditor& editor, const MapEditAction& action);
/// Reseed, theme, bridges, objects and border on the editor; false for the
/// other kinds, which change nothing.
bool apply_mapedit_step(game::MapEditor& editor, const MapEditAction& action);

/// The map library's fields but `lit` and the preview's.
rmlui::ModelContents library_fields(std::span<const std::string_view> names, const std::optional<std::string>& chosen,
                                    bool lobby);
void show_map_library(rmlui::UI& ui, std::span<const std::string_view> names,
                      const std::optional<std::string>& chosen, bool lobby);
std::optional<std::uint64_t> parse_library_action(std::string_view text);
/// A row key "m{n}".
std::optional<std::uint64_t> parse_library_key(std::string_view text);
std::string library_element_id(std::uint64_t row);
/// The number after the prefix: one or more decimal digits and nothing
/// else, within 64 bits.
std::optional<std::uint64_t> read_prefixed_number(std::string_view text, std::string_view prefix);

/// The models as the start-up adds them: the editor of random seed 0 with a
/// closed files window and no preview; an empty library.
std::expected<void, std::string> add_mapedit_model(rmlui::UI& ui);
std::expected<void, std::string> add_library_model(rmlui::UI& ui);

}  // namespace pvr::app
