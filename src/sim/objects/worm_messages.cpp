/// @file worm_messages.cpp The worm's message handler: turns, keys, poison,
/// hits and pushes, death, the gravestone and leaving the round.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <variant>

#include "sim/core/board.h"
#include "sim/core/camera.h"
#include "sim/objects/crates.h"
#include "sim/objects/entities.h"
#include "sim/objects/gravestones.h"
#include "sim/objects/physics.h"
#include "sim/objects/placement.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/turn_rules.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/worm.h"
#include "sim/objects/worm_internal.h"
#include "sim/setup/weapon_table.h"

namespace pvr::sim {

using namespace worm_rules;

namespace {

// Designated initialisers must follow the order in which KindRules declares its members, so a new
// handler goes in at its member's place, not simply at the end.
constexpr KindRules kObjectRules{.worm = &Worm::handle_message,
                                 .physics_pass = &physics_pass,
                                 .projectile = &projectile_message,
                                 .landscape = &landscape_message,
                                 .manager = &Manager::handle_message,
                                 .team = &Team::handle_message,
                                 .periodic_crate_drop = &turn_rules::periodic_crate_drop,
                                 .weapon_rain = &turn_rules::weapon_rain,
                                 .flight_sound = &retell_flight_sound,
                                 .arrow = &arrow_message,
                                 .gas_cloud = &gas_cloud_message,
                                 .strike = &strike_message,
                                 .dragon_ball = &dragon_ball_message,
                                 .timed_charge = &timed_charge_message,
                                 .strike_worm = &strike_worm_message,
                                 .mine = &Mine::handle_message,
                                 .oil_drum = &OilDrum::handle_message,
                                 .fire = &Fire::handle_message,
                                 .crate = &crate_message,
                                 .gravestone = &gravestone_message};

// The view ends at the first zero, or takes all 17 bytes when there is none. It points into the
// caller's array and must not outlive it.
std::string_view name_of(const std::array<std::uint8_t, 17>& name) {
  const auto end = std::find(name.begin(), name.end(), 0);
  return {reinterpret_cast<const char*>(name.data()), static_cast<std::size_t>(end - name.begin())};
}

// With values true each cue jumps straight to value and rests at target. With false only the
// target changes, and value is ignored.
void set_cues(Worm& w, std::int32_t value, std::int32_t target, bool values) {
  for (WormCue& cue : w.cues) {
    if (values) cue.set_value(value);
    cue.set_target(target);
  }
}

/// The side check of hits and pushes: true when the sending team's side
/// ignores the worm.
bool side_ignores(const MatchState& q, const Worm& w, std::uint32_t sender) {
  // Sender 0 names no team, so such a hit is never ignored, whatever the collision settings are.
  if (sender == 0) return false;
  // Allies are told by a shared stock row here, not by the alliance setting that cures and graves
  // compare.
  const bool allies = q.stock_row(static_cast<std::int32_t>(sender)) == q.stock_row(static_cast<std::int32_t>(w.team));
  return (allies ? q.settings.ally_collision() : q.settings.enemy_collision()) >= 3;
}

// State 134 is absent because both callers treat it in a branch of its own.
bool ignores_hits(std::int32_t s) { return s == 109 || s == 117 || s == 130 || s == 131 || s == 133; }

}  // namespace

const KindRules& object_rules() { return kObjectRules; }

// Packs team and worm into one number, so team 2, worm 3 gives 35. Worm::remove builds the same
// number to find its entries in the tracked pairs, so the two formulas must stay equal.
std::uint16_t worm_slot(const MatchState& state, ObjectId id) {
  const Worm& w = std::get<Worm>(state.objects.at(id).body);
  return static_cast<std::uint16_t>(w.team * 16 + w.worm);
}

// std::get throws when the object is not a worm, so the caller must already know the kind.
Worm& worm_at(ObjectTree& tree, ObjectId id) { return std::get<Worm>(tree.at(id).body); }

// Static, with the worm passed in, so that it fits the handler table. Kinds without a case go to
// other_messages, and what that declines is broadcast to the children.
void Worm::handle_message(Worm& w, const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  using namespace kinds;
  switch (message.type) {
    case kBeforeFrame: w.before_frame(self); return;
    case kFrameTick: {
      self.context().emit(events::LoopFrameStop{ChannelRef{.object = self.id()}});
      // A false result ends the tick here, which also skips the random draw below.
      if (!w.frame(self)) return;
      WormRecord& rec = w.record(q);
      // The busy mark outlives the action state while the rope flies or a repeat count is still
      // set.
      if (!is_action_state(w.entity.state) && rec.busy() != 0 && w.rope_flying == 0 && w.repeat_total == 0) {
        rec.busy() = 0;
      }
      // The drawn number is thrown away, but the draw still moves the main random sequence on.
      // Dropping it would change every later result from that sequence in versions from 84.
      if ((q.team(static_cast<std::int32_t>(w.team)).cleared_a & 4) != 0 && logic(q) >= 84) q.draw_main_random();
      return;
    }
    // Swallowed on purpose of the return: unlike an unknown kind, it does not reach the children.
    case kPassedOn: return;
    case kDisplayTick: w.fidget(self); return;
    case kExplosion: case kArcExplosion: w.on_explosion(message, self); return;
    case kKeyLeft: case kKeyRight: case kKeyUp: case kKeyDown:
      w.note_key(message.type, message, self);
      if (message.type == kKeyLeft) w.key_left = 1;
      if (message.type == kKeyRight) w.key_right = 1;
      if (message.type == kKeyUp) w.key_up = 1;
      if (message.type == kKeyDown) w.key_down = 1;
      return;
    case kFaceLeft: w.note_key(message.type, message, self); w.facing = -1; return;
    case kFaceRight: w.note_key(message.type, message, self); w.facing = 1; return;
    case kKeyAction: w.note_key(message.type, message, self); w.key_action(self); return;
    case kKeyHighJump: w.note_key(message.type, message, self); w.high_jump_key(self); return;
    case kKeyFire: case kKeyFireRelease: case kWeaponKey47: case kWeaponKey48: case kWeaponKey49: case kTakeTarget:
    case kSelectWeapon:
      w.note_key(message.type, message, self);
      w.weapon_message(message, self);
      return;
    case kWeaponUsed: w.set_full_cues(message, self); return;
    case kPush: w.on_push(message, self); return;
    case kKeepFacing: w.keep_facing = 1; return;
    // A payload shorter than five words leaves the rest at 0, and a longer one is cut off.
    case kTakeTargetAhead: {
      std::array<std::uint32_t, 5> words{};
      std::copy_n(message.payload.begin(), std::min<std::size_t>(message.payload.size(), 5), words.begin());
      w.check_spot_message(words, self);
      return;
    }
    default:
      if (!w.other_messages(message, self)) self.broadcast_to_children(message);
      return;
  }
}

// Decides whether a message counts as player input and, if so, ends the idle spell and announces
// the worm. Up and down need control, weapon keys need the worm in play, and a weapon selection
// also needs a nonzero word 3. Callers run it before acting on the key.
void Worm::note_key(std::uint32_t m, const Message& message, ObjectRef self) {
  using namespace kinds;
  // The range tests here and below lean on the numeric order of the message kinds, so a kind
  // renumbered into a range would start to count as input.
  bool input = m == kKeyLeft || m == kKeyRight || (m >= kFaceLeft && m <= kKeyFire);
  if (m == kKeyUp || m == kKeyDown) input = has_control != 0;
  if (m >= kWeaponKey47 && m <= kTakeTarget) input = in_play != 0;
  if (m == kSelectWeapon) input = word(message, 3) != 0 && in_play != 0;
  if (!input) return;
  MatchState& q = self.state();
  handles_bring_forward(q, entity_handle);
  idle_frames = 0;
  announce(self);
  for (WormCue& cue : cues) cue.set_target(0);
  if (m <= kKeyHighJump) follow_with_camera(q);
}

// Posts to the root on every call, but counts in the record only once until begin_turn clears
// announced_once. The length 8 is two words of four bytes.
void Worm::announce(ObjectRef self) {
  post_to_root(self, kinds::kWormAnnounced, {team, worm}, 8, false);
  // A marker in state 1 is pinned to the spot where the worm stands now; state 2 keeps that spot.
  if (marker_state == 1) {
    marker_state = 2;
    marker_x = static_cast<std::uint32_t>(entity.x);
    marker_y = static_cast<std::uint32_t>(entity.y);
  }
  if (announced_once == 0) {
    ++record(self.state()).words[WormRecord::kAnnounces];
    announced_once = 1;
  }
}

// True means the message is used up; false lets handle_message pass it on to the children. A case
// may act and still return false, as kPoisonMarksCleared does.
bool Worm::other_messages(const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::int32_t lv = logic(q);
  const std::uint8_t collision_level = q.land.object_collision_level;
  using namespace kinds;
  switch (message.type) {
    case kCure: on_message_7(message, self); return true;
    case kRestPoseLocked:
      end_mark = 1;
      pose_lock = 1;
      // In state 100 the pose is locked but neither the state nor the camera changes.
      if (e.state == 100) return true;
      // States 123 and 124 survive the lock only from collision levels 5 and 9; otherwise the worm
      // goes to state 101.
      if (!((e.state == 123 && collision_level >= 5) || (e.state == 124 && collision_level >= 9))) {
        enter_state(101, self);
      }
      aim_camera_at(q, e.x, e.y);
      return true;
    case kMarkerAsked:
      // The fade restarts only on entering state 1, so asking again does not reset a marker
      // already there.
      if (marker_state != 1) {
        marker_state = 1;
        marker_fade = 0;
      }
      return true;
    case kMarkerShown:
      if (marker_state == 1) {
        marker_x = static_cast<std::uint32_t>(e.x);
        marker_y = static_cast<std::uint32_t>(e.y);
        marker_state = 2;
      }
      return true;
    case kFreeze: enter_state(134, self); return true;
    case kThaw:
      if (e.state != 134) return false;
      enter_state(101, self);
      return true;
    case kTeamOut:
      if (record(q).busy() == 0 && e.state != 103) return false;
      enter_state(101, self);
      return true;
    case kTurnStart: begin_turn(self); return true;
    case kTeamReaction:
      turn_over = 1;
      // The state changes only at collision level 0, or from version 487 when the worm has no
      // health left.
      if (!(collision_level != 0 && (lv < 487 || record(q).health() > 0))) {
        if (e.state == 120 || (e.state >= 123 && e.state <= 125)) {
          // Before version 487 the worm goes to 126 even when still; from 487 a still worm goes to
          // 101.
          enter_state(lv < 487 || is_moving(e) ? 126 : 101, self);
        }
      }
      return true;
    case kWeaponPhaseAgain:
      if (weapon != 36) aim_camera_at(q, e.x, e.y);
      handles_bring_forward(q, entity_handle);
      turn_over = 0;
      return true;
    case kTurnEnd: end_turn(self); return true;
    case kTurnCleared:
      burst_hits = 0;
      batted = 0;
      poison_sources = 0;
      aim_reversed = 0;
      if (aim_jump != 0) {
        aim_jump = 0;
        // Snaps the angle to one of three values: 0x3000 becomes 0x8000, 0x5000 becomes 0, and
        // 0x9000 becomes 0x10000.
        if (aim_angle < 0x4000 || aim_angle > 0xBFFF) {
          aim_angle = 0x8000;
        } else {
          aim_angle = aim_angle < 0x8000 ? 0 : 0x10000;
        }
      }
      poison_taken = 0;
      return true;
    case kPoisonMarksCleared:
      if (lv >= 78 && lv <= 82) poison_sources = 0;
      return false;
    case kHealthDrop: {
      const auto w = static_cast<std::int32_t>(word(message, 0));
      const std::int32_t h = record(q).health();
      // A negative amount leaves 1 health: at 50 the worm loses 49. Otherwise the loss is the
      // amount, but again stops at 1: a drop of 40 from 30 takes 29.
      if (w < 0) {
        lose_health(h - 1, 0, 1, self);
      } else {
        const std::int32_t n = std::max(1, h - w);
        // At 1 health nothing is left to take, and lose_health is not called at all.
        if (n < h) lose_health(h - n, 0, 1, self);
      }
      return true;
    }
    case kFidgetOff: fidget_off = 1; return true;
    case kFidgetOn: fidget_off = 0; return true;
    case kPoisonTick: poison_at_turn_change(self); return true;
    case kDoom: doom = 1; return true;
    case kDoomSecond: doom = 2; return true;
    case kWormKilled: lose_health(record(q).health(), 1, 1, self); return true;
    case kShowDamage:
      show_damage(self);
      handles_bring_forward(q, entity_handle);
      return true;
    case kControlOn: has_control = 1; return true;
    case kControlOff:
      if (e.state == 103) enter_state(101, self);
      has_control = 0;
      return true;
    case kWormAnnounced:
      // Only this worm's own announcement is taken; one for another worm goes on to the children.
      if (word(message, 0) != team || word(message, 1) != worm) return false;
      announced = 1;
      return true;
    case kPoisoned: on_poisoned(message, self); return true;
    case kBringForward: handles_bring_forward(q, entity_handle); return true;
    case kHealthShownAgain: target_health = record(q).health() << 16; return true;
    case kLateVersionTick:
      // The flag is cleared with the charge, so one awaited placement costs one unit at most. Zero
      // and negative stocks stay as they are.
      if (awaiting_placement != 0) {
        std::int32_t& ammo = q.stock(static_cast<std::int32_t>(team)).ammo[40];
        if (ammo > 0) --ammo;
        awaiting_placement = 0;
      }
      return true;
    case kDropIdleWeapon: drop_weapon_if_idle(self); return true;
    default: return false;
  }
}

void Worm::drop_weapon_if_idle(ObjectRef self) {
  if (weapon == 0) return;
  const std::int32_t s = entity.state;
  // The ranges come down to states 103 to 114, 116, 117 and 138; in any other state the weapon
  // goes but the state stays.
  if (s == 103 || (s >= 104 && s <= 138 && s != 115 && !(s >= 118 && s <= 137))) enter_state(101, self);
  weapon = 0;
  weapon_ammo = 0;
  aim_mode = 0;
  // Before version 101 the repeat count outlives the weapon.
  if (logic(self.state()) >= 101) repeat_total = 0;
}

// Sets up what end_turn later undoes or measures: control, the in-play flag, the active worm and
// the start time. The shot counters go to 0 here and to -1 there.
void Worm::begin_turn(ObjectRef self) {
  MatchState& q = self.state();
  if (entity.state == 139) enter_state(101, self);
  aim_camera_at(q, entity.x, entity.y);
  handles_bring_forward(q, entity_handle);
  announced_once = 0;
  shots_fired = 0;
  shots_allowed = 0;
  has_control = 1;
  in_play = 1;
  q.set_team_active(static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm));
  self.post_board_text(1, team_colour + 17, name_of(worm_name), 1693, 0);
  if (weapon != 0) tell_weapon_settings(self);
  idle_frames = 0;
  set_cues(*this, kOne, kOne, true);
  turn_start_ms = q.frame_block.play_clock;
  if (logic(q) >= -1) {
    if (logic(q) < 259) {
      // A shift by 15 is half the size in 16.16 fixed point: a width of 1920 gives 960.0, the
      // middle of the land.
      target_x = q.land.width << 15;
      target_y = q.land.height << 15;
      target_dir = -1;
      target_image = 1;
    } else {
      target_dir = 0;
    }
  }
}

