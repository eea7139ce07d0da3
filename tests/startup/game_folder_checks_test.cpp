/*
 * Checks how a game folder is recognised, found among Steam's libraries and described, using
 * temporary folders that hold just the files a case needs. check_game_folder gives flags, a count
 * of recordings and either the schemes or an error, and builtin_schemes_error_text turns that
 * error into the sentence the tests compare. File names on disk are given in mixed letter case on
 * purpose, since the lookups must find them all the same.
 */
#include "startup/game_folder_checks.h"

#include <gtest/gtest.h>

#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

using pvr::test::TempDir;

TEST(IsGameFolder, FindsTheArchiveWhateverItsLetterCase) {
  TempDir lower, upper, folder_in_place, empty;
  // Empty files are enough, because the check goes by the archive's path and not by its content.
  // It must be a file, though: folder_in_place has a folder under that very name and doesn't pass.
  lower.write_text("data/gfx/gfx.dir", "");
  upper.write_text("Data/Gfx/GFX.DIR", "");
  folder_in_place.make_folder("DATA/Gfx/Gfx.dir");
  EXPECT_TRUE(is_game_folder(lower.path()));
  EXPECT_TRUE(is_game_folder(upper.path()));
  EXPECT_FALSE(is_game_folder(folder_in_place.path()));
  EXPECT_FALSE(is_game_folder(empty.path()));
  EXPECT_FALSE(is_game_folder(""));
  EXPECT_TRUE(holds_file(upper.path(), "data/GFX/gfx.dir"));
}

TEST(CheckGameFolder, TheStandinFolderPassesAsAGameFolder) {
  TempDir dir;
  pvr::test::write_standin_folder(dir.path());
  EXPECT_TRUE(is_game_folder(dir.path()));
  const GameFolderCheck check = check_game_folder(dir.path());
  EXPECT_TRUE(check.has_exe);
  EXPECT_TRUE(check.has_archive);
  EXPECT_TRUE(check.schemes.has_value());
}

TEST(FirstSteamGameFolder, TakesTheFirstLibraryThatHoldsTheArchive) {
  TempDir dir;
  const auto steam = dir.path() / "Steam";
  // Each library gets a manifest whose installdir is "Game", so its candidate is
  // steamapps/common/Game. A has that folder without the archive and is passed over; B and C both
  // hold the archive, and B wins because it is listed first.
  dir.write_text("Steam/steamapps/libraryfolders.vdf",
                 "\"libraryfolders\" { \"1\" \"" + (dir.path() / "A").string() + "\" \"2\" \"" +
                     (dir.path() / "B").string() + "\" \"3\" \"" + (dir.path() / "C").string() + "\" }");
  for (auto library : {"A", "B", "C"}) {
    dir.write_text(std::string(library) + "/steamapps/appmanifest_217200.acf",
                   "\"AppState\" { \"installdir\" \"Game\" }");
    dir.make_folder(std::string(library) + "/steamapps/common/Game");
  }
  dir.write_text("B/steamapps/common/Game/DATA/Gfx/Gfx.dir", "");
  dir.write_text("C/steamapps/common/Game/DATA/Gfx/Gfx.dir", "");
  EXPECT_EQ(first_steam_game_folder({steam}), dir.path() / "B/steamapps/common/Game");
  EXPECT_EQ(first_steam_game_folder({}), std::nullopt);
}

}  // namespace
}  // namespace pvr::startup

#include "support/pe_writer.h"
#include "support/scheme_writer.h"

namespace pvr::startup {
namespace {

TEST(CheckGameFolder, ReportsWhatTheFolderHolds) {
  TempDir dir;
  dir.write_text("Data/Gfx/Gfx.dir", "");
  auto nothing = check_game_folder(dir.path());
  EXPECT_TRUE(nothing.has_archive);
  EXPECT_FALSE(nothing.has_exe);
  ASSERT_FALSE(nothing.schemes);
  EXPECT_EQ(builtin_schemes_error_text(nothing.schemes.error()),
            "The game folder has no WA.exe, which holds the game's built-in schemes.");

  const auto resources = pvr::test::builtin_scheme_resources();
  // The program is written as wa.EXE, so finding it also shows that its letter case doesn't
  // matter. Its bytes carry the scheme resources, which is what turns the schemes from an error
  // into a value.
  dir.write("wa.EXE", pvr::test::write_pe(resources).bytes);
  // Of these three files two count as recordings: the ending matches in either letter case, and
  // notes.txt is left out.
  dir.write_text("User/Games/2024-05-01 18.07.09 [Offline] A.WAgame", "");
  dir.write_text("User/Games/b.wagame", "");
  dir.write_text("User/Games/notes.txt", "");
  auto full = check_game_folder(dir.path());
  EXPECT_TRUE(full.has_exe);
  EXPECT_TRUE(full.schemes);
  EXPECT_EQ(full.recordings, 2u);

  // A WA.exe that is there but doesn't read (reading /proc/self/mem from its
  // start fails for root too) isn't missing: it doesn't read as a program.
  TempDir unreadable;
  std::filesystem::create_symlink("/proc/self/mem", unreadable.path() / "WA.exe");
  auto unread = check_game_folder(unreadable.path());
  EXPECT_TRUE(unread.has_exe);
  ASSERT_FALSE(unread.schemes);
  EXPECT_EQ(builtin_schemes_error_text(unread.schemes.error()),
            "The game folder's WA.exe doesn't read as a program, so its built-in schemes don't either.");

  // An empty path takes the same way through the checks: it holds nothing, counts 0 recordings and
  // reports the missing program, as a folder without WA.exe does.
  auto empty = check_game_folder("");
  EXPECT_FALSE(empty.has_exe || empty.has_archive);
  EXPECT_EQ(empty.recordings, 0u);
  ASSERT_FALSE(empty.schemes);
  EXPECT_EQ(empty.schemes.error().kind, pvr::assets::BuiltinSchemesErrorKind::no_wa_exe);
}

TEST(BuiltinSchemesErrorText, NamesWhatIsWrong) {
  using pvr::assets::BuiltinSchemesError;
  using pvr::assets::BuiltinSchemesErrorKind;
  // The values are the kind, a detail and the scheme's number. Only the number, 7, appears in the
  // sentence; the detail matters for lookup_failed alone in these cases.
  EXPECT_EQ(builtin_schemes_error_text(BuiltinSchemesError{BuiltinSchemesErrorKind::bad_scheme, 5, 7}),
            "Built-in scheme 7 in the game folder's WA.exe isn't one PELLIVAR reads: it needs Vizid Ezezaridev "
            "3.8.1's WA.exe.");
  const std::string none =
      "The game folder's WA.exe holds no built-in schemes: PELLIVAR needs Vizid Ezezaridev 3.8.1's WA.exe.";
  // Details 3 and 5 share the sentence about a program without schemes, while the details in the
  // loop below give the one about a program that doesn't read. A change to the lookup's numbering
  // has to be followed here.
  EXPECT_EQ(builtin_schemes_error_text(BuiltinSchemesError{BuiltinSchemesErrorKind::lookup_failed, 3, 0}), none);
  EXPECT_EQ(builtin_schemes_error_text(BuiltinSchemesError{BuiltinSchemesErrorKind::lookup_failed, 5, 0}), none);
  for (std::uint8_t detail : {0, 1, 2, 4, 6}) {
    EXPECT_EQ(builtin_schemes_error_text(BuiltinSchemesError{BuiltinSchemesErrorKind::lookup_failed, detail, 0}),
              "The game folder's WA.exe doesn't read as a program, so its built-in schemes don't either.");
  }
}

}  // namespace
}  // namespace pvr::startup
