/// @file effect_random.h The view effects' own random step and the 16.16
/// helpers their rules share.
#pragma once

#include <cstdint>

namespace pvr::renderer::match_view {

/// The linear congruential step every view effect draws from (mod 2^32).
constexpr std::uint32_t effect_next(std::uint32_t state) { return state * 1664525u + 1013904223u; }

/// The low 16 bits of a value as a 16.16 fraction of 1.0.
constexpr std::int32_t effect_fraction(std::uint32_t value) { return static_cast<std::int32_t>(value & 0xFFFFu); }

/// (a x b) >> 16 with a 64-bit product, arithmetic shift, taken as 32 bits.
constexpr std::int32_t effect_mul(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

/// Whole pixels as 16.16 (wrapping as the game's arithmetic does).
constexpr std::int32_t effect_whole(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

inline constexpr std::int32_t kEffectOne = 0x10000;
inline constexpr std::int32_t kEffectHalf = 0x8000;
/// 0.8 as 16.16.
inline constexpr std::int32_t kEffectDrag = 52428;
/// Bit 18 of a sprite word draws the sprite mirrored.
inline constexpr std::uint32_t kSpriteMirrored = 1u << 18;

}  // namespace pvr::renderer::match_view