void Worm::end_turn(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  if (is_action_state(entity.state)) enter_state(101, self);
  // Must be tested before the counters become -1 below. A weapon that was not fired is dropped,
  // while a used one goes through put_weapon_away.
  if (shots_fired == 0 && repeat_total == 0) {
    drop_weapon_if_idle(self);
  } else {
    put_weapon_away(self);
  }
  shots_fired = shots_allowed = -1;
  if (entity.state == 103) enter_state(101, self);
  has_control = 0;
  if (marker_state == 1) {
    marker_x = static_cast<std::uint32_t>(entity.x);
    marker_y = static_cast<std::uint32_t>(entity.y);
    marker_state = 2;
  }
  cues[2].set_target(kOne);
  cues[3].set_target(kOne);
  cues[0].set_target(0);
  cues[1].set_target(0);
  in_play = turn_over = 0;
  q.set_team_active(static_cast<std::int32_t>(team), 0);
  const std::int32_t s = entity.state;
  const std::uint8_t level = q.land.object_collision_level;
  if (s == 120 || (s >= 123 && s <= 125)) {
    const bool dead = lv >= 487 && record(q).health() <= 0;
    // A living worm at level 4 or more keeps its state. Below that a still worm goes to 101, and a
    // moving one goes to 128 only at level 0; a dead one, counted from version 487, does so at any
    // level.
    if (!(!dead && level >= 4)) {
      if (!is_moving(entity)) {
        enter_state(101, self);
      } else if (dead || level == 0) {
        enter_state(128, self);
      }
    }
  }
  self.focus_camera(14);
  if (level == 0) rope_used = 0;
  rope_flying = 0;
  turn_end_ms = q.frame_block.play_clock;
  // Adding 999 rounds up to whole seconds: 12000 ms counts as 12, 12001 ms as 13.
  record(q).words[WormRecord::kTurnSeconds] += (turn_end_ms - turn_start_ms + 999) / 1000;
}

