/// @file scheme_in_use_test.cpp The scheme in use and the schemes folder:
/// names, edits, stepping through built-in schemes and saved files, listing,
/// reading errors, saving, deleting and typed names.
#include "assets/schemes/scheme_in_use.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "assets/schemes/scheme_folder.h"
#include "filesystem/game_folder.h"
#include "support/pe_writer.h"
#include "support/scheme_writer.h"
#include "support/temp_dir.h"

namespace pvr::assets {
namespace {

using pvr::test::scheme_body;
using pvr::test::scheme_file;

// Goes through the real reader instead of filling the structure by hand: the scheme resources are
// packed into an executable image in memory, and builtin_schemes_of takes the schemes out of its
// bytes. The result is dereferenced at once, so the fixture resources have to stay readable.
BuiltinSchemes schemes_in_use() {
  return *builtin_schemes_of(pvr::test::write_pe(pvr::test::builtin_scheme_resources()).bytes);
}

// Copies 216 body bytes made from the seed to the front of a zeroed block, then lets
// fill_default_extended supply the extended options. The same seed gives an equal block, so a test
// can tell which file was read by comparing with plain_block of that file's seed.
SchemeBlock plain_block(std::uint32_t seed) {
  SchemeBlock block{};
  const auto body = scheme_body(216, seed);
  std::copy(body.begin(), body.end(), block.begin());
  fill_default_extended(block);
  return block;
}

// Dereferences the result of write_scheme without a check, so this suits blocks whose options are
// within range. A test that needs a broken file builds it with scheme_file.
pvr::utils::Bytes plain_file(std::uint32_t seed) { return *write_scheme(plain_block(seed)); }

// Gives a test its own temporary game folder and a set of built-in schemes. The member order
// matters: folder is initialised from dir's path, so dir has to be declared first.
class SchemesFolder : public ::testing::Test {
 protected:
  pvr::test::TempDir dir;
  pvr::filesystem::GameFolder folder{dir.path()};
  BuiltinSchemes builtins = schemes_in_use();

