/// @file fixed_math.cpp The simulation's integer arithmetic.
#include "sim/core/fixed_math.h"

#include <bit>
#include <cmath>
#include <limits>

namespace pvr::sim {

namespace {

using u32 = std::uint32_t;
using u64 = std::uint64_t;
using i32 = std::int32_t;
using i64 = std::int64_t;

/// (a x b) >> 16 in 64 bits (arithmetic shift), taken as i32.
i32 mul_shift(i32 a, i32 b) {
  return static_cast<i32>((static_cast<i64>(a) * b) >> 16);
}

/// The 64-bit quotient n / d truncated toward zero, taken as i32.
i32 quotient_i32(i64 n, i64 d) {
  return static_cast<i32>(n / d);
}

// The upper 10 of the angle's 16 bits pick a table step and the lower 6 the fraction within it.
// With index 1023 and offset 256 the second read is entry 1280, the table's last, so no index has
// to wrap; a larger offset would run past the end.
i32 interpolate(u32 angle, std::size_t offset) {
  const u32 i = (angle & 0xFFFFu) >> 6;
  const u32 f = angle & 63u;
  const i32 a = kSineTable[i + offset];
  const i32 b = kSineTable[i + offset + 1];
  // (difference x f x 1024) >> 16 is the floor of difference x f / 64.
  return a + static_cast<i32>((static_cast<i64>(b - a) * static_cast<i64>(f * 1024u)) >> 16);
}

}  // namespace

i64 divide_or_zero(i64 a, i32 b) {
  if (b == 0) {
    return 0;
  }
  // INT64_MIN / -1 overflows and traps; it gives the wrapped quotient
  // (INT64_MIN) instead, as the rest of the arithmetic wraps.
  if (b == -1) {
    return static_cast<i64>(0u - static_cast<u64>(a));
  }
  return a / b;
}

i64 fixed_divide(i32 a, i32 b) {
  if (b == 0) {
    return 0;
  }
  // The product is at most 2^47 in size, so neither it nor a division by -1 overflows. For a = -1
  // and b = 3 this is -65536 / 3 = -21845.
  return (static_cast<i64>(a) * 65536) / b;
}

// Takes the root of the leading 15 bits one result bit at a time, then shifts it into place. For v
// = 10, p is 3, big_m is 20480 x 2 = 40960, r is 202 and 202 >> 6 gives 3.
u32 isqrt(u64 v) {
  if (v == 0) {
    return 0;
  }
  const bool high = v >= (u64{1} << 32);
  const u32 word = high ? static_cast<u32>(v >> 32) : static_cast<u32>(v);
  const u32 scale = high ? 65536u : 1u;
  const int p = 31 - std::countl_zero(word);
  const int top = p + (high ? 32 : 0);
  // The 15 bits of v from its highest set bit down, zero-filled below bit 0.
  const u64 bits15 = top >= 14 ? (v >> (top - 14)) : (v << (14 - top));
  const u32 m = static_cast<u32>(bits15) & 0x3FFFu;
  u32 big_m = 0x4000u + m;
  // An odd p doubles the mantissa so that the power of two left over is even and halves exactly.
  // big_m is then at least 2^14 and below 2^16, which keeps r within 128 to 255.
  if (p % 2 != 0) {
    big_m *= 2;
  }
  u32 r = 0;
  for (u32 bit = 0x80; bit != 0; bit >>= 1) {
    const u32 t = r | bit;
    if (t * t <= big_m) {
      r = t;
    }
  }
  // Scaling comes before the right shift so that r's low bits survive it: v = 2^32 gives (128 x
  // 65536) >> 7 = 65536.
  const u32 root = r * scale;
  if (p >= 14) {
    return root << ((p - 14) / 2);
  }
  return root >> ((15 - p) / 2);
}

i32 fixed_hypot(i32 x, i32 y) {
  const u64 sum = static_cast<u64>(static_cast<i64>(x) * x) + static_cast<u64>(static_cast<i64>(y) * y);
  return static_cast<i32>(isqrt(sum));
}

i32 fixed_normalise(i32& x, i32& y, i32 logic_version) {
  const u64 sum = static_cast<u64>(static_cast<i64>(x) * x) + static_cast<u64>(static_cast<i64>(y) * y);
  const u32 d = isqrt(sum);
  if (d == 0) {
    return 0;
  }
  // Halving the divisor doubles the quotients, which scaled() halves again. Below version 153 the
  // same vector is divided by the full length, and the returned length is negative.
  const bool halve = logic_version >= 153 && static_cast<i32>(d) < 0;
  const i64 f = halve ? static_cast<i64>(d >> 1) : static_cast<i64>(d);
  const auto scaled = [&](i32 c) {
    const i64 q = (static_cast<i64>(c) * 65536) / f;
    if (q < std::numeric_limits<i32>::min() || q > std::numeric_limits<i32>::max()) {
      throw std::bad_optional_access();
    }
    const i32 q32 = static_cast<i32>(q);
    return halve ? q32 / 2 : q32;
  };
  const i32 oy = y;
  x = scaled(x);
  y = scaled(oy);
  return halve ? 0x7FFFFFFF : static_cast<i32>(d);
}

i32 fixed_sin(u32 angle) {
  return interpolate(angle, 0);
}

// A cosine is the sine a quarter turn on, 256 entries further; the table's extra quarter exists
// for this. Angle 0x8000 reads entry 512 + 256 = 768, which is -65536.
i32 fixed_cos(u32 angle) {
  return interpolate(angle, 256);
}

// Evaluates an odd polynomial by Horner's rule in b = a x a, giving radians in 16.16; the last
// division turns them into angle units. For a = 65536, t ends at 51472, and 51472 x 65536 / 411774
// is 8192.
i32 fixed_atan_unit(i32 a) {
  const i32 b = mul_shift(a, a);
  i32 t = mul_shift(b, 1365) - 5579;
  t = mul_shift(b, t) + 11805;
  t = mul_shift(b, t) - 21646;
  t = mul_shift(b, t) + 65527;
  t = mul_shift(a, t);
  return quotient_i32(static_cast<i64>(t) * 65536, 411774);
}

i32 fixed_atan(i32 a) {
  // Beyond 1 the polynomial no longer applies, so it gets the reciprocal and the result is taken
  // from a quarter turn: a = 131072 (2.0) uses b = 32768 (0.5).
  if (a > 65536) {
    const i32 b = quotient_i32(i64{1} << 32, a);
    return (0x4000 - fixed_atan_unit(b)) & 0xFFFF;
  }
  if (a < -65536) {
    const i32 b = quotient_i32(i64{1} << 32, a);
    return (0xC000 - fixed_atan_unit(b)) & 0xFFFF;
  }
  return fixed_atan_unit(a);
}

i32 fixed_atan2(i32 a, i32 b) {
  // Widened before negating, because the magnitude of the lowest 32-bit value doesn't fit 32 bits.
  const i64 abs_a = a < 0 ? -static_cast<i64>(a) : a;
  const i64 abs_b = b < 0 ? -static_cast<i64>(b) : b;
  if (abs_a + abs_b < 6) {
    return 0;
  }
  // The larger component is always the divisor, so the divisor can't be 0 and the ratio stays
  // within [-1, 1]. With a = 10 and b = 0 the ratio is 0 and the angle 0x4000.
  if (abs_b < abs_a) {
    const i32 q = quotient_i32(static_cast<i64>(b) * 65536, a);
    return ((a >= 0 ? 0x4000 : 0xC000) - fixed_atan(q)) & 0xFFFF;
  }
  const i32 q = quotient_i32(static_cast<i64>(a) * 65536, b);
  const i32 t = fixed_atan(q);
  if (b >= 0) {
    return t;
  }
  // Only the low half turns by half a turn; a negative value keeps its
  // upper half.
  return static_cast<i32>((static_cast<u32>(t) & 0xFFFF0000u) | ((static_cast<u32>(t) + 0x8000u) & 0xFFFFu));
}

// Restoring division: r stays below d after each step, and the second loop brings down k zero
// bits. d must be above 0 and at most 2^63, or the shifted remainder is lost. For a = 5, k = 2, d
// = 3 the result is 6, remainder 2.
LongQuotient long_divide(u64 a, int k, u64 d) {
  u64 q = 0;
  u64 r = 0;
  for (int bit = 63 - std::countl_zero(a); bit >= 0 && a != 0; --bit) {
    r = (r << 1) | ((a >> bit) & 1u);
    q <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  for (int i = 0; i < k; ++i) {
    q <<= 1;
    r <<= 1;
    if (r >= d) {
      r -= d;
      q |= 1;
    }
  }
  return {q, r};
}

double exact_divide(i64 b, double x) {
  if (std::isnan(x)) {
    return x;
  }
  if (b == 0) {
    return 0.0;
  }
  if (x == 0.0 || std::isinf(x)) {
    // Infinities and zeros come out exact whatever b's rounding.
    return static_cast<double>(b) / x;
  }
  const bool negative = (b < 0) != (x < 0.0);
  const u64 magnitude = b < 0 ? 0u - static_cast<u64>(b) : static_cast<u64>(b);
  int e = 0;
  const double m = std::frexp(std::fabs(x), &e);
  const u64 n = static_cast<u64>(std::ldexp(m, 53));
  // This k puts the dividend in [2^105, 2^106). With n in [2^52, 2^53) the quotient has 53 or 54
  // bits; in the second case one bit less of k brings it to the 53 a double holds.
  int k = std::countl_zero(magnitude) + 42;
  LongQuotient qr = long_divide(magnitude, k, n);
  if (qr.quotient >> 53 != 0) {
    --k;
    qr = long_divide(magnitude, k, n);
  }
  u64 q = qr.quotient;
  if (2 * qr.remainder > n || (2 * qr.remainder == n && (q & 1u) != 0)) {
    ++q;
  }
  const double result = std::ldexp(static_cast<double>(q), 53 - k - e);
  return negative ? -result : result;
}

std::optional<double> exact_sqrt(u64 a) {
  if (a >= (u64{1} << 63)) {
    return std::nullopt;
  }
  if (a == 0) {
    return 0.0;
  }
  const int z = std::countl_zero(a);
  const int digits = (65 - z) / 2;
  // digits + extra is 53 for any a, so the root gets exactly a double's 53 bits.
  const int extra = (z + 42) / 2;
  u64 s = 0;
  u64 r = 0;
  const auto step = [&](u64 digit) {
    r = (r << 2) | digit;
    const u64 t = (s << 2) | 1u;
    if (r >= t) {
      r -= t;
      s = (s << 1) | 1u;
    } else {
      s <<= 1;
    }
  };
  for (int j = digits - 1; j >= 0; --j) {
    step((a >> (2 * j)) & 3u);
  }
  for (int j = 0; j < extra; ++j) {
    step(0);
  }
  // The root lies past s + 1/2 exactly when r > s, since (s + 1/2)^2 = s^2 + s + 1/4. The integer
  // r can't hit that quarter, so ties don't arise.
  const u64 rounded = r > s ? s + 1 : s;
  return std::ldexp(static_cast<double>(rounded), -extra);
}

i64 to_int64(double x) {
  // NaN fails the comparison and takes the processor's "integer
  // indefinite" value too.
  if (std::fabs(x) < 0x1p63) {
    return static_cast<i64>(x);
  }
  return std::numeric_limits<i64>::min();
}

// The low half of a is multiplied unsigned and the high half signed, and t carries from the middle
// word into the top one. For -1 x 2 the words are 0xFFFFFFFE, 0xFFFFFFFF, 0xFFFFFFFF.
Words96 multiply_96(i64 a, i32 b) {
  const u64 low = static_cast<u64>(static_cast<u32>(a)) * static_cast<u64>(static_cast<u32>(b));
  const i64 high = static_cast<i64>(static_cast<i32>(a >> 32)) * b;
  const u64 t = (low >> 32) + static_cast<u32>(high);
  return {static_cast<u32>(low), static_cast<u32>(t),
          static_cast<u32>(static_cast<u64>(high) >> 32) + static_cast<u32>(t >> 32)};
}

i32 divide_96_by_3(const Words96& value) {
  const __int128 v = (static_cast<__int128>(static_cast<i32>(value[2])) << 64) |
                     (static_cast<__int128>(value[1]) << 32) | static_cast<__int128>(value[0]);
  const __int128 q = v / (static_cast<__int128>(3) << 30);
  return static_cast<i32>(static_cast<u32>(static_cast<unsigned __int128>(q)));
}

i32 divide_64_by_3(i64 value) {
  return static_cast<i32>(static_cast<u32>(static_cast<u64>(value / 49152)));
}

}  // namespace pvr::sim
