#include "startup/game_folder_checks.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

using pvr::test::TempDir;

TEST(IsGameFolder, FindsTheArchiveWhateverItsLetterCase) {
  TempDir lower, upper, folder_in_place, empty;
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

TEST(FirstSteamGameFolder, TakesTheFirstLibraryThatHoldsTheArchive) {
  TempDir dir;
  const auto steam = dir.path() / "Steam";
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
