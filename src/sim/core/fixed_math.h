/// @file fixed_math.h The simulation's integer arithmetic: 16.16 division,
/// the limited square root, vector length and normalising, the stored sine
/// table with its interpolation, the polynomial arctangents, and integer
/// forms of the double operations whose exactly rounded results the rules
/// depend on.
///
/// Every routine is pure. 16.16 values are signed 32-bit words with 16
/// fraction bits; angles are 0x10000 to a full turn. Products are formed in
/// 64 bits; "taken as i32" below means the low 32 bits as a signed word.
/// The land generator uses the same division, 16.16 division and hypotenuse.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

namespace pvr::sim {

/// One in 16.16.
inline constexpr std::int32_t kOne = 0x10000;

/// The whole pixels of a 16.16 value, rounded toward minus infinity.
inline constexpr std::int32_t whole_pixels(std::int32_t v) { return v >> 16; }

/// 1,281 entries: a turn and a quarter in steps of 1/1024 turn.
inline constexpr std::size_t kSineTableSize = 1281;
/// Entry i = 65,536 x sin(2 pi i / 1024), truncated toward zero.
extern const std::array<std::int32_t, kSineTableSize> kSineTable;

/// 0 when b is 0, else a / b truncated toward zero.
std::int64_t divide_or_zero(std::int64_t a, std::int32_t b);

/// 0 when b is 0, else (a x 65,536) / b in 64 bits, truncated toward zero.
std::int64_t fixed_divide(std::int32_t a, std::int32_t b);

/// The outside game's square root: 8 significant bits of the root, exact
/// below 65,536 (isqrt(2^31) is 46,336).
std::uint32_t isqrt(std::uint64_t v);

/// isqrt(x^2 + y^2) with the sum in 64 bits, the result taken as i32.
std::int32_t fixed_hypot(std::int32_t x, std::int32_t y);

/// Scales (x, y) to 16.16 unit length and returns the length (0 and no
/// change for a zero vector). From logic version 153 a length that is
/// negative as i32 divides by half the length and halves the quotients,
/// returning 0x7FFFFFFF. Throws std::bad_optional_access when a quotient
/// does not fit 32 bits (x is already stored when only y fails).
std::int32_t fixed_normalise(std::int32_t& x, std::int32_t& y, std::int32_t logic_version);

/// Interpolated sine and cosine of an angle (only its low 16 bits count), 16.16.
std::int32_t fixed_sin(std::uint32_t angle);
std::int32_t fixed_cos(std::uint32_t angle);

/// The arctangent polynomial for a 16.16 ratio in [-1, 1], in angle units
/// (fixed_atan_unit(65,536) is 8,192).
std::int32_t fixed_atan_unit(std::int32_t ratio);

/// The arctangent of any 16.16 ratio; ratios in [-1, 1] give the polynomial's
/// value unreduced (negative for negative ratios), others are reduced
/// modulo 0x10000.
std::int32_t fixed_atan(std::int32_t ratio);

/// The angle of the vector with sine-side component a and cosine-side
/// component b; 0 when |a| + |b| < 6. Callers use the low 16 bits.
std::int32_t fixed_atan2(std::int32_t a, std::int32_t b);

struct LongQuotient {
  std::uint64_t quotient = 0;
  std::uint64_t remainder = 0;
  friend bool operator==(const LongQuotient&, const LongQuotient&) = default;
};

/// Bit-by-bit division of a x 2^k by d: the quotient's low 64 bits and the
/// remainder, for the operand sizes the double routines use.
LongQuotient long_divide(std::uint64_t a, int k, std::uint64_t d);

/// b / x with b taken exactly (not first rounded to a double), rounded once
/// to the nearest double, ties to even. A NaN x gives x and b = 0 gives 0;
/// a zero or infinite x gives the plain quotient.
double exact_divide(std::int64_t b, double x);

/// The square root of a taken exactly, rounded once to the nearest double;
/// none when a >= 2^63.
std::optional<double> exact_sqrt(std::uint64_t a);

/// x truncated toward zero when |x| < 2^63; else (and for NaN) the value
/// 0x8000000000000000, as the processor's conversion gives.
std::int64_t to_int64(double x);

/// A 96-bit two's-complement number as three words, low first.
using Words96 = std::array<std::uint32_t, 3>;

/// The exact product a x b (b >= 0) as a 96-bit number.
Words96 multiply_96(std::int64_t a, std::int32_t b);

/// The 96-bit value divided by 3 x 2^30, truncated toward zero, taken as i32.
std::int32_t divide_96_by_3(const Words96& value);

/// The value divided by 3 x 2^14 (49,152), truncated toward zero, taken as i32.
std::int32_t divide_64_by_3(std::int64_t value);

}  // namespace pvr::sim
