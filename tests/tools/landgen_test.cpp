/// @file landgen_test.cpp pvr-landgen's --save-map with a land file's
/// picture: saved as a picture map in a game folder, read back, kept from
/// being replaced unless asked, and a file without a picture refused.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/saved_map_writer.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

using pvr::test::ToolRun;

ToolRun run_landgen(const std::string& arguments) { return pvr::test::run_tool(pvr::test::built_path("PVR_LANDGEN_PROGRAM"), arguments); }

TEST(LandgenSaveMap, SavesALandFilesPictureAndReadsItBack) {
  const pvr::test::TempDir dir;
  dir.make_folder("User/SavedLevels");
  pvr::test::SavedLandFixture land;
  land.packed_magic = true;
  land.width = 640;
  land.height = 64;
  land.colours = {{10, 20, 30}, {40, 50, 60}, {70, 80, 90}};
  for (std::uint32_t i = 0; i < land.width * land.height; ++i) land.pixels.push_back(static_cast<std::uint8_t>(i / 640 % 4));
  const auto land_path = dir.write("land.dat", pvr::test::write_saved_land(land));
  const std::string arguments =
      "--save-map Hills --game-folder " + dir.path().string() + " --land " + land_path.string();

  const ToolRun saved = run_landgen(arguments);
  EXPECT_EQ(saved.exit_code, 0) << saved.output;
  EXPECT_NE(saved.output.find("Hills.PNG saved and read back"), std::string::npos) << saved.output;
  EXPECT_NE(saved.output.find("picture 640 x 64 of 4 colours\n"), std::string::npos) << saved.output;
  const auto file = dir.path() / "User/SavedLevels/Hills.PNG";
  ASSERT_TRUE(std::filesystem::exists(file));
  const auto first = pvr::test::read_file(file);

  // The name is taken: kept without --replace, written again with it.
  const ToolRun kept = run_landgen(arguments);
  EXPECT_EQ(kept.exit_code, 1) << kept.output;
  EXPECT_EQ(pvr::test::read_file(file), first);
  const ToolRun replaced = run_landgen(arguments + " --replace");
  EXPECT_EQ(replaced.exit_code, 0) << replaced.output;
  EXPECT_EQ(pvr::test::read_file(file), first);

  const auto broken = dir.write("broken.dat", pvr::utils::Bytes(40, std::byte{0}));
  const ToolRun refused =
      run_landgen("--save-map Other --game-folder " + dir.path().string() + " --land " + broken.string());
  EXPECT_EQ(refused.exit_code, 1);
  EXPECT_EQ(refused.output, "pvr-landgen: the land file has no picture (code 0)\n");
  EXPECT_FALSE(std::filesystem::exists(dir.path() / "User/SavedLevels/Other.PNG"));
}

}  // namespace
