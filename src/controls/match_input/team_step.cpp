/// @file team_step.cpp The team step: held keys into walking, aiming,
/// jumping, firing, weapon and settings messages, the target cursor, the
/// placements, and the cursor between steps.
#include "controls/match_input/team_step.h"

#include <algorithm>
#include <initializer_list>
#include <limits>
#include <optional>
#include <variant>

#include "sim/core/bodies/worm.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/placement.h"
#include "sim/setup/weapon_table.h"

namespace pvr::controls {
namespace {

namespace kinds = sim::kinds;

// The current weapon's traits, by their place in the team's trait words.
constexpr std::size_t kShowsFuse = 0;
constexpr std::size_t kShowsBounce = 1;
constexpr std::size_t kAimsAtPoint = 2;
constexpr std::size_t kAimsWithDirection = 3;
constexpr std::size_t kAimsAtTarget = 5;
constexpr std::size_t kUsesCursor = 6;

constexpr std::int32_t kPlacing = 100;
constexpr std::int32_t kAwayWeapon = 57;
constexpr std::int32_t kPlacementWeapon = 40;
constexpr std::int32_t kLastKeyWeapon = 66;

// The index is used unchecked, so callers pass one of the constants above. A nonzero word of any
// value counts as set.
bool trait(const sim::Team& team, std::size_t index) { return team.traits[index] != 0; }
bool girder(std::int32_t weapon) { return weapon == 34 || weapon == 36; }

/// The team's current worm: its record and, when it has a live object, its
/// body.
struct CurrentWorm {
  const sim::WormRecord* record = nullptr;
  const sim::Worm* body = nullptr;
  sim::ObjectId id = 0;
};

// Team numbers run from 1 to 6 and worm numbers from 1 to 8. Outside those ranges the result stays
// empty, so callers test the record before reading a state. The body can be null beside a valid
// record, when the object is not in the tree, is marked dead or holds another kind of body.
CurrentWorm current_worm(const sim::MatchState& state, const sim::Team& team) {
  CurrentWorm worm;
  if (team.team < 1 || team.team > 6 || team.worm < 1 || team.worm > 8) return worm;
  worm.record = &state.team(team.team).worms[static_cast<std::size_t>(team.worm - 1)];
  worm.id = state.worm_object(team.team, team.worm);
  if (const sim::ObjectTree::Node* node = state.objects.find(worm.id); node != nullptr && node->dead == 0) {
    worm.body = std::get_if<sim::Worm>(&node->body);
  }
  return worm;
}

void send(InputContext& context, sim::MessageKind kind, std::initializer_list<std::int32_t> words) {
  sim::InputMessage& message = context.messages.emplace_back();
  message.kind = kind;
  for (const std::int32_t word : words) message.words.push_back(static_cast<std::uint32_t>(word));
  // The length counts bytes, not words: three words give 12.
  message.length = static_cast<std::int32_t>(4 * message.words.size());
}

void send_team(InputContext& context, sim::MessageKind kind, const sim::Team& team) { send(context, kind, {team.team}); }

/// Whole pixels, x in the low 16 bits and y in the high 16 bits.
std::int32_t packed_point(const CursorPoint& point) {
  // The mask keeps the sign bits of a negative x out of the y half. With x at -1 pixel and y at 5
  // pixels, the halves are 0xFFFF and 0x00050000, and the result is 0x0005FFFF.
  const std::uint32_t x = static_cast<std::uint32_t>(point.x >> 16) & 0xFFFFu;
  const std::uint32_t y = static_cast<std::uint32_t>(point.y >> 16) << 16;
  return static_cast<std::int32_t>(x | y);
}

/// In worm states 120 and 123 to 125 (and, for the held keys, while the
/// worm's alternative fire is set) fire and jump trade actions. The state
/// keeps no alternative-fire flag, so only the states count.
bool trades_roles(std::int32_t state) { return state == 120 || (state >= 123 && state <= 125); }
// The two role functions must trade together. If only one changed, the same key would answer to
// both roles in states 120 and 123 to 125.
Action fire_role(std::int32_t state) { return trades_roles(state) ? Action::jump : Action::fire; }
Action jump_role(std::int32_t state) { return trades_roles(state) ? Action::fire : Action::jump; }

// The sum is formed in 64 bits and then held to the 32-bit range, so a cursor pushed past either
// end stops there instead of jumping to the opposite side.
std::int32_t saturating_add(std::int32_t a, std::int64_t b) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(std::int64_t{a} + b, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

// Keeps the low 32 bits, so overflow wraps around: 32768 * 65536 is 2^31 and comes back as -2^31.
std::int32_t wrapped(std::int64_t value) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(value)); }

/// The pointer's motion, taken, and sped up by the tertiary button and the
/// fast modifier.
struct CursorMotion {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t buttons = 0;
};

CursorMotion take_cursor_motion(InputContext& context) {
  // The reading is copied before the keys' pointer motion is taken, and the taken value is dropped
  // because the reading already holds the motion used here.
  const PointerButtons::Reading reading = context.buttons.read(context.keys);
  static_cast<void>(context.keys.take_pointer_motion());
  CursorMotion motion{reading.dx, reading.dy, reading.buttons};
  if ((reading.buttons & 4u) != 0) {
    motion.dx = wrapped(std::int64_t{motion.dx} * 4);
    motion.dy = wrapped(std::int64_t{motion.dy} * 4);
  }
  // The two speed-ups multiply. With button bit 2 and the modifier both held, 3 pixels become 12
  // and then 48.
  if (context.active(Action::cursor_fast, PressTag::held)) {
    motion.dx = wrapped(std::int64_t{motion.dx} * 4);
    motion.dy = wrapped(std::int64_t{motion.dy} * 4);
  }
  return motion;
}

void move_cursor(CursorPoint& cursor, const CursorMotion& motion) {
  // Motion comes in whole pixels while the cursor has 16 fraction bits, so 3 pixels add 196608.
  cursor.x = saturating_add(cursor.x, std::int64_t{motion.dx} * 65536);
  cursor.y = saturating_add(cursor.y, std::int64_t{motion.dy} * 65536);
}

/// The cursor's y limits: at most a few pixels above the water, at least
/// the map's top (a bordered map) or 256 pixels above it.
void limit_cursor_y(CursorPoint& cursor, const InputRules& rules, std::int32_t above_water) {
  // y grows downward, so the water limit is a maximum: water level 600 with a margin of 2 stops
  // the cursor at pixel 598. The top limit is applied second and wins if the two ever cross.
  cursor.y = std::min(cursor.y, wrapped(std::int64_t{wrapped(std::int64_t{rules.water_level} - above_water)} * 65536));
  cursor.y = std::max(cursor.y, rules.bounded ? 0 : -0x1000000);
}

/// The wide x limits: 4 pixels beyond either land bound.
void limit_cursor_x_wide(CursorPoint& cursor, const InputRules& rules) {
  // The bounds already carry 16 fraction bits, and 0x40000 is 4 pixels. The right side stops one
  // unit short of 4 pixels, so a bound at pixel 1920 lets the cursor reach pixel 1923 but not
  // 1924.
  cursor.x = std::max(cursor.x, wrapped(std::int64_t{rules.left_bound} - 0x40000));
  cursor.x = std::min(cursor.x, wrapped(std::int64_t{rules.right_bound} + 0x3FFFF));
}

void clamp_into_area(InputContext& context, const sim::Team& team, CursorPoint& cursor) {
  sim::Spot spot{cursor.x, cursor.y};
  // The clamp works on a local spot. When it fails, the cursor keeps its old position and only a
  // notice is added.
  if (!sim::clamp_cursor(context.state, {team.team, team.weapon, team.target_image, team.worm}, spot)) {
    context.notices.add(notice::kGirderWithoutImage);
    return;
  }
  cursor = {spot.x, spot.y};
}

/// The team's stock row, none outside the six rows.
const sim::WeaponStock* stock_of(const sim::MatchState& state, std::int32_t team) {
  const std::int32_t row = state.stock_row(team);
  if (row < 0 || row >= static_cast<std::int32_t>(state.teams.stocks.size())) return nullptr;
  return &state.teams.stocks[static_cast<std::size_t>(row)];
}

// A team without a stock row counts as having no ammo, and its ammo is not asked for. Callers
// compare with 0 only, so a negative count also passes as usable.
std::int32_t usable_ammo(const sim::MatchState& state, std::int32_t team, std::int32_t weapon) {
  return stock_of(state, team) == nullptr ? 0 : state.ammo(team, weapon);
}

std::int32_t weapon_group(const sim::MatchState& state, std::int32_t weapon) {
  return state.weapons[static_cast<std::size_t>(weapon)].words[sim::setup::weapon_word::panel_row];
}

Action action_at(std::int32_t id) { return static_cast<Action>(id); }

// A group key steps through the group's stocked weapons in number order and wraps. If weapons 3, 7
// and 9 qualify, holding 7 selects 9 and holding 9 selects 3. Holding a weapon of another group,
// or one out of stock, selects 3, because the current weapon is noticed only if it passes the same
// filter. A group with nothing in stock sends nothing.
void group_keys(InputContext& context, const sim::Team& team) {
  for (std::int32_t g = 0; g <= 12; ++g) {
    // This relies on the 13 group actions having consecutive numbers from weapon_group_0 on.
    if (!context.active(action_at(static_cast<std::int32_t>(Action::weapon_group_0) + g), PressTag::pressed)) continue;
    std::optional<std::int32_t> first;
    std::optional<std::int32_t> next;
    bool after_current = false;
    for (std::int32_t w = 1; w <= kLastKeyWeapon; ++w) {
      if (usable_ammo(context.state, team.team, w) == 0 || weapon_group(context.state, w) != g) continue;
      if (!first) first = w;
      if (after_current && !next) next = w;
      // This must come after the test for the next weapon, or the current weapon would be taken as
      // its own successor.
      if (w == team.weapon) after_current = true;
    }
    const std::optional<std::int32_t> choice = next ? next : first;
    if (choice) select_weapon(context, team, *choice);
  }
}

void setting_keys(InputContext& context, const sim::Team& team, const CurrentWorm& worm) {
  const bool wide = context.rules.wide_settings;
  const bool deep = context.rules.settings_level >= 27;
  if (trait(team, kShowsFuse)) {
    // Setting v answers to action 12 + v, so the plain range 0 to 4 uses actions 12 to 16. Wide
    // settings extend it to 8 (action 20), and from settings level 27 they also add -1 on action
    // 11.
    const std::int32_t first = wide && deep ? -1 : 0;
    const std::int32_t end = wide ? 9 : 5;
    for (std::int32_t v = first; v < end; ++v) {
      if (context.active(action_at(12 + v), PressTag::pressed)) send(context, kinds::kWeaponKey47, {team.team, team.worm, v});
    }
    if (context.active(Action::weapon_setting_next, PressTag::pressed) && worm.body != nullptr) {
      // The stored value 255 stands for -1 here. The next key then steps up and wraps: in the
      // plain range 3 gives 4, and 4 gives 0. A stored value outside the range also restarts at
      // the first setting.
      const std::int32_t c = worm.body->fuse_setting == 255 ? -1 : static_cast<std::int32_t>(worm.body->fuse_setting);
      const std::int32_t v = first <= c && c < end - 1 ? c + 1 : first;
      send(context, kinds::kWeaponKey47, {team.team, team.worm, v});
    }
  } else if (trait(team, kAimsAtTarget)) {
    // This setting counts from 1 and its end is included, unlike the fuse range above. Action 12
    // therefore means 1 here but 0 for a fuse, and setting 10 sits on action 21.
    const std::int32_t end = wide && deep ? 10 : (wide ? 9 : 5);
    for (std::int32_t v = 1; v <= end; ++v) {
      if (context.active(action_at(11 + v), PressTag::pressed)) send(context, kinds::kWeaponKey48, {team.team, team.worm, v});
    }
    if (context.active(Action::weapon_setting_next, PressTag::pressed) && worm.body != nullptr) {
      const auto c = static_cast<std::int32_t>(worm.body->herd_setting);
      const std::int32_t v = 1 <= c && c < end ? c + 1 : 1;
      send(context, kinds::kWeaponKey48, {team.team, team.worm, v});
    }
  }
  if (trait(team, kShowsBounce)) {
    // At most one bounce message goes out, with low before high before toggle. Only the toggle
    // needs the worm's body, because it must know the present setting to reverse it.
    if (context.active(Action::bounce_low, PressTag::pressed)) {
      send(context, kinds::kWeaponKey49, {team.team, team.worm, 0});
    } else if (context.active(Action::bounce_high, PressTag::pressed)) {
      send(context, kinds::kWeaponKey49, {team.team, team.worm, 1});
    } else if (context.active(Action::bounce_toggle, PressTag::pressed) && worm.body != nullptr) {
      send(context, kinds::kWeaponKey49, {team.team, team.worm, worm.body->bounce_setting == 0 ? 1 : 0});
    }
  }
}

}  // namespace

