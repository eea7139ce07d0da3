/// @file kind_traces.h pvr-simtool's strike-trace and gas-trace commands: scripted turns on a small land made in
/// code. In the strike trace the worm calls an Air Strike onto a point beside it: the carrier flies in, drops its
/// bombs and leaves. In the gas trace the worm sets down a timed charge (a Dynamite row given the timed charge's
/// launcher), which arms, leaks gas clouds that poison the worm and explodes. Every frame's worm and the objects of
/// those kinds are printed, with the messages that tell the shots, the poison and the explosions.
#pragma once

namespace pvr::tools {

/// Print the traces to standard output; each returns the exit code.
int run_strike_trace();
int run_gas_trace();

}  // namespace pvr::tools
