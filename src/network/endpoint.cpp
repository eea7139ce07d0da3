/// @file endpoint.cpp Dotted IPv4 text.
#include "network/endpoint.h"

#include <fmt/format.h>

namespace pvr::network {

// Converts host-order IPv4 numbers to dotted text and back, and sorts addresses into ranges by
// comparing their high bits. read_ipv4 accepts whatever ipv4_text writes.
std::string ipv4_text(std::uint32_t address) {
  return fmt::format("{}.{}.{}.{}", address >> 24, (address >> 16) & 0xFF, (address >> 8) & 0xFF, address & 0xFF);
}

std::optional<std::uint32_t> read_ipv4(std::string_view text) {
  std::uint32_t address = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (text.empty() || text.front() != '.') return std::nullopt;
      text.remove_prefix(1);
    }
    std::size_t digits = 0;
    std::uint32_t value = 0;
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9') {
      value = value * 10 + static_cast<std::uint32_t>(text[digits] - '0');
      // Checked at each digit, so value never passes 2559 and a long run of digits can't overflow.
      if (value > 255) return std::nullopt;
      ++digits;
    }
    // The part is still at the front of text here, so front is its first digit: "0" passes, "01"
    // doesn't.
    if (digits == 0 || (digits > 1 && text.front() == '0')) return std::nullopt;
    text.remove_prefix(digits);
    address = (address << 8) | value;
  }
  if (!text.empty()) return std::nullopt;
  return address;
}

bool is_private_address(std::uint32_t address) {
  // The second test compares 12 bits: 172.16 to 172.31 give 0xAC1, while 172.32 gives 0xAC2.
  return (address >> 24) == 10 || (address >> 20) == 0xAC1 || (address >> 16) == 0xC0A8 || (address >> 16) == 0xA9FE;
}

bool is_unjoinable_address(std::uint32_t address) {
  return address == 0 || (address >> 28) == 0xE || address == 0xFFFFFFFF;
}

std::optional<std::uint32_t> first_public_address(std::span<const std::uint32_t> addresses) {
  for (const std::uint32_t address : addresses) {
    // Loopback is tested separately because is_private_address doesn't cover it.
    if (!is_private_address(address) && (address >> 24) != 127) return address;
  }
  return std::nullopt;
}

}  // namespace pvr::network
