/// @file live_support.h What the real-server tests share: the clock they
/// run on, a pass run to its end, and the skip when the daemon is missing.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>

#include "support/irc_daemon.h"
#include "support/progress_wait.h"
#include "support/wormnet_directory.h"
#include "wormnet/wormnet_client.h"

namespace pvr::wormnet::test {

using pvr::test::IrcDaemon;
using pvr::test::WormnetDirectory;

/// The real clock in milliseconds, moved on by a test where a case asks
/// for a later time.
struct TestClock {
  std::int64_t offset = 0;
  std::int64_t now() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
               .count() +
           offset;
  }
};

/// Ticks the driver until a pass ends (or the wait gives up).
inline bool run_pass(WormnetDriver& driver, const TestClock& clock) {
  return pvr::test::eventually([&] {
    driver.tick(clock.now());
    return driver.take_finished();
  });
}

inline WormnetSettings settings_for(const WormnetDirectory& directory, std::string nick = "Worm") {
  return WormnetSettings{"127.0.0.1", directory.port(), std::move(nick), {}};
}

#define PVR_NEED_DAEMON(daemon)                                                  \
  if (!IrcDaemon::find(IrcDaemon::Kind::ngircd)) {                               \
    GTEST_SKIP() << IrcDaemon::missing_text(IrcDaemon::Kind::ngircd);            \
  }                                                                              \
  ASSERT_TRUE((daemon).started()) << "ngircd didn't start: " << (daemon).log()

}  // namespace pvr::wormnet::test