void Worm::on_poisoned(const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  const std::uint32_t amount = word(message, 0);
  // Before version 83 all sources share mark 1, so once poisoned the worm takes no second dose
  // until the marks are cleared.
  const std::uint32_t m = logic(q) >= 83 ? word(message, 1) : 1;
  const std::uint32_t sender = word(message, 2);
  if ((poison_sources & m) != 0 || entity.state == 134) {
    self.broadcast_to_children(message);
    return;
  }
  // Sender 0 skips the side check, and a team outside 1 to 6 is dropped without reaching the
  // children.
  if (sender != 0) {
    if (sender < 1 || sender > 6) {
      note_fidelity(q.fidelity_notes, "message POISONED from a team past the roster");
      return;
    }
    // The sides are read one team lower: the alliance word before each
    // team's own (for team 1 the team region's leading word).
    const bool allies =
        q.stock_row(static_cast<std::int32_t>(team) - 1) == q.stock_row(static_cast<std::int32_t>(sender) - 1);
    if ((allies ? q.settings.ally_collision() : q.settings.enemy_collision()) >= 3) {
      self.broadcast_to_children(message);
      return;
    }
  }
  // Doses from different sources add up, and the mark stops the same source from adding twice.
  poison += static_cast<std::int32_t>(amount);
  poison_sources |= m;
  self.context().emit(events::HealthShown{static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm),
                                          static_cast<std::int32_t>(amount), 0});
  post_to_root(self, kinds::kHealthLost, {team, worm, amount, 0}, static_cast<std::int32_t>(kRootPayloadWords * 4),
               true);
  self.post_board_text(-22, 23, name_of(worm_name), 1743, 0);
}

