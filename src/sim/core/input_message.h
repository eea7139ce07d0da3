/// @file input_message.h One input of a simulation step, as the match input
/// and the engine make it, the simulation consumes it, and recordings and
/// sessions carry it.
#pragma once

#include <cstdint>
#include <vector>

#include "sim/core/message_kinds.h"

namespace pvr::sim {

struct InputMessage {
  std::int32_t kind = 0;
  std::uint32_t spare = 0;
  /// The payload as 32-bit words.
  std::vector<std::uint32_t> words;
  /// The payload's length in bytes.
  std::int32_t length = 0;
  friend bool operator==(const InputMessage&, const InputMessage&) = default;
};

}  // namespace pvr::sim
