/// @file fixture_folder_test.cpp pvr-fixture-folder writes the stand-in game
/// folder, the same bytes on every run, and says how it is used.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <sys/wait.h>

#include "support/built_paths.h"
#include "support/temp_dir.h"

namespace {

// Runs the built tool through the shell and checks its exit codes, its printed text and the files
// it leaves. run_tool throws the output away and gives back the exit code alone; the tests that
// read the text open their own pipe with popen instead. Folders that the tool may fill are
// temporary and belong to one test.
int run_tool(const std::string& arguments) {
  const std::string command = std::string(pvr::test::built_path("PVR_FIXTURE_FOLDER_PROGRAM")) + " " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  // std::system gives a wait status, not an exit code, so the code has to be taken out of it. A
  // shell ended by a signal becomes -1, which matches no code expected here.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(FixtureFolder, WritesTheSameFolderEveryTime) {
  const pvr::test::TempDir first;
  const pvr::test::TempDir second;
  ASSERT_EQ(run_tool(first.path().string()), 0);
  ASSERT_EQ(run_tool(second.path().string()), 0);
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(first.path())) {
    if (!entry.is_regular_file()) continue;
    ++files;
    const auto relative = std::filesystem::relative(entry.path(), first.path());
    EXPECT_EQ(pvr::test::read_file(entry.path()), pvr::test::read_file(second.path() / relative)) << relative;
  }
  // A tool that wrote nothing would pass the loop above with no file compared, so the count needs
  // a floor.
  EXPECT_GT(files, 100u);
  for (const char* path : {"WA.exe", "Data/Gfx/Gfx.dir", "Data/Gfx/Gfx0.dir", "Data/Gfx/Water.dir",
                           "Data/Level/Art/Level.dir", "Data/Custom/Snow/Level.dir", "Data/Image/Tech.img",
                           "Data/Gfx/FontExt/std2.fex", "User/Teams/WG.WGT", "STAND-IN DATA.txt"})
    EXPECT_TRUE(std::filesystem::is_regular_file(first.path() / path)) << path;
}

TEST(FixtureFolder, AsksForItsFolder) {
  EXPECT_EQ(run_tool(""), 2);
  EXPECT_EQ(run_tool("--fonts"), 2);
  EXPECT_EQ(run_tool("one two"), 2);
}

TEST(FixtureFolder, HelpPrintsItsUsageAndWritesNothing) {
  const pvr::test::TempDir dir;
  // The tool runs inside the empty temporary folder, so a folder made by taking --help as a
  // relative path would show up there.
  const std::string command = "cd '" + dir.path().string() + "' && " +
                              std::string(pvr::test::built_path("PVR_FIXTURE_FOLDER_PROGRAM")) + " --help";
  FILE* pipe = popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  EXPECT_EQ(pclose(pipe), 0);
  EXPECT_NE(output.find("usage: pvr-fixture-folder"), std::string::npos) << output;
  EXPECT_TRUE(std::filesystem::is_empty(dir.path())) << "no folder called --help";
}

TEST(FixtureFolder, NamesFontsThatAreMissingOrDontOpen) {
  const pvr::test::TempDir dir;
  // The file has the right name but not a font's content, which gets past the missing case to the
  // one that doesn't open.
  dir.write_text("damaged/Nunito-Bold.ttf", "not a font");
  struct Case {
    std::filesystem::path fonts;
    std::string told;
  };
  for (const Case& c : {Case{"/nonexistent-fonts", "/nonexistent-fonts/Nunito-Bold.ttf is missing"},
                        Case{dir.path() / "damaged", (dir.path() / "damaged" / "Nunito-Bold.ttf").string() +
                                                         " isn't a font that opens"}}) {
    // popen reads standard output only, so the error stream is joined to it.
    const std::string command = std::string(pvr::test::built_path("PVR_FIXTURE_FOLDER_PROGRAM")) + " --fonts '" +
                                c.fonts.string() + "' '" + (dir.path() / "game").string() + "' 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
    const int status = pclose(pipe);
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 1) << output;
    EXPECT_EQ(output, "pvr-fixture-folder: " + c.told + "\n");
    EXPECT_FALSE(std::filesystem::exists(dir.path() / "game"));
  }
}

}  // namespace
