/// @file byte_queue_test.cpp The byte queue: bytes come out in order across
/// any mix of appends and takes, and its memory follows what waits, however
/// much has passed through.
#include "utils/byte_queue.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace pvr::utils {
namespace {

/// Byte `i` of an endless stream.
std::byte stream_byte(std::size_t i) { return static_cast<std::byte>((i * 7 + i / 251) & 0xFF); }

Bytes stream_piece(std::size_t from, std::size_t count) {
  Bytes out(count);
  for (std::size_t i = 0; i < count; ++i) out[i] = stream_byte(from + i);
  return out;
}

TEST(ByteQueue, BytesComeOutInOrderAndTheMemoryFollowsWhatWaits) {
  struct Case {
    std::size_t backlog;  ///< bytes kept waiting throughout
    std::size_t piece;    ///< appended and taken each round
  };
  for (const Case& c : {Case{0, 1000}, Case{100, 7}, Case{5000, 4096}, Case{1 << 20, 65536}, Case{3 << 20, 1000}}) {
    SCOPED_TRACE(testing::Message() << "backlog " << c.backlog << ", piece " << c.piece);
    ByteQueue queue;
    std::size_t appended = 0;
    std::size_t taken = 0;
    queue.append(stream_piece(appended, c.backlog));
    appended += c.backlog;
    // Far more passes through than ever waits: a queue that kept what went
    // out would grow with it.
    const std::size_t through = std::max<std::size_t>(256 << 10, 8 * c.backlog);
    while (taken < through) {
      queue.append(stream_piece(appended, c.piece));
      appended += c.piece;
      // Take in two uneven parts, checking what comes out.
      for (const std::size_t part : {c.piece / 3, c.piece - c.piece / 3}) {
        ASSERT_TRUE(std::ranges::equal(queue.view().first(part), stream_piece(taken, part))) << taken;
        queue.take_front(part);
        taken += part;
      }
      ASSERT_EQ(queue.size(), appended - taken);
      ASSERT_LE(queue.held(), std::max(4 * queue.size(), 2 * ByteQueue::kSmallHold));
    }
  }
}

TEST(ByteQueue, LetsItsMemoryGoOnceEmptiedAndWhenMoved) {
  ByteQueue queue;
  queue.append(Bytes(1 << 20));
  queue.take_front(queue.size() + 10);
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.held(), 0u);

  queue.append(Bytes(10, std::byte{3}));
  queue.take_front(4);
  ByteQueue moved(std::move(queue));
  EXPECT_EQ(Bytes(moved.view().begin(), moved.view().end()), Bytes(6, std::byte{3}));
  EXPECT_TRUE(queue.empty());  // a moved-from queue is empty
  queue.append(Bytes(2, std::byte{1}));
  EXPECT_EQ(queue.size(), 2u);
  moved.clear();
  EXPECT_EQ(moved.held(), 0u);
}

}  // namespace
}  // namespace pvr::utils
