/// @file claim_list.cpp The claims' free ids and their order.
#include "controls/claim_list.h"

#include <algorithm>

namespace pvr::controls {

ClaimList::ClaimList() {
  // The stack's top is its end: 15 is given out first.
  for (std::size_t i = 0; i < capacity; ++i) free_[i] = static_cast<std::int16_t>(i);
  free_count_ = capacity;
}

std::int32_t ClaimList::acquire(std::int16_t priority) {
  if (free_count_ == 0) return -1;
  const std::int16_t id = free_[--free_count_];
  // Before the first claim of lower or equal priority: the newest of equal
  // claims stands on top.
  const auto end = claims_.begin() + static_cast<std::ptrdiff_t>(count_);
  const auto at = std::find_if(claims_.begin(), end, [priority](const Claim& c) { return c.priority <= priority; });
  std::move_backward(at, end, end + 1);
  *at = {priority, id};
  ++count_;
  return id;
}

void ClaimList::release(std::int32_t& id) {
  const std::int32_t position = rank(id);
  if (position < 0) return;
  const auto at = claims_.begin() + position;
  std::move(at + 1, claims_.begin() + static_cast<std::ptrdiff_t>(count_), at);
  --count_;
  free_[free_count_++] = static_cast<std::int16_t>(id);
  id = -1;
}

std::int32_t ClaimList::rank(std::int32_t id) const {
  for (std::size_t i = 0; i < count_; ++i) {
    if (claims_[i].id == id) return static_cast<std::int32_t>(i);
  }
  return -1;
}

}  // namespace pvr::controls
