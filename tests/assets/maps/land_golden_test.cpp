/// @file land_golden_test.cpp Whole lands against stored pictures, and the
/// same land on every run and thread.
///
/// Each stored grown land (golden/<name>.land.z, zlib) holds the outline's
/// point count, the spawn places, then the rows of the land, the solid
/// mask, the land mask and the cell map. Each stored built land
/// (golden/<name>.lnd.z) is the land file the builder makes with the
/// synthetic golden_theme archive, bridges and objects included. Run with
/// PVR_UPDATE_GOLDEN=1 to write them anew after a change that is meant to
/// move pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "assets/maps/land_builder.h"
#include "support/land_phases.h"
#include "support/land_theme.h"
#include "support/temp_dir.h"
#include "support/zlib_bytes.h"
#include "utils/bytes.h"

namespace pvr::assets {
namespace {

using test::GrownLand;
using test::LandCase;

// Pairs a land's seeds and settings with the stem of its stored file, which golden_path turns into
// golden/<name>.land.z. The name is also the key StoredCasesCoverTheirPaths looks a case up by, so
// renaming a case means renaming its file and that lookup too.
struct GoldenCase {
  std::string name;
  LandCase land;
};

// Built once on the first call and then shared by reference. The order matters as well as the
// names: SameLandOnEveryRunAndThread takes cases 1 and 3 by index, so a case put in front of them
// changes which lands that test grows. A new case fails as missing until its file has been written
// with PVR_UPDATE_GOLDEN.
const std::vector<GoldenCase>& golden_cases() {
  static const std::vector<GoldenCase> cases{
      {"island0", {.seed = 1234, .object_seed = 99}},
      {"island1-older-grass", {.seed = -5, .object_seed = 7, .shape = 1, .logic_version = -2}},
      {"island3-water40", {.seed = 2024, .object_seed = 5, .shape = 3, .water_level = 40, .logic_version = 500,
                           .spawns = 24}},
      {"cavern0", {.seed = 777, .object_seed = 1, .cavern = 1}},
      {"cavern1-water60", {.seed = 4242, .object_seed = 3, .cavern = 1, .shape = 1, .water_level = 60,
                           .logic_version = -4}},
      {"island2-water70-carved", {.seed = 99, .shape = 2, .water_level = 70, .spawns = 32}},
      {"cavern3-water100", {.seed = 31337, .object_seed = 11, .cavern = 1, .shape = 3, .water_level = 100,
                            .spawns = 8}},
  };
  return cases;
}

// The theme is read once and shared by the tests here, also from two threads at a time. That works
// because a static local is initialised under the language's own guard and callers get a const
// reference.
const test::LandTheme& golden_theme() {
  static const test::LandTheme t = test::read_land_theme(test::land_theme_files());
  return t;
}

// Writes height times stride bytes, so bytes at a row's end that hold no pixel are stored and
// compared too. The cast comes before the product to keep the multiplication in size_t.
void append_rows(utils::ByteWriter& out, const ImgPicture& p) {
  const std::size_t size = static_cast<std::size_t>(p.height) * p.stride;
  out.bytes(std::as_bytes(std::span(p.pixels.data(), size)));
}

/// The stored form of a grown land, uncompressed.
utils::Bytes land_bytes(const GrownLand& grown) {
  const LandGenerator& g = grown.generator;
  utils::ByteWriter out;
  // The fields of varying length go first and the four pictures last. first_difference finds the
  // header's length by counting the pictures back from the end, so anything added to this form
  // belongs before the pictures.
  out.text("pvr-land 1\n");
  out.u32(grown.outline ? 1 : 0).u32(static_cast<std::uint32_t>(g.points.size()));
  // All ones stand for placed spawns, otherwise the error's own code is written. A land whose
  // spawn places are refused thus still has a stored form, and a change from one refusal to
  // another shows up as a difference.
  out.u32(grown.places ? 0xFFFFFFFFu : static_cast<std::uint32_t>(grown.places.error()));
  // An empty list to refer to when the places were refused, so the count below becomes 0 and no
  // pair follows. It has to outlive the reference bound on the next line.
  const std::vector<LandSpawn> none;
  const auto& places = grown.places ? *grown.places : none;
  out.u32(static_cast<std::uint32_t>(places.size()));
  for (const auto& p : places) out.i32(p.x).i32(p.y);
  // The order here must match the names and pictures arrays in first_difference, or a difference
  // is reported in the wrong picture.
  for (const ImgPicture* p : {&g.land, &g.solid_mask, &g.land_mask, &g.cells}) append_rows(out, *p);
  return out.take();
}

// Without PVR_SOURCE_DIR the path is relative to the working directory, so the tests then have to
// be started from the source root. The default extension is that of grown lands; built lands pass
// their own.
std::filesystem::path golden_path(const std::string& name, const char* extension = ".land.z") {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "tests/assets/maps/golden" / (name + extension);
}

/// The stored file's bytes, or none when it is missing.
std::optional<utils::Bytes> read_golden(const std::filesystem::path& path) {
  if (!std::filesystem::is_regular_file(path)) return std::nullopt;
  return test::read_file(path);
}

/// Where the stored and the grown land first differ, in words.
std::string first_difference(const utils::Bytes& want, const utils::Bytes& got, const GrownLand& grown) {
  // Finds the first unequal byte, then works out which part of the stored form it falls in. The
  // search is bounded by want alone, so got must be at least as long; the caller unpacks want
  // against the size of got.
  const LandGenerator& g = grown.generator;
  std::size_t i = 0;
  while (i < want.size() && want[i] == got[i]) ++i;
  // Taking the four picture sizes off the whole length leaves the length of the header, whatever
  // number of spawn places it holds.
  std::size_t start = got.size();
  for (const ImgPicture* p : {&g.cells, &g.land_mask, &g.solid_mask, &g.land}) start -= p->height * p->stride;
  if (i < start) return "the point count or the spawn places (byte " + std::to_string(i) + ")";
  const char* names[] = {"land", "solid mask", "land mask", "cell map"};
  const ImgPicture* pictures[] = {&g.land, &g.solid_mask, &g.land_mask, &g.cells};
  std::size_t offset = i - start;
  for (int k = 0; k < 4; ++k) {
    const std::size_t size = pictures[k]->height * pictures[k]->stride;
    if (offset < size) {
      // With a stride of 1920, offset 4000 is row 2, byte 160. The column is counted in bytes, not
      // pixels.
      const std::size_t row = offset / pictures[k]->stride;
      const std::size_t column = offset % pictures[k]->stride;
      return std::string(names[k]) + " row " + std::to_string(row) + " byte " + std::to_string(column);
    }
    // Makes the offset relative to the next picture. For equal buffers it has shrunk to 0 after
    // the fourth one and the loop ends without a return.
    offset -= size;
  }
  return "nothing";
}

TEST(LandGolden, LandsMatchTheStoredPictures) {
  // The variable's presence is what counts, so setting it to 0 or to an empty text also rewrites
  // the files.
  const bool update = std::getenv("PVR_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : golden_cases()) {
    const GrownLand grown = test::grow_land(c.land, golden_theme());
    const utils::Bytes raw = land_bytes(grown);
    const auto path = golden_path(c.name);
    if (update) {
      std::filesystem::create_directories(path.parent_path());
      const utils::Bytes packed = test::zlib_pack(raw);
      // The stream is a temporary, so the file is flushed and closed at the end of this statement.
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
      // An updating run compares nothing; a second run without the variable does the check.
      continue;
    }
    const auto packed = read_golden(path);
    // A missing file ends the whole test here, while a differing land further down is reported and
    // the loop goes on to the next case.
    ASSERT_TRUE(packed) << path << " is missing";
    const auto want = test::zlib_unpack(*packed, raw.size());
    ASSERT_TRUE(want) << c.name << ": the stored land doesn't unpack to " << raw.size() << " bytes";
    EXPECT_TRUE(*want == raw) << c.name << " differs first at " << first_difference(*want, raw, grown);
  }
}

TEST(LandGolden, StoredCasesCoverTheirPaths) {
  // The cases are chosen to reach these paths; a change of the golden_theme or of
  // the cases that loses one should be seen.
  const auto grown = [](const std::string& name) {
    for (const auto& c : golden_cases()) {
      if (c.name == name) return test::grow_land(c.land, golden_theme());
    }
    return GrownLand{};
  };
  const GrownLand island = grown("island0");
  ASSERT_TRUE(island.places);
  // The island0 case names no spawn count, so this number rests on the default of LandCase.
  EXPECT_EQ(island.places->size(), 18u);
  const GrownLand carved = grown("island2-water70-carved");
  ASSERT_TRUE(carved.places);
  EXPECT_GT(carved.places->size(), 0u);
  // The case asks for 32 places, yet no more than 18 may come back.
  EXPECT_LE(carved.places->size(), 18u);  // every one carved, up to the limit
  const GrownLand flooded = grown("cavern3-water100");
  ASSERT_TRUE(flooded.places);
  // Placing succeeds and gives an empty list, which land_bytes stores differently from a refusal.
  EXPECT_TRUE(flooded.places->empty());
}

TEST(LandDeterminism, SameLandOnEveryRunAndThread) {
  // Case 1 is an island with a logic version of -2 and case 3 is a cavern, so both kinds of land
  // are grown repeatedly.
  for (const std::size_t index : {std::size_t{1}, std::size_t{3}}) {
    const LandCase& c = golden_cases()[index].land;
    const utils::Bytes first = land_bytes(test::grow_land(c, golden_theme()));
    const utils::Bytes second = land_bytes(test::grow_land(c, golden_theme()));
    utils::Bytes a;
    utils::Bytes b;
    std::thread one([&] { a = land_bytes(test::grow_land(c, golden_theme())); });
    std::thread two([&] { b = land_bytes(test::grow_land(c, golden_theme())); });
    // Each thread writes a buffer of its own, and both are joined before the buffers are read, so
    // the comparisons below don't race with them.
    one.join();
    two.join();
    EXPECT_TRUE(first == second);
    EXPECT_TRUE(first == a);
    EXPECT_TRUE(first == b);
  }
}

struct BuiltCase {
  std::string name;
  LandParams params;
};

// Gives the settings the built cases share; a case changes what differs afterwards. The four
// numbers have the same type, so a swapped pair compiles: the seeds come first, then the objects'
// share, then the bridges'.
LandParams built(std::int32_t seed, std::int32_t object_seed, std::int32_t objects, std::int32_t bridges) {
  LandParams p;
  p.theme_path = "data\\Level\\Test";
  p.water_path = "data\\water\\blue";
  p.logic_version = -1;
  p.seed = seed;
  p.object_seed = object_seed;
  p.objects_percent = objects;
  p.bridges_percent = bridges;
  p.spawn_places = 18;
  return p;
}

// A lambda fills the list because several cases start from built and then set single fields. Each
// name is the stem of a .lnd.z file, and changing any value here asks for that file to be written
// anew.
const std::vector<BuiltCase>& built_cases() {
  static const std::vector<BuiltCase> cases = [] {
    std::vector<BuiltCase> c;
    c.push_back({"built-island0", built(1234, 99, 100, 100)});
    LandParams shaped = built(2024, 5, 50, 25);
    shaped.shape = 3;
    shaped.water_level = 20;
    shaped.spawn_places = 24;
    c.push_back({"built-island3-water20", shaped});
    LandParams cave = built(4242, 3, 75, 60);
    cave.cavern = 1;
    cave.shape = 1;
    cave.water_level = 40;
    cave.logic_version = -4;
    c.push_back({"built-cavern1-water40", cave});
    LandParams bridged = built(2007, 2, 60, 100);
    bridged.shape = 1;
    c.push_back({"built-island1-bridges", bridged});
    // The parameters come from random_level, so a change in how it draws a level alters this land
    // even when build_land stays the same.
    c.push_back({"built-random7", random_level({7, 43}, "data").params});
    return c;
  }();
  return cases;
}

const DirArchive& theme_archive() {
  static const DirArchive archive = [] {
    auto a = read_dir_archive(test::land_theme_archive(test::land_theme_files()));
    EXPECT_TRUE(a);
    // The archive is part of the local result, so a plain return of it would copy; the move hands
    // its contents over to the static.
    return std::move(*a);
  }();
  return archive;
}

TEST(LandGolden, BuiltLandsMatchTheStoredFiles) {
  const bool update = std::getenv("PVR_UPDATE_GOLDEN") != nullptr;
  for (const auto& c : built_cases()) {
    const auto land = build_land(c.params, theme_archive());
    ASSERT_TRUE(land) << c.name << ": " << land.error().detail;
    const auto path = golden_path(c.name, ".lnd.z");
    if (update) {
      const utils::Bytes packed = test::zlib_pack(*land);
      std::ofstream(path, std::ios::binary)
          .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
      continue;
    }
    const auto packed = read_golden(path);
    ASSERT_TRUE(packed) << path << " is missing";
    const auto want = test::zlib_unpack(*packed, land->size());
    ASSERT_TRUE(want) << c.name << ": the stored land doesn't unpack to " << land->size() << " bytes";
    // Walking to the first difference lets a failure print one byte offset instead of two whole
    // files. Equal files leave i at the full size, which is what the check below expects.
    std::size_t i = 0;
    while (i < want->size() && (*want)[i] == (*land)[i]) ++i;
    EXPECT_EQ(i, want->size()) << c.name << " differs first at byte " << i;
  }
}

}  // namespace
}  // namespace pvr::assets
