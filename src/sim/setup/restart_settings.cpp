/// @file restart_settings.cpp The settings summary of a carried settings block.
#include "sim/setup/restart_settings.h"

#include <cstring>
#include <memory>

#include "sim/setup/build_match.h"

namespace pvr::sim {

std::expected<MatchSettings, std::string> settings_from_block(pvr::utils::ByteView block) {
  if (block.size() < setup::kSettingsBlockSize) return std::unexpected("a settings block shorter than 56,320 bytes");
  // The block is large for the stack: it is copied to the heap.
  const auto copy = std::make_unique<setup::SettingsBlock>();
  std::memcpy(static_cast<void*>(copy.get()), block.data(), setup::kSettingsBlockSize);
  return setup::summarise_settings(*copy);
}

}  // namespace pvr::sim
