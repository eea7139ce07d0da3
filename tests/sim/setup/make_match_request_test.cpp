/// @file make_match_request_test.cpp From fixture set-up records to settings
/// records: the description, players and teams, the turn order, the stocks,
/// the seed, and every refusal.
#include "sim/setup/make_match_request.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "assets/schemes/scheme_file.h"
#include "sim/setup/option_tables.h"
#include "support/match_request_fixture.h"

namespace pvr::sim::setup {
namespace {

using pvr::test::offline_record;

// Unwraps the result of make_match_request. A refusal is recorded as a non-fatal failure with its
// error text, and a default record comes back, so the calling test runs on and its later
// comparisons may fail as well.
SettingsRecord made(const MatchRequest& record) {
  auto request = make_match_request(record);
  EXPECT_TRUE(request.has_value()) << (request ? "" : std::string(request.error().text));
  return request ? *request : SettingsRecord{};
}

// Takes all 17 bytes, zeros included, rather than stopping at the first zero. Expected strings
// must therefore be padded to 17: "Team 2" is 6 characters and needs 11 zeros appended. That way
// the comparisons check the padding too.
std::string name_text(const std::array<std::uint8_t, 17>& name) {
  return std::string(reinterpret_cast<const char*>(name.data()), name.size());
}

TEST(SetupRandom, StepsAndDrawsFromTheStateBeforeTheStep) {
  // a = s x 214013 + 2531011, b = a x 214013 + 2531011, then the high half
  // of a and the high half of b.
  EXPECT_EQ(setup_random_step(0), 0x00261E27u);
  // The first step can be checked by hand: from 0, a is 2531011 = 0x00269EC3, whose high half
  // 0x0026 forms the top of 0x00261E27. Feeding that result back in shows that the whole 32-bit
  // result is the next state.
  EXPECT_EQ(setup_random_step(0x00261E27u), 0x7A2B0922u);
  std::uint32_t state = 0x7A2B0922u;
  // setup_draw takes the state by reference and changes it. The value drawn is the remainder of
  // the old state, and the stepped state is seen only on the next line, so the order of these two
  // checks matters.
  EXPECT_EQ(setup_draw(state, 7), 0x7A2B0922u % 7);
  EXPECT_EQ(state, 0x1B7854D8u);
}

TEST(MakeMatchRequest, CopiesTheMapAndSessionParts) {
  // Each case gives a map kind and what may reach the block for it. All cases get the same value
  // and number, so a part that a kind doesn't use must come out as zero rather than being copied
  // along.
  struct Case {
    std::int32_t kind;
    std::uint32_t value;
    std::array<std::uint8_t, 4> first_bytes;
  };
  const Case cases[] = {
      {5, 0, {0, 0, 0, 0}},                    // a map file: nothing but the kind
      {-1, 0xCAFE, {0, 0, 0, 0}},              // a seed
      {-3, 0xCAFE, {0x04, 0x03, 0x02, 0x01}},  // a mission's number
      {-4, 0xCAFE, {0x04, 0x03, 0x02, 0x01}},
  };
  for (const auto& c : cases) {
    auto record = offline_record(2, 2);
    // The number 0x01020304 has four different bytes, so the expected 04 03 02 01 proves that it
    // is written low byte first.
    record.map = {c.kind, 0xCAFE, 0x01020304, {}};
    const auto request = made(record);
    EXPECT_EQ(request.block.map_kind, c.kind);
    EXPECT_EQ(request.block.map_value, c.value) << "kind " << c.kind;
    EXPECT_TRUE(std::equal(c.first_bytes.begin(), c.first_bytes.end(), request.block.map_bytes.begin()));
  }

  auto record = offline_record(2, 2);
  // Forty characters are more than the 32 bytes of map_bytes, so the name has to be cut, and no
  // terminating zero is left in the field.
  const std::string long_name(40, 'L');
  const auto name = pvr::utils::bytes_of(long_name);
  record.map = {-2, 77, 0, pvr::utils::Bytes(name.begin(), name.end())};
  record.game_version = 1003;
  record.file_version = 19;
  record.stream_version = 20;
  // The two flags get 2 and 3 rather than 1, while the flag fields checked below are expected to
  // hold exactly 1.
  record.class_flag = 2;
  record.class_level = 7;
  record.from_recording = 3;
  const auto request = made(record);
  EXPECT_EQ(request.block.map_value, 77u);
  EXPECT_EQ(std::string(request.block.map_bytes.begin(), request.block.map_bytes.end()), std::string(32, 'L'));
  EXPECT_EQ(request.block.own_game_version, 1003);
  // The two stream fields have different sources: the file version 19 lands in the first and the
  // stream version 20 in the second. Different numbers are used so that a swap would show.
  EXPECT_EQ(request.block.stream_version_a, 19u);
  EXPECT_EQ(request.block.stream_version_b, 20u);
  EXPECT_EQ(request.block.session_flag, (std::array<std::uint8_t, 2>{1, 1}));
  EXPECT_EQ(request.block.session_byte, 7);
  EXPECT_EQ(request.block.takes_part, 1);
  EXPECT_EQ(request.block.options.i32(604), 1);
  EXPECT_EQ(request.scheme[21], 100);
}

// Each handicap step is worth a quarter of the energy, and it is the change that is truncated, not
// the sum. With energy 3 and handicap -1 the change is -0.75, which becomes 0 and leaves 3;
// rounding down would give 2. Nothing clamps at zero: 100 with -5 gives -25, stored in the
// unsigned field as 65511.
TEST(MakeMatchRequest, GivesHealthByHandicapTruncatedTowardZero) {
  struct Case {
    std::uint8_t energy;
    std::int8_t handicap;
    std::uint16_t health;
  };
  const Case cases[] = {
      {100, 0, 100}, {100, -1, 75}, {100, 1, 125}, {3, -1, 3},
      {3, 1, 3},     {200, 2, 300}, {100, -4, 0},  {100, -5, static_cast<std::uint16_t>(-25)},
  };
  for (const auto& c : cases) {
    auto record = offline_record(1, 1);
    record.scheme[21] = c.energy;
    record.teams[0].handicap = c.handicap;
    const auto request = made(record);
    // The loop runs over the whole worm array, not just the team's worm count, because the health
    // is filled in for every entry.
    for (const auto& worm : request.block.teams[0].worms) {
      EXPECT_EQ(worm.health, c.health) << "energy " << int{c.energy} << " handicap " << int{c.handicap};
    }
  }
}

// Slots 0 and 3 stay empty, so a team's place in the block differs from its slot. Alliances are
// numbered by first appearance, not by size of the colour: colours 3, 1, 3, 5 become 0, 1, 0, 2.
// Sorting them would have made colour 1 the first alliance.
TEST(MakeMatchRequest, CopiesTeamsInSlotOrderWithAlliancesRenumbered) {
  MatchRequest record = offline_record(0, 1);
  record.scheme[6] = 9;
  record.teams[1] = pvr::test::team_slot(1, 3, 2);
  record.teams[2] = pvr::test::team_slot(2, 1, 8);
  record.teams[4] = pvr::test::team_slot(4, 3, 1);
  record.teams[5] = pvr::test::team_slot(5, 5, 0);
  record.teams[2].wins = 4;
  record.teams[2].no_stock = 1;
  record.teams[2].grave = -1;
  const auto request = made(record);
  const auto& block = request.block;
  EXPECT_EQ(block.team_count, 4);
  EXPECT_EQ(block.alliance_count, 3);
  // The last two entries are unused, yet they hold 0, which is also the number of a real slot.
  // Only team_count tells the two apart.
  EXPECT_EQ(block.team_slot, (std::array<std::int32_t, 6>{1, 2, 4, 5, 0, 0}));
  const std::int8_t alliances[] = {0, 1, 0, 2};
  const std::uint8_t slot_alliances[] = {3, 1, 3, 5};
  const std::uint8_t worm_counts[] = {2, 8, 1, 0};
  for (std::size_t t = 0; t < 4; ++t) {
    EXPECT_EQ(block.teams[t].alliance, alliances[t]) << "team " << t;
    EXPECT_EQ(block.teams[t].slot_alliance, slot_alliances[t]);
    EXPECT_EQ(block.teams[t].worm_count, worm_counts[t]);
  }
  // Block team 1 comes from slot 2, the slot given its own wins, no_stock and grave values above.
  const auto& team = block.teams[1];
  const auto& slot = record.teams[2];
  EXPECT_EQ(team.wins, 4);
  EXPECT_EQ(team.slot_flag, 1);
  // The field holds the grave number plus one, so a grave of -1 is stored as 0.
  EXPECT_EQ(team.slot_value_plus_one, 0);
  EXPECT_EQ(block.teams[0].slot_value_plus_one, 1);
  EXPECT_EQ(name_text(team.name), std::string("Team 2").append(11, '\0'));
  // All eight worms are filled, whatever the count.
  EXPECT_EQ(name_text(block.teams[0].worms[7].name), std::string("Worm 1.7").append(9, '\0'));
  EXPECT_EQ(block.teams[0].worms[7].worm_flag, 9);
  // Three bytes of each four-byte palette entry; the pictures as they are.
  EXPECT_EQ(team.colours_b[3 * 10 + 2], std::to_integer<std::uint8_t>(slot.flag_palette[4 * 10 + 2]));
  // The letters don't pair up: the grave's palette goes to colours_a but its picture to art_b, and
  // the flag's palette goes to colours_b but its picture to art_a. Entry 255 is at byte 1020 of
  // the four-byte palette and at byte 765 of the three-byte one.
  EXPECT_EQ(team.colours_a[3 * 255], std::to_integer<std::uint8_t>(slot.grave_palette[4 * 255]));
  EXPECT_EQ(team.art_a[339], std::to_integer<std::uint8_t>(slot.flag_picture[339]));
  EXPECT_EQ(team.art_b[767], std::to_integer<std::uint8_t>(slot.grave_picture[767]));
}

// Versions 9 and 10 sit on either side of the change. At 9 all 17 bytes are copied, even those
// behind a zero. At 10 the name ends at its first zero and after at most 16 bytes, so byte 17 is
// always zero.
TEST(MakeMatchRequest, KeepsSeventeenByteNamesOnlyBelowLogicVersion10) {
  for (const std::int32_t lv : {9, 10}) {
    auto record = offline_record(1, 1);
    record.logic_version = lv;
    record.teams[0].team_name = pvr::test::raw_name("ABCDEFGHIJKLMNOPQ");
    // The explicit length 5 is needed because a string built from the literal alone would stop at
    // the embedded zero and lose "cd", the part whose fate differs between the two versions.
    record.teams[0].worm_names[0] = pvr::test::raw_name(std::string("ab\0cd", 5));
    const auto request = made(record);
    const auto& team = request.block.teams[0];
    if (lv == 9) {
      EXPECT_EQ(name_text(team.name), "ABCDEFGHIJKLMNOPQ");
      EXPECT_EQ(name_text(team.worms[0].name), std::string("ab\0cd", 5).append(12, '\0'));
    } else {
      EXPECT_EQ(name_text(team.name), std::string("ABCDEFGHIJKLMNOP").append(1, '\0'));
      EXPECT_EQ(name_text(team.worms[0].name), std::string("ab").append(15, '\0'));
    }
  }
}

// Occupied player slots 0, 2 and 5 are packed into records 0, 1 and 2. Every reference to a player
// must go through the same mapping: local player 5 becomes 2, and so does the player of team 0. A
// negative player such as -3 names no slot and is passed through unchanged.
TEST(MakeMatchRequest, NumbersPlayersAndMapsTeamsToThem) {
  auto record = offline_record(3, 3);
  record.players[0] = pvr::test::player("Host", pvr::test::plain_version_record(200));
  record.players[2] = pvr::test::player("Second", {});
  record.players[5] = pvr::test::player("ABCDEFGHIJKLMNOPQRS", {});
  record.players[5].extra = 0xFE;
  record.local_player = 5;
  record.teams[0].player = 5;
  record.teams[1].player = 2;
  record.teams[2].player = -3;
  record.setup_options[0] = 1;
  const auto request = made(record);
  const auto& block = request.block;
  EXPECT_EQ(block.player_count, 3);
  EXPECT_EQ(block.local_record, (std::array<std::int8_t, 2>{2, 2}));
  EXPECT_EQ(block.player_slot[0], 0);
  EXPECT_EQ(block.player_slot[1], 2);
  EXPECT_EQ(block.player_slot[2], 5);
  EXPECT_EQ(name_text(block.players[2].name), std::string("ABCDEFGHIJKLMNOP").append(1, '\0'));
  EXPECT_EQ(block.teams[0].player, 2);
  EXPECT_EQ(block.teams[1].player, 1);
  EXPECT_EQ(block.teams[2].player, -3);
  // The extra byte 0xFE is read as signed, giving -2, and reaches the team through its player.
  // Team 1 belongs to another player, whose extra is 0.
  EXPECT_EQ(block.teams[0].player_extra, -2);
  EXPECT_EQ(block.teams[1].player_extra, 0);
  // A plain record's game version; no proposal: 44 for a known version, the
  // request's logic version for none.
  EXPECT_EQ(block.players[0].game_version, 200);
  EXPECT_EQ(block.players[0].proposed_logic, 44);
  EXPECT_EQ(block.players[1].game_version, -1);
  EXPECT_EQ(block.players[1].proposed_logic, 500);
  EXPECT_EQ(block.players[1].language, -1);

  // The extra value is passed on only while setup option 0 is set. With the option off, the same
  // player's 0xFE gives 0.
  record.setup_options[0] = 0;
  EXPECT_EQ(made(record).block.teams[0].player_extra, 0);
  // Slot 1 holds no player, so there is no record number to map to, and both entries become -1.
  record.local_player = 1;
  EXPECT_EQ(made(record).block.local_record, (std::array<std::int8_t, 2>{-1, -1}));
  EXPECT_EQ(made(offline_record(2, 2)).block.local_record, (std::array<std::int8_t, 2>{0, 0}));
}

TEST(MakeMatchRequest, TellsWhetherTheHostRunsThePlainRecord) {
  using pvr::test::item_version_record;
  // Builds a match from the host's record in slot 0 and the guest's in slot 1 and returns only the
  // resulting flag. An empty byte string stands for a player who sent no version record.
  const auto with_players = [](pvr::utils::Bytes host, pvr::utils::Bytes guest) {
    auto record = offline_record(2, 2);
    record.players[0] = pvr::test::player("Host", std::move(host));
    record.players[1] = pvr::test::player("Guest", std::move(guest));
    return made(record).block.host_plain;
  };
  // Defaults (no record at all) count as the plain record.
  EXPECT_EQ(with_players({}, {}), 1);
  // A plain-form record names a game version, and no language.
  EXPECT_EQ(with_players(pvr::test::plain_version_record(29), {}), 0);
  // A guest whose record starts with items of tags 3 and 4 clears it.
  EXPECT_EQ(with_players({}, item_version_record({{4, 3, 0x01010101}, {4, 4, 0x02020202}, {1, 2, 1}})), 0);
  // The same two items in the opposite order leave the flag set, so their order counts and not
  // just their presence.
  EXPECT_EQ(with_players({}, item_version_record({{4, 4, 0x02020202}, {4, 3, 0x01010101}})), 1);
  // A tag-5 value other than 0 in the host's record clears it.
  EXPECT_EQ(with_players(item_version_record({{4, 5, 0x01010101}}), {}), 0);
}

// Items are given as length, tag and value. The same tag is accepted with some lengths only: tag 3
// is read with two bytes here but skipped with three. When a tag repeats, the first value stays,
// so the language is 7 and not 9.
TEST(VersionRecord, ReadsItemsOfKnownTagsAndLengths) {
  const auto record = pvr::test::item_version_record({
      {2, 3, 0x0141},      // proposed logic 321
      {1, 2, 0x07},        // language 7
      {2, 1, 0x0102},      // a 16-bit value
      {4, 4, 0x0A0B0C0D},  // masked 32-bit
      {8, 5, 0x0102030405060708},
      {3, 3, 0x010101},  // a length that tag doesn't have: skipped
      {1, 2, 0x09},      // language 9: not kept
      {1, 9, 0x33},      // an unknown tag: skipped
  });
  std::array<std::uint8_t, 49> field{};
  // The field has 49 bytes and the record may fill at most 48 of them, so the copy can't overrun
  // and at least one zero is left behind the record. The check must come before the memcpy.
  ASSERT_LE(record.size(), 48u);
  std::memcpy(field.data(), record.data(), record.size());
  const auto version = parse_version_record(field);
  ASSERT_TRUE(version.has_value());
  EXPECT_EQ(version->proposed_logic, 321);
  EXPECT_EQ(version->language, 7);
  EXPECT_EQ(version->tag1, 0x0102);
  // The stored value is XORed with a fixed mask on reading, so the test applies the same mask to
  // the raw item value. The tag-5 value is expected back unmasked.
  EXPECT_EQ(version->tag4, 0x0A0B0C0Du ^ kVersionItemMasks.tag4);
  EXPECT_EQ(version->tag5, 0x0102030405060708u);
  EXPECT_EQ(version->game_version, -1);
  EXPECT_FALSE(version->plain_record);
}

// Crafted records, each given by the bytes after the magic (byte 4 on).
TEST(VersionRecord, WalksItsLengthsInsideItsBuffer) {
  // Three outcomes are kept apart: the items are read, the record is accepted but yields only
  // default values, or parsing fails with kEndlessVersionRecord.
  enum class Read { items, defaults, fails };
  struct Case {
    const char* what;
    std::initializer_list<std::uint8_t> bytes;
    Read read;
  };
  // Two walks are tried. The first starts at byte 4 and moves by the signed byte it stands on: {2,
  // 0x41, 0xFE, 0x41} goes from 4 to 6 and then back by 2 onto byte 4, already zeroed, where it
  // would stay forever. The second starts at byte 5 and moves by an item's length plus two: {3,
  // 0x05, 0x41} goes from 5 to 12, past the text's end at 7 but inside the 49 bytes.
  const Case cases[] = {
      {"one item covering the text", {7, 4, 3, 0x41, 0x01, 0x01, 0x01}, Read::items},
      {"a first step past the text, inside the buffer", {9, 4, 3, 0x41, 0x01, 0x01, 0x01}, Read::defaults},
      {"a first step past the buffer", {100, 4, 3, 0x41, 0x01, 0x01, 0x01}, Read::fails},
      {"a step back onto a byte the walk zeroed", {2, 0x41, 0xFE, 0x41}, Read::fails},
      {"a step back out of the buffer", {2, 0x41, 0x80, 0x41}, Read::fails},
      {"a step back to a byte not yet walked, then past the text", {4, 0x10, 0x41, 0x41, 0xFD, 0x41}, Read::defaults},
      {"an item of length -2 that never moves", {3, 0xFE, 0x41}, Read::fails},
      {"an item stepping back out of the buffer", {3, 0x90, 0x41}, Read::fails},
      {"items ending past the text, inside the buffer", {3, 0x05, 0x41}, Read::defaults},
  };
  for (const auto& c : cases) {
    const auto record = pvr::test::item_version_bytes(c.bytes);
    std::array<std::uint8_t, 49> field{};
    std::memcpy(field.data(), record.data(), record.size());
    const auto version = parse_version_record(field);
    switch (c.read) {
      case Read::fails:
        ASSERT_FALSE(version.has_value()) << c.what;
        EXPECT_EQ(version.error(), kEndlessVersionRecord) << c.what;
        break;
      case Read::defaults:
        ASSERT_TRUE(version.has_value()) << c.what;
        EXPECT_EQ(*version, PlayerVersion{}) << c.what;
        break;
      case Read::items:
        ASSERT_TRUE(version.has_value()) << c.what;
        // The value's four bytes 41 01 01 01 are read low byte first. Tag 3 thus takes a four-byte
        // value as well as a two-byte one.
        EXPECT_EQ(version->proposed_logic, 0x01010141) << c.what;
        break;
    }
  }
}

TEST(VersionRecord, ReadsThePlainFormAndIgnoresOtherMagics) {
  std::array<std::uint8_t, 49> field{0x6B, 0xF8, 0x96, 0x40, 251};
  EXPECT_EQ(parse_version_record(field)->game_version, 251);
  // Changing one byte of the magic makes the record unknown. That is not an error: the result is a
  // plain set of defaults.
  field[0] = 0x6C;
  EXPECT_EQ(*parse_version_record(field), PlayerVersion{});
  // An item read never leaves the buffer, wherever it starts.
  PlayerVersion version;
  const std::array<std::uint8_t, 4> tail{0, 0, 4, 3};
  // Starting at byte 2, the length and tag lie inside the buffer but the four value bytes don't.
  // Starting at byte 3, even the tag is outside. Both reads must return without touching the
  // version.
  read_version_item(tail, 2, version);
  read_version_item(tail, 3, version);
  EXPECT_EQ(version, PlayerVersion{});
}

// Each case spoils one thing in an otherwise accepted record, so the failure found belongs to that
// change. The captureless lambdas convert to the plain function pointers of the table.
TEST(MakeMatchRequest, RefusesRecordsPastTheOutsideGamesTables) {
  struct Case {
    const char* what;
    void (*craft)(MatchRequest&);
    SetupFailure failure;
  };
  const Case cases[] = {
      {"alliance 6", [](MatchRequest& r) { r.teams[1].colour = 6; }, kPastTables},
      {"player 13", [](MatchRequest& r) { r.teams[1].player = 13; }, kPastTables},
      {"9 worms", [](MatchRequest& r) { r.teams[0].worms = 9; }, kPastTables},
      {"a negative worm count", [](MatchRequest& r) { r.teams[0].worms = -1; }, kPastTables},
      {"a version record walking forever",
       [](MatchRequest& r) {
         // The walk fails in the item step: length -2 plus the two bytes for length and tag moves
         // by 0. No team has to refer to slot 3 for its record to be parsed.
         r.players[3] = pvr::test::player("P", pvr::test::item_version_bytes({3, 0xFE, 0x41}));
       },
       kEndlessVersionRecord},
      {"a strength index past the tables",
       [](MatchRequest& r) {
         // Byte 37 is the power byte of scheme weapon 0, which starts at byte 36. The index is
         // refused here together with logic version 34.
         r.logic_version = 34;
         r.scheme[37] = 25;
       },
       kStrengthPastTables},
      {"no alliance for a first round", [](MatchRequest& r) { r.teams = {}; }, kNoAllianceToDraw},
      {"no alliance for a drawn later round",
       [](MatchRequest& r) {
         // Without teams there are no alliances to draw from. The carry value 0xFFFF marks a later
         // round whose order is still drawn, so it is refused just like a first round.
         r.teams = {};
         r.carry_over.value = 0xFFFF;
       },
       kNoAllianceToDraw},
  };
  for (const auto& c : cases) {
    auto record = offline_record(2, 2);
    c.craft(record);
    const auto request = make_match_request(record);
    ASSERT_FALSE(request.has_value()) << c.what;
    EXPECT_EQ(request.error(), c.failure) << c.what;
  }
  // An absent slot is not checked; a carried turn order needs no draw.
  auto record = offline_record(2, 2);
  // Colour 9 would be refused in an occupied slot, as 6 is above, but slot 4 holds no team.
  record.teams[4].colour = 9;
  EXPECT_TRUE(make_match_request(record).has_value());
  record.teams = {};
  record.carry_over.value = 5;
  const auto carried = make_match_request(record);
  ASSERT_TRUE(carried.has_value());
  EXPECT_EQ(carried->rounds_counted, 6u);
}

// The expected values come from replaying the draws with the same generator, so the test fixes
// both the number of draws and their order. An extra or missing draw would shift every later value
// and the seed.
TEST(MakeMatchRequest, DrawsTheTurnOrderThenTheSeed) {
  auto record = offline_record(5, 3, 0x1234);
  const auto request = made(record);
  // Alliances of 2, 2 and 1 teams: one draw over 3, then over 2, 2 and 1.
  std::uint32_t s = 0x1234;
  const auto first_alliance = setup_draw(s, 3);
  // A braced list is evaluated from left to right, which keeps the three draws in order. The draw
  // over 1 always gives 0 but still steps the state, so it can't be left out.
  const auto first_teams = std::array{setup_draw(s, 2), setup_draw(s, 2), setup_draw(s, 1)};
  EXPECT_EQ(request.block.first_alliance, first_alliance);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(request.block.alliance_rows[i].first_team, first_teams[i]);
  // The seed is the state as the draws left it, and the generator is then stepped once more, so
  // the record's setup_random is already one step past the seed.
  EXPECT_EQ(request.block.seed, s);
  EXPECT_EQ(request.setup_random, setup_random_step(s));
  EXPECT_EQ(request.rounds_counted, 1u);
}

// Alliance 1 has no team, and a draw over 0 would divide by zero. Its row gets first team 0 and
// the state stays put, so alliance 2 uses the very next draw. The checks below share one state and
// must stay in this order.
TEST(DrawTurnOrder, AnAllianceWithoutTeamsTakesNoDraw) {
  SettingsRecord request;
  request.setup_random = 99;
  request.block.alliance_count = 3;
  request.block.team_count = 2;
  request.block.teams[0].alliance = 0;
  request.block.teams[1].alliance = 2;
  draw_turn_order(request);
  std::uint32_t s = 99;
  EXPECT_EQ(request.block.first_alliance, setup_draw(s, 3));
  EXPECT_EQ(request.block.alliance_rows[0].first_team, setup_draw(s, 1));
  EXPECT_EQ(request.block.alliance_rows[1].first_team, 0);
  EXPECT_EQ(request.block.alliance_rows[2].first_team, setup_draw(s, 1));
  EXPECT_EQ(request.setup_random, s);
}

// Builds one carried row: the first team in byte 0, the ammo of weapon 1 in bytes 3 and 4, low
// byte first, and the filled mark in the last byte. The cast to unsigned comes before the shift so
// that negative ammo splits cleanly: -300 is 0xFED4 and is stored as D4 FE.
std::array<std::byte, kCarryRowBytes> carry_row(std::uint8_t first_team, std::int16_t ammo_of_weapon_1, bool filled) {
  std::array<std::byte, kCarryRowBytes> row{};
  row[0] = std::byte(first_team);
  row[3] = std::byte(static_cast<std::uint16_t>(ammo_of_weapon_1) & 0xFF);
  row[4] = std::byte(static_cast<std::uint16_t>(ammo_of_weapon_1) >> 8);
  row[kCarryRowBytes - 1] = std::byte(filled ? 1 : 0);
  return row;
}

TEST(MakeMatchRequest, TakesACarriedTurnOrderAndStocks) {
  // Both values take the turn order from the carried rows. They differ in whether the generator is
  // used: 3 leaves it alone, while 0xFFFF draws an order first and then has it replaced by the
  // carried one.
  for (const std::uint16_t value : {std::uint16_t{3}, std::uint16_t{0xFFFF}}) {
    auto record = offline_record(4, 2, 0x55);
    record.scheme[8] = 1;  // stockpiling
    record.carry_over.value = value;
    record.carry_over.starting_alliance = 1;
    // The second row isn't filled, so its -300 must not show up, though its first team still
    // counts. The third row is filled but lies beyond the two alliances.
    record.carry_over.rows = {carry_row(1, 7, true), carry_row(0, -300, false), carry_row(1, 9, true)};
    const auto request = made(record);
    EXPECT_EQ(request.block.first_alliance, 1);
    EXPECT_EQ(request.block.alliance_rows[0].first_team, 1);
    EXPECT_EQ(request.block.alliance_rows[1].first_team, 0);
    // Only the first alliance_count rows; only filled ones carry ammo.
    EXPECT_EQ(request.carried_ammo[0][1], 7);
    EXPECT_EQ(request.carried_ammo[1][1], 0);
    EXPECT_EQ(request.carried_ammo[2][1], 0);
    // The sum is wider than 16 bits, so 0xFFFF counts as 65536 rounds and doesn't wrap to 0.
    EXPECT_EQ(request.rounds_counted, value + 1u);
    // A drawn order steps the generator before the seed is taken.
    std::uint32_t s = 0x55;
    if (value == 0xFFFF) {
      // Three steps: one for the first alliance and one for the first team of each of the two
      // alliances. The drawn values don't matter here, only the state they leave for the seed.
      for (int k = 0; k < 3; ++k) s = setup_random_step(s);
    }
    EXPECT_EQ(request.block.seed, s) << value;
  }
}

// The carried value 3 replaces the scheme's own only if all three conditions hold: a logic version
// of at most 1, a stream version of at least 12, and a scheme byte other than 0. The last three
// cases each break one of them.
TEST(MakeMatchRequest, CarriesTheWormSelectOptionOnlyForItsVersions) {
  struct Case {
    std::int32_t logic;
    std::uint16_t stream;
    std::uint8_t worm_select;
    bool carried;
  };
  const Case cases[] = {
      {0, 12, 1, true}, {1, 20, 1, true}, {-1, 12, 1, true}, {2, 12, 1, false}, {0, 11, 1, false}, {0, 12, 0, false},
  };
  for (const auto& c : cases) {
    auto record = offline_record(2, 2);
    record.logic_version = c.logic;
    record.stream_version = c.stream;
    record.scheme[9] = c.worm_select;
    record.carry_over = {4, 0, {}, std::uint8_t{3}};
    const auto request = made(record);
    // Without a carried value the option comes from the scheme byte, reduced to 0 or 1 below logic
    // version 77. All cases here lie below it.
    const std::uint8_t own = c.logic < 77 ? c.worm_select != 0 : c.worm_select;
    EXPECT_EQ(request.block.options.u8(429), c.carried ? 3 : own) << c.logic << " " << c.stream;
  }
}

// Compares the weapon table with the lookups used for scheme files. Only the kinds that stand for
// a scheme slot of their own are compared; weapon 0 is left out although its type is 0.
TEST(WeaponKinds, NameTheSchemeSlotsOfTheSchemeFiles) {
  for (std::size_t w = 0; w < kWeaponCount; ++w) {
    const auto [s, type] = weapon_kinds()[w];
    const bool standard = (type == 0 && w > 0) || type == 3 || type == 5 || type == 6;
    if (standard) {
      EXPECT_EQ(pvr::assets::standard_weapon_id(s), w) << "weapon " << w;
    }
    if (type == 8) {
      EXPECT_EQ(pvr::assets::super_weapon_id(s), w) << "weapon " << w;
    }
  }
  // Two weapons read the same scheme slot, so a slot number alone does not identify a weapon.
  EXPECT_EQ(weapon_kinds()[25].scheme_weapon, weapon_kinds()[24].scheme_weapon);
}

// Scheme weapon s's four bytes: ammo, power, delay, crate chance.
void scheme_weapon(MatchRequest& record, std::size_t s, std::uint8_t ammo, std::uint8_t delay) {
  // Weapon blocks are four bytes wide from byte 36 on, so weapon 9 has its ammo at 72 and its
  // delay at 74. The power and crate chance bytes keep what the fixture put there.
  record.scheme[36 + 4 * s] = ammo;
  record.scheme[38 + 4 * s] = delay;
}

// Three teams in two alliances mean that one alliance has two teams. Both rows must still show 3
// Bazookas; adding the scheme's ammo per team would give 6 in one of them.
TEST(StockAlliances, FillsAmmoOncePerAllianceFromTheScheme) {
  auto record = offline_record(3, 2);
  scheme_weapon(record, 0, 3, 2);     // Bazooka
  scheme_weapon(record, 9, 10, 0);    // Shotgun: 10 is unlimited
  scheme_weapon(record, 1, 0xFF, 0);  // Homing Missile: -1 adds -1
  // Super weapons have their own run of four-byte blocks from byte 216, so number 4 has its ammo
  // at 232 and its delay at 234.
  record.scheme[216 + 4 * 4] = 2;     // Earthquake, a super weapon
  record.scheme[218 + 4 * 4] = 5;
  record.teams[2].no_stock = 1;
  const auto request = made(record);
  for (std::size_t a = 0; a < 2; ++a) {
    const auto& row = request.block.alliance_rows[a];
    EXPECT_EQ(row.ammo_counts[1], 3);
    EXPECT_EQ(row.ammo_counts[11], -1);
    EXPECT_EQ(row.ammo_counts[2], -1);
    EXPECT_EQ(row.ammo_counts[10], 2);
    EXPECT_EQ(row.ammo_counts[57], -1);  // always unlimited
    EXPECT_EQ(row.ammo_counts[25], 0);   // shares weapon 24's bytes, no ammo of its own
    EXPECT_EQ(row.delays[1], 2);
    EXPECT_EQ(row.delays[10], 5);
  }
  // Delays fill all six rows, ammo only the alliances'.
  EXPECT_EQ(request.block.alliance_rows[5].delays[1], 2);
  EXPECT_EQ(request.block.alliance_rows[5].ammo_counts[1], 0);
}

// Which delays are read depends on the logic version: the super weapon's from 53 on, while the
// utility's shows at 92 and that of Damage x2 at 420. The Bazooka's negative delay is also stored
// one lower, -4 instead of -3, in the cases from 406 up.
TEST(StockAlliances, AppliesTheDelayRulesOfTheLogicVersion) {
  struct Case {
    std::int32_t logic;
    std::int16_t bazooka, scales, laser, damage;
  };
  // Bazooka's delay byte is -3; Scales of Justice (41, super) 4; Laser Sight
  // (65, a utility) 6; Damage x2 (67) 7.
  const Case cases[] = {
      {52, -3, 0, 0, 0}, {53, -3, 4, 0, 0}, {92, -3, 4, 6, 0}, {406, -4, 4, 6, 0}, {420, -4, 4, 6, 7},
  };
  for (const auto& c : cases) {
    auto record = offline_record(1, 1);
    record.logic_version = c.logic;
    record.rules_time = 0;
    scheme_weapon(record, 0, 1, 0xFD);
    record.scheme[218 + 4 * 5] = 4;
    scheme_weapon(record, 41, 1, 6);
    scheme_weapon(record, 44, 1, 7);
    // The row is copied because made returns a temporary; a reference into it would not outlive
    // this statement.
    const auto row = made(record).block.alliance_rows[0];
    EXPECT_EQ(row.delays[1], c.bazooka) << c.logic;
    EXPECT_EQ(row.delays[41], c.scales) << c.logic;
    EXPECT_EQ(row.delays[65], c.laser) << c.logic;
    EXPECT_EQ(row.delays[67], c.damage) << c.logic;
    EXPECT_EQ(row.delays[0], 0);
  }
}

// The built-in scheme is applied on top of the match's scheme: ammo is added, so 2 and 3 Jet Packs
// make 5, but a delay replaces the earlier one, so 1 becomes -2.
TEST(StockAlliances, TakesTheBuiltInSchemesOwnBytes) {
  auto record = offline_record(1, 1);
  scheme_weapon(record, 39, 2, 1);  // Jet Pack from the scheme
  record.builtin_scheme = 3;
  record.builtin_scheme_bytes.assign(5 + pvr::assets::kSchemeBlockSize, std::byte{0});
  // Five bytes precede the scheme block, so the helper adds 5 and lets the test use the same
  // offsets as for record.scheme.
  const auto own = [&record](std::size_t n) -> std::byte& { return record.builtin_scheme_bytes[5 + n]; };
  own(36 + 4 * 39) = std::byte{3};     // Jet Pack: 3 more
  own(38 + 4 * 39) = std::byte{0xFE};  // its delay becomes -2
  own(36 + 4 * 40) = std::byte{10};    // Low Gravity: 10 gives -2
  own(216 + 4 * 0) = std::byte{4};     // Freeze (super weapon 0)
  auto row = made(record).block.alliance_rows[0];
  EXPECT_EQ(row.ammo_counts[62], 5);
  EXPECT_EQ(row.delays[62], -2);
  EXPECT_EQ(row.ammo_counts[63], -2);
  EXPECT_EQ(row.ammo_counts[60], 4);

  // Scheme 4 has no bytes of its own that set-up reads; five bytes are none.
  record.builtin_scheme = 4;
  // Only the match's own 2 Jet Packs are left. The bytes are still present and it is the scheme
  // number 4 that keeps them from being used.
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[62], 2);
  record.builtin_scheme = 3;
  record.builtin_scheme_bytes.resize(5);
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[62], 2);
  // A short built-in scheme reads as zeros past its end.
  record.builtin_scheme_bytes.resize(5 + 216);
  // The block now ends at offset 216, exactly where the bytes of Freeze began, so its earlier 4
  // becomes 0.
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[60], 0);
}

