/// @file standin_schemes.h The built-in schemes of the stand-in WA.exe:
/// playable rounds of usual turn and round times, health and weapons, each
/// scheme differing where its name says so.
#pragma once

#include <cstdint>
#include <vector>

#include "standin/pe_writer.h"

namespace pvr::standin {

/// The block's first bytes of built-in scheme `number` (1 to 17): 292 for
/// schemes 5 and 17, 216 for the others.
std::vector<std::uint8_t> standin_scheme_body(int number);

/// The 17 schemes as WA.exe's "SCHEMES" resources.
std::vector<PeResource> standin_scheme_resources();

}  // namespace pvr::standin
