/// @file manager_messages.cpp The Manager's first message table: the frame,
/// the turn's statistics (HEALTH_LOST, WEAPON_USED, WEAPON_PUT_AWAY,
/// UTILITY_EFFECT), the worm selection, the clocks' pause and the end of a
/// turn.
#include <algorithm>
#include <variant>

#include "sim/core/board.h"
#include "sim/core/bodies/manager.h"
#include "sim/objects/turn_rules.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim {

using namespace turn_rules;
namespace ww = setup::weapon_word;

namespace {

// Acts on the messages that reach the turn's manager and keeps the turn's books in its body.
// handle_message settles the small cases in place and hands damage, weapon use and utilities to
// the on_ methods; much of the rest goes to receive_other or down to the children. The current
// team and worm say whose turn it is, while the shown pair is credited with damage and score.
// end_turn clears the current pair, so code that still needs the team must read it first.
constexpr std::string_view kHomeRunNote = "message HOME_RUN without a shown worm";
constexpr std::string_view kPutAwayNote = "message WEAPON_PUT_AWAY with a weapon past the table";
constexpr std::string_view kHealthLostNote = "message HEALTH_LOST for a worm past the roster";
constexpr std::string_view kWeaponUsedNote = "message WEAPON_USED with a weapon past the table";
constexpr std::string_view kBetweenTurnsNote = "message WEAPON_USED between turns";
constexpr std::string_view kUtilityNote = "message UTILITY_EFFECT for a team past the roster";

constexpr std::int32_t kInvisibility = 1 << 3;
constexpr std::int32_t kDamageX2 = 67;
constexpr std::int32_t kUtilityLast = 68;
constexpr std::int32_t kDoubleTime = 69;

// Makes no range check. Callers first reject weapons above 70 with an unsigned compare, which also
// catches negative numbers, or pass a constant.
std::int32_t entry_word(const MatchState& state, std::int32_t weapon, std::size_t w) {
  return state.weapons[static_cast<std::size_t>(weapon)].words[w];
}

bool in_roster(std::int32_t team, std::int32_t worm) { return team >= 1 && team <= kSides && worm >= 1 && worm <= 8; }

/// The timers at -100 unless either is already below -99.
void hold_for_speech(MatchState& state) {
  // Each timer is tested by itself: 3000 or 0 becomes -100, while -250 stays.
  if (state.frame_block.lose_control_twin >= -99) state.frame_block.lose_control_twin = -100;
  if (state.status.lose_control_timer >= -99) state.status.lose_control_timer = -100;
}

}  // namespace

