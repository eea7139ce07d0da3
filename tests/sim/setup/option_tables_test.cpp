/// @file option_tables_test.cpp The option area a scheme and its versions
/// give: the weapon settings area's tables, the strength tables, the rule
/// options, the by-version defaults and the rules extension.
#include "sim/setup/option_tables.h"

#include <gtest/gtest.h>

#include <functional>

#include "sim/setup/make_match_request.h"
#include "support/match_request_fixture.h"

namespace pvr::sim::setup {
namespace {

using pvr::test::offline_record;

/// The option area of a two-team record changed by `craft`.
OptionArea options_of(const std::function<void(MatchRequest&)>& craft) {
  // The fixture record is edited before the request is made, so each test states only the scheme
  // bytes and record fields that differ from a plain two-team match.
  auto record = offline_record(2, 2);
  craft(record);
  const auto request = make_match_request(record);
  EXPECT_TRUE(request.has_value());
  // A refused record is reported by the expectation above, and the default area returned here lets
  // the caller go on to its own checks without reading an empty result.
  return request ? request->block.options : OptionArea{};
}

// The argument counts from the start of the weapon area, while the tests' direct u8, u16 and i32
// reads use positions in the whole option area. The two numberings must not be mixed.
std::uint8_t area(const OptionArea& options, std::size_t a) { return options.u8(kWeaponAreaAt + a); }

TEST(OptionTables, HoldTheirRowsInsideTheWeaponArea) {
  // One row count per table, in the order option_table numbers them, so a row added to a table or
  // dropped from it has to be matched here. A miscount would otherwise show only as an option byte
  // left unwritten.
  const std::size_t rows[kOptionTableCount] = {47, 3, 4, 4, 1, 8, 13, 7, 14, 5, 133, 10, 17, 43, 1, 56, 8};
  for (std::size_t t = 0; t < kOptionTableCount; ++t) {
    EXPECT_EQ(option_table(t).size(), rows[t]) << "table " << t;
    for (const auto& row : option_table(t)) {
      // A row covers the bytes from area to area + width - 1, so the sum may equal the area's size
      // but not pass it.
      EXPECT_LE(row.area + row.width, kWeaponAreaSize) << "table " << t << " area " << row.area;
      EXPECT_LT(row.scheme_byte, 402);
      EXPECT_LT(row.strength_row, 4);
    }
  }
}

// Pins both the percentages and the edges of the tables. An empty percent means the lookup fails,
// which differs from a percent of 0: index 25 gives 0 under logic version 500 but fails under 34.
// Negative indexes are not simply refused either, as row 1 gives 120 at -1 and 0 at -6.
TEST(StrengthPercent, ReadsTheTablesOrFailsWhereTheOutsideGameReadsPast) {
  struct Case {
    std::int32_t logic;
    std::int32_t index;
    std::size_t row;
    std::optional<std::int32_t> percent;
  };
  // For logic version 29 the failure is no plain upper bound on the index: row 0 fails at 5 yet
  // gives 50 at 8, while row 3 fails at 8. A single range check on the index could not reproduce
  // these rows.
  const Case cases[] = {
      {500, 0, 0, 80},
      {500, 4, 0, 120},
      {500, 5, 0, 80},
      {500, 0, 2, 50},
      {500, 4, 2, 200},
      {500, 2, 3, 100},
      {500, 19, 0, 150},
      {500, 25, 0, 0},
      {34, 25, 0, {}},
      {41, 20, 0, {}},
      {42, 16, 1, {}},
      {34, -1, 0, 0},
      {500, -6, 1, 0},
      {500, -1, 1, 120},
      // Logic version 29 reads its 15-byte form by eights.
      {29, 0, 0, 80},
      {29, 4, 0, 120},
      {29, 5, 0, {}},
      {29, 0, 2, 50},
      {29, 4, 3, 150},
      {29, 8, 0, 50},
      {29, 8, 3, {}},
      {29, -1, 0, 0},
  };
  for (const auto& c : cases) {
    // Whole optionals are compared, so a failure where 0 percent is expected, or the reverse, is
    // caught.
    EXPECT_EQ(strength_percent(c.logic, c.index, c.row), c.percent)
        << "logic " << c.logic << " index " << c.index << " row " << c.row;
  }
}

TEST(ApplyScheme, ScalesTheWeaponAreaByStrength) {
  struct Case {
    std::uint8_t power;
    std::uint8_t full, half;
  };
  // Area bytes 5 = 100 x P0(s37) and 4 = 50 x P0(s37), truncated.
  const Case cases[] = {{2, 100, 50}, {4, 120, 60}, {0, 80, 40}, {0xFE, 0, 0}, {25, 0, 0}, {3, 110, 55}};
  // Both bytes come from the same scheme byte. Power 3 has the percentage 110, which gives 100 x
  // 110 / 100 = 110 and 50 x 110 / 100 = 55; powers 0xFE and 25 have the percentage 0 and clear
  // both.
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) { r.scheme[37] = c.power; });
    EXPECT_EQ(area(o, 5), c.full) << int{c.power};
    EXPECT_EQ(area(o, 4), c.half) << int{c.power};
  }
  const auto o = options_of([](MatchRequest& r) {
    r.scheme[39] = 13;  // area 0 = 20 x s39
    r.scheme[1] = 77;   // area 3 = s1
    r.scheme[129] = 0xFF;
  });
  // 20 x 13 = 260 does not fit the one-byte slot, so the stored value wraps to 260 - 256 = 4 and
  // is not held at 255.
  EXPECT_EQ(area(o, 0), static_cast<std::uint8_t>(260));
  EXPECT_EQ(area(o, 3), 77);
  EXPECT_EQ(o.u16(kWeaponAreaAt + 16), 500);
  EXPECT_EQ(o.u16(472), 0);
}

