/*
 * Checks how a settings record and a level become the starting state of a match, and how the
 * record is summed up in the settings bytes. A test usually takes a cleared record at a chosen
 * logic version, changes a few options, and has build_match copy record and level into a
 * BuiltMatch. init_world, or init_shuffle_bags alone, then finishes that object in place, so it
 * must come after the build. Results are read from the built state and from the match's own
 * settings, which initialising may also change. Many cases come in pairs around the logic version
 * at which a rule changes.
 */
#include "sim/setup/build_match.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

#include "assets/maps/land_file.h"
#include "sim/setup/make_match_request.h"
#include "sim/setup/restart_settings.h"
#include "sim/setup/version_flags.h"
#include "sim/setup/weapon_table.h"
#include "support/match_request_fixture.h"

namespace pvr::sim::setup {
namespace {

// Gives each option position a repeatable value, with zeros mixed in so that fields reduced to a 0
// or 1 mark are tried both ways. Position 457 gives 16920, whose remainder 103 is not a multiple
// of 3, so it holds the low byte, 24; position 459 gives remainder 177 and holds 0.
std::uint8_t option_pattern(std::size_t p) { return static_cast<std::uint8_t>((p * 37 + 11) % 251 % 3 == 0 ? 0 : p * 37 + 11); }

/// A full land: width x height, every pixel set.
Level full_level(std::int32_t width, std::int32_t height, std::int32_t water, std::int32_t bitmap_width = -1) {
  Level level;
  level.width = width;
  level.height = height;
  level.water_percent = water;
  // A negative bitmap_width means the level's own width. A wider bitmap leaves columns beyond the
  // level, which the tests use to see that they are not touched.
  level.land = empty_bitmap(bitmap_width < 0 ? width : bitmap_width, height);
  std::fill(level.land.bits.begin(), level.land.bits.end(), std::uint8_t{0xFF});
  return level;
}

bool land_at(const LandBitmap& b, std::int64_t x, std::int64_t y) {
  // The lowest bit of a byte is the leftmost of its eight pixels. A row past the bitmap throws
  // through at(), but a column past the row would read the next row's bits.
  return ((b.bits.at(static_cast<std::size_t>(y) * b.row_bytes + static_cast<std::size_t>(x) / 8) >> (x & 7)) & 1) != 0;
}

SettingsRecord request_at(std::int32_t logic) {
  SettingsRecord r = clear_request();
  r.block.options.set_logic_version(logic);
  return r;
}

BuiltMatch built_at(const SettingsRecord& r, const Level& level) {
  auto built = build_match(r, level, LevelShapes{}, {0, 1});
  EXPECT_TRUE(built.has_value());
  return *built;
}

TEST(SettingsSummary, FollowsTheTableByteForByte) {
  SettingsRecord r = request_at(0);
  for (std::size_t p = 4; p < kOptionAreaSize; ++p) r.block.options.set_u8(p, option_pattern(p));
  r.block.options.set_logic_version(0x01020304);
  // The fixed values must come after the pattern loop, which writes position 572 as well and would
  // otherwise replace the 5.
  r.block.options.set_i32(572, 5);
  r.block.options.set_extension_build(40);
  r.block.rules_301 = 9;
  r.block.team_count = 3;
  r.block.alliance_count = 2;
  r.block.first_alliance = 1;
  for (std::size_t i = 0; i < 6; ++i) r.block.alliance_rows[i].first_team = static_cast<std::uint8_t>(10 + i);
  for (std::size_t t = 0; t < 6; ++t) {
    RequestTeam& team = r.block.teams[t];
    // The team fields start from different tens, so a byte taken from the wrong field or the wrong
    // team shows up as a wrong number. The last team's player is -1, which must come out as 255.
    team.player = static_cast<std::int8_t>(t == 5 ? -1 : t);
    team.slot_alliance = static_cast<std::uint8_t>(20 + t);
    team.slot_flag = static_cast<std::uint8_t>(30 + t);
    team.alliance = static_cast<std::int8_t>(40 + t);
    team.worm_count = static_cast<std::uint8_t>(t + 1);
    for (std::size_t j = 0; j < 8; ++j) team.worms[j].spare = static_cast<std::uint8_t>(t * 8 + j);
  }
  r.block.local_record = {3, -1};
  r.block.takes_part = 4;
  r.block.session_flag = {7, 0};
  r.block.session_byte = 2;
  r.block.stream_version_a = 0x11223344;
  r.block.stream_version_b = 15;
  r.block.player_count = 5;
  for (std::size_t j = 0; j < 13; ++j) r.block.players[j].proposed_logic = static_cast<std::int32_t>(1000 + j);
  r.block.scheme_event_count = 0xABCD;
  r.block.scheme_setup_count = 0x1234;

  // Expected bytes written from the field list: {byte, position, width,
  // mark}.
  struct F {
    std::size_t at, position, width;
    bool mark;
  };
  // With a mark, the summary byte is 1 for any nonzero option: option 457 holds 24, so byte 7 is
  // 1, and option 459 holds 0, so byte 6 is 0. Without a mark, width bytes are copied as they are:
  // bytes 16 and 17 come from options 472 and 473.
  const std::vector<F> fields = {
      {6, 459, 1, 1},   {7, 457, 1, 1},   {8, 463, 1, 1},   {9, 464, 1, 1},   {10, 430, 1, 0},  {11, 466, 1, 1},
      {12, 483, 1, 1},  {13, 475, 1, 0},  {14, 467, 1, 1},  {15, 474, 1, 0},  {16, 472, 2, 0},  {18, 550, 1, 1},
      {19, 532, 1, 1},  {20, 568, 1, 1},  {21, 484, 1, 0},  {22, 485, 1, 0},  {23, 506, 1, 0},  {24, 508, 1, 1},
      {25, 505, 1, 0},  {28, 512, 4, 0},  {32, 516, 4, 0},  {36, 500, 1, 1},  {37, 569, 1, 0},  {40, 572, 4, 0},
      {44, 576, 4, 0},  {48, 580, 1, 1},  {52, 584, 4, 0},  {56, 588, 1, 1},  {57, 589, 1, 0},  {58, 590, 1, 1},
      {60, 592, 4, 0},  {64, 571, 1, 1},  {65, 598, 1, 1},  {66, 434, 2, 0},  {68, 436, 1, 0},  {69, 493, 1, 0},
      {70, 494, 1, 1},  {71, 495, 1, 0},  {72, 504, 1, 1},  {73, 597, 1, 1},  {74, 557, 1, 0},  {76, 8, 4, 0},
      {80, 13, 1, 1},   {81, 12, 1, 0},   {82, 507, 1, 1},  {83, 551, 1, 1},  {84, 486, 1, 1},  {85, 487, 1, 0},
      {86, 488, 1, 1},  {87, 503, 1, 1},  {88, 600, 1, 1},  {89, 601, 1, 1},  {198, 16, 2, 0},  {200, 18, 2, 0},
      {202, 442, 2, 0}, {204, 438, 1, 0}, {205, 437, 1, 0}, {206, 555, 1, 1}, {207, 462, 1, 1}, {208, 460, 1, 1},
      {209, 470, 1, 0}, {210, 429, 1, 0}, {211, 456, 1, 1}, {212, 490, 1, 1}, {213, 489, 1, 1}, {214, 461, 1, 1},
      {215, 502, 1, 1}, {216, 556, 1, 0}, {217, 492, 1, 0}, {220, 604, 4, 0}, {224, 564, 1, 1}, {225, 458, 1, 1},
      {226, 453, 1, 0}, {228, 454, 2, 0}, {232, 560, 4, 0}, {236, 567, 1, 0}, {237, 565, 1, 1}, {238, 496, 2, 0},
      {240, 596, 1, 0}, {241, 451, 1, 0}, {242, 452, 1, 1}, {243, 478, 1, 1}, {244, 552, 1, 1}, {245, 433, 1, 1},
      {246, 501, 1, 1}, {248, 536, 4, 0}, {252, 540, 4, 0}, {256, 544, 4, 0}, {260, 548, 1, 0}, {264, 520, 4, 0},
      {268, 524, 1, 1}, {269, 566, 1, 1}, {270, 469, 1, 1}, {272, 4, 2, 0},   {274, 6, 1, 1},   {275, 558, 1, 0},
      {276, 491, 1, 0},
  };
  // Starting from zeros also tests the gaps: bytes that no entry below writes, such as 26 and 27,
  // must stay 0 in the summary.
  std::array<std::uint8_t, MatchSettings::kSize> expected{};
  const auto& opt = r.block.options.bytes;
  const auto put = [&](std::size_t at, std::initializer_list<std::uint8_t> bytes) {
    std::copy(bytes.begin(), bytes.end(), expected.begin() + static_cast<std::ptrdiff_t>(at));
  };
  put(0, {0x04, 0x03, 0x02, 0x01});
  put(4, {1, 1});  // rules_301; position 572 set with build 40 (above 34)
  for (const F& f : fields) {
    if (f.mark) {
      expected[f.at] = opt[f.position] != 0;
    } else {
      std::copy_n(opt.begin() + static_cast<std::ptrdiff_t>(f.position), f.width, expected.begin() + static_cast<std::ptrdiff_t>(f.at));
    }
  }
  put(90, {3, 2, 1, 10, 11, 12, 13, 14, 15});
  for (std::size_t t = 0; t < 6; ++t) {
    // Each team takes 16 bytes from byte 100 on: five fields, three zeros, then one spare byte for
    // each of the eight worms. Team 5 therefore ends at byte 195, just before the single byte 196.
    const std::size_t at = 100 + 16 * t;
    put(at, {static_cast<std::uint8_t>(t == 5 ? 255 : t), static_cast<std::uint8_t>(20 + t),
             static_cast<std::uint8_t>(30 + t), static_cast<std::uint8_t>(40 + t), static_cast<std::uint8_t>(t + 1), 0,
             0, 0});
    for (std::size_t j = 0; j < 8; ++j) expected[at + 8 + j] = static_cast<std::uint8_t>(t * 8 + j);
  }
  put(196, {3});
  put(277, {1, 1, 1, 0x44, 0x33, 0x22, 0x11, 15, 0, 0, 0, 5, 255});
  for (std::size_t j = 0; j < 13; ++j) put(292 + 4 * j, {static_cast<std::uint8_t>((1000 + j) & 0xFF), static_cast<std::uint8_t>((1000 + j) >> 8), 0, 0});
  put(344, {0xCD, 0xAB, 0x34, 0x12});

  const MatchSettings s = summarise_settings(r.block);
  for (std::size_t n = 0; n < MatchSettings::kSize; ++n) EXPECT_EQ(s.bytes[n], expected[n]) << "byte " << n;

  // Byte 5 needs position 572 and a build outside 2 to 34.
  r.block.options.set_extension_build(34);
  EXPECT_EQ(summarise_settings(r.block).byte(5), 0);
  r.block.options.set_extension_build(0xFF);  // -1
  EXPECT_EQ(summarise_settings(r.block).byte(5), 1);
  // Build -1 gave 1 a moment ago, so the 0 now can only come from position 572.
  r.block.options.set_i32(572, 0);
  EXPECT_EQ(summarise_settings(r.block).byte(5), 0);
}

TEST(SettingsSummary, ACarriedBlockIsSummarisedAsSetUpDoes) {
  SettingsRecord r = request_at(350);
  for (std::size_t p = 4; p < kOptionAreaSize; ++p) r.block.options.set_u8(p, option_pattern(p));
  r.block.team_count = 2;
  r.block.stream_version_a = 19;
  // Three bytes more than a block are accepted and do not affect the summary, while one byte less
  // is refused with an error text.
  std::vector<std::byte> bytes(kSettingsBlockSize + 3);
  std::memcpy(bytes.data(), &r.block, kSettingsBlockSize);
  const auto summary = pvr::sim::settings_from_block(bytes);
  ASSERT_TRUE(summary.has_value());
  EXPECT_EQ(*summary, summarise_settings(r.block));
  EXPECT_EQ(summary->logic_version(), 350);

  bytes.resize(kSettingsBlockSize - 1);
  EXPECT_EQ(pvr::sim::settings_from_block(bytes).error(), "a settings block shorter than 56,320 bytes");
}

TEST(BuildMatch, RefusesLogicMinusTwo) {
  // This is not a lower bound on the logic: -3 is built and initialised in
  // WaterDeepLimitAndLandLimits.
  EXPECT_EQ(build_match(request_at(-2), full_level(8, 8, 0), LevelShapes{}, {}).error(), kLegacyObjectFailure);
}

TEST(BuildMatch, ClearsTheLandUnderWater) {
  struct Case {
    std::int32_t water, height;
    std::int32_t first_cleared;  ///< height when none
  };
  // The first cleared row is (100 - water) x height / 100, cut to a whole number: 33% of 7 rows
  // gives 469 / 100, so rows 4 to 6 go. At 150% the result would be negative and the whole land is
  // cleared, as at 100%.
  for (const Case& c : std::vector<Case>{{0, 10, 10}, {100, 10, 0}, {150, 10, 0}, {30, 10, 7}, {33, 7, 4}}) {
    const BuiltMatch built = built_at(request_at(500), full_level(16, c.height, c.water));
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < 16; ++x) {
        ASSERT_EQ(land_at(built.state.land_bitmap, x, y), y < c.first_cleared) << c.water << "% " << x << "," << y;
      }
    }
  }
  // A level of 13 columns in a wider bitmap keeps columns 13 on.
  const BuiltMatch narrow = built_at(request_at(500), full_level(13, 4, 100, 40));
  for (std::int32_t x = 0; x < 40; ++x) EXPECT_EQ(land_at(narrow.state.land_bitmap, x, 2), x >= 13) << x;
  EXPECT_EQ(narrow.state.border_lines, (std::array<std::uint32_t, 4>{0, 0, 13, 4}));
  EXPECT_TRUE(narrow.state.solid_bitmap.bits.empty());

