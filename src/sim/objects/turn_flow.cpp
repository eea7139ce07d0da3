/// @file turn_flow.cpp The Manager's per-frame turn logic: the clocks, the
/// time out, the retreat, the waits between turns, sudden death and the
/// start of the next turn.
#include <algorithm>
#include <variant>

#include "sim/core/board.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/camera.h"
#include "sim/core/drop_points.h"
#include "sim/core/standings.h"
#include "sim/objects/crates.h"
#include "sim/objects/turn_rules.h"

namespace pvr::sim {

using namespace turn_rules;

namespace {

constexpr std::int32_t kFrameMs = 20;
constexpr std::int32_t kCountdownMs = 5000;
constexpr std::int32_t kMeterStep = 3276;
constexpr std::int32_t kTimerPulse = 1638;
constexpr std::int32_t kRootLength = static_cast<std::int32_t>(kRootPayloadWords * 4);

constexpr std::string_view kNoTeamsNote = "a division WA.exe faults on (sudden death without teams)";
constexpr std::string_view kSetupQueueNote = "the scheme's setup queue";
constexpr std::string_view kEventQueueNote = "the scheme's event queue";
constexpr std::string_view kNoTeamObjectNote = "a retreat's end without the team's object";
constexpr std::string_view kRosterCountNote = "a roster worm count past the eight worms";
constexpr std::string_view kNoNextTeamNote = "a turn start without a team to play";
constexpr std::size_t kWormSelectionByte = 210;

// Team utility bits.
constexpr std::int32_t kLowGravity = 1 << 0;
constexpr std::int32_t kDamageX2Bit = 1 << 4;
// Clears bits 0, 1, 2 and 4 when start_turn applies it, so low gravity and doubled damage last no
// longer than one turn, while bit 3 and the higher bits carry over.
constexpr std::int32_t kTurnStartKept = ~((1 << 0) | (1 << 1) | (1 << 2) | (1 << 4));

/// The worm record of the turn in progress, or null between turns.
WormRecord* turn_worm(MatchState& state, const Manager& body) {
  return state.find_worm(body.current_team, body.current_worm);
}

// A null worm reads as not frozen, so callers can use the result between turns without a check of
// their own.
std::int32_t frozen_word(const WormRecord* worm) { return worm != nullptr ? worm->words[kFrozen] : 0; }
std::int32_t state_of(const WormRecord* worm) { return worm != nullptr ? worm->state() : 0; }

/// The states with the special retreat time: the rope's roll, the Jet Pack,
/// the Bungee and their kin.
bool special_state(std::int32_t s) { return s == 115 || s == 120 || (s >= 123 && s <= 125); }

// Subtracts the part past the last whole second and adds 999, which rounds up and leaves exact
// seconds alone: 1500 gives 1500 - 499 + 999 = 2000, 2000 stays 2000 and 0 stays 0. The unsigned
// type keeps the remainder from being negative.
std::int32_t round_up_seconds(std::int32_t r) {
  const auto u = static_cast<std::uint32_t>(r);
  return static_cast<std::int32_t>(u - (u + 999) % 1000 + 999);
}

/// The signed 16-bit whole pixels of a 16.16 value.
std::uint32_t pixels16(std::int32_t v) { return static_cast<std::uint16_t>(v >> 16); }

}  // namespace

// Runs once per 20 ms frame. The clocks and shown values move first, then the time out and the
// retreat get their chance to take over the frame. What is left settles the field (damage,
// standings, deaths) and, once nothing is pending, ends the round, starts the next turn or lets
// the current one go on.
void Manager::step_turn(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const MatchSettings& settings = state.settings;
  FrameBlock& frame = state.frame_block;
  frame.match_clock += kFrameMs;
  const WormRecord* worm = turn_worm(state, body);
  // Taken before the clocks move and used again for the time-out test below. Once a retreat or a
  // posted end is under way, a turn clock standing at zero therefore cannot fire the time out a
  // second time.
  const bool phase_stops = body.end_posted != 0 || body.retreating != 0 || body.retreat_left != 0 || body.paused != 0;
  const bool clock_runs = !phase_stops && body.current_team != 0 &&
                          !(settings.freeze_stops_clock() != 0 && frozen_word(worm) != 0);
  if (clock_runs) {
    // Zero means the clock has already run out. Testing for it first makes the tick for second 0
    // sound just once, on the frame that reaches zero.
    if (body.turn_time_left != 0) {
      body.turn_time_left -= kFrameMs;
      if (body.turn_time_left <= 0) {
        body.turn_time_left = 0;
        self.play_countdown_tick(0);
      }
    }
    frame.play_clock += kFrameMs;
    if (body.round_time_left != 0 && body.placing == 0) {
      body.round_time_left -= kFrameMs;
      if (body.round_time_left <= 0) {
        body.round_time_left = 0;
        if (settings.end_at_round_time() == 0) {
          // The draw comes before the team count is looked at, so the main random sequence
          // advances the same way with or without teams. The low byte is reduced to 1..teams: a
          // byte of 10 with 4 teams gives 10 % 4 + 1 = 3.
          const std::uint32_t r = state.draw_main_random();
          const std::int32_t teams = settings.team_count();
          if (teams == 0) {
            note_fidelity(state.fidelity_notes, kNoTeamsNote);
          } else {
            body.sudden_death_turns = static_cast<std::int32_t>(r & 0xFF) % teams + 1;
          }
        }
      }
    }
  }
  // The range test also covers shown_team 0, which between_turns sets. The shown score climbs by a
  // tenth of the gap, rounded up so that it arrives: a gap of 25 adds 3, a gap of 1 adds 1.
  if (body.shown_team >= 1 && body.shown_team <= kSides) {
    body.team_score = score(state.team(body.shown_team));
    if (body.team_score_shown < body.team_score) {
      body.team_score_shown += (body.team_score - body.team_score_shown + 9) / 10;
    }
  }
  // A falling clock is shown at once, but added time is counted up by a tenth of the gap per
  // frame. With 10000 shown and 20000 left, the first frame shows 11000.
  if (body.turn_time_left < body.turn_time_shown) {
    body.turn_time_shown = body.turn_time_left;
  } else if (body.turn_time_left > body.turn_time_shown) {
    body.turn_time_shown += (body.turn_time_left - body.turn_time_shown + 9) / 10;
  }
  // The first frame under five seconds speaks a line and later ones tick when the whole second
  // changes. The tick's number is rounded up: going from 4000 to 3980 changes the second from 4 to
  // 3 and plays tick 4. Second 0 is played by the clock above instead.
  if (body.turn_time_left < kCountdownMs && body.current_team != 0) {
    const std::int32_t s = body.turn_time_left / 1000;
    if (body.countdown_started == 0) {
      self.speak(body.current_team, 22);
    } else if (s != body.countdown_second) {
      self.play_countdown_tick((body.turn_time_left + 999) / 1000);
    }
    body.countdown_second = s;
    body.countdown_started = 1;
    // The phase advances faster as time runs out. At 4980 ms tenths holds 59, the term is -1179
    // and the step is 459; at 0 ms it holds 9, the term is 5373 and the step is 7011.
    const auto tenths = static_cast<std::uint32_t>((body.turn_time_left + 999) / 100) << 16;
    body.timer_phase += (0x320000 - static_cast<std::int32_t>(tenths)) / 500 + kTimerPulse;
  } else {
    body.timer_phase += kTimerPulse;
  }
  // The level moves by at most kMeterStep a frame and takes the target's exact value once the gap
  // is within one step, so it never swings past it.
  const std::int32_t gap = body.meter_target - body.meter_level;
  if (gap > kMeterStep || gap < -kMeterStep) {
    body.meter_level += gap > 0 ? kMeterStep : -kMeterStep;
  } else {
    body.meter_level = body.meter_target;
  }
  // A frozen worm's turn does not time out; the test is simply repeated on later frames until the
  // worm thaws or something else ends the turn.
  if (body.current_team != 0 && body.turn_time_left == 0 && !phase_stops && frozen_word(worm) == 0) {
    turn_time_out(body, self);
    return;
  }
  // This call is also made between turns, because step_retreat refreshes the world's gravity as
  // well. A true result means it is running a retreat or has ended the turn, and the rest of the
  // frame is skipped.
  if (step_retreat(body, self)) return;
  StatusBlock& status = state.status;
  if (state.replay_rules != 0) {
    const StepOptions& options = state.step_options;
    // Each mark sets its own status flag before it is emitted, so it is sent once per turn;
    // start_turn clears both flags.
    if (status.sync_replaying != 0 && status.sync_replay_slowdown_over == 0 && options.slowdown_end != 0) {
      status.sync_replay_slowdown_over = 1;
      self.context().emit(events::ReplayMark{2});
    } else if (status.sync_replaying == 0 && status.sync_snapshot_taken != 0 && status.replay_wanted == 0 &&
               options.replay_request != 0) {
      status.replay_wanted = 1;
      self.context().emit(events::ReplayMark{1});
    }
  }
  if (body.drop_made != 0 && frame.lose_control_twin == 0) body.drop_made = 0;
  if (body.current_team != 0 && body.scheme_setups_done < settings.scheme_setup_count()) {
    note_fidelity(state.fidelity_notes, kSetupQueueNote);
  }
  // While this is nonzero the game holds still: no turn end, damage display, death or new turn
  // happens below. The clocks and the retreat above have already run for this frame.
  if (frame.lose_control_twin != 0) return;
  if (body.current_team != 0) {
    if (match_over(body, state)) {
      end_turn(body, self);
      return;
    }
    // A turn with no end posted leaves the function inside this block, so during a turn the
    // settling steps below are reached only after end_posted is set.
    if (body.end_posted == 0) {
      worm = turn_worm(state, body);
      const std::int32_t s = state_of(worm);
      // Pending damage interrupts the turn unless a retreat is asked for or running, or the worm
      // is frozen. Above logic 230 a worm in state 120 or 123 to 125 is left alone too, and the
      // damage waits until it leaves that state.
      if (body.retreating == 0 && body.retreat_left == 0 && damage_pending(body, state) && frozen_word(worm) == 0 &&
          (logic(state) <= 230 || !(s == 120 || (s >= 123 && s <= 125)))) {
        self.post_message_53(body.current_team, kRootLength);
        body.end_posted = 1;
      }
      return;
    }
  }
  if (body.retreat_left != 0) return;
  request_instant_replay(body, state);
  if (declare_marked_worm_falls(body, self) != 0 || declare_marked_team_falls(body, self) != 0) return;
  // One branch runs per frame, and a later one is reached only when the earlier ones have nothing
  // left. Shown damage can lead to a new order of standings or to deaths, so the order matters:
  // damage, standings, deaths, board lines, standings drop, then the round's end or the next turn.
  if (damage_pending(body, state)) {
    body.strip_target = kOne;
    // The strip is asked for first, and the damage is shown only on a frame that finds it fully at
    // kOne. The two counters are kept until then.
    if (body.strip_level == kOne) {
      show_damage(body, self);
      round_kills(state) = 0;
      round_damage(state) = 0;
    }
  } else if (standings_out_of_order(state)) {
    body.strip_target = kOne;
    if (body.strip_level == kOne) start_standings_swap(state);
  } else if (deaths_pending(body, state)) {
    state.camera_hold = 0;
    // Both values are reset only between turns. During a turn the team's utilities may still be in
    // force and must outlast a death.
    if (body.current_team == 0) {
      frame.damage_factor = 1;
      frame.gravity_percent = 100;
    }
    status.sync_snapshot_taken = 0;
    round_kills(state) = 0;
    round_damage(state) = 0;
    body.strip_target = kOne;
    kill_next_worm(body, self);
  } else if (!state.board_empty()) {
    // The board's lines are still to be shown.
  } else if (standing_must_drop(state)) {
    body.strip_target = kOne;
    if (body.strip_level == kOne) start_standing_drop(state);
  } else if (body.round_end_told != 0) {
    // The round is over and told.
  } else if (match_over(body, state)) {
    // The end of the round takes several passes. Kills and absent teams are announced first, then
    // the first pass with survivor_cursor at 0 moves it to 1 and clears the turn flags. Later
    // passes send the round-over message; under end rule 1 they repeat as long as
    // greet_next_survivor returns true, after which round_end_told stops the branch.
    if (announce_kills(body, self)) {
      // The kill line comes first.
    } else if (declare_absent_teams(body, self) != 0) {
      state.set_lose_control_timer(50);
    } else if (body.survivor_cursor != 0) {
      self.context().emit(events::RoundDecided{});
      send_to_tag(self, 0, kClassManager, kinds::kRoundOver, {}, 0);
      if (!(settings.end_rule() == 1 && greet_next_survivor(body, self))) body.round_end_told = 1;
    } else {
      body.survivor_cursor = 1;
      body.turn_ended = 0;
      body.end_posted = 0;
      if (settings.end_rule() == 1 && count_sides(state) == 0) {
        if (body.turn_team != 0) self.speak(body.turn_team, 2);
        self.post_board_random(23, 1697);
        state.set_lose_control_timer(150);
      }
    }
  } else if (body.turn_ended != 0) {
    between_turns(body, self);
  } else if (body.end_posted != 0) {
    // The turn was only interrupted, not ended: everything has settled and turn_ended is still 0.
    // Clearing end_posted reopens the in-turn block above, and the root is told that the weapon
    // phase goes on.
    body.end_posted = 0;
    self.context().emit(events::TurnFlagCleared{body.current_team});
    send_to_root(self, kinds::kWeaponPhaseAgain, {static_cast<std::uint32_t>(body.current_team)}, kRootLength);
    status.sync_snapshot_taken = 0;
  }
}

// Has three results: a worm still being placed is put down, a retreat is requested through the
// retreating flag for step_retreat to start, or the turn ends here. From logic 487 on, a dead worm
// gets no retreat.
void Manager::turn_time_out(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const WormRecord* worm = turn_worm(state, body);
  const std::int32_t s = state_of(worm);
  if (s == kPlacing) {
    place_at_drop_point(body, self);
    return;
  }
  if (state.settings.retreat_at_time_out() == 0) {
    self.speak(rival_or_self(state, body.current_team, body.place_x, body.place_y), 2);
  } else {
    if (logic(state) < 487 || s != kDead) {
      body.retreating = 1;
      // The settings hold seconds and the field milliseconds, so a retreat time of 3 becomes 3000.
      body.retreat_time =
          1000 * (special_state(s) ? state.settings.special_retreat_time() : state.settings.retreat_time());
      body.meter_target = 0;
      if (logic(state) >= 485) {
        self.context().emit(events::TurnTimeOut{});
        send_to_tag(self, static_cast<std::uint8_t>(body.current_team), kClassTeam, kinds::kDropIdleWeapon, {}, 0);
        send_to_tag(self, static_cast<std::uint8_t>(body.current_team * 16 + body.current_worm), kClassWorm,
                    kinds::kDropIdleWeapon, {}, 0, Payload::None);
      }
      return;
    }
  }
  // turn_ended is what sends step_turn on to between_turns once the field has settled; without it
  // a closed turn would not be followed by a new one. step_retreat closes a turn with the same
  // three steps.
  state.set_lose_control_timer(12);
  end_turn(body, self);
  body.turn_ended = 1;
}

void Manager::place_at_drop_point(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  DropPoint spot;
  // Below logic 2 the search is made twice with different flags before the fallback is tried. All
  // the searches name the main random source, so their number and order have to stay as they are
  // for a match to repeat.
  if (logic(state) >= 2) {
    spot = drop_point_or_fallback(state, DropRandom::Main);
  } else {
    spot = drop_point(state, false, true, kLargeDrop, DropRandom::Main);
    if (spot.found == 0) spot = drop_point(state, false, false, kLargeDrop, DropRandom::Main);
    if (spot.found == 0) spot = fallback_drop_point(state, DropRandom::Main);
  }
  // Nothing has been changed at this point and the turn clock is still zero, so step_turn comes
  // back here on the next frame and tries again.
  if (spot.found == 0) return;
  const std::uint32_t f = logic(state) >= 2 ? 1 : 0;
  const auto t = static_cast<std::uint32_t>(body.current_team);
  // Packs x into the low half and y into the high half: (100, 50) becomes 100 + 50 * 65536 =
  // 3276900. pixels16 cuts each value to 16 bits, so a negative x cannot spill into y.
  const std::uint32_t point = pixels16(spot.x) | (pixels16(spot.y) << 16);
  send_to_tag(self, 0, kClassManager, kinds::kTakeTarget, {t, static_cast<std::uint32_t>(body.current_worm), point, f, f},
              20);
  // The target has to be sent before the press and release of fire, which then act on it as a
  // player's keys would.
  send_to_tag(self, 0, kClassManager, kinds::kKeyFire, {t}, kRootLength);
  send_to_tag(self, 0, kClassManager, kinds::kKeyFireRelease, {t}, kRootLength);
  if ((spot.y >> 16) < state.frame_block.deep_limit) aim_camera_at(state, spot.x, spot.y);
}

// Keeps utilities, gravity and the crate shower up to date, then decides whether the turn ends,
// starts its retreat or counts the retreat down. Returns true when step_turn must do nothing more
// this frame, and false during ordinary play or while shots are still out.
bool Manager::step_retreat(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  StatusBlock& status = state.status;
  FrameBlock& frame = state.frame_block;
  const bool in_turn = body.current_team != 0;
  const bool in_use = turn_worm(state, body) != nullptr && state.worm_in_use_state(body.current_team, body.current_worm);
  if (status.sync_replaying == 0 && status.sync_snapshot_taken == 0 && status.sync_ready == 0 && in_turn && in_use) {
    status.sync_ready = 1;
  }
  self.context().emit(events::RetreatShown{body.current_team});
  if (in_turn) {
    apply_turn_utilities(body, self);
    const std::int32_t bits = utility_bits(state.team(body.current_team));
    // The factor is only raised here; start_turn and between_turns put it back to 1. Gravity is
    // restored here from logic 29 on, and below that it keeps its last value until another step
    // resets it.
    if ((bits & kDamageX2Bit) != 0) frame.damage_factor = 2;
    if ((bits & kLowGravity) != 0) {
      frame.gravity_percent = 50;
    } else if (logic(state) >= 29) {
      frame.gravity_percent = 100;
    }
  }
  state.world_water.gravity = state.settings.gravity() * frame.gravity_percent / 100;
  if (in_turn && body.end_posted == 0 && body.shower_crates != 0) step_crate_shower(body, self);
  if (!in_turn) return false;
  const WormRecord* worm = turn_worm(state, body);
  // Damage on the worm this turn, or its in-use state, ends the turn unless the settings let
  // damage keep it. Death ends it in either case. Such an end skips the retreat altogether.
  const bool ends = [&] {
    const std::int32_t damage = worm != nullptr ? worm->damage_this_turn() : 0;
    if ((damage != 0 || in_use) &&
        state.settings.damage_keeps_turn() == 0) {
      if (status.sync_snapshot_taken != 0 || status.sync_ready != 0) status.sync_ready = 1;
      return true;
    }
    if (state_of(worm) == kDead) return true;
    return false;
  }();
  if (!ends) {
    if (body.retreating != 0 && frozen_word(worm) == 0) {
      // Zero in retreat_left means that no retreat is running, so a retreat time of 0 is raised to
      // 1. The next frame takes it to -19 and the retreat ends through the usual path.
      body.retreat_left = std::max(body.retreat_time, 1);
      body.retreat_over = 0;
      body.retreating = 0;
      send_to_tag(self, static_cast<std::uint8_t>(body.current_team), kClassTeam, kinds::kControlOff, {}, 0);
      self.context().emit(events::RetreatStarted{body.current_team});
      send_to_root(self, kinds::kFidgetOff, {static_cast<std::uint32_t>(body.current_team)}, kRootLength);
      return true;
    }
    // Counts down 20 ms a frame, so 3000 ms last 150 frames. At the end the posted end lets
    // step_turn settle the field, and retreat_over tells later frames that the turn may close.
    if (body.retreat_left != 0) {
      body.retreat_left -= kFrameMs;
      if (body.retreat_left <= 0) {
        self.post_message_53(body.current_team, kRootLength);
        body.retreat_over = 1;
        body.retreat_left = 0;
        body.end_posted = 1;
      }
      return true;
    }
    if (body.retreat_over == 0) return false;
    const ObjectId team = team_object(state, body.current_team);
    if (team == 0) {
      note_fidelity(state.fidelity_notes, kNoTeamObjectNote);
      return false;
    }
    const ObjectTree::Node& node = state.objects.at(team);
    // After the retreat the turn stays open while the team still has shots out. The false result
    // lets step_turn go on settling meanwhile.
    if (const Team* t = std::get_if<Team>(&node.body); node.dead == 0 && t != nullptr && t->shots_out != 0) {
      return false;
    }
  }
  state.set_lose_control_timer(12);
  end_turn(body, self);
  body.turn_ended = 1;
  return true;
}

// Runs on each frame of a turn, so every utility needs a guard against acting again: an emptied
// stock, a bit already set, the extension limit or shower_started.
void Manager::apply_turn_utilities(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const bool free = state.teams.delay_gate != 0 && logic(state) >= 484;
  if (body.placing != 0 && logic(state) >= 484) return;
  const bool counted = state.settings.counted_utilities() != 0;
  TeamRecord& team = state.team(body.current_team);
  WeaponStock& stock = state.stock(body.current_team);
  // Any nonzero ammo counts as present, negative included. A negative stock is not reduced by the
  // counted paths for the two bit utilities and the shower.
  const auto acts = [&](std::size_t w) { return (stock.delay[w] == 0 || free) && stock.ammo[w] != 0; };
  for (const std::size_t w : {std::size_t{67}, std::size_t{68}}) {
    if (!acts(w)) continue;
    const std::int32_t m = 1 << (state.weapons[w].words[15] & 31);
    // With counted stocks a second item is not spent while its bit is on; without this test one
    // would go each frame.
    if (counted && (utility_bits(team) & m) != 0) continue;
    utility_bits(team) |= m;
    if (!counted) {
      stock.ammo[w] = 0;
    } else if (stock.ammo[w] > 0) {
      stock.ammo[w] -= 1;
    }
  }
  if (acts(69)) {
    const std::int32_t d = stock.ammo[69];
    if (!counted) stock.ammo[69] = 0;
    const std::int32_t limit = state.settings.double_time_limit();
    const std::int32_t f = body.time_extensions;
    if (limit == 0 || f < limit) {
      // g is how many extensions to use at once: one below logic 494, otherwise the stock, cut to
      // what the limit leaves. With limit 5, 2 used and 4 in stock, g is min(4, 3) = 3. It is
      // negative only for a negative stock without a limit, and then the clock is set to the
      // largest value.
      const std::int32_t g = logic(state) < 494 ? 1 : limit == 0 ? d : d < 0 ? limit - f : std::min(d, limit - f);
      body.time_extensions = f + 1;
      if (g < 0) {
        if (body.retreat_left > 0) body.retreat_left = 0x7FFFFFFF;
        body.turn_time_left = 0x7FFFFFFF;
      } else {
        if (logic(state) >= 210) {
          const auto r = static_cast<std::uint32_t>(body.retreat_left);
          body.retreat_left += static_cast<std::int32_t>(r * static_cast<std::uint32_t>(g) / static_cast<std::uint32_t>(f + 1));
        }
        if (logic(state) < 43 || body.turn_time_shown < 0x1F40000) {
          // Dividing by the shares already in the clock adds one original share per extension.
          // From 30000 ms the first adds 30000 * 1 / 1 to reach 60000, and a second straight after
          // adds 60000 * 1 / 2 to reach 90000.
          body.turn_time_left += body.turn_time_left * g / (f + 1);
        }
      }
      if (logic(state) >= 484) {
        send_to_tag(self, 0, kClassManager, kinds::kTurnTimeExtended,
                    {static_cast<std::uint32_t>(body.current_team), static_cast<std::uint32_t>(g),
                     static_cast<std::uint32_t>(f + 1)},
                    kRootLength);
      }
      // Together with the f + 1 stored above this makes f + g. The message in between still
      // carries f + 1.
      body.time_extensions += g - 1;
      if (counted && d >= g) stock.ammo[69] = d - g;
    }
  }
  if (acts(70)) {
    if (!counted) stock.ammo[70] = 0;
    // One shower per turn. A counted stock is left untouched while this flag is set, but an
    // uncounted one has already been emptied above. step_retreat hands out the crates.
    if (body.shower_started == 0) {
      body.shower_delay = 0;
      body.shower_crates = state.settings.crate_limit();
      body.shower_started = 1;
      if (counted && stock.ammo[70] > 0) stock.ammo[70] -= 1;
    }
  }
}

// Sets up a turn in a fixed order: the team picks its worm, the clocks are reset, the root is
// told, and only then are the worm, wind and per-turn flags read or set.
void Manager::start_turn(Manager& body, ObjectRef self, std::int32_t team) {
  MatchState& state = self.state();
  const MatchSettings& settings = state.settings;
  FrameBlock& frame = state.frame_block;
  StatusBlock& status = state.status;
  const auto t = static_cast<std::uint32_t>(team);
  if (team < 1 || team > kSides) {
    // No team can play (the end rule did not decide the round): the round
    // waits between turns instead of reading a team record that is not there.
    note_fidelity(state.fidelity_notes, kNoNextTeamNote);
    return;
  }
  if (state.announce_rules != 0) self.context().emit(events::TurnPrelude{team});
  state.camera_hold = 0;
  self.context().emit(events::SoundsReset{});
  body.current_team = team;
  send_to_tag(self, static_cast<std::uint8_t>(team), kClassTeam, kinds::kNextWorm, {t}, kRootLength);
  body.turn_weapon_fired = 0;
  body.countdown_started = 0;
  body.turn_time_left = settings.turn_time() * 1000;
  body.turn_time_shown = body.turn_time_left;
  // Unless round time is exact, a new turn starts it on a whole second: 754320 becomes 755000.
  if (settings.exact_round_time() == 0) body.round_time_left = round_up_seconds(body.round_time_left);
  body.retreat_over = 0;
  body.retreating = 0;
  body.retreat_left = 0;
  body.retreat_time = settings.retreat_time() * 1000;
  const std::int32_t l = logic(state);
  // These early logic values ignore sudden death here; between_turns clears the setting itself for
  // them instead.
  if (l >= -1 && l <= 1) {
    frame.worm_select = settings.worm_selection() == 1 ? 1 : 0;
  } else {
    frame.worm_select =
        settings.worm_selection() == 1 && (status.sudden_death_begun == 0 || settings.selection_in_sudden_death() == 0)
            ? 1
            : 0;
  }
  if (l >= -1 && frame.worm_select != 0) {
    const std::int32_t count = team >= 1 && team <= kSides ? settings.team_worm_count(static_cast<std::size_t>(team - 1)) : 0;
    if (count > 8) note_fidelity(state.fidelity_notes, kRosterCountNote);
    std::int32_t living = 0;
    // Choosing a worm needs at least two living ones. The loop stops at eight, the worms a team
    // record holds, whatever count the settings give.
    for (std::int32_t w = 1; w <= std::min(count, 8); ++w) living += state.worm(team, w).health() > 0 ? 1 : 0;
    if (count < 1 || living < 2) frame.worm_select = 0;
  }
  self.context().emit(events::TurnOfTeam{team});
  send_to_root(self, kinds::kTurnStart, {t}, kRootLength);
  // With this outcome the turn is left half set up on purpose of the rule: the worm, wind and
  // counters below keep their earlier values.
  if (state.outcome == 6) return;
  self.context().emit(events::TurnBegun{team});
  send_to_root(self, kinds::kTurnCleared, {t}, kRootLength);
  // Read after the team has handled kNextWorm above; an earlier read could give the worm of the
  // team's previous turn.
  body.current_worm = state.team(team).active;
  const WormRecord* worm = turn_worm(state, body);
  const bool placing_worm = worm != nullptr && worm->state() == kPlacing;
  const Entity* entity = worm_entity(state, team, body.current_worm);
  // A worm still to be placed has no position to use, so the last place is kept, no wind is drawn,
  // and it gets 10000 ms further down in place of the normal turn time.
  if (!placing_worm && entity != nullptr) {
    body.place_x = entity->x;
    body.place_y = entity->y;
  }
  body.strip_target = kOne;
  body.meter_target = kOne;
  if (!placing_worm && entity != nullptr) self.draw_wind(entity->x);
  // Whole seconds are compared, so 179999 ms posts the line and 180000 does not. Zero is left out
  // because it means no round clock is running.
  if (body.round_time_left != 0 && body.round_time_left / 1000 < 180) self.post_board_random(23, 1714);
  round_kills(state) = 0;
  round_damage(state) = 0;
  body.shown_team = team;
  body.turn_team = team;
  body.shown_worm = body.current_worm;
  if (placing_worm) body.turn_time_left = 10000;
  frame.damage_factor = 1;
  frame.gravity_percent = 100;
  status.replay_wanted = 0;
  status.sync_ready = 0;
  status.sync_snapshot_taken = 0;
  status.sync_replay_requested = 0;
  status.sync_replaying = 0;
  status.sync_replay_slowdown_over = 0;
  TeamRecord& record = state.team(team);
  utility_bits(record) &= kTurnStartKept;
  body.time_extensions = 0;
  body.shower_started = 0;
  // Both scores start equal, so the count-up in step_turn shows only points won during this turn.
  body.team_score = score(record);
  body.team_score_shown = body.team_score;
  status.sync_computer_turn = settings.team_player(static_cast<std::size_t>(team - 1)) < 0 ? 1 : 0;
  if (body.placing == 0) body.turn_count += 1;
  frame.levelling_off = team;
  if (!state.placing_worms()) body.setup_check_due = 0;
}

// Works through the jobs due between two turns, mostly one per call: each clears its own flag and
// returns, and step_turn calls again once the field has settled. The new turn starts when a call
// finds nothing left to do.
void Manager::between_turns(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const MatchSettings& settings = state.settings;
  const std::int32_t l = logic(state);
  if (announce_kills(body, self)) return;
  if (react_to_turn(body, self)) {
    state.set_lose_control_timer(100);
    return;
  }
  body.shown_team = 0;
  body.shown_worm = 0;
  state.frame_block.damage_factor = 1;
  // From logic 92 on the counter grows with each pass, so this notice goes out once per gap. Below
  // that it stays at 1 and the notice is repeated.
  if (body.turn_ended <= 1) {
    self.context().emit(events::BetweenTurns{});
    send_to_children(self, kinds::kTurnsChanged, {}, kRootLength);
  }
  if (l >= 92) body.turn_ended += 1;
  const std::int32_t h = settings.sudden_death_health();
  const bool placing = state.placing_worms();
  // From logic 168 to 391 the poison tick is put off while a sudden death count is pending.
  if (body.rise_told_due != 0 && (l < 168 || l > 391 || body.sudden_death_turns == 0)) {
    send_to_root(self, kinds::kPoisonTick, {}, 0);
    body.rise_told_due = 0;
    return;
  }
  // From logic 121 on, a water rise of 0 leaves the flag set and the step is passed over. A
  // positive sudden death health value is applied here, along with the water, when there is no
  // surge.
  if (body.water_rise_due != 0 && (l < 121 || settings.water_rise() != 0)) {
    post_message_89(self, 0, kClassManager, settings.water_rise(), 1, kRootLength);
    body.water_rise_due = 0;
    if (h > 0 && settings.water_surge() == 0) {
      post_message_59(self, h, kRootLength);
      round_kills(state) = 0;
      round_damage(state) = 0;
    }
    return;
  }
  if (body.sudden_death_turns != 0 && !placing) {
    // Each pass takes one off and returns, so the jobs below wait until the count has reached
    // zero.
    body.sudden_death_turns -= 1;
    if (body.sudden_death_turns <= 0) {
      self.play_sound(94, 8, kOne, kOne);
      self.post_board_random(23, 1699);
      self.context().emit(events::SuddenDeathShown{});
      send_to_children(self, kinds::kRoundTimeOver, {}, 0);
      if (settings.water_surge() != 0) {
        send_to_tag(self, 0, kClassManager, kinds::kNuclearTest, {0}, kRootLength);
        // Shifting the width by 15 instead of 16 gives its half in 16.16: 1920 aims at pixel 960.
        aim_camera_at(state, static_cast<std::int32_t>(static_cast<std::uint32_t>(state.land.width) << 15),
                      static_cast<std::int32_t>(static_cast<std::uint32_t>(state.frame_block.water_level) << 16));
        post_message_89(self, 0, kClassManager, settings.water_rise(), 8, kRootLength);
        self.context().emit(events::FlashShown{8});
        send_to_tag(self, 0, kClassManager, kinds::kFlash, {8}, kRootLength);
        self.play_sound(7, 8, kOne, kOne);
        if (h > 0) {
          send_to_tag(self, 0, kClassManager, kinds::kPoisoned,
                      {static_cast<std::uint32_t>(h), l >= 168 ? 4u : 2u, 0}, kRootLength);
        }
      } else if (h < 0) {
        post_message_59(self, h, kRootLength);
        round_kills(state) = 0;
        round_damage(state) = 0;
      }
      if (l >= -1 && l <= 1 && settings.selection_in_sudden_death() != 0 && settings.worm_selection() != 0) {
        state.settings.set_byte(kWormSelectionByte, 0);
      }
      body.sudden_death_turns = 0;
      body.sudden_death_started = 1;
      // Without a surge the first rise is left to the next pass, which reaches the water step
      // above. Clearing round_time_left stops the round clock, so sudden death cannot be drawn
      // again.
      if (settings.water_surge() == 0) body.water_rise_due = 1;
      body.rise_told_due = 1;
      body.round_time_left = 0;
      self.context().emit(events::SuddenDeathSound{settings.water_surge() != 0 ? 12 : 13});
      state.status.sudden_death_begun = 1;
      state.set_lose_control_timer(50);
    }
    return;
  }
  if (body.drop_due != 0 && !placing) {
    const std::int32_t n = peek_next_team(body, state);
    const std::int32_t c = settings.drops_per_try();
    bool placed = false;
    if (c == 0) {
      placed = drop_crate(self, n, true);
    } else if (settings.periodic_drops() == 0) {
      // drop_crate stands to the left of the or, so each of the c tries is made even after one has
      // succeeded.
      for (std::int32_t k = 0; k < c; ++k) placed = drop_crate(self, n, k == 0 && settings.game_level() == 4) || placed;
    }
    // A placed crate gets its own pass before the turn starts. If none was placed, the turn starts
    // in this same call.
    if (placed) {
      body.drop_due = 0;
      body.drop_made = 1;
      state.frame_block.gravity_percent = 100;
      return;
    }
  }
  if (!placing) {
    if (body.scheme_events_done < settings.scheme_event_count()) note_fidelity(state.fidelity_notes, kEventQueueNote);
    if (body.setup_check_due != 0) {
      body.setup_check_due = 0;
      if (body.scheme_setups_done < settings.scheme_setup_count()) {
        note_fidelity(state.fidelity_notes, kSetupQueueNote);
      }
    }
  }
  if (body.round_start_due != 0 && !placing) {
    if (settings.end_rule() == 3) self.post_board_random(23, 1737);
    self.play_sound(45, 8, kOne, kOne);
    body.round_start_due = 0;
    state.set_lose_control_timer(50);
  }
  body.turn_ended = 0;
  start_turn(body, self, next_team(body, state));
  // Arms the jobs for the next gap. The water rises after each turn only once sudden death has
  // started.
  if (body.sudden_death_started != 0) body.water_rise_due = 1;
  body.rise_told_due = 1;
  body.drop_due = 1;
}

}  // namespace pvr::sim