  // The name includes its extension, while read_user_scheme takes the bare name. Writing the same
  // name again replaces the file, which the loop over reading errors relies on.
  void put(std::string_view name, pvr::utils::ByteView bytes) {
    dir.write(std::string("User/Schemes/") + std::string(name), bytes);
  }
};

// Six entries go in and two come out. "{{01}} Beginner" is named like a copy of a built-in scheme,
// "b<" has a refused character, "c.txt" has another extension and "d.wsc" is a folder. "{{14}}"
// passes, as 14 isn't taken as a built-in copy's number.
TEST_F(SchemesFolder, ListsOnlyListableSchemeFiles) {
  put("A.WSC", plain_file(1));
  put("{{01}} Beginner.wsc", plain_file(2));
  put("b<.wsc", plain_file(3));
  put("c.txt", plain_file(4));
  put("{{14}} Mine.wsc", plain_file(5));
  dir.make_folder("User/Schemes/d.wsc");
  const auto list = list_user_schemes(folder);
  ASSERT_EQ(list.size(), 2U);
  // The extension is matched without letter case and left out of the name, so "A.WSC" lists as
  // "A".
  EXPECT_EQ(list[0].name, "A");
  ASSERT_TRUE(list[0].scheme.has_value());
  EXPECT_EQ(list[0].scheme->block(), plain_block(1));
  EXPECT_EQ(list[0].scheme->file_name(), "A");
  EXPECT_EQ(list[1].name, "{{14}} Mine");
  // A game folder that doesn't exist gives an empty list, not an error.
  EXPECT_TRUE(list_user_schemes(pvr::filesystem::GameFolder(dir.path() / "none")).empty());
}

TEST_F(SchemesFolder, ReadingErrorsNameThePathAndTheReason) {
  auto out_of_range = plain_block(1);
  // Puts one extended option out of its range and leaves the rest valid, so the range check is
  // what refuses the file.
  out_of_range[kExtendedAt + 34] = 7;
  pvr::utils::Bytes range_file = scheme_file(3, out_of_range);
  // A version-1 body is 216 bytes, so 215 is cut short and 217 holds too much. Three letters alone
  // count as cut short, while a wrong fourth letter makes it no scheme file. Version 9 is refused
  // for its number, although its body has the length of a version-2 one.
  const std::pair<pvr::utils::Bytes, std::string> cases[] = {
      {pvr::utils::make_bytes({'S', 'C', 'H'}), "it is cut short"},
      {scheme_file(1, scheme_body(215, 1)), "it is cut short"},
      {pvr::utils::make_bytes({'S', 'C', 'H', 'N', 1}), "it isn't a scheme file"},
      {scheme_file(9, scheme_body(292, 1)), "a newer version of the game wrote it"},
      {range_file, "an option in it is out of its range"},
      {scheme_file(1, scheme_body(217, 1)), "it holds more than a scheme"},
  };
  for (const auto& [bytes, reason] : cases) {
    // Every case overwrites the same file, so the path in the text stays fixed and the reason
    // alone varies.
    put("n.wsc", bytes);
    const auto read = read_user_scheme(folder, "n");
    ASSERT_FALSE(read.has_value());
    EXPECT_EQ(read.error(), "User\\Schemes\\n.wsc can't be read: " + reason);
  }
  // A folder in the file's place and a missing file both give the plain text, with no colon and no
  // reason after it.
  dir.make_folder("User/Schemes/f.wsc");
  EXPECT_EQ(read_user_scheme(folder, "f").error(), "User\\Schemes\\f.wsc can't be read");
  EXPECT_EQ(read_user_scheme(folder, "gone").error(), "User\\Schemes\\gone.wsc can't be read");
}

TEST_F(SchemesFolder, AFileOfAnySizeGivesItsTextWithoutBeingReadWhole) {
  auto largest = scheme_file(3, plain_block(1));  // a version-3 file with every extended byte
  ASSERT_EQ(largest.size(), kLargestSchemeFile);
  put("full.wsc", largest);
  EXPECT_TRUE(read_user_scheme(folder, "full").has_value());
  // One byte past the largest size is enough for the error; the limit itself still reads.
  largest.push_back(std::byte{0});
  put("more.wsc", largest);
  EXPECT_EQ(read_user_scheme(folder, "more").error(), "User\\Schemes\\more.wsc can't be read: it holds more than a scheme");
  // A sparse file of 1 TiB costs no disk space; reading it whole would fail
  // to allocate.
  put("huge.wsc", {});
  // The shifted 1 is widened first, because shifting a 32-bit int by 40 bits is undefined.
  std::filesystem::resize_file(dir.path() / "User/Schemes/huge.wsc", std::uintmax_t{1} << 40);
  const auto list = list_user_schemes(folder);
  // An unreadable file stays in the list with its error in place of a scheme. The order is by
  // name: full, huge, more, so index 1 is the sparse file.
  ASSERT_EQ(list.size(), 3U);
  EXPECT_EQ(list[1].name, "huge");
  EXPECT_EQ(list[1].scheme.error(), "User\\Schemes\\huge.wsc can't be read: it holds more than a scheme");
}

TEST_F(SchemesFolder, ReadingConvertsLegacySettings) {
  SchemeBlock block = plain_block(1);
  block[kWeaponSlotsAt + 4 * 63 + 3] = 255;  // a legacy setting in Armageddon's crate byte
  // A version-2 file ends after 292 body bytes, just past the last weapon slot. It carries no
  // extended options, so the extended value checked below has to come from the reader.
  put("old.wsc", scheme_file(2, std::span(block).first(292)));
  const auto read = read_user_scheme(folder, "old");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->block()[kWeaponSlotsAt + 4 * 63 + 3], 0);
  // 65536 is 0x00010000, stored low byte first as 0, 0, 1, 0. The 1 therefore sits two bytes after
  // offset 76.
  EXPECT_EQ(read->block()[kExtendedAt + 78], 1);  // 65536 at extended offset 76
}

// The check goes by name alone, without letter case: "n" finds "N.wsc", although its version 9
// would make reading fail.
TEST_F(SchemesFolder, ExistsWhateverTheFileHolds) {
  EXPECT_FALSE(user_scheme_exists(folder, "n"));
  put("N.wsc", scheme_file(9, scheme_body(292, 1)));  // doesn't read, but is there
  EXPECT_TRUE(user_scheme_exists(folder, "n"));
}

TEST_F(SchemesFolder, SavesReadsBackAndDeletes) {
  // The number -1 stands for no built-in scheme. The step that follows moves the block away from
  // its seed, so the saved bytes have to come from the scheme in use.
  SchemeInUse scheme(-1, true, plain_block(4));
  scheme.step_option(SchemeOption::worm_energy, false, false);
  ASSERT_TRUE(save_user_scheme(folder, "Mine", scheme).has_value());
  EXPECT_EQ(pvr::test::read_file(dir.path() / "User" / "Schemes" / "Mine.wsc"), *write_scheme(scheme.block()));
  // Reading finds "Mine.wsc" under the name "mine", again without letter case.
  const auto read = read_user_scheme(folder, "mine");
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->block(), scheme.block());
  ASSERT_TRUE(delete_user_scheme(folder, "Mine").has_value());
  EXPECT_FALSE(user_scheme_exists(folder, "Mine"));
  // Deleting a second time is an error with its own text, not a silent success.
  EXPECT_EQ(delete_user_scheme(folder, "Mine").error(), "User\\Schemes\\Mine.wsc isn't there any more");
}