  SettingsRecord solid = request_at(500);
  solid.block.options.set_u8(568, 1);  // settings byte 20
  const BuiltMatch kept = built_at(solid, full_level(16, 10, 30));
  // The solid copy equals the land after the water rows are gone, so it has to be taken after the
  // clearing; an earlier copy would still hold rows 7 to 9.
  EXPECT_EQ(kept.state.solid_bitmap, kept.state.land_bitmap);
}

TEST(BuildMatch, TakesShapesPlacesAndExtras) {
  Level level = full_level(16, 8, 0);
  level.border = 3;
  // The second {1, 2} is dropped as a duplicate, so the places begin (1, 2), (3, 4), (0, 5). With
  // 600 entries kept, the list ends at k = 597, and the later spawns are left out without an
  // error.
  level.spawns = {{1, 2}, {3, 4}, {1, 2}};
  for (int k = 0; k < 700; ++k) level.spawns.push_back({k, 5});
  LevelShapes shapes;
  shapes.sprite_timing[100] = 7;
  // Collision shape 1 is replaced whatever the level shapes hold: the mask given here must not
  // survive, whereas shape 4 is copied unchanged.
  shapes.collision[1] = ShapeMask{0, 4, 4, empty_bitmap(3, 3)};
  shapes.collision[4] = ShapeMask{0, 1, 2, empty_bitmap(5, 5)};
  shapes.cut[12] = ShapeMask{0, 8, 8, empty_bitmap(16, 16)};
  shapes.girder_images.resize(19);
  shapes.full_images.resize(32);
  SettingsRecord r = request_at(500);
  r.block.takes_part = 1;
  r.block.local_record = {0, 2};
  const auto built = build_match(r, level, shapes, {5, 6});
  ASSERT_TRUE(built.has_value());
  const MatchState& s = built->state;
  EXPECT_EQ(built->settings.local_record[0], 12);
  // Byte 196 follows the local record as the build changed it, not the request's 0, so the
  // settings bytes must agree with the changed record.
  EXPECT_EQ(s.settings.byte(196), 12);
  EXPECT_EQ(std::pair(s.replay_rules, s.announce_rules), (std::pair<std::uint8_t, std::uint8_t>(5, 6)));
  EXPECT_EQ(s.land.border, 1);
  EXPECT_EQ(std::tuple(s.land.width, s.land.height, s.land.water_percent), std::tuple(16, 8, 0));
  EXPECT_EQ(s.land.sprite_timing[100], 7);
  EXPECT_EQ(s.land.collision_shapes[1], (ShapeMask{1, 0, 0, {}}));
  EXPECT_EQ(s.land.collision_shapes[4], shapes.collision[4]);
  EXPECT_EQ(s.land.cut_shapes[12], shapes.cut[12]);
  EXPECT_EQ(s.land.girder_images.size(), 19u);
  ASSERT_EQ(s.places.entries.size(), kMaxPlaces);
  EXPECT_EQ(s.places.entries[0], (PlaceEntry{(1 << 16) + 2, 1}));
  EXPECT_EQ(s.places.entries[1], (PlaceEntry{(3 << 16) + 4, 1}));
  EXPECT_EQ(s.places.entries[2], (PlaceEntry{5, 1}));
  EXPECT_EQ(s.places.entries.back().value, (597 << 16) + 5);
}