// The two records differ only in s30, so a difference at area bytes 50 and 60 comes from the
// tables that byte switches on. They must run after the others: a later plain row would put 50
// back in byte 50, where 80 is expected.
TEST(ApplyScheme, RunsTheSwitchedTablesOverTheOthers) {
  const auto plain = options_of([](MatchRequest& r) { r.scheme[49] = 2; });
  const auto switched = options_of([](MatchRequest& r) {
    r.scheme[49] = 2;
    r.scheme[30] = 1;
  });
  EXPECT_EQ(area(plain, 50), 50);
  EXPECT_EQ(area(switched, 50), 80);
  EXPECT_EQ(area(switched, 60), 50);
  EXPECT_EQ(area(plain, 60), 16);  // 20 x P0(s53) / 100, and P0(0) is 80
}

TEST(ApplyScheme, FailsAfterEveryRowHasRun) {
  auto record = offline_record(2, 2);
  // Logic version 29 with strength index 5 is a pair StrengthPercent expects to fail for row 0,
  // the row s37 is scaled by.
  record.logic_version = 29;
  record.rules_time = 0;
  record.scheme[37] = 5;
  // The request is built by hand instead of through options_of, because that helper gives back a
  // default area on failure and the half-filled one is what has to be inspected here.
  SettingsRecord request;
  // The description is copied and checked first, in that order, so that the error seen below can
  // only come from apply_scheme.
  copy_description(record, request);
  ASSERT_TRUE(check_description(record, request).has_value());
  EXPECT_EQ(apply_scheme(record, request).error(), kStrengthPastTables);
  // The byte scaled by the failed strength stays 0, yet the error is held back until the remaining
  // tables have run, as the next check shows.
  EXPECT_EQ(area(request.block.options, 4), 0);
  EXPECT_EQ(area(request.block.options, 361), 5);  // the last table ran
  EXPECT_EQ(request.block.options.u8(466), 0);     // the rule options did not
}

TEST(ApplyScheme, GivesTheRoundAndTurnTimes) {
  struct Case {
    std::uint8_t s23, s22;
    std::uint16_t round, turn;
  };
  // Both bytes are signed. A positive s23 is multiplied by 60, so 3 gives 180, and a negative one
  // is negated, so 0xFB, which is -5, gives 5 and 0x80 gives 128. s22 is only widened with its
  // sign, so 0xFF becomes 0xFFFF and 0x80 becomes 0xFF80.
  const Case cases[] = {{0xFB, 45, 5, 45}, {3, 0xFF, 180, 0xFFFF}, {0, 0, 0, 0}, {0x80, 0x80, 128, 0xFF80}};
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) {
      r.scheme[23] = c.s23;
      r.scheme[22] = c.s22;
    });
    EXPECT_EQ(o.u16(440), c.round) << int{c.s23};
    EXPECT_EQ(o.u16(442), c.turn) << int{c.s22};
  }
}

