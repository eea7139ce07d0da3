/*
 * Checks the way from Steam's text files to a game folder: the key-value parser first, then the
 * list of libraries read with it, the game's manifest in each library, and the root folders the
 * search starts from. The Steam tests build small folder trees in a temporary folder, so no
 * installed Steam is needed.
 */
#include "startup/steam.h"

#include <gtest/gtest.h>

#include "startup/key_values.h"
#include "support/temp_dir.h"

namespace pvr::startup {
namespace {

namespace fs = std::filesystem;
using pvr::test::TempDir;

TEST(KeyValues, ParsesBlocksValuesCommentsAndEscapes) {
  auto nodes = parse_key_values(
      "// comment\n\"AppState\"\n{\n\t\"appid\"\t\t\"217200\"\n\t\"name\" \"say \\\"hi\\\"\\n\\t\\\\\"\n"
      "\t\"empty\" {}\n}\n\"second\" \"x\" // no final line feed");
  ASSERT_TRUE(nodes) << nodes.error();
  ASSERT_EQ(nodes->size(), 2u);
  const auto& state = (*nodes)[0];
  EXPECT_EQ(state.key, "AppState");
  ASSERT_EQ(state.children.size(), 3u);
  EXPECT_EQ(state.children[1].value, "say \"hi\"\n\t\\");
  EXPECT_TRUE(state.children[2].children.empty());
  // Compares addresses: the search ignores case and returns a pointer into the parsed nodes, which
  // must outlive it.
  EXPECT_EQ(find_key(*nodes, "appstate"), &state);
  EXPECT_EQ(find_key(*nodes, "APPSTATE"), &state);
  EXPECT_EQ(find_key(*nodes, "missing"), nullptr);
  // Empty text is a success with no nodes, not an error.
  EXPECT_TRUE(parse_key_values("")->empty());
}

TEST(KeyValues, ErrorsNameTheirLine) {
  std::string deep;
  for (int i = 0; i < 64; ++i) deep += "\"k\" {\n";
  std::string ok_deep;
  for (int i = 0; i < 63; ++i) ok_deep += "\"k\" {";
  ok_deep += std::string(63, '}');
  EXPECT_TRUE(parse_key_values(ok_deep));
  const std::pair<std::string, std::string> cases[] = {
      {"\"a\" \"b\"\n[$WIN32]", "line 2: a key or a value isn't in quotes"},
      {"\"a\" \"b\"\n\n}", "line 3: a closing brace closes no block"},
      {deep, "line 64: the blocks nest too deep"},
      {"\"a\"\n\"b\\x\"", "line 2: a backslash starts no escape"},
      {"\"a\" \"b\n\nc", "line 3: a quote isn't closed"},
      {"\"a\" \"b\\", "line 1: a quote isn't closed"},
      {"\"a\" {\n\"b\" \"c\"\n", "line 3: a block has no closing brace"},
      {"\"a\"", "line 1: a key or a value isn't in quotes"},
  };
  for (const auto& [text, error] : cases) EXPECT_EQ(parse_key_values(text).error(), error) << text;
}

TEST(Steam, ListsLibrariesInBothFormsAndFindsTheGame) {
  TempDir dir;
  const auto steam = dir.path() / "Steam";
  const auto lib_a = dir.path() / "LibA";
  const auto lib_b = dir.path() / "LibB";
  // Library "0" is a block with a path and "1" is a plain string. "contentstatsid" has a string
  // too but names no library, and the empty "2" is skipped.
  dir.write_text("Steam/steamapps/libraryfolders.vdf",
                 "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\"" + lib_a.string() + "\"\n\t}\n\t\"1\"\t\"" +
                     lib_b.string() + "\"\n\t\"contentstatsid\"\t\"x\"\n\t\"2\"\t\"\"\n}\n");
  EXPECT_EQ(library_folders(steam), (std::vector<fs::path>{steam, lib_a, lib_b}));

  // The keys' case differs between the two manifests, and both must be found.
  dir.write_text("LibA/steamapps/appmanifest_217200.acf", "\"appstate\" { \"INSTALLDIR\" \"Game A\" }");
  dir.make_folder("LibA/steamapps/common/Game A");
  dir.write_text("LibB/steamapps/appmanifest_217200.acf", "\"AppState\" { \"installdir\" \"Game B\" }");
  dir.make_folder("LibB/steamapps/common/Game B");
  // A manifest whose folder is missing gives no candidate.
  dir.write_text("Steam/steamapps/appmanifest_217200.acf", "\"AppState\" { \"installdir\" \"Gone\" }");
  // The results follow the order of the libraries.
  EXPECT_EQ(find_game_folders({steam}, kSteamAppId),
            (std::vector<fs::path>{lib_a / "steamapps/common/Game A", lib_b / "steamapps/common/Game B"}));
  EXPECT_EQ(game_folder_in_library(lib_a, 1), std::nullopt);
}

TEST(Steam, AnUnreadableListLeavesJustTheSteamFolder) {
  TempDir dir;
  // The block is never closed, so parsing fails and the list falls back to the folder given, which
  // isn't checked for existence.
  dir.write_text("steamapps/libraryfolders.vdf", "\"libraryfolders\" {");
  EXPECT_EQ(library_folders(dir.path()), std::vector<fs::path>{dir.path()});
  EXPECT_EQ(library_folders(dir.path() / "none"), std::vector<fs::path>{dir.path() / "none"});
}

TEST(Steam, RootsAreTheExistingLinuxFolders) {
  TempDir dir;
  EXPECT_TRUE(steam_roots_from(dir.path().string(), "").empty());
  dir.make_folder(".local/share/Steam");
  EXPECT_EQ(steam_roots_from(dir.path().string(), ""), std::vector<fs::path>{dir.path() / ".local/share/Steam"});
  dir.make_folder(".steam/steam");
  dir.make_folder("xdg/Steam");
  // With a data folder given, its Steam folder takes the place of the one under .local/share,
  // which still exists here.
  EXPECT_EQ(steam_roots_from(dir.path().string(), (dir.path() / "xdg").string()),
            (std::vector<fs::path>{dir.path() / ".steam/steam", dir.path() / "xdg/Steam"}));
  EXPECT_TRUE(steam_roots_from("", "").empty());
}

}  // namespace
}  // namespace pvr::startup