TEST(InitWorld, WaterDeepLimitAndLandLimits) {
  struct Case {
    std::int32_t logic, height, water, border, width;
    std::int32_t water_level, deep_limit, left, top, right;
  };
  // Without a border the side and top limits lie 2046 pixels outside the land. With one, the top
  // limit is row 2; the sides sit on the land's edges at logic 500 but two pixels inside them at
  // logic -3.
  const std::vector<Case> cases = {
      // h = (100 - water) x height / 100; deep = max(h + 160, top + 768) + 40.
      {500, 1000, 20, 0, 1920, 800, 1000, -0x7FE0000, -0x7FE0000, (1920 << 16) + 0x7FE0000},
      {500, 1000, 0, 1, 1920, 1000, 1200, 0, 0x20000, 1920 << 16},
      {-3, 100, 99, 1, 640, 1, 810, 0x20000, 0x20000, (640 << 16) - 0x20000},
      // Negative h counts as 0 from logic 378 on; below it stays.
      {378, 100, 150, 0, 64, 0, 200, -0x7FE0000, -0x7FE0000, (64 << 16) + 0x7FE0000},
      {377, 100, 150, 0, 64, -50, 150, -0x7FE0000, -0x7FE0000, (64 << 16) + 0x7FE0000},
      // A deep limit past 32767 is held there from logic 287 on.
      {287, 32600, 0, 0, 64, 32600, 32767, -0x7FE0000, -0x7FE0000, (64 << 16) + 0x7FE0000},
      {286, 32600, 0, 0, 64, 32600, 32800, -0x7FE0000, -0x7FE0000, (64 << 16) + 0x7FE0000},
      // Past 32767 rows the 16.16 water line wraps, as the outside game's does.
      {500, 32700, 0, 0, 64, 32700, -1238, -0x7FE0000, -0x7FE0000, (64 << 16) + 0x7FE0000},
  };
  for (const Case& c : cases) {
    SettingsRecord r = request_at(c.logic);
    // The bitmap stays 8 x 8 while width and height are overwritten below. The limits come from
    // the level's numbers, so tall lands can be tried without allocating them.
    Level level = full_level(8, 8, c.water);
    level.width = c.width;
    level.height = c.height;
    level.border = c.border;
    BuiltMatch built = built_at(r, level);
    init_world(built);
    const MatchState& s = built.state;
    SCOPED_TRACE(testing::Message() << "logic " << c.logic << " height " << c.height << " water " << c.water);
    EXPECT_EQ(s.frame_block.water_level, c.water_level);
    EXPECT_EQ(s.frame_block.start_water_level, c.water_level);
    // For height 32700 at logic 500, h + 160 is 32860, which wraps to -32676 in the signed upper
    // half of a 16.16 number. The top limit gives -2046 + 768 = -1278, which is now the larger,
    // and adding 40 makes -1238. At 32600 nothing wraps before the 40 is added, and 32800 is then
    // held at 32767 or kept, by the logic.
    EXPECT_EQ(s.frame_block.deep_limit, c.deep_limit);
    EXPECT_EQ(s.land.left_limit, c.left);
    EXPECT_EQ(s.land.top_limit, c.top);
    EXPECT_EQ(s.land.right_limit, c.right);
    // At width 1920 both rules give a first value of 12500, since 1920 + 10580 = 12500. The case
    // that tells them apart is logic -3 with width 640, where the newer rule would give 11220.
    EXPECT_EQ(s.land.reach, (std::array<std::int32_t, 2>{c.logic <= 50 ? 12500 : c.width + 10580,
                                                         c.logic <= 50 ? c.height : 696}));
    EXPECT_EQ(s.frame_block.frame_constant, c.logic >= -1 ? 2048 : 1792);
    EXPECT_EQ(s.status.cursor_x, static_cast<std::int16_t>(c.width) * 0x8000);
    EXPECT_EQ(s.status.cursor_y, static_cast<std::int16_t>(c.height) * 0x8000);
  }
}