TEST(ApplyScheme, AppliesTheHazardRule) {
  struct Case {
    std::int32_t logic;
    std::uint8_t a, b;
    std::array<std::uint8_t, 4> options;  // 445, 446, 444, 433
  };
  // s19 is 7 throughout.
  const Case cases[] = {
      {500, 0, 2, {0, 0, 2, 0}},  {500, 0, 4, {0, 0, 255, 0}},  {500, 1, 1, {8, 0, 1, 7}},
      {500, 5, 0, {8, 2, 0, 7}},  {500, 2, 1, {8, 1, 3, 0}},    {58, 13, 1, {1, 0, 1, 7}},
      {57, 13, 1, {0, 0, 3, 0}},  {500, 131, 1, {30, 2, 1, 7}}, {500, 255, 4, {250, 2, 255, 7}},
      {500, 12, 1, {0, 0, 3, 0}}, {500, 6, 1, {0, 0, 3, 0}},    {500, 186, 1, {100, 1, 1, 7}},
  };
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) {
      r.logic_version = c.logic;
      r.scheme[17] = c.a;
      r.scheme[18] = c.b;
      r.scheme[19] = 7;
    });
    // The order is that of the expected array, 445, 446, 444, 433, and not the order of the
    // positions.
    const std::array<std::uint8_t, 4> got{o.u8(445), o.u8(446), o.u8(444), o.u8(433)};
    EXPECT_EQ(got, c.options) << "logic " << c.logic << " s17 " << int{c.a};
  }
}

TEST(ApplyScheme, ReadsTheSuddenDeathAndCrateChanceBytes) {
  struct Case {
    std::uint8_t s10;
    std::uint16_t p454;
    std::uint8_t p457, p458;
  };
  // Only s10 = 1 passes on s316, the 33 set below. 2 stores 0xFFFF instead, and 0 and 4 give the
  // same result with position 457 set. 3 leaves all three positions at 0.
  const Case cases[] = {{0, 0, 1, 0}, {1, 33, 0, 1}, {2, 0xFFFF, 0, 0}, {3, 0, 0, 0}, {4, 0, 1, 0}};
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) {
      r.scheme[10] = c.s10;
      r.scheme[316] = 33;
    });
    EXPECT_EQ(o.u16(454), c.p454) << int{c.s10};
    EXPECT_EQ(o.u8(457), c.p457) << int{c.s10};
    EXPECT_EQ(o.u8(458), c.p458) << int{c.s10};
  }
  // Chances divided by how many of them are positive.
  const auto o = options_of([](MatchRequest& r) {
    // Two of the three chances are positive, so all three are divided by 2: 60 gives 30, 30 gives
    // 15 and -10 gives -5. The negative one is divided but not counted.
    r.scheme[12] = 60;
    r.scheme[14] = 30;
    r.scheme[16] = 0xF6;  // -10
  });
  EXPECT_EQ(o.u8(448), 30);
  EXPECT_EQ(o.u8(449), 15);
  EXPECT_EQ(o.i8(450), -5);
  // With a single positive chance the divisor is 1 and the value is kept.
  EXPECT_EQ(options_of([](MatchRequest& r) { r.scheme[12] = 60; }).u8(448), 60);
}

TEST(ApplyScheme, GivesTheNoCrateChanceByVersion) {
  struct Case {
    std::int32_t logic;
    std::uint8_t s312;
    std::uint8_t p498, p499;
  };
  // Two chances are positive.
  const Case cases[] = {{497, 60, 60, 1}, {498, 60, 20, 1}, {498, 0, 0, 1}, {498, 255, 0, 0}};
  // From logic version 498 the no-crate chance joins the division: with two other positive chances
  // the divisor is 3, so 60 becomes 20, while 497 keeps 60. The byte 255 gives 0 and also clears
  // position 499, which a plain 0 leaves at 1.
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) {
      r.logic_version = c.logic;
      r.scheme[12] = 50;
      r.scheme[14] = 50;
      r.scheme[312] = c.s312;
    });
    EXPECT_EQ(o.u8(498), c.p498) << c.logic << " " << int{c.s312};
    EXPECT_EQ(o.u8(499), c.p499);
  }
}

