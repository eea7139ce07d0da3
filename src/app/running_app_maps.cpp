/// @file running_app_maps.cpp The application's side of the map pages: the
/// map commands 14 to 22 off the lobby page, the preview each page shows,
/// library map numbers, the saved maps and pictures the files window lists,
/// loading, saving and deleting saved maps, and importing a picture in the
/// turn after the frame that says so.
#include <spdlog/spdlog.h>

#include <utility>
#include <variant>

#include "app/map_pages/map_files.h"
#include "app/map_pages/map_pages.h"
#include "app/match_setup/match_page.h"
#include "app/menu_places/menu_place.h"
#include "app/running_app.h"
#include "assets/pictures/import.h"
#include "filesystem/game_folder.h"
#include "game/maps/saved_maps.h"
#include "sdl/picture.h"

namespace pvr::app {

namespace {

// Runs the menu's map commands and keeps the previewed picture in step with the map a page is
// showing. A command changes the map state held by the menu screen; for a random, rolled or
// library map build_map_model then derives the wanted target from that state and asks the previews
// for it, and update_map_previews shows a picture that becomes ready later. Listing, loading,
// saving and deleting work on the game folder and report failures by log and toast. The methods
// that need the menu look it up in screen_ anew and change nothing when another screen is active.
constexpr std::string_view kNoFolder = "choose Vizid Ezezaridev's folder in Settings";

FilesEntryKind entry_kind(game::SavedMapRowKind kind) {
  switch (kind) {
    case game::SavedMapRowKind::up: return FilesEntryKind::up;
    case game::SavedMapRowKind::folder: return FilesEntryKind::folder;
    case game::SavedMapRowKind::map: return FilesEntryKind::file;
  }
  return FilesEntryKind::file;
}

std::expected<assets::RgbPicture, std::string> decode_import(utils::ByteView bytes, assets::PictureType type) {
  // The cast carries the number across, so both PictureType enums must give the same formats the
  // same values; reordering one alone would decode with the wrong type.
  return pvr::sdl::decode_picture(bytes, static_cast<pvr::sdl::PictureType>(type));
}

}  // namespace

// Returns whether the command is a map command, not whether it did anything: with no menu or
// nothing picked it still returns true, and only a command outside the switch gives false.
bool RunningApp::run_map_command(MenuCommand command) {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  switch (command) {
    case MenuCommand::new_random_map:
      if (menu == nullptr) return true;
      menu->set_random_map(random_value(), ui_);
      build_map_model();
      return true;
    case MenuCommand::roll_map: {
      if (menu == nullptr) return true;
      // Drawn into named values one after the other, since C++ leaves the order of evaluating call
      // arguments open and land is to take the first draw.
      const std::uint32_t land = random_value();
      const std::uint32_t objects = random_value();
      menu->roll_edited_map(land, objects, ui_);
      build_map_model();
      return true;
    }
    case MenuCommand::use_library_map: {
      if (menu == nullptr || !menu->maps().pick) return true;
      // Whether the lobby is open is noted before the pick moves the menu back.
      const bool lobby = lobby_is_open(menu->place());
      std::optional<std::int32_t> number;
      if (auto name = menu->chosen_library_map()) {
        const filesystem::GameFolder folder(game_folder_);
        // renew is handed a fresh random value at every pick, whereas lighting a row in
        // take_library_shown goes through kept. With no chosen map the number stays empty and the
        // pick is taken without one.
        number = static_cast<std::int32_t>(library_numbers_.renew(folder, *name, random_value()));
      }
      const auto choice = menu->take_library_pick(number, ui_);
      // In the lobby the hosted game plays on it.
      if (choice && lobby) host_game_.choose_library_map(choice->name, static_cast<std::uint32_t>(choice->number), ui_);
      build_map_model();
      return true;
    }
    case MenuCommand::list_saved_maps: show_saved_maps(); return true;
    case MenuCommand::list_pictures: show_import_pictures(); return true;
    case MenuCommand::load_map: load_chosen_map(); return true;
    case MenuCommand::save_map: save_edited_map(); return true;
    case MenuCommand::delete_map: delete_chosen_map(); return true;
    default: return false;
  }
}

// Works out which model and map the current page needs and returns early when that equals the
// target of the last call, so calling it again after a change that didn't touch the map costs no
// new preview.
void RunningApp::build_map_model() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const MenuMaps& maps = menu->maps();
  std::optional<MapTarget> wanted;
  switch (menu->page()) {
    case MenuPage::match_setup:
      // maps refers to the menu's own state, so the choice set here is seen by the dereference on
      // the next line, which needs one.
      if (!maps.choice) menu->set_random_map(random_value(), ui_);
      wanted = MapTarget{kMatchSetupModel, *maps.choice, std::nullopt};
      break;
    case MenuPage::map_editor:
      if (maps.editor) wanted = MapTarget{kMapEditModel, maps.editor->choice(), maps.choice};
      break;
    case MenuPage::map_library:
      if (maps.shown) wanted = MapTarget{kLibraryModel, game::MapChoice(*maps.shown), maps.choice};
      break;
    default: break;
  }
  if (!wanted) {
    // Forgetting the target off the map pages makes the next visit differ from it, so the picture
    // is asked for and shown again even for an unchanged map.
    maps_.target.reset();
    return;
  }
  if (wanted == maps_.target) return;
  const auto fields = map_fields(wanted->choice);
  spdlog::debug("the {} model builds: {}", wanted->model, std::get<std::string>(fields.at("map_kind")));
  maps_.previews.want(wanted->choice, game_folder_.string(), wanted->second);
  const MatchMapResult* result = maps_.previews.wanted();
  const bool same_model = maps_.target && maps_.target->model == wanted->model;
  // The second map stands in only when the page has just changed: going from Match setup to the
  // library with the lit map unbuilt shows what fallback gives, while lighting another row in the
  // library leaves the picture alone until update_map_previews brings the new one.
  if (result == nullptr && !same_model && wanted->second) result = maps_.previews.fallback();
  // Until the new map is built a page keeps the map it shows.
  if (result != nullptr || !same_model) show_map_picture(ui_, wanted->model, result);
  maps_.target = std::move(wanted);
}