// Takes the poison amount but never the last health point. From version 392 poison_taken remembers
// the amount charged: at 50 health with poison 10 the first tick takes 10, a second gives max(1,
// 10 + 40 - 10) = 40 and takes nothing. If poison has grown to 15 meanwhile, only the extra 5 is
// taken. kTurnCleared resets the memory.
void Worm::poison_at_turn_change(ObjectRef self) {
  MatchState& q = self.state();
  if (entity.state == 134 || poison == 0) return;
  const std::int32_t h = record(q).health();
  const std::int32_t p = poison_taken;
  const std::int32_t n = std::max(1, p + h - poison);
  if (logic(q) >= 392) poison_taken = poison;
  if (n < h) lose_health(h - n, 0, 1, self);
}

void Worm::on_message_7(const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  const std::uint32_t t = word(message, 0);
  const std::uint32_t w = word(message, 1);
  bool cured = false;
  // Only a 2 in word 2 can cure; the scope setting then widens the cure from the named worm to its
  // team or its alliance.
  if (word(message, 2) == 2) {
    switch (q.settings.cure_scope()) {
      case 0: cured = t == team && w == worm; break;
      case 1: cured = t == team; break;
      case 2:
        // The range test comes first because t - 1 is used as a team index.
        cured = t >= 1 && t <= 6 && q.settings.team_alliance(team - 1) == q.settings.team_alliance(t - 1);
        break;
      default: break;
    }
  }
  if (!cured) {
    self.broadcast_to_children(message);
    return;
  }
  const std::int32_t lv = logic(q);
  // Has to run before poison is cleared below, as only a poisoned worm plays this. Versions 95 to
  // 133 play it in any state, later ones only in 101 or 139.
  if (poison != 0 && lv >= 95 && (lv <= 133 || entity.state == 101 || entity.state == 139)) {
    animation.clear();
    animation.queue(0x80012D, 0, q);
  }
  poison_sources = 0;
  poison = 0;
  poison_taken = 0;
}

