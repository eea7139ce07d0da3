/// @file sprite_effects.h Short sprite animations the view plays for the
/// simulation's events (explosion rings and words, smoke, hit sparks, cases,
/// exhaust, sparkles): at most 64 at once, each playing its sprite once
/// while it drifts. The random values come from seeds the events carry.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "renderer/draw/draw_list.h"
#include "sim/core/event.h"

namespace pvr::renderer::match_view {

/// Eleven 16.16 values but the sprite word.
struct SpriteEffect {
  std::int32_t layer = 0;
  std::int32_t x = 0, y = 0;
  std::int32_t vx = 0, vy = 0;
  std::int32_t ax = 0, ay = 0;
  std::int32_t time = 0;
  std::int32_t end = 0x10000;
  std::int32_t time_step = 0;
  std::uint32_t sprite = 0;
  friend bool operator==(const SpriteEffect&, const SpriteEffect&) = default;
};

inline constexpr std::size_t kSpriteEffectLimit = 64;

/// The effects one event makes, at most 64.
struct SpriteEffectBatch {
  std::array<SpriteEffect, kSpriteEffectLimit> items{};
  std::size_t count = 0;
  void add(const SpriteEffect& effect) {
    if (count < items.size()) items[count++] = effect;
  }
};

/// The effects an event makes; none for an event that makes no sprite
/// effect (a trail with its flag set makes a bubble instead).
SpriteEffectBatch sprite_effects_of(const sim::Event& event);

class SpriteEffects {
 public:
  /// False, adding nothing, while 64 live.
  bool add(const SpriteEffect& effect);
  /// Adds every effect the event makes (past the 64th they are dropped).
  void hear(const sim::Event& event);
  /// Once per step: moves every effect and drops those at their end.
  void step();
  /// Once per frame.
  void draw(std::int32_t fraction, DrawList& list) const;

  std::size_t count() const { return count_; }
  const SpriteEffect& operator[](std::size_t i) const { return effects_[i]; }

 private:
  std::array<SpriteEffect, kSpriteEffectLimit> effects_{};
  std::uint64_t count_ = 0;
};

}  // namespace pvr::renderer::match_view