TEST(InitWorld, PaintsTheBorderWalls) {
  SettingsRecord r = request_at(500);
  r.block.options.set_u8(kBorderOption, 1);
  Level level = full_level(24, 20, 100);  // all water: only walls remain
  BuiltMatch built = built_at(r, level);
  init_world(built);
  const LandBitmap& land = built.state.land_bitmap;
  for (std::int32_t y = 0; y < 20; ++y) {
    for (std::int32_t x = 0; x < 24; ++x) {
      // The walls are 8 pixels thick and are painted after the water has cleared the land, or they
      // would be gone too. They leave an opening of columns 8 to 15 and rows 8 to 11, which is
      // what border_lines holds, right and bottom being one past the last open pixel.
      const bool wall = x < 8 || x >= 16 || y < 8 || y >= 12;
      ASSERT_EQ(land_at(land, x, y), wall) << x << "," << y;
    }
  }
  EXPECT_EQ(built.state.border_lines, (std::array<std::uint32_t, 4>{8, 8, 16, 12}));
  EXPECT_EQ(built.state.land.border, 1);

  // Without the option a bordered land gets only its roof.
  level.border = 1;
  BuiltMatch roof = built_at(request_at(500), level);
  init_world(roof);
  for (std::int32_t y = 0; y < 20; ++y) EXPECT_EQ(land_at(roof.state.land_bitmap, 12, y), y < 8) << y;
  EXPECT_FALSE(land_at(roof.state.land_bitmap, 0, 10));
  EXPECT_EQ(roof.state.border_lines, (std::array<std::uint32_t, 4>{0, 8, 24, 20}));
}

