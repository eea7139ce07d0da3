/// @file crate_trace.h pvr-simtool's crate-trace command: an input-free
/// round of the set-up fixture with crate drops between turns and every 250
/// frames, a crate dropped onto the first team's worm, a gravestone left on
/// the land and a crate opened; each frame in which a crate or a gravestone
/// appears, changes state, is taken or goes is printed.
#pragma once

namespace pvr::tools {

/// Prints the trace to standard output; returns the exit code.
int run_crate_trace();

}  // namespace pvr::tools
