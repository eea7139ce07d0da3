/// @file variant.cpp Conversions between the variant's kinds.
#include "rml/base/variant.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include <fmt/format.h>

namespace Rml {

namespace {

// Converts a variant's held value to the kind a caller asks for. Each getter visits the value with
// a set of lambdas joined by this helper, where overload resolution picks the exact match for
// empty, text or bool and leaves the numbers to the generic lambda. An empty value or a text that
// doesn't convert gives the caller's fallback, except in get_string, which gives an empty text.
template <typename... F>
struct Overload : F... {
  using F::operator()...;
};

}  // namespace

Variant::Type Variant::GetType() const {
  // Indexed by the position of the held alternative, so the order must match the std::variant
  // declaration of value_.
  static constexpr Type types[] = {NONE, BOOL, INT, INT64, FLOAT, DOUBLE, STRING};
  return types[value_.index()];
}

bool Variant::get_bool(bool fallback) const {
  return std::visit(Overload{[&](std::monostate) { return fallback; },
                             [&](const String& s) {
                               // Only these four spellings convert. The text "12" gives the
                               // fallback, although the number 12 gives true.
                               if (s == "true" || s == "1") return true;
                               if (s == "false" || s == "0") return false;
                               return fallback;
                             },
                             [](auto v) { return v != 0; }},
                    value_);
}

std::int64_t Variant::get_int(std::int64_t fallback) const {
  return std::visit(Overload{[&](std::monostate) { return fallback; },
                             [&](const String& s) {
                               std::int64_t value = 0;
                               const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
                               // The whole text must be consumed, so "12px" is no integer, nor is
                               // "2.7", of which only the 2 is read here.
                               if (error == std::errc{} && end == s.data() + s.size()) return value;
                               double d = 0;
                               // Second try for texts such as "1e3", which gives 1000, or "2.7",
                               // which is cut to 2.
                               const auto [end2, error2] = std::from_chars(s.data(), s.data() + s.size(), d);
                               // The bound lies just under 2^63, about 9.22e18, because casting a
                               // double outside the range of int64 is undefined.
                               if (error2 == std::errc{} && end2 == s.data() + s.size() && std::isfinite(d) &&
                                   std::fabs(d) < 9.2e18) {
                                 return static_cast<std::int64_t>(d);
                               }
                               return fallback;
                             },
                             [](bool v) { return std::int64_t{v ? 1 : 0}; },
                             [&](auto v) {
                               if constexpr (std::is_floating_point_v<decltype(v)>) {
                                 // Infinities, NaN and values too large for int64 give the
                                 // fallback instead of reaching the cast.
                                 if (!std::isfinite(v) || std::fabs(v) >= 9.2e18) return fallback;
                               }
                               return static_cast<std::int64_t>(v);
                             }},
                    value_);
}

double Variant::get_double(double fallback) const {
  return std::visit(Overload{[&](std::monostate) { return fallback; },
                             [&](const String& s) {
                               double value = 0;
                               const auto [end, error] = std::from_chars(s.data(), s.data() + s.size(), value);
                               return error == std::errc{} && end == s.data() + s.size() ? value : fallback;
                             },
                             [](bool v) { return v ? 1.0 : 0.0; }, [](auto v) { return static_cast<double>(v); }},
                    value_);
}

String Variant::get_string() const {
  return std::visit(Overload{[](std::monostate) { return String(); }, [](const String& s) { return s; },
                             [](bool v) { return String(v ? "true" : "false"); },
                             [](auto v) { return fmt::format("{}", v); }},
                    value_);
}

}  // namespace Rml
