/// @file wrapping.h 32-bit arithmetic that wraps as the outside game's does,
/// for the rules of the weapons a worm uses in hand or steers.
#pragma once

#include <cstdint>

namespace pvr::sim::wrapping {

inline std::int32_t add(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
}
inline std::int32_t sub(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) - static_cast<std::uint32_t>(b));
}
inline std::int32_t mul(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
}
inline std::int32_t neg(std::int32_t a) { return sub(0, a); }
/// |a| with the most negative value kept as it is.
inline std::int32_t abs(std::int32_t a) { return a < 0 ? neg(a) : a; }
/// (a x b) >> 16 with the 64-bit product, kept to 32 bits.
inline std::int32_t mul_shift(std::int32_t a, std::int32_t b) {
  return static_cast<std::int32_t>((static_cast<std::int64_t>(a) * b) >> 16);
}
/// a / b truncating, 0 for b = 0 and the one quotient that leaves 32 bits
/// wrapped (callers that must note a zero divisor test it first).
inline std::int32_t div(std::int32_t a, std::int32_t b) {
  if (b == 0) return 0;
  if (b == -1) return neg(a);
  return a / b;
}
/// a << n on the unsigned bits.
inline std::int32_t shl(std::int32_t a, unsigned n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) << n);
}

}  // namespace pvr::sim::wrapping