TEST(ApplyScheme, TakesSchemeDefaultsFromTheExtras) {
  const auto o = options_of([](MatchRequest& r) {
    // 255 in these two bytes asks for a default, which is worked out from the scheme extras. Other
    // values, such as the 40 and 41 below, are stored as they are.
    r.scheme[308] = 255;
    r.scheme[309] = 255;
    r.scheme_extras = {1, 5};
  });
  EXPECT_EQ(o.u8(474), 100);
  EXPECT_EQ(o.u8(475), 25);
  const auto own = options_of([](MatchRequest& r) {
    r.scheme[308] = 40;
    r.scheme[309] = 41;
  });
  EXPECT_EQ(own.u8(474), 40);
  EXPECT_EQ(own.u8(475), 41);
}

// A byte of 128 means that the logic version decides, and another value, such as 7, is copied. The
// neighbouring versions 78, 79 and 80 fix where positions 551 and 552 change. Position 508 is only
// known to change somewhere between 80 and 484.
TEST(ApplyScheme, StoresTheVersionRuleForBytesOf128) {
  struct Case {
    std::int32_t logic;
    std::uint8_t byte;
    std::uint8_t p551, p552, p508;
  };
  const Case cases[] = {
      {78, 128, 1, 0, 1}, {79, 128, 0, 0, 1}, {80, 128, 0, 1, 1}, {484, 128, 0, 1, 0}, {78, 7, 7, 7, 7},
  };
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) {
      r.logic_version = c.logic;
      r.scheme[330] = c.byte;
      r.scheme[331] = c.byte;
      r.scheme[393] = c.byte;
    });
    EXPECT_EQ(o.u8(551), c.p551) << c.logic;
    EXPECT_EQ(o.u8(552), c.p552) << c.logic;
    EXPECT_EQ(o.u8(508), c.p508) << c.logic;
  }
}

// The versions are chosen in neighbouring pairs where a default changes: position 482 between 13
// and 14 and between 17 and 18, position 491 between 483 and 484, and the build between 485 and
// 486. Build 35 has rank 0 in the ExtensionRank test, so it is stored without making
// extension_options read the scheme.
TEST(ApplyScheme, GivesTheDefaultsOfTheLogicVersion) {
  struct Case {
    std::int32_t logic;
    std::uint8_t p482;
    std::int32_t p536;
    std::uint8_t p491;
    std::int8_t build;
  };
  // s324 is non-zero.
  const Case cases[] = {
      {13, 255, 24, 9, 0}, {14, 1, 24, 9, 0},    {17, 1, 24, 9, 0},    {18, 0, 24, 9, 0},     {58, 0, 250, 9, 0},
      {483, 0, 250, 9, 0}, {484, 0, 250, 10, 0}, {485, 0, 250, 10, 0}, {486, 0, 250, 10, 35},
  };
  for (const auto& c : cases) {
    const auto o = options_of([&](MatchRequest& r) {
      r.logic_version = c.logic;
      r.scheme[324] = 1;
    });
    EXPECT_EQ(o.u8(482), c.p482) << c.logic;
    EXPECT_EQ(o.i32(536), c.p536) << c.logic;
    EXPECT_EQ(o.u8(491), c.p491) << c.logic;
    EXPECT_EQ(o.extension_build(), c.build) << c.logic;
  }
}

TEST(ApplyScheme, RewritesTheTeamWeaponsBytes) {
  auto record = offline_record(2, 2);
  record.scheme[34] = 1;
  // The 9 shows that a value already in the scheme is replaced: the first expected head is 0.
  record.scheme[160] = 9;
  auto request = make_match_request(record);
  ASSERT_TRUE(request.has_value());
  const std::array<std::uint8_t, 8> heads{request->scheme[160], request->scheme[161], request->scheme[166],
                                          request->scheme[174], request->scheme[178], request->scheme[182],
                                          request->scheme[186], request->scheme[189]};
  EXPECT_EQ(heads, (std::array<std::uint8_t, 8>{0, 2, 2, 4, 1, 1, 7, 3}));
  // The same record under a negative logic version gets other values: 182 and 178 rise from 1 to
  // 2, 166 falls from 2 to 0 and 189 from 3 to 2.
  record.logic_version = -3;
  request = make_match_request(record);
  ASSERT_TRUE(request.has_value());
  EXPECT_EQ(request->scheme[182], 2);
  EXPECT_EQ(request->scheme[178], 2);
  EXPECT_EQ(request->scheme[166], 0);
  EXPECT_EQ(request->scheme[189], 2);
}

