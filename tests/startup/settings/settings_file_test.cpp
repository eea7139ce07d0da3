/*
 * Checks how the settings file is read, corrected, kept aside and written, by comparing fields,
 * exact log lines, notices to the player and file text. Reading tests put a text into a TempDir
 * and look at the resulting Settings and at what CapturedLog took in; writing tests go the other
 * way and usually read the file back. Where the folder must refuse changes,
 * make_read_only_for_child comes first, in_unprivileged_child runs the code in a forked process,
 * and the test then gives the owner all rights again.
 */
#include "startup/settings/settings_file.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <spdlog/spdlog.h>
#include <sys/wait.h>
#include <unistd.h>

#include "controls/binding_text.h"
#include "filesystem/text.h"
#include "support/file_size_limit.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

namespace fs = std::filesystem;
using pvr::controls::Action;
using pvr::test::read_text;
using pvr::test::TempDir;

// The default logger's lines as "level: message" while alive.
class CapturedLog : public pvr::test::LogCapture {
 public:
  // The pattern holds just the level and the message, with no time, so a whole line can be
  // compared, as in "info: settings saved".
  CapturedLog() : LogCapture("%l: %v") {}
};

// Makes the folder one that in_unprivileged_child may read but not change.
// Root changes any folder, so the child drops root's rights, and the folder
// is left readable by others and owned by root.
void make_read_only_for_child(const TempDir& dir) {
  // Run as root, the child becomes another user, for whom the rights of others count: read and
  // enter, but not write. Run as a normal user, the child stays the same user, so the owner's own
  // write permission has to go. The tests restore it afterwards, because without it the files
  // inside couldn't be deleted.
  if (geteuid() == 0) {
    fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                    fs::perms::others_read | fs::perms::others_exec);
  } else {
    fs::permissions(dir.path(), fs::perms::owner_read | fs::perms::owner_exec);
  }
}

