/// @file map_files_test.cpp The map files window: its actions in every
/// state, its name notes, rows and picture question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model_fields.h"
#include "app/map_pages/map_files.h"

namespace pvr::app {
namespace {

using test::flag;
using test::text;

// Takes the value out of the optional unchecked, so it is only for actions that parse; a refused
// one would be undefined behaviour here. Refusals are compared with nullopt on
// parse_map_files_action itself.
FilesAction parsed(std::string_view action) { return *parse_map_files_action(action); }

// Makes three bytes a pixel, all of the value 90. The width is widened to size_t first, so the
// product isn't worked out in 32 bits: 1000 x 800 gives 2,400,000 bytes.
assets::RgbPicture picture(std::uint32_t width, std::uint32_t height) {
  return {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 3, 90)};
}

// Row 0 goes up, row 1 opens Sub and row 2 is the file. The tests pick rows by these numbers, so a
// change of order changes what their actions mean.
std::vector<FilesEntry> listing() {
  return {{FilesEntryKind::up, ""}, {FilesEntryKind::folder, "Sub"}, {FilesEntryKind::file, "Hill.LEV"}};
}

TEST(MapFiles, ParsesActions) {
  EXPECT_EQ(parsed("mapfiles:load").kind, FilesKind::load);
  EXPECT_EQ(parsed("mapfiles:import").kind, FilesKind::import);
  EXPECT_EQ(parsed("mapfiles:stretch").kind, FilesKind::stretch);
  EXPECT_EQ(parsed("mapfiles:place").kind, FilesKind::place);
  EXPECT_EQ(parsed("mapfiles:save-as").kind, FilesKind::save_as);
  EXPECT_EQ(parsed("mapfiles:delete").kind, FilesKind::remove);
  EXPECT_EQ(parsed("mapfiles:delete-file").kind, FilesKind::delete_file);
  EXPECT_EQ(parsed("mapfiles:cancel").kind, FilesKind::cancel);
  // An action with no second colon brings no text at all, while a bare colon after the word brings
  // an empty one. A save tells the two apart: without text it keeps the name in the box.
  EXPECT_EQ(parsed("mapfiles:save"), (FilesAction{FilesKind::save, 0, std::nullopt}));
  EXPECT_EQ(parsed("mapfiles:save:"), (FilesAction{FilesKind::save, 0, ""}));
  EXPECT_EQ(parsed("mapfiles:save:a:b"), (FilesAction{FilesKind::save, 0, "a:b"}));
  EXPECT_EQ(parsed("mapfiles:name:"), (FilesAction{FilesKind::name, 0, ""}));
  EXPECT_EQ(parsed("mapfiles:row:07"), (FilesAction{FilesKind::row, 7, std::nullopt}));
  // A row needs digits and nothing but digits after its colon, and load takes no text, not even an
  // empty one.
  for (const char* none : {"mapfiles:row:", "mapfiles:row:a", "mapfiles:row:1a", "mapfiles:", "mapfiles:load:"}) {
    EXPECT_EQ(parse_map_files_action(none), std::nullopt) << none;
  }
  EXPECT_EQ(saved_map_element_id(3), "saved-map-3");
  EXPECT_EQ(parse_saved_map_id("saved-map-3"), 3u);
  EXPECT_EQ(parse_saved_map_id("saved-map-"), std::nullopt);
  EXPECT_EQ(parse_saved_map_id("files-cancel"), std::nullopt);
}

// Every kind of action in every mode, open and closed, and with a picture
// step pending: what the window then holds and what it asks for.
TEST(MapFiles, ActStateTable) {
  using M = FilesWindowMode;
  using R = FilesResult;
  // One starting state. The step is 0 when no picture work is pending, 1 while the chosen picture
  // is being read and 2 while its colours are being cut down.
  struct Start {
    M mode;
    bool open;
    std::uint8_t step;
  };
  std::vector<Start> starts;
  for (const M mode : {M::list, M::save, M::remove, M::import, M::fit}) {
    for (const bool open : {false, true}) starts.push_back({mode, open, 0});
  }
  starts.push_back({M::import, true, 1});
  starts.push_back({M::fit, true, 2});
  const std::vector<FilesAction> actions = {
      {FilesKind::load, 0, {}},        {FilesKind::save_as, 0, {}}, {FilesKind::row, 2, {}},
      {FilesKind::remove, 2, {}},      {FilesKind::name, 0, "Hill"}, {FilesKind::save, 0, "Hill.LEV"},
      {FilesKind::delete_file, 0, {}}, {FilesKind::cancel, 0, {}},  {FilesKind::import, 0, {}},
      {FilesKind::stretch, 0, {}},     {FilesKind::place, 0, {}},
  };
  for (const Start& start : starts) {
    for (const FilesAction& action : actions) {
      FilesWindow window;
      window.mode = start.mode;
      window.open = start.open;
      window.picture_step = start.step;
      // These values differ from what the actions put there: Old turns to Hill or Hill.LEV and the
      // taken flag to false, so that a field wrongly left or wrongly changed shows in the
      // comparison.
      window.typed = "Old";
      window.map_name = "Hill";
      window.name_taken = true;
      window.set_entries(listing());
      // Copied once the window is fully set up. The switch then edits only what an action may
      // change, so a compared field it leaves alone must come out as it went in.
      FilesWindow expected = window;
      R result = R::nothing;
      const bool o = start.open;
      const M m = start.mode;
      // While a step is pending nothing is expected of any action, not even of cancel: the window
      // stays as it is until the picture's own calls move it on.
      if (start.step == 0) {
        switch (action.kind) {
          case FilesKind::load:
            if (!o) expected.open = true, expected.mode = M::list, result = R::list;
            break;
          case FilesKind::save_as:
            // The save box starts with the map's own name.
            if (!o) expected.open = true, expected.mode = M::save, expected.name_taken = false, expected.typed = "Hill";
            break;
          case FilesKind::row:
            // Picking a picture asks for nothing by its result; the reading to do shows only as
            // step 1.
            if (o && m == M::import) expected.chosen = "Hill.LEV", expected.picture_step = 1;
            if (o && m == M::list) expected.chosen = "Hill.LEV", result = R::load;
            break;
          case FilesKind::remove:
            // A remove only asks: it turns the window to the question and keeps the file's name.
            // The delete_file action, accepted in that mode alone, is what yields the remove
            // result.
            if (o && m == M::list) expected.mode = M::remove, expected.chosen = "Hill.LEV";
            break;
          case FilesKind::name:
            if (o && m == M::save) expected.typed = "Hill", expected.name_taken = false;
            break;
          case FilesKind::save:
            // The box keeps the text as typed, Hill.LEV, while the chosen name loses its ending
            // and becomes Hill. This save brings text of its own, so the taken flag goes down;
            // compare a save without text, which keeps it.
            if (o && m == M::save) {
              expected.typed = "Hill.LEV", expected.name_taken = false, expected.chosen = "Hill", result = R::save;
            }
            break;
          case FilesKind::delete_file:
            if (o && m == M::remove) result = R::remove;
            break;
          case FilesKind::cancel:
            // Cancelling the question goes back to the list with the window still open. From any
            // other mode, and from a window already closed, cancel ends closed with the mode at
            // list.
            if (o && m == M::remove) {
              expected.mode = M::list;
            } else {
              expected.mode = M::list, expected.open = false;
            }
            break;
          case FilesKind::import:
            if (!o) expected.open = true, expected.mode = M::import, result = R::list_pictures;
            break;
          case FilesKind::stretch:
          case FilesKind::place:
            if (o && m == M::fit) expected.place = action.kind == FilesKind::place, expected.picture_step = 2;
            break;
        }
      }
      const R got = window.act(action);
      // Names the failing pair among the many. The casts matter: a scoped enum has no stream
      // output of its own and a uint8_t would print as a character.
      const auto where = ::testing::Message() << "mode " << int(m) << " open " << o << " step " << int(start.step)
                                              << " kind " << int(action.kind);
      EXPECT_EQ(got, result) << where;
      EXPECT_EQ(window.mode, expected.mode) << where;
      EXPECT_EQ(window.open, expected.open) << where;
      EXPECT_EQ(window.chosen, expected.chosen) << where;
      EXPECT_EQ(window.typed, expected.typed) << where;
      EXPECT_EQ(window.name_taken, expected.name_taken) << where;
      EXPECT_EQ(window.place, expected.place) << where;
      EXPECT_EQ(window.picture_step, expected.picture_step) << where;
      EXPECT_EQ(window.path, expected.path) << where;
    }
  }
}

TEST(MapFiles, RowsWalkFoldersAndStayWithinTheEntries) {
  FilesWindow window;
  window.act(parsed("mapfiles:load"));
  window.set_entries(listing());
  // A folder row adds its name to the path and asks for a new listing. The test doesn't supply
  // one, so the old entries stay and row 0 is still the way up.
  EXPECT_EQ(window.act(parsed("mapfiles:row:1")), FilesResult::list);
  EXPECT_EQ(window.path, std::vector<std::string>{"Sub"});
  EXPECT_EQ(text(map_files_fields(window), "files_place"), "SavedLevels \\ Sub");
  EXPECT_EQ(window.act(parsed("mapfiles:row:0")), FilesResult::list);
  EXPECT_TRUE(window.path.empty());
  // Up a folder at the top lists nothing.
  EXPECT_EQ(window.act(parsed("mapfiles:row:0")), FilesResult::nothing);
  window.set_entries(std::vector<FilesEntry>(7, {FilesEntryKind::file, "a.lev"}));
  EXPECT_EQ(window.act(parsed("mapfiles:row:7")), FilesResult::nothing);
  EXPECT_EQ(window.act(parsed("mapfiles:row:6")), FilesResult::load);
  // A folder row can't be deleted.
  window.set_entries(listing());
  window.act({FilesKind::remove, 1, {}});
  EXPECT_EQ(window.mode, FilesWindowMode::list);
}

TEST(MapFiles, NameRulesAndNotes) {
  struct Case {
    std::string typed;
    const char* note;  // null: accepted
    const char* saved = nullptr;
  };
  // One character of two UTF-8 bytes, 255 times over: 510 bytes, yet accepted below, since the
  // limit counts characters and not bytes.
  std::string two_byte;
  for (int i = 0; i < 255; ++i) two_byte += "\xC3\xA9";
  // Spaces round the name are dropped before the checks, so three spaces count as nothing typed.
  // The device names are found whatever their case and whatever ending follows, as con.lev and
  // Com1.map show. The pair of 255 and 256 letters stands on both sides of the limit.
  const std::vector<Case> cases = {
      {"   ", "Type a name first."},
      {"Hill.LEV", nullptr, "Hill"},
      {"  Hill  ", nullptr, "Hill"},
      {"con.lev", "Windows keeps that name for a device: choose another."},
      {"Com1.map", "Windows keeps that name for a device: choose another."},
      {"a/b", "A name can't hold \\ / : * ? \" < > |."},
      {"a\\b", "A name can't hold \\ / : * ? \" < > |."},
      {std::string(255, 'a'), nullptr},
      {std::string(256, 'a'), "A name takes 255 characters at most."},
      {two_byte, nullptr},
  };
  for (const Case& c : cases) {
    FilesWindow window;
    window.act(parsed("mapfiles:save-as"));
    const FilesResult result = window.act({FilesKind::save, 0, c.typed});
    const auto fields = map_files_fields(window);
    if (c.note == nullptr) {
      EXPECT_EQ(result, FilesResult::save) << c.typed;
      // Comparing a string with a null pointer is undefined, so the name is compared only where
      // the case gives one.
      if (c.saved != nullptr) {
        EXPECT_EQ(window.chosen, c.saved);
      }
      EXPECT_FALSE(flag(fields, "files_refused"));
      EXPECT_EQ(text(fields, "files_note"),
                "It goes in the game's SavedLevels folder, where Vizid Ezezaridev finds it too.");
    } else {
      EXPECT_EQ(result, FilesResult::nothing) << c.typed;
      EXPECT_EQ(text(fields, "files_note"), c.note) << c.typed;
      EXPECT_TRUE(flag(fields, "files_refused"));
    }
  }
}

TEST(MapFiles, TypedNamesAndTheQuestionToSaveOver) {
  FilesWindow window;
  window.act(parsed("mapfiles:save-as"));
  window.act(parsed("mapfiles:name:"));
  EXPECT_EQ(window.typed, "");
  window.act(parsed("mapfiles:name:Hill"));
  window.mark_name_taken();
  auto fields = map_files_fields(window);
  EXPECT_EQ(text(fields, "files_note"), "Hill is saved already. Save over it?");
  EXPECT_EQ(text(fields, "files_button"), "SAVE OVER IT");
  EXPECT_EQ(text(fields, "files_hint"), "Save over it");
  EXPECT_TRUE(flag(fields, "files_refused"));
  // Saving again keeps the question's answer for the command.
  EXPECT_EQ(window.act(parsed("mapfiles:save")), FilesResult::save);
  EXPECT_TRUE(window.name_taken);
  // Typing withdraws the question, even when it empties the box: the answer held only for the name
  // asked about.
  window.act(parsed("mapfiles:name:"));
  EXPECT_EQ(window.typed, "");
  EXPECT_FALSE(window.name_taken);
  window.close_keeping_name("Hill");
  EXPECT_FALSE(window.open);
  EXPECT_EQ(text(map_files_fields(window), "files_window"), "");
  EXPECT_EQ(text(map_files_fields(window), "files_name"), "Hill");
}

TEST(MapFiles, RowsFields) {
  FilesWindow window;
  window.act(parsed("mapfiles:load"));
  EXPECT_TRUE(flag(map_files_fields(window), "files_empty"));
  EXPECT_EQ(text(map_files_fields(window), "files_last"), "none");
  std::vector<FilesEntry> entries = listing();
  entries.push_back({FilesEntryKind::file, "caf\xE9.lev"});  // not UTF-8: shown by its bytes
  window.set_entries(entries);
  const auto fields = map_files_fields(window);
  // The rows are a reference into fields, so fields has to be a named object: taken from the
  // call's temporary, it would dangle.
  const auto& rows = std::get<std::vector<rmlui::ModelRow>>(fields.at("files_rows"));
  ASSERT_EQ(rows.size(), 4u);
  const auto field = [&](std::size_t row, const char* name) { return std::get<std::string>(rows[row].at(name)); };
  EXPECT_EQ(field(0, "name"), "Up a folder");
  EXPECT_EQ(field(0, "kind"), "up");
  // The up and down links chain the rows: the first has nothing above it, row 2 points at rows 1
  // and 3, and the last leads on to Cancel.
  EXPECT_EQ(field(0, "up"), "none");
  EXPECT_EQ(field(1, "kind"), "folder");
  EXPECT_EQ(field(2, "kind"), "map");
  EXPECT_EQ(field(2, "id"), "saved-map-2");
  EXPECT_EQ(field(2, "action"), "mapfiles:row:2");
  EXPECT_EQ(field(2, "up"), "#saved-map-1");
  EXPECT_EQ(field(2, "down"), "#saved-map-3");
  EXPECT_EQ(field(3, "down"), "#files-cancel");
  EXPECT_EQ(field(3, "name"), file_display_name("caf\xE9.lev"));
  EXPECT_EQ(text(fields, "files_last"), "#saved-map-3");
  EXPECT_EQ(text(fields, "files_title"), "Saved maps");
  EXPECT_EQ(text(fields, "files_back"), "Close");
}

// A picture of the map's size needs no question: the window closes on it
// and its rows are still the pictures listed.
TEST(MapFiles, ListedPicturesStayPicturesOnceTheWindowCloses) {
  FilesWindow window;
  window.act(parsed("mapfiles:import"));
  window.set_entries({{FilesEntryKind::file, "a.bmp"}});
  window.act(parsed("mapfiles:row:0"));
  assets::RgbPicture picture;
  picture.width = 1920;
  picture.height = 696;
  picture.pixels.assign(std::size_t{1920} * 696 * 3, 0);
  window.take_picture(std::move(picture));
  window.finish_picture();
  ASSERT_FALSE(window.open);
  const auto fields = map_files_fields(window);
  const auto& rows = std::get<std::vector<rmlui::ModelRow>>(fields.at("files_rows"));
  ASSERT_EQ(rows.size(), 1u);
  // A file row of the saved maps has the kind map. These rows came from the import list, and the
  // kind must not slip to map with the window closed.
  EXPECT_EQ(std::get<std::string>(rows[0].at("kind")), "picture");
}

TEST(MapFiles, PictureSizesAskHowToFit) {
  struct Case {
    std::uint32_t width, height;
    PictureFit fit;
    const char* stretch;
    const char* centre;
  };
  // The map is 1920 x 696. One side over is enough for larger: 1920 x 700 is 4 too tall, 1000 x
  // 800 too narrow but 104 too tall. Only a picture that passes neither side is smaller, as 1000 x
  // 600.
  const std::vector<Case> cases = {
      {1920, 700, PictureFit::larger, "SHRINK", "CROP"},
      {1000, 800, PictureFit::larger, "SHRINK", "CROP"},
      {1000, 600, PictureFit::smaller, "STRETCH", "CENTRE"},
  };
  for (const Case& c : cases) {
    FilesWindow window;
    window.act(parsed("mapfiles:import"));
    window.set_entries({{FilesEntryKind::file, "a.bmp"}});
    window.act(parsed("mapfiles:row:0"));
    EXPECT_EQ(text(map_files_fields(window), "files_work"), "Reading the picture…");
    EXPECT_EQ(text(map_files_fields(window), "files_title"), "Pictures to import");
    window.take_picture(picture(c.width, c.height));
    EXPECT_EQ(window.fit, c.fit);
    EXPECT_EQ(window.mode, FilesWindowMode::fit);
    // The reading is over, so the step is back at 0; otherwise the answers would be ignored, as
    // while any step is pending.
    EXPECT_EQ(window.picture_step, 0);
    const auto fields = map_files_fields(window);
    EXPECT_EQ(text(fields, "files_stretch"), c.stretch);
    EXPECT_EQ(text(fields, "files_centre"), c.centre);
    // One question under its own title, naming the picture, with its two
    // answers and a way out that imports nothing.
    EXPECT_EQ(text(fields, "files_title"), "Fit the picture to the map");
    EXPECT_EQ(text(fields, "files_place"), "User \\ Import \\ a.bmp");
    EXPECT_EQ(text(fields, "files_back"), "Cancel");
    // The list of pictures is gone: Up from Cancel reaches the last answer.
    EXPECT_EQ(text(fields, "files_last"), "#map-fit-centre");
    FilesWindow cancelled = window;
    cancelled.act(parsed("mapfiles:cancel"));
    EXPECT_FALSE(cancelled.open);
    EXPECT_FALSE(cancelled.picture.has_value());
    EXPECT_EQ(cancelled.picture_step, 0);
    EXPECT_EQ(cancelled.map_name, "");
    window.act(parsed("mapfiles:place"));
    EXPECT_TRUE(window.open);
    EXPECT_TRUE(window.place);
    EXPECT_EQ(window.picture_step, 2);
    EXPECT_EQ(text(map_files_fields(window), "files_work"), "Cutting the picture's colours to 64…");
    window.finish_picture();
    EXPECT_FALSE(window.open);
    EXPECT_FALSE(window.picture.has_value());
    // The map made of it is named after the picture.
    EXPECT_EQ(window.map_name, "a");
  }
  // At exactly 1920 x 696 there is nothing to ask: the mode stays import and step 2 begins at
  // once.
  FilesWindow exact;
  exact.act(parsed("mapfiles:import"));
  exact.set_entries({{FilesEntryKind::file, "a.bmp"}});
  exact.act(parsed("mapfiles:row:0"));
  exact.take_picture(picture(1920, 696));
  EXPECT_EQ(exact.mode, FilesWindowMode::import);
  EXPECT_EQ(exact.picture_step, 2);
  // A picture that doesn't read goes back to the list.
  FilesWindow unread;
  unread.act(parsed("mapfiles:import"));
  unread.set_entries({{FilesEntryKind::file, "a.bmp"}});
  unread.act(parsed("mapfiles:row:0"));
  unread.picture_unread();
  EXPECT_EQ(unread.picture_step, 0);
  EXPECT_TRUE(unread.open);
  // No reading is pending any more, so a picture that arrives now is dropped.
  unread.take_picture(picture(10, 10));
  EXPECT_FALSE(unread.picture.has_value());
}

// The editor shows its map's own name, which starts the save box: the map
// loaded or saved, the picture imported; new land has none.
TEST(MapFiles, TheMapsOwnNameIsShownAndStartsTheSaveBox) {
  FilesWindow window;
  EXPECT_EQ(text(map_files_fields(window), "map_name"), "A new map, not saved yet");
  window.close_keeping_name("Hills");
  EXPECT_EQ(text(map_files_fields(window), "map_name"), "Hills");
  window.act(parsed("mapfiles:save-as"));
  EXPECT_EQ(text(map_files_fields(window), "files_name"), "Hills");
  // The cancel is needed before the next save-as, which acts only on a closed window.
  window.act(parsed("mapfiles:cancel"));
  window.forget_map_name();
  EXPECT_EQ(text(map_files_fields(window), "map_name"), "A new map, not saved yet");
  window.act(parsed("mapfiles:save-as"));
  EXPECT_EQ(text(map_files_fields(window), "files_name"), "");
}

// The pictures window says which kinds it lists, so that a PNG's owner
// knows what to do; the other windows say nothing of it.
TEST(MapFiles, ThePicturesWindowSaysWhichKindsItTakes) {
  FilesWindow window;
  window.act(parsed("mapfiles:import"));
  window.set_entries({{FilesEntryKind::file, "a.bmp"}});
  const std::string kinds = text(map_files_fields(window), "files_kinds");
  for (const char* kind : {"BMP", "JPG", "PCX", "TGA", "PNG"}) {
    EXPECT_NE(kinds.find(kind), std::string::npos) << kind << ": " << kinds;
  }
  FilesWindow list;
  list.act(parsed("mapfiles:load"));
  EXPECT_EQ(text(map_files_fields(list), "files_kinds"), "");
}

}  // namespace
}  // namespace pvr::app
