/// @file claim_list.h A small priority list of claims: who owns the pointer,
/// a target cursor's keys or a worm's keys. Main thread only; nothing here
/// allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace pvr::controls {

/// At most 16 claims, the top one (rank 0) owning the group.
class ClaimList {
 public:
  static constexpr std::size_t capacity = 16;

  ClaimList();

  /// A new claim's id, standing above the claims of lower or equal priority;
  /// -1 when all 16 ids are in use. Ids are given out from 15 down, and a
  /// released id is the next one given out.
  std::int32_t acquire(std::int16_t priority);
  /// Removes the claim and sets the caller's id to -1; an id not in the list
  /// (-1 included) is left alone.
  void release(std::int32_t& id);
  /// The claim's position, 0 the top; -1 when absent.
  std::int32_t rank(std::int32_t id) const;
  std::size_t size() const { return count_; }

 private:
  struct Claim {
    std::int16_t priority = 0;
    std::int16_t id = 0;
  };

  std::array<std::int16_t, capacity> free_{};
  std::size_t free_count_ = 0;
  std::array<Claim, capacity> claims_{};
  std::size_t count_ = 0;
};

}  // namespace pvr::controls
