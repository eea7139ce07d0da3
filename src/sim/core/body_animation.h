/// @file body_animation.h The picture a worm's body shows, its progress and
/// a ring of up to 15 pictures queued behind it. The record is hashed byte
/// for byte: 87 little-endian words. The record stands in the worm's body;
/// its rules (the picture timings of the land) live with the object kinds.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pvr::sim {

class MatchState;
struct LandInfo;

/// A picture's timing in the land's sprite timing block (16 bytes).
struct SpriteTiming {
  std::int32_t rate = 0;
  std::int32_t loops = 0;
  std::int32_t frames = 0;
  std::uint8_t has_timing = 0;
};
/// Entry n (1 to 1023) of the sprite timing block; none for other numbers.
std::optional<SpriteTiming> sprite_timing(const LandInfo& land, std::uint32_t sprite);

struct BodyAnimationEntry {
  std::int32_t start_position = 0;
  std::int32_t picture = 0;
  std::int32_t rate = 0;
  std::int32_t loops = 0;
  std::int32_t frames = 0;
  friend bool operator==(const BodyAnimationEntry&, const BodyAnimationEntry&) = default;
};

struct BodyAnimation {
  static constexpr std::int32_t kSlots = 16;

  std::int32_t picture = 0;   ///< 0: nothing plays
  std::int32_t position = 0;  ///< 16.16 plays, counting past 1.0
  std::int32_t rate = 0;
  std::int32_t loops = 0;
  std::int32_t frames = 0;
  std::int32_t head = 0;  ///< slot of the next queued entry
  std::int32_t tail = 0;  ///< slot of the next entry to play
  std::array<BodyAnimationEntry, kSlots> ring{};

  /// The current animation and the ring indices become 0; slots stay.
  void clear();
  /// The picture in the low 32 bits, the position in the high 32 bits.
  std::uint64_t current() const;
  /// Sets the position of a picture of rate 0; others run by themselves.
  void set_position(std::int32_t p);
  /// Queues a picture; plays it at once when nothing plays. A full ring
  /// drops it silently.
  void queue(std::int32_t id, std::int32_t start, MatchState& state);
  /// Advances by a 16.16 time, passing to queued pictures as plays end.
  void advance(std::int32_t elapsed, MatchState& state);

  friend bool operator==(const BodyAnimation&, const BodyAnimation&) = default;

 private:
  /// Loads the entry at tail (in range) as the current animation.
  void play_next();
};
static_assert(sizeof(BodyAnimation) == 348);

}  // namespace pvr::sim