// The code does not grow with the logic version. It falls from 22 at 166 to 0 at 167, is 8 at 183
// and 22 again at 187, so it must be looked up by runs of versions and cannot be compared as an
// age.
TEST(VersionCode, FollowsTheLogicVersionsRuns) {
  const std::pair<std::int32_t, std::uint8_t> cases[] = {
      {-1, 0},   {0, 0},    {11, 2},  {13, 1},   {99, 20}, {166, 22}, {167, 0},
      {183, 8},  {187, 22}, {225, 8}, {229, 22}, {230, 0}, {232, 9},  {233, 19},
      {234, 18}, {239, 9},  {477, 9}, {481, 22}, {482, 0}, {500, 0},  {501, 0},
  };
  for (const auto& [logic, code] : cases) EXPECT_EQ(version_code(logic), code) << logic;
}

// A code enters the chain at its own step and also runs the steps after it, so the entry point
// shows in what has piled up. Code 13 passes both changes of position 532 and ends at 0, while
// code 16 enters after the -1 and ends at 1.
TEST(VersionCodeChanges, RunTheChainFromEachCodesStep) {
  OptionArea o;
  version_code_changes(13, o);
  EXPECT_EQ(o.u8(532), 0);  // -1 and +1, wrapping
  EXPECT_EQ(o.i32(512), 0x200000);
  EXPECT_EQ(o.i32(516), 0x100000);
  EXPECT_EQ(o.i32(520), 0x50000);
  EXPECT_EQ(o.u8(486), 1);
  EXPECT_EQ(o.u8(492), 2);
  EXPECT_EQ(o.u8(491), 5);
  EXPECT_EQ(o.u8(493), 255);
  EXPECT_EQ(o.u8(474), 100);
  for (const std::size_t p : {494, 495, 483, 505, 500, 489}) EXPECT_EQ(o.u8(p), 1) << p;

  OptionArea late;
  version_code_changes(16, late);
  EXPECT_EQ(late.u8(532), 1);
  // The sign is opposite to the one code 13 leaves at this position, so a value set by an earlier
  // step must not be assumed to hold for codes that enter later.
  EXPECT_EQ(late.i32(512), -0x200000);
  EXPECT_EQ(late.u8(491), 7);

  OptionArea early;
  // Code 10 does not reach the steps seen above: 512 and 491 stay 0 and only 492 moves, to 1.
  version_code_changes(10, early);
  EXPECT_EQ(early.u8(491), 0);
  EXPECT_EQ(early.u8(492), 1);
  EXPECT_EQ(early.i32(512), 0);

  // One area takes three codes in turn, so the checks also show that none of them undoes what the
  // others wrote.
  OptionArea single;
  version_code_changes(4, single);
  version_code_changes(19, single);
  version_code_changes(22, single);
  EXPECT_EQ(single.u8(491), 3);
  EXPECT_EQ(single.u8(474), 100);
  EXPECT_EQ(single.i32(528), 0x18000);
  EXPECT_EQ(single.u8(485), 3);
  // Codes 1 and 23 must change nothing, which comparing the whole area with a fresh one proves for
  // every position at once.
  OptionArea none;
  version_code_changes(1, none);
  version_code_changes(23, none);
  EXPECT_EQ(none, OptionArea{});
}

