/// @file names.h The short names of players, teams and worms as set-up
/// copies and compares them: at most a given count of bytes, cut at the
/// first NUL or taken raw.
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <variant>

#include "sim/setup/match_request.h"

namespace pvr::sim::setup {

/// A name's bytes in whichever form it has.
inline std::span<const std::byte> name_bytes(const ShortName& name) {
  return std::visit([](const auto& bytes) { return std::span<const std::byte>(bytes); }, name);
}

/// The first bytes of a name up to its first NUL, at most `limit` of them.
inline std::span<const std::byte> name_until_nul(std::span<const std::byte> name, std::size_t limit) {
  const auto head = name.first(std::min(limit, name.size()));
  const auto nul = std::find(head.begin(), head.end(), std::byte{0});
  return head.first(static_cast<std::size_t>(nul - head.begin()));
}

/// Stores at most `limit` bytes of a name into a zeroed field: raw, or cut at
/// the first NUL.
template <std::size_t N>
void store_name(std::array<std::uint8_t, N>& field, std::span<const std::byte> name, std::size_t limit, bool raw) {
  field.fill(0);
  const auto taken = raw ? name.first(std::min({limit, name.size(), N})) : name_until_nul(name, std::min(limit, N));
  std::transform(taken.begin(), taken.end(), field.begin(),
                 [](std::byte b) { return std::to_integer<std::uint8_t>(b); });
}

/// Two names are equal when their bytes up to the first NUL within 17 are.
inline bool same_name(std::span<const std::byte> a, std::span<const std::byte> b) {
  return std::ranges::equal(name_until_nul(a, kNameBytes), name_until_nul(b, kNameBytes));
}

inline std::span<const std::byte> name_bytes(const std::array<std::uint8_t, kNameBytes>& field) {
  return std::as_bytes(std::span(field));
}

}  // namespace pvr::sim::setup