// Turns the gathered damage into text and starts the health display moving to the true value. The
// total is cleared last, so a repeated message does nothing.
void Worm::show_damage(ObjectRef self) {
  if (damage_shown == 0) return;
  WormRecord& rec = record(self.state());
  target_health = rec.health() << 16;
  int_to_text(damage_shown, damage_text);
  health_flash = 0;
  health_ticking = 1;
  damage_shown = 0;
  rec.words[WormRecord::kTurnDamage] = 0;
}

void Worm::set_full_cues(const Message& message, ObjectRef self) {
  const std::uint32_t w = word(message, 7);
  // The weapon bound is checked before the id indexes the weapon table.
  if (word(message, 0) != team || word(message, 1) != worm || w >= kWeaponCount) return;
  if (weapon_is(&self.state().weapons[w], 4, 15)) set_cues(*this, kOne, kOne, true);
}

void Worm::on_explosion(const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const auto w1 = static_cast<std::int32_t>(word(message, 1));
  const auto w2 = static_cast<std::int32_t>(word(message, 2));
  const auto w4 = static_cast<std::int32_t>(word(message, 4));
  if (side_ignores(q, *this, word(message, 6))) return;
  if (ignores_hits(e.state)) return;
  if (message.type == kinds::kArcExplosion) {
    if (arc_reaches(q, e, w1, w2, w4)) enter_state(115, self);
    return;
  }
  const std::int32_t lv = logic(q);
  // In state 134 the hit costs no health: the damage is discarded, and sideways speed is restored
  // from version 499 or zeroed before it.
  if (e.state == 134) {
    const std::int32_t vx = e.vx;
    entity_message(self, e, message);
    e.damage = 0;
    e.vx = lv >= 499 ? vx : 0;
    return;
  }
  if (q.settings.hit_restores_fall() != 0) fall_factor = q.settings.fall_damage();
  if (lv < 217 && e.state == 111) enter_state(128, self);
  entity_message(self, e, message);
  // The damage that entity_message left on the entity is taken and cleared at once, so it cannot
  // count again with the next hit.
  std::int32_t d = e.damage;
  e.damage = 0;
  if (arc_reaches(q, e, w1, w2, w4)) enter_state(115, self);
  if (d == 0) return;
  hurt_total += d;
  // Contact halves the damage after hurt_total has taken it in full: 40 becomes 21, and 1 stays 1.
  if (e.contact != 0) d = d / 2 + 1;
  dirt_by_version(self, d, e.x, e.y, w1, w2);
  lose_health(d, 0, q.frame_block.damage_factor, self);
  if (e.contact == 0) {
    // The summed speed of both axes picks the state, with 7.0 in 16.16 as the limit for 129.
    // Facing then follows only a sideways speed above about 0.4.
    enter_state(std::abs(e.vx) + std::abs(e.vy) >= 0x70000 ? 129 : 128, self);
    if (e.vx < -26214) {
      facing = -1;
    } else if (e.vx > 26214) {
      facing = 1;
    }
  }
}

