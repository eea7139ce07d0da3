/// @file team_files_test.cpp The team editor's lists, pictures, samples and
/// records on fixture folders, with the bad files they pass over and the
/// hostile names of a team record that reach no file outside the folder.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include <string>
#include <vector>

#include "app/team_editor/team_files.h"
#include "rmlui/support/headless_ui.h"
#include "support/bmp_writer.h"
#include "support/dir_writer.h"
#include "support/log_capture.h"
#include "support/spr_writer.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace pvr::app {
namespace {

namespace fs = std::filesystem;
using pvr::filesystem::GameFolder;
using pvr::test::BmpFixture;
using pvr::test::TempDir;

// Entry i is (i, 255 - i, 7), so a drawn pixel's red tells its colour number and its green
// confirms it: colour 5 gives 5 and 250. The count must stay within 256, or the casts wrap and
// colours repeat.
std::vector<assets::Rgb> colours(std::size_t count) {
  std::vector<assets::Rgb> table;
  for (std::size_t i = 0; i < count; ++i) {
    table.push_back({static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), 7});
  }
  return table;
}

/// An 8-bit picture of 256 colours whose pixels the paint gives.
utils::Bytes bmp(std::int32_t width, std::int32_t height, const std::function<std::uint8_t(int, int)>& paint,
                 std::uint16_t bits = 8) {
  // The paint is asked once for each pixel, row by row, and its answer is a colour number, not a
  // shade; bmp_rows then packs the rows at the chosen depth.
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) rows[static_cast<std::size_t>(y)].push_back(paint(x, y));
  }
  BmpFixture fixture;
  fixture.width = width;
  fixture.height = height;
  fixture.bits = bits;
  // The table has to fit the depth: 256 colours for 8 bits and 16 for the 4-bit picture.
  fixture.colours = colours(bits == 8 ? 256 : 16);
  fixture.pixel_data = pvr::test::bmp_rows(bits, width, rows);
  return pvr::test::write_bmp(fixture);
}

// One colour number fills all 24 x 32 pixels, so a test can tell which gravestone it got from
// pixel 0 alone.
utils::Bytes grave_bmp(std::uint8_t shade = 3) { return bmp(24, 32, [shade](int, int) { return shade; }); }
// Each pixel holds its own column, 0 to 19, in every row alike, so pixels[3] is 3 whichever way up
// the rows are stored.
utils::Bytes flag_bmp() { return bmp(20, 17, [](int x, int) { return static_cast<std::uint8_t>(x); }); }

// 64 equal samples, mono at 22050 Hz: the smallest thing the tests need that still parses as a
// sound.
utils::Bytes short_wav() {
  const std::vector<std::int16_t> samples(64, 1000);
  return pvr::test::wav16(22050, 1, samples);
}

