/// @file waiting_connections.cpp The list of connections waiting for a place.
#include "network/waiting_connections.h"

#include <algorithm>

namespace pvr::network {

namespace {

bool counts_alone(std::uint32_t address) { return (address >> 24) == 127; }

}  // namespace

bool WaitingConnections::add(Connection connection, std::uint32_t address, std::int64_t now) {
  if (!counts_alone(address) && from_address(address) >= kMostPerAddress) return false;
  Waiting waiting{std::move(connection), address, {}, now, false};
  // A guest sends its request as soon as it is connected: it has mostly come
  // by now, and then the connection is ready before the list looks for room.
  if (!read(waiting, now)) return false;
  if (waiting_.size() >= kMost) {
    const auto unready = std::find_if(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return !w.ready; });
    if (unready == waiting_.end()) return false;
    // Destroying it closes its socket at once.
    waiting_.erase(unready);
  }
  waiting_.push_back(std::move(waiting));
  return true;
}

bool WaitingConnections::read(Waiting& waiting, std::int64_t now) {
  const ConnectionState state = waiting.connection.poll();
  const utils::Bytes got = waiting.connection.take_received();
  if (waiting.received.size() + got.size() > kMostBytes) return false;
  waiting.received.insert(waiting.received.end(), got.begin(), got.end());
  if (!waiting.ready && !got.empty()) waiting.ready = ready_(waiting.received);
  if (ended(state)) return false;
  return now - waiting.since < (waiting.ready ? kReadyWaitMs : kUnreadyWaitMs);
}

void WaitingConnections::poll(std::int64_t now) {
  std::erase_if(waiting_, [&](Waiting& waiting) { return !read(waiting, now); });
}

void WaitingConnections::offer(const std::function<bool(Waiting&)>& place) {
  for (const bool ready : {true, false}) {
    for (auto waiting = waiting_.begin(); waiting != waiting_.end();) {
      waiting = waiting->ready == ready && place(*waiting) ? waiting_.erase(waiting) : std::next(waiting);
    }
  }
}

std::size_t WaitingConnections::ready_count() const {
  return static_cast<std::size_t>(std::count_if(waiting_.begin(), waiting_.end(), [](const Waiting& w) { return w.ready; }));
}

std::size_t WaitingConnections::from_address(std::uint32_t address) const {
  return static_cast<std::size_t>(
      std::count_if(waiting_.begin(), waiting_.end(), [address](const Waiting& w) { return w.address == address; }));
}

std::uint64_t WaitingConnections::held_bytes() const {
  std::uint64_t held = 0;
  for (const Waiting& waiting : waiting_) {
    held += waiting.received.size() + waiting.connection.send_buffer_held() + waiting.connection.received_bytes();
  }
  return held;
}

}  // namespace pvr::network
