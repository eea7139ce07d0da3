/// @file map_files.cpp The map files window's states, actions and fields.
#include "app/map_pages/map_files.h"

#include <array>
#include <utility>

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include "app/map_pages/map_pages.h"
#include "assets/maps/picture_fit.h"
#include "filesystem/game_folder.h"
#include "game/maps/saved_maps.h"

namespace pvr::app {

namespace {

using filesystem::FileNameError;

// A typed name that differs becomes the window's and forgets what was said of the last one.
void take_name(FilesWindow& window, const std::optional<std::string>& text) {
  // The same name again keeps both marks. A second save of a name marked as taken therefore still
  // has name_taken set, which is how the SAVE OVER IT button differs from a first save.
  if (!text || *text == window.typed) return;
  window.typed = *text;
  window.name_taken = false;
  window.name_refused = false;
}

// The words of the "files_window" field. They aren't all the enumerators' names: remove is
// "delete".
std::string_view mode_text(FilesWindowMode mode) {
  switch (mode) {
    case FilesWindowMode::list: return "list";
    case FilesWindowMode::save: return "save";
    case FilesWindowMode::remove: return "delete";
    case FilesWindowMode::import: return "import";
    case FilesWindowMode::fit: return "fit";
  }
  // Reached only by a value outside the enumerators, which then counts as the list.
  return "list";
}

std::string_view entry_kind_text(FilesEntryKind kind) {
  switch (kind) {
    case FilesEntryKind::up: return "up";
    case FilesEntryKind::folder: return "folder";
    case FilesEntryKind::file: return "map";
  }
  return "map";
}

}  // namespace

PictureFit picture_fit(std::uint32_t width, std::uint32_t height) {
  // The cast relies on PictureFit numbering its values as picture_size_class does; reordering
  // either one alone would mix up larger, smaller and exact.
  return static_cast<PictureFit>(assets::picture_size_class(width, height));
}

// Changes only the window's own state and touches no file. The result tells the caller what to
// carry out: list a folder or the pictures, load, save or remove. Cases that end in break give
// nothing.
FilesResult FilesWindow::act(const FilesAction& action) {
  // While a picture is being read (step 1) or its colours cut (step 2), actions are dropped,
  // cancel included. The step moves on through take_picture, picture_unread and finish_picture.
  if (picture_step != 0) return FilesResult::nothing;
  // The mode alone isn't enough: close_keeping_name and finish_picture close the window without
  // resetting it.
  const auto in = [this](FilesWindowMode wanted) { return open && mode == wanted; };
  switch (action.kind) {
    case FilesKind::load:
      // The path isn't cleared on opening, so the list comes back in the folder it was last in.
      if (open) break;
      mode = FilesWindowMode::list;
      open = true;
      return FilesResult::list;
    case FilesKind::save_as:
      if (open) break;
      mode = FilesWindowMode::save;
      open = true;
      // The name field starts with the edited map's name, and marks left from an earlier save are
      // cleared with it.
      typed = map_name;
      name_taken = false;
      name_refused = false;
      break;
    case FilesKind::row: {
      // The row number comes from the page's text and may be past the entries, so it is checked
      // before use.
      if (!open || action.row >= entries.size()) break;
      const FilesEntry& entry = entries[action.row];
      if (mode == FilesWindowMode::import) {
        chosen = entry.name;
        // No result is returned for a picture: step 1 itself marks that the chosen one is to be
        // read, and take_picture accepts a picture in that step only.
        picture_step = 1;
        break;
      }
      if (mode != FilesWindowMode::list) break;
      switch (entry.kind) {
        case FilesEntryKind::up:
          // At the top folder there is nothing to go up to, and pop_back on an empty path would be
          // undefined.
          if (path.empty()) return FilesResult::nothing;
          path.pop_back();
          return FilesResult::list;
        // The path grows by one part per folder: from {"a"}, opening "b" gives {"a", "b"}, and
        // going up gives {"a"} again.
        case FilesEntryKind::folder: path.push_back(entry.name); return FilesResult::list;
        case FilesEntryKind::file: chosen = entry.name; return FilesResult::load;
      }
      break;
    }
    case FilesKind::remove:
      if (!in(FilesWindowMode::list) || action.row >= entries.size()) break;
      // Only map files can be deleted; the row for going up and folders are passed over.
      if (entries[action.row].kind != FilesEntryKind::file) break;
      mode = FilesWindowMode::remove;
      // This only asks the question. The name is kept in chosen until delete_file answers with the
      // remove result.
      chosen = entries[action.row].name;
      break;
    case FilesKind::name:
      if (in(FilesWindowMode::save)) take_name(*this, action.text);
      break;
    case FilesKind::save: {
      if (!in(FilesWindowMode::save)) break;
      // Text that comes with the save counts as typed just before it; without any, the name typed
      // so far is saved.
      take_name(*this, action.text);
      auto checked = game::check_map_name(typed);
      if (checked) {
        // The name to save under is the one the check gave back, while typed keeps what the player
        // wrote.
        chosen = std::move(*checked);
        return FilesResult::save;
      }
      // name_problem has a meaning only while name_refused is set, so the two are set together.
      name_problem = checked.error();
      name_refused = true;
      break;
    }
    case FilesKind::delete_file:
      // The window stays in its question until back_to_list is called, so the question remains if
      // that call doesn't come.
      if (in(FilesWindowMode::remove)) return FilesResult::remove;
      break;
    case FilesKind::cancel:
      // Cancel depends on the mode: from fitting it closes the window and drops the picture, from
      // the delete question it goes back to the open list, and otherwise it closes the window.
      if (in(FilesWindowMode::fit)) {
        // The picture isn't imported: the edited map stays as it was.
        open = false;
        mode = FilesWindowMode::list;
        picture.reset();
      } else if (in(FilesWindowMode::remove)) {
        mode = FilesWindowMode::list;
      } else {
        mode = FilesWindowMode::list;
        open = false;
      }
      break;
    case FilesKind::import:
      if (open) break;
      mode = FilesWindowMode::import;
      open = true;
      return FilesResult::list_pictures;
    case FilesKind::stretch:
    case FilesKind::place:
      if (!in(FilesWindowMode::fit)) break;
      // Both answers go on to step 2; place keeps which one it was, false for stretching.
      place = action.kind == FilesKind::place;
      picture_step = 2;
      break;
  }
  return FilesResult::nothing;
}

void FilesWindow::mark_name_taken() {
  // Word that the name is taken counts only while the save window is still open; coming later it
  // is dropped.
  if (open && mode == FilesWindowMode::save) name_taken = true;
}

void FilesWindow::back_to_list() {
  // Ends the delete question only; in another mode, or with the window closed, nothing changes.
  if (!open || mode != FilesWindowMode::remove) return;
  mode = FilesWindowMode::list;
  typed.clear();
}

void FilesWindow::close_keeping_name(std::string name) {
  open = false;
  // The copy has to come before the move below, which may leave name empty.
  map_name = name;
  typed = std::move(name);
  name_taken = false;
  name_refused = false;
}

void FilesWindow::take_picture(assets::RgbPicture read) {
  // A picture is taken only while one is awaited; one that comes at another time is dropped.
  if (!open || mode != FilesWindowMode::import || picture_step != 1) return;
  // The size is read before the picture is moved into the window.
  fit = picture_fit(read.width, read.height);
  picture = std::move(read);
  if (fit == PictureFit::exact) {
    // An exact fit needs no question and goes straight to cutting the colours.
    picture_step = 2;
  } else {
    mode = FilesWindowMode::fit;
    // The step has to be 0 again while the question shows, since act drops the answers and cancel
    // in any other step.
    picture_step = 0;
  }
}

void FilesWindow::picture_unread() {
  // The window stays open on the pictures, so another one can be picked.
  if (picture_step == 1) picture_step = 0;
}

void FilesWindow::forget_map_name() {
  map_name.clear();
  // An open window keeps its typed name, so a name being written isn't lost.
  if (!open) typed.clear();
}

void FilesWindow::finish_picture() {
  if (picture_step != 2) return;
  // The map made of the picture is named after it, without its kind.
  map_name = map_name_of_file(chosen);
  typed = map_name;
  open = false;
  picture_step = 0;
  picture.reset();
}

std::optional<FilesAction> parse_map_files_action(std::string_view text) {
  constexpr std::array<std::pair<std::string_view, FilesKind>, 8> kWhole = {{
      {"mapfiles:load", FilesKind::load},
      {"mapfiles:import", FilesKind::import},
      {"mapfiles:stretch", FilesKind::stretch},
      {"mapfiles:place", FilesKind::place},
      {"mapfiles:save-as", FilesKind::save_as},
      {"mapfiles:delete", FilesKind::remove},
      {"mapfiles:delete-file", FilesKind::delete_file},
      {"mapfiles:cancel", FilesKind::cancel},
  }};
  // Whole texts are compared, so "mapfiles:delete" doesn't take "mapfiles:delete-file".
  for (const auto& [whole, kind] : kWhole) {
    if (text == whole) return FilesAction{kind, 0, std::nullopt};
  }
  if (text == "mapfiles:save") return FilesAction{FilesKind::save, 0, std::nullopt};
  constexpr std::string_view kSave = "mapfiles:save:";
  constexpr std::string_view kName = "mapfiles:name:";
  constexpr std::string_view kRow = "mapfiles:row:";
  // Everything after the prefix is the name, further colons included: "mapfiles:save:a:b" gives
  // "a:b". With nothing after it the text is present but empty, which replaces the typed name,
  // unlike a plain "mapfiles:save".
  if (text.starts_with(kSave)) return FilesAction{FilesKind::save, 0, std::string(text.substr(kSave.size()))};
  if (text.starts_with(kName)) return FilesAction{FilesKind::name, 0, std::string(text.substr(kName.size()))};
  if (text.starts_with(kRow)) {
    // The row is read through the element id's parser, so both follow the same number rules:
    // "mapfiles:row:3" becomes "saved-map-3" and gives 3. A text it doesn't read ends in none.
    if (auto row = parse_saved_map_id(fmt::format("saved-map-{}", text.substr(kRow.size())))) {
      return FilesAction{FilesKind::row, *row, std::nullopt};
    }
  }
  return std::nullopt;
}

std::string saved_map_element_id(std::uint64_t row) { return fmt::format("{}{}", "saved-map-", row); }

// The reverse of saved_map_element_id; the prefix has to stay the same in both, and in the row
// action's parser.
std::optional<std::uint64_t> parse_saved_map_id(std::string_view text) {
  return read_prefixed_number(text, "saved-map-");
}

std::string file_display_name(std::string_view name) {
  if (auto utf8 = filesystem::utf8_from_system_text(name)) return *utf8;
  // A name that doesn't convert is shown as it stands, so its row isn't left without one.
  return std::string(name);
}

std::string map_name_of_file(std::string_view file_name) {
  const std::string shown = file_display_name(file_name);
  const auto dot = shown.rfind('.');
  // Only the last dot counts: "a.b.bmp" gives "a.b". A name without a dot, or whose only dot comes
  // first, such as ".bmp", stays whole.
  return dot == std::string::npos || dot == 0 ? shown : shown.substr(0, dot);
}

std::string_view map_name_note(FileNameError problem) {
  switch (problem) {
    case FileNameError::empty: return "Type a name first.";
    case FileNameError::too_long: return "A name takes 255 characters at most.";
    case FileNameError::bad_character: return "A name can't hold \\ / : * ? \" < > |.";
    case FileNameError::device_name: return "Windows keeps that name for a device: choose another.";
    case FileNameError::not_in_code_page: return "This name has a letter the game can't use on this computer.";
  }
  return "Type a name first.";
}

std::string map_files_note(const FilesWindow& window) {
  // A refused name is told before a taken one, since it can't be saved over either.
  if (window.name_refused) return std::string(map_name_note(window.name_problem));
  if (window.name_taken) return fmt::format("{} is saved already. Save over it?", window.typed);
  return "It goes in the game's SavedLevels folder, where Vizid Ezezaridev finds it too.";
}

// Builds the whole set of fields from the window and changes nothing in it. A closed window gets
// its fields too, with an empty "files_window".
rmlui::ModelContents map_files_fields(const FilesWindow& window) {
  const bool importing = window.open && window.mode == FilesWindowMode::import;
  const bool saving = window.open && window.mode == FilesWindowMode::save;
  const bool deleting = window.open && window.mode == FilesWindowMode::remove;
  const bool fitting = window.open && window.mode == FilesWindowMode::fit;
  // Anything but larger gets the texts for a smaller picture; an exact one doesn't reach the
  // question, as take_picture skips it.
  const bool larger = window.fit == PictureFit::larger;
  std::string place = "User \\ Import";
  if (fitting) {
    place += " \\ " + file_display_name(window.chosen);
  } else if (!importing) {
    place = "SavedLevels";
    for (const std::string& part : window.path) place += " \\ " + file_display_name(part);
  }
  std::vector<rmlui::ModelRow> rows;
  const std::size_t count = window.entries.size();
  rows.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const FilesEntry& entry = window.entries[i];
    rmlui::ModelRow row;
    row.emplace("id", saved_map_element_id(i));
    row.emplace("name", entry.kind == FilesEntryKind::up ? std::string("Up a folder") : file_display_name(entry.name));
    // The entries listed for import stay pictures once the window closed.
    const bool picture = window.mode == FilesWindowMode::import;
    row.emplace("kind", std::string(picture ? "picture" : entry_kind_text(entry.kind)));
    row.emplace("action", fmt::format("mapfiles:row:{}", i));
    // Up and down name the neighbouring rows by their ids. Of three rows, the middle one has
    // "#saved-map-0" and "#saved-map-2"; the first has none above it, and the last leads down to
    // the cancel button.
    row.emplace("up", i > 0 ? "#" + saved_map_element_id(i - 1) : std::string("none"));
    row.emplace("down", i + 1 < count ? "#" + saved_map_element_id(i + 1) : std::string("#files-cancel"));
    rows.push_back(std::move(row));
  }
  std::string work;
  if (window.picture_step == 1) work = "Reading the picture…";
  if (window.picture_step == 2) work = fmt::format("Cutting the picture's colours to {}…", kImportedPictureColours);

