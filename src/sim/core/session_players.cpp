/// @file session_players.cpp The session's players, their host and the
/// in-match flags.
#include "sim/core/session_players.h"

#include <algorithm>
#include <string_view>
#include <variant>

namespace pvr::sim {

namespace {

constexpr std::string_view kPastThirteen = "a recording's player outside the engine's thirteen";

// The cap keeps loops over the per-player arrays in range when the settings name more players than
// the arrays hold.
std::size_t players_used(const MatchState& state) {
  return std::min<std::size_t>(state.settings.player_count(), kPlayerCount);
}

std::size_t teams_used(const MatchState& state) {
  return std::min<std::size_t>(state.settings.team_count(), 6);
}

std::size_t index_of(std::int32_t p) {
  return static_cast<std::size_t>(p);
}

/// The active teams with a player, split by whether `local` plays them.
void count_active_teams(MatchState& state, std::int32_t local) {
  StatusBlock& status = state.status;
  status.active_with_player = status.active_local = status.active_remote = 0;
  for (std::int32_t t = 1; t <= state.teams.team_count; ++t) {
    const TeamRecord& team = state.team(t);
    if (team.active == 0 || team.player < 0) {
      continue;
    }
    ++status.active_with_player;
    ++(team.player == local ? status.active_local : status.active_remote);
  }
}

// Chooses a host only when the marks leave no doubt. A mark of -2 is a player without a team, 0 a
// player with one, and -1 a player who is no candidate. No candidates gives player 0; exactly one
// in total gives that player; two or more change nothing. With marks 0, -1, 0 nobody is chosen,
// and once the first turns to -1, player 2 becomes host with mark 2.
void elect_host(MatchState& state) {
  // Under this rule a lone remaining player with a team is not elected, and the host stays as it
  // was.
  const bool old_rule = state.settings.session_version() == 1 && state.settings.logic_version() < 3;
  int teamless = 0;
  int replay_players = 0;
  std::int32_t last_teamless = 0;
  std::int32_t last_replay_player = 0;
  for (std::size_t k = 0; k < players_used(state); ++k) {
    const std::int32_t mark = state.status.host_mark[k];
    if (mark == -2) {
      ++teamless;
      last_teamless = static_cast<std::int32_t>(k);
    } else if (mark == 0) {
      ++replay_players;
      last_replay_player = static_cast<std::int32_t>(k);
    }
  }
  if (replay_players == 0 && teamless == 0) {
    state.status.host_mark[0] = 1;
    state.status.host = 0;
    state.local_player = 0;
    count_active_teams(state, 0);
  } else if (replay_players == 0 && teamless == 1) {
    set_host(state, last_teamless, 1);
  } else if (replay_players == 1 && teamless == 0 && !old_rule) {
    set_host(state, last_replay_player, 2);
  }
}

/// The player left by quitting (code 6); a replay's host goes with it.
void quit_as_left(MatchState& state, std::int32_t p) {
  // Unlike set_player_state, this leaves the in-match and connected flags alone; team_player_left
  // clears the in-match flag later when it finds code 6.
  state.status.player_left[index_of(p)] = 6;
  std::int32_t& mark = state.status.host_mark[index_of(p)];
  if (mark == 0) {
    // The mark must change before the election, or the leaving player would still count as a
    // candidate.
    mark = -1;
    elect_host(state);
  }
}

void apply_session_change(MatchState& state) {
  SessionChange& change = state.status.session_change;
  state.status.player_in_match = change.saved_in_match;
  change.state = 0;
  // team_player_left compares this with the current frame, so it opens no second change in the
  // frame that applied one.
  change.last_frame = static_cast<std::int32_t>(state.frame_block.frame);
}

}  // namespace

// Gives the marks that elect_host later reads. With an own player, that player gets 1 and the
// others -1, so there are no candidates. Without one, players start at -2 and those named by a
// team go to 0: three players with teams for 0 and 2 give 0, -2, 0. The host is then negative
// until an election sets it.
void init_session_players(MatchState& state) {
  StatusBlock& status = state.status;
  status.player_left.fill(0);
  status.player_in_match.fill(0);
  status.player_connected.fill(0);
  status.player_leave_noted.fill(0);
  status.host_mark.fill(0);
  status.session_change = SessionChange{};
  const std::int32_t own = state.settings.own_player();
  status.host = static_cast<std::int8_t>(own);
  for (std::size_t k = 0; k < players_used(state); ++k) {
    status.player_in_match[k] = 1;
    status.player_connected[k] = 1;
    status.host_mark[k] = own >= 0 ? -1 : -2;
  }
  if (own >= 0) {
    if (own >= static_cast<std::int32_t>(kPlayerCount)) {
      note_fidelity(state.fidelity_notes, kPastThirteen);
    } else {
      status.host_mark[index_of(own)] = 1;
    }
    return;
  }
  for (std::size_t i = 0; i < teams_used(state); ++i) {
    const std::int32_t p = state.teams.records[i].player;
    if (p < 0) {
      continue;
    }
    if (p >= static_cast<std::int32_t>(kPlayerCount)) {
      note_fidelity(state.fidelity_notes, kPastThirteen);
    } else {
      status.host_mark[index_of(p)] = 0;
    }
  }
}

void set_host(MatchState& state, std::int32_t p, std::int32_t mark) {
  // The checked access comes first, so a player outside the array throws before the host or the
  // local player changes.
  state.status.host_mark.at(index_of(p)) = mark;
  state.status.host = static_cast<std::int8_t>(p);
  state.local_player = static_cast<std::uint32_t>(p);
  // The local and remote counts depend on who is local, so they are taken again after each change
  // of host.
  count_active_teams(state, p);
}

void set_player_state(MatchState& state, std::int32_t p, std::int32_t s) {
  // The unsigned cast turns a negative player into a large number, so one comparison rejects both
  // ends of the range.
  if (static_cast<std::uint32_t>(p) >= kPlayerCount || s == 0 || s == 9) {
    return;
  }
  StatusBlock& status = state.status;
  const std::size_t k = index_of(p);
  // Codes 1 and 2 do not replace an earlier code, while the others do: after 6, a 1 leaves 6 but a
  // 7 overwrites it.
  if (!((s == 1 || s == 2) && status.player_left[k] != 0)) {
    status.player_left[k] = s;
  }
  // The election runs before the switch because both the test for codes 4 and 5 and clear_in_match
  // read the host it may change.
  if (status.host_mark[k] == 0) {
    status.host_mark[k] = -1;
    elect_host(state);
  }
  // Codes 2 and 3 only disconnect the player, the last group also takes the player out of the
  // match, and codes such as 6 fall to the default and change neither flag.
  switch (s) {
    case 2:
    case 3:
      status.player_connected[k] = 0;
      break;
    case 4:
    case 5:
      // With codes 4 and 5 the player stays in the match only if all four conditions hold; when
      // player 0 leaves or is host, the flag is cleared.
      if (!(state.settings.takes_part() != 0 && state.settings.session_revision() > 17 && p != 0 &&
            status.host != 0)) {
        clear_in_match(state, p);
      }
      status.player_connected[k] = 0;
      break;
    case 1:
    case 7:
    case 8:
    case 11:
    case 12:
      clear_in_match(state, p);
      status.player_connected[k] = 0;
      break;
    default:
      break;
  }
}

// Turns a quit reason into a player state. The host, and players outside the settings' count, are
// ignored.
void player_quit(MatchState& state, std::int32_t p, std::int32_t reason) {
  const std::int32_t count = state.settings.player_count();
  if (count == 0 || p < 0 || p >= count || p == state.status.host) {
    return;
  }
  const std::int32_t revision = state.settings.session_revision();
  if (state.settings.logic_version() < 17) {
    // Below logic version 17 the reason is not looked at; the revision alone picks the code: up to
    // 6 gives 6, 7 to 9 give 11, and 10 or more give 12.
    set_player_state(state, p, revision <= 6 ? 6 : revision <= 9 ? 11 : 12);
    return;
  }
  const bool past_thirteen = p >= static_cast<std::int32_t>(kPlayerCount);
  switch (reason) {
    case -1:
      if (revision >= 7) {
        set_player_state(state, p, 1);
      }
      break;
    case 2:
      if (revision >= 7) {
        set_player_state(state, p, 7);
      }
      break;
    case 4:
      if (revision >= 7) {
        set_player_state(state, p, 8);
      }
      break;
    case 0:
      // The range test has to come before the lookup in player_game_versions. The reasons that go
      // through set_player_state need no such test, as it drops players out of range itself.
      if (past_thirteen) {
        note_fidelity(state.fidelity_notes, kPastThirteen);
      } else if (state.player_game_versions[index_of(p)] == 17) {
        quit_as_left(state, p);
      }
      break;
    case 1:
      if (!past_thirteen) {
        quit_as_left(state, p);
      }
      break;
    default:
      break;
  }
}

bool quit_request(MatchState& state, std::int32_t p) {
  const StatusBlock& status = state.status;
  // A request refused here records nothing. Past this point the player's state is set to 1 even
  // when the answer is false.
  if (p != 0 && status.host != 0 && (status.active_teams <= 0 || status.active_last_player != 0)) {
    return false;
  }
  set_player_state(state, p, 1);
  if (state.settings.takes_part() == 0 || state.settings.session_version() >= 17) {
    return false;
  }
  // With no active team the current team decides: none gives true, otherwise the answer is whether
  // its player is someone other than the host. The host is read after set_player_state, so a new
  // election counts.
  if (status.active_teams == 0) {
    const auto& manager = state.objects.manager_at(state.objects.root_id());
    if (manager.current_team == 0) {
      return true;
    }
    return state.team(manager.current_team).player != status.host;
  }
  if (p != status.active_last_player) {
    return false;
  }
  if (p >= static_cast<std::int32_t>(kPlayerCount)) {
    note_fidelity(state.fidelity_notes, kPastThirteen);
    return false;
  }
  return true;
}

// Taking out player 0 takes out everyone but the host: with four players and host 2 the flags
// become 0, 0, 1, 0. If player 0 is the host, its own flag ends at 1 again.
void clear_in_match(MatchState& state, std::int32_t p) {
  StatusBlock& status = state.status;
  status.player_in_match.at(index_of(p)) = 0;
  if (p != 0) {
    return;
  }
  std::fill_n(status.player_in_match.begin(), players_used(state), std::uint8_t{0});
  if (status.host >= 0 && status.host < static_cast<std::int32_t>(kPlayerCount)) {
    status.player_in_match[index_of(status.host)] = 1;
  }
}

// Any team of another player that is neither out nor marked as leaving stops this early; otherwise
// only the host is left in the match.
void settle_in_match(MatchState& state) {
  for (std::int32_t t = 1; t <= state.teams.team_count; ++t) {
    const TeamRecord& team = state.team(t);
    if (team.player == state.status.host) {
      continue;
    }
    if (team.out == 0 && state.status.team_leaving.marks.at(index_of(t - 1)) == 0) {
      return;
    }
  }
  clear_in_match(state, 0);
}

// Counts distinct alliances with living teams, stopping at 2, so a result of 2 means two or more.
// The team index `except` starts at 0, hence the callers' t - 1. Teams of alliances 3, 3, 5 give
// 2, or 1 with the last excepted.
int living_alliances(const MatchState& state, std::int32_t except) {
  std::int32_t alliances[2] = {};
  int found = 0;
  for (std::int32_t i = 0; i < state.teams.team_count && found < 2; ++i) {
    if (i == except) {
      continue;
    }
    const TeamRecord& team = state.team(i + 1);
    if (team.out != 0) {
      continue;
    }
    std::int32_t health = 0;
    for (std::int32_t w = 0; w < std::clamp(team.worm_count, 0, 8); ++w) {
      health += team.worms[index_of(w)].health();
    }
    if (health <= 0) {
      continue;
    }
    // Byte 10 of the team's settings entry, as the outside game reads it.
    const std::size_t entry = MatchSettings::kTeamEntries + MatchSettings::kTeamEntrySize * index_of(i);
    const std::int32_t alliance = state.settings.byte(entry + 10);
    // Comparing with the first entry is enough, because the loop ends as soon as a second alliance
    // is found.
    if (found == 0 || alliances[0] != alliance) {
      alliances[found++] = alliance;
    }
  }
  return found;
}

// Returns true only when it has filled team_leaving for this team. The other branches settle the
// player's flags or the session change themselves and return false, as does a call that finds
// nothing to do.
bool team_player_left(MatchState& state, std::int32_t t, bool forced) {
  if (t < 1 || t > state.teams.team_count || state.settings.takes_part() == 0 ||
      state.settings.session_version() >= 17) {
    return false;
  }
  const std::int32_t p = state.team(t).player;
  if (p < 0 || p >= static_cast<std::int32_t>(kPlayerCount)) {
    note_fidelity(state.fidelity_notes, kPastThirteen);
    return false;
  }
  StatusBlock& status = state.status;
  SessionChange& change = status.session_change;
  std::int32_t& left = status.player_left[index_of(p)];
  bool given_up = false;
  // In these early sessions the first call only records code 11; a later call finds it set and, as
  // it is not 6, clears no flag.
  if (left == 0 && state.settings.session_version() < 7) {
    left = 11;
  } else if (p == status.host) {
    // The host stays.
  } else if (left != 0) {
    if (left == 6) {
      clear_in_match(state, p);
    }
  } else if (status.host > 0 && p > 0) {
    if (forced || status.player_in_match[0] == 0) {
      // Nothing changes.
    } else if (status.active_local != 0) {
      // Starting from a fresh TeamLeaving drops earlier marks, so just this team is marked.
      status.team_leaving = TeamLeaving{};
      status.team_leaving.marks.at(index_of(t - 1)) = 1;
      status.team_leaving.team = static_cast<std::int8_t>(t);
      return true;
    } else if (living_alliances(state, t - 1) <= 1) {
      change.state = -1;
      clear_in_match(state, 0);
      given_up = true;
    } else if (t == status.active_last_team) {
      if (static_cast<std::int64_t>(change.last_frame) < static_cast<std::int64_t>(state.frame_block.frame)) {
        // The flags are saved before clear_in_match wipes them, since apply_session_change puts
        // them back from this copy.
        change.saved_in_match = status.player_in_match;
        change.state = 1;
        clear_in_match(state, 0);
      } else if (change.state != 0) {
        // A change still open in the frame of the last one is undone at once instead of being
        // saved again.
        apply_session_change(state);
      }
    }
  } else {
    // Reached when player 0 is the one leaving, or when the host is player 0 or not set; the
    // player is then out directly, with code 1.
    left = 1;
    clear_in_match(state, p);
  }
  // An open change turns to -1 when fewer than two alliances would live on without this team;
  // settle_session_change then no longer applies it on state alone.
  if (!given_up && change.state > 0 && living_alliances(state, t - 1) < 2) {
    change.state = -1;
  }
  return false;
}

// Decides from the next input whether an open change is applied. Frame marks and round ends leave
// it open, and a chat applies it only if its first word is not the host. Ticks with an active team
// that has a player, and all other kinds, go on to the last test.
void settle_session_change(MatchState& state, const InputMessage& input) {
  const SessionChange& change = state.status.session_change;
  if (change.state == 0) {
    return;
  }
  switch (input.kind) {
    case kinds::kFrameMark:
    case kinds::kRoundEnd:
      return;
    case kinds::kChat:
      if (!input.words.empty() && static_cast<std::int32_t>(input.words[0]) != state.status.host) {
        apply_session_change(state);
      }
      return;
    case kinds::kFrameTick:
    case kinds::kRecordedTick:
      if (state.status.active_with_player == 0) {
        return;
      }
      break;
    default:
      break;
  }
  // A change at 1 is applied at once; one at -1 waits until a remote team is active.
  if (change.state > 0 || state.status.active_remote != 0) {
    apply_session_change(state);
  }
}

void MatchState::note_player_state(std::int32_t player, std::int32_t state) {
  set_player_state(*this, player, state);
}

void MatchState::note_player_quit(std::int32_t player, std::int32_t reason) {
  player_quit(*this, player, reason);
}

void MatchState::mark_player_left(std::int32_t player) {
  if (player < 0) {
    return;
  }
  if (player >= static_cast<std::int32_t>(kPlayerCount)) {
    note_fidelity(fidelity_notes, kPastThirteen);
    return;
  }
  status.player_leave_noted[index_of(player)] = 1;
}

std::optional<std::int32_t> MatchState::player_of_message(std::uint32_t value, std::int32_t kind) {
  if (settings.session_version() < 12) {
    return std::nullopt;
  }
  return player_of_message_always(value, kind);
}

std::optional<std::int32_t> MatchState::player_of_message_always(std::uint32_t value, std::int32_t kind) {
  // The player number is the top byte: 0x03001234 names player 3.
  const std::int32_t named = static_cast<std::int32_t>(value) >> 24;
  if (kind != 32 || named >= settings.player_count() || named == status.host) {
    return std::nullopt;
  }
  // The quit counts only while a reference player is still connected: player 0 for everyone else,
  // and the host for player 0 itself.
  const std::int32_t reference = named == 0 ? status.host : 0;
  if (reference < 0) {
    note_fidelity(fidelity_notes, "a first player quitting with no host");
    return std::nullopt;
  }
  if (status.player_connected.at(index_of(reference)) == 0) {
    return std::nullopt;
  }
  return named;
}

}  // namespace pvr::sim
