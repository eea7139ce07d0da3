/// @file variant.h A value of one of a few kinds: what attributes and event
/// parameters hold.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "rml/base/types.h"

namespace Rml {

class Variant {
 public:
  enum Type : char { NONE = '-', BOOL = 'B', INT = 'i', INT64 = 'l', FLOAT = 'f', DOUBLE = 'd', STRING = 's' };

  Variant() = default;
  Variant(bool value) : value_(value) {}
  Variant(int value) : value_(value) {}
  Variant(std::int64_t value) : value_(value) {}
  Variant(float value) : value_(value) {}
  Variant(double value) : value_(value) {}
  Variant(String value) : value_(std::move(value)) {}
  Variant(const char* value) : value_(String(value)) {}

  Type GetType() const;
  /// The value converted to T (bool, a number or String); the default when
  /// it has none or doesn't convert (a text that isn't a number).
  template <typename T>
  T Get(T default_value = T()) const;
  /// The text when the variant holds one, else null.
  const String* GetString() const { return std::get_if<String>(&value_); }

  bool operator==(const Variant&) const = default;

 private:
  bool get_bool(bool fallback) const;
  std::int64_t get_int(std::int64_t fallback) const;
  double get_double(double fallback) const;
  String get_string() const;

  std::variant<std::monostate, bool, int, std::int64_t, float, double, String> value_;
};

template <typename T>
T Variant::Get(T default_value) const {
  if constexpr (std::is_same_v<T, bool>) {
    return get_bool(default_value);
  } else if constexpr (std::is_integral_v<T>) {
    return static_cast<T>(get_int(default_value));
  } else if constexpr (std::is_floating_point_v<T>) {
    return static_cast<T>(get_double(default_value));
  } else {
    static_assert(std::is_same_v<T, String>, "a variant converts to bool, numbers and String");
    return GetType() == NONE ? default_value : get_string();
  }
}

}  // namespace Rml
