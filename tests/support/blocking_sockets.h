/// @file blocking_sockets.h Blocking loopback sockets for the stand-in servers tests run on their own threads.
#pragma once

#include <cstdint>
#include <string_view>

namespace pvr::test {

/// A TCP socket listening on 127.0.0.1 at a port the system gave.
struct LoopbackListener {
  int fd = -1;             ///< -1 when it couldn't be opened
  std::uint16_t port = 0;  ///< the port it was given
};

/// Opens a listening socket on 127.0.0.1, port 0, with the backlog given;
/// fd is -1 (and nothing is left open) when any step fails.
LoopbackListener listen_on_loopback(int backlog);

/// Sends all of the bytes, or stops at the first failed send.
void send_all(int fd, std::string_view bytes);

}  // namespace pvr::test
