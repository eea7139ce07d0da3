/// @file closing_connections.cpp The list of connections still closing.
#include "network/closing_connections.h"

#include <algorithm>
#include <utility>

namespace pvr::network {

void ClosingConnections::add(Connection connection, std::int64_t now) {
  connection.close();
  if (ended(connection.state())) return;
  // Destroying the oldest closes its socket at once.
  if (closing_.size() >= kMost) closing_.pop_front();
  closing_.push_back({std::move(connection), now + kWaitMs});
}

void ClosingConnections::poll(std::int64_t now) {
  std::erase_if(closing_, [now](Closing& closing) {
    const ConnectionState state = closing.connection.poll();
    closing.connection.take_received();
    return ended(state) || now >= closing.deadline;
  });
}

std::uint64_t ClosingConnections::held_bytes() const {
  std::uint64_t held = 0;
  for (const Closing& closing : closing_) held += closing.connection.send_buffer_held() + closing.connection.received_bytes();
  return held;
}

}  // namespace pvr::network
