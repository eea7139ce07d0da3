/// @file progress_wait.h Waits of the tests that end on progress: a slow or
/// loaded machine makes them longer, never makes them fail.
#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace pvr::test {

/// How long a wait goes on with no progress at all before it gives up: only
/// a hang gets there.
inline constexpr std::chrono::seconds kStallLimit{60};

/// Calls `done` until it gives true, then gives true. `progress` measures
/// how far things got (bytes moved, say; a window's picture): the calls are
/// a millisecond apart, and once it has stayed for kStallLimit the wait
/// gives false. The pause holds while things move too: a wait that watches
/// other processes would otherwise take the processor time they need.
template <typename Done, typename Progress>
bool wait_while_progress(Done done, Progress progress) {
  auto last = progress();
  auto since = std::chrono::steady_clock::now();
  while (!done()) {
    if (auto now = progress(); now != last) {
      last = now;
      since = std::chrono::steady_clock::now();
    } else if (std::chrono::steady_clock::now() - since > kStallLimit) {
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

/// A wait for one thing to happen, with nothing to measure on the way: calls
/// `done` a millisecond apart until it gives true, and gives false only
/// after kStallLimit.
template <typename Done>
bool eventually(Done done) {
  return wait_while_progress(done, [] { return 0; });
}

/// How far a simulated clock may move in one wait of run_simulated: far past
/// every deadline the code under test keeps.
inline constexpr std::int64_t kSimulatedLimitMs = 300'000;

/// A wait on a simulated clock: calls `turn` (which moves the clock and runs
/// what waits on it) until `done` gives true, then gives true, and gives
/// false once the clock, as `clock` gives it, moved kSimulatedLimitMs since
/// the wait began. The calls are a millisecond of real time apart, so that
/// the sockets and threads the turns wait on move too; the real time the
/// turns take never ends the wait: a loaded machine takes longer over the
/// same simulated seconds.
template <typename Turn, typename Done, typename Clock>
bool run_simulated(Turn turn, Done done, Clock clock) {
  const auto start = clock();
  for (;;) {
    turn();
    if (done()) return true;
    if (clock() - start > kSimulatedLimitMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

/// A wait of the code under test that ends at a time limit of its own,
/// for something another thread delivers: calls `wait` (which gives an
/// optional) again while it gives nothing and `delivered` was still false
/// before the call. Gives what the last call gave: nothing only when a wait
/// began after the delivery and still found nothing.
template <typename Wait, typename Delivered>
auto wait_for_delivery(Wait wait, Delivered delivered) {
  for (;;) {
    const bool was_delivered = delivered();
    auto got = wait();
    if (got || was_delivered) return got;
  }
}

}  // namespace pvr::test
