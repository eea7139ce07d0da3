/// @file saved_maps_test.cpp The saved levels folder: the list, loading each
/// format, saving and replacing, failed writes, and deleting.
#include "game/maps/saved_maps.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <fmt/format.h>

#include "assets/maps/files/map_file.h"
#include "assets/maps/saved_map_files.h"
#include "filesystem/game_folder.h"
#include "support/img_writer.h"
#include "support/saved_map_writer.h"
#include "support/temp_dir.h"
#include "support/unprivileged_child.h"

namespace pvr::game {
namespace {

using assets::LevelInfo;

// The folder as a path on disk, with forward slashes. Error texts and saved_map_path() spell the
// same folder with backslashes, so the tests write those expected texts out instead of building
// them from this constant.
constexpr std::string_view kFolder = "User/SavedLevels";

// Index 0 keeps the palette's default colour but still counts towards colour_count, so 9 colours
// fill entries 1 to 8. The pixels step through the indexes in runs of seven: pixels 0 to 6 hold 0,
// pixels 7 to 13 hold 1, and with 9 colours index 0 comes back at pixel 63. As 640 isn't a
// multiple of 63, neighbouring rows differ and a shifted row shows up in a comparison. The colour
// count must be at least 1, because it is a divisor.
assets::PalettedPicture saved_picture_of(std::uint32_t width, std::uint32_t height, std::uint16_t colours) {
  assets::PalettedPicture p;
  p.width = width;
  p.height = height;
  p.colour_count = colours;
  for (std::uint16_t i = 1; i < colours; ++i) {
    // Red is the index itself, which keeps the entries distinct. Blue wraps past entry 85: entry
    // 86 gets 258 - 256 = 2.
    p.palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i * 3)};
  }
  p.pixels.resize(std::size_t{width} * height);
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>((i / 7) % colours);
  return p;
}

// The last field has to stay 0 for the round trip test: loading a level file sets it to 0, so a
// level with another value there wouldn't equal its loaded copy. The spawn places are nonzero so
// that a loader which clears them can be told from one which keeps them.
LevelInfo saved_generated_level() {
  return LevelInfo{.land_seed = 11, .object_seed = 22, .cavern = 1, .shape = 2, .border = 1,
                   .objects_percent = 44, .bridges_percent = 55, .water_level = 10,
                   .theme_code = 3, .last_field = 0, .spawn_places = 18};
}

// The editor begins as a generated level and then takes the picture. The default size and colour
// count are ones save_map() accepts, and the refusal test moves away from them to 114 colours or a
// width of 644.
MapEditor picture_editor(std::uint32_t width = 640, std::uint32_t height = 32, std::uint16_t colours = 9) {
  MapEditor editor(MapChoice{saved_generated_level()});
  editor.take_picture(saved_picture_of(width, height, colours));
  return editor;
}

std::string in_folder(std::string_view name) { return std::string(kFolder) + "/" + std::string(name); }

// Sets both the access and the modification time. A failed assertion returns from this helper
// alone, so the calling test would carry on with the file's old time.
void set_modified(const std::filesystem::path& path, std::time_t seconds) {
  const timeval times[2] = {{seconds, 0}, {seconds, 0}};
  ASSERT_EQ(::utimes(path.c_str(), times), 0);
}