// Position 570 is 1 in exactly the rows where a new logic version is stored, even if it is lower
// than the old one, and position 571 is 1 only for types 3 and 4.
TEST(SetLogicVersion, GivesTheBuildOfEachTypeAndCapsTheLogicVersion) {
  struct Case {
    std::uint8_t type;
    std::uint64_t stamp;
    std::int32_t logic;  // before
    std::uint8_t s259, s219;
    std::int8_t build;
    std::int32_t logic_after;
    std::uint8_t p570, p571;
  };
  // The new version is the scheme's own, held to a maximum for the type: under type 1, 200 becomes
  // 76, 50 stays 50, and 0 leaves the old 90. Type 8 adds s219 as a high byte, so 1 and 44 give
  // 256 + 44 = 300, while 2 and 44 are not taken. The stamps sit at the edges of build ranges, and
  // all 64 bits count: 0x4CDC4A6B gives build 6 but gives 0 with the upper half set.
  const Case cases[] = {
      {0, 7, 90, 200, 0, 0, 90, 0, 0},
      {1, 7, 90, 200, 0, 1, 76, 1, 0},
      {1, 7, 90, 50, 0, 1, 50, 1, 0},
      {1, 7, 90, 0, 0, 1, 90, 0, 0},
      {2, 7, 90, 200, 0, 2, 82, 1, 0},
      {3, 7, 82, 200, 0, 2, 151, 1, 1},
      {3, 7, 81, 200, 0, 1, 151, 1, 1},
      {4, 7, 83, 200, 0, 2, 152, 1, 1},
      {5, 1ull << 32, 90, 200, 0, 11, 159, 1, 0},
      {5, 0x4CD58719, 90, 200, 0, 0, 90, 0, 0},
      {5, 0x4CD5871A, 90, 200, 0, 3, 90, 0, 0},
      {5, 0x4CDC4A6B, 90, 200, 0, 6, 159, 1, 0},
      {5, 0xFFFFFFFF4CDC4A6Bull, 90, 200, 0, 0, 90, 0, 0},
      {6, 0x4CE2D6EE, 90, 200, 0, 12, 167, 1, 0},
      {6, 0x5079B5C9, 90, 200, 0, 24, 167, 1, 0},
      {7, 0x50ED40B8, 90, 255, 0, 25, 251, 1, 0},
      {7, 0x50F48E26, 90, 100, 0, 33, 100, 1, 0},
      {8, 0x51488EE1, 90, 44, 1, 33, 300, 1, 0},
      {8, 0x520D2139, 90, 44, 0, 34, 44, 1, 0},
      {8, 0x520D2139, 90, 44, 2, 34, 90, 0, 0},
      {8, 0x51488EE0, 90, 44, 0, 0, 90, 0, 0},
  };
  for (const auto& c : cases) {
    SettingsRecord request;
    // The old logic version has to be in place before the call, because type 3 picks its build by
    // it: 82 gives build 2 and 81 gives build 1.
    request.block.options.set_logic_version(c.logic);
    request.scheme[259] = c.s259;
    request.scheme[219] = c.s219;
    set_logic_version(c.type, c.stamp, request);
    const auto& o = request.block.options;
    EXPECT_EQ(o.extension_build(), c.build) << "type " << int{c.type} << " stamp " << c.stamp;
    EXPECT_EQ(o.logic_version(), c.logic_after) << "type " << int{c.type} << " stamp " << c.stamp;
    EXPECT_EQ(o.u8(570), c.p570) << "type " << int{c.type} << " stamp " << c.stamp;
    EXPECT_EQ(o.u8(571), c.p571) << "type " << int{c.type} << " stamp " << c.stamp;
  }
}

TEST(ApplyScheme, DecidesTheExtensionFromTheRecord) {
  // A recording with no players and no game version of its own: type 1 for
  // logic versions 72 to 76, which the scheme's byte 259 caps.
  const auto o = options_of([](MatchRequest& r) {
    r.logic_version = 74;
    r.from_recording = 1;
    r.game_version = -1;
    // 70 is below the 76 that type 1 allows, so the scheme's byte decides the result.
    r.scheme[259] = 70;
  });
  EXPECT_EQ(o.extension_build(), 1);
  EXPECT_EQ(o.logic_version(), 70);
  EXPECT_EQ(o.u8(570), 1);
  // No stamp, no extension; offline, no extension.
  EXPECT_EQ(options_of([](MatchRequest& r) {
              r.logic_version = 74;
              r.from_recording = 1;
              r.game_version = -1;
              r.scheme[259] = 70;
              // The only change from the record above is the cleared time, and it is enough to
              // keep logic version 74.
              r.rules_time = 0;
            }).logic_version(),
            74);
  EXPECT_EQ(options_of([](MatchRequest& r) {
              r.logic_version = 82;
              r.scheme[259] = 70;
            }).extension_build(),
            0);
  // Position 568: the flag word, a player in the round, game version 165.
  EXPECT_EQ(options_of([](MatchRequest& r) {
              r.from_recording = 1;
              r.game_version = 165;
              r.rules_flag = 1;
            }).u8(568),
            1);
  EXPECT_EQ(options_of([](MatchRequest& r) {
              r.from_recording = 1;
              r.rules_flag = 1;
              // The version 165 comes from the player's own version record here and not from the
              // record's game version, with the same result.
              r.players[0] = pvr::test::player("P", pvr::test::plain_version_record(165));
            }).u8(568),
            1);
  EXPECT_EQ(options_of([](MatchRequest& r) {
              r.from_recording = 1;
              r.rules_flag = 1;
              // Only the local player differs from the case above, and that is enough to leave
              // position 568 at 0.
              r.local_player = 4;
              r.players[0] = pvr::test::player("P", pvr::test::plain_version_record(165));
            }).u8(568),
            0);
}

