/// @file restart_settings.h The settings summary a restart of the recorded
/// frames makes from the settings block it carries.
#pragma once

#include <expected>
#include <string>

#include "sim/core/match_state.h"
#include "utils/bytes.h"

namespace pvr::sim {

/// The block is copied and summarised as set-up summarises it; a block
/// shorter than the settings block's 56,320 bytes is refused (bytes past
/// them are not read).
std::expected<MatchSettings, std::string> settings_from_block(pvr::utils::ByteView block);

}  // namespace pvr::sim