void Worm::on_push(const Message& message, ObjectRef self) {
  MatchState& q = self.state();
  Entity& e = entity;
  const std::uint32_t kind = word(message, 0);
  const auto w5 = static_cast<std::int32_t>(word(message, 5));
  if (side_ignores(q, *this, word(message, 6))) return;
  const std::int32_t lv = logic(q);
  if (e.state == 134) {
    ::pvr::sim::play_sound_at(self, e, SoundRef::effect(106), kOne, 0);
    const std::int32_t vx = e.vx;
    entity_message(self, e, message);
    e.vx = lv >= 499 ? vx : 0;
    return;
  }
  // One push per frame: later ones are dropped whole while the flag is set. The flag is set before
  // the state test, so a push that the state ignores uses up the frame too.
  if (pushed_this_frame != 0) return;
  pushed_this_frame = 1;
  if (kind == 6) batted = 1;
  if (ignores_hits(e.state)) return;
  entity_message(self, e, message);
  std::int32_t d = w5;
  // Takes the full amount, before a burst or contact reduces it.
  if (d != 0) hurt_total += d;
  if (q.settings.hit_restores_fall() != 0 && (lv < 144 || kind != 10)) fall_factor = q.settings.fall_damage();
  switch (kind) {
    case 0: case 4: case 5: case 6: case 8: fall_factor = q.settings.fall_damage(); break;
    case 1: roll_level = kOne; break;
    // Each further strike of a burst hurts less, as the amount is divided by the strike count:
    // strikes of 30 give 30, 15 and 10. The count runs until kTurnCleared.
    case 2: case 7:
      ++burst_hits;
      if (static_cast<std::int32_t>(burst_hits) <= 0) {
        note_fidelity(q.fidelity_notes, "a burst's strike count past 2^31");
        return;
      }
      d = w5 / static_cast<std::int32_t>(burst_hits);
      break;
    default: break;
  }
  const std::uint32_t frame = q.frame_block.frame;
  // At least 25 frames lie between two hurt sounds. The random draw happens only when a sound
  // plays, so changing this gap also shifts the random sequence.
  if (static_cast<std::int32_t>(frame - static_cast<std::uint32_t>(hurt_sound_frame)) >= 25) {
    const std::uint32_t r = q.draw_main_random();
    play_sound_at(self, speech(team, static_cast<std::int32_t>(38 + (r & 0xFF) % 3)), kOne, 3);
    hurt_sound_frame = static_cast<std::int32_t>(frame);
  }
  if (e.contact == 0) enter_state(kind == 1 ? 127 : kind == 9 ? 129 : 128, self);
  // Kind 10 goes on even with 0, since it works out its own loss below.
  if (d == 0 && kind != 10) return;
  if (e.contact != 0) d = d / 2 + 1;
  dirt_by_version(self, d, e.x, e.y, static_cast<std::int32_t>(word(message, 1)),
                  static_cast<std::int32_t>(word(message, 2)));
  // For kind 10 the amount is a percentage of current health: 25 at 80 health takes 20. At 1
  // health the division would give 0, so the last point is taken outright.
  if (kind == 10) {
    const std::int32_t h = record(q).health();
    if (w5 != 0 && h == 1) {
      lose_health(1, 0, 1, self);
    } else {
      lose_health(static_cast<std::int32_t>(std::int64_t{h} * w5 / 100), 0, 1, self);
    }
  } else {
    lose_health(d, 0, q.frame_block.damage_factor, self);
  }
}

