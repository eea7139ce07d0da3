/// @file nat_control_test.cpp The proxy's control words across pieces.
#include "wormnet/nat_control.h"

#include <gtest/gtest.h>

namespace pvr::wormnet {
namespace {

using utils::make_bytes;

TEST(NatControl, TheFirstWordIsThePublicPort) {
  NatControl control;
  EXPECT_EQ(control.state(), NatState::waiting);
  // Words are little-endian: 0x2A + 0x23 * 256 = 42 + 8960 = 9002.
  control.read_nat_words(make_bytes({0x2A, 0x23}));
  EXPECT_EQ(control.state(), NatState::ready);
  EXPECT_EQ(control.public_port(), 9002);
  // The public port itself is not handed out as a connection.
  EXPECT_EQ(control.next_connection(), std::nullopt);
}

TEST(NatControl, WordsSplitAcrossPiecesAndZeroWordsSkipped) {
  NatControl control;
  control.read_nat_words(make_bytes({0x2A}));
  EXPECT_EQ(control.state(), NatState::waiting);
  // The first byte completes 0x232A, and 0x39 is held as half of the next word until 0x30 arrives
  // and makes 0x3039, which is 12345.
  control.read_nat_words(make_bytes({0x23, 0x39}));
  EXPECT_EQ(control.public_port(), 9002);
  control.read_nat_words(make_bytes({0x30, 0x00, 0x00, 0x3A}));
  control.read_nat_words(make_bytes({0x30}));
  // The zero word between 12345 and 12346 takes no place in the queue.
  EXPECT_EQ(control.queued(), 2u);
  EXPECT_EQ(control.next_connection(), 12345);
  EXPECT_EQ(control.next_connection(), 12346);
  EXPECT_EQ(control.next_connection(), std::nullopt);
}

TEST(NatControl, ARefusedFirstWordEndsTheReading) {
  // Both 0xFFFF and zero refuse when they come first, though a zero later on is merely skipped.
  // The valid-looking 9002 behind them in the same piece must not become the public port.
  for (auto first : {make_bytes({0xFF, 0xFF, 0x2A, 0x23}), make_bytes({0x00, 0x00, 0x2A, 0x23})}) {
    NatControl control;
    control.read_nat_words(first);
    EXPECT_EQ(control.state(), NatState::refused);
    control.read_nat_words(make_bytes({0x39, 0x30}));
    EXPECT_EQ(control.public_port(), std::nullopt);
    EXPECT_EQ(control.queued(), 0u);
  }
}

TEST(NatControl, TheQueueOfProxyPortsIsBounded) {
  NatControl control;
  control.read_nat_words(make_bytes({0x2A, 0x23}));
  // Far more words than the queue takes, in one piece.
  utils::ByteWriter words;
  // Starts at 1, as a zero word would be skipped and upset the count.
  for (std::uint16_t port = 1; port <= 1000; ++port) words.u16(port);
  control.read_nat_words(words.bytes());
  EXPECT_EQ(control.queued(), NatControl::kMaxQueued);
  // The oldest are kept; taking one makes room for the next word.
  EXPECT_EQ(control.next_connection(), 1);
  control.read_nat_words(make_bytes({0x39, 0x30}));
  EXPECT_EQ(control.queued(), NatControl::kMaxQueued);
  // Ports 2 up to the limit are left from the long piece, and 12345 comes after them: words leave
  // in the order they arrived, and those beyond the limit were dropped for good.
  for (std::uint16_t port = 2; port <= NatControl::kMaxQueued; ++port) EXPECT_EQ(control.next_connection(), port);
  EXPECT_EQ(control.next_connection(), 12345);
  EXPECT_EQ(control.next_connection(), std::nullopt);
}

TEST(NatControl, HostPortText) { EXPECT_EQ(host_port_text("proxy.invalid", 17011), "proxy.invalid:17011"); }

}  // namespace
}  // namespace pvr::wormnet