// The block is checked before the file is touched. The r.wsc written first has to keep its old
// bytes, otherwise a refused save would cost the player the earlier scheme.
TEST_F(SchemesFolder, RefusesToSaveWhatCouldNotBeReadBack) {
  put("r.wsc", plain_file(2));
  SchemeBlock block = plain_block(3);
  block[kExtendedAt + 0] = 1;  // out of its range: a block from elsewhere
  const auto saved = save_user_scheme(folder, "r", SchemeInUse(-1, false, block));
  ASSERT_FALSE(saved.has_value());
  EXPECT_EQ(saved.error(), "User\\Schemes\\r.wsc can't be written: an option in it is out of its range");
  EXPECT_EQ(pvr::test::read_file(dir.path() / "User" / "Schemes" / "r.wsc"), plain_file(2));
}

TEST_F(SchemesFolder, WriteFailureGivesTheFileErrorText) {
  dir.write("User/Schemes", pvr::utils::make_bytes({1}));  // a file where the folder belongs
  const auto saved = save_user_scheme(folder, "x", SchemeInUse(-1, false, plain_block(1)));
  ASSERT_FALSE(saved.has_value());
  // Compares just the start of the text, since what follows depends on the file error.
  EXPECT_TRUE(saved.error().starts_with("User\\Schemes\\x.wsc")) << saved.error();
}

// The cycle runs through the built-in schemes in their own order, then the listed files, and
// wraps. step takes the direction as its second argument, true for backwards, and returns the
// names of the unreadable files it passed over.
TEST_F(SchemesFolder, SteppingCyclesBuiltinsAndFiles) {
  SchemeInUse user(-1, false, plain_block(1));
  SchemeInUse forwards = user;
  // A user-defined scheme has no position in the cycle. Forwards it starts at built-in 1;
  // backwards it starts at the end, which is 16 without files and the last file otherwise.
  EXPECT_TRUE(forwards.step(builtins, false, {}).empty());
  EXPECT_EQ(forwards.builtin_number(), 1);
  EXPECT_EQ(forwards.block(), builtin_scheme_block(builtins, 1));

  SchemeInUse backwards = user;
  backwards.step(builtins, true, {});
  EXPECT_EQ(backwards.builtin_number(), 16);

  put("bad.wsc", scheme_file(9, scheme_body(292, 1)));
  put("good.wsc", plain_file(6));
  // Sorted by name, "bad" comes before "good". That puts the unreadable file between built-in 16
  // and the file that reads.
  const auto files = list_user_schemes(folder);
  ASSERT_EQ(files.size(), 2U);
  backwards = user;
  backwards.step(builtins, true, files);
  EXPECT_EQ(backwards.file_name(), "good");

  SchemeInUse from_16(16, false, builtin_scheme_block(builtins, 16));
  // From 16 the next entry is "bad", which is reported and skipped, so the step lands on "good"
  // and takes over its block and name.
  EXPECT_EQ(from_16.step(builtins, false, files), std::vector<std::string>{"bad"});
  EXPECT_EQ(from_16.builtin_number(), -1);
  EXPECT_EQ(from_16.file_name(), "good");
  EXPECT_EQ(from_16.block(), plain_block(6));
  EXPECT_FALSE(from_16.changed());
  // From the last file forwards wraps to built-in 1; backwards skips "bad".
  SchemeInUse wrap = from_16;
  // Steps a copy, so from_16 still stands on "good" for the backwards step below.
  wrap.step(builtins, false, files);
  EXPECT_EQ(wrap.builtin_number(), 1);
  EXPECT_EQ(from_16.step(builtins, true, files), std::vector<std::string>{"bad"});
  EXPECT_EQ(from_16.builtin_number(), 16);

  // The file name is matched without letter case.
  SchemeInUse named = SchemeInUse::from_file("GOOD", plain_block(6));
  named.step(builtins, false, files);
  EXPECT_EQ(named.builtin_number(), 1);

  // Built-in 17 isn't in the order: it steps as if it had no position.
  SchemeInUse full(17, false, builtin_scheme_block(builtins, 17));
  EXPECT_EQ(full.display_name(), "Full Wormage");
  full.step(builtins, false, {});
  EXPECT_EQ(full.builtin_number(), 1);

  // The order of the built-in schemes.
  SchemeInUse walk(1, false, builtin_scheme_block(builtins, 1));
  std::vector<std::int32_t> seen;
  // The cycle has twelve built-in positions, so the twelfth step from 1 arrives at 1 again.
  // Numbers 4, 5, 10, 12 and 17 don't occur in it.
  for (int i = 0; i < 12; ++i) {
    walk.step(builtins, false, {});
    seen.push_back(walk.builtin_number());
  }
  EXPECT_EQ(seen, (std::vector<std::int32_t>{2, 3, 15, 7, 11, 6, 14, 13, 9, 8, 16, 1}));

  // Every file unreadable: the cycle still ends on a built-in scheme.
  const std::vector<UserScheme> only_bad(files.begin(), files.begin() + 1);
  SchemeInUse last = user;
  // Backwards from no position meets "bad" first, reports it and goes on to built-in 16. Without a
  // built-in scheme to stop at, a list of unreadable files would leave the step nowhere to land.
  EXPECT_EQ(last.step(builtins, true, only_bad), std::vector<std::string>{"bad"});
  EXPECT_EQ(last.builtin_number(), 16);
}

