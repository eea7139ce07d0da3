/// @file resources.h Finds a resource in the bytes of a Windows program file
/// (PE32 or PE32+) without loading it: the built-in schemes, the version block
/// and the bitmaps of WA.exe.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::assets {

/// Why a resource isn't found.
enum class ResourceError : std::uint8_t {
  not_pe = 0,                   ///< no "MZ", or no "PE\0\0" at the PE header's offset
  cut_short = 1,                ///< a header field or section header lies past the end
  unknown_optional_header = 2,  ///< optional header magic neither 0x10B nor 0x20B
  no_resources = 3,             ///< no resource data directory, size 0, or unmapped
  bad_directory = 4,            ///< the resource tree is malformed
  not_found = 5,                ///< no entry of the asked type or number
  data_outside_sections = 6,    ///< the resource's bytes lie in no section
};

/// How one level of the resource tree is chosen. Given with a non-empty name:
/// the named entry of that name (ASCII letters compared without case); given
/// with an empty name: the numbered entry of that number; not given: the
/// first numbered entry.
struct ResourceKey {
  std::uint32_t number = 0;
  std::string_view name;
  bool given = false;
};

/// The resource's bytes, viewed inside `file` (valid as long as `file` is).
std::expected<pvr::utils::ByteView, ResourceError> exe_resource(pvr::utils::ByteView file, ResourceKey type,
                                                                std::uint32_t number);
std::expected<pvr::utils::ByteView, ResourceError> exe_resource(pvr::utils::ByteView file, std::uint32_t type,
                                                                std::uint32_t number);
std::expected<pvr::utils::ByteView, ResourceError> exe_resource(pvr::utils::ByteView file, std::string_view type,
                                                                std::uint32_t number);

/// Looks for an entry of the directory table at `table` (an offset in the
/// resource area); gives the entry's raw target field (top bit included) or
/// `not_found_error` when nothing matches, or `bad_directory`.
std::expected<std::uint32_t, ResourceError> find_resource_entry(pvr::utils::ByteView area, std::uint32_t table,
                                                                ResourceKey key, ResourceError not_found_error);

}  // namespace pvr::assets
