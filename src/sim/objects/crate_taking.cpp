/// @file crate_taking.cpp Taking the crates an object touches: finding the
/// crate, giving its contents to the taker's team and telling the Manager.
#include <variant>

#include "sim/objects/crates.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"
#include "sim/objects/turn_rules.h"

namespace pvr::sim {

namespace {

// Positions are 16.16 fixed point, so this is 32 pixels; find_touched_crate tests with >=, so an
// object exactly 32 pixels off on either axis is out of reach.
constexpr std::int32_t kTouchReach = 32 << 16;
constexpr std::int32_t kTakeOne = 0x10000;
constexpr std::int32_t kTakeRootLength = 1032;

// WormRecord counters of crates taken.
constexpr std::size_t kWeaponCratesTaken = 6;
constexpr std::size_t kHealthCratesTaken = 8;
constexpr std::size_t kSeveralWeaponsTaken = 9;

/// |a - b| in 32 bits, as the outside game takes it: the one distance that
/// wraps (-2^31) stays negative.
std::int32_t touch_distance(std::int32_t a, std::int32_t b) {
  // Subtraction and negation both run in unsigned arithmetic so that overflow wraps instead of
  // being undefined. The one distance that stays negative is below kTouchReach and so counts as
  // near.
  const auto d = static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
  return d < 0 ? static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(d)) : d;
}

std::int32_t team_colour(const MatchState& state, std::int32_t team) {
  // Teams count from 1 and slots from 0, so team must be at least 1 here; alliance 2 gives colour
  // 19.
  return 17 + state.settings.team_slot_alliance(static_cast<std::size_t>(team - 1));
}

// Expects the taker's place from before the crate was taken. A crate of several weapons has its
// own effect; the others use the team's speech, which a nonzero crate_sound_mode replaces, from
// logic version 35 on, with two sounds that have no place on the map.
void take_sound(ObjectRef self, const Entity& at, std::int32_t kind, std::int32_t team) {
  MatchState& state = self.state();
  const auto t = static_cast<std::uint8_t>(team);
  if (kind == kSeveralWeaponsCrate) {
    play_sound_at(self, at, SoundRef::effect(21), kTakeOne, 0);
  } else if (state.settings.logic_version() >= 35 && team >= 1 && team <= 6 &&
             state.crate_sound_mode[static_cast<std::size_t>(team - 1)] != 0) {
    self.play_sound(124, 8, kTakeOne, kTakeOne);
    // The speech reference is packed by hand: team in the low byte, 7 in the next, the speech
    // marker from bit 16 up. Team 3 gives 0x0703 in the low half.
    self.play_sound(static_cast<std::uint32_t>(t) | (7u << 8) | (static_cast<std::uint32_t>(SoundRef::kSpeech) << 16),
                    8, kTakeOne, kTakeOne);
  } else {
    play_sound_at(self, at, SoundRef::speech(t, 7), kTakeOne, 0);
  }
}

}  // namespace

TouchedCrate find_touched_crate(MatchState& state, ObjectId taker, const Entity& taker_entity) {
  for (std::size_t k = 0; k < state.entities.ids.size(); ++k) {
    const ObjectId id = state.entities.ids[k];
    const Entity* e = entity_of(state, id);
    if (e == nullptr || id == taker) continue;
    if ((e->layer != 11 && e->layer != 12) || touch_distance(taker_entity.x, e->x) >= kTouchReach ||
        touch_distance(taker_entity.y, e->y) >= kTouchReach) {
      continue;
    }
    // An object in a crate layer that is no crate is noted and passed over, so a real crate later
    // in the list can still be found.
    Crate* crate = std::get_if<Crate>(&state.objects.at(id).body);
    if (crate == nullptr) {
      note_fidelity(state.fidelity_notes, kTouchedNoCrateNote);
      continue;
    }
    // This must come before the spec is copied into the result, because take_crate hands out what
    // the copy says. It also runs for a timed crate, which may draw from the main random generator
    // before being skipped, so the order of these two lines affects the random sequence.
    decide_crate_content(*crate, state);
    if (crate->spec.kind == kTimedCrate) continue;
    return TouchedCrate{id, crate->spec, true};
  }
  return {};
}

