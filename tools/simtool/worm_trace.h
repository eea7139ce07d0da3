/// @file worm_trace.h pvr-simtool's worm-trace command: one worm on a small land
/// made in code falls, walks, jumps, climbs a step and walks off the land's
/// end, and every frame's state, place, speed and health is printed.
#pragma once

namespace pvr::tools {

/// Prints the trace to standard output; returns the exit code.
int run_worm_trace();

}  // namespace pvr::tools