void RunningApp::update_map_previews() {
  if (maps_.previews.update() && maps_.target) {
    show_map_picture(ui_, maps_.target->model, maps_.previews.wanted());
  }
}

void RunningApp::take_library_shown(const std::vector<pvr::rmlui::ShownValue>& shown) {
  // The outer optional says whether a lit row was reported at all, the inner one whether its text
  // parsed as a key. With several reports in one batch the last one counts, even if it doesn't
  // parse.
  std::optional<std::optional<std::uint64_t>> lit;
  for (const auto& value : shown) {
    if (value.model == kLibraryModel && value.value == "lit") lit = parse_library_key(value.text);
  }
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || !lit || !*lit || menu->page() != MenuPage::map_library) return;
  std::optional<std::int32_t> number;
  // A map lit again keeps the number it was given first: its preview is
  // not built again.
  if (auto name = menu->library_choice(**lit)) {
    number = static_cast<std::int32_t>(
        library_numbers_.kept(filesystem::GameFolder(game_folder_), *name, [this] { return random_value(); }));
  }
  menu->set_library_choice(**lit, number);
  build_map_model();
}

void RunningApp::run_map_request() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  // At most one step a call, so even if the import turns the request into 2 the fitting waits for
  // the next call.
  if (menu->map_files_request() == 1) import_chosen_picture();
  else if (menu->map_files_request() == 2) menu->fit_picture(ui_);
}

void RunningApp::show_saved_maps() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  std::vector<FilesEntry> entries;
  if (is_game_folder()) {
    for (auto& row : game::list_saved_maps(game_folder_, menu->maps().files.path)) {
      entries.push_back({entry_kind(row.kind), std::move(row.name)});
    }
  } else {
    spdlog::warn("no saved maps listed: {}", kNoFolder);
    toast_.show(ui_, {"No saved maps", "", "Choose Vizid Ezezaridev's folder in Settings to load maps."});
  }
  menu->show_map_file_rows(std::move(entries), ui_);
}

void RunningApp::show_import_pictures() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  std::vector<FilesEntry> entries;
  if (is_game_folder()) {
    for (auto& name : assets::list_import_pictures(game_folder_)) entries.push_back({FilesEntryKind::file, name});
  } else {
    spdlog::warn("no pictures listed: {}", kNoFolder);
    toast_.show(ui_, {"No pictures", "", "Choose Vizid Ezezaridev's folder in Settings to import pictures."});
  }
  menu->show_map_file_rows(std::move(entries), ui_);
}