void select_weapon(InputContext& context, const sim::Team& team, std::int32_t weapon) {
  send(context, kinds::kSelectWeapon, {team.team, team.worm, weapon, 1});
}

void team_step(InputContext& context, const sim::Team& team, TeamKeys& keys) {
  const InputRules& rules = context.rules;
  if (!rules.keys_on || team.player != context.viewer || rules.replay_running || team.in_turn == 0) return;
  // Held keys run before the test for the end of the turn, so shots still out can be set off or
  // steered after the turn is over.
  if (team.shots_out != 0) held_keys(context, team, keys);
  if (team.turn_over != 0) {
    context.panel.team_panel(context, team, keys);
    return;
  }
  // While flights are under way, only the first part of move_and_fire may run, and only from logic
  // 487 on. The cursor, the away placement and the weapon keys are skipped.
  if (team.flights != 0) {
    if (rules.logic >= 487) move_and_fire(context, team, keys, true);
    context.panel.team_panel(context, team, keys);
    return;
  }
  away_placement(context, team, keys);
  context.panel.team_panel(context, team, keys);
  cursor_step(context, team, keys);
  // The cursor step has its own claim tests and runs before this one. From here on, the keys
  // belong to the worm only while its claim is on top.
  if (!on_top(context.claims.worm_claims, keys.worm_claim)) return;
  const CurrentWorm worm = current_worm(context.state, team);
  if (worm.record == nullptr || worm.record->state() == kPlacing) return;
  if (team.may_select != 0) weapon_keys(context, team);
  move_and_fire(context, team, keys, false);
}