std::int32_t take_crate(ObjectRef self, const TouchedCrate& crate, const Entity& taker, std::int32_t team,
                        std::int32_t worm, bool* took_69) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  const CrateSpec& spec = crate.spec;
  // The taker's place as it was: the messages below may move it.
  const Entity at = taker;
  std::int32_t result = 0;
  switch (spec.kind) {
    case kWeaponCrate:
    case kUtilityCrate:
      add_ammo(self, team, worm, spec.count, spec.weapon);
      post_pickup_line(self, team, spec.weapon, spec.count, false);
      if (spec.weapon == 69 && took_69 != nullptr) *took_69 = true;
      result = 1;
      break;
    case kHealthCrate: {
      WormRecord& record = state.worm(team, worm);
      // From logic version 31 on, a worm with less health than its damage this turn gains nothing:
      // health 20 with damage 30 stays 20. The crate is still used up and the result is still 2.
      if (lv < 31 || record.health() >= record.damage_this_turn()) {
        record.health() += spec.health;
        BoardLineRecord line;
        line.words[5] = 3;
        line.words[8] = static_cast<std::uint32_t>(spec.health);
        self.post_board_line(team_colour(state, team), 0, line);
      }
      result = 2;
      break;
    }
    case kSeveralWeaponsCrate:
      for (std::int32_t i = 0; i <= 70; ++i) {
        // A negative amount passes the zero test and reaches add_ammo, which turns it into
        // unlimited ammo.
        const std::int32_t a = spec.amounts[static_cast<std::size_t>(i)];
        if (a == 0) continue;
        add_ammo(self, team, worm, a, i);
        // The weapon is then emptied in the stock that reserved_0 names; weapons with a zero
        // amount leave that stock alone.
        state.stock(spec.reserved_0).ammo[static_cast<std::size_t>(i)] = 0;
        post_pickup_line(self, team, i, a, lv >= 94 && a < 0);
        if (i == 69 && took_69 != nullptr) *took_69 = true;
      }
      result = 5;
      break;
    default:
      break;
  }
  // Every kind gets here, even one with result 0. The crate object goes now, while the code below
  // keeps reading spec, which belongs to the caller's copy and not to the removed object.
  finish_crate(self, crate.id);
  take_sound(self, at, spec.kind, team);
  self.context().emit(events::TouchShown{team, worm, result});
  const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  turn_rules::send_to_root(self, kinds::kCure, {u(team), u(worm), u(result)}, kTakeRootLength,
                           turn_rules::Payload::WordsAndReply);
  WormRecord& record = state.worm(team, worm);
  // At most one counter rises, since the result holds a single value; result 0 raises none.
  if (result == 1) ++record.words[kWeaponCratesTaken];
  if (result == 2) ++record.words[kHealthCratesTaken];
  if (result == 5) ++record.words[kSeveralWeaponsTaken];
  turn_rules::send_to_root(self, kinds::kTurnBonus, {u(spec.mark), u(spec.reserved_4)}, kTakeRootLength,
                           turn_rules::Payload::WordsAndReply);
  return result;
}

std::int32_t take_touched_crate(ObjectRef self, const Entity& taker, std::int32_t team, std::int32_t worm,
                                bool* took_69) {
  const TouchedCrate crate = find_touched_crate(self.state(), self.id(), taker);
  if (!crate.found) return 0;
  return take_crate(self, crate, taker, team, worm, took_69);
}

void add_ammo(ObjectRef self, std::int32_t team, std::int32_t worm, std::int32_t count, std::int32_t weapon) {
  MatchState& state = self.state();
  WeaponStock& stock = state.stock(team);
  const auto i = static_cast<std::size_t>(weapon);
  // With byte 269 set, weapons from 67 up add no ammo for an inactive team, or while worms are
  // being placed from logic version 484 on. The early return applies even when the delay is still
  // running and no message goes out.
  if (state.settings.byte(269) != 0 && weapon >= 67 &&
      (state.team(team).active == 0 || (state.placing_worms() && state.settings.logic_version() >= 484))) {
    if (stock.delay.at(i) == 0) {
      const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
      turn_rules::send_to_root(self, kinds::kUtilityEffect, {u(team), u(worm), u(weapon)}, kTakeRootLength);
    }
    return;
  }
  std::int32_t& s = stock.ammo.at(i);
  // Negative ammo means unlimited and is never changed by a crate: -1 plus 2 stays -1, while 3
  // plus 2 becomes 5.
  if (s < 0) return;
  s = count < 0 ? -1 : static_cast<std::int32_t>(static_cast<std::uint32_t>(s) + static_cast<std::uint32_t>(count));
}

void post_pickup_line(ObjectRef self, std::int32_t team, std::int32_t weapon, std::int32_t count, bool unlimited) {
  const MatchState& state = self.state();
  state.team(team);  // the bound check of the team number
  const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
  // The last word is the inverse of unlimited: 0 for unlimited, 1 for a counted amount. The
  // single-weapon case in take_crate passes false, so it sends 1 whatever the count's sign.
  turn_rules::send_to_root(self, kinds::kBoardLine,
                           {u(team), 1, 0, 0, u(team_colour(state, team)), 5, u(weapon), 0, u(count), 0,
                            unlimited ? 0u : 1u},
                           kTakeRootLength);
}

std::int32_t Worm::take_touched_crate(ObjectRef self, bool* took_69) {
  return pvr::sim::take_touched_crate(self, entity, static_cast<std::int32_t>(team), static_cast<std::int32_t>(worm),
                                      took_69);
}

std::int32_t Worm::take_touched_crates(ObjectRef self) {
  if (announced == 0) return 0;
  if (take_touched_crate(self, nullptr) == 0) return 0;
  std::int32_t n = 1;
  // Before logic version 434 a call takes one crate at most. Later versions repeat the search,
  // which ends because each crate taken is removed from the map; the return value counts crates
  // and does not tell their kinds.
  if (self.state().settings.logic_version() < 434) return n;
  while (take_touched_crate(self, nullptr) != 0) ++n;
  return n;
}

}  // namespace pvr::sim