  rmlui::ModelContents fields;
  fields.emplace("files_window", std::string(window.open ? mode_text(window.mode) : ""));
  fields.emplace("files_title", std::string(importing ? "Pictures to import"
                                            : fitting ? "Fit the picture to the map"
                                                      : "Saved maps"));
  fields.emplace("files_none", std::string(importing ? "No pictures here. Put a .bmp, .jpg, .pcx or .tga file in "
                                                       "this folder."
                                                     : "No saved maps here."));
  // Other kinds of pictures (a .png) aren't listed: the page says so.
  fields.emplace("files_kinds", std::string(importing ? "BMP, JPG, PCX and TGA pictures are listed. Save a PNG or "
                                                        "another kind as one of these to import it."
                                                      : ""));
  fields.emplace("map_name", window.map_name.empty() ? std::string("A new map, not saved yet") : window.map_name);
  fields.emplace("files_place", std::move(place));
  fields.emplace("files_rows", std::move(rows));
  fields.emplace("files_empty", count == 0);
  // Up from the way out reaches the last control the window shows above it:
  // the list's last row, or the last answer of the window's question.
  std::string last = count > 0 ? "#" + saved_map_element_id(count - 1) : std::string("none");
  // The window has one mode, so at most one of these three replaces the last row; the list and the
  // import keep it.
  if (fitting) last = "#map-fit-centre";
  if (deleting) last = "#map-delete-file";
  if (saving) last = "#map-save";
  fields.emplace("files_last", std::move(last));
  fields.emplace("files_name", window.typed);
  fields.emplace("files_note", saving ? map_files_note(window) : std::string());
  // Set for a name that can't be used and for one that is taken; map_files_note tells which.
  fields.emplace("files_refused", saving && (window.name_refused || window.name_taken));
  // The button asks to save over only while name_taken is set. Typing another name clears it
  // through take_name, and the button reads SAVE again.
  fields.emplace("files_button", std::string(saving && window.name_taken ? "SAVE OVER IT" : "SAVE"));
  fields.emplace("files_hint", std::string(saving && window.name_taken ? "Save over it" : "Save"));
  fields.emplace("files_back", std::string(deleting  ? "Back to the list"
                                           : fitting ? "Cancel"
                                                     : "Close"));
  fields.emplace("files_question",
                 std::string(larger ? "The picture is larger than a map, 1920 x 696. Shrink it to fit, or crop it to "
                                      "its middle?"
                                    : "The picture is smaller than a map, 1920 x 696. Stretch it to fill the map, or "
                                      "centre it?"));
  fields.emplace("files_stretch", std::string(larger ? "SHRINK" : "STRETCH"));
  fields.emplace("files_centre", std::string(larger ? "CROP" : "CENTRE"));
  fields.emplace("files_delete", deleting ? file_display_name(window.chosen) : std::string());
  fields.emplace("files_work", std::move(work));
  return fields;
}

void show_map_files(rmlui::UI& ui, const FilesWindow& window) {
  // The fields are a temporary set built for this loop, so their values can be moved out.
  for (auto& [field, value] : map_files_fields(window)) {
    // A field the page doesn't take is logged and the rest are still set.
    if (auto set = ui.set_model_value(kMapEditModel, field, std::move(value)); !set) {
      spdlog::error("the Map editor can't show {}: {}", field, set.error());
    }
  }
}

}  // namespace pvr::app