void held_keys(InputContext& context, const sim::Team& team, TeamKeys& keys) {
  if (!on_top(context.claims.worm_claims, keys.worm_claim)) return;
  const CurrentWorm worm = current_worm(context.state, team);
  if (worm.body == nullptr) {
    if (!context.rules.held_keys_rule || context.rules.logic >= 487) context.notices.add(notice::kHeldKeysWithoutWorm);
    return;
  }
  const Action role = fire_role(worm.body->entity.state);
  if (team.counter_82 != 0) {
    // While counter_82 is set, the latch is dropped once its key no longer reads as taken, so a
    // later press starts afresh.
    if (keys.fire_latched && !context.active(keys.latched_action, PressTag::taken)) keys.fire_latched = false;
    // The key is queried into a local first, so the query runs even when answer_due alone would
    // send the message.
    const bool pressed = context.active(role, PressTag::pressed);
    if (pressed || keys.answer_due) send_team(context, kinds::kDetonate, team);
  }
  // The due answer is spent here whether or not a message was sent. The early returns above leave
  // it standing for a later step.
  keys.answer_due = false;
  if (team.flights != 0) {
    if (context.active(Action::walk_left, PressTag::held)) send_team(context, kinds::kSteerLeft, team);
    if (context.active(Action::walk_right, PressTag::held)) send_team(context, kinds::kSteerRight, team);
  }
}

