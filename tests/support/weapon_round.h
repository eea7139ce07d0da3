/// @file weapon_round.h The worm round made ready for shots, shared by the
/// weapon tests, pvr-simtool's weapon trace and the weapon benchmark: the
/// stock weapon table, the launcher (the listener that shots live under,
/// passing every message on), the whole land open to cuts, and team 1's
/// first worm in play with control of the turn. Shots and mines take
/// collision shape 2: 4 x 4 pixels, its origin at the centre.
#pragma once

#include <cstdint>

#include "sim/core/match_state.h"
#include "sim/objects/explosions.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/setup/weapon_table.h"
#include "support/worm_round.h"

namespace pvr::sim::test {

/// The worm's, the shots', the landscape's, the mines', the drums' and the
/// fires' rules and the physics pass, without the Manager's and the teams':
/// a weapon round has no turn in play.
inline constexpr KindRules kShotRules{.worm = &Worm::handle_message,
                                      .physics_pass = &physics_pass,
                                      .projectile = &projectile_message,
                                      .landscape = &landscape_message,
                                      .arrow = &arrow_message,
                                      .gas_cloud = &gas_cloud_message,
                                      .strike = &strike_message,
                                      .dragon_ball = &dragon_ball_message,
                                      .timed_charge = &timed_charge_message,
                                      .strike_worm = &strike_worm_message,
                                      .mine = &Mine::handle_message,
                                      .oil_drum = &OilDrum::handle_message,
                                      .fire = &Fire::handle_message};

inline constexpr std::uint32_t kShotShape = 2;

inline MatchState weapon_round(const WormRoundSpec& spec = {}) {
  MatchState state = worm_round(spec);
  setup::build_weapon_table(state.weapons, setup::make_weapon_flags(spec.logic, 0, static_cast<std::int32_t>(spec.width)));
  state.border_lines = {0, 0, spec.width, spec.height};
  state.land.reach = {static_cast<std::int32_t>(spec.width) / 2 + 100, 0};
  state.frame_block.damage_factor = 1;
  LandBitmap shot_bits = blank_land(4, 4);
  for (std::uint32_t y = 0; y < 4; ++y) {
    for (std::uint32_t x = 0; x < 4; ++x) set_land_pixel(shot_bits, x, y, true);
  }
  state.land.collision_shapes[kShotShape] = ShapeMask{0, 2, 2, shot_bits};
  // Ten crater pictures to draw from.
  for (std::int32_t i = 0; i < 10; ++i) state.bags[8].values[static_cast<std::size_t>(i)] = i;
  state.bags[8].count = 10;
  Listener launcher;
  launcher.tag = BodyTag{0, kClassObjectListener};
  launcher.passes.fill(1);
  state.objects.add_child(state.objects.root_id(), launcher);
  Worm& worm = state.worm_body(1, 1);
  worm.in_play = 1;
  worm.has_control = 1;
  worm.shots_fired = 0;
  return state;
}

}  // namespace pvr::sim::test
