/// @file status_record_test.cpp The status record, its named values and the
/// record written back into a state.
#include "sim/core/status_record.h"

#include <gtest/gtest.h>

#include <cstring>

namespace pvr::sim {
namespace {

/// A root with two teams and, under a listener, a worm and a mine in the
/// entity list, with an id that has no node between them.
struct Round {
  MatchState state;
  ObjectId team_1 = 0, team_2 = 0, worm = 0, mine = 0;
  // Adds the objects in a fixed order, so two Rounds give their objects the same ids. The tests
  // rely on this when they make a record from one Round and compare it after writing it into
  // another.
  Round() {
    const ObjectId root = state.objects.add_root(Manager{});
    team_1 = state.objects.add_child(root, Team{});
    team_2 = state.objects.add_child(root, Team{});
    const ObjectId listener = state.objects.add_child(root, Listener{BodyTag{0, kClassObjectListener}});
    worm = state.objects.add_child(listener, Worm{});
    mine = state.objects.add_child(listener, Mine{});
    // The record refers to entities by their place in this list: worm 0, the id without a node 1,
    // mine 2, listener 3.
    state.entities.ids = {worm, 99, mine, listener};
  }
  // std::get throws std::bad_variant_access if the id names an object other than a team.
  Team& team(ObjectId id) { return std::get<Team>(state.objects.at(id).body); }
};

// Makes a record from one Round and writes it into a fresh one. The record keeps some values in a
// narrower form, so what comes back isn't always what went in.
TEST(StatusRecord, MadeFromAStateAndWrittenBack) {
  Round r;
  std::get<Worm>(r.state.objects.at(r.worm).body).refocus = 3;
  entity_of(r.state, r.mine)->overlapping = 1;
  // The cache names the mine by object id; the record replaces that id with the mine's place in
  // the entity list.
  r.state.status.collision_cache = {static_cast<std::uint32_t>(r.mine), 4, 5, 6, 7};
  r.state.status.crate_count = 9;
  r.team(r.team_1).traits[2] = 11;
  r.team(r.team_2).aim_shown = 22;

  const StatusRecord record = make_status_record(r.state);
  // One byte per listed entity: 0 for the worm, 2 for id 99, which has no node, 1 for the
  // overlapping mine, 0 for the listener.
  EXPECT_EQ(record.entity_bytes, (std::vector<std::uint8_t>{0, 2, 1, 0}));
  // The worm's refocus of 3 is recorded as the flag 1, which is why 1 and not 3 is written back
  // below.
  EXPECT_EQ(record.worm_flags, (std::vector<std::uint8_t>{1, 0, 0, 0}));
  EXPECT_EQ(record.cache_index, 2);
  // The id is zeroed because cache_index now carries it; the other cache fields keep their values.
  EXPECT_EQ(record.status.collision_cache.object, 0u);
  EXPECT_EQ(record.status.collision_cache.shape, 4);
  ASSERT_EQ(record.teams.size(), 2u);
  // A team's entry is a row of words in which traits[2] lies at 2 and aim_shown at 10.
  EXPECT_EQ(record.teams[0][2], 11);
  EXPECT_EQ(record.teams[1][10], 22);

  Round back;
  // Set beforehand to show that a recorded 0 clears the word and isn't skipped.
  entity_of(back.state, back.worm)->overlapping = 1;
  write_status_record(back.state, record);
  // Index 2 is turned back into the id at that place in this state's own list, again the mine.
  EXPECT_EQ(back.state.status.collision_cache, r.state.status.collision_cache);
  EXPECT_EQ(back.state.status.crate_count, 9);
  EXPECT_EQ(std::get<Worm>(back.state.objects.at(back.worm).body).refocus, 1);
  EXPECT_EQ(entity_of(back.state, back.worm)->overlapping, 0);
  EXPECT_EQ(entity_of(back.state, back.mine)->overlapping, 1);
  EXPECT_EQ(back.team(back.team_1).traits[2], 11);
  EXPECT_EQ(back.team(back.team_2).aim_shown, 22);
}

// Object 12345 isn't in entities.ids, so the index is -1 and the whole cache is dropped, including
// the fields that a found object would keep. Writing -1 back gives an empty cache.
TEST(StatusRecord, ACacheOutsideTheEntityListIsCleared) {
  Round r;
  r.state.status.collision_cache = {12345, 4, 5, 6, 7};
  const StatusRecord record = make_status_record(r.state);
  EXPECT_EQ(record.cache_index, -1);
  EXPECT_EQ(record.status.collision_cache, CollisionCache{});
  write_status_record(r.state, record);
  EXPECT_EQ(r.state.status.collision_cache, CollisionCache{});
}

// Recording passes over the dead team_1, so the record's single entry holds team_2's 5. Writing
// counts dead teams too: that entry goes to team_1, and team_2, now second, has no entry and keeps
// its 8.
TEST(StatusRecord, TeamsBeyondTheRecordKeepTheirWords) {
  Round r;
  r.state.objects.at(r.team_1).dead = 1;  // dead teams are not recorded
  r.team(r.team_2).stopped_shots = 5;
  const StatusRecord record = make_status_record(r.state);
  ASSERT_EQ(record.teams.size(), 1u);
  Round back;
  back.team(back.team_2).stopped_shots = 8;
  back.state.objects.at(back.team_1).dead = 1;
  write_status_record(back.state, record);
  // Written back in children order, dead teams included.
  EXPECT_EQ(back.team(back.team_1).stopped_shots, 5);
  EXPECT_EQ(back.team(back.team_2).stopped_shots, 8);
}

TEST(NamedValues, StoreKnownNamesAndReturnTheRest) {
  Round r;
  StatusRecord record = make_status_record(r.state);
  const StatusRecord before = record;
  // An empty list has nothing to return and must leave the record as it was.
  EXPECT_TRUE(apply_named_values(record, {}).empty());
  EXPECT_EQ(record, before);

  const std::vector<NamedValue> values{
      {"crate count", 4},
      {"crate count", 7},
      {"host", 0x1FF},
      {"player 12 connected", 0x102},
      {"player 13 left", 1},
      {"team 0 shows fuse", 1},
      {"team 2 aim shown", 6},
      {"team 3 aim shown", 6},
      {"camera reason 13 box bottom", -3},
      {"camera reason 14 box used", 1},
      {"board line 19 long hold", 8},
      {"panel alliance 5", 10},
      {"panel alliance 2 teams entry 3", 12},
      {"panel skip bounce", 13},
      {"sync replay slowdown over", 14},
      {"no such name", 2},
  };
  // The names that weren't stored come back sorted, not in input order. Player 13, camera reason
  // 14, and teams 0 and 3 of a two-team record are just out of range.
  EXPECT_EQ(apply_named_values(record, values),
            (std::vector<std::string>{"camera reason 14 box used", "no such name", "player 13 left",
                                      "team 0 shows fuse", "team 3 aim shown"}));
  const StatusBlock& s = record.status;
  // For a repeated name the first value, 4, wins; the second is neither stored nor returned.
  EXPECT_EQ(s.crate_count, 4);
  // A byte field takes the low byte of the value: 0x1FF becomes 0xFF, which is -1 in the signed
  // host, and 0x102 becomes 2 below.
  EXPECT_EQ(s.host, -1);
  EXPECT_EQ(s.player_connected[12], 2);
  EXPECT_EQ(record.teams[1][10], 6);
  EXPECT_EQ(s.camera_reason_boxes[13].bottom, -3);
  EXPECT_EQ(s.board.long_hold[19], 8);
  EXPECT_EQ(s.turn_order.panel_alliance[5], 10);
  EXPECT_EQ(s.turn_order.alliance_panels[2].entries[3], 12);
  EXPECT_EQ(s.turn_order.panel.skip_bounce, 13);
  EXPECT_EQ(s.sync_replay_slowdown_over, 14);
}

TEST(LevelRecord, TakesTheLandAndTheSessionFieldsAtTheirPlaces) {
  std::vector<std::byte> record(kLevelRecordSize);
  // Writes the low byte first, so -100 (0xFFFFFF9C) is stored as 9C FF FF FF.
  const auto word = [&](std::size_t at, std::int32_t v) {
    for (std::size_t k = 0; k < 4; ++k) record[at + k] = static_cast<std::byte>(static_cast<std::uint32_t>(v) >> (8 * k));
  };
  const auto byte = [&](std::size_t at, std::uint8_t v) { record[at] = static_cast<std::byte>(v); };
  word(1356, -100);
  word(1360, 2000 << 16);
  word(1364, 3 << 16);
  word(1392, 1920);
  word(1404, 12500);
  word(1408, 696);
  word(288, -1);
  // A flag in effect: 7 here is expected as border 1, just as the 9 at 3240 becomes replay_rules
  // 1.
  word(1324, 7);
  word(1328, 25);
  word(1396, 696);
  byte(3056, 4);
  byte(3037, 1);
  // The pattern wraps at 256, so neighbouring bytes differ and a copy shifted by one place would
  // show: the last byte is 375 * 7 = 2625, kept as 65.
  for (std::size_t k = 0; k < 376; ++k) byte(632 + k, static_cast<std::uint8_t>(k * 7));
  word(3240, 9);
  word(0, 480);
  word(4, 2);
  for (const auto& [at, v] : {std::pair{3025, 1}, std::pair{3026, 2}, std::pair{3030, 3}, std::pair{3031, 4},
                              std::pair{3035, 5}, std::pair{3055, 6}}) {
    byte(static_cast<std::size_t>(at), static_cast<std::uint8_t>(v));
  }
  // The per-player arrays lie whole in the record; the bytes between them
  // and the two bytes the copy leaves alone (3,037 is the land's, 3,056 too).
  for (std::size_t k = 0; k < 13; ++k) {
    byte(3010 + k, static_cast<std::uint8_t>(0x10 + k));
    byte(3040 + k, static_cast<std::uint8_t>(0x40 + k));
  }
  for (const auto& [at, v] : {std::pair{3023, 7}, std::pair{3024, 0xFF}, std::pair{3027, 9}, std::pair{3028, 10},
                              std::pair{3029, 11}, std::pair{3032, 12}, std::pair{3033, 13}, std::pair{3034, 14},
                              std::pair{3036, 15}, std::pair{3053, 16}, std::pair{3054, 17}}) {
    byte(static_cast<std::size_t>(at), static_cast<std::uint8_t>(v));
  }
  word(3060, -5);

  MatchState state;
  // Nonzero beforehand, so that the checks at the end can tell a field left alone from one
  // overwritten with zero.
  state.announce_rules = 3;
  state.second_language = 4;
  ASSERT_TRUE(apply_level_record(state, record).has_value());
  const LandInfo& land = state.land;
  EXPECT_EQ(land.left_limit, -100);
  EXPECT_EQ(land.right_limit, 2000 << 16);
  EXPECT_EQ(land.top_limit, 3 << 16);
  EXPECT_EQ(land.width, 1920);
  EXPECT_EQ(land.reach, (std::array<std::int32_t, 2>{12500, 696}));
  EXPECT_EQ(land.scheme_value, -1);
  EXPECT_EQ(land.border, 1);
  EXPECT_EQ(land.water_percent, 25);
  EXPECT_EQ(land.height, 696);
  EXPECT_EQ(land.object_collision_level, 4);
  EXPECT_EQ(land.camera_byte, 1);
  EXPECT_EQ(state.session[0], 0);
  EXPECT_EQ(state.session[375], static_cast<std::uint8_t>(375 * 7));
  EXPECT_EQ(state.replay_rules, 1);
  EXPECT_EQ(state.stock_logic, 480);
  EXPECT_EQ(state.local_player, 2u);
  // Distinct values in the order of their offsets, so two swapped fields would fail.
  EXPECT_EQ((std::array<std::uint8_t, 6>{state.rules_68, state.eightfold_standing, state.effect_lines,
                                         state.variant_3_rules, state.plain_texts, state.weapon59_super}),
            (std::array<std::uint8_t, 6>{1, 2, 3, 4, 5, 6}));
  for (std::size_t k = 0; k < 13; ++k) {
    EXPECT_EQ(state.version_57_72[k], 0x10 + k) << k;
    EXPECT_EQ(state.old_player_mark[k], 0x40 + k) << k;
  }
  EXPECT_EQ((std::array<std::uint8_t, 9>{state.host_teamless, static_cast<std::uint8_t>(state.mode_33),
                                         state.rules_109, state.rules_104, state.single_super_sheep, state.still_gas,
                                         state.rules_369, state.no_control_hold, state.language}),
            (std::array<std::uint8_t, 9>{7, 0xFF, 9, 10, 11, 12, 13, 14, 15}));
  // The cast above hides the sign; this shows that byte 0xFF is read as a signed -1.
  EXPECT_EQ(state.mode_33, -1);
  EXPECT_EQ(state.short_round_rule, 16);
  EXPECT_EQ(state.result_layout, 17);
  EXPECT_EQ(state.mode_33_value, -5);
  EXPECT_EQ(state.announce_rules, 3);
  EXPECT_EQ(state.second_language, 4);

  // A short record is refused and changes nothing.
  MatchState untouched;
  // One byte less than the full size is enough for a refusal.
  record.pop_back();
  EXPECT_EQ(apply_level_record(untouched, record).error(), "a level record shorter than 3,248 bytes");
  EXPECT_EQ(untouched.land, MatchState{}.land);
}

}  // namespace
}  // namespace pvr::sim