void away_placement(InputContext& context, const sim::Team& team, TeamKeys&) {
  if (!context.away || team.may_select == 0 || team.ammo_due != 0 || team.counter_82 != 0) return;
  const CurrentWorm worm = current_worm(context.state, team);
  if (worm.record == nullptr || worm.record->busy() != 0) return;
  const sim::WeaponStock* stock = stock_of(context.state, team.team);
  if (stock == nullptr) return;
  const auto away = static_cast<std::size_t>(kAwayWeapon);
  // A remaining delay normally bars the weapon. It is overlooked only when delay_rule is on and
  // the logic version is below 484.
  if (stock->delay[away] != 0 && (!context.rules.delay_rule || context.rules.logic >= 484)) return;
  if (stock->ammo[away] == 0) return;
  const auto take_away_weapon = [&] {
    // The selection must be queued before the fire message, so that the weapon is already chosen
    // when the fire message is handled.
    select_weapon(context, team, kAwayWeapon);
    send_team(context, kinds::kKeyFire, team);
  };
  switch (worm.record->state()) {
    case kPlacing: context.notices.add(notice::kAwayWormPlaced); return;
    case 101: case 102: case 103: case 139: take_away_weapon(); return;
    // In these states the worm gets only the action message this step, without any weapon
    // selection, unless jump_out_rule lets the weapon be taken directly.
    case 120: case 123: case 124: case 125:
      if (!context.rules.jump_out_rule) {
        send_team(context, kinds::kKeyAction, team);
      } else {
        take_away_weapon();
      }
      return;
    default: return;
  }
}