// The carry value decides between the two sources. In a first round the carried 5 is dropped and
// the scheme's 3 is used; in a later round the 5 stays and nothing is added. The two teams share
// one alliance, so 3 rather than 6 shows a single addition.
TEST(StockAlliances, KeepsCarriedAmmoUnderStockpiling2InALaterRound) {
  for (const std::uint16_t carry : {std::uint16_t{0}, std::uint16_t{2}}) {
    auto record = offline_record(2, 1);
    record.scheme[8] = 2;
    scheme_weapon(record, 0, 3, 0);
    record.carry_over = {carry, 0, {carry_row(0, 5, true)}, std::nullopt};
    const auto request = made(record);
    // A first round adds the alliance's ammo once; a later one keeps the carried.
    EXPECT_EQ(request.block.alliance_rows[0].ammo_counts[1], carry == 0 ? 3 : 5) << carry;
  }
}

TEST(StockAlliances, ZeroesCarriedAmmoBelowLogicVersion14WithoutStockpiling) {
  auto record = offline_record(2, 1);
  record.logic_version = 13;
  record.rules_time = 0;
  scheme_weapon(record, 0, 3, 0);
  record.carry_over = {2, 0, {carry_row(0, 5, true)}, std::nullopt};
  // Option 482 is -1: every team adds its ammo after the row is zeroed.
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[1], 3);
  record.scheme[8] = 1;
  // With stockpiling the row is no longer zeroed, so the carried 5 stays and each of the two teams
  // adds its 3, making 11.
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[1], 5 + 3 + 3);
}