// Drops the entries' flag so that a list can be compared by name and order alone.
std::vector<std::string> names_of(const std::vector<ChoiceEntry>& entries) {
  std::vector<std::string> names;
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// One good gravestone stands among files that each break a single rule, so a list of exactly one
// shows that every rule is kept and that a bad file doesn't end the listing.
TEST(TeamFiles, GravestonesAreTheFilesThatReadAsGravestones) {
  TempDir game;
  game.write("User/Graves/Skull.BMP", grave_bmp());
  game.write_text("User/Graves/note.txt", "a note");
  // The picture itself is good, so only the name of 33 characters can keep this file off the list.
  game.write(fmt::format("User/Graves/{}.bmp", std::string(33, 'n')), grave_bmp());
  // A readable 8-bit picture, but 20 x 17 where a gravestone is 24 x 32.
  game.write("User/Graves/Flag.bmp", flag_bmp());
  // 4 bits, compressed, cut short, and a header claiming a huge picture.
  game.write("User/Graves/Four.bmp", bmp(24, 32, [](int, int) { return 1; }, 4));
  utils::Bytes compressed = grave_bmp();
  // Byte 30 of a BMP starts the header's compression field; 1 means run-length coding, while the
  // pixels stay as they were.
  compressed[30] = std::byte{1};
  game.write("User/Graves/Packed.bmp", compressed);
  utils::Bytes cut = grave_bmp();
  // 24 x 32 pixels at 8 bits need 768 bytes; with 100 gone from the end the header promises more
  // than the file holds.
  cut.resize(cut.size() - 100);
  game.write("User/Graves/Cut.bmp", cut);
  utils::Bytes huge = grave_bmp();
  // Bytes 18 to 21 hold the width, lowest byte first. Setting the lower three to 0xFF turns 24
  // into 16777215, which must be turned down without reading that many pixels.
  huge[18] = std::byte{0xFF};
  huge[19] = std::byte{0xFF};
  huge[20] = std::byte{0xFF};
  game.write("User/Graves/Huge.bmp", huge);
  const auto graves = list_graves(GameFolder(game.path()));
  // The checks below index the first entry, so a wrong count has to end the test here.
  ASSERT_EQ(graves.size(), 1u);
  // The name comes without its extension, and an extension in capitals counts as well.
  EXPECT_EQ(graves[0].name, "Skull");
  EXPECT_EQ(graves[0].picture.pixels[0], 3);
}

TEST(TeamFiles, ListsStopAtTheirLimitsInNameOrder) {
  TempDir game;
  // The files are written from g199 down to g000, so the order of the list can't come from the
  // order of writing. The limit must also be applied after sorting: the first 144 names are g000
  // to g143.
  for (int i = 0; i < 200; ++i) game.write(fmt::format("User/Graves/g{:03}.bmp", 199 - i), grave_bmp());
  const auto graves = list_graves(GameFolder(game.path()));
  ASSERT_EQ(graves.size(), 144u);
  EXPECT_EQ(graves.front().name, "g000");
  EXPECT_EQ(graves.back().name, "g143");

  // The default flags come first and use up 120 of the 150 places, which leaves 30 for the user's
  // own: u000 to u029 out of 80.
  for (int i = 0; i < 120; ++i) game.write(fmt::format("User/Flags/Default/d{:03}.bmp", i), flag_bmp());
  for (int i = 0; i < 80; ++i) game.write(fmt::format("User/Flags/u{:03}.bmp", i), flag_bmp());
  const auto flags = list_flags(GameFolder(game.path()));
  ASSERT_EQ(flags.size(), 150u);
  // The flag member marks an entry from the default folder. Entry 119 is the last of those and
  // entry 120 the first of the user's own.
  EXPECT_TRUE(flags[119].flag);
  EXPECT_EQ(flags[120].name, "u000");
  EXPECT_FALSE(flags[120].flag);
  EXPECT_EQ(flags[149].name, "u029");

  // The same name in both folders gives two entries, told apart only by the flag, with the one
  // under Data first. The text file is passed over.
  game.write("Data/User/Fanfare/Simple.wav", short_wav());
  game.write("User/Fanfare/Simple.wav", short_wav());
  game.write_text("User/Fanfare/readme.txt", "");
  EXPECT_EQ(list_fanfares(GameFolder(game.path())),
            (std::vector<ChoiceEntry>{{"Simple", true}, {"Simple", false}}));
  // A voice is a folder here, not a file, and the length limit on names holds for folders too.
  game.make_folder("Data/User/Speech/English");
  game.make_folder("User/Speech/Brogue");
  game.make_folder(fmt::format("User/Speech/{}", std::string(33, 'v')));
  // English comes before Brogue because the Data folder is listed first; names are in order only
  // within each folder.
  EXPECT_EQ(names_of(list_voices(GameFolder(game.path()))), (std::vector<std::string>{"English", "Brogue"}));
}

TEST(TeamFiles, AFlagFolderOfTenThousandFilesIsReadOnlyUpToItsLimit) {
  TempDir game;
  // 150 flags in the default folder, then a folder of empty files: the
  // list is whole before the second folder is reached.
  for (int i = 0; i < 150; ++i) game.write(fmt::format("User/Flags/Default/f{:05}.bmp", i), flag_bmp());
  // These 9850 files bring the total to 10000. Being empty, none of them could be shown as a flag.
  for (int i = 150; i < 10000; ++i) game.write_text(fmt::format("User/Flags/f{:05}.bmp", i), "");
  const auto flags = list_flags(GameFolder(game.path()));
  EXPECT_EQ(flags.size(), 150u);
  // Every entry has to come from the default folder, so none of the files above has taken a place.
  EXPECT_TRUE(std::ranges::all_of(flags, [](const ChoiceEntry& entry) { return entry.flag; }));
}

TEST(TeamFiles, BuiltInGravestonesStandCentredOnTheirCanvas) {
  TempDir game;
  // A frame of 6 x 15 pixels with edges (2, 5)-(8, 20) in a sprite 20 wide:
  // its top-left goes to x = 2 - 10 + 15 = 7, y = 5 - 20 + 33 = 18.
  pvr::test::SprFixture sprite;
  sprite.colours = {{200, 10, 20}, {30, 40, 50}};
  sprite.width = 20;
  sprite.height = 20;
  // The numbers after the leading 0 are the frame's left, top, right and bottom edges, so it is 8
  // - 2 = 6 wide and 20 - 5 = 15 high.
  sprite.frames.push_back({0, 2, 5, 8, 20});
  for (int y = 0; y < 15; ++y) {
    // Column 0 gets the clear colour 0. The other columns alternate by row, colour 1 on even rows
    // and colour 2 on odd ones, so a picture that is shifted or upside down shows up in the
    // checks.
    for (int x = 0; x < 6; ++x) sprite.pixel_data.push_back(std::byte{static_cast<std::uint8_t>(x == 0 ? 0 : 1 + y % 2)});
  }
  while (sprite.pixel_data.size() % 4 != 0) sprite.pixel_data.push_back(std::byte{0});
  // The archive holds only the first gravestone, so the second place has to stay empty without
  // spoiling the first.
  game.write("DATA/Gfx/Gfx0.dir", pvr::test::write_dir_archive({{"grave1.spr", pvr::test::write_spr(sprite)}}));
  const auto pictures = team_pictures(GameFolder(game.path()));
  ASSERT_TRUE(pictures[0].has_value());
  EXPECT_FALSE(pictures[1].has_value());
  const TeamPicture& p = *pictures[0];
  ASSERT_EQ(p.width, 30);
  ASSERT_EQ(p.height, 33);
  // The picture is 30 pixels wide with four bytes each: red, green, blue and alpha.
  const auto pixel = [&](int x, int y) {
    const std::size_t at = (static_cast<std::size_t>(y) * 30 + static_cast<std::size_t>(x)) * 4;
    return std::array<std::uint8_t, 4>{p.pixels[at], p.pixels[at + 1], p.pixels[at + 2], p.pixels[at + 3]};
  };
  EXPECT_EQ(pixel(7, 18), (std::array<std::uint8_t, 4>{0, 0, 0, 0}));  // colour 0 stays clear
  // Canvas (8, 18) is column 1, row 0 of the frame. Colour 1 is the first entry of the sprite's
  // table, since colour 0 isn't stored there.
  EXPECT_EQ(pixel(8, 18), (std::array<std::uint8_t, 4>{200, 10, 20, 255}));
  // The frame's last pixel: 7 + 5 = 12 across and 18 + 14 = 32 down. Row 14 is even and so has
  // colour 1, while row 13 above it has colour 2.
  EXPECT_EQ(pixel(12, 32), (std::array<std::uint8_t, 4>{200, 10, 20, 255}));
  EXPECT_EQ(pixel(12, 31), (std::array<std::uint8_t, 4>{30, 40, 50, 255}));
  // One pixel right of the frame, and below it one pixel above the frame: both must stay clear.
  EXPECT_EQ(pixel(13, 32)[3], 0);
  EXPECT_EQ(pixel(8, 17)[3], 0);
  // A custom one is drawn from the record at (3, 1).
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  // 255 together with has_own_grave selects the record's own picture in place of a built-in one.
  team.grave = 255;
  team.has_own_grave = true;
  team.own_grave.picture.pixels.fill(2);
  // Palette entries take four bytes, so byte 8 is the red of colour 2, the colour that fills the
  // picture.
  team.own_grave.picture.palette[8] = 90;
  const auto own = team_grave_picture(pictures, team);
  ASSERT_TRUE(own);
  EXPECT_EQ(own->pixels[(1 * 30 + 3) * 4], 90);
  EXPECT_EQ(own->pixels[(1 * 30 + 3) * 4 + 3], 255);
  // The row above the picture's top edge stays clear.
  EXPECT_EQ(own->pixels[(0 * 30 + 3) * 4 + 3], 0);
  // Without has_own_grave the number 255 leads to no picture, even though the record still holds
  // pixels.
  team.has_own_grave = false;
  EXPECT_FALSE(team_grave_picture(pictures, team));
  team.grave = 6;
  EXPECT_FALSE(team_grave_picture(pictures, team));
}

TEST(TeamFiles, TheWeaponIconsBackgroundIsClearWhereItMeetsTheBorder) {
  TempDir game;
  // The icons take their colours from this file, so it must be there before any icon can be read;
  // its pixels don't matter here.
  game.write("Graphics/CreateTeam/speech.bmp", bmp(4, 4, [](int, int) { return 0; }));
  // A square ring of colour 5 from 20 to 47 whose inside (colour 0) is
  // closed off from the border.
  game.write("Graphics/CreateTeam/Specials/sw2.bmp", bmp(68, 68, [](int x, int y) -> std::uint8_t {
               // The ring is three pixels thick, 20 to 22 and 45 to 47 on each axis, and has no
               // gap. Its inside has the same colour as the background, so only a fill that starts
               // at the border can tell them apart.
               const bool ring = x >= 20 && x <= 47 && y >= 20 && y <= 47 && !(x > 22 && x < 45 && y > 22 && y < 45);
               return ring ? 5 : 0;
             }));
  // Weapon 2 reads sw3.bmp, as weapon 1 reads sw2.bmp. The wrong size is the one thing that rules
  // this picture out.
  game.write("Graphics/CreateTeam/Specials/sw3.bmp", bmp(64, 64, [](int, int) { return 5; }));
  const GameFolder folder(game.path());
  const auto icon = team_weapon_picture(folder, 1);
  ASSERT_TRUE(icon);
  ASSERT_EQ(icon->width, 64);
  const auto at = [&](int x, int y) { return (static_cast<std::size_t>(y) * 64 + static_cast<std::size_t>(x)) * 4; };
  // The icon is the middle 64 x 64 of the 68 x 68 file, so this is file pixel (2, 2), which joins
  // the border through colour 0.
  EXPECT_EQ(icon->pixels[at(0, 0) + 3], 0);
  // File pixel (20, 20) is icon pixel (18, 18).
  EXPECT_EQ(icon->pixels[at(18, 18)], 5);
  EXPECT_EQ(icon->pixels[at(18, 18) + 1], 250);
  EXPECT_EQ(icon->pixels[at(18, 18) + 3], 255);
  // The closed-off inside keeps colour 0 of speech.bmp, opaque.
  EXPECT_EQ(icon->pixels[at(30, 30)], 0);
  EXPECT_EQ(icon->pixels[at(30, 30) + 1], 255);
  EXPECT_EQ(icon->pixels[at(30, 30) + 3], 255);
  EXPECT_FALSE(team_weapon_picture(folder, 2));
  // Weapon 0 would need sw1.bmp, which the test doesn't write.
  EXPECT_FALSE(team_weapon_picture(folder, 0));

  // A 64 x 64 file shows no icon, and says so.
  test::HeadlessUi headless;
  ASSERT_TRUE(headless.started()) << headless.start_error();
  ASSERT_TRUE(add_editor_model(headless.ui()));
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  // Weapon 2 has only the 64 x 64 file, and the empty picture list passed below leaves the
  // gravestone without a picture too. Each of the two logs its own line.
  team.special_weapon_byte = 2;
  pvr::test::LogCapture log;
  show_team_icons(headless.ui(), folder, {}, team);
  const std::string text = log.text();
  EXPECT_NE(text.find("debug|the Team editor has no team-weapon"), std::string::npos) << text;
  EXPECT_NE(text.find("debug|the Team editor has no team-grave"), std::string::npos) << text;
  team.special_weapon_byte = 1;
  show_team_icons(headless.ui(), folder, {}, team);
  EXPECT_NE(log.text().find("debug|the Team editor shows team-weapon"), std::string::npos);
  // A palette of fewer than 256 colours gives no icons.
  BmpFixture few;
  few.width = 4;
  few.height = 4;
  few.colours = colours(16);
  few.pixel_data = pvr::test::bmp_rows(8, 4, {{0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 0}});
  game.write("Graphics/CreateTeam/speech.bmp", pvr::test::write_bmp(few));
  EXPECT_FALSE(team_weapon_picture(folder, 1));
}

TEST(TeamFiles, RecordsOfANewTeamAndOfASavedOne) {
  TempDir game;
  const GameFolder folder(game.path());
  // With an empty game folder the record still gets its default names and marks; only the flag's
  // picture stays blank.
  const assets::WgtTeam bare = new_team_record(folder);
  EXPECT_EQ(assets::text_of_fixed32(bare.flag_name), "United Kingdom");
  EXPECT_EQ(bare.flag_from_defaults, 1);
  EXPECT_EQ(bare.flag, assets::FlagPicture{});
  EXPECT_EQ(assets::text_of_fixed32(bare.speech_bank_name), "English");
  EXPECT_EQ(bare.speech_bank_byte, 1);
  EXPECT_EQ(assets::text_of_fixed32(bare.fanfare_name), "Simple");
  EXPECT_EQ(bare.fanfare_byte, 1);
  EXPECT_EQ(bare.grave, 0);
  game.write("User/Flags/Default/United Kingdom.bmp", flag_bmp());
  const assets::WgtTeam flagged = new_team_record(folder);
  // The flag's pixels are now read from the file: column 3 holds 3.
  EXPECT_EQ(flagged.flag.pixels[3], 3);

  // A custom gravestone listed, then its file deleted: the saved record
  // keeps the kept grave's picture.
  game.write("User/Graves/Bell.bmp", grave_bmp(9));
  assets::WgtTeam team = flagged;
  team.grave = 255;
  team.has_own_grave = true;
  // The kept gravestone is filled with 4 and the file with 9, so pixel 0 tells which of them was
  // saved.
  team.own_grave.name = assets::fixed32_of_text("Old");
  team.own_grave.picture.pixels.fill(4);
  TeamEditor editor(team, 0);
  editor.use_grave_list(list_graves(folder));
  // Stepping forward from the team's own gravestone reaches the one listed file; what follows
  // depends on that choice.
  editor.step_grave(true);
  ASSERT_EQ(assets::text_of_fixed32(editor.edited().own_grave.name), "Bell");
  // Saving reads the chosen file again while it exists, before the removal below takes it away.
  EXPECT_EQ(team_record_to_save(folder, editor).own_grave.picture.pixels[0], 9);
  fs::remove(game.path() / "User" / "Graves" / "Bell.bmp");
  const assets::WgtTeam saved = team_record_to_save(folder, editor);
  EXPECT_EQ(assets::text_of_fixed32(saved.own_grave.name), "Bell");
  EXPECT_EQ(saved.own_grave.picture.pixels[0], 4);
  // A new team keeps no gravestone picture of the record it started from.
  TeamEditor fresh = TeamEditor::new_team(team, 0);
  EXPECT_EQ(team_record_to_save(folder, fresh).own_grave.picture, assets::GravePicture{});
}

TEST(TeamFiles, SamplesAreWholeWavFilesOfTheTeamsBankAndFanfare) {
  TempDir game;
  const GameFolder folder(game.path());
  assets::WgtTeam team = new_team_record(folder);
  // The default name alone isn't enough: with no Simple.wav on disk there is no fanfare.
  EXPECT_FALSE(load_team_fanfare(folder, team));
  game.write("Data/User/Fanfare/Simple.wav", short_wav());
  EXPECT_TRUE(load_team_fanfare(folder, team));
  // An own fanfare that doesn't parse falls back to the default one.
  game.write_text("User/Fanfare/Odd.wav", "not a wav");
  team.fanfare_name = assets::fixed32_of_text("Odd");
  // 0 sends the search to the user's own folder, where Odd.wav lies.
  team.fanfare_byte = 0;
  EXPECT_EQ(load_team_fanfare(folder, team), folder.read_whole("Data\\User\\Fanfare\\Simple.wav"));

  // A bank of empty files gives nothing; a bank with one sample gives it
  // for any number.
  game.write_text("Data/User/Speech/English/Hello.wav", "");
  game.write_text("Data/User/Speech/English/Bye.wav", "");
  EXPECT_FALSE(load_team_speech(folder, team, 0));
  game.write("Data/User/Speech/English/Hi.wav", short_wav());
  // Hi.wav comes after two empty files in name order, so unusable files must be skipped before the
  // number 7 is brought into range.
  EXPECT_EQ(load_team_speech(folder, team, 7), folder.read_whole("Data\\User\\Speech\\English\\Hi.wav"));
  // The two marks are in their places but no chunks follow them, so it isn't a whole WAV file.
  game.write_text("User/Speech/Broken/One.wav", "RIFF....WAVE");
  team.speech_bank_name = assets::fixed32_of_text("Broken");
  team.speech_bank_byte = 0;
  // Unlike a fanfare, a broken speech bank doesn't fall back: English still has a good sample, yet
  // nothing is returned.
  EXPECT_FALSE(load_team_speech(folder, team, 0));
}

TEST(TeamFiles, HostileNamesOfATeamRecordReachNothingOutsideTheFolder) {
  TempDir outside;
  // The game folder lies two levels down, which leaves room above it for files that a climbing
  // name could hit.
  const fs::path game_path = outside.path() / "a" / "b";
  fs::create_directories(game_path);
  // Files one and two levels above the game folder, named as the record's
  // names would reach them.
  outside.write("a/x.bmp", flag_bmp());
  outside.write("x.bmp", flag_bmp());
  outside.write("a/x.wav", short_wav());
  outside.write("x.wav", short_wav());
  outside.write("a/Hi.wav", short_wav());
  const GameFolder folder(game_path);
  // The names cover climbing with either slash, a drive letter, a colon within the name, the
  // parent folder itself and a path from the root.
  for (const char* name : {"..\\..\\x", "../../x", "..\\x", "C:\\x", "a:b", "..", "/x"}) {
    assets::WgtTeam team;
    assets::clear_wgt_team(team);
    team.flag_name = assets::fixed32_of_text(name);
    team.flag_from_defaults = 0;
    team.fanfare_name = assets::fixed32_of_text(name);
    team.speech_bank_name = assets::fixed32_of_text(name);
    team.grave = 255;
    team.has_own_grave = true;
    team.own_grave.name = assets::fixed32_of_text(name);
    EXPECT_FALSE(read_team_flag(folder, team)) << name;
    // No default fanfare exists in this folder, so a result could only come from a file reached
    // through the name.
    EXPECT_FALSE(load_team_fanfare(folder, team)) << name;
    EXPECT_FALSE(load_team_speech(folder, team, 0)) << name;
    EXPECT_FALSE(read_named_grave(folder, name)) << name;
    TeamEditor editor(team, 0);
    const assets::WgtTeam saved = team_record_to_save(folder, editor);
    // A refused name must also leave the record as it was: saving keeps the pictures it already
    // had instead of replacing them.
    EXPECT_EQ(saved.flag, team.flag) << name;
    EXPECT_EQ(saved.own_grave.picture, team.own_grave.picture) << name;
  }
}

}  // namespace
}  // namespace pvr::app
