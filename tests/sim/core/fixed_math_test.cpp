/// @file fixed_math_test.cpp The integer arithmetic against its stated
/// results and against properties a wrong rounding would break.
#include "sim/core/fixed_math.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace pvr::sim {
namespace {

// Truncation is toward zero, so entry 255 (65,534.77) is 65,534 and entry 513 (-402.12) is -402.
// Only the quarter-turn entries are rounded, because there the floating-point sine may fall a hair
// short of the whole value and truncation would lose a unit.
TEST(SineTable, MatchesTheFormulaAndItsStatedRows) {
  for (std::size_t i = 0; i < kSineTableSize; ++i) {
    const double exact = 65536.0 * std::sin(2.0 * M_PI * static_cast<double>(i) / 1024.0);
    const auto expected = i % 256 == 0 ? static_cast<std::int32_t>(std::lround(exact)) : static_cast<std::int32_t>(exact);
    ASSERT_EQ(kSineTable[i], expected) << "entry " << i;
  }
  // Entries 1024 and 1280 repeat entries 0 and 256, so the table has to run a quarter turn past
  // the full circle.
  const std::pair<std::size_t, std::int32_t> rows[] = {{0, 0},         {1, 402},    {8, 3215},  {128, 46340},
                                                       {255, 65534},   {256, 65536}, {512, 0},  {513, -402},
                                                       {768, -65536},  {1024, 0},    {1280, 65536}};
  for (const auto& [i, v] : rows) {
    EXPECT_EQ(kSineTable[i], v) << "entry " << i;
  }
}

TEST(FixedSin, InterpolatesWithFloor) {
  struct Case {
    std::uint32_t angle;
    std::int32_t sin;
    std::int32_t cos;
  };
  // One table step is 64 angle units. At angle 32 the sine is 402 x 32 / 64 = 201, and the cosine
  // goes half of the way from 65,536 to 65,534, giving 65,535.
  const Case cases[] = {
      {0, 0, 65536},
      {0x4000, 65536, 0},
      {0x8000, 0, -65536},
      {0xC000, -65536, 0},
      {32, 201, 65535},  // halfway between entries 0 and 1, and 256 and 257
      // Entries 512 and 513 are 0 and -402: -402 / 64 floors to -7, not -6.
      {512 * 64 + 1, -7, -65536},
      {0x10000 + 0x4000, 65536, 0},  // only the low 16 bits count
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed_sin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(fixed_cos(c.angle), c.cos) << c.angle;
  }
}

TEST(FixedSin, CosineIsTheSineAQuarterTurnOn) {
  // All 65,536 angles are tried; the mask brings sums past 0xFFFF back to the start of the circle.
  for (std::uint32_t a = 0; a < 0x10000; ++a) {
    ASSERT_EQ(fixed_cos(a), fixed_sin((a + 0x4000) & 0xFFFF)) << a;
  }
}

// The root keeps only its top 8 bits: for 2^31 it is 181 x 256 = 46,336, and for the largest
// 64-bit value 255 x 2^24.
TEST(Isqrt, StatedValues) {
  const std::pair<std::uint64_t, std::uint32_t> cases[] = {
      {0, 0},
      {1, 1},
      {2, 1},
      {65535, 255},
      {std::uint64_t{1} << 31, 46336},  // not 46,340: 8 significant bits
      {(std::uint64_t{1} << 32) - 1, 65280},
      {std::uint64_t{1} << 32, 65536},
      {~std::uint64_t{0}, 4278190080u},
  };
  for (const auto& [v, root] : cases) {
    EXPECT_EQ(isqrt(v), root) << v;
  }
}

// Below 2^15 all bits of v take part and the root is exact; from there on
// the low bits drop out (isqrt(183^2) is 182) and the root may be one less.
TEST(Isqrt, ExactBelow32768AndCloseBelow65536) {
  for (std::uint64_t v = 0; v < 65536; ++v) {
    const auto floor_root = static_cast<std::uint32_t>(std::sqrt(static_cast<double>(v)));
    if (v < 32768) {
      ASSERT_EQ(isqrt(v), floor_root) << v;
    } else {
      // The subtraction is unsigned, so a root above the true one wraps to a huge number and fails
      // too.
      ASSERT_LE(floor_root - isqrt(v), 1u) << v;
    }
  }
  // 183^2 is 33,489; dropping its lowest bit leaves 33,488, whose root is just under 183.
  EXPECT_EQ(isqrt(183 * 183), 182u);
}

// The same root as the land generator states it: from the index E of the
// highest bit of the whole 64-bit value, without a separate high word.
std::uint32_t root_from_top_bits(std::uint64_t v) {
  // Zero has no highest bit, so e would have no meaning for it.
  if (v == 0) {
    return 0;
  }
  const int e = 63 - std::countl_zero(v);
  // Takes the 14 bits below the leading one, padded with zeros when v is short. The mask drops the
  // leading one and the next line puts it back as 0x4000, so n lies in 0x4000 to 0x7FFF.
  const std::uint64_t m = (e >= 14 ? v >> (e - 14) : v << (14 - e)) & 0x3FFF;
  std::uint64_t n = 0x4000 + m;
  // An odd distance from bit 14 cannot be halved when the root is scaled back, so one factor of
  // two moves into n. It still stays below 2^16, so its root fits in 8 bits.
  if (((e - 14) & 1) != 0) {
    n *= 2;
  }
  std::uint32_t r = 0;
  // Tries each bit from the highest down and keeps it while the square does not pass n, which
  // leaves the floor of n's root.
  for (std::uint32_t bit = 0x80; bit != 0; bit >>= 1) {
    if ((r | bit) * (r | bit) <= n) {
      r |= bit;
    }
  }
  // Undoes the scaling by half the exponent. For v = 9, e is 3 and n is 18,432, doubled to 36,864;
  // r is 192, and 192 >> 6 gives 3.
  return e >= 14 ? r << ((e - 14) >> 1) : r >> ((15 - e) >> 1);
}

TEST(Isqrt, AgreesWithTheTopBitsForm) {
  std::mt19937_64 rng(5);
  for (int i = 0; i < 20000; ++i) {
    // The random shift spreads the values over all bit lengths; unshifted ones would nearly all
    // have their highest bit close to the top.
    const std::uint64_t v = rng() >> (rng() % 64);
    ASSERT_EQ(isqrt(v), root_from_top_bits(v)) << v;
  }
  // A power of two and the number before it lie on either side of a change in e. Bit 0 also brings
  // in v = 0.
  for (int bit = 0; bit < 64; ++bit) {
    const std::uint64_t v = std::uint64_t{1} << bit;
    ASSERT_EQ(isqrt(v), root_from_top_bits(v)) << v;
    ASSERT_EQ(isqrt(v - 1), root_from_top_bits(v - 1)) << v - 1;
  }
}

// The sum in the second case is 4,294,976,562; kept in 32 bits it would wrap to 9,266 and give a
// far smaller root.
TEST(FixedHypot, SumsSquaresIn64Bits) {
  EXPECT_EQ(fixed_hypot(3, -4), 5);
  // 46,341 squared twice passes 2^32.
  EXPECT_EQ(fixed_hypot(46341, 46341), static_cast<std::int32_t>(isqrt(2ull * 46341 * 46341)));
  EXPECT_EQ(fixed_hypot(0, 0), 0);
}

TEST(FixedNormalise, ScalesToUnitLength) {
  std::int32_t x = 3 << 16;
  std::int32_t y = 4 << 16;
  EXPECT_EQ(fixed_normalise(x, y, 500), 5 << 16);
  EXPECT_EQ(x, 39321);  // 0.6, truncated
  EXPECT_EQ(y, 52428);  // 0.8, truncated

  // A zero vector has no direction: the length is 0 and both components stay 0.
  std::int32_t zx = 0;
  std::int32_t zy = 0;
  EXPECT_EQ(fixed_normalise(zx, zy, 500), 0);
  EXPECT_EQ(zx, 0);
  EXPECT_EQ(zy, 0);
}

TEST(FixedNormalise, LengthPast31BitsIsHalvedFromVersion153) {
  // isqrt gives 181 x 2^24 here, negative as a 32-bit value.
  std::int32_t x = 0x7FFFFFFF;
  std::int32_t y = 0x7FFFFFFF;
  EXPECT_EQ(fixed_normalise(x, y, 153), 0x7FFFFFFF);
  EXPECT_EQ(x, 46345);  // (2^31 - 1) x 65,536 / (d / 2) = 92,691, halved
  EXPECT_EQ(y, 46345);

  // Version 152 gives the same size of components but returns the low 32 bits of the length:
  // 3,036,676,096 reads as -1,258,291,200.
  std::int32_t ox = 0x7FFFFFFF;
  std::int32_t oy = -0x7FFFFFFF;
  EXPECT_EQ(fixed_normalise(ox, oy, 152), static_cast<std::int32_t>(181u << 24));
  EXPECT_EQ(ox, 46345);
  EXPECT_EQ(oy, -46345);
}

TEST(FixedAtan, PolynomialAndReduction) {
  EXPECT_EQ(fixed_atan_unit(65536), 8192);
  EXPECT_EQ(fixed_atan_unit(0), 0);
  EXPECT_EQ(fixed_atan(-65536), -8192);  // not reduced inside [-1, 1]
  // Past a ratio of 1 the angle is a quarter turn less that of the reciprocal, so 2.0 is looked up
  // as 0.5 (32,768). Negative ratios start from 0xC000, and both results are cut to 16 bits.
  EXPECT_EQ(fixed_atan(65536 * 2), (0x4000 - fixed_atan_unit(32768)) & 0xFFFF);
  EXPECT_EQ(fixed_atan(-65536 * 2), (0xC000 - fixed_atan_unit(-32768)) & 0xFFFF);
}

TEST(FixedAtan2, Quadrants) {
  struct Case {
    std::int32_t a;
    std::int32_t b;
    std::int32_t angle;
  };
  // The first argument is the sine side, the second the cosine side. Results are compared as whole
  // 32-bit values, so callers that want an angle within one turn must mask them, as the next test
  // does.
  const Case cases[] = {
      {3, 2, 0},  // |a| + |b| < 6
      {0, 100, 0},
      {100, 0, 0x4000},
      {100, 100, 8192},
      {0, -100, 0x8000},
      {-100, 0, 0xC000},
      {-100, -100, 0xA000},
      {-100, 100, -8192},  // negative, unreduced
      // b < 0 turns only the low half: -8192 becomes 0xFFFF6000.
      {100, -100, static_cast<std::int32_t>(0xFFFF6000u)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fixed_atan2(c.a, c.b), c.angle) << c.a << ", " << c.b;
  }
}

TEST(FixedAtan2, InvertsSineAndCosine) {
  for (std::uint32_t a = 0; a < 0x10000; a += 97) {
    const std::int32_t angle = fixed_atan2(fixed_sin(a), fixed_cos(a)) & 0xFFFF;
    // The difference is taken around the circle: 65,534 against 1 gives 65,533, which becomes -3
    // rather than a large error.
    std::int32_t diff = (angle - static_cast<std::int32_t>(a)) & 0xFFFF;
    if (diff > 0x8000) {
      diff -= 0x10000;
    }
    ASSERT_LE(std::abs(diff), 4) << a;
  }
}

TEST(Division, ZeroDivisorsAndTruncation) {
  EXPECT_EQ(divide_or_zero(5, 0), 0);
  EXPECT_EQ(divide_or_zero(-7, 2), -3);
  // The true quotient, 2^63, does not fit in 64 signed bits; the result is the dividend itself.
  EXPECT_EQ(divide_or_zero(std::numeric_limits<std::int64_t>::min(), -1), std::numeric_limits<std::int64_t>::min());
  EXPECT_EQ(fixed_divide(1, 0), 0);
  EXPECT_EQ(fixed_divide(1, 2), 32768);
  EXPECT_EQ(fixed_divide(-1, 3), -21845);  // toward zero, not -21,846
  EXPECT_EQ(fixed_divide(0x7FFFFFFF, 1), std::int64_t{0x7FFFFFFF} << 16);  // the whole 64-bit quotient
  // The divisor is 49,152, or 3 x 2^14, and the two negative cases just either side of it show
  // truncation toward zero.
  EXPECT_EQ(divide_64_by_3(-49153), -1);
  EXPECT_EQ(divide_64_by_3(-49151), 0);
  EXPECT_EQ(divide_64_by_3(49152 * 5), 5);
}

TEST(LongDivide, MatchesWideDivision) {
  EXPECT_EQ(long_divide(7, 0, 2), (LongQuotient{3, 1}));
  EXPECT_EQ(long_divide(1, 10, 3), (LongQuotient{341, 1}));
  EXPECT_EQ(long_divide(0, 5, 3), (LongQuotient{0, 0}));
  std::mt19937_64 rng(1);
  for (int i = 0; i < 2000; ++i) {
    const std::uint64_t a = rng() >> (rng() % 64);
    // Setting the lowest bit keeps the divisor from being zero; the shift keeps it below 2^53.
    const std::uint64_t d = (rng() >> (11 + rng() % 40)) | 1;
    const int k = static_cast<int>(rng() % 40);
    const unsigned __int128 n = static_cast<unsigned __int128>(a) << k;
    const LongQuotient q = long_divide(a, k, d);
    // The quotient can pass 64 bits when a and k are large and d is small; then only its low 64
    // bits are compared.
    ASSERT_EQ(q.quotient, static_cast<std::uint64_t>(n / d));
    ASSERT_EQ(q.remainder, static_cast<std::uint64_t>(n % d));
  }
}

// The integer is beyond 2^53, so turning it into a double first rounds once and the division
// rounds again. The inequality proves that this input tells the two ways apart.
TEST(ExactDivide, RoundsTheExactQuotientOnce) {
  const double got = exact_divide(-466212255954307014, 442718.37866981473);
  EXPECT_EQ(got, -1053067318675.7723);
  EXPECT_NE(got, static_cast<double>(-466212255954307014) / 442718.37866981473);
  EXPECT_EQ(exact_divide(0, 3.0), 0.0);
  EXPECT_TRUE(std::isnan(exact_divide(5, std::nan(""))));
  EXPECT_EQ(exact_divide(1, 4.0), 0.25);
  EXPECT_EQ(exact_divide(-10, 4.0), -2.5);
  EXPECT_EQ(exact_divide(-10, -4.0), 2.5);
  EXPECT_EQ(exact_divide(466212255954307014, -442718.37866981473), -exact_divide(466212255954307014, 442718.37866981473));
  EXPECT_EQ(exact_divide(3, std::numeric_limits<double>::infinity()), 0.0);
  EXPECT_EQ(exact_divide(-3, 0.0), -std::numeric_limits<double>::infinity());
}

TEST(ExactDivide, EqualsPlainDivisionWhenTheIntegerIsADouble) {
  std::mt19937_64 rng(2);
  for (int i = 0; i < 5000; ++i) {
    // The magnitude stays below 2^53, so the conversion is exact and plain division rounds only
    // once, which makes it a valid reference.
    const auto b = static_cast<std::int64_t>(rng() >> (11 + rng() % 50)) * ((rng() & 1) != 0 ? -1 : 1);
    const double x = std::ldexp(static_cast<double>((rng() >> 11) | 1), -static_cast<int>(rng() % 80));
    ASSERT_EQ(exact_divide(b, x), static_cast<double>(b) / x) << b << " / " << x;
  }
}

TEST(ExactSqrt, RoundsTheExactRootOnce) {
  const std::optional<double> got = exact_sqrt(1174991954159512717ull);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(*got, 1083970458.1581144);
  EXPECT_NE(*got, std::sqrt(static_cast<double>(1174991954159512717ull)));
  EXPECT_EQ(exact_sqrt(0), 0.0);
  EXPECT_EQ(exact_sqrt(49), 7.0);
  // Inputs from 2^63 up give no value; the next line checks the last one accepted.
  EXPECT_FALSE(exact_sqrt(std::uint64_t{1} << 63).has_value());
  EXPECT_TRUE(exact_sqrt((std::uint64_t{1} << 63) - 1).has_value());
}

TEST(ExactSqrt, EqualsPlainRootWhenTheIntegerIsADouble) {
  std::mt19937_64 rng(3);
  for (int i = 0; i < 5000; ++i) {
    const std::uint64_t a = rng() >> (11 + rng() % 53);
    ASSERT_EQ(exact_sqrt(a), std::sqrt(static_cast<double>(a))) << a;
  }
}

TEST(ToInt64, TruncatesOrGivesTheIndefiniteValue) {
  constexpr std::int64_t indefinite = std::numeric_limits<std::int64_t>::min();
  EXPECT_EQ(to_int64(1.9), 1);
  EXPECT_EQ(to_int64(-1.9), -1);
  EXPECT_EQ(to_int64(0x1p62), std::int64_t{1} << 62);
  EXPECT_EQ(to_int64(std::nan("")), indefinite);
  // 2^63 is one past the largest 64-bit signed value, so it already counts as out of range.
  EXPECT_EQ(to_int64(0x1p63), indefinite);
  EXPECT_EQ(to_int64(-0x1p64), indefinite);
  EXPECT_EQ(to_int64(std::numeric_limits<double>::infinity()), indefinite);
}

TEST(Multiply96, IsTheExactProduct) {
  std::mt19937_64 rng(4);
  for (int i = 0; i < 2000; ++i) {
    const auto a = static_cast<std::int64_t>(rng());
    const auto b = static_cast<std::int32_t>(rng() & 0x7FFFFFFF);
    const __int128 p = static_cast<__int128>(a) * b;
    const Words96 w = multiply_96(a, b);
    // The unsigned form exposes the two's complement bits, so negative products compare word by
    // word, lowest word first.
    const auto u = static_cast<unsigned __int128>(p);
    ASSERT_EQ(w[0], static_cast<std::uint32_t>(u));
    ASSERT_EQ(w[1], static_cast<std::uint32_t>(u >> 32));
    ASSERT_EQ(w[2], static_cast<std::uint32_t>(u >> 64));
  }
}

TEST(Divide96, TruncatesTowardZero) {
  // The divisor, 3 x 2^30; multiples of it have known quotients, and one unit beyond a multiple
  // shows the rounding direction.
  constexpr std::int64_t unit = std::int64_t{3} << 30;
  EXPECT_EQ(divide_96_by_3(multiply_96(unit * 5, 1)), 5);
  EXPECT_EQ(divide_96_by_3(multiply_96(-1, 1)), 0);               // a shift would give -1
  EXPECT_EQ(divide_96_by_3(multiply_96(-unit * 7 - 1, 1)), -7);   // a floor would give -8
  EXPECT_EQ(divide_96_by_3(multiply_96(unit, 0x7FFFFFFF)), 0x7FFFFFFF);
  // Quotients past 32 bits keep their low word.
  EXPECT_EQ(divide_96_by_3(multiply_96(unit * 0x10000, 0x10001)), 0x10000);
}

}  // namespace
}  // namespace pvr::sim
