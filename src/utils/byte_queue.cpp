/// @file byte_queue.cpp Taking from the front of a byte queue.
#include "utils/byte_queue.h"

#include <algorithm>

namespace pvr::utils {

void ByteQueue::take_front(std::size_t count) {
  start_ += std::min(count, size());
  const std::size_t left = size();
  if (start_ < left) return;
  // The bytes taken since the last move are at least as many as those left,
  // so moving the rest costs no more than taking them did. The memory stays
  // within twice the length (or twice kSmallHold): a growing vector at most
  // doubles, and here it is cut to what is left when it holds more. The
  // length is below twice what waits between moves, which gives the bound.
  if (buffer_.capacity() > 2 * std::max(left, kSmallHold)) {
    Bytes rest(buffer_.begin() + static_cast<std::ptrdiff_t>(start_), buffer_.end());
    buffer_.swap(rest);
  } else {
    buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
  }
  start_ = 0;
}

void ByteQueue::clear() {
  Bytes().swap(buffer_);
  start_ = 0;
}

}  // namespace pvr::utils