TEST(SavedMaps, ListsTheCaptureFolderFirstAtTheTopAndOnlyMapFiles) {
  test::TempDir dir;
  // A parent comes before its subfolders here. The names inside Zed repeat those at the top, so
  // that the two listings can show where the capture folder is treated specially.
  for (const char* name : {"Alpha", "capture", "Zed", "Zed/Alpha", "Zed/capture", "Zed/Zed", "a<b"}) {
    dir.make_folder(in_folder(name));
  }
  for (const char* name : {"LAND01.DAT", "maps.PNG", "land.bit", "notes.txt", "x.dat", "b.lev", "c.Cus", "d.img",
                           "e<f.png"}) {
    // One zero byte isn't a valid map of any format, so the listing has to go by the name and not
    // by the content.
    dir.write(in_folder(name), utils::Bytes(1, std::byte{0}));
  }
  const auto folder = [](std::string name) { return SavedMapRow{SavedMapRowKind::folder, std::move(name)}; };
  const auto map = [](std::string name) { return SavedMapRow{SavedMapRowKind::map, std::move(name)}; };
  // Folders come before maps, and letter case doesn't count in the order: by byte value LAND01.DAT
  // would stand before b.lev. A .dat file is listed when its name starts with "land", so x.dat is
  // left out, and so are the names with a "<" in them.
  EXPECT_EQ(list_saved_maps(dir.path(), {}),
            (std::vector<SavedMapRow>{folder("capture"), folder("Alpha"), folder("Zed"), map("b.lev"), map("c.Cus"),
                                      map("d.img"), map("LAND01.DAT"), map("maps.PNG")}));
  const std::vector<std::string> zed = {"Zed"};
  // Below the top the first row leads up and has an empty name, and the capture folder takes its
  // plain alphabetical place between Alpha and Zed.
  EXPECT_EQ(list_saved_maps(dir.path(), zed),
            (std::vector<SavedMapRow>{{SavedMapRowKind::up, ""}, folder("Alpha"), folder("capture"), folder("Zed")}));
  EXPECT_EQ(saved_map_path(zed, "a.lev"), "User\\SavedLevels\\Zed\\a.lev");
}

TEST(SavedMaps, LevelFilesLoadWithTheirFileTimesTheme) {
  test::TempDir dir;
  LevelInfo level = saved_generated_level();
  // Theme 5 and a last field of 9 both differ from the shared level, so the checks below can see
  // what loading does to each of them.
  level.theme_code = 5;
  level.last_field = 9;
  const auto fields = assets::write_level_info(level);
  utils::Bytes bytes(fields.begin(), fields.end());
  // The current editor holds a default level, so the values 18 and 11 checked below must come from
  // the file.
  const MapEditor current(MapChoice{LevelInfo{}});

  const auto file = dir.write(in_folder("a.lev"), bytes);
  set_modified(file, 946684800);  // 2000-01-01
  auto loaded = load_saved_map(dir.path(), {}, "a.lev", current);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // With a modification time in 2000 the theme code keeps its low half, 5, and gets a high half of
  // 0xFFFF. The last field's 9 is dropped, while the spawn places and the seed come through as
  // stored.
  EXPECT_EQ(loaded->editor.level().theme_code, 0xFFFF0005u);
  EXPECT_EQ(loaded->editor.level().last_field, 0u);
  EXPECT_EQ(loaded->editor.level().spawn_places, 18);
  EXPECT_EQ(loaded->editor.level().land_seed, 11u);
  EXPECT_FALSE(loaded->editor.picture().has_value());

  // The bytes stay the same and the file time alone moves, so the plain 5 that follows is the
  // time's doing. The change of meaning lies somewhere between the two dates.
  set_modified(file, 1057017600);  // 2003-07-01
  loaded = load_saved_map(dir.path(), {}, "a.lev", current);
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->editor.level().theme_code, 5u);

  // A level file is 40 bytes long, so this is one byte short. The capital extension shows that the
  // format is chosen without regard to case.
  bytes.resize(39);
  dir.write(in_folder("short.LEV"), bytes);
  EXPECT_EQ(load_saved_map(dir.path(), {}, "short.LEV", current).error(),
            "User\\SavedLevels\\short.LEV can't be read: it is cut short");
  // A file that isn't there gets the bare message, without the reason after a colon that a short
  // file gets.
  EXPECT_EQ(load_saved_map(dir.path(), {}, "none.lev", current).error(), "User\\SavedLevels\\none.lev can't be read");
}