void Manager::handle_message(Manager& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  switch (message.type) {
    case kinds::kFrameTick: {
      // The children get the frame before the manager's own effects and turn step, and the outcome
      // test below reads the timers as step_turn left them.
      self.broadcast_to_children(message);
      step_effects(body, self);
      body.in_frame = 0;
      step_turn(body, self);
      if (state.frame_block.lose_control_twin == 0 && state.status.lose_control_timer == 0 &&
          state.replay_rules == 0 && state.settings.takes_part() != 0 && state.settings.host_announces() != 0) {
        state.outcome = 8;
      }
      return;
    }
    case kinds::kWormGone:
      if (body.shown_team != 0) body.drowned_seen = 1;
      return;
    case kinds::kHomeRun:
      if (body.shown_team != 0 && body.shown_worm != 0 && in_roster(body.shown_team, body.shown_worm)) {
        state.worm(body.shown_team, body.shown_worm).words[kHomeRuns] += 1;
      } else {
        note_fidelity(state.fidelity_notes, kHomeRunNote);
      }
      return;
    case kinds::kExplosion:
      body.place_x = word(message, 1);
      body.place_y = word(message, 2);
      receive_other(body, message, self);
      return;
    case kinds::kHitReport: {
      if (body.shown_team == 0 || logic(state) >= 78) return;
      const std::int32_t hit = word(message, 0);
      // A hit of 72 goes to slot 2. One under 50 gets index 4 and is recorded only if the array
      // reaches that far. A later hit in the same slot replaces the team.
      const std::size_t k = hit >= 100 ? 0 : hit >= 80 ? 1 : hit >= 65 ? 2 : hit >= 50 ? 3 : 4;
      if (k < body.big_hit_teams.size()) body.big_hit_teams[k] = body.shown_team;
      return;
    }
    case kinds::kFrozenInPlay:
      if (body.current_team == 0) return;
      // The speech must come before end_turn, which sets current_team to 0.
      if (body.turn_weapon_fired == 0) {
        self.speak(rival_or_self(state, body.current_team, body.place_x, body.place_y), 9);
      }
      state.set_lose_control_timer(12);
      end_turn(body, self);
      body.turn_ended = 1;
      return;
    case kinds::kTeamOut: {
      const std::int32_t t = word(message, 0);
      // Compared before forwarding, so the answer holds whatever the handlers do to current_team.
      // The speech below uses t because end_turn may have cleared the current team by then.
      const bool current = t == body.current_team;
      receive_other(body, message, self);
      if (current) {
        end_turn(body, self);
        body.turn_ended = 1;
        state.set_lose_control_timer(12);
      }
      self.speak(rival_or_self(state, t, body.place_x, body.place_y), 9);
      return;
    }
    case kinds::kSelectWeapon:
      if (body.retreating != 0 && logic(state) >= 487) return;
      receive_other(body, message, self);
      return;
    case kinds::kRoundTimeOver:
      if (state.settings.end_at_round_time() == 0) body.sudden_death_turns = 1;
      body.round_time_left = 0;
      return;
    case kinds::kNextWorm: {
      // A switch needs an open selection and a request for the team in turn. A frozen current worm
      // blocks it, and from version 484 placing does too.
      if (state.frame_block.worm_select == 0 || word(message, 0) != body.current_team) return;
      const WormRecord* current = state.find_worm(body.current_team, body.current_worm);
      const std::int32_t frozen = current != nullptr ? current->words[kFrozen] : 0;
      if (frozen != 0 || (logic(state) >= 484 && body.placing != 0)) return;
      receive_other(body, message, self);
      if (state.outcome == 6) return;
      // Read after forwarding, so that a change of the active worm made there is picked up here.
      body.current_worm = state.team(body.current_team).active;
      const WormRecord* worm = state.find_worm(body.current_team, body.current_worm);
      if (worm != nullptr && worm->state() != kPlacing) {
        if (const Entity* e = worm_entity(state, body.current_team, body.current_worm)) {
          body.place_x = e->x;
          body.place_y = e->y;
        }
      }
      body.shown_team = body.current_team;
      body.shown_worm = body.current_worm;
      return;
    }
    case kinds::kShowDamage: {
      receive_other(body, message, self);
      // react_to_turn stands first in the condition so that it runs in every version; only the
      // hold depends on 168.
      if (react_to_turn(body, self) && logic(state) >= 168) hold_for_speech(state);
      body.turn_speech_done = 1;
      return;
    }
    case kinds::kWormAnnounced:
      // Set only from 0, so a second announcement does not restart a running hold.
      if (body.strip_hold == 0) body.strip_hold = 50;
      if (state.settings.keep_worm_selection() == 0) state.frame_block.worm_select = 0;
      receive_other(body, message, self);
      return;
    case kinds::kHealthLost:
      on_health_lost(body, message, self);
      return;
    case kinds::kWeaponUsed:
      on_weapon_used(body, message, self);
      return;
    case kinds::kWeaponPutAway: {
      const std::int32_t w = word(message, 2);
      if (static_cast<std::uint32_t>(w) > 70) {
        note_fidelity(state.fidelity_notes, kPutAwayNote);
        return;
      }
      // A weapon that commits the turn starts the retreat, unless shots keep the turn and nothing
      // is being placed. From version 371 a class 2 weapon with a nonzero variant leaves the
      // retreat time as it stands.
      if (entry_word(state, w, ww::commits_turn) != 0 &&
          (body.placing != 0 || state.settings.shots_keep_turn() == 0)) {
        body.retreating = 1;
        if (!(entry_word(state, w, ww::weapon_class) == 2 && entry_word(state, w, ww::variant) != 0 &&
              logic(state) >= 371)) {
          weapon_retreat_time(body, state, w);
        }
        body.meter_target = 0;
      }
      self.broadcast_to_children(message);
      return;
    }
    case kinds::kTurnBonus:
      if (body.shown_team != 0 && body.shown_team <= kSides) score(state.team(body.shown_team)) += word(message, 0);
      receive_other(body, message, self);
      // The bonus comes in seconds and the clock runs in milliseconds: 5 adds 5000.
      body.turn_time_left += word(message, 1) * 1000;
      return;
    case kinds::kPauseClocks:
      body.paused = 1;
      return;
    case kinds::kResumeClocks:
      body.paused = 0;
      return;
    case kinds::kUtilityEffect:
      on_utility_effect(body, message, self);
      return;
    default:
      receive_other(body, message, self);
      return;
  }
}

