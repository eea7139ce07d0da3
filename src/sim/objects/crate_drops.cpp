/// @file crate_drops.cpp The Manager's crate drops: one try, its crate kind
/// and place, the weighted weapons a crate may hold, and the crate shower.
#include <algorithm>
#include <span>
#include <variant>

#include "sim/core/drop_points.h"
#include "sim/objects/crates.h"
#include "sim/setup/weapon_table.h"
#include "utils/bytes.h"

namespace pvr::sim {

namespace {

constexpr std::int32_t kDropOne = 0x10000;
/// A drop point at or above this height (16.16) falls without a parachute.
constexpr std::int32_t kNoParachuteY = -0x640000;
/// The crate bag pair that holds the crate kinds.
constexpr std::int32_t kCrateKindPair = 3;

std::int32_t crate_weight_of(const MatchState& state, std::int32_t weapon) {
  // The index is used unchecked; callers in this file pass 1 to 70.
  return state.weapons[static_cast<std::size_t>(weapon)].words[setup::weapon_word::crate_weight];
}

bool sheep_weighted(const MatchState& state, std::int32_t weapon) {
  return state.crate_sheep_option != 0 && (state.settings.crate_sheep_flag() & 4) != 0 &&
         is_sheep_weapon(weapon, state.settings.logic_version());
}

}  // namespace

std::vector<PlaceEntry> crate_weapon_list(const MatchState& state, std::int32_t team, std::int32_t kind) {
  const std::int32_t lv = state.settings.logic_version();
  const bool super_sheep = state.settings.byte(243) != 0;
  std::vector<PlaceEntry> list;
  for (std::int32_t i = 1; i <= 70; ++i) {
    if (is_super_weapon(i, state.weapon59_super != 0)) continue;
    // Weapon crates draw from 1 to 61 and utility crates from 62 to 70.
    if ((kind == kWeaponCrate && i >= 62) || (kind == kUtilityCrate && i < 62)) continue;
    // Byte 243 decides which of weapons 24 and 25 can appear, so a list never holds both.
    if ((i == 24 && super_sheep) || (i == 25 && !super_sheep)) continue;
    if (!state.weapon_droppable(team, i, lv >= 406)) continue;
    // A sheep-weighted weapon gets 400 even when its table weight is 0; others need a positive
    // weight to be listed.
    if (sheep_weighted(state, i)) {
      list.push_back({i, 400});
    } else if (const std::int32_t w = crate_weight_of(state, i); w > 0) {
      list.push_back({i, w});
    }
  }
  return list;
}

std::vector<PlaceEntry> super_crate_list(const MatchState& state, std::int32_t team) {
  const std::int32_t lv = state.settings.logic_version();
  std::vector<PlaceEntry> list;
  for (std::int32_t i = 1; i <= 70; ++i) {
    if (!is_super_weapon(i, state.weapon59_super != 0)) continue;
    std::int32_t w = crate_weight_of(state, i);
    // A zero weight excludes the weapon before the sheep rule is reached, unlike in
    // crate_weapon_list.
    if (w == 0) continue;
    if (lv >= 406) {
      if (state.ammo(team, i) < 0) continue;
      const auto row = static_cast<std::size_t>(state.stock_row(team));
      // The team's flag becomes 0 or 1 and is the largest delay allowed: delay 1 passes only with
      // the flag set, and delay 2 never does.
      const std::uint32_t g = utils::get_u32(std::as_bytes(std::span(state.weapon_drop_flags)), 4 * row) != 0 ? 1 : 0;
      if (static_cast<std::uint32_t>(state.stock(team).delay[static_cast<std::size_t>(i)]) > g) continue;
      if (sheep_weighted(state, i)) {
        // Versions 406 to 489 use the fixed 400, while from 490 the table weight is multiplied by
        // four, so 150 becomes 600.
        if (lv < 490) {
          list.push_back({i, 400});
          continue;
        }
        w = static_cast<std::int32_t>(static_cast<std::uint32_t>(w) * 4u);
      }
    }
    if (w > 0) list.push_back({i, w});
  }
  return list;
}

bool choose_crate_weapon(MatchState& state, const std::vector<PlaceEntry>& list, CrateSpec& spec) {
  if (state.settings.byte(244) == 0) {
    // The random number is drawn even when the list is empty, so a failed choice still advances
    // the sequence.
    const std::uint32_t a = state.draw_main_random();
    const std::optional<std::int32_t> pick = PlaceList{list}.pick(a >> 8);
    if (!pick) return false;
    spec.weapon = *pick;
    spec.count = setup::weapon_or_none(state.weapons, *pick).words[setup::weapon_word::crate_count];
    return true;
  }
  if (list.empty()) return false;
  // In this mode no weapon is picked and no random number is drawn here; the crate carries the
  // weighted list instead, cut to what the spec can hold.
  spec.draw_mode = 1;
  const std::size_t n = std::min(list.size(), spec.list.size());
  spec.list_count = static_cast<std::int32_t>(n);
  for (std::size_t k = 0; k < n; ++k) spec.list[k] = {list[k].value, list[k].weight};
  return true;
}

// Heights grow downwards: -0x640000 is pixel -100, so a point at -100 or higher up gets no
// parachute and one at -99 does.
std::int32_t drop_style_at(std::int32_t y) { return y <= kNoParachuteY ? kWithoutParachute : kWithParachute; }

bool drop_crate(ObjectRef self, std::int32_t team, bool announce) {
  MatchState& state = self.state();
  if (team == 0) return false;
  if (state.status.crate_count >= static_cast<std::int32_t>(state.settings.crate_limit())) return false;
  // This draw comes before the later checks, so a try that fails at any of them has still used up
  // a random number.
  const std::uint32_t r = state.draw_main_random();
  if (state.bags[2 * kCrateKindPair].count == 0) return false;
  const std::int32_t k = state.bag_draw(kCrateKindPair, r >> 16).value_or(0);
  if (k == 0) return false;
  const DropPoint p = drop_point(state, true, true, kLargeDrop, DropRandom::Main);
  if (p.found == 0) return false;
  CrateSpec spec;
  spec.x = p.x;
  spec.y = p.y;
  Manager& m = self.tree().manager_at(self.tree().root_id());
  // The order of the conditions matters because the last one draws a random number only when the
  // others hold. The first super crate needs 5 earlier crates and the second needs 10, more than
  // 9000 frames must have passed since round_tag, and three zero bits then make it one chance in
  // eight.
  const bool super_crate = m.crates_dropped >= (m.super_crates_dropped + 1) * 5 && state.settings.byte(242) != 0 &&
                           state.frame_block.frame - static_cast<std::uint32_t>(m.round_tag) > 9000u &&
                           (state.draw_main_random() & 0x70000u) == 0;
  if (super_crate) {
    if (!choose_crate_weapon(state, super_crate_list(state, team), spec)) return false;
    spec.kind = kWeaponCrate;
    ++m.super_crates_dropped;
    // Storing the current frame restarts the 9000-frame wait.
    m.round_tag = static_cast<std::int32_t>(state.frame_block.frame);
  } else if (k == kHealthCrate) {
    if (m.sudden_death_turns != 0 || m.sudden_death_started != 0) return false;
    spec.kind = kHealthCrate;
    spec.health = state.settings.byte(241);
  } else if (k == kWeaponCrate || k == kUtilityCrate) {
    if (!choose_crate_weapon(state, crate_weapon_list(state, team, k), spec)) return false;
    spec.kind = k;
    // Weapon and utility crates count towards the next super crate; health crates and super crates
    // do not.
    ++m.crates_dropped;
  }
  if (announce) {
    self.post_board_random(23, spec.kind == kHealthCrate ? 1742 : spec.kind == kUtilityCrate ? 1741 : 1691);
  }
  if (spec.kind != kHealthCrate) self.play_sound(81, 8, kDropOne, kDropOne);
  make_crate(self, spec, drop_style_at(p.y));
  m.settle_mark = 1;
  state.set_lose_control_timer(12);
  return true;
}

void Manager::step_crate_shower(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  if (state.settings.logic_version() < 484) state.set_lose_control_timer(12);
  const std::int32_t delay = body.shower_delay;
  body.shower_delay -= 20;
  // The test uses the delay from before the subtraction, so 20 drops a crate now and 40 waits.
  // After the reset to 4000, the next attempt comes on the 200th step.
  if (delay > 20) return;
  body.shower_delay = 4000;
  const DropPoint p = drop_point(state, false, true, kLargeDrop, DropRandom::Main);
  if (p.found == 0) {
    // Finding no drop point ends the whole shower, not just this crate.
    body.shower_crates = 0;
    return;
  }
  const std::uint32_t r = state.draw_main_random();
  if (state.bags[4].count == 0) {
    note_fidelity(state.fidelity_notes, "a division WA.exe faults on (the crate shower's empty bag)");
    return;
  }
  const std::int32_t w = state.bag_draw(2, r >> 8).value_or(0);
  // The count falls before the range check, so a crate lost to a bad weapon still uses up one of
  // the shower's crates.
  --body.shower_crates;
  if (w < 0 || w > 70) {
    // No crate can hold a weapon past the table: the shower's crate is lost.
    note_fidelity(state.fidelity_notes, "a crate shower's weapon past the table");
    return;
  }
  CrateSpec spec;
  spec.x = p.x;
  spec.y = p.y;
  // With byte 244 set, the drawn weapon only decides the crate's kind; otherwise the crate is a
  // weapon crate holding exactly that weapon.
  if (state.settings.byte(244) != 0) {
    spec.kind = crate_kind_of(w);
    spec.draw_mode = 2;
  } else {
    spec.kind = kWeaponCrate;
    spec.weapon = w;
    spec.count = state.weapons[static_cast<std::size_t>(w)].words[setup::weapon_word::crate_count];
  }
  // Shower crates get a parachute at any height, without asking drop_style_at.
  make_crate(self, spec, kWithParachute);
}

}  // namespace pvr::sim