void RunningApp::load_chosen_map() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || !menu->maps().editor) return;
  const FilesWindow& files = menu->maps().files;
  const std::string shown = file_display_name(files.chosen);
  auto loaded = game::load_saved_map(game_folder_, files.path, files.chosen, *menu->maps().editor);
  if (!loaded) {
    spdlog::warn("the map {} isn't loaded: {}", shown, loaded.error());
    toast_.show(ui_, {"This map isn't loaded", shown, toast_reason(loaded.error())});
    return;
  }
  spdlog::info("loaded the map {}", shown);
  // Warnings don't stop the load: all go to the log, the toast names just the first, and the map
  // is still handed to the menu.
  for (const std::string& warning : loaded->warnings) spdlog::warn("the map {}: {}", shown, warning);
  if (!loaded->warnings.empty()) {
    toast_.show(ui_, {"This map has a fault", shown, toast_reason(loaded->warnings.front())});
  }
  menu->map_loaded(std::move(loaded->editor), map_name_of_file(files.chosen), ui_);
}

void RunningApp::save_edited_map() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || !menu->maps().editor) return;
  const FilesWindow& files = menu->maps().files;
  const game::MapEditor& editor = *menu->maps().editor;
  const std::string name = files.chosen;
  const std::string shown = file_display_name(name);
  if (!is_game_folder()) {
    spdlog::warn("the map {} isn't saved: {}", shown, kNoFolder);
    toast_.show(ui_, {"This map isn't saved", shown, "Choose Vizid Ezezaridev's folder in Settings to save maps."});
    return;
  }
  // Any file of that name is asked about first, and kept until the player
  // said to save over it.
  if (!files.name_taken && game::saved_map_exists(game_folder_, name, editor)) {
    menu->map_name_taken(ui_);
    return;
  }
  // A name that wasn't confirmed goes out as keep_existing even though the check above found no
  // file, so one that appears in between isn't put under replace.
  const auto mode = files.name_taken ? game::SaveMode::replace : game::SaveMode::keep_existing;
  if (auto saved = game::save_map(game_folder_, name, editor, mode); !saved) {
    spdlog::warn("the map {} isn't saved: {}", shown, saved.error());
    toast_.show(ui_, {"This map isn't saved", shown, toast_reason(saved.error())});
    return;
  }
  spdlog::info("saved the map {}", shown);
  toast_.show(ui_, {"The map is saved", shown, "It is in the game's SavedLevels folder."});
  menu->map_saved(ui_);
}

void RunningApp::delete_chosen_map() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const FilesWindow& files = menu->maps().files;
  const std::string shown = file_display_name(files.chosen);
  if (auto deleted = game::delete_saved_map(game_folder_, files.path, files.chosen); deleted) {
    spdlog::info("deleted the map {}", shown);
  } else {
    spdlog::warn("the map {} isn't deleted: {}", shown, deleted.error());
    toast_.show(ui_, {"This map isn't deleted", shown, toast_reason(deleted.error())});
  }
  menu->map_deleted(ui_);
  show_saved_maps();
}

// Past the menu check each way out answers the files window, with map_files_refresh on a failure
// or map_files_take_picture on success; a new early return has to do the same.
void RunningApp::import_chosen_picture() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  if (menu->page() != MenuPage::map_editor || !menu->maps().editor) {
    menu->map_files_refresh(ui_);
    return;
  }
  const std::string name = menu->maps().files.chosen;
  const std::string shown = file_display_name(name);
  auto picture = assets::import_picture(game_folder_, name, decode_import);
  if (!picture) {
    menu->map_files_refresh(ui_);
    spdlog::warn("the picture {} isn't imported: {}", shown, picture.error());
    toast_.show(ui_, {"This picture isn't imported", shown, toast_reason(picture.error())});
    return;
  }
  spdlog::info("imported the picture {}", shown);
  // The pixels are flattened to three values each in the order red, green, blue, so a picture of 2
  // by 1 becomes 6 values.
  assets::RgbPicture read{picture->width, picture->height, {}};
  read.pixels.reserve(picture->pixels.size() * 3);
  for (const auto& pixel : picture->pixels) read.pixels.insert(read.pixels.end(), {pixel.red, pixel.green, pixel.blue});
  menu->map_files_take_picture(std::move(read), ui_);
}

}  // namespace pvr::app