TEST(InitWorld, NormalisesCrateChancesIntoTheBag) {
  struct Case {
    std::uint8_t weapon, health, utility, no_crate, given;
    std::uint8_t w, h, u, n;
  };
  // Weapon takes its share of 100 first, health gets at most what is left, and utility the rest
  // after that: 50, 30, 40 become 50, 30, 20. If no_crate is not given it is worked out, 100 - 60
  // = 40 for 20, 30, 10. If given, it is kept while the total fits, so 30 stays and the bag holds
  // only 90 values; 41 would make 101 and becomes 0.
  const std::vector<Case> cases = {
      {60, 60, 10, 9, 0, 60, 40, 0, 0},  {120, 5, 5, 0, 0, 100, 0, 0, 0}, {50, 30, 40, 0, 0, 50, 30, 20, 0},
      {20, 30, 10, 0, 0, 20, 30, 10, 40}, {20, 30, 10, 30, 1, 20, 30, 10, 30}, {20, 30, 10, 41, 1, 20, 30, 10, 0},
  };
  for (const Case& c : cases) {
    SettingsRecord r = request_at(500);
    auto& o = r.block.options;
    o.set_u8(448, c.weapon);
    o.set_u8(449, c.health);
    o.set_u8(450, c.utility);
    o.set_u8(498, c.no_crate);
    o.set_u8(499, c.given);
    BuiltMatch built = built_at(r, full_level(8, 8, 0));
    init_shuffle_bags(built);
    // The corrected chances are written back into the match's own settings as well as used for the
    // bag, so later readers of the options see the same numbers.
    const auto& b = built.settings.options;
    EXPECT_EQ(std::tuple(b.u8(448), b.u8(449), b.u8(450), b.u8(498)), std::tuple(c.w, c.h, c.u, c.n))
        << int(c.weapon) << "," << int(c.health) << "," << int(c.utility);
    const ShuffleBag& bag = built.state.bags[6];
    std::vector<std::int32_t> expected;
    expected.insert(expected.end(), c.w, 1);
    expected.insert(expected.end(), c.h, 2);
    expected.insert(expected.end(), c.u, 4);
    expected.insert(expected.end(), c.n, 0);
    ASSERT_EQ(bag.count, static_cast<std::int32_t>(expected.size()));
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), bag.values.begin()));
  }
  BuiltMatch built = built_at(request_at(500), full_level(8, 8, 0));
  init_shuffle_bags(built);
  EXPECT_EQ(built.state.bags[0].count, 6);
  EXPECT_EQ(built.state.bags[0].values[5], 1);
  EXPECT_EQ(built.state.bags[2].count, 2);
  EXPECT_EQ(built.state.bags[8].count, 4);
  EXPECT_EQ(built.state.bags[8].values[3], 3);

  // A bag of 97 gets no group of five zeros, but still its 1.
  BuiltMatch full = built_at(request_at(500), full_level(8, 8, 0));
  // init_shuffle_bags adds to what a bag already holds and does not empty it first. Its group of
  // five zeros goes in whole or not at all: from empty the bag gets 5 + 1 = 6 values, while at 97
  // only the single 1 still fits, making 98.
  full.state.bags[0].count = 97;
  full.state.bags[0].values.fill(9);
  init_shuffle_bags(full);
  EXPECT_EQ(full.state.bags[0].count, 98);
  EXPECT_EQ(full.state.bags[0].values[96], 9);
  EXPECT_EQ(full.state.bags[0].values[97], 1);
}

