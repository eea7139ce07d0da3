/// @file round_effects.h The round-wide step of the Manager (each frame,
/// after the frame's broadcast) and the Scales of Justice.
///
/// The step runs, in order, the standings, the water rise, the weapon rain,
/// the earthquake, the message board and the flash. The earthquake's and
/// the flash's levels ease toward a target that rises and falls over the
/// effect's length; the water rises one pixel row at a time and clears the
/// land it covers. The rain's shots are projectiles, so the rain acts only
/// when the step carries the object rules.
#pragma once

#include "sim/core/message.h"

namespace pvr::sim {

/// Message 94 at the root: shares the teams' health out evenly over the
/// alliances with a living team, each alliance's share over its living
/// teams and each team's over its living worms; a worm that loses health
/// is told to the Manager as damage of the turn.
void apply_scales_of_justice(ObjectRef root);

}  // namespace pvr::sim