void Worm::die(std::int32_t variant, ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t x = entity.x;
  const std::int32_t y = entity.y;
  explode(self, x, y + 10 * kOne, 100, 30, 0, static_cast<std::int32_t>(team));
  const auto end = std::find(worm_name.begin(), worm_name.end(), 0);
  if (end == worm_name.end()) note_fidelity(q.fidelity_notes, "a worm name without its terminating zero");
  // Longer names get a wider row of pictures, 24 units apart: up to 11 characters give three, 12
  // or more give five.
  const auto n = static_cast<std::int32_t>(end - worm_name.begin()) / 12;
  for (std::int32_t i = -n - 1; i <= n + 1; ++i) crater_picture(self, 0, x + i * 24 * kOne, y - 33 * kOne, 5);
  // Has to come before state 135, because leave_grave counts worms not in that state and reads a
  // count of 1 as this worm being its side's last.
  leave_grave(self);
  q.set_lose_control_timer(12);
  enter_state(135, self);
  if (q.settings.team_slot_flag(team - 1) == 0) {
    self.post_board_text(variant, team_colour + 17, name_of(worm_name), 1695, 0);
  }
  // Stays last, since it takes the worm out of the tree.
  remove(self);
}

void Worm::leave_grave(ObjectRef self) {
  MatchState& q = self.state();
  const std::size_t teams = std::min<std::size_t>(q.settings.team_count(), 6);
  const std::uint8_t side = q.settings.team_alliance(team - 1);
  std::int32_t living = 0;
  for (std::size_t t = 0; t < teams; ++t) {
    if (q.settings.team_alliance(t) != side) continue;
    const std::int32_t count = std::clamp(q.settings.team_worm_count(t), 0, 8);
    for (std::int32_t w = 1; w <= count; ++w) {
      if (q.worm(static_cast<std::int32_t>(t + 1), w).state() != 135) ++living;
    }
  }
  const Manager& manager = std::get<Manager>(self.tree().at(self.tree().root_id()).body);
  // last_worm_crate stands last in the test because it makes the crate itself. When it returns
  // false, the gravestone is placed as usual.
  if (living == 1 && manager.round_end_told == 0 && !match_over(q) && q.settings.last_worm_crate() != 0 &&
      last_worm_crate(self)) {
    return;
  }
  place_gravestone(self, static_cast<std::int32_t>(team), entity.x, entity.y, facing);
}