TEST(StockAlliances, GivesTeamWeaponsByTheFirstSlotOfTheTeamsName) {
  auto record = offline_record(3, 1, 7);
  // Byte 34 of the scheme is set for the team weapons. The three teams share one alliance, so all
  // bonuses meet in row 0.
  record.scheme[34] = 1;
  record.carry_over = {1, 0, {carry_row(1, 0, false)}, std::nullopt};  // the second team moves first
  record.teams[0].special_weapon = 1;                                  // Mole Bomb (26), 3
  record.teams[1].special_weapon = 3;                                  // Homing Pigeon (4), 2
  record.teams[2].special_weapon = 2;
  record.teams[2].team_name = record.teams[1].team_name;
  const auto row = made(record).block.alliance_rows[0];
  // The third team's name finds the second's slot, so its team weapon is
  // the Pigeon too; only the second team, which moves first, gets it.
  EXPECT_EQ(row.ammo_counts[4], 2);
  EXPECT_EQ(row.ammo_counts[26], 0);
  EXPECT_EQ(row.ammo_counts[53], 0);

  // Below logic version 21 every team gets its bonus, by the first slot of
  // its name: twice the Pigeon.
  record.logic_version = 20;
  record.rules_time = 0;
  // Team 0 now adds its 3 Mole Bombs. The second and third teams both resolve to the second's slot
  // and add 2 Pigeons each, making 4, while the third team's own choice, weapon 53, is still never
  // used.
  const auto old_row = made(record).block.alliance_rows[0];
  EXPECT_EQ(old_row.ammo_counts[26], 3);
  EXPECT_EQ(old_row.ammo_counts[4], 4);
  EXPECT_EQ(old_row.ammo_counts[53], 0);
  // Below -2 the first amounts; below 14 every team zeroes the row before
  // it adds its own, so the last team's bonus is what stays.
  record.logic_version = -3;
  // The last team to write the row is the third, which finds the Pigeon through the second team's
  // name. The older amount is 1, and the zeroing before it removes what the second team had added.
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[4], 1);
  // A team weapon past the table gives nothing.
  record.teams[1].special_weapon = 8;
  record.teams[2].special_weapon = 0xFF;
  EXPECT_EQ(made(record).block.alliance_rows[0].ammo_counts[4], 0);
}

}  // namespace
}  // namespace pvr::sim::setup