/// A request whose extension build is `build`, with scheme bytes set.
SettingsRecord extension_request(std::int8_t build, std::initializer_list<std::pair<std::size_t, std::uint8_t>> bytes) {
  // This goes round make_match_request and runs extension_options alone on a fresh request, so a
  // non-zero option can only come from the build and the bytes given. The build has to be stored
  // first, since extension_options reads it from the area.
  SettingsRecord request;
  request.block.options.set_extension_build(static_cast<std::uint8_t>(build));
  for (const auto& [n, v] : bytes) request.scheme[n] = v;
  extension_options(request);
  return request;
}

TEST(ExtensionOptions, ReadTheSchemeByTheBuildsRank) {
  // Ranks decide which bytes are read, and a lower rank reads more: build 24, rank 1, takes s223
  // and build 23, rank 2, does not. Likewise build 4, rank 12, takes s251 and build 3, rank 13,
  // does not.
  EXPECT_EQ(extension_request(24, {{223, 50}}).block.options.u8(474), 50);
  EXPECT_EQ(extension_request(23, {{223, 50}}).block.options.u8(474), 0);
  EXPECT_EQ(extension_request(23, {{271, 1}}).block.options.u8(490), 1);
  // Here the lower rank reads less: bit 7 of s267 sets position 600 for build 22 but no longer for
  // build 25.
  EXPECT_EQ(extension_request(25, {{267, 0x80}}).block.options.u8(600), 0);
  EXPECT_EQ(extension_request(22, {{267, 0x80}}).block.options.u8(600), 1);
  EXPECT_EQ(extension_request(19, {{227, 255}}).block.options.i32(516), 0);
  EXPECT_EQ(extension_request(19, {{227, 3}}).block.options.i32(516), 3 * 65536);
  // Percentages are stored as multiples of 65536, so 150 gives 150 x 65536 / 100 = 98304.
  EXPECT_EQ(extension_request(4, {{263, 150}}).block.options.i32(8), 150 * 65536 / 100);
  EXPECT_EQ(extension_request(4, {{251, 9}}).block.options.u16(496), 9);
  EXPECT_EQ(extension_request(3, {{251, 9}}).block.options.u16(496), 0);
  EXPECT_EQ(extension_request(1, {{275, 1}}).block.options.i32(576), 42);
  EXPECT_EQ(extension_request(1, {{275, 255}}).block.options.u8(580), 1);
  // The same byte 255 gives 65535 for build 7 and 65536 for build 2, so this limit must stay tied
  // to the build.
  EXPECT_EQ(extension_request(7, {{291, 255}}).block.options.i32(572), 65535);
  EXPECT_EQ(extension_request(2, {{291, 255}}).block.options.i32(572), 65536);
  EXPECT_EQ(extension_request(14, {{279, 255}}).block.options.i32(584), 65536);
  // Build 0 and builds without a rank leave everything as it is.
  EXPECT_EQ(extension_request(0, {{267, 0x0F}, {223, 5}}).block.options.u8(462), 0);
  EXPECT_EQ(extension_request(35, {{267, 0x0F}, {223, 5}}).block.options.u8(462), 0);
}