// Fills a crate with the team's stock of selected weapons and returns false, with nothing posted
// or made, when none qualifies.
bool Worm::last_worm_crate(ObjectRef self) {
  MatchState& q = self.state();
  const std::int32_t lv = logic(q);
  CrateSpec crate;
  crate.reserved_0 = static_cast<std::int32_t>(team);
  crate.x = entity.x;
  crate.y = entity.y;
  crate.kind = kSeveralWeaponsCrate;
  bool any = false;
  const std::int32_t own_row = q.stock_row(static_cast<std::int32_t>(team));
  const auto rows = static_cast<std::int32_t>(std::min<std::uint8_t>(q.settings.byte(91), 6));
  for (std::int32_t w = 1; w <= 70; ++w) {
    // Ids 1 to 61 are taken only when they are super weapons; 62 to 70 are always considered.
    if (!is_super_weapon(w, q.weapon59_super != 0) && w <= 61) continue;
    if (lv >= 94) {
      bool elsewhere = false;
      for (std::int32_t row = 0; row < rows; ++row) {
        // From version 94 a weapon goes in only if some other stock row holds a count of 0 or more
        // for it; negative counts do not qualify.
        if (row != own_row && q.teams.stocks[static_cast<std::size_t>(row)].ammo[static_cast<std::size_t>(w)] >= 0) {
          elsewhere = true;
        }
      }
      if (!elsewhere) continue;
    }
    const std::int32_t a = q.ammo(static_cast<std::int32_t>(team), w);
    crate.amounts[static_cast<std::size_t>(w)] = a;
    // Before version 55 any weapon that gets this far is enough for a crate, even with a count of
    // 0.
    if (lv < 55 || a != 0) any = true;
  }
  if (!any) return false;
  self.post_board_text(-20, 23, name_of(worm_name), 1736, 0);
  make_crate(self, crate, kWithParachute);
  return true;
}

void Worm::remove(ObjectRef self) {
  MatchState& q = self.state();
  for (const std::uint8_t kind : {3, 4, 1, 2, 0}) {
    self.context().emit(events::LoopStop{.object = self.id(), .loop_kind = kind});
  }
  handles_release(q, entity_handle);
  record(q).busy() = 0;
  // Gives back this worm's share of the drowning count, which would otherwise stay too high.
  if (drowning_counted != 0) --q.status.drowning_worms;
  // The parent is looked up through the tree, so this must precede remove_object.
  if (logic(q) >= 93) drop_from_team_lists(self, self.tree().at(self.id()).parent, worm);
  if (q.tracking != 0) {
    // Older levels or versions clear only the first 20 pairs; the others go through the whole
    // table.
    const std::size_t n = q.settings.game_level() < 35 || logic(q) < 59 ? 20 : MatchState::kTrackedCount;
    const auto slot = static_cast<std::uint16_t>(team * 16 + worm);
    for (std::size_t i = 0; i < n; ++i) {
      // Either half of a pair may name this worm. Teams count from 1, so 0 can stand for no worm.
      if (q.tracked[i].first == slot) q.tracked[i].first = 0;
      if (q.tracked[i].second == slot) q.tracked[i].second = 0;
    }
  }
  remove_object(self, self.id());
}

}  // namespace pvr::sim
