/// @file maps_window_test.cpp The map pages in the window on the stand-in
/// game folder, driven by real SDL events: the map editor with its preview
/// against a golden frame, a 1000 x 600 picture imported with the question
/// how to fit it (the frame that says the colours are cut is drawn before
/// they are), the map saved under a typed name and loaded back from the list,
/// and the name of the map Match setup plays shown when the editor opens.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

#include "app/map_pages/map_files.h"
#include "app/map_pages/map_pages.h"
#include "app/running/app_fixture.h"
#include "app/running/window_frames.h"
#include "game/maps/saved_maps.h"
#include "game/match.h"
#include "standin/bmp_writer.h"
#include "standin/standin_folder.h"
#include "support/png_writer_raw.h"
#include "support/progress_wait.h"

namespace pvr::app {
namespace {

void write_file(const fs::path& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
void write_file(const fs::path& path, utils::ByteView bytes) {
  write_file(path, std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

/// A picture map of the editor's size, as the editor saves it.
utils::Bytes picture_map_png() {
  game::MapEditor source(game::random_map_choice(0));
  assets::PalettedPicture picture;
  picture.width = 1920;
  picture.height = 696;
  picture.colour_count = 2;
  picture.palette[1] = {120, 200, 90};
  picture.pixels.assign(std::size_t{1920} * 696, 1);
  source.take_picture_level(picture);
  return *source.png_bytes();
}

/// The PNG with its chunks kept but its image data, rightly framed and
/// checked, ending long before the land's rows do.
utils::Bytes with_land_cut_short(const utils::Bytes& png) {
  test::RawPng out;
  bool replaced = false;
  for (std::size_t at = 8; at + 12 <= png.size();) {
    std::uint32_t length = 0;
    for (std::size_t i = 0; i < 4; ++i) length = (length << 8) | std::to_integer<std::uint32_t>(png[at + i]);
    const std::string type(reinterpret_cast<const char*>(png.data() + at + 4), 4);
    if (type != "IDAT") {
      out.raw(utils::ByteView(png).subspan(at, length + 12));
    } else if (!replaced) {
      replaced = true;
      out.idat(test::stored_zlib(utils::Bytes(100, std::byte{0})));
    }
    at += length + 12;
  }
  return out.bytes();
}

class MapsWindowTest : public RunningAppTest {
 protected:
  void SetUp() override {
    RunningAppTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    use_real_pages();
    auto written = standin::write_standin_folder(game.path(), source_dir() / "fonts");
    ASSERT_TRUE(written) << written.error();
  }
  void TearDown() override { app.reset(); }

  void start_app(bool counting = false) {
    startup::AppStart made = start();
    // Each draw a new value, for the tests that tell draws apart.
    if (counting) made.sources.random_bits = [this] { return ++draws; };
    made.game_folder = game.path();
    made.settings.width = 1280;
    made.settings.height = 720;
    app = make(std::move(made));
    ASSERT_TRUE(app);
    window_id = SDL_GetWindowID(running().window().get());
    turn();
  }
  RunningApp& running() { return running_of(app); }
  const MenuScreen& menu() { return std::get<MenuScreen>(running().screen()); }
  const FilesWindow& files() { return menu().maps().files; }
  std::string focused() { return running().ui().focused_id("menu"); }
  std::string work_line() { return std::get<std::string>(map_files_fields(files()).at("files_work")); }
  void turn() {
    running().update(now_ms);
    running().handle_events();
    running().ui().update();
  }
  void push_key(SDL_Scancode scancode, SDL_Keycode key) {
    for (const bool down : {true, false}) {
      SDL_Event event{};
      event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
      event.key.windowID = window_id;
      event.key.scancode = scancode;
      event.key.key = key;
      event.key.down = down;
      ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    }
  }
  void enter() {
    push_key(SDL_SCANCODE_RETURN, SDLK_RETURN);
    turn();
  }
  void type(const char* text) {
    SDL_Event event{};
    event.type = SDL_EVENT_TEXT_INPUT;
    event.text.windowID = window_id;
    event.text.text = text;
    ASSERT_TRUE(SDL_PushEvent(&event)) << SDL_GetError();
    turn();
  }
  void press(std::string_view id) {
    ASSERT_TRUE(running().ui().focus("menu", id)) << id;
    enter();
  }

  void act(std::string_view action) {
    running().route_page_action(std::string(action));
    running().ui().update();
  }
  /// Onto the map editor from Match setup, its model's preview shown.
  void open_editor() {
    act("game:play");
    act("match:map-editor");
    ASSERT_EQ(menu().page(), MenuPage::map_editor);
  }
  const ToastText& toast() { return running().toast().shown_text(); }
  fs::path saved(std::string_view name) { return game.path() / "User" / "SavedLevels" / name; }
  /// The map editor's name line as its page shows it.
  std::string name_line() {
    const auto* shown = running().ui().model_value(kMapEditModel, "map_name");
    return shown != nullptr ? std::get<std::string>(*shown) : std::string("(no name line)");
  }
  /// The saved map of the name loaded from the files window's list.
  void load_saved(std::string_view name) {
    act("mapfiles:load");
    const auto& entries = files().entries;
    const auto found =
        std::find_if(entries.begin(), entries.end(), [&](const FilesEntry& entry) { return entry.name == name; });
    ASSERT_NE(found, entries.end()) << name;
    act("mapfiles:row:" + std::to_string(found - entries.begin()));
    ASSERT_FALSE(files().open) << name;
  }

  /// Two saved teams on Match setup, added through Add a team.
  void place_two_teams() {
    for (const char* row : {"saved:0", "saved:1"}) {
      act("match:add-team");
      act(row);
    }
    ASSERT_EQ(menu().page(), MenuPage::match_setup);
  }
  /// START THE GAME from Match setup: the match is made on the map Match
  /// setup holds, and its load says so.
  void expect_started_on(const game::MapChoice& shown) {
    LogCapture log;
    act("match:start");
    ASSERT_TRUE(running().offline_match().has_value()) << log.text();
    EXPECT_EQ(running().offline_match()->choices.map, shown);
    const std::string line = "info|a match of 2 teams starts on " + game::map_choice_text(shown) + ", scheme ";
    EXPECT_TRUE(test::eventually([&] {
      turn();
      return count_lines(log, line) == 1 || !std::holds_alternative<LoadingScreen>(running().screen());
    }));
    EXPECT_EQ(count_lines(log, line), 1u) << log.text();
  }

  TempDir game;
  std::optional<App> app;
  SDL_WindowID window_id = 0;
  std::uint32_t draws = 100;
};

TEST_F(MapsWindowTest, TheEditorImportsAPictureSavesItAndLoadsItBack) {
  start_app();
  enter();
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  ASSERT_TRUE(menu().maps().choice.has_value());
  press("map-editor");
  ASSERT_EQ(menu().page(), MenuPage::map_editor);
  ASSERT_TRUE(menu().maps().editor.has_value());
  // The editor stands for Match setup's map until it is changed.
  EXPECT_EQ(menu().maps().editor->level(), *game::level_of_choice(*menu().maps().choice));
  ASSERT_TRUE(test::eventually([&] {
    turn();
    return running().maps().previews.wanted() != nullptr;
  }));
  turn();
  ASSERT_TRUE(running().maps().target.has_value());
  EXPECT_EQ(running().maps().target->model, "mapedit");
  ASSERT_TRUE(running().maps().previews.wanted()->has_value()) << running().maps().previews.wanted()->error();
  expect_golden_frame(running(), "map_editor_preview.ppm");

  // The import window lists User\Import and asks how a 1000 x 600 picture fits.
  press("import-map");
  ASSERT_TRUE(files().open);
  ASSERT_EQ(files().mode, FilesWindowMode::import);
  ASSERT_EQ(files().entries.size(), 1u);
  EXPECT_EQ(focused(), "saved-map-0");
  enter();
  // This turn's frame says the picture is read; the next turn reads it.
  EXPECT_EQ(menu().map_files_request(), 1);
  EXPECT_EQ(work_line(), "Reading the picture…");
  turn();
  ASSERT_EQ(files().mode, FilesWindowMode::fit);
  EXPECT_EQ(files().fit, PictureFit::smaller);
  EXPECT_EQ(focused(), "map-fit-stretch");
  EXPECT_EQ(std::get<std::string>(map_files_fields(files()).at("files_stretch")), "STRETCH");
  enter();
  EXPECT_EQ(menu().map_files_request(), 2);
  EXPECT_EQ(work_line(), "Cutting the picture's colours to 64…");
  EXPECT_FALSE(menu().maps().editor->picture().has_value());
  turn();
  ASSERT_TRUE(menu().maps().editor->picture().has_value());
  EXPECT_EQ(menu().maps().editor->picture()->width, 1920u);
  EXPECT_FALSE(files().open);
  EXPECT_EQ(focused(), "import-map");

  // The map made of the picture is named after it; the save box starts with
  // that name, the save is told, and the map is loaded back from the list.
  EXPECT_EQ(std::get<std::string>(map_files_fields(files()).at("map_name")), "Hills");
  press("save-map");
  ASSERT_EQ(files().mode, FilesWindowMode::save);
  ASSERT_EQ(focused(), "map-name");
  EXPECT_EQ(files().typed, "Hills");
  type("Imported");
  enter();
  EXPECT_FALSE(files().open);
  EXPECT_TRUE(fs::exists(game.path() / "User" / "SavedLevels" / "HillsImported.PNG"));
  EXPECT_EQ(focused(), "save-map");
  ASSERT_TRUE(running().toast().shown());
  EXPECT_EQ(running().toast().shown_text().heading, "The map is saved");
  EXPECT_EQ(running().toast().shown_text().name, "HillsImported");

  press("load-map");
  ASSERT_TRUE(files().open);
  const auto& entries = files().entries;
  const auto found = std::find_if(entries.begin(), entries.end(), [](const FilesEntry& entry) {
    return entry.name == "HillsImported.PNG";
  });
  ASSERT_NE(found, entries.end());
  EXPECT_TRUE(std::any_of(entries.begin(), entries.end(), [](const FilesEntry& entry) {
    return entry.kind == FilesEntryKind::folder && entry.name == "Caves";
  }));
  press(saved_map_element_id(static_cast<std::uint64_t>(found - entries.begin())));
  EXPECT_FALSE(files().open);
  EXPECT_EQ(files().typed, "HillsImported");
  EXPECT_EQ(focused(), "load-map");
  ASSERT_TRUE(menu().maps().editor->picture().has_value());
}

// A damaged file of the name is asked about too, and replaced only after the
// player said so.
TEST_F(MapsWindowTest, SavingOverAnyFileOfTheNameAsksFirst) {
  start_app();
  open_editor();
  fs::create_directories(saved(""));
  write_file(saved("Hill.LEV"), "cut");
  act("mapfiles:save-as");
  act("mapfiles:save:Hill.LEV");
  EXPECT_TRUE(files().open);
  EXPECT_TRUE(files().name_taken);
  EXPECT_EQ(std::get<std::string>(map_files_fields(files()).at("files_button")), "SAVE OVER IT");
  EXPECT_EQ(pvr::test::read_text(saved("Hill.LEV")), "cut");
  LogCapture log;
  act("mapfiles:save");
  EXPECT_FALSE(files().open);
  EXPECT_TRUE(log.has("info|saved the map Hill")) << log.text();
  EXPECT_EQ(fs::file_size(saved("Hill.LEV")), 40u);
}

TEST_F(MapsWindowTest, BadSavedMapsAndNamesAreToldAndChangeNothing) {
  start_app();
  open_editor();
  const assets::LevelInfo before = menu().maps().editor->level();
  fs::create_directories(saved("Sub"));
  write_file(saved("short.lev"), std::string(39, 'a'));
  const auto count_files = [&] {
    std::size_t files = 0;
    for (const auto& entry : fs::directory_iterator(saved(""))) files += entry.is_regular_file() ? 1 : 0;
    return files;
  };
  write_file(saved("text.png"), "not a picture");
  write_file(saved("land.png"), with_land_cut_short(picture_map_png()));
  LogCapture log;
  act("mapfiles:load");
  ASSERT_TRUE(files().open);
  for (const char* name : {"short.lev", "text.png", "land.png"}) {
    const auto& entries = files().entries;
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const FilesEntry& e) { return e.name == name; });
    ASSERT_NE(at, entries.end()) << name;
    act("mapfiles:row:" + std::to_string(at - entries.begin()));
    EXPECT_EQ(toast().heading, "This map isn't loaded");
    EXPECT_EQ(toast().name, name);
    EXPECT_TRUE(files().open);
  }
  EXPECT_EQ(count_lines(log, "warning|the map short.lev isn't loaded: User\\SavedLevels\\short.lev can't be read: it is "
                             "cut short"),
            1u)
      << log.text();
  EXPECT_EQ(count_lines(log, "warning|the map land.png isn't loaded: User\\SavedLevels\\land.png can't be loaded: it "
                             "isn't a map picture"),
            1u)
      << log.text();
  EXPECT_EQ(menu().maps().editor->level(), before);
  EXPECT_FALSE(menu().maps().editor->picture().has_value());

  // A folder removed while listed lists nothing the next time.
  const auto& entries = files().entries;
  const auto sub = std::find_if(entries.begin(), entries.end(), [](const FilesEntry& e) { return e.name == "Sub"; });
  ASSERT_NE(sub, entries.end());
  fs::remove(saved("Sub"));
  act("mapfiles:row:" + std::to_string(sub - entries.begin()));
  EXPECT_TRUE(files().entries.empty() || files().entries.front().kind == FilesEntryKind::up);
  EXPECT_LE(files().entries.size(), 1u);
  act("mapfiles:cancel");

  // A name the check takes but the system doesn't: 255 two-byte letters.
  std::string wide;
  for (int i = 0; i < 255; ++i) wide += "\xC3\xA9";
  const std::size_t before_save = count_files();
  act("mapfiles:save-as");
  act("mapfiles:save:" + wide);
  EXPECT_EQ(toast().heading, "This map isn't saved");
  EXPECT_TRUE(files().open);
  EXPECT_EQ(count_files(), before_save);
  act("mapfiles:save:a/b");
  EXPECT_TRUE(files().name_refused);
  EXPECT_EQ(std::get<std::string>(map_files_fields(files()).at("files_note")), "A name can't hold \\ / : * ? \" < > |.");
}

// A saved picture map with two faults the reader gets over: each is logged,
// the first is told.
TEST_F(MapsWindowTest, ALoadedMapsFaultsAreLoggedAndTheFirstIsTold) {
  start_app();
  open_editor();
  utils::Bytes png = picture_map_png();
  // Two ancillary chunks whose CRCs don't match, before IEND.
  const auto chunk = [](const char* type) {
    utils::Bytes bytes = {std::byte{0}, std::byte{0}, std::byte{0}, std::byte{1}};
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<std::byte>(type[i]));
    bytes.push_back(std::byte{'x'});
    bytes.insert(bytes.end(), 4, std::byte{0});
    return bytes;
  };
  for (const char* type : {"abCd", "tEXt"}) {
    const utils::Bytes bad = chunk(type);
    png.insert(png.end() - 12, bad.begin(), bad.end());
  }
  fs::create_directories(saved(""));
  write_file(saved("Faults.png"), std::string(reinterpret_cast<const char*>(png.data()), png.size()));
  LogCapture log;
  act("mapfiles:load");
  const auto& entries = files().entries;
  const auto at = std::find_if(entries.begin(), entries.end(), [](const FilesEntry& e) { return e.name == "Faults.png"; });
  ASSERT_NE(at, entries.end());
  act("mapfiles:row:" + std::to_string(at - entries.begin()));
  EXPECT_EQ(count_lines(log, "warning|the map Faults.png: "), 2u) << log.text();
  EXPECT_EQ(toast().heading, "This map has a fault");
  EXPECT_EQ(toast().name, "Faults.png");
  const std::string first_prefix = "warning|the map Faults.png: ";
  const auto lines = log.lines();
  const auto first = std::find_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.starts_with(first_prefix);
  });
  ASSERT_NE(first, lines.end());
  EXPECT_EQ(toast().reason, toast_reason(first->substr(first_prefix.size())));
  EXPECT_TRUE(menu().maps().editor->picture().has_value());
  EXPECT_FALSE(files().open);
}

