/// @file scheme_extension.h The extended options of a version-3 scheme as a
/// recording's header checks them: the 110 bytes after the first 292 option
/// bytes, their defaults and their allowed values.
#pragma once

#include <cstddef>
#include <span>

namespace pvr::protocol::wagame {

inline constexpr std::size_t kExtendedOptionsStart = 292;
inline constexpr std::size_t kExtendedOptionsBytes = 110;

/// The 110 default extended bytes, for what a file doesn't store.
std::span<const std::byte, kExtendedOptionsBytes> default_extended_options();

/// True when every checked field of the extended bytes holds an allowed value.
bool extended_options_pass(std::span<const std::byte, kExtendedOptionsBytes> extended);

}  // namespace pvr::protocol::wagame