void cursor_step(InputContext& context, const sim::Team& team, TeamKeys& keys) {
  const InputRules& rules = context.rules;
  const CurrentWorm worm = current_worm(context.state, team);
  if (worm.record == nullptr || worm.record->busy() != 0) return;
  if (!on_top(context.claims.cursor_claims, keys.cursor_claim)) return;
  if (!keys.cursor_shown) {
    if (team.may_select != 0 && team.weapon != 0 && (trait(team, kAimsAtPoint) || trait(team, kAimsWithDirection))) {
      // A click asks the simulation to show the weapon's cursor.
      if ((context.buttons.read(context.keys).buttons & 1u) != 0) {
        // Mask 3 covers button bits 0 and 1. Bit 2, which speeds up the cursor, is left alone.
        context.buttons.consume(context.keys, 3);
        static_cast<void>(context.keys.take_pointer_motion());
        select_weapon(context, team, team.weapon);
      }
    }
    return;
  }
  if (keys.worm_claim == -1 || keys.pointer_claim == -1) return;
  if (worm.body == nullptr) {
    context.notices.add(notice::kCursorWithoutWorm);
    return;
  }
  // Shape 0 is offered only when both of the worm's placement counters are
  // above 0; the state keeps no such counters, so it never is.
  const bool long_ok = false;
  CursorPoint& cursor = context.cursor.cursor;
  if (on_top(context.claims.worm_claims, keys.worm_claim)) {
    // An already placed worm confirms its target at the cursor's present position, without reading
    // new motion. The target is queued ahead of the fire message that uses it.
    if (keys.placed_flag && worm.record->state() == kPlacing) {
      send(context, kinds::kTakeTarget, {team.team, team.worm, packed_point(cursor), 1, 1});
      send_team(context, kinds::kKeyFire, team);
      return;
    }
    bool turned = false;
    if (trait(team, kAimsWithDirection)) {
      if (context.active(Action::direction_left, PressTag::pressed)) {
        send(context, kinds::kToggle, {team.team, -1});
        turned = true;
      } else if (context.active(Action::direction_right, PressTag::pressed)) {
        send(context, kinds::kToggle, {team.team, 1});
        turned = true;
      }
    }
    // A direction key in the same step keeps the shape keys from being read. Shapes wrap between
    // the lowest and 18: previous from 1 gives 18, and next from 18 gives 1.
    if (!turned && girder(team.weapon)) {
      const std::int32_t lowest = long_ok ? 0 : 1;
      std::int32_t s = team.target_image;
      if (context.active(Action::shape_previous, PressTag::repeating)) {
        s = s - 1 < lowest ? 18 : s - 1;
        send(context, kinds::kChooseTargetImage, {team.team, s});
      }
      if (context.active(Action::shape_next, PressTag::repeating)) {
        s = s + 1 > 18 ? lowest : s + 1;
        send(context, kinds::kChooseTargetImage, {team.team, s});
      }
    }
  }
  // Motion is taken before the pointer claim is tested, so movement made while another claim is on
  // top is not kept for the cursor.
  const CursorMotion motion = take_cursor_motion(context);
  if (!on_top(context.claims.pointer_claims, keys.pointer_claim)) return;
  context.buttons.consume(context.keys, 3);
  // Without a click the cursor moves and is reported. With one, the motion of this step is dropped
  // and the target is the position already reached.
  if ((motion.buttons & 1u) == 0) {
    move_cursor(cursor, motion);
    if (rules.logic >= 31) {
      limit_cursor_x_wide(cursor, rules);
    } else {
      cursor.x = std::max(cursor.x, rules.left_bound);
      // Before logic 31 the cursor stops 8 pixels short of the right bound, and 24 pixels above
      // the water instead of 2.
      cursor.x = std::min(cursor.x, wrapped(std::int64_t{rules.right_bound} - 0x80000));
    }
    limit_cursor_y(cursor, rules, rules.logic >= 31 ? 2 : 24);
    clamp_into_area(context, team, cursor);
    // Comparing with the last sent position matters because between_steps moves the cursor without
    // sending. A pointer at rest still reports such a move once.
    if (motion.dx == 0 && motion.dy == 0 && cursor == context.cursor.sent) return;
    context.cursor.sent = cursor;
    send(context, kinds::kPlaceCursor, {team.team, cursor.x >> 16, cursor.y >> 16});
    return;
  }
  if (girder(team.weapon) && rules.logic < -1) {
    context.notices.add(notice::kGirderBeforeMinusOne);
    return;
  }
  if (team.weapon == kPlacementWeapon) {
    context.placements.push_back({worm.id, cursor.x, cursor.y});
    // The search may pull the cursor to a nearby spot, which then goes into the target message. If
    // none is found, logic below 2 gives up, while later logic sends the cursor's own position.
    const std::optional<sim::Spot> spot = sim::nearest_spot_on_copy(context.state, {worm.id, cursor.x, cursor.y});
    if (spot) {
      cursor = {spot->x, spot->y};
    } else if (rules.logic < 2) {
      context.notices.add(notice::kPlacementRefused);
      return;
    }
  }
  send(context, kinds::kTakeTarget, {team.team, team.worm, packed_point(cursor), team.toggle, team.target_image});
  if (trait(team, kUsesCursor)) {
    const std::int32_t s = worm.body->entity.state;
    // State 115 sends the action message only under the rule and from logic 385 on; otherwise it
    // sends nothing further.
    if (s == 115 && rules.jump_after_place_rule && rules.logic >= 385) {
      send_team(context, kinds::kKeyAction, team);
    } else if (s == 103 || s == kPlacing || trades_roles(s)) {
      send_team(context, kinds::kKeyFire, team);
    }
  }
}

