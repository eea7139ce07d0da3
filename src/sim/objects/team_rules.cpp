/// @file team_rules.cpp The Team's rules: the commands of its turn, the
/// worm in play, the weapon selection and the target point, the ready
/// countdown, the weapons' delays and the ammunition a used weapon costs,
/// and the small idle score of a computer team.
#include <algorithm>
#include <variant>

#include "sim/core/board.h"
#include "sim/core/camera.h"
#include "sim/core/standings.h"
#include "sim/objects/placement.h"
#include "sim/objects/services.h"
#include "sim/objects/turn_rules.h"
#include "sim/objects/worm.h"
#include "sim/setup/weapon_table.h"
#include "utils/bytes.h"

namespace pvr::sim {

using namespace turn_rules;
namespace ww = setup::weapon_word;

namespace {

constexpr std::string_view kWormPastEightNote = "command 63 for a worm past the eight";
constexpr std::string_view kEmptyBagNote = "a division WA.exe faults on (an empty worm bag)";
constexpr std::string_view kComputerTurnNote = "a computer team's turn";
constexpr std::string_view kComputerWeaponNote = "a computer team's weapon choice";
constexpr std::string_view kComputerEndNote = "a computer team's end of turn";
constexpr std::string_view kGirderCursorNote = "a girder's cursor without its target image";
constexpr std::string_view kCursorWithoutWormNote =
    "the cursor over a team without its worm (WA.exe reads a worm that is not there)";

constexpr std::int32_t kRootLength = static_cast<std::int32_t>(kRootPayloadWords * 4);
constexpr std::int32_t kTeleport = 40;
constexpr std::int32_t kLaserSight = 1 << 2;
constexpr std::int32_t kInvisibility = 1 << 3;

// A weapon number outside the table reads as 0, so a caller testing a flag sees it unset and needs
// no range check of its own.
std::int32_t entry_word(const MatchState& state, std::int32_t weapon, std::size_t w) {
  return weapon >= 0 && weapon < static_cast<std::int32_t>(kWeaponCount)
             ? state.weapons[static_cast<std::size_t>(weapon)].words[w]
             : 0;
}

bool valid_weapon(std::int32_t weapon) { return weapon >= 0 && weapon <= 70; }

// Callers compare the result with zero and do not ask for a positive number: a negative stock is
// one that no use lowers, so it counts as usable. A number outside 0 to 70 gives 0, the same as an
// empty stock.
std::int32_t ammo_of(const MatchState& state, std::int32_t team, std::int32_t weapon) {
  return valid_weapon(weapon) ? state.ammo(team, weapon) : 0;
}

WormRecord* record_of(MatchState& state, const Team& t, std::int32_t worm) { return state.find_worm(t.team, worm); }

// A missing record counts as not frozen, so each caller has to deal with an absent worm
// separately.
std::int32_t frozen_word(const WormRecord* worm) { return worm != nullptr ? worm->words[kFrozen] : 0; }

void tell_turn_state(const Team& t, ObjectRef self) { self.context().emit(events::TeamTurnState{t.team}); }

/// Drops the first entry of worm from the first count entries of the list,
/// the later ones moved up in their order; the slot past the new count keeps
/// its old number, as a draw from the bag leaves it.
void drop_first(std::array<std::int32_t, Team::kBagSize>& list, std::int32_t& count, std::int32_t worm) {
  // The count is clamped before it becomes an iterator, so a count beyond the array, or below
  // zero, cannot carry the search outside the list.
  const auto end = list.begin() + std::clamp(count, 0, static_cast<std::int32_t>(Team::kBagSize));
  const auto at = std::find(list.begin(), end, worm);
  if (at == end) return;
  // With the list 3, 1, 4, 2 and a count of 4, dropping 1 leaves 3, 4, 2, 2 and a count of 3; the
  // last 2 is the stale slot.
  std::copy(at + 1, end, at);
  count -= 1;
}

/// The team's alliance word in the weapon drop flags: the alliance's turns.
void count_alliance_turn(MatchState& state, std::int32_t team) {
  // The counter is a 32-bit word at byte 4 * row of the flags, so row 2 takes bytes 8 to 11. The
  // clamp keeps the row in 0 to 5, and alliance_turns must use the same row and offset to read
  // back what is written here.
  const auto row = static_cast<std::size_t>(std::clamp(state.stock_row(team), 0, 5));
  const auto bytes = std::as_writable_bytes(std::span(state.weapon_drop_flags));
  utils::store_u32(bytes, 4 * row, utils::get_u32(bytes, 4 * row) + 1);
}

std::int32_t alliance_turns(const MatchState& state, std::int32_t team) {
  const auto row = static_cast<std::size_t>(std::clamp(state.stock_row(team), 0, 5));
  return static_cast<std::int32_t>(utils::get_u32(std::as_bytes(std::span(state.weapon_drop_flags)), 4 * row));
}

/// The worm in play's state, read as the outside game reads it.
std::int32_t worm_state_word(MatchState& state, const Team& t) { return state.read_worm_word(t.team, t.worm, 0); }

// The worm states in which take_target leaves the cursor up for a weapon that uses one, instead of
// closing the aiming with a turn state event or a refusal.
bool cursor_state(std::int32_t s) { return s == 100 || s == 103 || s == 120 || (s >= 123 && s <= 125); }

// Sets the timer that runs after a turn: 12 while worms are still being placed (logic above 23),
// otherwise 100. From logic 455 it is 36 as soon as one worm of a team still in play is in state
// 139. The worm loop stops at 8, whatever the team's count says.
void hold_after_turn(MatchState& state) {
  const std::int32_t l = logic(state);
  if (l > 23 && state.placing_worms()) {
    state.set_lose_control_timer(12);
    return;
  }
  std::int32_t n = 100;
  if (l >= 455) {
    for (std::int32_t u = 1; u <= std::min<std::int32_t>(state.settings.team_count(), kSides); ++u) {
      const TeamRecord& team = state.team(u);
      if (team.out != 0 || team.worm_count <= 0) continue;
      for (std::int32_t w = 1; w <= std::min(team.worm_count, 8); ++w) {
        if (state.worm(u, w).state() == 139) n = 36;
      }
    }
  }
  state.set_lose_control_timer(n);
}

}  // namespace

// The first payload word is the team number. Many messages reach teams they do not concern, so
// handle_message works this out once and most cases test it before they change anything.
bool Team::names_team(const Team& body, const Message& message) {
  return static_cast<std::int32_t>(message.first_word()) == body.team;
}

// Delivers to the worm in play alone, where broadcast_to_children reaches all of the team's
// children. Without a worm object the message is dropped silently.
void Team::pass_to_worm(const Team& body, const Message& message, ObjectRef self) {
  if (const ObjectId id = worm_object(self.state(), body.team, body.worm); id != 0) {
    self.context().deliver_message(id, message);
  }
}

// Sorts each message three ways: acted on here, handed to the worm in play, or broadcast to the
// children. A case that returns without passing the message on ends it for the worms, while types
// not listed go down unchanged. Three flags carry the turn between cases: in_turn is set by
// begin_turn and cleared by finish_turn, turn_over shuts the keys while the turn is still formally
// running, and ammo_due holds a cost until the weapon is put away. The comparisons with l keep the
// behaviour of different logic versions apart, so a changed bound changes how matches of those
// versions play.
void Team::handle_message(Team& t, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  const bool named = names_team(t, message);
  const std::int32_t l = logic(state);
  switch (message.type) {
    case kinds::kFrameTick:
      frame(t, message, self);
      return;
    case kinds::kPlaceCursor: {
      if (!named) return;
      StatusBlock& status = state.status;
      // Whole coordinates become 16.16 fixed point: 300 is stored as 300 * 65536.
      status.cursor_x = static_cast<std::int32_t>(message.two_words()[1] << 16);
      status.cursor_y = static_cast<std::int32_t>(message.four_words()[2] << 16);
      // Consumed by the next frame, which points the camera at the cursor once and clears the
      // flag.
      t.aim_shown = 1;
      self.context().emit(events::TeamAim{t.team, status.cursor_x, status.cursor_y, 0, 1});
      return;
    }
    case kinds::kChooseTargetImage:
      if (named) t.target_image = word(message, 1);
      return;
    case kinds::kToggle: {
      if (!named) return;
      const std::int32_t v = word(message, 1);
      // From logic -1 on only 1 and -1 are accepted; below that the value is stored whatever it
      // is.
      if (l >= -1 && v != 1 && v != -1) return;
      t.toggle = v;
      self.context().emit(events::TeamToggled{t.team, v});
      return;
    }
    case kinds::kMarkerAsked:
    case kinds::kMarkerShown:
      // Below logic -1 these two go to the children with no test of team or turn. From -1 on they
      // fall through and obey the same gate as the keys.
      if (l < -1) {
        self.broadcast_to_children(message);
        return;
      }
      [[fallthrough]];
    case kinds::kKeyLeft:
    case kinds::kKeyRight:
    case kinds::kKeyUp:
    case kinds::kKeyDown:
    case kinds::kFaceLeft:
    case kinds::kFaceRight:
    case kinds::kKeyAction:
    case kinds::kKeyHighJump:
    case kinds::kKeyFire:
    case kinds::kKeyFireRelease:
      if (!named || t.turn_over != 0 || t.in_turn == 0) return;
      if (message.type == kinds::kKeyFire) {
        // Firing clears idle_turn, which spares a computer team the 40 points finish_turn would
        // add. With a target already given it also marks that target as fired at, and
        // kDropIdleWeapon then leaves it standing.
        t.idle_turn = 0;
        if (t.target_given != 0) t.target_fired = 1;
      }
      pass_to_worm(t, message, self);
      return;
    case kinds::kFreeze:
      if (named) self.broadcast_to_children(message);
      return;
    case kinds::kTeamOut:
      if (!named) return;
      // The thaw has to go out ahead of the team-out message, so the children hear it first.
      if (l >= 245) broadcast_as(self, message, kinds::kThaw);
      state.team(t.team).out = 1;
      self.broadcast_to_children(message);
      return;
    case kinds::kWeaponKey47:
    case kinds::kWeaponKey48:
    case kinds::kWeaponKey49:
      if (named && t.turn_over == 0 && t.in_turn != 0 && frozen_word(record_of(state, t, t.worm)) == 0) {
        self.broadcast_to_children(message);
      }
      return;
    case kinds::kTakeTarget:
      if (named && static_cast<std::int32_t>(message.five_words()[1]) == t.worm && t.turn_over == 0 &&
          t.in_turn != 0) {
        take_target(t, message, self);
      }
      return;
    case kinds::kSelectWeapon:
    case kinds::kSelectWeaponAhead:
      if (named) select_weapon(t, message, self);
      return;
    case kinds::kTurnStart:
      if (named) begin_turn(t, message, self);
      return;
    case kinds::kTeamReaction:
    case kinds::kWeaponPhaseAgain:
      if (!named) return;
      // The worm hears the message before turn_over changes. From then on keys, targets and weapon
      // choices are refused until kWeaponPhaseAgain or finish_turn clears the flag.
      pass_to_worm(t, message, self);
      t.turn_over = message.type == kinds::kTeamReaction ? 1 : 0;
      return;
    case kinds::kTurnEnd:
      if (named) finish_turn(t, message, self);
      return;
    case kinds::kFidgetOff:
    case kinds::kFidgetOn:
      // Only the named team changes its flag, but the children of any team receiving the message
      // hear it. While in_retreat is set, frame throws away a pending weapon reselection.
      if (named) t.in_retreat = message.type == kinds::kFidgetOff ? 1 : 0;
      self.broadcast_to_children(message);
      return;
    case kinds::kSelectWorm: {
      if (!named) return;
      const std::int32_t w = word(message, 1);
      if (w >= 1 && w <= 8) {
        select_worm(t, self, w);
      } else {
        note_fidelity(state.fidelity_notes, kWormPastEightNote);
      }
      return;
    }
    case kinds::kNextWorm: {
      // Once the turn is over, only logic below 487 still lets the worm be changed.
      if (!named || !(t.turn_over == 0 || l < 487)) return;
      if (state.settings.keep_ready_countdown() == 0) stop_ready_countdown(t, self);
      const std::int32_t w = next_worm(t, self);
      if (w != 0) {
        select_worm(t, self, w);
      } else if (l < 491) {
        // Zero means next_worm found nobody to hand the turn to. Below logic 491 that ends the
        // match with outcome 6 here, besides the cases where next_worm sets the outcome itself.
        state.outcome = 6;
      }
      return;
    }
    case kinds::kControlOn:
    case kinds::kControlOff:
      // There is no team test: each team that receives the message opens or closes its weapon
      // selection, which select_weapon checks from logic -1 on.
      t.may_select = message.type == kinds::kControlOn ? 1 : 0;
      self.broadcast_to_children(message);
      return;
    case kinds::kWormAnnounced:
      if (!named) return;
      stop_ready_countdown(t, self);
      self.broadcast_to_children(message);
      return;
    case kinds::kWeaponUsed: {
      if (named) {
        // Use only records a debt. The stock is lowered later, by use_up_weapon or at the end of
        // the turn, so the weapon stays selected and counted until then.
        t.ammo_due = 1;
        const std::int32_t w2 = word(message, 2);
        const std::int32_t w3 = word(message, 3);
        if (word(message, 6) != 0 && word(message, 4) > 1 && valid_weapon(t.weapon)) {
          std::int32_t& ammo = state.stock(t.team).ammo[static_cast<std::size_t>(t.weapon)];
          // This unit is taken at once, on top of the one owed through ammo_due. Zero and negative
          // stocks are left alone.
          if (ammo > 0) ammo -= 1;
        }
        if (w3 > 1) {
          // With word 3 at 5 and word 2 at 2, the board line counts 3. When the two words are
          // equal nothing remains, and the turn state event is sent as well.
          const std::int32_t n = w3 - w2;
          const bool f = state.variant_3_rules != 0;
          self.post_board_line(17 + t.colour, n > 1 && f ? 0 : 1, counted_line(n, f));
        }
        if (w3 == w2) tell_turn_state(t, self);
      }
      self.broadcast_to_children(message);
      return;
    }
    case kinds::kWeaponPutAway: {
      if (!named) return;
      // The weapon to take up again is worked out before use_up_weapon runs, because that call
      // sets t.weapon to 0. The stock read here still includes the unit owed: with one left, the
      // weapon is noted for reselection, the stock then falls to 0, and the ammunition test in
      // frame is what drops the request. A dead or missing worm gets no reselection.
      const WormRecord* worm = record_of(state, t, t.worm);
      if (worm != nullptr && worm->health() > 0) {
        if (entry_word(state, t.weapon, ww::remembered) != 0) {
          t.reselect_weapon = ammo_of(state, t.team, t.weapon) == 0 ? 0 : t.weapon;
        } else {
          t.reselect_weapon = default_weapon(t, self, t.worm);
        }
      } else {
        t.reselect_weapon = 0;
      }
      if (t.ammo_due != 0) use_up_weapon(t, self);
      tell_turn_state(t, self);
      t.traits = {};
      if (l >= 357 && t.target_image == 0) t.target_image = 1;
      return;
    }
    case kinds::kShotMade:
      // Counts shots without a team test; kShotGone takes them off again. While the count is above
      // zero, finish_turn and select_weapon keep the target for the shots still out.
      t.shots_out += 1;
      return;
    case kinds::kShotSteered:
      // The event and sound come once per weapon selection; select_weapon clears the flag again.
      if (!named || t.steer_told != 0) return;
      t.steer_told = 1;
      self.context().emit(events::TeamValue26{word(message, 0)});
      if (const Entity* e = entity_of(state, message.sender)) {
        play_sound_for(self, message.sender, *e, SoundRef::effect(91), 8);
      }
      return;
    case kinds::kShotGone:
      // The comparison uses the count before the decrement, so the target is dropped exactly when
      // the last shot goes, from 1 to 0.
      if (t.shots_out-- == 1) t.target_given = 0;
      return;
    case kinds::kFlightBegun:
    case kinds::kFlightOver:
      if (named) t.flights += message.type == kinds::kFlightBegun ? 1 : -1;
      return;
    case kinds::kCommandShotMade:
    case kinds::kCommandShotGone:
      if (named) t.counter_82 += message.type == kinds::kCommandShotMade ? 1 : -1;
      return;
    case kinds::kLateVersionTick:
      if (t.in_turn != 0) pass_to_worm(t, message, self);
      return;
    case kinds::kDropIdleWeapon:
      tell_turn_state(t, self);
      t.traits = {};
      // A target that was fired at stays, since a shot may still be heading for it.
      if (t.target_fired == 0) t.target_given = 0;
      // The cost has to be settled before the next line clears t.weapon, which names the stock to
      // charge.
      if (t.ammo_due != 0 && l >= 487) use_up_weapon(t, self);
      t.weapon = 0;
      t.reselect_weapon = 0;
      if (state.settings.keep_worm_selection() == 0) state.frame_block.worm_select = 0;
      return;
    case kinds::kShotStopped:
    case kinds::kWalkingShotLanded:
      if (named) t.stopped_shots += message.type == kinds::kShotStopped ? 1 : -1;
      return;
    case kinds::kFrameStart:
      // Holds the weapon as it stood when the frame began. kSelectWeaponAhead may replace it
      // during the frame, and kTakeTargetAhead tests this copy and not t.weapon.
      t.aim_weapon = t.weapon;
      return;
    case kinds::kTakeTargetAhead: {
      const auto w = message.five_words();
      const bool player_ready =
          t.player >= 0 && t.player <= 12 && state.version_57_72[static_cast<std::size_t>(t.player)] != 0;
      if (named && static_cast<std::int32_t>(w[1]) == t.worm && t.turn_over == 0 && t.in_turn != 0 &&
          t.aim_weapon == kTeleport && player_ready) {
        self.broadcast_to_children(message);
      }
      return;
    }
    case kinds::kTeamQuiet131:
    case kinds::kTeamQuiet132:
      return;
    case kinds::kCommandFragmentsOut:
      if (named && t.in_turn != 0) self.context().emit(events::TeamValue50{t.team});
      return;
    default:
      self.broadcast_to_children(message);
      return;
  }
}

// Runs once per frame tick. The children step first, so the reselection, camera and countdown
// below work on the worm's state after its own step.
void Team::frame(Team& t, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  self.broadcast_to_children(message);
  if (t.in_turn == 0 || t.in_retreat != 0) {
    // Outside the turn or during the retreat the request is dropped for good. For a frozen worm it
    // is neither sent nor cleared, and waits for the first frame in which the worm is free.
    t.reselect_weapon = 0;
  } else if (t.reselect_weapon != 0 && frozen_word(record_of(state, t, t.worm)) == 0) {
    if (ammo_of(state, t.team, t.reselect_weapon) != 0) {
      // The choice goes out as a kSelectWeapon message through the root, the same command
      // choose_weapon sends, and select_weapon applies its tests when it arrives.
      send_to_root(self, kinds::kSelectWeapon,
                   {static_cast<std::uint32_t>(t.team), static_cast<std::uint32_t>(t.worm),
                    static_cast<std::uint32_t>(t.reselect_weapon), 0},
                   kRootLength);
    }
    t.reselect_weapon = 0;
  }
  StatusBlock& status = state.status;
  if (t.aim_shown != 0) {
    camera_reason(state, status.cursor_x, status.cursor_y, 0);
    t.aim_shown = 0;
  }
  // replay_wanted doubles as the latch: once it is set the event is not repeated.
  if (state.replay_rules != 0 && t.in_turn != 0 && status.replay_wanted == 0 &&
      state.step_options.team_replay_request != 0) {
    status.replay_wanted = 1;
    self.context().emit(events::ReplayMark{0});
  }
  if (t.ready_left != 0) {
    // The countdown is in milliseconds, 20 to a frame. At zero the clocks that begin_turn paused
    // are resumed; without that message they would stay stopped.
    t.ready_left -= 20;
    if (t.ready_left <= 0) {
      t.ready_left = 0;
      play_ready_tick(self, 0);
      send_to_root(self, kinds::kResumeClocks, {}, 0);
    } else if (t.ready_left <= 3000 && t.ready_shown / 1000 != t.ready_left / 1000) {
      play_ready_tick(self, (t.ready_left + 999) / 1000);
    }
    t.ready_shown = t.ready_left;
  }
}

// Opens the team's turn: thaw, fresh selection state, turn counts, then the worm, the weapon and
// the ready countdown. The turn is counted before count_down_delays reads the count, and in_turn
// is set before a weapon is chosen because select_weapon refuses any choice outside the turn.
void Team::begin_turn(Team& t, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  broadcast_as(self, message, kinds::kThaw);
  if (t.target_image == 0) t.target_image = 1;
  t.may_select = 1;
  tell_turn_state(t, self);
  t.target_given = 0;
  // With the gate up the turn is not counted, neither for the team nor for its alliance.
  if (state.teams.delay_gate == 0) {
    t.turns_played += 1;
    count_alliance_turn(state, t.team);
  }
  send_to_children(self, kinds::kBringForward, {}, 0);
  t.in_turn = 1;
  const ObjectId worm = worm_object(state, t.team, t.worm);
  if (worm == 0) {
    state.outcome = 6;
    return;
  }
  self.context().deliver_message(worm, message);
  // True means the delays have already given the worm a spoken line, and the usual turn speech
  // below is skipped so the two do not overlap.
  const bool told = count_down_delays(t, self);
  if (t.player == state.settings.own_player()) t.traits = {};
  choose_weapon(t, self, t.worm);
  if (t.player < 0) {
    note_fidelity(state.fidelity_notes, kComputerTurnNote);
    t.idle_turn = 1;
    // The score falls by 15 here, and finish_turn adds 40 if nothing was fired. A score of 50 goes
    // to 35 and then to 75 after an idle turn, or stays at 35 after a shot; it is held within 0 to
    // 100.
    t.idle_score = std::max(0, t.idle_score - 15);
    return;
  }
  if (const std::int32_t ready = state.settings.ready_time(); ready != 0) {
    // Each pause needs its resume: frame sends it when the countdown runs out, and
    // stop_ready_countdown when it is cut short.
    send_to_root(self, kinds::kPauseClocks, {}, 0);
    t.ready_left = ready * 1000;
  }
  if (told) return;
  // Looked up again after the messages sent above, and without a worm there is simply no speech.
  const ObjectId id = worm_object(state, t.team, t.worm);
  if (id == 0) return;
  const Entity& entity = std::get<Worm>(state.objects.at(id).body).entity;
  ObjectSoundRecord record;
  record.sound = SoundRef::speech(static_cast<std::uint8_t>(t.team), 55);
  record.word = 3;
  record.volume = kOne;
  record.place = object_place(id, entity);
  record.object = id;
  // The bound is a height of -10000 in 16.16 fixed point. A worm that far up is not on the map, so
  // the sound is placed at the cursor.
  if (entity.y < -655359999) {
    record.place = EventPlace{.kind = EventPlace::kTeamCursor, .x = state.status.cursor_x,
                              .y = state.status.cursor_y, .object = 0};
  }
  self.context().emit(events::ObjectSound{record});
}

// Lowers each weapon's remaining delay by one and reports whether a spoken line was already given
// for a weapon that became ready.
bool Team::count_down_delays(Team& t, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t l = logic(state);
  const std::int32_t c = l >= 301 ? alliance_turns(state, t.team) : t.turns_played;
  // The first counted turn leaves the delays alone. A delay of 2 therefore stands at 1 in the
  // second turn and reaches 0 in the third.
  if (c <= 1) return false;
  WeaponStock& stock = state.stock(t.team);
  bool fresh = false;
  for (std::size_t w = 1; w < kWeaponCount; ++w) {
    if (stock.delay[w] <= 0) continue;
    stock.delay[w] -= 1;
    // From logic 413 a weapon with no stock still runs its delay down, but its end is not
    // announced.
    if (stock.delay[w] == 0 && (l < 413 || stock.ammo[w] != 0)) fresh = true;
  }
  if (!fresh) return false;
  self.post_board_text(-1, 17 + t.colour, team_name(state, t.team), 1692, 0);
  if (l < 35) {
    ObjectSoundRecord record;
    record.sound = SoundRef::speech(static_cast<std::uint8_t>(t.team), 7);
    record.word = 8;
    record.volume = kOne;
    self.context().emit(events::ObjectSound{record});
    // Older logic speaks too but returns false, so begin_turn plays its own speech as well.
    return false;
  }
  self.play_sound(124, 8, kOne, kOne);
  if (const ObjectId id = worm_object(state, t.team, t.worm); id != 0) {
    const Entity& entity = std::get<Worm>(state.objects.at(id).body).entity;
    self.context().emit(events::SoundPlay{SoundRef::speech(static_cast<std::uint8_t>(t.team), 11), 8, kOne, kOne,
                                          object_place(id, entity)});
  }
  return true;
}

// Closes the turn. The order matters: the worm is told while the turn is still open, the owed
// ammunition is charged while t.weapon still names it, and only then is the selection cleared.
void Team::finish_turn(Team& t, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  if (t.player < 0 && t.idle_turn != 0) t.idle_score = std::min(100, t.idle_score + 40);
  const WormRecord* worm = record_of(state, t, t.worm);
  // A worm recorded as dead is not told.
  if (worm == nullptr || worm->state() != kDead) pass_to_worm(t, message, self);
  t.in_turn = 0;
  t.turn_over = 0;
  state.set_team_active(t.team, 0);
  if (t.ammo_due != 0) {
    t.ammo_due = 0;
    if (valid_weapon(t.weapon)) {
      std::int32_t& ammo = state.stock(t.team).ammo[static_cast<std::size_t>(t.weapon)];
      if (ammo > 0) ammo -= 1;
    }
  }
  t.weapon = 0;
  t.reselect_weapon = 0;
  t.in_retreat = 0;
  tell_turn_state(t, self);
  // With shots still out the target stays, and kShotGone clears it when the last one ends.
  if (t.shots_out == 0) t.target_given = 0;
  // A turn that ends during the ready countdown must still release the paused clocks.
  stop_ready_countdown(t, self);
  hold_after_turn(state);
  if (t.player < 0) note_fidelity(state.fidelity_notes, kComputerEndNote);
}

// Settles the debt kWeaponUsed recorded. The debt is cleared along with the charge, so finish_turn
// does not charge a second time. Only a positive stock falls; a negative one never runs down.
void Team::use_up_weapon(Team& t, ObjectRef self) {
  t.ammo_due = 0;
  if (valid_weapon(t.weapon)) {
    std::int32_t& ammo = self.state().stock(t.team).ammo[static_cast<std::size_t>(t.weapon)];
    if (ammo > 0) ammo -= 1;
  }
  t.weapon = 0;
}

void Team::stop_ready_countdown(Team& t, ObjectRef self) {
  // Without a running countdown nothing was paused, so no resume is sent.
  if (t.ready_left == 0) return;
  t.ready_left = 0;
  send_to_root(self, kinds::kResumeClocks, {}, 0);
}

// Hands the turn to worm w. Outside the turn, or when w already has it, only the number is stored.
// Otherwise the old worm gets a turn end and the new one a turn start, sent straight to the worms
// so the team's own begin_turn and finish_turn do not run and no turn is counted.
void Team::select_worm(Team& t, ObjectRef self, std::int32_t w) {
  MatchState& state = self.state();
  t.traits = {};
  tell_turn_state(t, self);
  t.target_given = 0;
  if (w == t.worm || t.in_turn == 0) {
    t.worm = w;
    return;
  }
  if (const ObjectId old = worm_object(state, t.team, t.worm); old != 0) {
    send(self, old, kinds::kTurnEnd, {}, 0, Payload::None);
  }
  if (logic(state) >= 487) t.reselect_weapon = 0;
  // The number changes between the two messages, and before choose_weapon, because the selection
  // tests read t.worm.
  t.worm = w;
  if (const ObjectId fresh = worm_object(state, t.team, w); fresh != 0) {
    send(self, fresh, kinds::kTurnStart, {}, 0, Payload::None);
  }
  self.context().emit(events::SoundPlay{SoundRef::effect(118), 8, kOne, kOne, EventPlace{}});
  choose_weapon(t, self, w);
}

// Gives the number of the worm to play next, or 0 if there is none. Unless the worm selection
// setting is 2, it walks round the team in order; with 2, it draws from a bag in which each worm
// comes up once before the drawn ones are put back.
std::int32_t Team::next_worm(Team& t, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t n = state.team(t.team).worm_count;
  const auto alive = [&](std::int32_t v) { return v >= 1 && v <= 8 && state.worm(t.team, v).health() > 0; };
  if (state.settings.worm_selection() != 2) {
    std::int32_t r = t.worm;
    for (std::int32_t k = 0; k < n; ++k) {
      // With four worms and worm 3 in play the order tried is 4, 1, 2, 3, so a sole survivor is
      // given the turn again.
      r = r + 1 > n ? 1 : r + 1;
      if (alive(r)) return r;
    }
    return 0;
  }
  if (n <= 0) {
    state.outcome = 6;
    return 0;
  }
  if (t.bag_count <= 0) {
    note_fidelity(state.fidelity_notes, kEmptyBagNote);
    return 0;
  }
  std::int32_t tries = 0;
  while (t.bag_count > 0) {
    // Each pass uses one main random draw, even when its worm is then rejected, so changing the
    // tests below also shifts the random sequence of the rest of the match.
    const std::uint32_t r = state.draw_main_random();
    // With a low half of 10 and four entries the slot is 2. From the bag 1, 2, 3, 4 that draws
    // worm 3, and the last entry fills the hole, leaving 1, 2, 4.
    const auto k = static_cast<std::size_t>((r & 0xFFFF) % static_cast<std::uint32_t>(t.bag_count));
    const std::int32_t v = t.worm_bag[k];
    if (t.drawn_count >= 0 && t.drawn_count < static_cast<std::int32_t>(kBagSize)) {
      t.drawn[static_cast<std::size_t>(t.drawn_count)] = v;
    }
    t.drawn_count += 1;
    t.bag_count -= 1;
    t.worm_bag[k] = t.worm_bag[static_cast<std::size_t>(t.bag_count)];
    // The refill follows the last draw at once, so the bag is not left empty between turns.
    if (t.bag_count == 0) {
      const std::int32_t refill = std::clamp(t.drawn_count, 0, static_cast<std::int32_t>(kBagSize));
      std::copy_n(t.drawn.begin(), refill, t.worm_bag.begin());
      t.bag_count = refill;
      t.drawn_count = 0;
    }
    // A number above the team's count is thrown back without counting as a try.
    if (state.rules_68 == 0 && v > n) continue;
    // While worm selection is on, the worm already in play is turned down in the first two tries,
    // then accepted if it comes up again.
    if (alive(v) && !(tries < 2 && v == t.worm && state.frame_block.worm_select != 0)) return v;
    // Dead worms and turned-down ones count as tries. A team of four gives up after 8 of them,
    // with outcome 6.
    if (++tries >= 2 * n) {
      state.outcome = 6;
      return 0;
    }
  }
  note_fidelity(state.fidelity_notes, kEmptyBagNote);
  return 0;
}

// Picks the weapon worm w starts with and asks for it through the root. The weapon the worm
// remembers comes first; default_weapon steps in when the table no longer lets it be remembered or
// its stock is empty.
void Team::choose_weapon(Team& t, ObjectRef self, std::int32_t w) {
  MatchState& state = self.state();
  if (t.player < 0 && logic(state) >= -2) note_fidelity(state.fidelity_notes, kComputerWeaponNote);
  WormRecord* worm = record_of(state, t, w);
  if (worm == nullptr) return;
  std::int32_t weapon = 0;
  if (worm->state() == kPlacing) {
    std::int32_t& teleports = state.stock(t.team).ammo[kTeleport];
    // A placing worm gets one teleport on top of the stock, so the one spent on placing does not
    // reduce the team's own. A negative stock needs no addition.
    if (teleports >= 0) teleports += 1;
    weapon = kTeleport;
  } else {
    weapon = worm->words[kRememberedWeapon];
    if (weapon == 0 || weapon > 70 || entry_word(state, weapon, ww::remembered) == 0) weapon = default_weapon(t, self, w);
  }
  if (ammo_of(state, t.team, weapon) == 0) weapon = default_weapon(t, self, w);
  worm->words[kRememberedWeapon] = weapon;
  // Zero means nothing usable was found, and no selection is sent.
  if (weapon == 0) return;
  send_to_root(self, kinds::kSelectWeapon,
               {static_cast<std::uint32_t>(t.team), static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(weapon), 0},
               kRootLength);
}

// Searches in order of preference, and within each step the lowest weapon number wins. A result of
// 0 means no weapon passed.
std::int32_t Team::default_weapon(Team& t, ObjectRef self, std::int32_t w) {
  MatchState& state = self.state();
  const auto usable = [&](std::int32_t v) { return state.ammo(t.team, v) != 0; };
  const auto remembered = [&](std::int32_t v) { return entry_word(state, v, ww::remembered) != 0; };
  const auto free_handed = [&](std::int32_t v) {
    const TraitsSeen traits = weapon_traits(state, v);
    return !traits.aims_at_point && !traits.aims_with_direction;
  };
  const auto first = [&](auto&& test) {
    for (std::int32_t v = 1; v <= 70; ++v) {
      if (test(v)) return v;
    }
    return 0;
  };
  const WormRecord* worm = record_of(state, t, w);
  const std::int32_t s = worm != nullptr ? worm->state() : 0;
  // In these states the search is for class 2 weapons that need no aiming, first those that may be
  // remembered, then any. If none is in stock, the ordinary search below still runs.
  if (s == 120 || (s >= 123 && s <= 125)) {
    const auto placed = [&](std::int32_t v) { return entry_word(state, v, ww::weapon_class) == 2 && usable(v) && free_handed(v); };
    if (const std::int32_t v = first([&](std::int32_t v) { return placed(v) && remembered(v); }); v != 0) return v;
    if (const std::int32_t v = first(placed); v != 0) return v;
  }
  // With the laser sight active, class 1 weapons with launcher 2 or 4 come first, even though they
  // need aiming.
  if ((utility_bits(state.team(t.team)) & kLaserSight) != 0) {
    const std::int32_t v = first([&](std::int32_t v) {
      const std::int32_t launcher = entry_word(state, v, ww::launcher);
      return entry_word(state, v, ww::weapon_class) == 1 && (launcher == 2 || launcher == 4) && usable(v) &&
             remembered(v);
    });
    if (v != 0) return v;
  }
  return first([&](std::int32_t v) { return usable(v) && remembered(v) && free_handed(v); });
}

// Refuses the choice or carries it out. A refused choice returns before anything is stored and
// before the worms hear of it, so the broadcast at the end also means the choice was accepted.
void Team::select_weapon(Team& t, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t l = logic(state);
  const auto w = message.four_words();
  const std::int32_t worm_word = static_cast<std::int32_t>(w[1]);
  const std::int32_t weapon = static_cast<std::int32_t>(w[2]);
  // A worm being placed can take nothing but the teleport.
  if (l >= -1 && (t.may_select == 0 || (weapon != kTeleport && worm_state_word(state, t) == kPlacing))) return;
  // The number is tested as unsigned, so a negative one is also above 70. That test must stay
  // ahead of the ammo call, which would otherwise get a number outside the table.
  if (t.in_turn == 0 || (l >= 484 && weapon >= 67 && weapon <= 70) || t.turn_over != 0 ||
      frozen_word(record_of(state, t, t.worm)) != 0 || w[2] > 70 || state.ammo(t.team, weapon) == 0) {
    return;
  }
  if (l < 26 || l > 28) {
    const ObjectId id = worm_object(state, t.team, t.worm);
    if (id == 0) {
      state.outcome = 6;
      return;
    }
    const ObjectTree::Node& node = state.objects.at(id);
    // A worm flying on its rope keeps its weapon. From logic 29 this holds only while rope_used is
    // zero, and logic 26 to 28 skips the test altogether.
    if (const Worm* body = std::get_if<Worm>(&node.body);
        node.dead == 0 && body != nullptr && body->rope_flying != 0 && (l < 29 || body->rope_used == 0)) {
      return;
    }
  }
  // The early form passes the same tests but sets only aim_weapon; the real selection follows with
  // its own message.
  if (message.type == kinds::kSelectWeaponAhead) {
    t.aim_weapon = weapon;
    return;
  }
  self.context().emit(events::WeaponSelected{t.team, weapon, static_cast<std::int32_t>(w[3])});
  t.weapon = weapon;
  if (entry_word(state, weapon, ww::remembered) != 0 && worm_word >= 1 && worm_word <= 8) {
    state.worm(t.team, worm_word).words[kRememberedWeapon] = weapon;
  }
  t.steer_told = 0;
  // During a sync replay the weapon itself is set, but traits, target and cursor are left as they
  // are.
  if (state.status.sync_replaying == 0) {
    const TraitsSeen traits = weapon_traits(state, weapon);
    t.traits = traits.words;
    if (t.shots_out == 0) t.target_given = 0;
    tell_turn_state(t, self);
    if ((t.player == state.settings.own_player() || t.player >= 0) &&
        (traits.aims_at_point || traits.aims_with_direction)) {
      const Manager& root = state.objects.manager_at(state.objects.root_id());
      if (!(l >= 483 && l <= 486 && root.retreating != 0)) cursor_to_worm(t, self);
    }
    if (weapon == 34 || weapon == 36) {
      // These two weapons get their cursor held inside the area allowed for the target image. The
      // area is worked out from t.weapon, so it must already hold the new weapon.
      const CursorArea area = cursor_area(state, TeamCursor{t.team, t.weapon, t.target_image, t.worm});
      if (area.valid != 0) {
        Spot cursor = clamp_to_area(area, Spot{state.status.cursor_x, state.status.cursor_y});
        state.status.cursor_x = cursor.x;
        state.status.cursor_y = cursor.y;
        self.context().emit(events::CursorAreaShown{area});
      } else {
        note_fidelity(state.fidelity_notes, kGirderCursorNote);
      }
    }
  }
  self.broadcast_to_children(message);
}

void Team::cursor_to_worm(Team& t, ObjectRef self) {
  MatchState& state = self.state();
  StatusBlock& status = state.status;
  // Shifted as unsigned, because the level less 24 may be negative. A water level of 600 gives a
  // limit of 576 in 16.16 fixed point.
  const std::int32_t water = static_cast<std::int32_t>(static_cast<std::uint32_t>(state.frame_block.water_level - 24) << 16);
  if (worm_state_word(state, t) == kPlacing) {
    status.cursor_y = std::min(status.cursor_y, water);
    self.focus_camera(14);
    aim_camera_at(state, status.cursor_x, status.cursor_y);
    self.context().emit(events::CursorPlaced{t.team, 0, water, 1});
    return;
  }
  // A worm's tag is team * 16 + worm, so worm 3 of team 2 has tag 35.
  const ObjectId id = state.objects.find_by_tag(static_cast<std::uint8_t>(t.team * 16 + t.worm), kClassWorm);
  if (id == 0) {
    note_fidelity(state.fidelity_notes, kCursorWithoutWormNote);
    return;
  }
  const Entity& entity = std::get<Worm>(state.objects.at(id).body).entity;
  status.cursor_x = entity.x;
  // Puts the cursor 32 units above the worm.
  status.cursor_y = entity.y - 0x200000;
  self.context().emit(events::CursorPlaced{t.team, status.cursor_x, status.cursor_y, 0});
}

// Stores the chosen point or checks it against the weapon, shows it to those allowed to see it,
// and passes it on to the worms with any correction made here.
void Team::take_target(Team& t, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t l = logic(state);
  const auto w = message.five_words();
  // One word holds both coordinates as signed 16-bit halves, x low and y high: 0xFFF60064 is x 100
  // and y -10.
  std::int32_t x = static_cast<std::int16_t>(w[2] & 0xFFFF);
  std::int32_t y = static_cast<std::int16_t>(w[2] >> 16);
  bool ok = true;
  bool show = false;
  const std::int32_t weapon = t.weapon;
  // For these weapons the point is used directly and not kept as a target, so target_given stays
  // as it was.
  const bool special = weapon == 0 || weapon == 34 || weapon == 36 || weapon == kTeleport || weapon == 54;
  if (!special) {
    t.target_given = 1;
    t.target_fired = 0;
    t.target_x = x << 16;
    t.target_y = y << 16;
  } else {
    const MatchSettings& s = state.settings;
    bool hidden = false;
    // An invisible team's point is shown only to a spectator or an allied player. When it is
    // hidden the fit tests are skipped and ok stays true, so no refusal is played here either.
    if ((utility_bits(state.team(t.team)) & kInvisibility) != 0) {
      const std::int32_t p = s.team_player(static_cast<std::size_t>(t.team - 1));
      const std::int32_t own = l >= 131 ? 1 << (s.team_slot_alliance(static_cast<std::size_t>(t.team - 1)) & 31)
                                        : s.player_alliances(p);
      const bool seen = p < 0 ? s.takes_part() != 0
                              : s.player_count() == 0 || s.takes_part() != 0 ||
                                    (own & s.player_alliances(s.own_player())) != 0;
      hidden = !seen;
    }
    const ObjectId worm = worm_object(state, t.team, t.worm);
    if (!hidden) {
      if (l < -1) {
        show = true;
      } else if (worm != 0) {
        if (weapon == kTeleport) {
          // The search may shift the point to a spot where the worm fits. The shifted x and y
          // replace the chosen ones for the cursor and for the rebuilt message below.
          const std::optional<Spot> spot = find_worm_spot(state, worm, x << 16, y << 16);
          ok = show = spot.has_value();
          if (spot) {
            x = spot->x >> 16;
            y = spot->y >> 16;
          }
          state.status.cursor_x = static_cast<std::int16_t>(x) << 16;
          state.status.cursor_y = static_cast<std::int16_t>(y) << 16;
          self.context().emit(events::TeamAim{t.team, state.status.cursor_x, state.status.cursor_y,
                                              static_cast<std::uint8_t>(w[3] == 0 ? 1 : 0), 0});
        } else if (weapon == 34 || weapon == 36) {
          if (l < 33 || w[4] != 0) ok = show = target_fits(state, worm, static_cast<std::int32_t>(w[4]), x, y);
        } else {
          show = true;
        }
      }
    }
  }
  if (show) self.context().emit(events::TargetShown{x << 16, y << 16, t.colour});
  const std::int32_t s = worm_state_word(state, t);
  const bool keeps_cursor = weapon_traits(state, weapon).uses_cursor &&
                            (cursor_state(s) || (s == 115 && state.settings.rope_refire() != 0 && l >= 385));
  if (!keeps_cursor) {
    if (!ok && l >= 469) {
      self.refuse_at(EventPlace{.kind = EventPlace::kTeamCursor, .x = state.status.cursor_x,
                                .y = state.status.cursor_y, .object = 0});
    } else {
      tell_turn_state(t, self);
    }
  }
  // The worms get a copy whose word 2 carries the possibly corrected point. A payload shorter than
  // five words is extended to five, and the reply is emptied. The payload points at this local
  // array, so the message is only valid within this call.
  std::array<std::uint32_t, kRootPayloadWords> words{};
  const std::size_t n = std::min(message.payload.size(), kRootPayloadWords);
  std::copy_n(message.payload.begin(), n, words.begin());
  words[2] = static_cast<std::uint32_t>(x & 0xFFFF) | (static_cast<std::uint32_t>(y) << 16);
  words[0] = w[0];
  words[1] = w[1];
  words[3] = w[3];
  words[4] = w[4];
  Message rebuilt = message;
  rebuilt.payload = std::span<const std::uint32_t>(words).first(std::max<std::size_t>(n, 5));
  rebuilt.reply = {};
  self.broadcast_to_children(rebuilt);
}

void drop_from_team_lists(ObjectRef self, ObjectId team_object, std::uint32_t worm) {
  // A worm set down under another kind of parent (a test's small world) has
  // no turn lists to leave.
  Team* team = std::get_if<Team>(&self.tree().at(team_object).body);
  if (team == nullptr) return;
  Team& t = *team;
  const auto w = static_cast<std::int32_t>(worm);
  drop_first(t.worm_bag, t.bag_count, w);
  drop_first(t.drawn, t.drawn_count, w);
  // Refills as next_worm does. If the removed worm was the last in the bag, an empty bag would
  // otherwise make the next draw give up although other worms remain.
  if (t.bag_count == 0 && t.drawn_count > 0) {
    const std::int32_t n = std::min(t.drawn_count, static_cast<std::int32_t>(Team::kBagSize));
    std::copy_n(t.drawn.begin(), n, t.worm_bag.begin());
    t.bag_count = n;
    t.drawn_count = 0;
  }
}

}  // namespace pvr::sim
