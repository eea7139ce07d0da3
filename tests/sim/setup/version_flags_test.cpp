/*
 * Checks how the rules of a match are derived from the logic version, the players' game versions
 * and the machine's own version. A compact Mix is turned by request_of into a settings record,
 * which the tests adjust where a case needs more. The derivations then either fill a MatchState,
 * return a value or, for the version fixes, change the record itself. Many cases turn on who
 * decides: the host, a vote among players, the local player when the machine takes part, or the
 * own version when there are no players. Cases on both sides of a threshold pin where a result
 * changes.
 */
#include "sim/setup/version_flags.h"

#include <gtest/gtest.h>

#include <vector>

namespace pvr::sim::setup {
namespace {

// The tables fill this by position, so {400} sets only the game version and {-1, -5} also sets the
// proposed logic version. A new member belongs at the end.
struct Player {
  std::int32_t e = 0;        ///< game version
  std::int32_t d = 0;        ///< proposed logic version
  std::int32_t g = 0;        ///< language
};

// Filled by position as well, in the order logic, players, takes_part, local, own; a change of
// order would give the case tables another meaning.
struct Mix {
  std::int32_t logic = 0;
  std::vector<Player> players;
  bool takes_part = false;
  // Index into players of the machine's own player; -1 means that it has no record there.
  std::int8_t local = -1;
  std::int32_t own = 0;
};

// Starts from a cleared request, so whatever a mix does not name is zero. The mix must not hold
// more players than the block has records, because the loop does not check the index.
SettingsRecord request_of(const Mix& mix) {
  SettingsRecord r = clear_request();
  r.block.options.set_logic_version(mix.logic);
  r.block.player_count = static_cast<std::uint8_t>(mix.players.size());
  for (std::size_t k = 0; k < mix.players.size(); ++k) {
    r.block.players[k].game_version = mix.players[k].e;
    r.block.players[k].proposed_logic = mix.players[k].d;
    r.block.players[k].language = mix.players[k].g;
  }
  r.block.takes_part = mix.takes_part;
  // Both entries get the same index, so no case here covers a record in which they differ.
  r.block.local_record = {mix.local, mix.local};
  r.block.own_game_version = mix.own;
  return r;
}

using Marks = std::array<std::uint8_t, kPlayerCount>;
// Each index must be below kPlayerCount, as the array access is unchecked. An empty list gives no
// marks.
Marks marks_at(std::initializer_list<std::size_t> set) {
  Marks m{};
  for (std::size_t k : set) m[k] = 1;
  return m;
}

// Covers three results that share the same inputs. Where a machine takes part without a record
// although there are players, the layout is 1, the class of version -1. Its own version of 0 would
// be class 2, so that field is not what is read there.
TEST(VersionVote, OldPlayerMarkResultLayoutAndCollisionLevelAcrossMixes) {
  struct Case {
    const char* what;
    Mix mix;
    std::uint8_t option_491;
    Marks marks;
    std::uint8_t layout;
    std::uint8_t collision;
  };
  const std::vector<Case> cases = {
      {"replay without players decides from own", {100, {}, true, -1, 500}, 5, marks_at({0}), 8, 5},
      {"replay without players, not taking part", {100, {}, false, -1, 500}, 5, marks_at({}), 8, 5},
      {"old host is marked", {100, {{500}, {600}}, false, -1, 0}, 5, marks_at({0}), 8, 5},
      {"one old guest is marked", {100, {{600}, {400}, {700}}, false, -1, 0}, 5, marks_at({1}), 8, 5},
      {"two old guests: none", {100, {{600}, {400}, {500}}, false, -1, 0}, 5, marks_at({}), 8, 5},
      {"own old player overrides", {100, {{600}, {400}, {500}}, true, 2, 0}, 5, marks_at({2}), 8, 5},
      {"from logic 364 no marks", {364, {{100}}, false, -1, 0}, 5, marks_at({}), 0, 5},
      {"taking part without a record", {100, {{600}, {400}}, true, -1, 0}, 5, marks_at({1}), 1, 5},
      {"logic 36, guests of 314..559 lower the level", {36, {{600}, {400}, {450}, {200}}, false, -1, 0}, 5,
       marks_at({}), 8, 4},
      {"logic 37 is not in the list", {37, {{600}, {400}, {450}, {200}}, false, -1, 0}, 5, marks_at({}), 8, 5},
      {"logic 190 is in the steps of 7", {190, {{400}}, false, -1, 0}, 5, marks_at({0}), 0, 4},
      {"level 0 lowers modulo 256", {36, {{400}}, false, -1, 0}, 0, marks_at({0}), 8, 255},
      {"own player under 560 keeps it", {36, {{400}}, true, 0, 0}, 5, marks_at({0}), 8, 4},
      {"own player of 200 decides no", {36, {{400}, {200}}, true, 1, 0}, 5, marks_at({1}), 7, 5},
      {"own player without record keeps", {36, {{400}}, true, -1, 0}, 5, marks_at({0}), 1, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsRecord r = request_of(c.mix);
    // This byte is the starting collision level. The result is either the same level or one lower,
    // and as it is an unsigned byte, 0 lowers to 255.
    r.block.options.set_u8(kObjectCollisionOption, c.option_491);
    // A new state for each case keeps marks or levels of one mix from leaking into the next.
    MatchState state;
    derive_version_flags(r.block, state);
    EXPECT_EQ(state.old_player_mark, c.marks);
    EXPECT_EQ(state.result_layout, c.layout);
    EXPECT_EQ(state.land.object_collision_level, c.collision);
  }
}

// Each version is sorted into a class and the classes are counted. With 950, 100 and 300 the
// classes 0, 6 and 8 have one player each, and the tie goes to 8. A local player outside 902 to
// 961 gives its own class instead: 300 gives 8 and 100 gives 6.
TEST(VersionVote, ResultLayoutTalliesClassesOfNewHosts) {
  struct Case {
    std::vector<Player> players;
    bool takes_part;
    std::int8_t local;
    std::uint8_t layout;
  };
  const std::vector<Case> cases = {
      // Host 950 (class 0): class 8 has two, class 0 one; w false.
      {{{950}, {300}, {300}}, false, -1, 8},
      // Equal tallies go to the higher class.
      {{{950}, {100}, {300}}, false, -1, 8},
      // Host and two of 962 or more outweigh the single class-7 player: 0.
      {{{950}, {970}, {980}, {200}}, false, -1, 0},
      // A local player of 902..961 takes 0 when w holds, else r.
      {{{950}, {970}, {980}, {200}}, true, 0, 0},
      {{{950}, {300}, {300}}, true, 0, 8},
      {{{950}, {300}}, true, 1, 8},
      {{{100}}, true, 0, 6},
      {{{-5}}, false, -1, 1},
  };
  for (const Case& c : cases) {
    SettingsRecord r = request_of({100, c.players, c.takes_part, c.local, 0});
    EXPECT_EQ(result_layout_of(r.block), c.layout) << c.players.size() << " players, host " << c.players[0].e;
  }
  // At logic 132 the layout is 0 although a host of 100 is class 6, so the logic version is
  // considered before any class.
  EXPECT_EQ(result_layout_of(request_of({132, {{100}}, false, -1, 0}).block), 0);
}

// The values sit on both sides of each step, such as 25 and 26 or 901 and 902. Negative versions
// have class 1, and from 902 on the class is 0 again, so classes do not simply rise with the
// version.
TEST(VersionVote, LayoutClassBounds) {
  const std::vector<std::pair<std::int32_t, std::uint8_t>> cases = {
      {-1, 1}, {0, 2},   {25, 2},  {26, 3},  {27, 3},  {28, 4},  {94, 4},   {95, 5},
      {97, 5}, {98, 6},  {103, 6}, {104, 7}, {254, 7}, {255, 8}, {901, 8}, {902, 0}};
  for (auto [v, c] : cases) EXPECT_EQ(layout_class(v), c) << v;
}

// The logic version runs over negative, zero, old and newer values with the same players, and
// neither result may change with it.
TEST(VersionFlags, SameMixGivesSameEffectLinesAndVariantRulesAtEveryLogic) {
  const std::vector<Player> players = {{200, 0, 3}, {218, 0, 3}, {100, 0, 3}};
  for (std::int32_t logic : {-5, 0, 100, 400}) {
    MatchState state;
    derive_version_flags(request_of({logic, players, false, -1, 0}).block, state);
    EXPECT_EQ(state.effect_lines, 0) << logic;  // host 200 is not of 217..221
    EXPECT_EQ(state.variant_3_rules, 1) << logic;
  }
  MatchState none;
  // Preset to 1 so that the 0 checked below proves that the value is written, not merely left at
  // its default.
  none.variant_3_rules = 1;
  // With no players the own version decides: 219 lies within 217 to 221, so the effect lines are
  // on.
  derive_version_flags(request_of({100, {}, true, -1, 219}).block, none);
  EXPECT_EQ(none.variant_3_rules, 0);
  EXPECT_EQ(none.effect_lines, 1);
}

TEST(VersionFlags, Rules369IgnoresPlayersOf368) {
  // Host 600 does not count; the 368 guest does not either, so the one
  // counting old player (d -5 below -1, e -1) decides no.
  const Mix mix{-3, {{600}, {368, -5}, {-1, -5}}, false, -1, 0};
  // Reused for all five runs, whose results go 0, 0, 1, 0, 1. A run that left the old value in
  // place would fail at a change.
  MatchState state;
  derive_version_flags(request_of(mix).block, state);
  EXPECT_EQ(state.rules_369, 0);
  Mix with_370 = mix;
  with_370.players[1].e = 369;  // counts and holds: a tie, strict gives no
  derive_version_flags(request_of(with_370).block, state);
  EXPECT_EQ(state.rules_369, 0);
  Mix local_none = mix;
  // Taking part with no record turns the result to 1, although the players are the same as in the
  // first run.
  local_none.takes_part = true;
  derive_version_flags(request_of(local_none).block, state);
  EXPECT_EQ(state.rules_369, 1);
  derive_version_flags(request_of({-3, {}, true, -1, 368}).block, state);
  EXPECT_EQ(state.rules_369, 0);
  derive_version_flags(request_of({100, {}, false, -1, 0}).block, state);
  EXPECT_EQ(state.rules_369, 1);
}

// Runs small mixes around single thresholds. The state is kept between some runs, so each
// derivation has to overwrite what the run before it left.
TEST(VersionFlags, OtherSessionValuesByThreshold) {
  MatchState state;
  derive_version_flags(request_of({10, {{70}, {5}}, false, -1, 0}).block, state);
  EXPECT_EQ(state.version_57_72[0], 1);
  EXPECT_EQ(state.version_57_72[1], 0);
  EXPECT_EQ(state.rules_68, 1);
  EXPECT_EQ(state.eightfold_standing, 0);
  EXPECT_EQ(state.mode_33, -1);
  EXPECT_EQ(state.rules_104, 1);
  EXPECT_EQ(state.short_round_rule, 1);

  // A taking-part machine whose own version is 140: rules_68 holds only when
  // the host reaches 68 or the own version is below 144.
  derive_version_flags(request_of({10, {{50}, {140}}, true, 1, 0}).block, state);
  EXPECT_EQ(state.rules_68, 1);
  // The host's 50 does not reach 68 and the own 150 is not below 144, so neither condition holds.
  derive_version_flags(request_of({10, {{50}, {150}}, true, 1, 0}).block, state);
  EXPECT_EQ(state.rules_68, 0);
  EXPECT_EQ(state.eightfold_standing, 0);

  // Clears the values of the runs above before another group of fields is checked.
  state = MatchState{};
  derive_version_flags(request_of({20, {{10}}, true, -1, 0}).block, state);
  EXPECT_EQ(state.mode_33, 0);
  EXPECT_EQ(state.mode_33_value, -1);
  EXPECT_EQ(state.rules_104, 0);
  // Only the logic version differs from the run before: 20 gives mode 0 and 40 gives mode 1.
  derive_version_flags(request_of({40, {{10}}, true, -1, 0}).block, state);
  EXPECT_EQ(state.mode_33, 1);

  derive_version_flags(request_of({178, {{181}}, false, -1, 0}).block, state);
  EXPECT_EQ(state.single_super_sheep, 1);
  // Same logic as above; the step lies between a host of 179 and one of 181.
  derive_version_flags(request_of({178, {{179}}, false, -1, 0}).block, state);
  EXPECT_EQ(state.single_super_sheep, 0);

  // The host is player 0. Team 2 belongs to it but lies past the count of 2, so it must be
  // ignored; giving the host team 1 then ends the teamless state.
  SettingsRecord teamless = request_of({72, {{600}}, false, -1, 0});
  teamless.block.host_plain = 1;
  teamless.block.team_count = 2;
  teamless.block.teams[0].player = 1;
  teamless.block.teams[1].player = -1;
  teamless.block.teams[2].player = 0;  // past the team count
  derive_version_flags(teamless.block, state);
  EXPECT_EQ(state.host_teamless, 1);
  teamless.block.teams[1].player = 0;
  derive_version_flags(teamless.block, state);
  EXPECT_EQ(state.host_teamless, 0);
}

TEST(VersionFlags, LanguagePicksFirstToLeadAmongOldPlayers) {
  // A new host: old players' languages 4, 2, 4, 2: 4 leads first, 2 only
  // draws level, so 4 stays.
  const Mix mix{100, {{600, 0, 1}, {100, 0, 4}, {100, 0, 2}, {100, 0, 4}, {100, 0, 2}, {300, 0, 5}}, false, -1, 0};
  // The counts run 4:1, 2:1, 4:2, 2:2. Language 2 never gets ahead, so the earlier leader stays;
  // the player of version 300 with language 5 has no say in the language.
  EXPECT_EQ(derive_language(request_of(mix).block), (LanguageChoice{4, 0}));
  Mix newer = mix;
  newer.players.push_back({300});
  newer.players.push_back({300});
  newer.players.push_back({300});
  // Now four players of 300 stand against four of 100, and plain_texts turns to 1; with a single
  // 300 it was 0.
  EXPECT_EQ(derive_language(request_of(newer).block).plain_texts, 1);
  // An old host decides; a local player of its own version decides after it.
  EXPECT_EQ(derive_language(request_of({100, {{300, 0, 6}}, false, -1, 0}).block), (LanguageChoice{6, 1}));
  // The language still comes from the host, but the local player's version 100 turns the second
  // value from 1 to 0.
  EXPECT_EQ(derive_language(request_of({100, {{300, 0, 6}, {100, 0, 9}}, true, 1, 0}).block), (LanguageChoice{6, 0}));
  EXPECT_EQ(derive_language(request_of({100, {{300, 0, 6}}, true, -1, 0}).block), (LanguageChoice{6, 0}));
  EXPECT_EQ(derive_language(request_of({300, {{100, 0, 2}}, false, -1, 0}).block), (LanguageChoice{2, 1}));
  EXPECT_EQ(derive_language(request_of({210, {}, true, -1, 221}).block), (LanguageChoice{7, 0}));
  // Without players the language is 7 in both cases, and only the second value differs.
  EXPECT_EQ(derive_language(request_of({210, {}, false, -1, 0}).block), (LanguageChoice{7, 1}));
}

TEST(VersionFlags, ThreeFlags) {
  struct Case {
    const char* what;
    Mix mix;
    // Copied into stream_version_b, which a Mix cannot express. Two rows use it, with 10 and 12;
    // the others leave it at 0.
    std::uint32_t stream;
    VersionFlags flags;
  };
  // For the third flag a tie means yes, unlike the strict vote behind rules_369, where a tie gives
  // no. The last two rows have the same players: once the machine takes part as player 2, the vote
  // no longer counts, the third flag goes off and the first comes on.
  const std::vector<Case> cases = {
      {"logic 343 clears the first", {343, {{100}}, true, 0, 0}, 0, {false, false, false}},
      {"host of 500 with a record", {100, {{500, 0}}, false, -1, 0}, 0, {true, false, false}},
      {"host of unknown version proposing below 33", {100, {{-1, 20}}, false, -1, 0}, 0, {false, false, false}},
      {"local of 600 takes the vote", {100, {{500}, {600}}, true, 1, 0}, 0, {true, true, false}},
      {"local without a record", {100, {{500}}, true, -1, 0}, 0, {false, false, false}},
      {"old local: stream 10 at logic 33", {33, {{-1, 20}}, true, 0, 0}, 10, {true, false, false}},
      {"no players: own below 560", {100, {}, true, -1, 300}, 0, {true, false, false}},
      {"no players: negative own is large unsigned", {100, {}, true, -1, -1}, 12, {true, false, false}},
      {"no players, not taking part", {-3, {}, false, -1, 0}, 0, {false, false, true}},
      {"third: old players vote yes on a tie", {-3, {{2000}, {-1, -3}, {500, 0}}, false, -1, 0}, 0,
       {false, false, true}},
      {"third: own local decides", {-3, {{2000}, {-1, -3}, {500, 0}}, true, 2, 0}, 0, {true, false, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SettingsRecord r = request_of(c.mix);
    r.block.stream_version_b = c.stream;
    EXPECT_EQ(version_flags(r.block), c.flags);
  }
}

TEST(VersionFixes, NuclearTestDelayAndVersionFields) {
  SettingsRecord r = request_of({100, {{600}}, true, 0, 1010});
  // Starts each row at 3, a value other than 99, so the check after the fix shows that the rows
  // were really written.
  for (auto& row : r.block.alliance_rows) row.delays[kNuclearTestWeapon] = 3;
  EXPECT_EQ(nuclear_test_rule(r), (NuclearTestRule{true, true}));
  // The first argument ends up in the border option and also decides whether the 99s are set or
  // taken back.
  fix_versions(1, r);
  for (const auto& row : r.block.alliance_rows) EXPECT_EQ(row.delays[kNuclearTestWeapon], 99);
  EXPECT_EQ(r.block.options.u8(kBorderOption), 1);
  EXPECT_EQ(r.block.version_47, 1);
  EXPECT_EQ(r.block.one_round_match, 1);
  EXPECT_EQ(r.block.rules_301, 0);

  // Without the border the 99s are undone; other delays stay.
  r.block.alliance_rows[2].delays[kNuclearTestWeapon] = 4;
  // Undoing sets a delay of 99 to 0, not back to the 3 it had before, because the earlier value is
  // not kept. Row 2 was changed to 4 in between and must not be touched.
  fix_versions(0, r);
  for (std::size_t row = 0; row < kAllianceRows; ++row) {
    EXPECT_EQ(r.block.alliance_rows[row].delays[kNuclearTestWeapon], row == 2 ? 4 : 0);
  }

  // Old rules where the rule does not apply leave the 99s.
  SettingsRecord old = request_of({-3, {{2000}}, false, -1, 0});
  // This 99 was put there directly and not by the fix. As the rule does not apply to this mix,
  // fix_versions must leave it even when called with 0.
  old.block.alliance_rows[0].delays[kNuclearTestWeapon] = 99;
  EXPECT_FALSE(nuclear_test_rule(old).applies);
  fix_versions(0, old);
  EXPECT_EQ(old.block.alliance_rows[0].delays[kNuclearTestWeapon], 99);

  SettingsRecord v301 = request_of({305, {{2000}, {450, 303}, {450, 303}}, false, -1, 0});
  // Two wins make one_round_match 0; the first request in this test left the option at zero and
  // got 1.
  v301.block.options.set_u8(kMatchWinsOption, 2);
  apply_version_fixes(v301);
  EXPECT_EQ(v301.block.rules_301, 1);
  EXPECT_EQ(v301.block.one_round_match, 0);

  SettingsRecord v47 = request_of({50, {{40}, {60}}, true, 1, 0});
  apply_version_fixes(v47);
  EXPECT_EQ(v47.block.version_47, 1);
  // With no players the own version 46 decides and clears version_47, which the local player's 60
  // had set despite a host of 40.
  v47 = request_of({50, {}, true, -1, 46});
  apply_version_fixes(v47);
  EXPECT_EQ(v47.block.version_47, 0);
}

// The limits depend on both arguments: the match request supplies the teams and their worms, the
// settings record the versions, scheme and options.
TEST(VersionFixes, MapLoadValues) {
  MatchRequest record;
  SettingsRecord r = request_of({60, {{20}}, false, -1, 0});
  EXPECT_EQ(map_load_values(record, r), (MapLoadValues{50, 32, 0}));
  for (std::size_t t = 0; t < 3; ++t) {
    record.teams[t].present = true;
    record.teams[t].worms = 6;
  }
  EXPECT_EQ(map_load_values(record, r).count_limit, 32);  // 18 is not more than 18
  // One more worm makes 19, which is over 18, so the limit rises from 32 to 300.
  record.teams[3].present = true;
  record.teams[3].worms = 1;
  EXPECT_EQ(map_load_values(record, r).count_limit, 300);
  // Team 3 keeps its worm count but is no longer present, so the total is 18 again and a limit of
  // 300 below must have another cause.
  record.teams[3].present = false;
  // At logic 58 the value 8 in scheme byte 17 raises the limit by itself, while 0x08 in option 445
  // leaves it at 32.
  r.scheme[17] = 8;
  r.block.options.set_logic_version(58);
  EXPECT_EQ(map_load_values(record, r).count_limit, 300);
  r.scheme[17] = 0;
  r.block.options.set_u8(445, 0x08);
  EXPECT_EQ(map_load_values(record, r).count_limit, 32);

  // A local player of 100 (below 435) decides no cap, whatever the host.
  EXPECT_EQ(map_load_values(record, request_of({60, {{20}, {100}}, true, 1, 0})).value_cap, std::nullopt);
  EXPECT_EQ(map_load_values(record, request_of({72, {{20}}, false, -1, 0})), (MapLoadValues{std::nullopt, 32, 1}));
  // With no players the own version is read: at stream version 15, 100 gives no cap and 28 gives a
  // cap of 50.
  SettingsRecord replay = request_of({60, {}, false, -1, 100});
  replay.block.stream_version_b = 15;
  EXPECT_EQ(map_load_values(record, replay).value_cap, std::nullopt);
  replay.block.own_game_version = 28;
  EXPECT_EQ(map_load_values(record, replay).value_cap, 50u);
}

}  // namespace
}  // namespace pvr::sim::setup