void weapon_keys(InputContext& context, const sim::Team& team) {
  const CurrentWorm worm = current_worm(context.state, team);
  if (team.ammo_due != 0 || team.counter_82 != 0 || (worm.record != nullptr && worm.record->busy() != 0)) return;
  // A group key only queues its message, so setting_keys still works by the traits of the weapon
  // held before it.
  group_keys(context, team);
  setting_keys(context, team, worm);
}

void move_and_fire(InputContext& context, const sim::Team& team, TeamKeys& keys, bool only_first) {
  const InputRules& rules = context.rules;
  const CurrentWorm worm = current_worm(context.state, team);
  if (worm.record == nullptr) return;
  const std::int32_t s = worm.record->state();
  const bool busy = worm.record->busy() != 0;
  if (rules.logic >= -1 && context.active(Action::position_lock, PressTag::pressed)) {
    send_team(context, kinds::kMarkerAsked, team);
  }
  // With the cursor shown, logic below 483 stops before the next-worm key. Later logic still
  // allows that key and stops at the test below it.
  if (keys.cursor_shown && rules.logic < 483) return;
  if (rules.worm_select_on && !busy && context.active(Action::next_worm, PressTag::pressed)) {
    send_team(context, kinds::kNextWorm, team);
  }
  if (only_first || keys.cursor_shown) return;
  const bool up = context.active(Action::aim_up, PressTag::held);
  const bool down = context.active(Action::aim_down, PressTag::held);
  const bool left = context.active(Action::walk_left, PressTag::held);
  const bool right = context.active(Action::walk_right, PressTag::held);
  // The aim lock lets walking win over aiming. In state 102 with up and right held, the first step
  // sets the lock to 2 and sends neither; the next finds it at 1 and sends only right. Letting go
  // of the aim keys in this state clears it.
  if (s == 102) {
    if (rules.aim_lock_rule > 0) {
      if (up || down || context.active(Action::aim_hold, PressTag::held)) {
        if (keys.aim_lock == 0) keys.aim_lock = 2;
      } else {
        keys.aim_lock = 0;
      }
    }
  } else if (s != 101 && s != 103 && s != 139) {
    keys.aim_lock = 0;
  }
  // Neither or both walking keys held means no single direction, which releases the lock and lets
  // aiming through again.
  if (left == right) keys.aim_lock = 0;
  bool moved = false;
  if (keys.aim_lock == 0) {
    if (up) send_team(context, kinds::kKeyUp, team);
    if (down) send_team(context, kinds::kKeyDown, team);
    moved = up || down;
  }
  if (keys.aim_lock == 2) {
    keys.aim_lock = 1;
  } else {
    if (left) send_team(context, kinds::kKeyLeft, team);
    if (right) send_team(context, kinds::kKeyRight, team);
    moved = moved || left || right;
  }
  if (moved && rules.logic >= 29 && context.active(Action::lock_facing, PressTag::held)) {
    send_team(context, kinds::kKeepFacing, team);
  }
  const Action fire = fire_role(s);
  // The latch ends when its key is let go, or when a change of state gives the fire role to
  // another key, even if the old key is still down. Only a busy worm in state 104 is sent the
  // release.
  if (keys.fire_latched && (keys.latched_action != fire || !context.active(keys.latched_action, PressTag::taken))) {
    if (s == 104 && busy) send_team(context, kinds::kKeyFireRelease, team);
    keys.fire_latched = false;
  }
  // With no weapon selected, the fire key works only in state 115.
  if ((team.weapon != 0 || s == 115) && context.active(fire, PressTag::pressed)) {
    send_team(context, kinds::kKeyFire, team);
    keys.fire_latched = true;
    keys.latched_action = fire;
  }
  if (context.active(Action::backflip, PressTag::pressed)) send_team(context, kinds::kKeyHighJump, team);
  if (context.active(jump_role(s), PressTag::pressed)) send_team(context, kinds::kKeyAction, team);
}

