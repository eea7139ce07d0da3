/// @file builtin_schemes.h What WA.exe carries besides its code: the 17
/// built-in schemes (resources of type "SCHEMES") and the file version, and
/// two fixed name tables of the outside game (map library, theme folders).
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string_view>

#include "assets/archives/resources.h"
#include "assets/schemes/scheme_file.h"
#include "utils/bytes.h"

namespace pvr::filesystem {
class GameFolder;
}

namespace pvr::assets {

inline constexpr std::size_t kBuiltinSchemeCount = 17;

/// One built-in scheme: its number, its resource id in WA.exe, the language
/// key of its name and its place (1-13) among the shown names (0: none).
struct BuiltinSchemeRow {
  std::int32_t number;
  std::int32_t resource_id;
  std::string_view key;
  std::int32_t place;
};

/// A shown name of a built-in scheme by its language key.
struct BuiltinSchemeName {
  std::string_view key;
  std::string_view name;
};

/// The raw resource bytes of built-in schemes 1 to 17 (index number - 1),
/// each a version-1 file of 221 bytes or a version-2 file of 297 bytes.
struct BuiltinSchemes {
  std::array<pvr::utils::Bytes, kBuiltinSchemeCount> schemes;
};

/// What stopped the read of the built-in schemes, by the game's numbers.
enum class BuiltinSchemesErrorKind : std::uint8_t {
  lookup_failed = 0, ///< a scheme's resource lookup failed
  bad_scheme = 1,    ///< a scheme's bytes don't check
  no_wa_exe = 2,     ///< the game folder has no WA.exe
};

/// Why the built-in schemes can't be had.
struct BuiltinSchemesError {
  BuiltinSchemesErrorKind kind;
  std::uint8_t detail; ///< lookup_failed: the ResourceError number; otherwise 5
  std::int32_t scheme_number;
};

/// The file version of a program: major.minor.build.private.
struct ExeVersion {
  std::uint16_t major = 0;
  std::uint16_t minor = 0;
  std::uint16_t build = 0;
  std::uint16_t private_part = 0;
  bool operator==(const ExeVersion&) const = default;
};

/// A map of the game's map library; the flag is 1 for three of them.
struct MapLibraryName {
  std::string_view name;
  std::uint32_t flag;
};

std::span<const BuiltinSchemeRow> builtin_scheme_table();
/// The row of a number; scheme 2's row for a number outside 1..17.
const BuiltinSchemeRow& builtin_scheme_row(std::int32_t number);
/// The 13 shown names in place order.
std::span<const BuiltinSchemeName> builtin_scheme_names();
/// The shown name of a language key; none when the table lacks it.
std::optional<std::string_view> builtin_scheme_name(std::string_view key);

/// True for a version-1 scheme file of exactly 221 bytes or a version-2 one
/// of exactly 297 bytes.
bool check_builtin_scheme(pvr::utils::ByteView bytes);

/// The 17 built-in schemes from the bytes of WA.exe; the first row that fails
/// stops the read.
std::expected<BuiltinSchemes, BuiltinSchemesError> builtin_schemes_of(pvr::utils::ByteView exe);

/// The raw bytes of a built-in scheme (scheme 2's for a number outside 1..17).
pvr::utils::ByteView builtin_scheme_bytes(const BuiltinSchemes& schemes, std::int32_t number);
/// A built-in scheme as a full block: the utilities' settings cleared (but for
/// scheme 17), the super weapons cleared, the default extended options.
SchemeBlock builtin_scheme_block(const BuiltinSchemes& schemes, std::int32_t number);
/// The block a recording's header or an online round's description stands
/// for: an optional built-in number, the scheme version byte and the
/// described bytes (at most 402 are used).
SchemeBlock described_scheme_block(const BuiltinSchemes& schemes, std::optional<std::int8_t> builtin,
                                   std::uint8_t version, pvr::utils::ByteView described);

/// Why a program's file version can't be had: 0 to 6 are the resource
/// lookup's ResourceError, number for number (exe_version_error makes them);
/// 7 is a version resource that isn't one.
enum class ExeVersionError : std::uint8_t {
  bad_version_resource = 7,
};
constexpr ExeVersionError exe_version_error(ResourceError lookup) {
  return static_cast<ExeVersionError>(static_cast<std::uint8_t>(lookup));
}

/// The file version from a program's version resource (type 16, id 1).
std::expected<ExeVersion, ExeVersionError>
exe_version(pvr::utils::ByteView exe);

/// The 52 maps of the game's map library, in the game's order.
std::span<const MapLibraryName> map_library_names();
/// The 29 theme folder names, by theme index 0..28.
std::span<const std::string_view> theme_names();

}  // namespace pvr::assets

namespace pvr::filesystem {

/// The built-in schemes of the game folder's "WA.exe"; kind 2 (detail 5,
/// scheme 0) when the file isn't there, and what no bytes give when it is
/// there but doesn't read.
std::expected<pvr::assets::BuiltinSchemes, pvr::assets::BuiltinSchemesError> read_builtin_schemes(
    const GameFolder& folder);

}  // namespace pvr::filesystem
