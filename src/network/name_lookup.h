/// @file name_lookup.h This computer's host name, and host-name lookups that
/// run on a thread of their own.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace pvr::network {

namespace os {
/// Socket start-up, once per process; every later call gives the first result.
bool start_sockets();
/// The IPv4 stream addresses of a host (host byte order, in the resolver's
/// order, duplicates kept); empty for an empty text or any failure. Blocks.
std::vector<std::uint32_t> resolve_ipv4(const std::string& host);
}  // namespace os

/// This computer's host name; empty when it can't be had.
std::string host_name();

/// One lookup, started at construction on a detached thread. Copies share
/// the answer; a holder may drop its lookup while the thread still runs.
class NameLookup {
 public:
  struct Answer {
    /// Final once done reads true (acquire); untouched before.
    std::vector<std::uint32_t> addresses;
    std::atomic<bool> done{false};
  };

  explicit NameLookup(std::string host);
  /// A lookup whose answer another party fills (its addresses, then done
  /// with a release store): no thread is started.
  explicit NameLookup(std::shared_ptr<Answer> answer) : answer_(std::move(answer)) {}

  bool done() const { return answer_->done.load(std::memory_order_acquire); }
  /// The addresses found; empty until done.
  std::vector<std::uint32_t> addresses() const;
  const std::shared_ptr<Answer>& answer() const { return answer_; }

 private:
  std::shared_ptr<Answer> answer_;
};

}  // namespace pvr::network