TEST_F(SchemesFolder, DisplayNames) {
  SchemeInUse scheme(1, false, builtin_scheme_block(builtins, 1));
  EXPECT_EQ(scheme.display_name(), "Beginner");
  // Marking a built-in scheme changed keeps its name and adds the star.
  scheme.mark_changed();
  EXPECT_EQ(scheme.display_name(), "Beginner *");
  EXPECT_EQ(SchemeInUse(4, false, {}).display_name(), "Intermediate");
  // Number 0 shows the same name as number 4.
  EXPECT_EQ(SchemeInUse(0, false, {}).display_name(), "Intermediate");
  EXPECT_EQ(SchemeInUse::from_file("Mine", {}).display_name(), "Mine");
  EXPECT_EQ(SchemeInUse(-1, false, {}).display_name(), "[ User defined ]");
  // The byte 0xFF can't occur in UTF-8, so this file name isn't shown and the text for a
  // user-defined scheme takes its place.
  EXPECT_EQ(SchemeInUse::from_file("bad\xff", {}).display_name(), "[ User defined ]");
}

TEST_F(SchemesFolder, EditsChangeWhatTheSchemeIs) {
  // A built-in scheme changed by the lobby keeps its number.
  SchemeInUse lobby(3, false, builtin_scheme_block(builtins, 3));
  const std::uint8_t before = lobby.option_byte(LobbyOption::wins);
  lobby.step_lobby_option(LobbyOption::wins, false, true);
  // The expected byte is worked out from the value before the edit, so the test doesn't depend on
  // what the fixture scheme holds there.
  EXPECT_EQ(lobby.option_byte(LobbyOption::wins), lobby_option_step(LobbyOption::wins, before, false, true));
  EXPECT_EQ(lobby.builtin_number(), 3);
  EXPECT_TRUE(lobby.changed());
  // refresh_builtin leaves a changed scheme alone.
  const SchemeBlock changed_block = lobby.block();
  // Passes empty built-in schemes on purpose: a refresh that ignored the changed flag would show
  // up as a different block.
  lobby.refresh_builtin(BuiltinSchemes{});
  EXPECT_EQ(lobby.block(), changed_block);

  // A rules edit makes it user-defined; the changed flag stays as it was.
  SchemeInUse file = SchemeInUse::from_file("Mine", plain_block(2));
  file.step_option(SchemeOption::turn_time, false, false);
  EXPECT_EQ(file.builtin_number(), -1);
  EXPECT_EQ(file.file_name(), std::nullopt);
  EXPECT_EQ(file.shown_name(), std::nullopt);
  EXPECT_FALSE(file.changed());
  EXPECT_EQ(file.display_name(), "[ User defined ]");

  SchemeInUse weapons(1, false, builtin_scheme_block(builtins, 1));
  const bool super_before = super_weapons_on(weapons.block());
  weapons.toggle_super_weapons();
  EXPECT_EQ(weapons.builtin_number(), -1);
  EXPECT_NE(super_weapons_on(weapons.block()), super_before);
  SchemeInUse stepped = SchemeInUse::from_file("Mine", plain_block(2));
  stepped.step_weapon_setting(0, 0, false, false);
  stepped.step_super_weapon_setting(0, 0, false, false);
  EXPECT_EQ(stepped.file_name(), std::nullopt);
  // The step goes forwards from a shown 0, so the super weapon's first setting becomes 1.
  EXPECT_EQ(stepped.block()[kSuperWeaponsAt], 1);
  // A scheme that lost its identity through an edit takes on a file name again, and both names
  // follow it.
  weapons.set_file_name("Saved");
  EXPECT_EQ(weapons.display_name(), "Saved");
  EXPECT_EQ(weapons.file_name(), "Saved");

  // mark_changed keeps the shown name only of a scheme already changed.
  SchemeInUse saved_changed(2, true, {});
  saved_changed.set_file_name("Kept");
  saved_changed.mark_changed();
  EXPECT_EQ(saved_changed.file_name(), std::nullopt);
  EXPECT_EQ(saved_changed.shown_name(), "Kept");
  SchemeInUse saved = SchemeInUse::from_file("Gone", {});
  saved.mark_changed();
  EXPECT_EQ(saved.shown_name(), std::nullopt);

  // An unchanged built-in scheme is reloaded from new built-in schemes.
  SchemeInUse fresh(5, false, {});
  fresh.refresh_builtin(builtins);
  EXPECT_EQ(fresh.block(), builtin_scheme_block(builtins, 5));

  SchemeBlock wins{};
  // As a signed byte 131 is -125, and a negative number of wins reads as 0.
  wins[24] = 131;
  EXPECT_EQ(scheme_wins(SchemeInUse(-1, false, wins)), 0);
}

