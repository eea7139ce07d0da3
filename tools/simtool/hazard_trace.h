/// @file hazard_trace.h pvr-simtool's hazard-trace command: a scripted round
/// on a small land made in code with a field of mines and a row of oil
/// drums. The first drum is alight from the start; its blast and fires set
/// the others off, and the worm then walks into the mines. Every frame's
/// mines, drums and fires are printed, with the explosions the root hears.
#pragma once

namespace pvr::tools {

/// Prints the trace to standard output; returns the exit code.
int run_hazard_trace();

}  // namespace pvr::tools