TEST_F(MapsWindowTest, PicturesThatDontImportLeaveTheWindowAtItsList) {
  start_app();
  open_editor();
  fs::create_directories(game.path() / "User" / "Import");
  // A BMP header claiming 100,000 x 100,000 pixels, and text named .bmp.
  std::string huge = "BM" + std::string(16, '\0');
  huge += std::string("\xA0\x86\x01\x00\xA0\x86\x01\x00\x01\x00\x18\x00", 12) + std::string(24, '\0');
  write_file(game.path() / "User" / "Import" / "Huge.bmp", huge);
  write_file(game.path() / "User" / "Import" / "Notes.bmp", "just some text");
  // A 1000 x 600 picture whose rows stop a few lines in.
  standin::BmpFixture cut;
  cut.width = 1000;
  cut.height = 600;
  cut.bits = 24;
  cut.pixel_data.assign(std::size_t{3000} * 600, std::byte{90});
  const utils::Bytes cut_bytes = standin::write_bmp(cut);
  write_file(game.path() / "User" / "Import" / "Cut.bmp", utils::ByteView(cut_bytes).first(10'000));
  LogCapture log;
  act("mapfiles:import");
  for (const char* name : {"Huge.bmp", "Notes.bmp", "Cut.bmp"}) {
    const auto& entries = files().entries;
    const auto at = std::find_if(entries.begin(), entries.end(), [&](const FilesEntry& e) { return e.name == name; });
    ASSERT_NE(at, entries.end()) << name;
    act("mapfiles:row:" + std::to_string(at - entries.begin()));
    EXPECT_EQ(menu().map_files_request(), 1);
    turn();
    EXPECT_EQ(menu().map_files_request(), 0);
    EXPECT_EQ(files().mode, FilesWindowMode::import);
    EXPECT_TRUE(files().open);
    EXPECT_EQ(toast().heading, "This picture isn't imported");
    EXPECT_EQ(count_lines(log, std::string("warning|the picture ") + name + " isn't imported: "), 1u) << log.text();
  }
}

TEST_F(MapsWindowTest, WithoutAGameFolderThePicturesListIsEmptyAndFocusesCancel) {
  auto made = start();
  app = make(std::move(made));
  ASSERT_TRUE(app);
  turn();
  open_editor();
  LogCapture log;
  act("mapfiles:import");
  EXPECT_EQ(toast().heading, "No pictures");
  EXPECT_EQ(toast().reason, "Choose Vizid Ezezaridev's folder in Settings to import pictures.");
  EXPECT_TRUE(files().entries.empty());
  EXPECT_EQ(focused(), "files-cancel");
  EXPECT_TRUE(log.has("warning|no pictures listed: choose Vizid Ezezaridev's folder in Settings")) << log.text();
}

TEST_F(MapsWindowTest, NewMapsPreviewsAndLibraryNumbers) {
  start_app(true);
  act("game:play");
  turn();
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  const auto first = menu().maps().choice;
  ASSERT_TRUE(first.has_value());
  // Asked again with nothing changed, the model starts no build.
  LogCapture log;
  running().build_map_model();
  EXPECT_EQ(count_lines(log, "debug|the match model builds"), 0u) << log.text();
  act("map:new");
  ASSERT_NE(menu().maps().choice, first);
  EXPECT_EQ(count_lines(log, "debug|the match model builds: Random map"), 1u) << log.text();
  ASSERT_TRUE(test::eventually([&] {
    turn();
    return running().maps().previews.wanted() != nullptr;
  }));

  // The library's lit row keeps the number drawn when it was lit.
  act("match:map-library");
  ASSERT_EQ(menu().page(), MenuPage::map_library);
  EXPECT_EQ(focused(), "library-0");
  ASSERT_TRUE(running().ui().focus("menu", "library-2"));
  turn();
  ASSERT_TRUE(menu().maps().shown.has_value());
  const game::LibraryChoice lit = *menu().maps().shown;
  EXPECT_EQ(lit.name, menu().maps().library_names[2]);
  const std::uint32_t drawn = draws;
  enter();
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  EXPECT_EQ(draws, drawn);
  EXPECT_EQ(menu().maps().choice, game::MapChoice(lit));
  EXPECT_EQ(focused(), "map-library");

  // The map the match already plays draws a new number.
  act("match:map-library");
  EXPECT_EQ(focused(), "library-2");
  act("library:2");
  EXPECT_GT(draws, drawn);
  const auto* now = std::get_if<game::LibraryChoice>(&*menu().maps().choice);
  ASSERT_NE(now, nullptr);
  EXPECT_EQ(now->name, lit.name);
  // A row lit again on a later visit shows the land of the number it was
  // given first: its picture and worm places stay.
  act("match:map-library");
  ASSERT_TRUE(running().ui().focus("menu", "library-3"));
  turn();
  ASSERT_TRUE(menu().maps().shown.has_value());
  const game::LibraryChoice third = *menu().maps().shown;
  push_key(SDL_SCANCODE_ESCAPE, SDLK_ESCAPE);
  turn();
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  act("match:map-library");
  ASSERT_TRUE(running().ui().focus("menu", "library-3"));
  turn();
  ASSERT_TRUE(menu().maps().shown.has_value());
  EXPECT_EQ(*menu().maps().shown, third);
  // Past the names a row picks nothing.
  act("match:map-library");
  act("library:99");
  EXPECT_EQ(menu().page(), MenuPage::map_library);
}

// Whatever map Match setup shows is the map START THE GAME plays: the
// random map it drew, a new random map, a library map, the editor's land,
// an imported picture and a saved map loaded.
TEST_F(MapsWindowTest, TheMapMatchSetupShowsIsTheMapTheMatchStartsOn) {
  const auto started = [&](const std::function<void()>& choose) {
    start_app(true);
    act("game:play");
    place_two_teams();
    turn();
    choose();
    ASSERT_EQ(menu().page(), MenuPage::match_setup);
    ASSERT_TRUE(menu().maps().choice.has_value());
    const game::MapChoice shown = *menu().maps().choice;
    expect_started_on(shown);
    app.reset();
  };
  started([] {});
  started([&] { act("map:new"); });
  started([&] {
    act("match:map-library");
    const auto& names = menu().maps().library_names;
    const auto mars = std::find(names.begin(), names.end(), "Mars");
    ASSERT_NE(mars, names.end());
    act("library:" + std::to_string(mars - names.begin()));
    ASSERT_TRUE(std::holds_alternative<game::LibraryChoice>(*menu().maps().choice));
  });
  started([&] {
    act("match:map-editor");
    act("mapedit:roll");
    act("mapedit:use");
    ASSERT_TRUE(std::holds_alternative<assets::LevelInfo>(*menu().maps().choice));
  });
  started([&] {
    act("match:map-editor");
    press("import-map");
    enter();
    turn();
    enter();
    turn();
    act("mapedit:use");
    ASSERT_TRUE(std::holds_alternative<utils::Bytes>(*menu().maps().choice));
  });
  write_file(saved("Saved.PNG"), picture_map_png());
  started([&] {
    act("match:map-editor");
    press("load-map");
    const auto& entries = files().entries;
    const auto found = std::find_if(entries.begin(), entries.end(),
                                    [](const FilesEntry& entry) { return entry.name == "Saved.PNG"; });
    ASSERT_NE(found, entries.end());
    press(saved_map_element_id(static_cast<std::uint64_t>(found - entries.begin())));
    act("mapedit:use");
    ASSERT_TRUE(std::holds_alternative<utils::Bytes>(*menu().maps().choice));
  });
}

// The editor opened again on the map Match setup plays names it as it was
// loaded, and its save box starts with that name; new land is a new map,
// and stays one once used.
TEST_F(MapsWindowTest, TheEditorOpenedAgainNamesTheMapInUse) {
  start_app();
  open_editor();
  load_saved("Stand-in hills.lev");
  EXPECT_EQ(name_line(), "Stand-in hills");
  act("mapedit:use");
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  const auto reopened = [&](const std::string& line, const std::string& typed) {
    act("match:map-editor");
    ASSERT_EQ(menu().page(), MenuPage::map_editor);
    EXPECT_EQ(name_line(), line);
    act("mapfiles:save-as");
    ASSERT_EQ(files().mode, FilesWindowMode::save);
    EXPECT_EQ(files().typed, typed);
    act("mapfiles:cancel");
  };
  reopened("Stand-in hills", "Stand-in hills");

  act("mapedit:roll");
  EXPECT_EQ(name_line(), "A new map, not saved yet");
  act("mapedit:use");
  ASSERT_EQ(menu().page(), MenuPage::match_setup);
  reopened("A new map, not saved yet", "");
}

// The editor opened again on the picture map it gave Match setup, loaded or
// imported, shows that map's own values and name: the shares it had (not
// those of random seed 0's land) and the name without the file's kind, the
// name a save under it gives too.
TEST_F(MapsWindowTest, TheEditorOpenedAgainOnItsPictureMapShowsItsValuesAndName) {
  write_file(saved("Circle.PNG"), picture_map_png());
  const auto editor_values = [&] {
    std::string values;
    for (const char* field : {"shape", "theme", "bridges", "objects", "border"}) {
      const auto* shown = running().ui().model_value(kMapEditModel, field);
      values += std::string(field) + "=" + (shown != nullptr ? std::get<std::string>(*shown) : "(none)") + " ";
    }
    return values;
  };
  const auto used_and_reopened = [&](const std::string& name) {
    const assets::LevelInfo level = menu().maps().editor->level();
    const std::string values = editor_values();
    EXPECT_EQ(name_line(), name);
    act("mapedit:use");
    ASSERT_EQ(menu().page(), MenuPage::match_setup);
    act("match:map-editor");
    ASSERT_EQ(menu().page(), MenuPage::map_editor);
    ASSERT_TRUE(menu().maps().editor->picture().has_value());
    EXPECT_EQ(menu().maps().editor->level(), level) << name;
    EXPECT_EQ(editor_values(), values) << name;
    EXPECT_EQ(name_line(), name);
  };
  start_app();
  open_editor();
  // Shares of the editor's own, which a picture taken keeps.
  act("mapedit:bridges:up");
  act("mapedit:objects:down");
  act("mapedit:objects:down");
  load_saved("Circle.PNG");
  used_and_reopened("Circle");
  act("mapfiles:save-as");
  act("mapfiles:save: Circle.png");
  ASSERT_TRUE(files().name_taken);
  act("mapfiles:save");
  ASSERT_FALSE(files().open);
  EXPECT_EQ(name_line(), "Circle");
  press("import-map");
  enter();
  turn();
  enter();
  turn();
  used_and_reopened("Hills");
}

// A menu made again, after a round or on a new game folder, keeps the map's
// name with the map.
TEST_F(MapsWindowTest, AMenuMadeAgainKeepsTheMapsName) {
  start_app();
  open_editor();
  load_saved("Stand-in hills.lev");
  act("mapedit:use");
  auto again = MenuScreen::create(running().ui(), base.path(),
                                  MenuStart{MenuTab::game, true, menu().choices(), std::nullopt});
  ASSERT_TRUE(again) << again.error();
  again->run_action("match:map-editor", running().ui());
  ASSERT_EQ(again->page(), MenuPage::map_editor);
  EXPECT_EQ(again->maps().files.map_name, "Stand-in hills");
}

TEST_F(MapsWindowTest, AnUnplayablePictureIsntOfferedForSaving) {
  start_app();
  open_editor();
  auto& editor = const_cast<game::MapEditor&>(*menu().maps().editor);
  assets::PalettedPicture odd;
  odd.width = 30;
  odd.height = 30;
  odd.colour_count = 2;
  odd.pixels.assign(900, 1);
  editor.take_picture_level(odd);
  ASSERT_TRUE(editor.unplayable_size());
  MenuScreen& screen = const_cast<MenuScreen&>(menu());
  screen.take_sounds();
  act("mapfiles:save-as");
  EXPECT_FALSE(files().open);
  EXPECT_EQ(screen.take_sounds(), std::vector<sound::UiSound>{sound::UiSound::refused});
  // A picture's land steps are refused with the sound; its theme steps.
  const auto theme = editor.level().theme_code;
  act("mapedit:bridges:up");
  EXPECT_EQ(screen.take_sounds(), std::vector<sound::UiSound>{sound::UiSound::refused});
  act("mapedit:theme:up");
  EXPECT_NE(editor.level().theme_code, theme);
  const auto sounds = screen.take_sounds();
  EXPECT_EQ(std::count(sounds.begin(), sounds.end(), sound::UiSound::refused), 0);
  act("mapedit:use");
  EXPECT_EQ(menu().page(), MenuPage::map_editor);
}

}  // namespace
}  // namespace pvr::app
