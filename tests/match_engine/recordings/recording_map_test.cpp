/// @file recording_map_test.cpp The map block read in every form, written
/// back, and turned into a map descriptor.
#include "match_engine/recordings/recording_map.h"

#include <gtest/gtest.h>

#include "assets/maps/files/map_file.h"

namespace pvr::match_engine {
namespace {

using pvr::sim::setup::RecordingMap;
using pvr::utils::Bytes;
using pvr::utils::make_bytes;

// Kind and seed take four bytes each, so rest begins at byte 8.
Bytes block(std::int32_t kind, std::int32_t seed, Bytes rest = {}) {
  pvr::utils::ByteWriter out;
  out.i32(kind).i32(seed).bytes(rest);
  return out.take();
}

// The lengths lie right at the limits: a -3 block of 8 + 3 bytes is one short of its number, and a
// name may have 32 bytes but not 33. A positive kind is taken as a map file and needs no seed, so
// four bytes are enough. Reading keeps the NULs after a name and ignores bytes past a number.
TEST(RecordingMap, ReadsEachFormOrRefusesItWithItsText) {
  struct Case {
    const char* what;
    Bytes block;
    std::expected<RecordingMap, SetupError> map;
  };
  Bytes tech_nuls = make_bytes({'T', 'e', 'c', 'h', 0, 0, 0});
  const std::vector<Case> cases = {
      {"3 bytes", make_bytes({1, 2, 3}), std::unexpected(kShorterThanKind)},
      {"kind -1 without its seed", make_bytes({0xFF, 0xFF, 0xFF, 0xFF}), std::unexpected(kShorterThanSeed)},
      {"kind -1", block(-1, 77), RecordingMap{-1, 77, 0, {}}},
      {"kind -2 with 32 name bytes", block(-2, 5, Bytes(32, std::byte{'a'})),
       RecordingMap{-2, 5, 0, Bytes(32, std::byte{'a'})}},
      {"kind -2 with 33 name bytes", block(-2, 5, Bytes(33, std::byte{'a'})), std::unexpected(kNameTooLong)},
      {"kind -2 with NULs after the name", block(-2, 5, tech_nuls), RecordingMap{-2, 5, 0, tech_nuls}},
      {"kind -2 without a name", block(-2, 5), RecordingMap{-2, 5, 0, {}}},
      {"kind -3 of 11 bytes", block(-3, 5, make_bytes({9, 0, 0})), std::unexpected(kShorterThanNumber)},
      {"kind -4 with bytes past its number", block(-4, 5, make_bytes({9, 0, 0, 0, 1, 2})), RecordingMap{-4, 5, 9, {}}},
      {"kind 0", block(0, 5, make_bytes({1, 2})), RecordingMap{0, 5, 0, {}}},
      {"kind -5", block(-5, 5), RecordingMap{-5, 5, 0, {}}},
      {"a map file", make_bytes({2, 0, 0, 0}), RecordingMap{2, 0, 0, {}}},
  };
  // Comparing whole expected values checks the refusal or every field of the map at once. EXPECT
  // lets the remaining cases run after a failure.
  for (const Case& c : cases) EXPECT_EQ(read_recording_map(c.block), c.map) << c.what;
}

// Numbers are written low byte first in two's complement, so -2 becomes FE FF FF FF.
TEST(RecordingMap, WritesTheBlockOfEachKind) {
  EXPECT_EQ(recording_map_bytes({-2, 7, 0, make_bytes({'J', 'u', 'n', 'k'})}),
            make_bytes({0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0, 0x4A, 0x75, 0x6E, 0x6B}));
  EXPECT_EQ(recording_map_bytes({-3, 0, 5, {}}), make_bytes({0xFD, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 5, 0, 0, 0}));
  EXPECT_EQ(recording_map_bytes({-1, -2, 0, {}}), make_bytes({0xFF, 0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0xFF, 0xFF}));
  // A name read with its NULs is written up to the first.
  const auto tech = read_recording_map(block(-2, 1, make_bytes({'T', 'e', 'c', 'h', 0, 0, 0})));
  ASSERT_TRUE(tech.has_value());
  // Kind, seed and the four letters make 12 bytes, three fewer than were read. Writing a block
  // back therefore need not give the same bytes.
  EXPECT_EQ(recording_map_bytes(*tech).size(), 12u);
  EXPECT_EQ(read_recording_map(recording_map_bytes(*tech))->name, make_bytes({'T', 'e', 'c', 'h'}));
}

TEST(RecordingMap, GivesTheDescriptorOfEachForm) {
  // Four bytes hold the kind -1 and no seed. read_recording_map refuses this block as shorter than
  // its seed, but the descriptor must be a random map of zeros.
  const auto random = read_map_descriptor(make_bytes({0xFF, 0xFF, 0xFF, 0xFF}));
  ASSERT_TRUE(random.has_value());
  EXPECT_EQ(std::get<pvr::game::RandomMap>(*random), (pvr::game::RandomMap{0, 0}));

  // The library name ends at the first NUL, so the x behind it is lost. The block's seed 3 doesn't
  // appear in the expected descriptor.
  const auto library = read_map_descriptor(block(-2, 3, make_bytes({'T', 'e', 'c', 'h', 0, 'x'})));
  ASSERT_TRUE(library.has_value());
  EXPECT_EQ(std::get<pvr::game::LibraryMap>(*library), (pvr::game::LibraryMap{"Tech", {}, 0}));

  pvr::assets::LevelInfo level;
  level.land_seed = 99;
  const auto seeded = read_map_descriptor(pvr::assets::write_seeded_map(level));
  ASSERT_TRUE(seeded.has_value());
  EXPECT_EQ(std::get<pvr::assets::MapFile>(*seeded).level, level);

  level.theme_code = 0x1C;  // index 29: no theme
  struct Case {
    const char* what;
    Bytes block;
    SetupError error;
  };
  // The descriptor is stricter than the reader above: kinds 0 and -5 are read there but refused
  // here. A -4 block of 11 bytes is refused as a mission map and not as too short, so the kind
  // must be judged before the number's length.
  const std::vector<Case> refused = {
      {"3 bytes", make_bytes({1, 2, 3}), kShorterThanKind},
      {"a seeded map file the reader refuses", pvr::assets::write_seeded_map(level), kReplayThemeRefused},
      {"kind -2 with 33 name bytes", block(-2, 5, Bytes(33, std::byte{'a'})), kNameTooLong},
      {"kind -3", block(-3, 0, make_bytes({1, 0, 0, 0})), kMissionMap},
      {"kind -4 of 11 bytes", block(-4, 0, make_bytes({1, 0, 0})), kMissionMap},
      {"kind 0", block(0, 0), kKindOutOfRange},
      {"kind -5", block(-5, 0), kKindOutOfRange},
  };
  for (const Case& c : refused) {
    const auto descriptor = read_map_descriptor(c.block);
    // Must stop the test on failure, since error() may be called only when there is no descriptor.
    ASSERT_FALSE(descriptor.has_value()) << c.what;
    EXPECT_EQ(descriptor.error(), c.error) << c.what;
  }
}

}  // namespace
}  // namespace pvr::match_engine
