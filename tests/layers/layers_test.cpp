/// @file layers_test.cpp src/'s includes follow the libraries' declared
/// dependencies, and those follow the layer order of cmake/layers.txt.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "layers/layer_check.h"
#include "support/built_paths.h"

namespace {

namespace fs = std::filesystem;
using pvr::tests::BuildUnit;
using pvr::tests::check_layers;
using pvr::tests::LayerTable;
using Files = std::map<std::string, std::vector<std::string>>;

// Tests the layer check first on a small made-up tree, then on the project's own. The small tree's
// units, files and table agree with each other, so a case changes one thing and compares the whole
// problem list, which also catches unwanted extra reports. The parsers get short texts of their
// own. The last test reads the real library list, table and sources from disk, passes them through
// the same functions and turns each problem into a failure.
std::string read_text(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  // A file that can't be opened gives an empty text here, not an error.
  text << in.rdbuf();
  return text.str();
}

// A small tree: utils at the bottom, assets above it, sim above assets.
const char* const kTable = R"(
utils          # helpers
assets/pictures assets/maps
sim/core
allow assets/maps -> sim/core   # the one sanctioned upward use
)";

// The tests change units by index, so the order matters: 0 is utils, 1 pictures, 2 maps, 3
// sim/core. Maps sits on layer 1 and depends on sim/core on layer 2, which passes only through the
// allow line. Empty source lists leave ownership to the folders.
std::vector<BuildUnit> small_units() {
  return {{"pvr_utils", false, "src/utils", {}, {"src/utils/bytes.cpp"}},
          {"pvr_assets_pictures", false, "src/assets/pictures", {"pvr_utils"}, {}},
          {"pvr_assets_maps", false, "src/assets/maps", {"pvr_assets_pictures", "pvr_sim_core"}, {}},
          {"pvr_sim_core", false, "src/sim/core", {"pvr_utils"}, {}}};
}

// Covers the ways an include may resolve: "utils/bytes.h" below src/, "land.h" beside land.cpp,
// and "<vector>" as a system header that is ignored. Each include across libraries matches a
// direct dependency in small_units.
Files small_files() {
  return {{"src/utils/bytes.h", {}},
          {"src/utils/bytes.cpp", {"utils/bytes.h", "<vector>"}},
          {"src/assets/pictures/img.h", {"utils/bytes.h"}},
          {"src/assets/maps/land.cpp", {"assets/pictures/img.h", "sim/core/fixed_math.h", "land.h"}},
          {"src/assets/maps/land.h", {}},
          {"src/sim/core/fixed_math.h", {"utils/bytes.h"}}};
}

// Uses the fixed table, so a test that needs other layers must call check_layers itself.
std::vector<std::string> check(const std::vector<BuildUnit>& units, const Files& files) {
  const auto table = pvr::tests::parse_layer_table(kTable);
  EXPECT_TRUE(table.has_value());
  return check_layers(units, *table, files);
}

TEST(LayerCheck, AcceptsATreeThatFollowsItsDeclarations) { EXPECT_EQ(check(small_units(), small_files()), std::vector<std::string>{}); }

// Each case breaks the small tree in one way and names the one problem.
TEST(LayerCheck, NamesEachFault) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, since the lambdas capture nothing and work only on the
    // copies passed in.
    void (*change)(std::vector<BuildUnit>&, Files&);
    const char* problem;
  };
  const Case cases[] = {
      {"an include of a library not declared",
       [](auto&, Files& files) { files["src/assets/pictures/img.cpp"] = {"sim/core/fixed_math.h"}; },
       "pvr_assets_pictures includes \"sim/core/fixed_math.h\" of pvr_sim_core without declaring it "
       "(src/assets/pictures/img.cpp)"},
      {"an angle-bracketed include of a library not declared",
       [](auto&, Files& files) { files["src/utils/bytes.cpp"] = {"<assets/pictures/img.h>"}; },
       "pvr_utils includes <assets/pictures/img.h> of pvr_assets_pictures without declaring it (src/utils/bytes.cpp)"},
      {"an include reached only through a declared library",
       [](auto&, Files& files) { files["src/assets/maps/land.h"] = {"utils/bytes.h"}; },
       "pvr_assets_maps includes \"utils/bytes.h\" of pvr_utils without declaring it (src/assets/maps/land.h)"},
      {"a dependency up the layers",
       [](std::vector<BuildUnit>& units, auto&) { units[1].deps.push_back("pvr_sim_core"); },
       "pvr_assets_pictures depends on pvr_sim_core, which sits on a higher layer (sim/core above assets/pictures)"},
      {"an allowed pair no library uses",
       [](std::vector<BuildUnit>& units, Files& files) {
         // The dependency and the include must go together: dropping the dependency alone would
         // add an undeclared include to the expected unused pair.
         units[2].deps = {"pvr_assets_pictures"};
         files["src/assets/maps/land.cpp"] = {"assets/pictures/img.h"};
       },
       "cmake/layers.txt allows assets/maps -> sim/core, which no library declares upward"},
      {"a header that isn't there",
       [](auto&, Files& files) { files["src/utils/bytes.cpp"] = {"utils/gone.h"}; },
       "src/utils/bytes.cpp includes \"utils/gone.h\", which is no file of src/"},
      {"a library outside every layer",
       [](std::vector<BuildUnit>& units, auto&) { units.push_back({"pvr_audio", false, "src/audio", {}, {}}); },
       "pvr_audio (src/audio) has no layer in cmake/layers.txt"},
      {"a file of no library",
       [](auto&, Files& files) { files["src/loose.h"] = {}; }, "src/loose.h belongs to no library"},
  };
  for (const auto& c : cases) {
    // Fresh copies for each case keep one change from leaking into the next.
    auto units = small_units();
    auto files = small_files();
    c.change(units, files);
    // Comparing the full list means that a second problem fails the case just as a missing one
    // does.
    EXPECT_EQ(check(units, files), std::vector<std::string>{c.problem}) << c.what;
  }
}