TEST(SavedMaps, PictureFormatsLoadIntoACopyOfTheCurrentEditor) {
  test::TempDir dir;
  const std::vector<std::string> sub = {"Sub"};
  MapEditor current(MapChoice{saved_generated_level()});

  // Any other name is read as a PNG: here the PNG of a picture map.
  const MapEditor source = picture_editor();
  dir.write("User/SavedLevels/Sub/a.bit", *source.png_bytes());
  // The .bit name isn't one the list shows, yet it loads when asked for by name, here from a
  // subfolder.
  auto loaded = load_saved_map(dir.path(), sub, "a.bit", current);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->editor.picture()->pixels, source.picture()->pixels);
  // The picture is in the returned editor alone. The editor passed in serves as a starting point
  // and stays without a picture.
  EXPECT_EQ(current.picture(), std::nullopt);

  test::SavedLandFixture land;
  land.packed_magic = true;
  land.width = 640;
  land.height = 32;
  land.colours = {{1, 1, 1}, {2, 2, 2}};
  // Three colours here means pixel values 0 to 2, which fits the two listed colours plus index 0.
  land.pixels = saved_picture_of(640, 32, 3).pixels;
  dir.write(in_folder("land7.dat"), test::write_saved_land(land));
  loaded = load_saved_map(dir.path(), {}, "land7.dat", current);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->editor.picture()->pixels, land.pixels);
  EXPECT_EQ(loaded->editor.level().border, 1u);
  // The current editor has 18 spawn places and the loaded one has 0: a land file brings its own
  // map, so the count isn't carried over.
  EXPECT_EQ(loaded->editor.level().spawn_places, 0);

  test::ImgFixture img;
  img.colours = {{5, 5, 5}};
  img.width = 640;
  img.height = 32;
  img.pixel_data.assign(640 * 32, std::byte{1});
  dir.write(in_folder("p.IMG"), test::write_img(img));
  loaded = load_saved_map(dir.path(), {}, "p.IMG", current);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  // The file's first listed colour becomes palette entry 1, since entry 0 isn't part of the file's
  // list. The pixels above are 1 for that reason.
  EXPECT_EQ(loaded->editor.picture()->palette[1], (assets::Rgb{5, 5, 5}));

  const auto fields = assets::write_level_info(saved_generated_level());
  // The writer is given no size: the pixel count of 1920 * 696 = 1336320 has to match the one size
  // this format has.
  dir.write(in_folder("c.cus"), test::write_cus(fields, {{7, 8, 9}}, std::vector<std::uint8_t>(1920 * 696, 1)));
  loaded = load_saved_map(dir.path(), {}, "c.cus", current);
  ASSERT_TRUE(loaded.has_value()) << loaded.error();
  EXPECT_EQ(loaded->editor.picture()->width, 1920u);
  EXPECT_EQ(loaded->editor.level().land_seed, 11u);
  // The level stored in the file says 18 places. Loading clears them here, unlike loading a .lev
  // file.
  EXPECT_EQ(loaded->editor.level().spawn_places, 0);

  // The three names reach three different readers with the same 64 bytes of junk, and the error
  // has to read the same from each.
  for (const char* name : {"bad.png", "bad.img", "land1.dat"}) {
    dir.write(in_folder(name), utils::Bytes(64, std::byte{7}));
    EXPECT_EQ(load_saved_map(dir.path(), {}, name, current).error(),
              fmt::format("User\\SavedLevels\\{} can't be loaded: it isn't a map picture", name));
  }
  // A custom map that is too short counts as unreadable, not as a file that isn't a picture, so
  // its text differs from the three above.
  dir.write(in_folder("short.cus"), utils::Bytes(1000, std::byte{0}));
  EXPECT_EQ(load_saved_map(dir.path(), {}, "short.cus", current).error(),
            "User\\SavedLevels\\short.cus can't be read: it is cut short");
  // Neither the loads that worked nor those that failed have touched the editor they were given.
  EXPECT_EQ(current.level(), saved_generated_level());
}

