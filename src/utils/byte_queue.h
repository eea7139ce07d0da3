/// @file byte_queue.h A queue of bytes filled at the back and taken from the
/// front, whose appends and takes cost what they carry however much waits,
/// and whose memory follows the bytes it holds.
#pragma once

#include <cstddef>
#include <utility>

#include "utils/bytes.h"

namespace pvr::utils {

/// The bytes waiting lie in one contiguous block. Taking from the front
/// moves nothing until the bytes taken are at least as many as those left;
/// then the rest moves to the front once, so that each byte moves at most
/// once on average. The memory held is at most four times the bytes
/// waiting, or twice kSmallHold when that is more. Main thread only;
/// movable (the moved-from queue is empty).
class ByteQueue {
 public:
  /// Below this much memory a queue that shrinks keeps what it holds.
  static constexpr std::size_t kSmallHold = 64 * 1024;

  ByteQueue() = default;
  ByteQueue(ByteQueue&& other) noexcept
      : buffer_(std::exchange(other.buffer_, {})), start_(std::exchange(other.start_, 0)) {}
  ByteQueue& operator=(ByteQueue&& other) noexcept {
    if (this != &other) {
      buffer_ = std::exchange(other.buffer_, {});
      start_ = std::exchange(other.start_, 0);
    }
    return *this;
  }
  ByteQueue(const ByteQueue&) = delete;
  ByteQueue& operator=(const ByteQueue&) = delete;

  /// The bytes waiting, oldest first; valid until the next append or take.
  ByteView view() const { return ByteView(buffer_).subspan(start_); }
  std::size_t size() const { return buffer_.size() - start_; }
  bool empty() const { return size() == 0; }
  /// The memory the queue holds, in bytes.
  std::size_t held() const { return buffer_.capacity(); }

  void append(ByteView bytes) { buffer_.insert(buffer_.end(), bytes.begin(), bytes.end()); }
  /// Removes the oldest `count` bytes (all of them when fewer wait).
  void take_front(std::size_t count);
  /// Removes every byte and lets the memory go.
  void clear();

 private:
  Bytes buffer_;
  std::size_t start_ = 0;
};

}  // namespace pvr::utils
