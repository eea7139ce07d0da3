/// @file nat_control.cpp Cutting the control stream into words.
#include "wormnet/nat_control.h"

#include <fmt/format.h>

namespace pvr::wormnet {

// Pairs incoming bytes into little-endian words, takes the first as the public port or a refusal,
// and queues later ones until next_connection removes them.
void NatControl::read_nat_words(utils::ByteView bytes) {
  for (const std::byte byte : bytes) {
    if (state_ == NatState::refused) return;
    const auto value = std::to_integer<std::uint8_t>(byte);
    // The half word is held in members, so it survives until the next call when a piece ends
    // mid-word.
    if (!has_pending_) {
      pending_byte_ = value;
      has_pending_ = true;
      continue;
    }
    has_pending_ = false;
    // Bytes 0x39 then 0x30 give 48 * 256 + 57 = port 12345.
    const auto word = static_cast<std::uint16_t>(value * 256 + pending_byte_);
    if (state_ == NatState::waiting) {
      if (word == 0 || word == 0xFFFF) {
        state_ = NatState::refused;
      } else {
        public_port_ = word;
        state_ = NatState::ready;
      }
    } else if (word != 0 && queue_.size() < kMaxQueued) {
      queue_.push_back(word);
    }
  }
}

std::optional<std::uint16_t> NatControl::next_connection() {
  if (queue_.empty()) return std::nullopt;
  const std::uint16_t port = queue_.front();
  queue_.pop_front();
  return port;
}

std::string host_port_text(std::string_view host, std::uint16_t port) { return fmt::format("{}:{}", host, port); }

}  // namespace pvr::wormnet