TEST(SavedMaps, EveryKindOfMapRoundTripsThroughTheFolder) {
  test::TempDir dir;
  // The subfolder is there so that the last check can show that saving goes to the top folder and
  // not into it.
  dir.make_folder(in_folder("Sub"));

  MapEditor generated(MapChoice{saved_generated_level()});
  ASSERT_TRUE(save_map(dir.path(), "Hills", generated, SaveMode::keep_existing).has_value());
  EXPECT_EQ(test::read_file(dir.path() / "User/SavedLevels/Hills.LEV").size(), 40u);
  auto back = load_saved_map(dir.path(), {}, "Hills.LEV", generated);
  ASSERT_TRUE(back.has_value());
  // Whole levels can be compared because the file was written just now, so its time leaves the
  // theme code alone.
  EXPECT_EQ(back->editor.level(), saved_generated_level());

  // A picture map, and the maps loaded from a custom map and a land file.
  std::vector<MapEditor> pictures = {picture_editor()};
  MapEditor cus(MapChoice{saved_generated_level()});
  cus.take_cus(saved_generated_level(), saved_picture_of(1920, 696, 65));
  pictures.push_back(cus);
  MapEditor land(MapChoice{saved_generated_level()});
  land.take_picture_level(saved_picture_of(1024, 512, 100));
  pictures.push_back(land);
  // The three maps share one file name, so each pass after the first overwrites the one before.
  // With SaveMode::keep_existing the second pass would be refused.
  for (const MapEditor& editor : pictures) {
    ASSERT_TRUE(save_map(dir.path(), "Pic", editor, SaveMode::replace).has_value());
    EXPECT_TRUE(saved_map_exists(dir.path(), "Pic", editor));
    back = load_saved_map(dir.path(), {}, "Pic.PNG", generated);
    ASSERT_TRUE(back.has_value()) << back.error();
    EXPECT_EQ(back->editor.picture()->pixels, editor.picture()->pixels);
    EXPECT_EQ(back->editor.picture()->width, editor.picture()->width);
    EXPECT_EQ(back->editor.level().theme_code, editor.level().theme_code);
    EXPECT_EQ(back->editor.level().border, editor.level().border);
    EXPECT_EQ(back->editor.map_file_bytes(), editor.map_file_bytes());
    // Encoding the loaded map again has to give the very bytes on disk, so a load followed by a
    // save changes nothing.
    EXPECT_EQ(back->editor.png_bytes(), test::read_file(dir.path() / "User/SavedLevels/Pic.PNG"));
  }
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "User/SavedLevels/Sub/Pic.PNG"));
}

TEST(SavedMaps, RefusesMapsNoMatchPlays) {
  test::TempDir dir;
  // The picture uses indexes 0 to 113, which makes 114 colours, one more than the limit.
  // SaveMode::replace rules out a taken name as the cause.
  EXPECT_EQ(save_map(dir.path(), "Many", picture_editor(640, 32, 114), SaveMode::replace).error(),
            "User\\SavedLevels\\Many.PNG isn't saved: the map has more than 113 colours");
  EXPECT_EQ(save_map(dir.path(), "Odd", picture_editor(644, 32, 3), SaveMode::replace).error(),
            "User\\SavedLevels\\Odd.PNG isn't saved: no match plays a map of 644 x 32");
  // The checks come before any folder is made, so a refused map leaves nothing behind.
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "User/SavedLevels"));
}

TEST(SavedMaps, ATakenNameIsReplacedOnlyWhenAsked) {
  test::TempDir dir;
  // Seven bytes can't be mistaken for a saved level of 40, so the size tells which of the two is
  // on disk.
  const auto old_bytes = utils::Bytes(7, std::byte{42});
  const auto file = dir.write(in_folder("Hills.LEV"), old_bytes);
  const MapEditor editor(MapChoice{saved_generated_level()});
  // The lower-case name finds Hills.LEV even where the file system tells case apart.
  EXPECT_TRUE(saved_map_exists(dir.path(), "hills", editor));
  const auto refused = save_map(dir.path(), "Hills", editor, SaveMode::keep_existing);
  ASSERT_FALSE(refused.has_value());
  // The start of the text is compared and the rest left open, since a reason may follow it.
  EXPECT_TRUE(refused.error().starts_with("User\\SavedLevels\\Hills.LEV can't be written")) << refused.error();
  EXPECT_EQ(test::read_file(file), old_bytes);
  ASSERT_TRUE(save_map(dir.path(), "Hills", editor, SaveMode::replace).has_value());
  EXPECT_EQ(test::read_file(file).size(), 40u);
}

// A file of the name that can't be read is the player's all the same: it
// counts as taken.
TEST(SavedMaps, AnUnreadableFileOfTheNameCountsAsTaken) {
  test::TempDir dir;
  const auto file = dir.write(in_folder("Locked.LEV"), utils::Bytes(40, std::byte{1}));
  // Write permission is all that remains, so opening the file to read fails for an ordinary user.
  std::filesystem::permissions(file, std::filesystem::perms::owner_write);
  // Walks from SavedLevels through User up to the temporary folder itself. The child runs as
  // another kind of user and has to get through each of these folders to reach the file.
  for (auto folder = file.parent_path(); folder != dir.path().parent_path(); folder = folder.parent_path()) {
    test::open_for_reading(folder);
  }
  // A privileged user reads past permission bits, which would make the file readable after all, so
  // the check runs in an unprivileged child and its findings come back as text.
  const std::string seen = test::in_unprivileged_child([&] {
    const MapEditor editor(MapChoice{saved_generated_level()});
    // This proves the premise: if the file could be read, the text would begin with "read" and the
    // comparison would fail.
    const bool readable = filesystem::GameFolder(dir.path()).read_whole("User\\SavedLevels\\Locked.LEV").has_value();
    return std::string(readable ? "read " : "unread ") + (saved_map_exists(dir.path(), "locked", editor) ? "taken" : "free");
  });
  EXPECT_EQ(seen, "unread taken");
}

