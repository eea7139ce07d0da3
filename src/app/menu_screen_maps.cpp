/// @file menu_screen_maps.cpp The menu's map pages: Match setup's new map,
/// the map editor's actions and its files window (with the picture import
/// in two deferred steps), the map library's rows with the shown entry and
/// the pick, the moves onto and off these pages, and their data.
#include <spdlog/spdlog.h>

#include <algorithm>
#include <utility>
#include <variant>

#include "app/map_pages/map_pages.h"
#include "app/menu_screen.h"
#include "assets/maps/picture_fit.h"

namespace pvr::app {

namespace {

using pvr::sound::UiSound;

// Only a change of these two moves the focus; new entries or a changed name leave it where it is.
bool same_form(const FilesWindow& a, const FilesWindow& b) { return a.open == b.open && a.mode == b.mode; }

// Null stands both for no choice and for a map of another kind. The pointer leads into the given
// optional, so it holds only until that choice is replaced.
const game::LibraryChoice* library_of(const std::optional<game::MapChoice>& choice) {
  return choice ? std::get_if<game::LibraryChoice>(&*choice) : nullptr;
}

}  // namespace

// The map files window's actions, on the map editor only, and every other
// action while it is open.
std::optional<MenuCommand> MenuScreen::map_files_route(std::string_view action, pvr::rmlui::UI& ui) {
  // An action that isn't the window's is taken without effect while the window is open, so the
  // later routes never see it; with the window closed it is passed on.
  auto parsed = parse_map_files_action(action);
  if (!parsed) return maps_.files.open ? std::optional(MenuCommand::none) : std::nullopt;
  if (place_.current != MenuPage::map_editor) return MenuCommand::none;
  if (parsed->kind == FilesKind::remove) {
    // The row to delete is the focused one; from anywhere else the action is dropped.
    const auto row = parse_saved_map_id(focused_id(ui));
    if (!row) return MenuCommand::none;
    parsed->row = *row;
  }
  return map_files_action(*parsed, ui);
}

// The window's act changes its own state and names the work that is left, which becomes the
// returned command. In between, the window is shown again, and the focus moves if the window
// opened, closed or changed its mode.
MenuCommand MenuScreen::map_files_action(const FilesAction& action, pvr::rmlui::UI& ui) {
  // Tested before act, so a refused map leaves the window as it was.
  if (action.kind == FilesKind::save_as && maps_.editor && maps_.editor->unplayable_size()) {
    queue_sound(UiSound::refused);
    return MenuCommand::none;
  }
  // A copy from before act: it shows whether the form changed, and focus_map_files needs it to
  // tell where the player came from.
  const FilesWindow previous = maps_.files;
  const FilesResult result = maps_.files.act(action);
  if (action.kind == FilesKind::save && maps_.files.name_refused) queue_sound(UiSound::refused);
  show_map_files(ui, maps_.files);
  if (!same_form(previous, maps_.files)) {
    ui.update();
    focus_map_files(previous, ui);
  }
  switch (result) {
    case FilesResult::list: return MenuCommand::list_saved_maps;
    case FilesResult::load: return MenuCommand::load_map;
    case FilesResult::save:
      // The colours are reduced before the save command goes out, so the map is saved as the
      // editor now shows it.
      if (maps_.editor && maps_.editor->too_many_colours()) {
        maps_.editor->reduce_colours();
        show_map_editor(ui, *maps_.editor);
      }
      return MenuCommand::save_map;
    case FilesResult::remove: return MenuCommand::delete_map;
    case FilesResult::list_pictures: return MenuCommand::list_pictures;
    case FilesResult::nothing: break;
  }
  return MenuCommand::none;
}

void MenuScreen::focus_map_editor(std::string_view id, pvr::rmlui::UI& ui) {
  if (!focus(ui, id)) spdlog::warn("the Map editor's {} takes no focus", id);
}

void MenuScreen::focus_map_files(const FilesWindow& previous, pvr::rmlui::UI& ui) {
  const FilesWindow& now = maps_.files;
  // A closed window gives the focus back to the button that belongs to its last mode; fitting a
  // picture counts as part of the import.
  if (!now.open) {
    const bool imported = previous.mode == FilesWindowMode::import || previous.mode == FilesWindowMode::fit;
    focus_map_editor(previous.mode == FilesWindowMode::save ? "save-map" : imported ? "import-map" : "load-map", ui);
    return;
  }
  switch (now.mode) {
    case FilesWindowMode::fit: return focus_map_editor("map-fit-stretch", ui);
    case FilesWindowMode::save: return focus_map_editor("map-name", ui);
    case FilesWindowMode::remove: return focus_map_editor("map-delete-cancel", ui);
    case FilesWindowMode::list:
    case FilesWindowMode::import: break;
  }
  // Coming back from the delete question, the focus returns to the file that was asked about. The
  // row is its index among all entries, so a file behind two entries of another kind is row 2. If
  // it is no longer listed, the cancel button takes the focus.
  if (previous.open && previous.mode == FilesWindowMode::remove) {
    const auto named = std::find_if(now.entries.begin(), now.entries.end(), [&](const FilesEntry& entry) {
      return entry.kind == FilesEntryKind::file && entry.name == previous.chosen;
    });
    if (named != now.entries.end()) {
      return focus_map_editor(saved_map_element_id(static_cast<std::uint64_t>(named - now.entries.begin())), ui);
    }
  }
  focus_map_editor("files-cancel", ui);
}

// While the map files window is open on the map editor the back key is its
// cancel, and no other key is the menu's.
std::optional<bool> MenuScreen::map_files_key(bool back, bool done, pvr::rmlui::UI& ui) {
  // No value leaves the key to the menu, false takes it from the menu, and true says it is the
  // window's back key, even when done is not set and nothing closes yet.
  if (!maps_.files.open || place_.current != MenuPage::map_editor) return std::nullopt;
  if (!back) return false;
  // Going through map_files_action gives the key the same focus moves as the cancel button.
  if (done) map_files_action({FilesKind::cancel, 0, std::nullopt}, ui);
  return true;
}

// The picture comes after the action that asked for it, so the editor may have gone by then and
// the picture is dropped.
void MenuScreen::map_files_take_picture(assets::RgbPicture picture, pvr::rmlui::UI& ui) {
  if (!maps_.editor) return;
  const FilesWindow previous = maps_.files;
  maps_.files.take_picture(std::move(picture));
  show_map_files(ui, maps_.files);
  if (!same_form(previous, maps_.files)) {
    ui.update();
    focus_map_files(previous, ui);
  }
}

void MenuScreen::map_files_refresh(pvr::rmlui::UI& ui) {
  maps_.files.picture_unread();
  show_map_files(ui, maps_.files);
}

void MenuScreen::fit_picture(pvr::rmlui::UI& ui) {
  // The picture and its place are read before finish_picture ends the import.
  if (maps_.editor && maps_.files.picture) {
    maps_.editor->take_picture_level(assets::fit_picture_to_map(*maps_.files.picture, maps_.files.place));
    show_map_editor(ui, *maps_.editor);
  }
  // The copy's mode is set to import, so a window that closes gives the focus to the import button
  // whatever mode this step ran in.
  FilesWindow previous = maps_.files;
  previous.mode = FilesWindowMode::import;
  maps_.files.finish_picture();
  show_map_files(ui, maps_.files);
  ui.update();
  focus_map_files(previous, ui);
}

void MenuScreen::show_map_file_rows(std::vector<FilesEntry> entries, pvr::rmlui::UI& ui) {
  FilesWindow& files = maps_.files;
  // The entries come after the window asked for them; if it has closed or gone on to another mode,
  // they are dropped and the focus stays.
  if (!files.open || (files.mode != FilesWindowMode::list && files.mode != FilesWindowMode::import)) return;
  files.set_entries(std::move(entries));
  show_map_files(ui, files);
  ui.update();
  focus_map_editor(files.entries.empty() ? std::string("files-cancel") : saved_map_element_id(0), ui);
}

void MenuScreen::map_loaded(game::MapEditor editor, std::string name, pvr::rmlui::UI& ui) {
  // A map that comes once the list has been left is dropped, so it can't replace the edited one
  // unasked.
  if (!maps_.editor || !maps_.files.open || maps_.files.mode != FilesWindowMode::list) return;
  maps_.editor = std::move(editor);
  show_map_editor(ui, *maps_.editor);
  maps_.files.close_keeping_name(std::move(name));
  show_map_files(ui, maps_.files);
  ui.update();
  focus_map_editor("load-map", ui);
}

// The window stays open, and the focus isn't moved.
void MenuScreen::map_name_taken(pvr::rmlui::UI& ui) {
  maps_.files.mark_name_taken();
  show_map_files(ui, maps_.files);
}

void MenuScreen::map_saved(pvr::rmlui::UI& ui) {
  // Only a window still in its save mode is closed; one that was cancelled meanwhile keeps its
  // state.
  if (!maps_.files.open || maps_.files.mode != FilesWindowMode::save) return;
  // The name checked and saved under, as a load of that file names it.
  maps_.files.close_keeping_name(file_display_name(maps_.files.chosen));
  show_map_files(ui, maps_.files);
  ui.update();
  focus_map_editor("save-map", ui);
}

// The focus isn't set here; show_map_file_rows sets it when it fills the list.
void MenuScreen::map_deleted(pvr::rmlui::UI& ui) {
  maps_.files.back_to_list();
  show_map_files(ui, maps_.files);
}

// A row of the map library picked.
std::optional<MenuCommand> MenuScreen::library_route(std::string_view action, pvr::rmlui::UI&) {
  const auto row = parse_library_action(action);
  if (!row) return std::nullopt;
  if (place_.current != MenuPage::map_library || *row >= maps_.library_names.size()) return MenuCommand::none;
  // The pick keeps its own copy of the name, as library_names is read anew on a later visit. It
  // waits for take_library_pick, which turns it into the match's map.
  maps_.pick = std::string(maps_.library_names[*row]);
  return MenuCommand::use_library_map;
}

// "map:new" on Match setup; the lobby route takes it on the lobby page.
std::optional<MenuCommand> MenuScreen::new_map_route(std::string_view action, pvr::rmlui::UI&) {
  if (action != "map:new") return std::nullopt;
  // Other pages take the action without effect.
  return place_.current == MenuPage::match_setup ? MenuCommand::new_random_map : MenuCommand::none;
}

// The map editor's actions.
std::optional<MenuCommand> MenuScreen::map_editor_route(std::string_view action, pvr::rmlui::UI& ui) {
  const auto edit = parse_mapedit_action(action);
  if (!edit) return std::nullopt;
  if (!maps_.editor) return MenuCommand::none;
  game::MapEditor& editor = *maps_.editor;
  // Asked before the switch, so the refusal holds for using and rolling a map as well as for the
  // plain steps.
  if (mapedit_refused(editor, *edit)) {
    queue_sound(UiSound::refused);
    return MenuCommand::none;
  }
  switch (edit->kind) {
    case MapEditKind::use:
      // Reduced before the map is taken out below, on both ways.
      editor.reduce_colours();
      if (lobby_is_open(place_)) {
        // All that is needed is taken from the editor before navigate, since leave_map_pages drops
        // the editor and the files window once their page has gone. The reference must not be used
        // after that.
        lobby_.edited_map = editor.map_file_bytes();
        navigate({0, MenuActionKind::back}, ui);
        return MenuCommand::use_edited_map;
      }
      maps_.choice = editor.choice();
      maps_.choice_name = maps_.files.map_name;
      navigate({0, MenuActionKind::back}, ui);
      return MenuCommand::none;
    case MapEditKind::roll:
    // The shape waits in maps_.next_shape until roll_edited_map gets the seeds for it.
    case MapEditKind::shape: maps_.next_shape = mapedit_next_shape(editor, *edit); return MenuCommand::roll_map;
    default:
      // The page is shown again only if the step changed something.
      if (apply_mapedit_step(editor, *edit)) show_map_editor(ui, editor);
      return MenuCommand::none;
  }
}

void MenuScreen::set_random_map(std::uint32_t seed, pvr::rmlui::UI& ui) {
  // The cast keeps the seed's bits: 4294967295 becomes -1, so each of the unsigned seeds still
  // gives a seed of its own.
  maps_.choice = game::random_map_choice(static_cast<std::int32_t>(seed));
  // The old name belonged to the map just replaced.
  maps_.choice_name.clear();
  show_match_map_kind(ui, *maps_.choice);
}

void MenuScreen::roll_edited_map(std::uint32_t land_seed, std::uint32_t object_seed, pvr::rmlui::UI& ui) {
  if (!maps_.editor) return;
  maps_.editor->set_generated(maps_.next_shape, land_seed, object_seed);
  // New land is a new map, of no name yet.
  maps_.files.forget_map_name();
  show_map_editor(ui, *maps_.editor);
  show_map_files(ui, maps_.files);
}

// The lobby's map comes first while a lobby is open, as Match setup's choice isn't the one played
// there. Without a lobby only a library map has a name here; any other choice gives an empty one.
std::string MenuScreen::current_map_name() const {
  if (lobby_is_open(place_)) return lobby_.map.name;
  const auto* library = library_of(maps_.choice);
  return library != nullptr ? library->name : std::string();
}

// True if the shown entry already holds the number to play this map with. The current map is left
// out, because its shown entry carries the number it is played with now.
bool MenuScreen::is_chosen_library_map(std::string_view name) const {
  return maps_.shown && maps_.shown->name == name && name != current_map_name();
}

// Names the pick only while it still needs a number. No value means there is no pick, or that
// take_library_pick will use the shown entry.
std::optional<std::string> MenuScreen::chosen_library_map() const {
  if (!maps_.pick || is_chosen_library_map(*maps_.pick)) return std::nullopt;
  return maps_.pick;
}

std::optional<std::string> MenuScreen::library_choice(std::uint64_t row) const {
  if (place_.current != MenuPage::map_library || row >= maps_.library_names.size()) return std::nullopt;
  const std::string_view name = maps_.library_names[row];
  // The shown entry has its number already, and the current map keeps its own, so neither needs a
  // new one.
  if ((maps_.shown && maps_.shown->name == name) || name == current_map_name()) return std::nullopt;
  return std::string(name);
}

void MenuScreen::set_library_choice(std::uint64_t row, std::optional<std::int32_t> number) {
  if (row >= maps_.library_names.size()) return;
  const std::string name(maps_.library_names[row]);
  // The same map again keeps its shown number, so what the player sees doesn't change under the
  // focus.
  if (maps_.shown && maps_.shown->name == name) return;
  if (name == current_map_name()) {
    // The current map keeps the number it is played with.
    std::optional<std::int32_t> current;
    if (lobby_is_open(place_)) {
      current = lobby_.map.number;
    } else if (const auto* library = library_of(maps_.choice)) {
      current = library->number;
    }
    // The number passed in is ignored for the current map.
    if (current) maps_.shown = game::LibraryChoice{name, *current};
    return;
  }
  // Without a number the entry shown before stays.
  if (number) maps_.shown = game::LibraryChoice{name, *number};
}

std::optional<game::LibraryChoice> MenuScreen::take_library_pick(std::optional<std::int32_t> number,
                                                                pvr::rmlui::UI& ui) {
  // The pick is used up at once, even if nothing comes of it, so it can't be taken a second time.
  auto pick = std::exchange(maps_.pick, std::nullopt);
  if (!pick || place_.current != MenuPage::map_library) return std::nullopt;
  std::optional<game::LibraryChoice> choice;
  // The shown number wins over the one passed in: with 7 shown and 12 given, the map is played
  // with 7, as the player saw it.
  if (is_chosen_library_map(*pick)) {
    choice = maps_.shown;
  } else if (number) {
    choice = game::LibraryChoice{*pick, *number};
  }
  if (!choice) return std::nullopt;
  // In a lobby Match setup's own choice stays as it was, and the map goes out only as the result.
  if (!lobby_is_open(place_)) {
    // The editor doesn't open a library map (it starts from random seed 0's
    // land), so it names none: Match setup shows the library's name.
    maps_.choice = *choice;
    maps_.choice_name.clear();
    spdlog::info("the match's map is the library's {}", choice->name);
  }
  // The choice is a copy, so it outlives maps_.shown, which leave_map_pages clears off this page.
  navigate({0, MenuActionKind::back}, ui);
  return choice;
}

// Onto the map pages: the editor starts from the map of the page it is
// opened from (Match setup's with its name), and the library reads its
// names anew.
void MenuScreen::enter_map_page(MenuPage from, MenuPage to) {
  // From any other page neither branch runs, so coming back to the editor from another tab keeps
  // the map being edited.
  if (to == MenuPage::map_editor && from == MenuPage::match_setup) {
    maps_.editor.emplace(maps_.choice ? *maps_.choice : game::random_map_choice(0));
    maps_.files.close_keeping_name(maps_.choice_name);
  } else if (to == MenuPage::map_editor && from == MenuPage::lobby) {
    maps_.editor.emplace(lobby_.map.bytes ? game::MapChoice(*lobby_.map.bytes) : game::random_map_choice(0));
  }
  if (to == MenuPage::map_library && (from == MenuPage::match_setup || from == MenuPage::lobby)) {
    maps_.library_names = game::sorted_library_map_names();
  }
}

// Off the map pages: the editor with its files window, and the library's
// shown entry, go once the game tab no longer shows their page.
void MenuScreen::leave_map_pages() {
  // This asks for the game tab's page, not the current one, so a look at another tab doesn't throw
  // away the edits.
  const MenuPage shown = shown_page(place_, MenuTab::game);
  if (shown != MenuPage::map_editor) {
    maps_.editor.reset();
    maps_.files.reset();
  }
  if (shown != MenuPage::map_library) maps_.shown.reset();
}

void MenuScreen::focus_map_library(MenuPage from, MenuPage to, pvr::rmlui::UI& ui) {
  if (to != MenuPage::map_library || (from != MenuPage::match_setup && from != MenuPage::lobby)) return;
  const std::string current = current_map_name();
  // A current map that isn't in the library, or has no name, puts the focus on row 0. The names
  // must have been read by enter_map_page before this.
  const auto listed = std::find(maps_.library_names.begin(), maps_.library_names.end(), current);
  const std::uint64_t row =
      listed == maps_.library_names.end() ? 0 : static_cast<std::uint64_t>(listed - maps_.library_names.begin());
  ui.update();
  if (!focus(ui, library_element_id(row))) spdlog::warn("the Map library's row takes no focus");
}

void MenuScreen::refresh_map_page(MenuPage page, pvr::rmlui::UI& ui) const {
  // Without a choice this shows the map of random seed 0, the same one enter_map_page starts the
  // editor from, so both pages agree.
  if (page == MenuPage::match_setup) show_match_map_kind(ui, maps_.choice ? *maps_.choice : game::random_map_choice(0));
  if (page == MenuPage::map_editor && maps_.editor) {
    show_map_editor(ui, *maps_.editor);
    show_map_files(ui, maps_.files);
  }
  if (page == MenuPage::map_library) {
    const std::string current = current_map_name();
    // An empty name goes on as no value, so a map from outside the library isn't taken for an
    // entry.
    show_map_library(ui, maps_.library_names, current.empty() ? std::nullopt : std::optional(current),
                     lobby_is_open(place_));
  }
}

}  // namespace pvr::app
