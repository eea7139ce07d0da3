/// @file trace_inputs.h The input message a scripted trace adds to its frame's
/// inputs, with its payload length in bytes.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/core/input_message.h"

namespace pvr::tools {

inline void add_input(std::vector<sim::InputMessage>& inputs, std::uint32_t kind,
                      std::vector<std::uint32_t> words = {}) {
  const auto length = static_cast<std::int32_t>(4 * words.size());
  inputs.push_back(sim::InputMessage{static_cast<std::int32_t>(kind), 0, std::move(words), length});
}

}  // namespace pvr::tools