TEST(SavedMaps, AFailedWriteLeavesTheSavedMapAsItWas) {
  test::TempDir dir;
  const auto old_bytes = utils::Bytes(100, std::byte{42});
  const auto file = dir.write(in_folder("Big.PNG"), old_bytes);
  const MapEditor editor = picture_editor(1920, 696, 100);
  // A picture that packed into 4096 bytes or fewer would fit under the limit set below, and the
  // write wouldn't fail.
  ASSERT_GT(editor.png_bytes()->size(), 4096u);
  // Writes stop at 4 KiB in a child: the replacement can't be written whole.
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  // The limit would hold for the rest of the process, so it is set in a child. The child reports
  // by its exit status, 0 for the expected error, and leaves by _exit so that the test's
  // destructors don't run twice.
  if (child == 0) {
    // The signal's default action ends the process. When it is ignored, the write itself fails and
    // save_map() gets to return its error.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{4096, 4096};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const auto saved = save_map(dir.path(), "Big", editor, SaveMode::replace);
    ::_exit(!saved.has_value() && saved.error().starts_with("User\\SavedLevels\\Big.PNG can't be written") ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child ended by a signal has no exit status of its own, so this is checked before the status
  // is read.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(test::read_file(file), old_bytes);

  // A saved levels "folder" that is a file refuses the write.
  test::TempDir other;
  other.write("User/SavedLevels", old_bytes);
  const auto refused = save_map(other.path(), "Hills", MapEditor(MapChoice{saved_generated_level()}), SaveMode::replace);
  ASSERT_FALSE(refused.has_value());
  EXPECT_TRUE(refused.error().starts_with("User\\SavedLevels\\Hills.LEV")) << refused.error();
  EXPECT_EQ(test::read_file(other.path() / "User/SavedLevels"), old_bytes);
}

TEST(SavedMaps, DeletesAndSaysWhenItCant) {
  test::TempDir dir;
  const auto file = dir.write("User/SavedLevels/Sub/x.lev", utils::Bytes(40, std::byte{0}));
  // The folder on disk is Sub and the file x.lev, so both parts of the path are found without
  // regard to case.
  const std::vector<std::string> sub = {"sub"};
  ASSERT_TRUE(delete_saved_map(dir.path(), sub, "X.LEV").has_value());
  EXPECT_FALSE(std::filesystem::exists(file));
  // A second delete is an error and not a silent success. The text repeats the spelling the caller
  // gave, "sub", and not the one on disk.
  EXPECT_EQ(delete_saved_map(dir.path(), sub, "x.lev").error(), "User\\SavedLevels\\sub\\x.lev isn't there any more");
}

TEST(SavedMaps, NamesAndTheirExtensions) {
  EXPECT_EQ(saved_map_file_name("Hills", picture_editor()), "Hills.PNG");
  EXPECT_EQ(saved_map_file_name("Hills", MapEditor(MapChoice{saved_generated_level()})), "Hills.LEV");
  // The typed extension .cus is dropped, but .dat stays as part of the name.
  EXPECT_EQ(check_map_name("Hills.cus"), "Hills");
  EXPECT_EQ(check_map_name("Hills.dat"), "Hills.dat");
  EXPECT_FALSE(check_map_name("a:b").has_value());
  EXPECT_FALSE(check_map_name(std::string(256, 'a')).has_value());
  EXPECT_TRUE(is_saved_map_name("Land.DAT"));
  // The "land" that a .dat file needs has to open the name; further in it doesn't count.
  EXPECT_FALSE(is_saved_map_name("xland.dat"));
}

}  // namespace
}  // namespace pvr::game