TEST(InitWorld, AllianceRowsPastTheBlockBecomeANote) {
  for (std::uint8_t rows : {6, 10, 11}) {
    SettingsRecord r = request_at(500);
    r.block.alliance_count = rows;
    BuiltMatch built = built_at(r, full_level(8, 8, 0));
    init_world(built);
    const bool noted = std::ranges::find(built.state.fidelity_notes, kAllianceRowsPastBlock.text) !=
                       built.state.fidelity_notes.end();
    EXPECT_EQ(noted, rows > 10) << int(rows);
    // Calling init_weapons directly shows the failure that init_world turns into a note. Ten rows
    // still pass; at eleven the count itself is kept as given, so a reader of alliance_count
    // cannot take it as a valid row limit.
    EXPECT_EQ(init_weapons(built).has_value(), rows <= 10);
    EXPECT_EQ(built.state.teams.alliance_count, rows);
  }
}

TEST(InitWorld, WeaponStocksAndRules) {
  SettingsRecord r = request_at(500);
  r.block.alliance_count = 2;
  r.block.team_count = 1;
  auto& o = r.block.options;
  o.set_u8(478, 1);       // the Super Sheep row takes the Sheep's count
  o.set_u8(468, 1);       // indestructible land: weapon 54 out
  o.set_u8(452, 0);       // no super weapons
  for (std::size_t a = 0; a < 2; ++a) {
    auto& row = r.block.alliance_rows[a];
    row.ammo_counts.fill(3);
    row.delays.fill(2);
    row.ammo_counts[24] = 4;
    row.ammo_counts[25] = 1;
    row.ammo_counts[7] = 0;
  }
  BuiltMatch built = built_at(r, full_level(8, 8, 0));
  init_world(built);
  const MatchState& s = built.state;
  EXPECT_EQ(s.stock_logic, 500);
  EXPECT_EQ(s.teams.stocks[0].ammo[24], 0);
  // The counts are added, 1 + 4 = 5, and the row that gave its count away is set to 0.
  EXPECT_EQ(s.teams.stocks[0].ammo[25], 5);
  EXPECT_EQ(s.teams.stocks[1].ammo[25], 5);
  EXPECT_EQ(s.teams.stocks[0].ammo[54], 0);  // weapon_rule 0 clears ammo and delay
  EXPECT_EQ(s.teams.stocks[0].delay[54], 0);
  EXPECT_EQ(s.teams.stocks[0].delay[7], 2);  // from logic 406 an empty count keeps its delay
  EXPECT_EQ(s.teams.stocks[0].ammo[10], 3);  // super weapons are -1: kept, but out of the crates
  EXPECT_EQ(weapon_rule(built, 10), -1);
  EXPECT_EQ(s.weapons[10].words[weapon_word::crate_weight], 0);
  EXPECT_EQ(s.teams.stocks[2].ammo[1], 0);  // rows past the alliance count stay empty
  EXPECT_EQ(s.land.indestructible, 1);
  // Only the first count values belong to the bag. Taking the whole array would let unused entries
  // into the set and spoil the contains checks.
  std::set<std::int32_t> crate_bag(s.bags[4].values.begin(), s.bags[4].values.begin() + s.bags[4].count);
  EXPECT_FALSE(crate_bag.contains(54));
  EXPECT_FALSE(crate_bag.contains(10));
  EXPECT_TRUE(crate_bag.contains(1));
  std::int32_t spare3 = 0;
  // The session area is plain bytes, so the word at byte 12 is copied out and not read through a
  // cast pointer.
  std::memcpy(&spare3, s.session.data() + 12, 4);
  EXPECT_EQ(spare3, 126);

  // Below logic 406 an empty count drops its delay.
  r.block.options.set_logic_version(400);
  BuiltMatch old = built_at(r, full_level(8, 8, 0));
  init_world(old);
  EXPECT_EQ(old.state.teams.stocks[0].delay[7], 0);
}

