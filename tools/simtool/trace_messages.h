/// @file trace_messages.h How the scripted traces print a message that
/// reaches the root: its kind, the name the trace gives it, its sender and
/// its first payload words.
#pragma once

#include <fmt/format.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "sim/core/message.h"

namespace pvr::tools {

inline void print_root_message(const sim::Message& message, const char* name, std::size_t words) {
  std::string text;
  for (std::size_t i = 0; i < words && i < message.payload.size(); ++i) {
    text += fmt::format(" {}", static_cast<std::int32_t>(message.payload[i]));
  }
  fmt::print("  message {} ({}) from {}:{}\n", message.type, name, message.sender, text);
}

}  // namespace pvr::tools