// Books one worm's loss to the shown worm's credit. An early return also keeps the message from
// the children, who get it at the very end.
void Manager::on_health_lost(Manager& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  if (body.shown_team == 0 || body.shown_worm == 0) return;
  const std::int32_t team = word(message, 0);
  const std::int32_t worm = word(message, 1);
  const std::int32_t damage = word(message, 2);
  if (!in_roster(team, worm) || !in_roster(body.shown_team, body.shown_worm)) {
    note_fidelity(state.fidelity_notes, kHealthLostNote);
    return;
  }
  if (word(message, 3) == 0) return;
  WormRecord& victim = state.worm(team, worm);
  WormRecord& attacker = state.worm(body.shown_team, body.shown_worm);
  // No health is subtracted here: the record must already hold the value after the hit for a kill
  // to be seen.
  const bool killed = victim.health() == 0;
  if (killed) round_kills(state) += 1;
  round_damage(state) += damage;
  victim.words[kDamageTaken] += damage;
  // The worm records tell friend from foe by stock row, while the self and ally flags further down
  // compare alliances.
  if (state.stock_row(team) == state.stock_row(body.shown_team)) {
    attacker.words[kAllyDamage] += damage;
    if (killed) attacker.words[kAllyKills] += 1;
  } else {
    victim.words[kLastAttackerTeam] = body.shown_team;
    victim.words[kLastAttackerWorm] = body.shown_worm;
    attacker.words[kEnemyDamage] += damage;
    if (killed) {
      attacker.words[kEnemyKills] += 1;
      attacker.words[kTurnKills] += 1;
    }
  }
  // With no team stored yet, a hit of any size is taken; after that only a larger one, so a tie
  // keeps the first. The team stored is the victim's.
  if (body.max_hit_team == 0 || static_cast<std::uint32_t>(damage) > static_cast<std::uint32_t>(body.max_hit)) {
    body.max_hit = damage;
    body.max_hit_team = team;
  }
  // True when the shown worm has hit the enemy that last hurt it.
  if (attacker.words[kLastAttackerTeam] == team && attacker.words[kLastAttackerWorm] == worm) {
    body.revenge_team = body.shown_team;
  }
  const MatchSettings& settings = state.settings;
  if (settings.team_alliance(static_cast<std::size_t>(team - 1)) ==
      settings.team_alliance(static_cast<std::size_t>(body.shown_team - 1))) {
    if (team == body.shown_team && worm == body.shown_worm) {
      body.self_hit_team = body.shown_team;
    } else {
      body.ally_hit_team = body.shown_team;
    }
  }
  body.turn_damage += damage;
  if (killed) body.turn_kills += 1;
  self.broadcast_to_children(message);
}

void Manager::on_weapon_used(Manager& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t w = word(message, 7);
  if (static_cast<std::uint32_t>(w) > 70) {
    note_fidelity(state.fidelity_notes, kWeaponUsedNote);
    return;
  }
  // From version 371 a nonzero word 6 leaves the retreat time as it was.
  if (word(message, 6) == 0 || logic(state) < 371) weapon_retreat_time(body, state, w);
  const bool attack = entry_word(state, w, ww::is_attack) != 0;
  if (attack) {
    if (body.current_team == 0 || body.current_team > kSides) {
      note_fidelity(state.fidelity_notes, kBetweenTurnsNote);
    } else {
      utility_bits(state.team(body.current_team)) &= ~kInvisibility;
    }
  }
  const bool keep = state.settings.shots_keep_turn() != 0;
  // end_posted lets message 53 go out once until end_turn clears the flag. A retreat already
  // running also holds it back.
  if (body.end_posted == 0 && body.retreating == 0 && word(message, 2) != word(message, 3) && attack && !keep) {
    self.post_message_53(body.current_team, kRootPayloadWords * 4);
    body.end_posted = 1;
  }
  // Raised before the broadcast, while turn_weapon_used follows after it, so during the broadcast
  // the second flag still has its earlier value.
  if (attack) body.turn_weapon_fired = 1;
  self.broadcast_to_children(message);
  if (entry_word(state, w, ww::commits_turn) != 0 && (body.placing != 0 || !keep) && word(message, 4) == 1 &&
      state.status.sync_snapshot_taken == 0 && state.status.sync_replaying == 0) {
    state.status.sync_ready = 1;
  }
  if (attack) body.turn_weapon_used = 1;
  // Opens the worm selection, without which kNextWorm is ignored.
  if (entry_word(state, w, ww::weapon_class) == 4 && entry_word(state, w, ww::variant) == 15) {
    state.frame_block.worm_select = 1;
  }
}