// Both cycles stay within one layer, so the order check is silent and only the walk can find them.
TEST(LayerCheck, NamesACycleWithinOneLayer) {
  auto units = small_units();
  // The shortest cycle: utils is already on the path when its own dependency is looked at.
  units[0].deps.push_back("pvr_utils");
  EXPECT_EQ(check(units, small_files()),
            std::vector<std::string>{"the dependencies form a cycle: pvr_utils -> pvr_utils"});
  units = small_units();
  // Maps already depends on pictures, so this closes the loop. Units are walked in name order, so
  // pvr_assets_maps is the root and comes first in the message.
  units[1].deps.push_back("pvr_assets_maps");
  EXPECT_EQ(check(units, small_files()),
            std::vector<std::string>{
                "the dependencies form a cycle: pvr_assets_maps -> pvr_assets_pictures -> pvr_assets_maps"});
}

// A program owns only the sources it lists; the headers of its folder
// belong to the folder's library, and the program must declare it.
TEST(LayerCheck, AProgramOwnsOnlyItsSources) {
  auto units = small_units();
  // The program shares src/utils with the library and so has a layer, but main.cpp goes to it by
  // the source list while bytes.h goes to pvr_utils by folder.
  units.push_back({"tool", true, "src/utils", {}, {"src/utils/main.cpp"}});
  auto files = small_files();
  files["src/utils/main.cpp"] = {"utils/bytes.h"};
  EXPECT_EQ(check(units, files), std::vector<std::string>{"tool includes \"utils/bytes.h\" of pvr_utils without "
                                                          "declaring it (src/utils/main.cpp)"});
}

// Angle-bracketed names keep their brackets, so that the check can tell
// them from quoted ones.
TEST(LayerCheck, ReadsQuotedAndAngledIncludes) {
  // Covers spaces before and after '#', a trailing comment, no space before the name, and a
  // commented-out include that must not appear.
  EXPECT_EQ(pvr::tests::project_includes("#include <vector>\n  #  include \"a/b.h\"  // why\n"
                                         "// #include \"c.h\" in a comment\n#include\"d.h\"\n#include<game/match.h>\n"),
            (std::vector<std::string>{"<vector>", "a/b.h", "d.h", "<game/match.h>"}));
}

// A layer naming a directory that isn't there: the project's table once
// listed layers of libraries never made.
TEST(LayerCheck, NamesALayerWithNoFolder) {
  // The extra name shares the middle line, so the other directories keep their layer numbers and
  // only the missing folder is reported.
  const auto table = pvr::tests::parse_layer_table("utils\nassets/pictures assets/maps gpu\nsim/core\n"
                                                   "allow assets/maps -> sim/core\n");
  ASSERT_TRUE(table.has_value());
  EXPECT_EQ(check_layers(small_units(), *table, small_files()),
            std::vector<std::string>{"cmake/layers.txt names gpu, which is no folder of src/"});
}

TEST(LayerCheck, RefusesATableThatGivesADirectoryTwoLayers) {
  EXPECT_FALSE(pvr::tests::parse_layer_table("utils\nassets utils\n").has_value());
  // This allow line has three words where four are needed, the third being "->", so the parser
  // refuses it.
  EXPECT_FALSE(pvr::tests::parse_layer_table("utils\nallow utils sim\n").has_value());
}

// The real tree: every file of src/, the build's own list of libraries and
// cmake/layers.txt.
TEST(Layers, SourceTreeFollowsItsDeclarations) {
  const char* source_dir = std::getenv("PVR_SOURCE_DIR");
  ASSERT_NE(source_dir, nullptr) << "PVR_SOURCE_DIR names the project's folder";
  const fs::path root = source_dir;
  // The error is checked before the list is used, but an unreadable file parses as an empty list;
  // the size check further down catches that.
  const auto units = pvr::tests::parse_build_units(read_text(pvr::test::built_path("PVR_LIBRARY_LIST")));
  ASSERT_TRUE(units.has_value()) << units.error();
  const auto table = pvr::tests::parse_layer_table(read_text(root / "cmake/layers.txt"));
  ASSERT_TRUE(table.has_value()) << table.error();

  Files files;
  for (const auto& entry : fs::recursive_directory_iterator(root / "src")) {
    // The C++ sources and headers, and the templates the build makes sources of.
    const auto extension = entry.path().extension();
    if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp" && extension != ".in")) continue;
    // The key must look like "src/gpu/shaders.h", relative and with forward slashes, because the
    // checker matches paths as text against that prefix.
    files[fs::relative(entry.path(), root).generic_string()] = pvr::tests::project_includes(read_text(entry.path()));
  }
  // The list and the tree are the ones expected, not empty by mistake.
  ASSERT_GT(units->size(), 10U);
  ASSERT_TRUE(files.contains("src/assets/maps/land_file.h"));

  // A failure for each problem shows the whole set in one run instead of stopping at the first.
  for (const auto& problem : check_layers(*units, *table, files)) ADD_FAILURE() << problem;
}

}  // namespace
