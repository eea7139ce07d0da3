/// @file reactions.cpp The reactions after a turn and the end of a round:
/// the speech of the turn, its statistics, the damage and deaths shown, the
/// teams declared out, the instant replay, and the survivors' greetings.
#include <algorithm>
#include <variant>

#include "sim/core/board.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/standings.h"
#include "sim/objects/turn_rules.h"
#include "sim/objects/worm.h"

namespace pvr::sim {

using namespace turn_rules;

namespace {

// Settles what follows a turn: whether the match is decided, who speaks, who dies next, which
// teams drop out and which survivors are greeted. The methods read the turn's statistics in the
// manager body and the records in MatchState, and answer through speech, board lines, events and
// messages. react_to_turn books the statistics before it clears them, and match_over also feeds
// the replay request. kill_next_worm and greet_next_survivor deal with one worm or team a call, so
// a caller repeats them.
constexpr std::int32_t kRootLength = static_cast<std::int32_t>(kRootPayloadWords * 4);

std::int32_t team_limit(const MatchState& state) { return std::min<std::int32_t>(state.settings.team_count(), kSides); }

// Teams count from 1 and the settings' tables from 0, so team 3 reads entry 2. Team 0 would wrap
// to a huge index.
std::size_t entry(std::int32_t t) { return static_cast<std::size_t>(t - 1); }

bool in_play(const MatchState& state, std::int32_t t) { return t >= 1 && t <= kSides && state.team(t).out == 0; }

// The range test in in_play runs before health is read, so a team field of 0 simply gives false.
bool living(const MatchState& state, std::int32_t t) { return in_play(state, t) && team_health(state, t) > 0; }

std::int32_t worm_count(const MatchState& state, std::int32_t t) { return std::clamp(state.team(t).worm_count, 0, 8); }

void clear_turn_statistics(Manager& body) {
  body.turn_kills = 0;
  body.turn_damage = 0;
  body.turn_weapon_used = 0;
  body.big_hit_teams = {};
  body.revenge_team = 0;
  body.ally_hit_team = 0;
  body.self_hit_team = 0;
  body.drowned_seen = 0;
  body.max_hit = 0;
  body.max_hit_team = 0;
}

/// The reaction's line; true when the reaction is over.
bool say_reaction(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  // The tests form a ladder: the first that fits ends the reaction, so their order is the
  // priority. A self hit ends it even when its team is no longer living and nothing is said.
  const std::int32_t self_hit = body.self_hit_team;
  if (self_hit != 0) {
    if (living(state, self_hit) && body.turn_weapon_fired != 0) {
      const std::int32_t r = rival_or_self(state, self_hit, body.place_x, body.place_y);
      // The draw happens only in this branch; moving it would shift the later draws from the same
      // generator.
      const std::uint32_t k = (state.draw_main_random() >> 16) % 3;
      if (k == 0) self.speak(r, 47);
      if (k == 1) self.speak(r, 34);
      if (k == 2) self.speak(self_hit, 4);
    }
    return true;
  }
  if (body.turn_speech_done == 0 && body.turn_damage != 0 && body.turn_team != 0) {
    body.turn_speech_done = 1;
    self.speak(body.turn_team, 16);
    return true;
  }
  if (living(state, body.ally_hit_team)) {
    self.speak(body.ally_hit_team, 49);
    return true;
  }
  constexpr std::array<std::int32_t, 4> kBigHitLines{44, 1, 12, 3};
  for (std::size_t k = 0; k < body.big_hit_teams.size(); ++k) {
    if (body.big_hit_teams[k] != 0) {
      self.speak(body.big_hit_teams[k], kBigHitLines[k]);
      return true;
    }
  }
  if (living(state, body.revenge_team)) {
    self.speak(body.revenge_team, 45);
    return true;
  }
  if (body.drowned_seen != 0 && body.shown_team != 0) {
    self.speak(body.shown_team, 13);
    return true;
  }
  // Damage keeps the turn from reaching the weapon lines below. When max_hit_team is not living
  // the result is false, and the statistics stay uncleared.
  if (body.turn_damage != 0) {
    if (!living(state, body.max_hit_team)) return false;
    constexpr std::array<std::int32_t, 3> kHitLines{23, 27, 56};
    self.speak(body.max_hit_team, kHitLines[(state.draw_main_random() >> 16) % 3]);
    return true;
  }
  if (body.turn_weapon_used != 0 && body.turn_team != 0) {
    const std::int32_t r = rival_or_self(state, body.turn_team, body.place_x, body.place_y);
    if ((state.draw_main_random() & 0x10000) != 0) {
      self.speak(r, 31);
    } else {
      self.speak(body.turn_team, 41);
    }
    return true;
  }
  return false;
}

}  // namespace

// Marks the alliance of each living team that passes the test and counts the marks, so allies
// count once: teams 1 and 3 in alliance 0 and team 2 in alliance 1 give 2.
std::int32_t count_living_alliances(const MatchState& state, TeamTest test) {
  std::array<bool, kSides> seen{};
  for (std::int32_t t = 1; t <= team_limit(state); ++t) {
    if (!living(state, t)) continue;
    const MatchSettings& s = state.settings;
    const bool passes = test == TeamTest::Every        ? true
                        : test == TeamTest::WithPlayer ? s.team_player(entry(t)) >= 0
                                                       : s.team_player(entry(t)) < 0 && s.team_slot_flag(entry(t)) == 0;
    const std::uint8_t a = s.team_alliance(entry(t));
    if (passes && a < kSides) seen[a] = true;
  }
  return static_cast<std::int32_t>(std::count(seen.begin(), seen.end(), true));
}

bool Manager::match_over(const Manager& body, const MatchState& state) {
  if (state.outcome != 0) return true;
  const MatchSettings& settings = state.settings;
  // Time running out is not enough; the round goes on while current_team still names a team.
  if (settings.end_at_round_time() != 0 && body.round_time_left == 0 && body.current_team == 0) return true;
  switch (settings.end_rule()) {
    case 1:
      // With a single alliance the test for fewer than two sides would hold from the start, so
      // from logic 52 such a match runs until no side lives.
      if (logic(state) >= 52 && settings.alliance_count() == 1) return count_sides(state) < 1;
      return count_sides(state) < 2;
    case 2:
      return count_living_alliances(state, TeamTest::WithPlayer) < 1 ||
             count_living_alliances(state, TeamTest::UnmarkedWithoutPlayer) < 1;
    case 3:
      return count_living_alliances(state, TeamTest::WithPlayer) < 1;
    default:
      return true;
  }
}

// For callers that hold only the state. A missing root, or one that is not a Manager, gives false
// instead of throwing.
bool match_over(const MatchState& state) {
  const ObjectId root = state.objects.root_id();
  const ObjectTree::Node* node = state.objects.find(root);
  const Manager* manager = node != nullptr ? std::get_if<Manager>(&node->body) : nullptr;
  return manager != nullptr && Manager::match_over(*manager, state);
}

std::int32_t Manager::count_sides(const MatchState& state) { return count_living_alliances(state, TeamTest::Every); }

// Books the turn into the shown worm's record before say_reaction runs, because a finished
// reaction wipes the numbers booked here.
bool Manager::react_to_turn(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  if (body.shown_team != 0 && body.turn_weapon_used != 0) {
    if (WormRecord* worm = state.find_worm(body.shown_team, body.shown_worm)) {
      worm->words[kAttackTurns] += 1;
      if (body.turn_damage == 0) worm->words[kMisses] += 1;
      const auto most = [](std::int32_t& word, std::int32_t v) {
        if (static_cast<std::uint32_t>(v) > static_cast<std::uint32_t>(word)) word = v;
      };
      most(worm->words[kMostKills], body.turn_kills);
      most(worm->words[kMostDamage], body.turn_damage);
    }
  }
  const bool over = say_reaction(body, self);
  if (over) clear_turn_statistics(body);
  return over;
}

// The message is sent before the loop zeroes the dead worms' turn damage. Other worms keep theirs.
void Manager::show_damage(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  self.context().emit(events::DamageShown{});
  send_to_root(self, kinds::kShowDamage, {}, 0);
  for (std::int32_t t = 1; t <= std::clamp(body.team_total, 0, kSides); ++t) {
    for (WormRecord& worm : state.team(t).worms) {
      if (worm.state() == kDead) worm.words[WormRecord::kTurnDamage] = 0;
    }
  }
}

// Dooms the leftmost worm that has zero health but is not yet dead. At equal x the first found
// stays chosen, so the lower team, then the lower worm number, goes first.
void Manager::kill_next_worm(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  ObjectId chosen = 0;
  std::int32_t chosen_x = 0;
  for (std::int32_t t = 1; t <= std::clamp(body.team_total, 0, kSides); ++t) {
    for (std::int32_t w = 1; w <= 8; ++w) {
      const WormRecord& worm = state.worm(t, w);
      if (worm.health() != 0 || worm.state() == kDead) continue;
      // The tag packs team and worm: worm 3 of team 2 has tag 35.
      const ObjectId id = state.objects.find_by_tag(static_cast<std::uint8_t>(t * 16 + w), kClassWorm);
      if (id == 0) continue;
      const ObjectTree::Node& node = state.objects.at(id);
      const Worm* body_of = std::get_if<Worm>(&node.body);
      const std::int32_t x = node.dead == 0 && body_of != nullptr ? body_of->entity.x : 0;
      if (chosen == 0 || x < chosen_x) {
        chosen = id;
        chosen_x = x;
      }
    }
  }
  if (chosen != 0) send(self, chosen, kinds::kDoom, {}, kRootLength);
}

// Needs a snapshot to go back to. Reaching either limit is enough: with 2 kills and 100 damage as
// limits, one kill with 120 damage qualifies, while one kill with 60 needs an exception below.
void Manager::request_instant_replay(Manager& body, MatchState& state) {
  StatusBlock& status = state.status;
  if (state.announce_rules != 0 || status.sync_replaying != 0 || status.sync_snapshot_taken == 0 ||
      body.shown_team == 0) {
    return;
  }
  const std::uint32_t k = state.settings.replay_level();
  const std::uint32_t d = state.settings.replay_damage();
  bool age_test = true;
  if (static_cast<std::uint32_t>(round_kills(state)) < k && static_cast<std::uint32_t>(round_damage(state)) < d) {
    // Below both limits some damage is still required, and then either a wanted replay, which also
    // skips the age test, or a decided match with a kill limit under 20.
    if (round_damage(state) <= 0) return;
    if (status.replay_wanted != 0) {
      age_test = false;
    } else if (!(match_over(body, state) && k < 20)) {
      return;
    }
  }
  // At frame 5000 a snapshot from frame 3900 is too old, while one from frame 4000 still serves.
  if (age_test && status.replay_wanted == 0 &&
      state.frame_block.frame - static_cast<std::uint32_t>(status.sync_snapshot_frame) > 1000) {
    return;
  }
  status.sync_snapshot_taken = 0;
  status.sync_replay_requested = 1;
  status.replay_wanted = 0;
}

// Zeroes the kill count as it reads it, so a repeated call returns false and posts nothing.
bool Manager::announce_kills(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  WormRecord* worm = state.find_worm(body.shown_team, body.shown_worm);
  if (body.shown_team == 0 || worm == nullptr) return false;
  const std::int32_t n = worm->words[kTurnKills];
  worm->words[kTurnKills] = 0;
  if (n == 0) return false;
  // Counts from 14 up share the last text: 3 kills give c 2 and text 1702, 20 kills give c 13 and
  // text 1713. The real count is still passed as n.
  const std::int32_t c = n >= 14 ? 13 : n - 1;
  const auto* name = reinterpret_cast<const char*>(worm->words.data()) + WormRecord::kNameOffset;
  const std::string_view text(name, static_cast<std::size_t>(std::find(name, name + 20, 0) - name));
  self.post_board_text(-(c + 6), 17 + state.settings.team_slot_alliance(entry(body.shown_team)), text,
                       static_cast<std::uint32_t>(1700 + c), static_cast<std::uint32_t>(n));
  return true;
}

// Returns 1 or 0 so that callers can add up. A team whose health the turn's damage has used up is
// not declared: 60 health with 60 damage leaves 0.
std::int32_t Manager::declare_team_out(Manager&, ObjectRef self, std::int32_t team) {
  MatchState& state = self.state();
  if (team < 1 || team > kSides || team_health(state, team) - team_turn_damage(state, team) <= 0) return 0;
  self.context().emit(events::TeamOut{team});
  send_to_root(self, kinds::kTeamOut, {static_cast<std::uint32_t>(team)}, kRootLength);
  return 1;
}

// One marked worm without health brings down its whole alliance. Only t must be in play, so a
// fallen marked worm of an ally already out counts too.
std::int32_t Manager::declare_marked_worm_falls(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const MatchSettings& s = state.settings;
  std::int32_t declared = 0;
  for (std::int32_t t = 1; t <= team_limit(state); ++t) {
    if (!in_play(state, t)) continue;
    bool fallen = false;
    for (std::int32_t u = 1; u <= team_limit(state) && !fallen; ++u) {
      if (s.team_alliance(entry(u)) != s.team_alliance(entry(t))) continue;
      for (std::int32_t w = 1; w <= worm_count(state, u); ++w) {
        if (state.worm(u, w).health() <= 0 && s.team_worm_marker(entry(u), static_cast<std::size_t>(w - 1)) != 0) {
          fallen = true;
          break;
        }
      }
    }
    if (fallen) declared += declare_team_out(body, self, t);
  }
  return declared;
}

std::int32_t Manager::declare_marked_team_falls(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const MatchSettings& s = state.settings;
  std::int32_t declared = 0;
  for (std::int32_t t = 1; t <= team_limit(state); ++t) {
    if (!in_play(state, t)) continue;
    bool marked_fell = false;
    bool unmarked_stands = false;
    for (std::int32_t u = 1; u <= team_limit(state); ++u) {
      if (s.team_alliance(entry(u)) != s.team_alliance(entry(t))) continue;
      const TeamRecord& team = state.team(u);
      const bool marked = s.team_slot_flag(entry(u)) != 0;
      const bool gone = team.out != 0 || team.worm_count <= 0 || team_health(state, u) <= 0;
      if (marked && gone) marked_fell = true;
      if (!marked && !gone) unmarked_stands = true;
    }
    // A fallen flagged team takes its allies along. Otherwise, under end rule 1, a flagged team
    // drops out when no unflagged ally stands.
    if (marked_fell) {
      declared += declare_team_out(body, self, t);
    } else if (s.end_rule() == 1 && s.team_slot_flag(entry(t)) != 0 && !unmarked_stands) {
      declared += declare_team_out(body, self, t);
    }
  }
  return declared;
}

// Unlike declare_team_out, this asks nothing about health and addresses the manager by tag and
// class.
std::int32_t Manager::declare_absent_teams(Manager&, ObjectRef self) {
  MatchState& state = self.state();
  const MatchSettings& s = state.settings;
  const bool online = s.takes_part() != 0;
  if (online ? s.player_count() <= 1 : state.announce_rules == 0) return 0;
  std::int32_t declared = 0;
  for (std::int32_t t = 1; t <= team_limit(state); ++t) {
    if (!in_play(state, t)) continue;
    const std::int32_t b = s.team_player(entry(t));
    if (b < 0 || b > 12) continue;
    const auto p = static_cast<std::size_t>(b);
    // With the announce rules the engine's presence flags decide, and the
    // step options do not carry them: such a player counts as present.
    const bool present = state.announce_rules != 0 || state.status.player_in_match[p] != 0;
    if (present || state.status.player_leave_noted[p] != 0) continue;
    self.context().emit(events::TeamOut{t});
    send_to_tag(self, 0, kClassManager, kinds::kTeamOut, {static_cast<std::uint32_t>(t)}, 4);
    BoardLineRecord line;
    line.words[5] = BoardLineRecord::kCountedText;
    line.words[6] = 1719;
    std::array<std::uint8_t, BoardLineRecord::kNameBytes> name{};
    const std::string_view text = team_name(state, t);
    std::copy(text.begin(), text.end(), name.begin());
    line.set_name(name);
    const std::int32_t table = state.language;
    // A name such as "!Reds" in language 3 gives 0 at logic 106 and 1 at 107, as long as plain
    // texts are off.
    const bool drop = state.plain_texts == 0 && !text.empty() && text.front() == '!' && table != 6 &&
                      !(table == 3 && logic(state) < 107);
    self.post_board_line(17 + s.team_slot_alliance(entry(t)), drop ? 1 : 0, line);
    ++declared;
  }
  return declared;
}

// survivor_cursor carries the search from call to call; false means it has passed the last team or
// stands below 1.
bool Manager::greet_next_survivor(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const MatchSettings& s = state.settings;
  const std::int32_t leader = leading_team(state);
  const std::int32_t leader_alliance = leader >= 1 && leader <= kSides ? s.team_alliance(entry(leader)) : -1;
  for (std::int32_t a = body.survivor_cursor; a >= 1 && a <= team_limit(state); ++a, ++body.survivor_cursor) {
    if (!living(state, a)) continue;
    if (s.end_at_round_time() != 0 && s.team_alliance(entry(a)) != leader_alliance) continue;
    std::int32_t taken = 0;
    for (std::int32_t w = 1; w <= worm_count(state, a); ++w) taken += state.worm(a, w).words[kDamageTaken];
    self.speak(a, taken != 0 ? 51 : 17);
    if (s.team_slot_flag(entry(a)) == 0) {
      self.post_board_text(-2, 17 + s.team_slot_alliance(entry(a)), team_name(state, a), 1694, 0);
    }
    post_message_20(self, static_cast<std::uint8_t>(a), kClassTeam, 0);
    state.set_lose_control_timer(150);
    // The return skips the loop's own increment; without this step the next call would greet the
    // same team again.
    body.survivor_cursor += 1;
    return true;
  }
  return false;
}

}  // namespace pvr::sim