TEST(InitWorld, NamesWithoutTerminatorBelowLogic10AreNotCopied) {
  SettingsRecord r = request_at(5);
  r.block.team_count = 2;
  const std::array<std::uint8_t, kNameBytes> full_name = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I',
                                                          'J', 'K', 'L', 'M', 'N', 'O', 'P', 'Q'};
  std::array<std::uint8_t, kNameBytes> sixteen = full_name;
  sixteen[16] = 0;
  r.block.teams[0].name = full_name;
  r.block.teams[1].name = sixteen;
  for (auto& team : r.block.teams) {
    team.worm_count = 3;
    for (auto& worm : team.worms) {
      worm.name = full_name;
      worm.health = 80;
    }
  }
  r.block.teams[1].worms[1].name = {'W', 'o', 'r', 'm', 0};

  BuiltMatch built = built_at(r, full_level(8, 8, 0));
  init_world(built);
  const MatchState& s = built.state;
  // The first team's name and several worm names lack a terminator, yet the note is kept once.
  // Such names leave their 20 bytes at zero, while the name of 16 letters and a zero is copied
  // whole.
  EXPECT_EQ(std::ranges::count(s.fidelity_notes, kUnterminatedNameNote), 1);
  EXPECT_EQ(s.teams.records[0].name, (std::array<std::uint8_t, 20>{}));
  EXPECT_TRUE(std::equal(sixteen.begin(), sixteen.begin() + 16, s.teams.records[1].name.begin()));
  EXPECT_EQ(s.teams.records[1].name[16], 0);
  const auto worm_name = [&](std::size_t t, std::size_t w) {
    std::array<std::uint8_t, 20> name{};
    // The name lies at byte 120 of the worm's record, inside its array of words. A change to the
    // fields before it would make this helper read something else.
    std::memcpy(name.data(), reinterpret_cast<const std::uint8_t*>(s.teams.records[t].worms[w].words.data()) + 120,
                20);
    return name;
  };
  EXPECT_EQ(worm_name(1, 0), (std::array<std::uint8_t, 20>{}));
  EXPECT_EQ(worm_name(1, 1), (std::array<std::uint8_t, 20>{'W', 'o', 'r', 'm'}));
  EXPECT_EQ(s.teams.records[1].start_health, 240);
  EXPECT_EQ(s.teams.records[1].worms[2].health(), 80);
  EXPECT_EQ(s.teams.records[1].worm_count, 3);

  // From logic 10 on names are cut at 16 bytes.
  r.block.options.set_logic_version(10);
  BuiltMatch later = built_at(r, full_level(8, 8, 0));
  init_world(later);
  EXPECT_EQ(std::ranges::count(later.state.fidelity_notes, kUnterminatedNameNote), 0);
  EXPECT_TRUE(std::equal(full_name.begin(), full_name.begin() + 16, later.state.teams.records[0].name.begin()));
  EXPECT_EQ(later.state.teams.records[0].name[16], 0);
}

