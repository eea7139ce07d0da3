/// @file name_lookup.cpp The resolver and the lookup thread over POSIX calls.
#include "network/name_lookup.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <system_error>
#include <thread>

namespace pvr::network {

namespace os {

bool start_sockets() {
  // POSIX sockets need no start-up; the once-only shape is kept so that the
  // rest of the layer reads as on every platform.
  static const bool started = true;
  return started;
}

std::vector<std::uint32_t> resolve_ipv4(const std::string& host) {
  std::vector<std::uint32_t> addresses;
  if (host.empty() || !start_sockets()) return addresses;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* results = nullptr;
  if (getaddrinfo(host.c_str(), nullptr, &hints, &results) != 0) return addresses;
  for (const addrinfo* entry = results; entry != nullptr; entry = entry->ai_next) {
    if (entry->ai_family != AF_INET || entry->ai_addrlen < sizeof(sockaddr_in)) continue;
    sockaddr_in address{};
    std::memcpy(&address, entry->ai_addr, sizeof(address));
    addresses.push_back(ntohl(address.sin_addr.s_addr));
  }
  freeaddrinfo(results);
  return addresses;
}

}  // namespace os

std::string host_name() {
  if (!os::start_sockets()) return {};
  std::array<char, 257> buffer{};
  if (gethostname(buffer.data(), buffer.size() - 1) != 0) return {};
  buffer.back() = '\0';
  return std::string(buffer.data());
}

NameLookup::NameLookup(std::string host) : answer_(std::make_shared<Answer>()) {
  try {
    std::thread([answer = answer_, host = std::move(host)] {
      answer->addresses = os::resolve_ipv4(host);
      answer->done.store(true, std::memory_order_release);
    }).detach();
  } catch (const std::system_error&) {
    // No thread for the lookup: it ends at once with nothing found.
    answer_->done.store(true, std::memory_order_release);
  }
}

std::vector<std::uint32_t> NameLookup::addresses() const {
  if (!done()) return {};
  return answer_->addresses;
}

}  // namespace pvr::network
