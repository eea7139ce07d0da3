/// @file usage_test.cpp The tools a user runs print their usage with --help
/// and exit 0; a usage error prints the usage line and exits 2; a font that
/// doesn't load makes pvr-rml-render fail without writing its picture.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

using pvr::test::run_tool;

struct ToolCase {
  const char* program;  ///< the environment variable naming it
  std::string usage;    ///< the start of its usage line
  std::vector<std::string> wrong;  ///< argument lists that are usage errors
};

TEST(ToolUsage, HelpPrintsTheUsageAndAUsageErrorExitsTwoWithIt) {
  const std::vector<ToolCase> tools{
      {"PVR_REPLAY_PROGRAM", "usage: pvr-replay FILE.WAgame --game-dir DIR",
       {"", "--nothing", "round.WAgame", "round.WAgame --game-dir", "round.WAgame --game-dir g --every x",
        "round.WAgame --game-dir g --frames f --every 0"}},
      {"PVR_WAGAME_DUMP_PROGRAM", "usage: pvr-wagame-dump FILE", {"", "--nothing", "a.WAgame b.WAgame"}},
      {"PVR_LANDGEN_PROGRAM", "usage: pvr-landgen ", {"--nothing", "--seed x", "--build", "stray"}},
      {"PVR_RML_RENDER_PROGRAM", "usage: pvr-rml-render DOCUMENT OUTPUT.png", {"", "--nothing", "page.rml"}},
      {"PVR_ONLINE_SERVERS_PROGRAM", "usage: pvr-online-servers", {"--nothing", "stray"}},
  };
  for (const ToolCase& tool : tools) {
    const std::string program = pvr::test::built_path(tool.program);
    const auto help = run_tool(program, "--help");
    EXPECT_EQ(help.exit_code, 0) << program << "\n" << help.output;
    EXPECT_NE(help.output.find("sage:"), std::string::npos) << program << "\n" << help.output;
    for (const std::string& arguments : tool.wrong) {
      const auto run = run_tool(program, arguments);
      EXPECT_EQ(run.exit_code, 2) << program << " " << arguments << "\n" << run.output;
      EXPECT_NE(run.output.find(tool.usage), std::string::npos) << program << " " << arguments << "\n" << run.output;
    }
  }
}

TEST(ToolUsage, RmlRenderFailsWhenAFontDoesntLoad) {
  const pvr::test::TempDir dir;
  const auto document = dir.write_text("page.rml", "<rml><body><p>text</p></body></rml>");
  dir.make_folder("fonts");
  for (const char* name : {"Nunito-Bold.ttf", "LilitaOne-Regular.ttf", "JetBrainsMono-Bold.ttf"}) {
    dir.write_text(std::string("fonts/") + name, std::string(5000, 'x'));
  }
  const auto out = dir.path() / "page.png";
  const auto run = run_tool(pvr::test::built_path("PVR_RML_RENDER_PROGRAM"),
                            document.string() + " " + out.string() + " --fonts " + (dir.path() / "fonts").string());
  EXPECT_EQ(run.exit_code, 1) << run.output;
  EXPECT_NE(run.output.find("don't load"), std::string::npos) << run.output;
  EXPECT_FALSE(std::filesystem::exists(out));
}

}  // namespace
