/// @file weapon_trace.h pvr-simtool's weapon-trace command: a scripted turn
/// on a small land made in code: the worm selects the Bazooka, aims, charges
/// and releases; the shot flies and explodes. Every frame's worm state, aim
/// and power and each shot's place are printed, with the messages that tell
/// the turn of the weapon and the explosion.
#pragma once

namespace pvr::tools {

/// Prints the trace to standard output; returns the exit code.
int run_weapon_trace();

}  // namespace pvr::tools
