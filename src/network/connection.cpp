/// @file connection.cpp Connecting through an address list, draining the
/// send buffer and bounded reads.
#include "network/connection.h"

#include <array>

namespace pvr::network {

// Drives one non-blocking TCP stream from its address text to its end. poll takes the lookup's
// addresses, try_next_address works through them until one connects or none is left, and
// became_open lets queued bytes drain and reading begin. A text that reads as IPv4 fills the
// address list here, so no lookup exists. Once a connection is under way its endings go through
// finish, which drops the socket and the unsent bytes but leaves received_ for take_received.
Connection::Connection(const std::string& host, std::uint16_t port) : port_(port) {
  if (const auto address = read_ipv4(host)) {
    addresses_.push_back(*address);
  } else {
    lookup_.emplace(host);
  }
}

Connection::Connection(NameLookup lookup, std::uint16_t port) : lookup_(std::move(lookup)), port_(port) {}

// release passes ownership of the handle on, so the Socket argument's destructor doesn't close it.
Connection::Connection(Socket accepted) : socket_(accepted.release()), state_(ConnectionState::open) {
  if (socket_ == os::kInvalidHandle) {
    state_ = ConnectionState::failed;
    return;
  }
  became_open();
}

Connection::Connection(Connection&& other) noexcept { take_parts(other); }

Connection& Connection::operator=(Connection&& other) noexcept {
  if (this != &other) {
    lookup_.reset();
    drop_socket();
    take_parts(other);
  }
  return *this;
}

Connection::~Connection() { drop_socket(); }

// Overwrites socket_ without closing it, so the caller must hold none by then. The state is
// copied, not reset: the source may still read open without a socket, and is fit only to be
// destroyed or assigned to.
void Connection::take_parts(Connection& other) {
  lookup_ = std::move(other.lookup_);
  other.lookup_.reset();
  addresses_ = std::move(other.addresses_);
  other.addresses_.clear();
  next_address_ = other.next_address_;
  port_ = other.port_;
  socket_ = other.socket_;
  other.socket_ = os::kInvalidHandle;
  send_buffer_ = std::move(other.send_buffer_);
  received_ = std::move(other.received_);
  other.received_.clear();
  closing_ = other.closing_;
  state_ = other.state_;
  local_ = other.local_;
}

void Connection::drop_socket() {
  if (socket_ != os::kInvalidHandle) os::close_socket(socket_);
  socket_ = os::kInvalidHandle;
}

void Connection::became_open() {
  state_ = ConnectionState::open;
  // Recorded now because the socket can't be asked once it is closed; the value outlives the
  // connection.
  local_ = os::local_name(socket_);
  os::send_without_delay(socket_);
}

void Connection::try_next_address() {
  while (next_address_ < addresses_.size()) {
    // The index moves on before the attempt, so each address is tried once. If the first of three
    // is refused at once and the second is pending, the index is 2, and a later failure resumes at
    // the third.
    const std::uint32_t address = addresses_[next_address_++];
    drop_socket();
    socket_ = os::open_socket(false);
    if (socket_ == os::kInvalidHandle) continue;
    switch (os::connect_socket(socket_, {address, port_})) {
      case IoStatus::done: became_open(); return;
      case IoStatus::would_block: state_ = ConnectionState::connecting; return;
      default: break;
    }
  }
  finish(ConnectionState::failed);
}

void Connection::finish(ConnectionState state) {
  lookup_.reset();
  drop_socket();
  send_buffer_.clear();
  state_ = state;
}

void Connection::read_available() {
  std::array<std::byte, kReadBytes> buffer;
  // The cap of 16 reads of 4096 bytes, 65536 in all, keeps a fast peer from holding up the turn.
  for (int read = 0; read < kReadsPerPoll; ++read) {
    const IoResult result = os::receive_bytes(socket_, buffer);
    switch (result.status) {
      case IoStatus::done:
        received_.insert(received_.end(), buffer.begin(), buffer.begin() + static_cast<std::ptrdiff_t>(result.bytes));
        break;
      case IoStatus::would_block: return;
      case IoStatus::closed: finish(ConnectionState::closed); return;
      case IoStatus::failed: finish(ConnectionState::failed); return;
    }
  }
}

ConnectionState Connection::poll() {
  if (state_ == ConnectionState::resolving) {
    // Resolving without a lookup means the address list was filled at construction.
    if (!lookup_) {
      try_next_address();
    } else if (lookup_->done()) {
      addresses_ = lookup_->addresses();
      next_address_ = 0;
      lookup_.reset();
      try_next_address();
    }
  }
  // Separate tests rather than else branches let a connect that completes at once send and read in
  // this same poll.
  if (state_ == ConnectionState::connecting) {
    switch (os::connect_status(socket_)) {
      case IoStatus::done: became_open(); break;
      case IoStatus::would_block: break;
      default: try_next_address(); break;
    }
  }
  if (state_ == ConnectionState::open) {
    // A partial send leaves the rest at the front: if 4000 of 10000 bytes go out, the next pass
    // offers the other 6000.
    while (!send_buffer_.empty()) {
      const IoResult result = os::send_bytes(socket_, send_buffer_.view());
      if (result.status == IoStatus::would_block) break;
      if (result.status != IoStatus::done) {
        finish(ConnectionState::failed);
        return state_;
      }
      // A peer that keeps a backlog never lets the buffer empty: what went
      // out leaves it, so that its memory follows what is still to send.
      send_buffer_.take_front(result.bytes);
    }
    if (send_buffer_.empty()) {
      if (closing_) {
        // A last read keeps what has already arrived; the finish after it sets closed even if that
        // read ended in failure.
        read_available();
        finish(ConnectionState::closed);
        return state_;
      }
    }
  }
  if (state_ == ConnectionState::open) read_available();
  return state_;
}

void Connection::send(utils::ByteView bytes) {
  if (closing_ || ended(state_)) return;
  send_buffer_.append(bytes);
}

utils::Bytes Connection::take_received() {
  utils::Bytes taken = std::move(received_);
  received_.clear();
  return taken;
}

void Connection::close() {
  if (ended(state_)) return;
  closing_ = true;
  // With nothing queued, even a pending lookup or connect is given up here. With bytes queued,
  // connecting goes on so that they can still be sent.
  if (send_buffer_.empty()) {
    if (state_ == ConnectionState::open) read_available();
    finish(ConnectionState::closed);
  }
}

std::optional<Endpoint> Connection::peer_endpoint() const {
  if (state_ != ConnectionState::open) return std::nullopt;
  return os::peer_name(socket_);
}

}  // namespace pvr::network
