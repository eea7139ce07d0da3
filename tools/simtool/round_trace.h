/// @file round_trace.h pvr-simtool's round command: an input-free round of
/// the set-up fixture plays from turn to turn by time-outs until the round
/// is over, and each frame's turn, clocks, phase and events are printed,
/// runs of frames that differ only in their clocks folded into one line.
#pragma once

#include <cstdint>

namespace pvr::tools {

struct RoundTraceOptions {
  std::int32_t teams = 2;
  std::int32_t turn_seconds = 3;
  std::int32_t round_seconds = 10;
  std::int32_t ready_seconds = 0;
  std::int32_t frames = 6000;
};

/// Prints the trace to standard output; returns the exit code (1 when the
/// round did not end within the frames).
int run_round_trace(const RoundTraceOptions& options);

}  // namespace pvr::tools
