/// @file manager_test.cpp The Manager's messages and the teams' rules, each
/// on a small crafted state: the turn statistics, the clocks' pause, the
/// utility limit, the weapons' delays, the ready countdown, the random worm
/// order and a computer team's idle score.
#include <gtest/gtest.h>

#include <variant>

#include "sim/core/bodies/manager.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/observer_log.h"
#include "sim/objects/turn_rules.h"
#include "sim/objects/worm.h"
#include "support/timed_round.h"

namespace pvr::sim {
namespace {

using test::ObserverLog;

/// The root Manager with two Team objects (teams 1 and 2 of alliances 0 and
/// 1, two worms each), stepped through a context on the object rules.
struct Teams {
  // No worm objects are added, only worm records, so anything that looks for a worm's object in
  // this round finds none.
  Teams() {
    state.settings.set_i32(0, 500);
    state.settings.set_byte(90, 2);
    for (std::int32_t t = 1; t <= 2; ++t) {
      state.settings.set_byte(100 + 16 * static_cast<std::size_t>(t - 1) + 1, static_cast<std::uint8_t>(t - 1));
      state.settings.set_byte(100 + 16 * static_cast<std::size_t>(t - 1) + 3, static_cast<std::uint8_t>(t - 1));
      TeamRecord& team = state.team(t);
      team.alliance = t - 1;
      team.worm_count = 2;
      for (std::int32_t w = 1; w <= 2; ++w) {
        state.worm(t, w).health() = 100;
        state.worm(t, w).state() = 0;
      }
    }
    state.teams.team_count = 2;
    root = state.objects.add_root(Manager{});
    manager().team_total = 2;
    for (std::int32_t t = 1; t <= 2; ++t) {
      Team body;
      body.tag = BodyTag{static_cast<std::uint8_t>(t), kClassTeam};
      body.team = t;
      body.toggle = 1;
      teams[static_cast<std::size_t>(t - 1)] = state.objects.add_child(root, body);
    }
  }
  Manager& manager() { return state.objects.manager_at(root); }
  Team& team(std::int32_t t) { return std::get<Team>(state.objects.at(teams[static_cast<std::size_t>(t - 1)]).body); }
  // Words left out are filled with 0 up to the root's full payload, so a test writes only those
  // that matter. An id of 0 as receiver stands for the root.
  void send(std::uint32_t type, std::vector<std::uint32_t> words, ObjectId to = 0) {
    words.resize(kRootPayloadWords);
    Message message;
    message.type = type;
    message.sender = root;
    message.payload = words;
    message.length = static_cast<std::int32_t>(kRootPayloadWords * 4);
    context.deliver_message(to == 0 ? root : to, message);
  }
  bool noted(std::string_view text) const {
    return std::find(state.fidelity_notes.begin(), state.fidelity_notes.end(), text) != state.fidelity_notes.end();
  }