// Runs the function in a child process, without root's rights when the test
// runs as root, and gives the text it returned.
std::string in_unprivileged_child(const std::function<std::string()>& run) {
  // What a check finds in the child would be lost with the child, so the function returns its
  // findings as text, and the parent does the comparing.
  int pipe_ends[2];
  if (pipe(pipe_ends) != 0) return "no pipe";
  const pid_t pid = fork();
  if (pid == 0) {
    close(pipe_ends[0]);
    constexpr uid_t kNobody = 65534;
    // The group has to change first, since after setuid the process no longer has the right to
    // change it. If either call fails the child stops, because a run that kept root's rights would
    // prove nothing.
    if (geteuid() == 0 && (setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(2);
    const std::string text = run();
    // One write has to take the whole text; a short one ends the child with status 3, which the
    // parent notices. _exit leaves out the exit handlers and unwritten buffers copied from the
    // parent, which would otherwise take effect twice.
    const auto written = write(pipe_ends[1], text.data(), text.size());
    _exit(written == static_cast<ssize_t>(text.size()) ? 0 : 3);
  }
  // While the parent holds a writing end of its own, read never reports the end of the file, and
  // the loop below would not finish.
  close(pipe_ends[1]);
  std::string text;
  char buffer[512];
  // The pipe is emptied before the wait. The other way round, a child blocked on a full pipe and a
  // parent waiting for it to exit would hold each other up.
  for (ssize_t got; (got = read(pipe_ends[0], buffer, sizeof buffer)) > 0;) text.append(buffer, static_cast<std::size_t>(got));
  close(pipe_ends[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  // A failed child adds its mark to the text instead of raising an error here, so the caller's
  // comparison fails and prints it.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) text += "child failed";
  return text;
}

fs::path write_file(const TempDir& dir, std::string_view text) { return dir.write_text("settings.toml", text); }

// What writing the defaults must give, byte for byte. Tables and keys stand in name order, and
// there is no controls table, because bindings left at their defaults aren't written. A new
// setting needs its line here and also changes the counts of 24 keys, and of 10 window keys, in
// the reading tests.
constexpr std::string_view default_file =
    "[game]\n"
    "folder = \"\"\n"
    "\n"
    "[hosting]\n"
    "wormnat2 = true\n"
    "\n"
    "[match]\n"
    "detail = 5\n"
    "drop_shadow = true\n"
    "energy_bars = true\n"
    "replay_info = true\n"
    "see_through_tags = false\n"
    "\n"
    "[player]\n"
    "name = \"\"\n"
    "\n"
    "[sound]\n"
    "game_music = 75\n"
    "game_volume = 50\n"
    "in_background = false\n"
    "ui_audio = 50\n"
    "ui_music = 50\n"
    "\n"
    "[ui]\n"
    "scale = \"automatic\"\n"
    "\n"
    "[window]\n"
    "backend = \"sdl\"\n"
    "fullscreen = false\n"
    "gpu_driver = \"\"\n"
    "height = 720\n"
    "maximized = false\n"
    "modern_loading = true\n"
    "screen = \"\"\n"
    "screen_id = \"\"\n"
    "vsync = true\n"
    "width = 1280\n";

TEST(ReadSettings, NoFileGivesTheDefaultsSilently) {
  TempDir dir;
  CapturedLog log;
  EXPECT_EQ(read_settings(dir.path() / "settings.toml"), Settings{});
  // A missing file is no fault and isn't mentioned at all, unlike an empty one, which gets a line
  // for each absent key.
  EXPECT_TRUE(log.lines().empty());
}

TEST(ReadSettings, AnEmptyFileNotesEveryKeyWithItsDefault) {
  TempDir dir;
  CapturedLog log;
  EXPECT_EQ(read_settings(write_file(dir, "")), Settings{});
  const auto lines = log.lines();
  // One line for each key of default_file: 10 for the window, 5 each for match and sound, and 1
  // each for game, hosting, player and ui. Absent controls add none.
  EXPECT_EQ(lines.size(), 24u);
  for (const auto& line : lines) EXPECT_TRUE(line.starts_with("info: settings: no ")) << line;
  // The first and last lines pin the order in which the keys are looked up, which isn't the name
  // order of the written file.
  EXPECT_EQ(lines.front(), "info: settings: no window.width; using 1280");
  EXPECT_EQ(lines.back(), "info: settings: no match.energy_bars; using true");
  for (const auto line : {"info: settings: no window.screen; using none", "info: settings: no window.backend; using sdl",
                          "info: settings: no sound.game_music; using 75", "info: settings: no ui.scale; using automatic",
                          "info: settings: no game.folder; using none", "info: settings: no match.drop_shadow; using true",
                          "info: settings: no sound.in_background; using false"}) {
    EXPECT_TRUE(log.has(line)) << line;
  }
}

TEST(ReadSettings, AFileThatDoesNotParseGivesTheDefaultsWithThePlaceAndIsKeptAside) {
  TempDir dir;
  // The fault stands in the sixth line, after a folder and a name that are well formed. These are
  // given up as well: a file that doesn't parse yields the defaults as a whole, never a part of
  // its values.
  const std::string typo = "[game]\nfolder = \"/games/x\"\n[player]\nname = \"Ann\"\n[window]\nheight = 777x\n";
  const auto path = write_file(dir, typo);
  CapturedLog log;
  const auto read = read_settings_file(path);
  EXPECT_EQ(read.settings, Settings{});
  const auto lines = log.lines();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_TRUE(lines[0].starts_with("warning: settings: ")) << lines[0];
  EXPECT_TRUE(lines[0].find("(line 6, column ") != std::string::npos) << lines[0];
  EXPECT_TRUE(lines[0].ends_with("); using the defaults")) << lines[0];
  const auto kept = dir.path() / "settings.toml.bad";
  EXPECT_EQ(lines[1], "warning: settings: the file that doesn't read is kept as " +
                          pvr::filesystem::utf8_of_path(kept));
  ASSERT_TRUE(read.notice);
  EXPECT_NE(read.notice->find("at line 6, column "), std::string::npos) << *read.notice;
  EXPECT_TRUE(read.notice->ends_with("kept beside the new one as settings.toml.bad.")) << *read.notice;
  // Saving is allowed because the faulty file has already left this path, so a save can't
  // overwrite what the player wrote.
  EXPECT_TRUE(read.may_save);

  // The save at the end writes a new file; the player's file stays whole.
  EXPECT_FALSE(fs::exists(path));
  read.settings.save(path);
  EXPECT_EQ(read_settings(path), Settings{});
  EXPECT_EQ(read_text(kept), typo);

  // The next file that doesn't read takes the next free name.
  write_file(dir, "[window\n");
  // The number starts at 2 when the plain .bad name is taken. The file kept earlier must not be
  // replaced, which the next check confirms against its original text.
  EXPECT_TRUE(read_settings_file(path).notice.value_or("").ends_with("as settings.toml.bad.2."));
  EXPECT_EQ(read_text(kept), typo);
  EXPECT_EQ(read_text(dir.path() / "settings.toml.bad.2"), "[window\n");
}

TEST(ReadSettings, AFileThatCannotBeMovedAsideIsNeverSavedOver) {
  TempDir dir;
  const auto path = write_file(dir, "[window\n");
  make_read_only_for_child(dir);
  const std::string said = in_unprivileged_child([&] {
    CapturedLog log;
    const auto read = read_settings_file(path);
    // Joins the last log line, the answer on saving and the notice into one text, since only text
    // comes back from the child.
    return log.lines().back() + "\n" + (read.may_save ? "may save\n" : "may not save\n") + read.notice.value_or("");
  });
  fs::permissions(dir.path(), fs::perms::owner_all);
  // The expected text is checked as a beginning and an end. The parser's own words for the fault
  // stand between the two and are left open.
  const std::string warning = "warning: settings: " + pvr::filesystem::utf8_of_path(path) +
                              " can't be moved aside: Permission denied; the settings aren't saved this time\n"
                              "may not save\n"
                              "The settings file doesn't read (";
  EXPECT_TRUE(said.starts_with(warning)) << said;
  // The place follows from the text: "[window" fills columns 1 to 7 and the closing bracket is
  // missing, so the fault is the line break at column 8.
  EXPECT_TRUE(said.ends_with(" at line 1, column 8), so PELLIVAR starts with the default settings, and leaves your "
                             "file as it is: changes to the settings aren't saved this time."))
      << said;
  EXPECT_EQ(read_text(path), "[window\n");
}

TEST(ReadSettings, AFolderOrAHugeFileInPlaceOfTheFileIsAFileThatCannotBeRead) {
  TempDir dir;
  dir.make_folder("folder/settings.toml");
  // A sparse file of 1 TiB costs no disk space; reading it whole would fail
  // to allocate.
  const auto huge = dir.write_text("huge/settings.toml", "");
  std::filesystem::resize_file(huge, std::uintmax_t{1} << 40);
  for (const auto& path : {dir.path() / "folder/settings.toml", huge}) {
    CapturedLog log;
    const auto read = read_settings_file(path);
    EXPECT_EQ(read.settings, Settings{});
    EXPECT_EQ(log.lines().front(),
              "warning: settings: File could not be opened for reading (line 0, column 0); using the defaults");
    // It is kept aside like a file that doesn't parse.
    EXPECT_TRUE(read.notice.value_or("").starts_with(
        "The settings file doesn't read (File could not be opened for reading), "))
        << read.notice.value_or("");
    // Moving aside works by name, so a folder and a file of 1 TiB both make way for a new settings
    // file.
    EXPECT_FALSE(fs::exists(path));
    EXPECT_TRUE(fs::exists(path.parent_path() / "settings.toml.bad"));
  }
}

TEST(ReadSettings, ChecksEachValueAndFallsBackToItsDefault) {
  struct Case {
    std::string_view file;
    // Looks at the fields the row is about. In the two rows with long names it also shows the
    // limit of 15 characters: the twenty letters are cut after o, and fifteen letters of two bytes
    // each leave 30 bytes, so characters are counted and not bytes. The cut isn't logged.
    std::function<bool(const Settings&)> holds;
    std::string_view line;  // the one line logged for the key, if any
  };
  // The rows sit on both sides of each limit: 63 and 16385 are refused as a width, while 64 and
  // 16384 pass as sizes. A value out of range falls back to the default and isn't moved to the
  // nearest limit, so a game_music of -5 gives 75. Volumes within range go to the nearest step of
  // 5: 52 becomes 50, 53 becomes 55 and 99 becomes 100. 1280.0 is a float in TOML and is refused
  // as a whole number, and names such as "CPU" must match in letter case.
  const Case cases[] = {
      {"[window]\nwidth = 63", [](auto& s) { return s.width == 1280; },
       "warning: settings: window.width should be a whole number from 64 to 16384; using 1280"},
      {"[window]\nwidth = 16385", [](auto& s) { return s.width == 1280; },
       "warning: settings: window.width should be a whole number from 64 to 16384; using 1280"},
      {"[window]\nheight = -720", [](auto& s) { return s.height == 720; },
       "warning: settings: window.height should be a whole number from 64 to 16384; using 720"},
      {"[window]\nwidth = 1280.0", [](auto& s) { return s.width == 1280; },
       "warning: settings: window.width should be a whole number from 64 to 16384; using 1280"},
      {"[window]\nwidth = 64\nheight = 16384", [](auto& s) { return s.width == 64 && s.height == 16384; }, ""},
      {"[sound]\nui_audio = 52", [](auto& s) { return s.ui_audio == 50; },
       "info: settings: sound.ui_audio 52 is between the sliders' steps; using 50"},
      {"[sound]\nui_audio = 53", [](auto& s) { return s.ui_audio == 55; },
       "info: settings: sound.ui_audio 53 is between the sliders' steps; using 55"},
      {"[sound]\ngame_music = 99", [](auto& s) { return s.game_music == 100; },
       "info: settings: sound.game_music 99 is between the sliders' steps; using 100"},
      {"[sound]\nui_music = 100\ngame_volume = 0", [](auto& s) { return s.ui_music == 100 && s.game_volume == 0; }, ""},
      {"[sound]\nui_audio = 101", [](auto& s) { return s.ui_audio == 50; },
       "warning: settings: sound.ui_audio should be a whole number from 0 to 100; using 50"},
      {"[sound]\ngame_music = -5", [](auto& s) { return s.game_music == 75; },
       "warning: settings: sound.game_music should be a whole number from 0 to 100; using 75"},
      {"[match]\ndetail = 6", [](auto& s) { return s.detail == 5; },
       "warning: settings: match.detail should be a whole number from 0 to 5; using 5"},
      {"[match]\ndetail = -1", [](auto& s) { return s.detail == 5; },
       "warning: settings: match.detail should be a whole number from 0 to 5; using 5"},
      {"[match]\ndetail = 0", [](auto& s) { return s.detail == 0; }, ""},
      {"[window]\nbackend = \"CPU\"", [](auto& s) { return s.backend == Backend::sdl; },
       "warning: settings: window.backend should be \"sdl\" or \"cpu\"; using sdl"},
      {"[window]\nbackend = 1", [](auto& s) { return s.backend == Backend::sdl; },
       "warning: settings: window.backend should be \"sdl\" or \"cpu\"; using sdl"},
      {"[window]\nbackend = \"cpu\"", [](auto& s) { return s.backend == Backend::cpu; }, ""},
      {"[ui]\nscale = \"2X\"", [](auto& s) { return s.ui_scale == UiScale::automatic; },
       "warning: settings: ui.scale should be \"automatic\", \"1x\", \"1.5x\", \"2x\", \"2.5x\" or \"3x\"; using "
       "automatic"},
      {"[ui]\nscale = \"1.5x\"", [](auto& s) { return s.ui_scale == UiScale::x1_5; }, ""},
      {"[window]\nvsync = \"yes\"", [](auto& s) { return s.vsync; },
       "warning: settings: window.vsync should be true or false; using true"},
      {"[hosting]\nwormnat2 = 0", [](auto& s) { return s.wormnat2; },
       "warning: settings: hosting.wormnat2 should be true or false; using true"},
      {"[match]\ndrop_shadow = false\nenergy_bars = true",
       [](auto& s) { return !s.drop_shadow && s.energy_bars; }, ""},
      {"[window]\nscreen = 5", [](auto& s) { return s.screen.name.empty(); },
       "warning: settings: window.screen should be text; using none"},
      {"[window]\nscreen = \"DELL\"\nscreen_id = \"id\"",
       [](auto& s) { return s.screen == pvr::sdl::ScreenChoice{"DELL", "id"}; }, ""},
      {"[game]\nfolder = [\"a\"]", [](auto& s) { return s.game_folder.empty(); },
       "warning: settings: game.folder should be text; using none"},
      {"[game]\nfolder = \"/games/W\u00e4\"", [](auto& s) { return s.game_folder == fs::path("/games/W\u00e4"); }, ""},
      {"[player]\nname = \"abcdefghijklmnopqrst\"", [](auto& s) { return s.player_name == "abcdefghijklmno"; }, ""},
      {"[player]\nname = \"\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00e4\u00f6\"",
       [](auto& s) { return s.player_name.size() == 30 && s.player_name.ends_with("\u00e4"); }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.file));
    TempDir dir;
    CapturedLog log;
    const auto settings = read_settings(write_file(dir, c.file));
    EXPECT_TRUE(c.holds(settings));
    std::vector<std::string> not_missing;
    for (const auto& line : log.lines()) {
      // Each file sets only a key or two, so the absent keys are noted as well. Leaving those
      // lines out keeps just what was said about the values under test.
      if (!line.starts_with("info: settings: no ")) not_missing.push_back(line);
    }
    if (c.line.empty()) {
      // The text after << is evaluated only when the check fails, and then the list has a first
      // line. Calling front() outside the failure message would read from an empty vector.
      EXPECT_TRUE(not_missing.empty()) << not_missing.front();
    } else {
      // The assertion ends the test when the count is wrong, which protects the access to the
      // first line below.
      ASSERT_EQ(not_missing.size(), 1u);
      EXPECT_EQ(not_missing[0], c.line);
    }
  }
}

TEST(ReadSettings, ATableOfTheWrongKindWarnsOnceAndItsKeysAreMissing) {
  TempDir dir;
  CapturedLog log;
  // A number stands where the window table belongs. The table gets a single warning, its keys are
  // then noted as absent one by one, and the sound table after it is read as usual.
  const auto settings = read_settings(write_file(dir, "window = 5\n[sound]\nui_audio = 10\n"));
  EXPECT_EQ(settings.width, 1280);
  EXPECT_EQ(settings.ui_audio, 10);
  int warnings = 0;
  int missing_window_keys = 0;
  for (const auto& line : log.lines()) {
    // The comparison gives true or false, which adds 1 or 0.
    warnings += line.starts_with("warning: ");
    missing_window_keys += line.starts_with("info: settings: no window.");
  }
  EXPECT_EQ(warnings, 1);
  EXPECT_TRUE(log.has("warning: settings: window should be a table; using its defaults"));
  EXPECT_EQ(missing_window_keys, 10);
}

TEST(ReadSettings, ControlsReplaceWholeListsAndBadEntriesKeepTheDefault) {
  TempDir dir;
  CapturedLog log;
  // The lines differ in kind. The list for fire replaces the default bindings instead of adding to
  // them, and the empty text for jump is valid and leaves the action without a key. "Fire" is
  // unknown because letter case counts. A comma with nothing after it spoils the whole list for
  // backflip, and a number is no list at all, so backflip and aim_up keep their defaults.
  const auto settings = read_settings(write_file(dir,
                                                 "[controls]\n"
                                                 "fire = \"Shift+F, Gamepad.North\"\n"
                                                 "jump = \"\"\n"
                                                 "Fire = \"A\"\n"
                                                 "backflip = \"Return,\"\n"
                                                 "aim_up = 3\n"));
  const auto defaults = pvr::controls::default_bindings();
  EXPECT_EQ(pvr::controls::bindings_text(settings.bindings.bindings(Action::fire)), "Shift+F, Gamepad.North");
  EXPECT_TRUE(settings.bindings.bindings(Action::jump).empty());
  EXPECT_TRUE(std::ranges::equal(settings.bindings.bindings(Action::backflip), defaults.bindings(Action::backflip)));
  EXPECT_TRUE(std::ranges::equal(settings.bindings.bindings(Action::aim_up), defaults.bindings(Action::aim_up)));
  EXPECT_TRUE(log.has("warning: settings: controls.Fire is no action; left out"));
  EXPECT_TRUE(log.has("warning: settings: controls.backflip should be a line of keys and buttons, as "
                      "\"Return, Gamepad.South\"; using its default"));
  EXPECT_TRUE(log.has("warning: settings: controls.aim_up should be a line of keys and buttons, as "
                      "\"Return, Gamepad.South\"; using its default"));
  int warnings = 0;
  for (const auto& line : log.lines()) warnings += line.starts_with("warning: ");
  // One warning each for Fire, backflip and aim_up; the empty list for jump and the absent actions
  // cause none.
  EXPECT_EQ(warnings, 3);
}

TEST(WriteSettings, DefaultsWriteEveryTableButControlsInNameOrder) {
  TempDir dir;
  const auto path = dir.path() / "settings.toml";
  ASSERT_TRUE(Settings{}.write(path));
  EXPECT_EQ(read_text(path), default_file);
  CapturedLog log;
  EXPECT_EQ(read_settings(path), Settings{});
  // The written file holds every key that reading looks for, so not even a line about an absent
  // key appears.
  EXPECT_TRUE(log.lines().empty());
}

TEST(WriteSettings, EveryFieldReadsBack) {
  Settings s;
  // A value that differs from its default shows when its field is lost, since the field would then
  // read back as the default. Several values sit on a limit, such as the height of 64 and the
  // volumes of 0 and 100, to show that the limits themselves are kept.
  s.width = 1920;
  s.height = 64;
  s.maximized = true;
  s.fullscreen = true;
  s.vsync = false;
  // The backslashes here and the quotation marks in the folder's name have a meaning of their own
  // in a TOML string, so they must be escaped on writing and come back unchanged.
  s.screen = {"Bildschirm \u00e9cran", "\\\\?\\DISPLAY#GSM5B7F#5&1"};
  s.backend = Backend::cpu;
  s.gpu_driver = "vulkan";
  s.modern_loading = false;
  s.ui_audio = 0;
  s.ui_music = 100;
  s.game_volume = 35;
  s.game_music = 5;
  s.in_background = true;
  s.ui_scale = UiScale::x2_5;
  s.game_folder = "/home/\u00e5sa/Vizid \"Ezezaridev\"";
  s.player_name = "\u00c5sa \U0001F41B";
  s.wormnat2 = false;
  s.detail = 0;
  s.see_through_tags = true;
  s.replay_info = false;
  s.energy_bars = false;
  s.drop_shadow = true;
  s.bindings.set_bindings(Action::fire, *pvr::controls::parse_bindings("NoShift+Ctrl+Alt+Key#E8, Mouse.Forward"));
  // An empty list isn't the same as the default, so it has to be written, as move_view = "". If it
  // were left out, the next reading would bring the default keys back.
  s.bindings.set_bindings(Action::move_view, {});

  TempDir dir;
  const auto path = dir.path() / "settings.toml";
  ASSERT_TRUE(s.write(path));
  const auto text = read_text(path);
  EXPECT_NE(text.find("name = \"\u00c5sa \U0001F41B\"\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("\\u"), std::string::npos) << "non-ASCII characters are kept as they are";
  // Only the two changed actions are in the controls table, and the game table follows straight
  // after them.
  EXPECT_TRUE(text.starts_with("[controls]\nfire = \"NoShift+Ctrl+Alt+Key#E8, Mouse.Forward\"\nmove_view = \"\"\n\n[game]\n"))
      << text;
  CapturedLog log;
  EXPECT_EQ(read_settings(path), s);
  EXPECT_TRUE(log.lines().empty());
}

TEST(WriteSettings, AMalformedTextCannotSpoilTheWholeFile) {
  Settings s;
  // The byte 0xFF never occurs in UTF-8, which TOML demands of the whole file. Written as it is,
  // it would make the file unreadable and lose the width too; instead it is replaced by U+FFFD,
  // and the width of 900 reads back.
  s.screen.name = "Screen \xFF";
  s.width = 900;
  TempDir dir;
  const auto path = dir.path() / "settings.toml";
  ASSERT_TRUE(s.write(path));
  CapturedLog log;
  const auto read = read_settings(path);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(read.screen.name, "Screen \uFFFD");
  EXPECT_EQ(read.width, 900);
}

TEST(WriteSettings, UnknownKeysAndUnknownActionsAreDroppedByTheNextSave) {
  TempDir dir;
  const auto path = write_file(dir,
                               "[controls]\nnot_an_action = \"A\"\nfire = \"A\"\n"
                               "[window]\nwidth = 900\ncolour = \"blue\"\n[extra]\nx = 1\n");
  // Declared outside the block, so that the settings outlive the log capture and can be written
  // afterwards.
  Settings s;
  {
    CapturedLog log;
    s = read_settings(path);
    for (const auto& line : log.lines()) {
      // An unknown key or table passes without a word in the log, whereas an unknown action is
      // warned about.
      EXPECT_EQ(line.find("colour"), std::string::npos) << line;
      EXPECT_EQ(line.find("extra"), std::string::npos) << line;
    }
  }
  EXPECT_EQ(s.width, 900);
  ASSERT_TRUE(s.write(path));
  const auto text = read_text(path);
  // The file is written afresh from the settings, which have no place for names they don't know.
  // Only the binding of fire comes through from the old controls table.
  EXPECT_TRUE(text.starts_with("[controls]\nfire = \"A\"\n\n[game]\n")) << text;
  EXPECT_EQ(text.find("not_an_action"), std::string::npos);
  EXPECT_EQ(text.find("colour"), std::string::npos);
  EXPECT_EQ(text.find("extra"), std::string::npos);
}

TEST(WriteSettings, AFailedWriteLeavesTheOldFileIntactAndNamesItsCause) {
  TempDir dir;
  const auto path = write_file(dir, "[window]\nwidth = 900\n");
  Settings s;
  s.width = 1000;
  CapturedLog log;
  {
    // Writes past a few bytes fail, for root too.
    const pvr::test::FileSizeLimit limit(8);
    // write hands its cause back and logs nothing, while save logs the same cause together with
    // the path. That is why the log holds exactly one line after both calls.
    const auto written = s.write(path);
    ASSERT_FALSE(written);
    EXPECT_EQ(written.error(), "couldn't write the file: File too large");
    s.save(path);
  }
  EXPECT_EQ(log.lines(), std::vector<std::string>{"warning: settings not saved to " +
                                                  pvr::filesystem::utf8_of_path(path) +
                                                  ": couldn't write the file: File too large"});
  EXPECT_EQ(read_text(path), "[window]\nwidth = 900\n");
  // The old file must be the only entry left, so a failed write may not leave a half-written file
  // beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(WriteSettings, ASaveIntoAReadOnlyFolderNamesTheSystemsError) {
  TempDir dir;
  const auto path = write_file(dir, "[window]\nwidth = 900\n");
  make_read_only_for_child(dir);
  // The folder refuses new files, and that alone has to make the save fail with the system's own
  // words, without touching the old file.
  const std::string said = in_unprivileged_child([&] {
    CapturedLog log;
    Settings{}.save(path);
    return log.text();
  });
  fs::permissions(dir.path(), fs::perms::owner_all);
  EXPECT_EQ(said, "warning: settings not saved to " + pvr::filesystem::utf8_of_path(path) +
                      ": couldn't write the file: Permission denied\n");
  EXPECT_EQ(read_text(path), "[window]\nwidth = 900\n");
}

TEST(WriteSettings, SaveReplacesTheFileAndSaysSo) {
  TempDir dir;
  const auto path = write_file(dir, "[window]\nwidth = 900\n");
  Settings s;
  s.height = 500;
  CapturedLog log;
  s.save(path);
  EXPECT_EQ(log.lines(), std::vector<std::string>{"info: settings saved"});
  EXPECT_FALSE(fs::exists(dir.path() / "settings.toml.new"));
  // The settings weren't read from the old file, so their width is still 1280. Reading them back
  // equal shows that a save replaces the whole file and doesn't merge with the 900 that stood
  // there.
  EXPECT_EQ(read_settings(path), s);
}

}  // namespace
}  // namespace pvr::startup