void between_steps(InputContext& context, const sim::Team& team, TeamKeys& keys) {
  PanelInput& panel = context.panel;
  // The panel is served before the turn tests below, so an open panel receives motion even when
  // the team's cursor may not move.
  if (team.team == panel.team() && panel.is_open() && panel.team_may_pick(context.state)) {
    const PointerButtons::Reading reading = context.buttons.read(context.keys);
    static_cast<void>(context.keys.take_pointer_motion());
    panel.set_motion(wrapped(std::int64_t{reading.dx} * 65536), wrapped(std::int64_t{reading.dy} * 65536));
  }
  if (team.player != context.viewer || team.in_turn == 0 || team.turn_over != 0 || team.flights != 0) return;
  const CurrentWorm worm = current_worm(context.state, team);
  if (worm.record == nullptr || worm.record->busy() != 0) return;
  if (!on_top(context.claims.cursor_claims, keys.cursor_claim) || !keys.cursor_shown ||
      !on_top(context.claims.pointer_claims, keys.pointer_claim)) {
    return;
  }
  const CursorMotion motion = take_cursor_motion(context);
  CursorPoint& cursor = context.cursor.cursor;
  move_cursor(cursor, motion);
  // The wide limits and the 2-pixel margin apply here under any logic version. The cursor step
  // applies the narrower old limits before it sends a position.
  limit_cursor_x_wide(cursor, context.rules);
  limit_cursor_y(cursor, context.rules, 2);
  // The action carries x after the limits above but before the clamp into the weapon's area.
  context.ui_actions.emplace_back(ui::TeamAction{team.team, cursor.x});
  clamp_into_area(context, team, cursor);
}

}  // namespace pvr::controls
