/// @file session_players_test.cpp The session's players through the frame
/// step's inputs and the engine's calls: set-up, states and quits, the host
/// election, teams whose player leaves, the in-match change, the pending
/// inputs and the notes on players past the thirteen.
#include "sim/core/session_players.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/observer_log.h"

namespace pvr::sim {
namespace {

using Notes = std::vector<std::string_view>;
using Marks = std::array<std::int32_t, kPlayerCount>;

// Builds an input whose length is 4 bytes a word: input(13, {1, 1}) has length 8 and input(30),
// without words, length 0.
InputMessage input(std::int32_t kind, std::vector<std::uint32_t> words = {}) {
  // Taken before the return statement, since the vector may be empty once it has been moved from.
  const auto length = static_cast<std::int32_t>(4 * words.size());
  return InputMessage{kind, 0, std::move(words), length};
}

/// An online round of this machine (player 0, the host) and players 1 and
/// 2; teams 1 to 3 played by players 0, 1 and 2, each with a living worm
/// and its own alliance (settings entry byte 10). Logic 500, session 16.
struct Session {
  // Fills in the settings, teams and root before the session's own set-up runs. The default own
  // value of 0 gives the online round with player 0 as host, while -1 is stored as byte 0xFF and
  // gives a replay with host -1.
  explicit Session(std::int8_t own = 0) {
    MatchSettings& s = state.settings;
    s.set_i32(0, 500);
    s.set_byte(277, 1);
    s.set_i32(280, 16);
    s.set_i32(284, 10);
    s.set_byte(288, 3);
    s.set_byte(289, static_cast<std::uint8_t>(own));
    s.set_byte(90, 3);
    state.teams.team_count = 3;
    for (std::int32_t t = 1; t <= 3; ++t) {
      // A team's settings entry is 16 bytes long and the first starts at byte 100, so team 3 has
      // its player at byte 132 and its alliance at byte 142. Both hold t - 1, in step with
      // team.player below.
      s.set_byte(100 + 16 * static_cast<std::size_t>(t - 1), static_cast<std::uint8_t>(t - 1));
      s.set_byte(100 + 16 * static_cast<std::size_t>(t - 1) + 10, static_cast<std::uint8_t>(t - 1));
      TeamRecord& team = state.team(t);
      team.player = t - 1;
      team.worm_count = 1;
      team.worms[0].health() = 100;
    }
    // The root gets id 1. The tests reach the manager through objects.at(1) and look for its
    // messages under types_to(1).
    state.objects.add_root(Manager{});
    // Has to come last, because the host and the marks are worked out from the settings and team
    // players set above. A test that changes a team's player afterwards must call it again.
    init_session_players(state);
  }
  // Runs one frame step and returns how many inputs it consumed. A result below the number given
  // means that the batch was stopped early. The observer keeps what was sent, so that tests can
  // check order as well as state.
  std::uint64_t step(const std::vector<InputMessage>& inputs) {
    return step_frame(state, inputs, StepOptions{}, &observer);
  }
  MatchState state;
  test::ObserverLog observer;
};

TEST(SessionPlayers, SetUpMarksTheHostOrTheReplaysPlayers) {
  const Session online;
  EXPECT_EQ(online.state.status.host, 0);
  // The braces name the first three players only; entries left out of a Marks value are 0, so
  // these comparisons also require the remaining players to be unmarked.
  EXPECT_EQ(online.state.status.host_mark, (Marks{1, -1, -1}));
  EXPECT_EQ(online.state.status.player_in_match[2], 1);
  EXPECT_EQ(online.state.status.player_connected[2], 1);
  EXPECT_EQ(online.state.status.player_in_match[3], 0);
  EXPECT_EQ(online.state.status.session_change.last_frame, -1);

  Session replay(-1);
  EXPECT_EQ(replay.state.status.host, -1);
  EXPECT_EQ(replay.state.status.host_mark, (Marks{0, 0, 0}));
  // A team's player past the thirteen is noted once, however many there are.
  replay.state.team(2).player = 13;
  replay.state.team(3).player = 40;
  // The second set-up sees teams 2 and 3 with players 13 and 40, which leaves players 1 and 2
  // within the player count but without a team. Their marks go from 0 to -2, while player 0 still
  // has team 1 and stays at 0.
  init_session_players(replay.state);
  EXPECT_EQ(replay.state.status.host_mark, (Marks{0, -2, -2}));
  EXPECT_EQ(replay.state.fidelity_notes, (Notes{"a recording's player outside the engine's thirteen"}));
}

// Gives player 0 the state 3 and checks who hosts next. Its mark of 0 becomes -1 and the remaining
// marks decide: a single 0 left makes that player host with mark 2, a single -2 makes it host with
// mark 1, and two candidates elect nobody. With no candidate left, player 0 itself hosts with mark
// 1.
TEST(SessionPlayers, TheHostElection) {
  struct Case {
    const char* what;
    Marks marks;
    std::int32_t player;  // whose state becomes 3
    std::int32_t session_version;
    std::int32_t logic;
    std::int8_t host;
    Marks after;
  };
  const Case cases[] = {
      {"the last replay player goes: player 0 hosts", {0, -1, -1}, 0, 16, 500, 0, {1, -1, -1}},
      {"one teamless player left", {0, -2, -1}, 0, 16, 500, 1, {-1, 1, -1}},
      {"two teamless players: no host", {0, -2, -2}, 0, 16, 500, -7, {-1, -2, -2}},
      {"one replay player left", {0, 0, -1}, 0, 16, 500, 1, {-1, 2, -1}},
      {"one replay player, the old rule", {0, 0, -1}, 0, 1, 2, -7, {-1, 0, -1}},
      {"two replay players", {0, 0, 0}, 0, 16, 500, -7, {-1, 0, 0}},
      {"a player that was no replay player", {-1, 0, -1}, 0, 16, 500, -7, {-1, 0, -1}},
  };
  for (const Case& c : cases) {
    Session session;
    // Session version 1 with logic 2 selects the old rule, where the one remaining replay player
    // keeps mark 0 and no host is chosen. The same marks under session 16 and logic 500 elect
    // player 1.
    session.state.settings.set_i32(280, c.session_version);
    session.state.settings.set_i32(0, c.logic);
    // A value no election in the table yields, so that finding -7 afterwards proves the host was
    // left alone, where 0 or -1 could be mistaken for a result.
    session.state.status.host = -7;
    session.state.status.host_mark = c.marks;
    session.state.team(2).active = 4;
    session.state.note_player_state(c.player, 3);
    EXPECT_EQ(session.state.status.host, c.host) << c.what;
    EXPECT_EQ(session.state.status.host_mark, c.after) << c.what;
    EXPECT_EQ(session.state.status.player_left[0], 3) << c.what;
    // Holds for the first row too: player 0 is elected host there and still counts as not
    // connected, with state 3 stored.
    EXPECT_EQ(session.state.status.player_connected[0], 0) << c.what;
    // An election also moves local_player to the new host and splits the active teams again from
    // that player's side. If player 1 hosts, team 2 is local (1 local, 0 remote); if player 0
    // hosts, the same team is remote.
    if (c.host >= 0) {
      EXPECT_EQ(session.state.local_player, static_cast<std::uint32_t>(c.host)) << c.what;
      // Team 2 (player 1) is the one active team with a player.
      EXPECT_EQ(session.state.status.active_with_player, 1) << c.what;
      EXPECT_EQ(session.state.status.active_local, c.host == 1 ? 1 : 0) << c.what;
      EXPECT_EQ(session.state.status.active_remote, c.host == 1 ? 0 : 1) << c.what;
    }
  }
}

// The last three columns are what player 1 must hold afterwards. Codes 2 and 3 clear only the
// connected flag, 6 is stored and clears neither flag, and 4, 7 and 12 clear both. The rows for
// players 13 and -1 also look at player 1, to show that an index out of range writes nothing
// there.
TEST(SessionPlayers, StatesByCode) {
  struct Case {
    std::int32_t player;
    std::int32_t state;
    std::int32_t left;
    std::uint8_t in_match;
    std::uint8_t connected;
  };
  const Case cases[] = {
      {1, 0, 0, 1, 1},    // never stored
      {1, 9, 0, 1, 1},
      {1, 2, 2, 1, 0},
      {1, 3, 3, 1, 0},
      {1, 4, 4, 0, 0},    // the host is 0: taken out
      {1, 6, 6, 1, 1},
      {1, 7, 7, 0, 0},
      {1, 12, 12, 0, 0},
      {13, 1, 0, 1, 1},   // past the thirteen: nothing
      {-1, 1, 0, 1, 1},
  };
  for (const Case& c : cases) {
    Session session;
    session.state.note_player_state(c.player, c.state);
    EXPECT_EQ(session.state.status.player_left[1], c.left) << c.player << " " << c.state;
    EXPECT_EQ(session.state.status.player_in_match[1], c.in_match) << c.player << " " << c.state;
    EXPECT_EQ(session.state.status.player_connected[1], c.connected) << c.player << " " << c.state;
  }
  // Codes 1 and 2 do not replace another code.
  Session session;
  session.state.note_player_state(2, 7);
  session.state.note_player_state(2, 1);
  EXPECT_EQ(session.state.status.player_left[2], 7);
  // Player 0 out of the match takes everyone out but the host.
  Session hosted;
  // With host 1, code 1 on player 0 also clears the flag of player 2, for whom no state was given.
  // Only the host keeps its flag.
  hosted.state.status.host = 1;
  hosted.state.note_player_state(0, 1);
  EXPECT_EQ(hosted.state.status.player_in_match, (std::array<std::uint8_t, kPlayerCount>{0, 1, 0}));
}

// Below logic 17 the revision (settings word 284) alone separates the rows: 6 stores code 6, 8
// stores 11 and 10 stores 12. At logic 17 the reason picks the code, and reasons -1 and 4 store
// nothing at revision 6. A left value of 0 means that nothing was stored.
TEST(SessionPlayers, QuitsByLogicVersionRevisionAndReason) {
  struct Case {
    const char* what;
    std::int32_t logic;
    std::int32_t revision;
    std::int32_t player;
    std::int32_t reason;
    std::int32_t game_version;
    std::int32_t left;
  };
  const Case cases[] = {
      {"below 17, early revision", 16, 6, 1, 9, 0, 6},
      {"below 17, revision 8", 16, 8, 1, 9, 0, 11},
      {"below 17, revision 10", 16, 10, 1, 9, 0, 12},
      {"reason -1", 17, 7, 1, -1, 0, 1},
      {"reason -1, early revision", 17, 6, 1, -1, 0, 0},
      {"reason 2", 17, 7, 1, 2, 0, 7},
      {"reason 4", 17, 7, 1, 4, 0, 8},
      {"reason 4, early revision", 17, 6, 1, 4, 0, 0},
      {"reason 0, game version 17", 17, 7, 1, 0, 17, 6},
      {"reason 0, another version", 17, 7, 1, 0, 18, 0},
      {"reason 1", 17, 7, 1, 1, 18, 6},
      {"reason 3", 17, 7, 1, 3, 17, 0},
      {"the host", 16, 10, 0, 9, 0, 0},
      {"past the player count", 16, 10, 3, 9, 0, 0},
  };
  for (const Case& c : cases) {
    Session session;
    session.state.settings.set_i32(0, c.logic);
    session.state.settings.set_i32(284, c.revision);
    // Matters for reason 0 alone: with game version 17 it stores code 6 and with 18 nothing.
    // Reason 1 stores 6 at version 18 as well, and reason 3 stores nothing even at 17.
    session.state.player_game_versions[1] = c.game_version;
    session.state.note_player_quit(c.player, c.reason);
    // Player 3 is past the count of three, so its row looks at player 2 instead, which must be
    // unchanged.
    const std::size_t k = static_cast<std::size_t>(std::min(c.player, 2));
    EXPECT_EQ(session.state.status.player_left[k], c.left) << c.what;
  }
  // Past the thirteen: reason 0 is noted once, reason 1 is not.
  Session big;
  // Raises the player count to 20, so that players 14 and 15 pass the count check and reach the
  // limit of thirteen. With the fixture's count of 3 they would be turned away earlier and no note
  // would appear.
  big.state.settings.set_byte(288, 20);
  big.state.note_player_quit(15, 1);
  EXPECT_TRUE(big.state.fidelity_notes.empty());
  big.state.note_player_quit(15, 0);
  big.state.note_player_quit(14, 0);
  EXPECT_EQ(big.state.fidelity_notes, (Notes{"a recording's player outside the engine's thirteen"}));
}

// Sends input 119 for a player, then input 30. If the request ends the batch, only the 119 is
// consumed and the 30 stays with the caller. The outcome depends on the host, the active teams,
// the team whose turn it is and the session version. Storing the player's state is a separate
// matter: it also happens in rows where the batch goes on.
TEST(SessionPlayers, AQuitRequestMayEndTheBatch) {
  struct Case {
    const char* what;
    std::int8_t host;
    std::int32_t player;
    std::int32_t active_teams;
    std::int32_t last_player;
    std::int32_t current_team;
    std::int32_t session_version;
    bool ends;
    bool state_set;
  };
  const Case cases[] = {
      {"between turns", 0, 0, 0, 0, 0, 16, true, true},
      {"a remote team's turn", 0, 0, 0, 0, 2, 16, true, true},
      {"the host's team's turn", 0, 0, 0, 0, 1, 16, false, true},
      {"from session 17", 0, 0, 0, 0, 0, 17, false, true},
      {"the last active player", 0, 2, 1, 2, 0, 16, true, true},
      {"another active player", 0, 1, 1, 2, 0, 16, false, true},
      {"not the first player, another host", 1, 2, 0, 0, 0, 16, false, false},
  };
  for (const Case& c : cases) {
    Session session;
    session.state.status.host = c.host;
    session.state.status.active_teams = c.active_teams;
    session.state.status.active_last_player = c.last_player;
    session.state.settings.set_i32(280, c.session_version);
    // Team 1 belongs to player 0, the host, and keeps the batch going. Team 2 belongs to player 1
    // and lets it end, as does 0, which stands for no turn.
    std::get<Manager>(session.state.objects.at(1).body).current_team = c.current_team;
    const std::uint64_t consumed = session.step({input(119, {static_cast<std::uint32_t>(c.player)}), input(30)});
    EXPECT_EQ(consumed, c.ends ? 1u : 2u) << c.what;
    const auto to_root = session.observer.types_to(1);
    // A request that ends the batch is not passed on to the root; one that doesn't is delivered
    // like another input.
    EXPECT_EQ(std::count(to_root.begin(), to_root.end(), 119u), c.ends ? 0 : 1) << c.what;
    EXPECT_EQ(to_root.back(), 2u) << c.what;  // the step's own tick either way
    const std::size_t k = static_cast<std::size_t>(c.player);
    EXPECT_EQ(session.state.status.player_left[k], c.state_set ? 1 : 0) << c.what;
  }
  Session past;
  // Makes player 13 the last active player, so the request below matches as in the table's row for
  // player 2. As 13 lies past the valid indices 0 to 12, it is noted and the batch runs on to its
  // end.
  past.state.status.active_teams = 1;
  past.state.status.active_last_player = 13;
  EXPECT_EQ(past.step({input(119, {13}), input(30)}), 2u);
  EXPECT_EQ(past.state.fidelity_notes, (Notes{"a recording's player outside the engine's thirteen"}));
}

// Input 13 stores state 6 for the player in its first word. For player 1 the batch goes on. Player
// 2 is the last active one, so the step stops after that input, with the state already stored and
// the frame counter still at 1 after two steps.
TEST(SessionPlayers, InputsOnTheLastActivePlayerAndLeavesStopOrNote) {
  Session session;
  session.state.settings.set_byte(279, 1);
  session.state.status.active_with_player = 1;
  session.state.status.active_last_player = 2;
  EXPECT_EQ(session.step({input(13, {1, 1}), input(30)}), 2u);
  EXPECT_EQ(session.state.status.player_left[1], 6);
  EXPECT_EQ(session.step({input(13, {2, 1}), input(30)}), 1u);  // stops, the frame open
  EXPECT_EQ(session.state.frame_block.frame, 1u);
  EXPECT_EQ(session.state.status.player_left[2], 6);

  Session leaving;
  // Only the input for player 1 sets a flag. The word 0xFFFFFFFF is -1 as a signed player, and 13
  // and 14 are past the array, so none of these may be used as an index; together they leave one
  // note.
  leaving.step({input(6, {1}), input(6, {0xFFFFFFFF}), input(6, {13}), input(6, {14})});
  EXPECT_EQ(leaving.state.status.player_leave_noted, (std::array<std::uint8_t, kPlayerCount>{0, 1, 0}));
  EXPECT_EQ(leaving.state.fidelity_notes, (Notes{"a recording's player outside the engine's thirteen"}));
}

// Compares two hosts. With host 2 the leaving team is held in team_leaving and settled when input
// 30 arrives, which resets the team to 0, and player 1 gets no state. With host 0 player 1 gets
// state 1 and leaves the match at once.
TEST(SessionPlayers, ALeavingTeamIsTakenOutAtTheNextInput) {
  Session session;
  session.state.status.host = 2;
  session.state.status.active_local = 1;
  EXPECT_EQ(session.step({input(43, {2}), input(30)}), 2u);
  // The messages 5, 127 and 1 open the step and 2 closes it. The 43 must come before the 30, so
  // the team has left by the time the following input is handled.
  EXPECT_EQ(session.observer.types_to(1), (std::vector<std::uint32_t>{5, 127, 1, 43, 30, 2}));
  ASSERT_EQ(session.observer.commands.size(), 3u);
  EXPECT_EQ(session.observer.commands[0], input(43, {2}));
  EXPECT_EQ(session.state.status.team_leaving.team, 0);
  EXPECT_EQ(session.state.status.team_leaving.marks[1], 1);  // the marks stay
  EXPECT_EQ(session.state.status.player_left[1], 0);

  // With the host 0 the player is simply gone, and the input delivered.
  Session hosted;
  EXPECT_EQ(hosted.step({input(43, {2})}), 1u);
  EXPECT_EQ(hosted.observer.types_to(1), (std::vector<std::uint32_t>{5, 127, 1, 43, 2}));
  EXPECT_EQ(hosted.state.status.player_left[1], 1);
  EXPECT_EQ(hosted.state.status.player_in_match[1], 0);
  // A team past the team count is not a session's team; a team's player past
  // the thirteen is noted.
  EXPECT_FALSE(team_player_left(hosted.state, 4, false));
  hosted.state.team(3).player = 13;
  EXPECT_FALSE(team_player_left(hosted.state, 3, false));
  EXPECT_EQ(hosted.state.fidelity_notes, (Notes{"a recording's player outside the engine's thirteen"}));
}

// When team 2's player leaves under host 2, the flags are saved and only the host stays in the
// match (state 1). The next input decides: if it applies the change, the state returns to 0,
// player 0's flag comes back and the frame is recorded.
TEST(SessionPlayers, TheInMatchChangeIsSavedAndAppliedByTheNextInput) {
  struct Case {
    InputMessage in;
    std::int32_t active_with_player;
    bool applied;
  };
  // Kinds 0, 22 and 108 leave the change waiting. Kind 2 applies it only while an active team has
  // a player, and kind 15 only when its first word is 1; without a word or with 2 it waits.
  const Case cases[] = {
      {input(30), 0, true},  {input(0), 0, false},   {input(22, {2, 1}), 0, false},
      {input(2), 0, false},  {input(2), 1, true},    {input(108), 0, false},
      {input(15), 0, false}, {input(15, {2}), 0, false}, {input(15, {1}), 0, true},
  };
  for (const Case& c : cases) {
    Session session;
    session.state.status.host = 2;
    session.state.status.active_last_team = 2;
    session.state.status.active_with_player = c.active_with_player;
    session.state.frame_block.frame = 5;
    EXPECT_FALSE(team_player_left(session.state, 2, false));
    // A reference, so the checks after settle_session_change read the updated change and not a
    // copy from before.
    const SessionChange& change = session.state.status.session_change;
    ASSERT_EQ(change.state, 1);
    EXPECT_EQ(session.state.status.player_in_match, (std::array<std::uint8_t, kPlayerCount>{0, 0, 1}));
    settle_session_change(session.state, c.in);
    EXPECT_EQ(change.state, c.applied ? 0 : 1) << c.in.kind;
    EXPECT_EQ(session.state.status.player_in_match[0], c.applied ? 1 : 0) << c.in.kind;
    EXPECT_EQ(change.last_frame, c.applied ? 5 : -1) << c.in.kind;
  }
  // A leave in the frame of the last change restores the saved flags.
  Session again;
  again.state.status.host = 2;
  again.state.status.active_last_team = 2;
  again.state.frame_block.frame = 5;
  // The last change is dated frame 5, the current frame. The leave therefore starts no second
  // change: it puts the saved {1, 1, 1} back over {1, 0, 1}.
  again.state.status.session_change = SessionChange{1, {1, 1, 1}, 5};
  again.state.status.player_in_match = {1, 0, 1};
  team_player_left(again.state, 2, false);
  EXPECT_EQ(again.state.status.session_change.state, 0);
  EXPECT_EQ(again.state.status.player_in_match, (std::array<std::uint8_t, kPlayerCount>{1, 1, 1}));

  // With one living alliance left the change is given up.
  Session alone;
  alone.state.status.host = 2;
  // Team 1 is out and team 3 has no health, which leaves team 2 as the only living alliance. The
  // state becomes -1 instead of 1, and the flags still shrink to the host alone.
  alone.state.team(1).out = 1;
  alone.state.team(3).worms[0].health() = 0;
  team_player_left(alone.state, 2, false);
  EXPECT_EQ(alone.state.status.session_change.state, -1);
  EXPECT_EQ(alone.state.status.player_in_match, (std::array<std::uint8_t, kPlayerCount>{0, 0, 1}));
  EXPECT_EQ(living_alliances(alone.state, -1), 1);
}

// Teams sharing an alliance count once: with argument 1 the result falls from 2 to 1 when team 3
// joins team 1. That alliance still counts after team 1 loses its worms, because team 3 lives.
TEST(SessionPlayers, LivingAlliancesCountUpToTwo) {
  Session session;
  EXPECT_EQ(living_alliances(session.state, 1), 2);
  session.state.settings.set_byte(100 + 16 * 2 + 10, 0);  // team 3 joins team 1's alliance
  EXPECT_EQ(living_alliances(session.state, 1), 1);
  session.state.team(1).worm_count = 0;  // no worm counted: no health
  EXPECT_EQ(living_alliances(session.state, 1), 1);
  session.state.team(3).worm_count = 9;  // clamped to 8
  session.state.team(3).worms[0].health() = -5;
  // The eighth worm is the last one read after the clamp. It has to be read for team 3 to count as
  // living, because its first worm stands at -5.
  session.state.team(3).worms[7].health() = 6;
  EXPECT_EQ(living_alliances(session.state, 1), 1);
  EXPECT_EQ(living_alliances(session.state, 2), 1);  // team 2 itself
}

// The player is the top byte of the value, read as signed: 1u << 24 gives 1 and 0xFF000000 gives
// -1, which is below the count of 3 and is returned. The lower 24 bits don't matter, as 0x00FFFFFF
// still gives player 0. Only kind 32 from session 12 on is answered, and a message from a host
// other than player 0 gives none.
TEST(SessionPlayers, ThePlayerOfAQuitMessage) {
  struct Case {
    const char* what;
    std::uint32_t value;
    std::int32_t kind;
    std::int32_t session_version;
    std::int8_t host;
    std::optional<std::int32_t> player;
  };
  const Case cases[] = {
      {"player 1 of a first player present", 1u << 24, 32, 12, 0, 1},
      {"another kind", 1u << 24, 31, 12, 0, std::nullopt},
      {"before session 12", 1u << 24, 32, 11, 0, std::nullopt},
      {"the host", 2u << 24, 32, 12, 2, std::nullopt},
      {"player 0 checks the host", 0x00FFFFFF, 32, 12, 2, 0},
      {"past the player count", 3u << 24, 32, 12, 0, std::nullopt},
      {"a negative top byte passes the count", 0xFF000000, 32, 12, 0, -1},
  };
  for (const Case& c : cases) {
    Session session;
    session.state.settings.set_i32(280, c.session_version);
    session.state.status.host = c.host;
    EXPECT_EQ(session.state.player_of_message(c.value, c.kind), c.player) << c.what;
  }
  Session session;
  session.state.settings.set_i32(280, 11);
  // This variant skips the session check, so session 11 gives player 1 here. It still needs player
  // 0 connected, and with host -1 a message from player 0 gives none and leaves a single note,
  // even when asked twice.
  EXPECT_EQ(session.state.player_of_message_always(1u << 24, 32), 1);
  session.state.status.player_connected[0] = 0;
  EXPECT_EQ(session.state.player_of_message_always(1u << 24, 32), std::nullopt);
  session.state.status.host = -1;
  EXPECT_EQ(session.state.player_of_message_always(0, 32), std::nullopt);
  EXPECT_EQ(session.state.player_of_message_always(0, 32), std::nullopt);
  EXPECT_EQ(session.state.fidelity_notes, (Notes{"a first player quitting with no host"}));
}

// Asks for input 43 for teams 2 and 3, whose players are absent from the presence list, and for
// input 23 when the manager wants an announce. A team is skipped once its player's leave is noted
// or the team is out, so the same leave is not requested again.
TEST(PendingInputs, TeamsWhosePlayerIsGoneAndTheAnnounce) {
  Session session;
  session.state.announce_rules = 1;
  session.state.team(1).active = 1;  // the local player's team is active
  SessionPresence presence;
  presence.still_there[0] = 1;
  EXPECT_EQ(pending_inputs(session.state, presence),
            (std::vector<InputMessage>{input(43, {2}), input(43, {3})}));
  session.state.status.player_leave_noted[1] = 1;
  session.state.team(3).out = 1;
  EXPECT_TRUE(pending_inputs(session.state, presence).empty());
  session.state.team(2).player = 13;
  session.state.team(3).player = 20;
  session.state.team(3).out = 0;
  EXPECT_TRUE(pending_inputs(session.state, presence).empty());
  EXPECT_TRUE(pending_inputs(session.state, presence).empty());
  EXPECT_EQ(session.state.fidelity_notes, (Notes{"a team's player past the session's thirteen"}));

  Session quiet;  // without the announce rules, or without an active local team
  EXPECT_TRUE(pending_inputs(quiet.state, SessionPresence{}).empty());
  quiet.state.announce_rules = 1;
  // Team 2 belongs to player 1, not to the local player 0, so an active team alone isn't enough to
  // bring out the requests.
  quiet.state.team(2).active = 1;
  EXPECT_TRUE(pending_inputs(quiet.state, SessionPresence{}).empty());

  // A reference into the state, because pending_inputs changes the manager: returning input 23
  // clears announce_flag, and the next call returns nothing.
  Manager& manager = std::get<Manager>(quiet.state.objects.at(1).body);
  manager.announce_request = 1;
  manager.announce_flag = 1;
  EXPECT_EQ(pending_inputs(quiet.state, SessionPresence{}), (std::vector<InputMessage>{input(23)}));
  EXPECT_EQ(manager.announce_flag, 0);
  EXPECT_TRUE(pending_inputs(quiet.state, SessionPresence{}).empty());
  // A session host delivers it itself at the next frame.
  quiet.state.settings.set_byte(278, 1);
  manager.announce_flag = 1;
  // Moves the request from the manager's flag to announce_pending. The next step then sends 23 to
  // the root before its tick, although it is given no inputs, and clears the pending mark.
  settle_announce(quiet.state);
  EXPECT_EQ(manager.announce_flag, 0);
  EXPECT_EQ(quiet.state.status.announce_pending, 1);
  quiet.step({});
  EXPECT_EQ(quiet.observer.types_to(1), (std::vector<std::uint32_t>{5, 127, 1, 23, 2}));
  EXPECT_EQ(quiet.state.status.announce_pending, 0);
}

TEST(PendingInputs, TheRootMustBeTheManager) {
  // An empty tree fails at the lookup of the root and a root of another kind at the variant
  // access, so the two mistakes can be told apart by exception.
  MatchState empty;
  EXPECT_THROW(pending_inputs(empty, SessionPresence{}), std::out_of_range);
  MatchState other;
  other.objects.add_root(Team{});
  EXPECT_THROW(pending_inputs(other, SessionPresence{}), std::bad_variant_access);
}

}  // namespace
}  // namespace pvr::sim
