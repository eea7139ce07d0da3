/// @file steering_trace.h pvr-simtool's rope-trace and homing-trace
/// commands: scripted turns on a small land made in code. In the rope
/// trace the worm selects the Ninja Rope, aims up, shoots it at a ceiling,
/// swings around a pillar, climbs and lets go; in the homing trace it
/// selects the Homing Missile, takes a target high up and fires. Every
/// frame's worm state and place, the rope's length and bends, and each
/// shot's place and homing speed are printed, with the messages that tell
/// the turn of the weapon.
#pragma once

namespace pvr::tools {

/// Print the traces to standard output; each returns the exit code.
int run_rope_trace();
int run_homing_trace();

}  // namespace pvr::tools