  MatchState state;
  ObserverLog log;
  // Members are built in the order they are declared, so the state and the log have to stand above
  // the context that is made from them.
  StepContext context{state, &log, &object_rules()};
  ObjectId root = 0;
  std::array<ObjectId, 2> teams{};
};

TEST(ManagerHealthLost, CountsKillsByTheSideOfTheVictim) {
  Teams f;
  // The message names only the victim, the amount and whether it counts. The attacker is the worm
  // the Manager currently shows, so it has to be set first.
  f.manager().shown_team = 1;
  f.manager().shown_worm = 1;
  // An enemy killed: the round's kills, both kill counters of the attacker
  // and the turn's kills.
  f.state.worm(2, 1).health() = 0;
  f.send(kinds::kHealthLost, {2, 1, 60, 1});
  const WormRecord& attacker = f.state.worm(1, 1);
  EXPECT_EQ(turn_rules::round_kills(f.state), 1);
  EXPECT_EQ(attacker.words[turn_rules::kEnemyKills], 1);
  EXPECT_EQ(attacker.words[turn_rules::kTurnKills], 1);
  EXPECT_EQ(attacker.words[turn_rules::kEnemyDamage], 60);
  EXPECT_EQ(f.state.worm(2, 1).words[turn_rules::kLastAttackerTeam], 1);
  EXPECT_EQ(f.manager().turn_kills, 1);
  EXPECT_EQ(f.manager().max_hit_team, 2);
  // An ally killed: the ally counter and the turn's kills, not the enemy ones.
  f.state.worm(1, 2).health() = 0;
  f.send(kinds::kHealthLost, {1, 2, 30, 1});
  EXPECT_EQ(attacker.words[turn_rules::kAllyKills], 1);
  EXPECT_EQ(attacker.words[turn_rules::kAllyDamage], 30);
  EXPECT_EQ(attacker.words[turn_rules::kEnemyKills], 1);
  // The two turn counters differ: the one in the worm's record counts enemies only and stays at 1,
  // while the Manager's goes to 2.
  EXPECT_EQ(attacker.words[turn_rules::kTurnKills], 1);
  EXPECT_EQ(f.manager().turn_kills, 2);
  EXPECT_EQ(f.manager().ally_hit_team, 1);
  // The enemy's 60 and the ally's 30 are summed, while the largest single hit stays 60.
  EXPECT_EQ(f.manager().turn_damage, 90);
  EXPECT_EQ(f.manager().max_hit, 60);
  // A hit on the attacker itself marks the self-hit.
  f.send(kinds::kHealthLost, {1, 1, 5, 1});
  EXPECT_EQ(f.manager().self_hit_team, 1);
}

TEST(ManagerHealthLost, UncountedOrUnshownLossesChangeNothing) {
  Teams f;
  const Manager before = f.manager();
  f.send(kinds::kHealthLost, {2, 1, 60, 1});  // no worm shown: dropped silently
  f.manager().shown_team = 1;
  f.manager().shown_worm = 1;
  f.send(kinds::kHealthLost, {2, 1, 60, 0});  // not counted: not passed on
  EXPECT_EQ(f.log.types_to(f.teams[0]), std::vector<std::uint32_t>{});
  Manager after = f.manager();
  // The test set these two fields itself, so they are put back to 0 before the whole Manager is
  // compared with the copy.
  after.shown_team = after.shown_worm = 0;
  EXPECT_EQ(after, before);
  EXPECT_EQ(f.state.worm(2, 1).words[turn_rules::kDamageTaken], 0);
  EXPECT_TRUE(f.state.fidelity_notes.empty());
  // A worm is shown by now and the loss counts, so the message gets as far as the check of the
  // team number, which leaves a note.
  f.send(kinds::kHealthLost, {7, 1, 60, 1});
  EXPECT_TRUE(f.noted("message HEALTH_LOST for a worm past the roster"));
}

TEST(ManagerMessages, PutAwayPastTheTableIsNotedAndKept) {
  Teams f;
  f.send(kinds::kWeaponPutAway, {1, 1, 71});
  EXPECT_TRUE(f.noted("message WEAPON_PUT_AWAY with a weapon past the table"));
  EXPECT_TRUE(f.log.types_to(f.teams[0]).empty());
  // The weapon is the last of eight words here, whereas the message above carries it as its third.
  f.send(kinds::kWeaponUsed, {1, 1, 0, 0, 0, 0, 0, 71});
  EXPECT_TRUE(f.noted("message WEAPON_USED with a weapon past the table"));
  // Word 8 marks weapon 15 as an attack. The number is within the table, so the note that follows
  // comes from there being no turn under way.
  f.state.weapons[15].words[8] = 1;  // an attack
  f.send(kinds::kWeaponUsed, {1, 1, 0, 1, 0, 0, 0, 15});
  EXPECT_TRUE(f.noted("message WEAPON_USED between turns"));
  f.send(kinds::kHomeRun, {});
  EXPECT_TRUE(f.noted("message HOME_RUN without a shown worm"));
  f.send(kinds::kUtilityEffect, {9, 0, 68});
  EXPECT_TRUE(f.noted("message UTILITY_EFFECT for a team past the roster"));
}

TEST(ManagerMessages, TurnTimeIsAddedWithoutAShownWormButTheScoreIsNot) {
  Teams f;
  f.manager().turn_time_left = 1000;
  // The first word is the score and the second the time in seconds: 1000 ms plus 3 * 1000 gives
  // 4000. The score needs a shown team to go to, the time does not.
  f.send(kinds::kTurnBonus, {7, 3});
  EXPECT_EQ(f.manager().turn_time_left, 4000);
  EXPECT_EQ(turn_rules::score(f.state.team(1)), 0);
  f.manager().shown_team = 1;
  f.send(kinds::kTurnBonus, {7, 3});
  EXPECT_EQ(f.manager().turn_time_left, 7000);
  EXPECT_EQ(turn_rules::score(f.state.team(1)), 7);
}

TEST(ManagerMessages, TheExtensionLimitStopsDoubleTime) {
  Teams f;
  f.state.settings.set_byte(236, 2);  // double_time_limit
  f.manager().current_team = 1;
  f.send(kinds::kUtilityEffect, {1, 0, 69});
  f.send(kinds::kUtilityEffect, {1, 0, 69});
  EXPECT_EQ(f.manager().time_extensions, 2);
  // The first two uses fill the limit of 2. Counting what the log has seen from here on tells the
  // third use apart from one that still sends the extension on.
  const std::size_t seen = f.log.seen.size();
  f.send(kinds::kUtilityEffect, {1, 0, 69});
  EXPECT_EQ(f.manager().time_extensions, 2);
  EXPECT_EQ(f.log.seen.size(), seen + 1);  // the effect itself, and no extension message
}

TEST(ManagerMessages, SilencedAndPausingMessagesStayAtTheRoot) {
  Teams f;
  f.send(kinds::kSilenced, {});
  f.send(kinds::kPauseClocks, {});
  EXPECT_EQ(f.manager().paused, 1);
  f.send(kinds::kResumeClocks, {});
  EXPECT_EQ(f.manager().paused, 0);
  EXPECT_TRUE(f.log.types_to(f.teams[0]).empty());
}

// The hits lie on both sides of the limits: 100 goes to slot 0, 99 and 80 to slot 1, 79 and 65 to
// slot 2, 50 to slot 3, and 49 to none. A slot holds the number of the shown team, and slot and
// speech line go together.
TEST(ManagerMessages, ABigHitIsRememberedAndSpokenAtTheTurnsEnd) {
  struct Case {
    std::uint32_t hit;
    std::int32_t logic;
    std::int32_t slot;  ///< -1 none
    std::int32_t line;
  };
  // Only below logic version 78.
  for (const Case c : {Case{100, 77, 0, 44}, Case{99, 77, 1, 1}, Case{80, 77, 1, 1}, Case{79, 77, 2, 12},
                       Case{65, 77, 2, 12}, Case{50, 77, 3, 3}, Case{49, 77, -1, 0}, Case{100, 78, -1, 0},
                       Case{100, 500, -1, 0}}) {
    Teams f;
    f.state.settings.set_i32(0, c.logic);
    f.send(kinds::kHitReport, {c.hit});  // no shown team: nothing is kept
    EXPECT_EQ(f.manager().big_hit_teams, (std::array<std::int32_t, 4>{}));
    f.manager().shown_team = 2;
    f.send(kinds::kHitReport, {c.hit});
    std::array<std::int32_t, 4> kept{};
    if (c.slot >= 0) kept[static_cast<std::size_t>(c.slot)] = 2;
    EXPECT_EQ(f.manager().big_hit_teams, kept) << c.hit << " at " << c.logic;
    EXPECT_TRUE(f.log.types_to(f.teams[1]).empty());

    // The reaction is called directly, without playing a turn to its end. It returns whether
    // something was said and empties the slots, so that a hit is not spoken of again later.
    const bool said = Manager::react_to_turn(f.manager(), ObjectRef(f.context, f.root));
    EXPECT_EQ(said, c.slot >= 0) << c.hit;
    const auto sounds = f.log.events_of<events::SoundPlay>();
    if (c.slot >= 0) {
      ASSERT_EQ(sounds.size(), 1u);
      EXPECT_EQ(sounds[0].sound, SoundRef::speech(2, static_cast<std::uint8_t>(c.line))) << c.hit;
    } else {
      EXPECT_TRUE(sounds.empty());
    }
    EXPECT_EQ(f.manager().big_hit_teams, (std::array<std::int32_t, 4>{}));
  }
}

/// A set-up round with its worm objects, its messages delivered by hand.
struct RoundTeams {
  explicit RoundTeams(pvr::test::TimedRoundSpec spec = {}) : state(pvr::test::timed_round(spec)) {}
  ObjectId team_id(std::int32_t t) const { return state.objects.find_by_tag(static_cast<std::uint8_t>(t), kClassTeam); }
  Team& team(std::int32_t t) { return std::get<Team>(state.objects.at(team_id(t)).body); }
  ObjectRef ref(std::int32_t t) { return ObjectRef{context, team_id(t)}; }
  void send(std::int32_t t, std::uint32_t type, std::vector<std::uint32_t> words = {}) {
    // Without words the first one is the team's own number. A test that needs a 0 there has to
    // pass it, as the ready countdown does.
    if (words.empty()) words.push_back(static_cast<std::uint32_t>(t));
    words.resize(kRootPayloadWords);
    Message message;
    message.type = type;
    message.sender = state.objects.root_id();
    message.payload = words;
    message.length = static_cast<std::int32_t>(kRootPayloadWords * 4);
    // The message goes straight to the Team object, so what the root would do with it first does
    // not happen here.
    context.deliver_message(team_id(t), message);
  }
  bool noted(std::string_view text) const {
    return std::find(state.fidelity_notes.begin(), state.fidelity_notes.end(), text) != state.fidelity_notes.end();
  }
  MatchState state;
  ObserverLog log;
  StepContext context{state, &log, &object_rules()};
};

TEST(TeamWorms, AWormChangeInTheTurnTellsBothWormsInTheSameFrame) {
  pvr::test::TimedRoundSpec spec;
  // Team 1 gets three worms so that the change from the second to the third leaves a first one for
  // the wrap further down.
  spec.teams = {3, 1};
  RoundTeams f(spec);
  Team& team = f.team(1);
  // Before a turn the team only records the worm.
  f.send(1, kinds::kSelectWorm, {1, 2});
  EXPECT_EQ(team.worm, 2);
  EXPECT_TRUE(f.log.events_of<events::SoundPlay>().empty());

  team.in_turn = 1;
  const ObjectId second = f.state.worm_object(1, 2);
  const ObjectId third = f.state.worm_object(1, 3);
  f.send(1, kinds::kSelectWorm, {1, 3});
  EXPECT_EQ(team.worm, 3);
  // One delivery ends the turn of the old worm and starts that of the new one, with no frame
  // stepped between them. Outside a turn the same command sent no sound and only stored the
  // number.
  EXPECT_EQ(f.log.types_to(second).front(), kinds::kTurnEnd);
  EXPECT_EQ(f.log.types_to(third).front(), kinds::kTurnStart);
  const auto sounds = f.log.events_of<events::SoundPlay>();
  ASSERT_FALSE(sounds.empty());
  EXPECT_EQ(sounds.front().sound, SoundRef::effect(118));

  // The next worm in turn order wraps past the roster's last to the first
  // living one.
  f.state.worm(1, 1).health() = 0;
  // The search goes on from worm 3, wraps to 1, finds it without health and takes 2.
  f.send(1, kinds::kNextWorm);
  EXPECT_EQ(team.worm, 2);
  f.send(1, kinds::kSelectWorm, {1, 9});
  EXPECT_TRUE(f.noted("command 63 for a worm past the eight"));
  EXPECT_EQ(team.worm, 2);
}

TEST(TeamDelays, CountDownFromTheAlliancesSecondTurn) {
  RoundTeams f;
  WeaponStock& stock = f.state.stock(1);
  stock.delay[10] = 3;
  stock.delay[11] = 2;  // ends on an alliance turn but has no ammo
  stock.ammo[11] = 0;
  stock.ammo[10] = 1;
  f.team(1).worm = 1;
  std::vector<std::uint32_t> texts;
  f.log.hook = [&](ObjectId, const Message& m) {
    // The seventh payload word is the number of the text, so shorter messages are left out before
    // it is read. The text 1692 is the one announcing a weapon that has become available.
    if (m.type == kinds::kBoardLine && m.payload.size() > 6) texts.push_back(m.payload[6]);
  };
  const auto new_weapons = [&] { return std::count(texts.begin(), texts.end(), 1692u); };
  // A turn is only its start and its end here, as no frames are needed for the delays to count.
  const auto turn = [&] {
    f.send(1, kinds::kTurnStart);
    f.send(1, kinds::kTurnEnd);
  };
  turn();  // the alliance's first turn leaves the delays alone
  EXPECT_EQ(stock.delay[10], 3);
  // Over the four turns delay 10 reads 3, 2, 1, 0 and delay 11 reads 2, 1, 0, 0, so they end on
  // different turns and their announcements can be told apart.
  turn();
  EXPECT_EQ(stock.delay[10], 2);
  EXPECT_EQ(stock.delay[11], 1);
  turn();
  EXPECT_EQ(stock.delay[11], 0);
  EXPECT_EQ(new_weapons(), 0);  // no line for a weapon without ammo
  turn();
  EXPECT_EQ(stock.delay[10], 0);
  EXPECT_EQ(new_weapons(), 1);
  EXPECT_EQ(f.state.outcome, 0);
}

TEST(TeamReady, TheCountdownTicksAndFreesTheClocksAtTheFrameItEnds) {
  pvr::test::TimedRoundSpec spec;
  spec.ready_seconds = 5;
  RoundTeams f(spec);
  Manager& manager = pvr::test::manager_of(f.state);
  f.team(1).worm = 1;
  f.send(1, kinds::kTurnStart);
  EXPECT_EQ(manager.paused, 1);
  std::vector<std::pair<int, std::int32_t>> ticks;
  int resumed = 0;
  int frame = 0;
  f.log.hook = [&](ObjectId receiver, const Message& m) {
    if (receiver == f.state.objects.root_id() && m.type == kinds::kResumeClocks) resumed = frame;
  };
  // The frame counter is declared outside the loop because the hook reads it to record when the
  // clocks resume. The bound of 260 ends the loop if they do not.
  for (frame = 1; frame <= 260 && resumed == 0; ++frame) {
    const std::size_t before = f.log.events.size();
    // The 0 is passed explicitly, since an empty list would be sent as the team's number.
    f.send(1, kinds::kFrameTick, {0});
    for (std::size_t k = before; k < f.log.events.size(); ++k) {
      const auto* s = std::get_if<events::SoundPlay>(&f.log.events[k]);
      if (s != nullptr && s->sound == SoundRef::effect(92)) ticks.emplace_back(frame, s->rate);
    }
  }
  // The hook refers to local variables declared after f, which are gone before f is, so it is
  // taken off once the loop is done.
  f.log.hook = nullptr;
  // Seconds 3, 2 and 1 at 2,980, 1,980 and 980 ms left, then the last tick.
  const std::vector<std::pair<int, std::int32_t>> expected{
      {101, 78643 - 3 * 65536 / 24}, {151, 78643 - 2 * 65536 / 24}, {201, 78643 - 65536 / 24}, {250, 78643}};
  // A frame is 20 ms, so frame 101 leaves 5000 - 2020 = 2980 ms and the last tick falls on frame
  // 250. The rates come to 70451, 73182, 75913 and 78643, rising with every tick.
  EXPECT_EQ(ticks, expected);
  EXPECT_EQ(resumed, 250);
  EXPECT_EQ(manager.paused, 0);
}

TEST(TeamWorms, TheRandomBagSkipsNumbersPastTheRosterWithoutCountingTries) {
  pvr::test::TimedRoundSpec spec;
  spec.teams = {3, 3};
  RoundTeams f(spec);
  f.state.settings.set_byte(210, 2);  // random worm order
  f.state.rules_68 = 0;
  Team& team = f.team(1);
  // The bag holds the numbers 1 to 8 although the team has three worms, so five of the eight have
  // to be passed over.
  for (std::int32_t k = 0; k < 8; ++k) team.worm_bag[static_cast<std::size_t>(k)] = k + 1;
  team.bag_count = 8;
  team.drawn_count = 0;
  std::array<int, 9> drawn{};
  for (int k = 0; k < 30; ++k) {
    const std::int32_t w = Team::next_worm(team, f.ref(1));
    ASSERT_GE(w, 1);
    ASSERT_LE(w, 3);
    drawn[static_cast<std::size_t>(w)] += 1;
  }
  // The product is above 0 only if all three worms came up. Thirty draws are more than the bag's
  // eight numbers, so drawing also has to go on after a full pass.
  EXPECT_GT(drawn[1] * drawn[2] * drawn[3], 0);
  EXPECT_EQ(f.state.outcome, 0);
  team.bag_count = 0;  // an empty bag is the outside game's division fault
  EXPECT_EQ(Team::next_worm(team, f.ref(1)), 0);
  EXPECT_TRUE(f.noted("a division WA.exe faults on (an empty worm bag)"));
}

TEST(TeamComputer, TheIdleScoreFallsEachTurnAndRisesAfterAnIdleOne) {
  RoundTeams f;
  Team& team = f.team(2);
  // A player of -1 makes this a computer team, the kind whose idle score is kept.
  team.player = -1;
  team.worm = 1;
  team.idle_score = 10;
  // The fire key is sent between start and end, because the end of the turn looks at whether it
  // was pressed.
  const auto turn = [&](bool fire) {
    f.send(2, kinds::kTurnStart);
    if (fire) f.send(2, kinds::kKeyFire);
    f.send(2, kinds::kTurnEnd);
  };
  f.send(2, kinds::kTurnStart);
  EXPECT_EQ(team.idle_score, 0);  // 10 - 15, not below 0
  f.send(2, kinds::kTurnEnd);
  // The end of an idle turn adds 40 to the 0 left by the start.
  EXPECT_EQ(team.idle_score, 40);
  // A start takes 15 and an idle end adds 40: 40 goes to 25 and 65, then 50 and 90, then 75 and
  // 115, which is cut to 100.
  for (int k = 0; k < 3; ++k) turn(false);
  EXPECT_EQ(team.idle_score, 100);  // capped
  turn(true);  // the fire key: the score only falls
  // The start takes 15 from 100, and after the fire key the end adds nothing.
  EXPECT_EQ(team.idle_score, 85);
  EXPECT_TRUE(f.noted("a computer team's turn"));
  EXPECT_TRUE(f.noted("a computer team's weapon choice"));
  EXPECT_TRUE(f.noted("a computer team's end of turn"));
  EXPECT_EQ(f.state.outcome, 0);
}

TEST(TeamNotes, CommandsPastTheRosterAndCursorsWithoutTheirObjects) {
  Teams f;
  f.send(kinds::kSelectWorm, {1, 9}, f.teams[0]);
  EXPECT_TRUE(f.noted("command 63 for a worm past the eight"));
  ObjectRef ref{f.context, f.teams[0]};
  // The team has a worm number but the round holds no object for it, so the cursor has no place to
  // go to and a note is left.
  f.team(1).worm = 1;
  Team::cursor_to_worm(f.team(1), ref);
  EXPECT_TRUE(f.noted("the cursor over a team without its worm (WA.exe reads a worm that is not there)"));
}

}  // namespace
}  // namespace pvr::sim
