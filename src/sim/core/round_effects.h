/// @file round_effects.h The round-wide step of the Manager (each frame,
/// after the frame's broadcast) and the Scales of Justice.
///
/// The standings and the message board step here now; the water rise, the
/// weapon rain, the earthquake, the flash and the Scales of Justice answer
/// nothing until the round-wide effects' own rules fill them.
#pragma once

#include "sim/core/message.h"

namespace pvr::sim {

/// Message 94 at the root: shares the teams' health out by alliance.
void apply_scales_of_justice(ObjectRef root);

}  // namespace pvr::sim