// "{{", two digits and "}}" mark a built-in copy if the number belongs to one: 07 and 13 do, 14
// and 00 don't. A single digit, a letter among the digits or a wrong brace makes it an ordinary
// name.
TEST(SchemeFileNames, TypedNamesAndBuiltinCopies) {
  EXPECT_EQ(check_scheme_file_name("{{07}}a").error(), SchemeFileNameError::builtin_copy);
  EXPECT_EQ(check_scheme_file_name("{{07}}.wsc").error(), SchemeFileNameError::builtin_copy);
  EXPECT_EQ(check_scheme_file_name("{{14}}"), "{{14}}");
  // A built-in scheme's shown name, in any letter case, would list twice.
  EXPECT_EQ(check_scheme_file_name("Intermediate").error(), SchemeFileNameError::builtin_name);
  EXPECT_EQ(check_scheme_file_name("full wormage.wsc").error(), SchemeFileNameError::builtin_name);
  EXPECT_EQ(check_scheme_file_name("Intermediate 2"), "Intermediate 2");
  EXPECT_EQ(check_scheme_file_name("{{7}}"), "{{7}}");
  // Blanks at both ends go first, then the extension in any letter case, so the name is kept
  // without either.
  EXPECT_EQ(check_scheme_file_name("  Mine.WSC "), "Mine");
  EXPECT_EQ(check_scheme_file_name("   ").error(), SchemeFileNameError::empty);
  // The limit is 32 characters: 33 are refused and 32 pass.
  EXPECT_EQ(check_scheme_file_name(std::string(33, 'a')).error(), SchemeFileNameError::too_long);
  EXPECT_TRUE(check_scheme_file_name(std::string(32, 'a')).has_value());
  EXPECT_EQ(check_scheme_file_name("a<b").error(), SchemeFileNameError::bad_character);
  EXPECT_EQ(check_scheme_file_name("CON").error(), SchemeFileNameError::device_name);
  pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::windows_1252);
  // The result is kept and checked after the code page is back at UTF-8, because the setting
  // outlasts the call and would reach later tests.
  const auto refused = check_scheme_file_name("\xC4\x80");  // U+0100, not in Windows-1252
  pvr::filesystem::set_system_code_page(pvr::filesystem::CodePage::utf8);
  EXPECT_EQ(refused.error(), SchemeFileNameError::not_in_code_page);
  EXPECT_TRUE(is_builtin_scheme_file_name("{{13}}"));
  EXPECT_FALSE(is_builtin_scheme_file_name("{{00}} x"));
  EXPECT_FALSE(is_builtin_scheme_file_name("{{1a}} x"));
  EXPECT_FALSE(is_builtin_scheme_file_name("{(01}} x"));
}

}  // namespace
}  // namespace pvr::assets
