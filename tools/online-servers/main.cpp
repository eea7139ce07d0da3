/// @file main.cpp Starts the stand-in servers of online play on 127.0.0.1
/// and prints the options that point two `pellivar` windows at them:
///   pvr-online-servers [--no-irc]
/// The WormNET directory (HTTP) and the WormNAT2 proxy are the tests'
/// stand-ins; the rooms' IRC is a real daemon from Debian (ngircd) when it
/// is installed, else none, and the rooms stay empty. Every port is one the
/// system gives. Runs until SIGINT or SIGTERM, then stops the daemon by its
/// process id and exits 0; exits 1 when a server doesn't start, 2 on a bad
/// command line.
#include <fmt/format.h>

#include <csignal>
#include <cstdio>
#include <cxxopts.hpp>
#include <memory>
#include <optional>

#include "support/irc_daemon.h"
#include "support/nat_proxy.h"
#include "support/wormnet_directory.h"

namespace {

constexpr const char* kLoopback = "127.0.0.1";
constexpr const char* kUsage = "usage: pvr-online-servers [--no-irc]";

/// SIGINT and SIGTERM held for sigwait, before the stand-ins' threads
/// start, so that every thread inherits the mask.
sigset_t held_stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGINT);
  sigaddset(&signals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  cxxopts::Options options("pvr-online-servers", "The stand-in servers of online play on 127.0.0.1");
  options.add_options()("no-irc", "Start no IRC daemon")("h,help", "This text");
  cxxopts::ParseResult parsed;
  try {
    parsed = options.parse(argc, argv);
    if (!parsed.unmatched().empty()) throw cxxopts::exceptions::no_such_option(parsed.unmatched().front());
  } catch (const cxxopts::exceptions::exception& error) {
    std::fprintf(stderr, "pvr-online-servers: %s\n%s\n", error.what(), kUsage);
    return 2;
  }
  if (parsed.count("help") > 0) {
    std::printf("%s\n%s", kUsage, options.help().c_str());
    return 0;
  }
  // The daemon first: a program started with the stop signals held would
  // keep them held.
  std::unique_ptr<pvr::test::IrcDaemon> irc;
  if (parsed.count("no-irc") > 0) {
    fmt::print("pvr-online-servers: no IRC daemon: --no-irc\n");
  } else if (!pvr::test::IrcDaemon::find(pvr::test::IrcDaemon::Kind::ngircd)) {
    fmt::print("pvr-online-servers: no IRC daemon: {}\n",
               pvr::test::IrcDaemon::missing_text(pvr::test::IrcDaemon::Kind::ngircd));
  } else {
    irc = std::make_unique<pvr::test::IrcDaemon>(pvr::test::IrcDaemon::Kind::ngircd);
    if (!irc->started()) {
      std::fprintf(stderr, "pvr-online-servers: the IRC daemon doesn't start:\n%s\n", irc->log().c_str());
      return 1;
    }
    fmt::print("pvr-online-servers: IRC daemon on {}:{}\n", kLoopback, irc->port());
  }
  const sigset_t stop = held_stop_signals();

  pvr::test::WormnetDirectory directory;
  if (directory.port() == 0) {
    std::fprintf(stderr, "pvr-online-servers: the WormNET directory doesn't start\n");
    return 1;
  }
  if (irc) directory.set_irc(kLoopback, irc->port(), pvr::test::IrcDaemon::kPassword);
  fmt::print("pvr-online-servers: WormNET directory on {}:{}\n", kLoopback, directory.port());

  pvr::test::NatProxy proxy;
  if (proxy.port() == 0) {
    std::fprintf(stderr, "pvr-online-servers: the WormNAT2 proxy doesn't start\n");
    return 1;
  }
  fmt::print("pvr-online-servers: WormNAT2 proxy on {}:{}\n", kLoopback, proxy.port());
  fmt::print("pvr-online-servers: give each of two pellivar windows its own XDG_DATA_HOME and\n");
  fmt::print("  --wormnet {}:{} --wormnat {}:{}\n", kLoopback, directory.port(), kLoopback, proxy.port());
  fmt::print("pvr-online-servers: running until SIGINT or SIGTERM\n");
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stop, &signal);
  fmt::print("pvr-online-servers: stopped\n");
  return 0;
}