// Works out the retreat in milliseconds. A negative weapon time gives 0; otherwise the longer of
// it and the default counts, so 0 against a setting of 3 gives 3000 and 5000 stays 5000. Certain
// worm states can then raise the result but not lower it.
void Manager::weapon_retreat_time(Manager& body, MatchState& state, std::int32_t weapon) {
  std::int32_t d = 0;
  const std::int32_t own = entry_word(state, weapon, ww::retreat_ms);
  if (own >= 0) {
    d = std::max(own, logic(state) >= 31 ? state.settings.retreat_time() * 1000 : body.retreat_time);
  }
  if (const WormRecord* worm = state.find_worm(body.current_team, body.current_worm)) {
    const std::int32_t s = worm->state();
    const bool special = s == 120 || (s >= 123 && s <= 125) ||
                         (s == 115 && state.settings.rope_refire() != 0 && logic(state) >= 371);
    if (special) d = std::max(d, state.settings.special_retreat_time() * 1000);
  }
  body.retreat_time = d;
}

void Manager::on_utility_effect(Manager& body, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t team = word(message, 0);
  const std::int32_t w = word(message, 2);
  if (w == kDamageX2) state.frame_block.damage_factor = 2;
  if (w == kDamageX2 || w == kUtilityLast) {
    if (team < 1 || team > kSides) {
      note_fidelity(state.fidelity_notes, kUtilityNote);
      return;
    }
    if (w == kUtilityLast) self.context().emit(events::UtilityShown{team});
    // Word 15 of the entry gives the bit, and the mask with 31 keeps the shift within the
    // integer's width. A value of 3 would set 8, the bit that an attack clears.
    utility_bits(state.team(team)) |= 1 << (entry_word(state, w, 15) & 31);
    return;
  }
  if (w != kDoubleTime) return;
  const std::int32_t limit = state.settings.double_time_limit();
  // A limit of 0 means no limit; with 2, a third extension is ignored.
  if (limit != 0 && body.time_extensions >= limit) return;
  body.time_extensions += 1;
  // No time is added here. From version 484 a message carries the new count to the manager class;
  // before that only the count grows.
  if (logic(state) >= 484) {
    send_to_tag(self, 0, kClassManager, kinds::kTurnTimeExtended,
                {static_cast<std::uint32_t>(body.current_team), 1, static_cast<std::uint32_t>(body.time_extensions)},
                kRootPayloadWords * 4);
  }
}

// Sends the end-of-turn messages and events in a fixed order while the body still names the team,
// and only then clears the turn's fields. Callers that need turn_ended set it themselves.
void Manager::end_turn(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const auto t = static_cast<std::uint32_t>(body.current_team);
  self.context().emit(events::TurnEnded{body.current_team});
  send_to_root(self, kinds::kTurnEnd, {t}, kRootPayloadWords * 4);
  send_to_root(self, kinds::kPoisonMarksCleared, {t}, kRootPayloadWords * 4);
  self.context().emit(events::TurnHandedOver{body.current_team});
  send_to_root(self, kinds::kFidgetOn, {t}, kRootPayloadWords * 4);
  body.retreat_over = 0;
  body.retreating = 0;
  body.retreat_left = 0;
  body.current_team = 0;
  body.current_worm = 0;
  // Lets the next turn post message 53 again.
  body.end_posted = 0;
  body.shower_crates = 0;
  body.meter_target = 0;
  self.focus_camera(14);
  state.frame_block.levelling_off = 0;
  if (state.settings.one_turn() != 0) state.outcome = 4;
}

}  // namespace pvr::sim