/// A land file of 32 x 16 pixels, land below row 6, through the writer and
/// the reader.
Level synthetic_level() {
  assets::ImgPicture picture;
  picture.bits = 8;
  picture.format = 8;
  picture.width = 32;
  picture.height = 16;
  picture.stride = 32;
  picture.pixels.assign(32 * 16 + 32, 0);
  for (std::size_t y = 6; y < 16; ++y) {
    for (std::size_t x = 0; x < 32; ++x) picture.pixels[y * 32 + x] = 1;
  }
  assets::ImgPicture mask = picture;
  mask.bits = 1;
  mask.format = 1;
  mask.stride = 4;
  // Both masks stay clear while the picture has land from row 6 down. The match test later finds
  // land at (3, 6), so the land must come from the picture's pixels and not from the masks set
  // here.
  mask.pixels.assign(4 * 16 + 32, 0);
  assets::LandRecord record;
  record.water_level = 25;
  record.spawns = {{4, 5}, {20, 5}};
  record.land = picture;
  record.solid_mask = mask;
  record.land_mask = mask;
  assets::Palette palette(1, 255);
  palette.index_of({10, 200, 30});
  const auto file = assets::write_land_file(record, palette);
  EXPECT_TRUE(file.has_value());
  assets::Palette read_palette(1, 255);
  const auto read = assets::read_land(*file, read_palette);
  EXPECT_TRUE(read.has_value());
  return level_from_land(*read);
}

TEST(BuildMatch, WholeMatchFromASetUpRecordCopiesDeep) {
  const auto request = make_match_request(test::offline_record(2, 2, 77));
  ASSERT_TRUE(request.has_value());
  const Level level = synthetic_level();
  EXPECT_EQ(std::tuple(level.width, level.height, level.water_percent), std::tuple(32, 16, 25));
  auto built = build_match(*request, level, LevelShapes{}, {1, 1});
  ASSERT_TRUE(built.has_value());
  init_world(*built);
  const MatchState& s = built->state;
  EXPECT_EQ(s.teams.team_count, 2);
  EXPECT_EQ(s.main_random, request->block.seed);
  EXPECT_EQ(s.status.placement_random, request->block.seed);
  EXPECT_EQ(s.frame_block.water_level, 12);  // 75% of 16
  // Rows 6 to 11 are land above the water line. Row 12 was land in the file but is cleared as the
  // first row under water, and row 2 was empty from the start.
  EXPECT_TRUE(land_at(s.land_bitmap, 3, 6));
  EXPECT_FALSE(land_at(s.land_bitmap, 3, 12));
  EXPECT_FALSE(land_at(s.land_bitmap, 3, 2));
  EXPECT_EQ(s.places.entries.size(), 2u);
  EXPECT_EQ(s.handles.capacity, 1024u);
  EXPECT_EQ(s.handles.free_handles[1023], 1023u);
  EXPECT_EQ(s.team(1).worm_count, 4);
  EXPECT_GT(s.bags[4].count, 0);
  EXPECT_EQ(s.weapon59_super, version_flags(built->settings).third);

  BuiltMatch copy = *built;
  EXPECT_EQ(copy, *built);
  // Four different parts of the copy are changed: the bitmap, the places, a team name in the
  // settings and a team record. A buffer shared between the two matches would show as a change in
  // the one that was copied from.
  copy.state.land_bitmap.bits[0] ^= 1;
  copy.state.places.entries[0].value = -1;
  copy.settings.teams[0].name[0] = 'Z';
  copy.state.team(1).worm_count = 9;
  EXPECT_NE(built->state.land_bitmap.bits[0], copy.state.land_bitmap.bits[0]);
  EXPECT_NE(built->state.places.entries[0].value, -1);
  EXPECT_NE(built->settings.teams[0].name[0], 'Z');
  EXPECT_EQ(built->state.team(1).worm_count, 4);
}

}  // namespace
}  // namespace pvr::sim::setup