TEST(ExtensionOptions, ReduceTheShotPresetByTheBuild) {
  // The preset does not rise steadily with the build: 1 at 15, 2 at 16 and 17, 1 again at 18 and
  // 20, then 4 at 21. Each change needs its own build range.
  const std::pair<std::int8_t, std::uint8_t> cases[] = {{15, 1}, {16, 2}, {17, 2}, {18, 1}, {20, 1}, {21, 4}};
  // F = 0x70: bit 4 and v = 3.
  for (const auto& [build, preset] : cases) {
    EXPECT_EQ(extension_request(build, {{235, 0x70}}).block.options.u8(602), preset) << int{build};
  }
}

TEST(ExtensionOptions, ClearTheBuildWhenNothingApplies) {
  // With no scheme byte set nothing is written, and the build stored at position 569 is taken back
  // to 0, so later readers see no extension.
  const auto unused = extension_request(3, {});
  EXPECT_EQ(unused.block.options.u8(569), 0);
  const auto used = extension_request(3, {{267, 1}});
  EXPECT_EQ(used.block.options.u8(569), 3);
  EXPECT_EQ(used.block.options.u8(462), 1);
  SettingsRecord applied;
  applied.block.options.set_extension_build(3);
  // Position 570 says that a logic version was already applied, which counts as use of the
  // extension and keeps the build although no scheme byte is set.
  applied.block.options.set_u8(570, 1);
  extension_options(applied);
  EXPECT_EQ(applied.block.options.u8(569), 3);
  // Without position 571 builds 9 and 25 clear position 572; with it 589 is
  // cleared instead (and counts as written).
  auto nine = extension_request(9, {{291, 5}});
  EXPECT_EQ(nine.block.options.i32(572), 0);
  SettingsRecord marked;
  marked.block.options.set_extension_build(1);
  marked.block.options.set_u8(571, 1);
  marked.block.options.set_u8(589, 2);
  extension_options(marked);
  EXPECT_EQ(marked.block.options.u8(589), 0);
  EXPECT_EQ(marked.block.options.u8(569), 1);
}

TEST(RopeOption, PacksTheRopesSettings) {
  struct Case {
    std::uint8_t x;
    std::int32_t build;
    std::uint8_t p589;
    std::int32_t p592;
    std::uint8_t p590;
  };
  // Where bit 7 is clear, and for build 9 regardless of it, the low seven bits are a signed number
  // v, raised by one if negative, and the result is (16384 x v + 1) / 3, truncated. 0x45 is -59,
  // raised to -58, which gives -316757; 0x7F is -1, raised to 0, which gives 0; 0x85 under build 9
  // has v = 5 and gives 27307. With bit 7 set, builds 2 and 3 shift instead: 0x85 gives 5 << 13.
  const Case cases[] = {
      {0x85, 3, 2, 5 << 13, 0}, {0x85, 2, 2, 5 << 13, 1}, {0xE5, 3, 3, -81 * (1 << 18), 1},      {0x85, 9, 1, 27307, 0},
      {0x45, 3, 1, -316757, 0}, {0x7F, 3, 1, 0, 0},       {0x3F, 3, 1, (16384 * 63 + 1) / 3, 0},
  };
  for (const auto& c : cases) {
    OptionArea o;
    rope_option(c.x, c.build, o);
    EXPECT_EQ(o.u8(589), c.p589) << int{c.x} << " build " << c.build;
    EXPECT_EQ(o.i32(592), c.p592) << int{c.x} << " build " << c.build;
    EXPECT_EQ(o.u8(590), c.p590) << int{c.x} << " build " << c.build;
  }
}

// Ranks do not follow build numbers: builds 1, 2, 9 and 12 share rank 8, and build 3 has the
// highest, 13. Code that depends on the age of a build must use the rank. Rank 0 marks builds the
// extension ignores, here those below 1 and build 35.
TEST(ExtensionRank, RanksTheKnownBuilds) {
  const std::pair<std::int32_t, std::uint8_t> cases[] = {{-1, 0}, {0, 0},  {1, 8},  {2, 8},  {3, 13}, {4, 12}, {6, 11},
                                                         {7, 10}, {8, 9},  {9, 8},  {12, 8}, {13, 7}, {15, 6}, {17, 5},
                                                         {19, 4}, {22, 3}, {23, 2}, {24, 1}, {34, 1}, {35, 0}};
  for (const auto& [build, rank] : cases) EXPECT_EQ(extension_rank(build), rank) << build;
}

}  // namespace
}  // namespace pvr::sim::setup
