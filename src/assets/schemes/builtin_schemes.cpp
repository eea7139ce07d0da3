/// @file builtin_schemes.cpp Built-in schemes and version of WA.exe, and the
/// map library and theme name tables.
#include "assets/schemes/builtin_schemes.h"

#include <algorithm>

#include "assets/archives/resources.h"
#include "filesystem/game_folder.h"

namespace pvr::assets {

using pvr::utils::ByteView;

namespace {

// Rows must stay in number order without gaps, because builtin_scheme_row takes row n from index n
// - 1. A place above 0 is the 1-based position of the same key in kNames: SCHM_CLASSIC has place 5
// and is kNames[4]. The rows with place 0 share SCHM_DEFAULT, so a lookup by key names them
// "Intermediate" too.
constexpr std::array<BuiltinSchemeRow, kBuiltinSchemeCount> kTable{{
    {1, 10051, "SCHM_BEGINNER", 1},
    {2, 10052, "SCHM_DEFAULT", 2},
    {3, 10053, "SCHM_ADVANCED", 3},
    {4, 285, "SCHM_DEFAULT", 0},
    {5, 286, "SCHM_DEFAULT", 0},
    {6, 10057, "SCHM_ARTILLERY", 7},
    {7, 10055, "SCHM_CLASSIC", 5},
    {8, 10061, "SCHM_ARMAGEDDON", 11},
    {9, 10060, "SCHM_DARKSIDE", 10},
    {10, 334, "SCHM_DEFAULT", 0},
    {11, 10056, "SCHM_RETRO", 6},
    {12, 336, "SCHM_DEFAULT", 0},
    {13, 10059, "SCHM_STRATEGIC", 9},
    {14, 10058, "SCHM_SUDDENSINKING", 8},
    {15, 10054, "SCHM_TOURNAMENT", 4},
    {16, 10062, "SCHM_BLASTZONE", 12},
    {17, 10063, "SCHM_FULL", 13},
}};

// The order is what the place column of kTable counts by, so a name moved here needs its place
// changed there.
constexpr std::array<BuiltinSchemeName, 13> kNames{{
    {"SCHM_BEGINNER", "Beginner"},
    {"SCHM_DEFAULT", "Intermediate"},
    {"SCHM_ADVANCED", "Pro"},
    {"SCHM_TOURNAMENT", "Tournament"},
    {"SCHM_CLASSIC", "Classic"},
    {"SCHM_RETRO", "Retro"},
    {"SCHM_ARTILLERY", "Artillery"},
    {"SCHM_SUDDENSINKING", "Sudden Sinking"},
    {"SCHM_STRATEGIC", "Strategic"},
    {"SCHM_DARKSIDE", "The Darkside"},
    {"SCHM_ARMAGEDDON", "Armageddon"},
    {"SCHM_BLASTZONE", "Blast Zone"},
    {"SCHM_FULL", "Full Wormage"},
}};

constexpr std::array<MapLibraryName, 52> kMaps{{
    {"ArtClass", 0}, {"Beach", 0},    {"Birthday", 0}, {"Books", 0},    {"Canyons", 0},  {"Cars", 0},
    {"Chateau", 0},  {"Chemist", 0},  {"City", 0},     {"Desert", 0},   {"Dino", 0},     {"Droids", 0},
    {"EB", 0},       {"Farmyard", 0}, {"Fish", 0},     {"Flowers", 0},  {"Fruit", 0},    {"Fruity2", 0},
    {"GunBox", 0},   {"Holland", 0},  {"Horny", 1},    {"Junk", 1},     {"Kermit", 0},   {"MadCows", 0},
    {"Mars", 0},     {"MPSLogo", 0},  {"Mushroom", 0}, {"NewYork", 0},  {"Paris", 0},    {"Plumbing", 0},
    {"Polar", 0},    {"Pumpkins", 0}, {"Rocky", 0},    {"Sci", 0},      {"Shoes", 0},    {"Snow", 0},
    {"Space", 0},    {"Speccy", 0},   {"Squiggle", 0}, {"Stones", 0},   {"Sub", 0},      {"T17logo", 0},
    {"T17Space", 0}, {"Tech", 1},     {"Toys", 0},     {"Train", 0},    {"Treasure", 0}, {"Village", 0},
    {"Windmill", 0}, {"Witch", 0},    {"Woods", 0},    {"Wormore", 0},
}};

// The position is the theme index, "-Beach" being 0 and "Urban" 28, so the order must not change.
constexpr std::array<std::string_view, 29> kThemes{
    "-Beach",  "-Desert",  "-Farm", "-Forest",   "-Hell", "Art",    "Cheese", "Construction", "Desert", "Dungeon",
    "Easter",  "Forest",   "Fruit", "Gulf",      "Hell",  "Hospital", "Jungle", "Manhattan", "Medieval", "Music",
    "Pirate",  "Snow",     "Space", "Sports",    "Tentacle", "Time", "Tools",  "Tribal",       "Urban"};

constexpr std::int32_t kFallbackScheme = 2;
constexpr std::uint8_t kBadScheme = 5;
// Bytes 192-215: the settings of slots 39-44, the six utilities.
constexpr std::size_t kUtilitiesAt = kWeaponSlotsAt + 4 * 39;

// Brings a number into 1..17, so that callers can subtract 1 and index without a further check: 17
// stays 17, while 0, -1 and 18 become 2.
std::int32_t effective_number(std::int32_t number) {
  return number >= 1 && number <= static_cast<std::int32_t>(kBuiltinSchemeCount) ? number : kFallbackScheme;
}

}  // namespace

std::span<const BuiltinSchemeRow> builtin_scheme_table() { return kTable; }

const BuiltinSchemeRow& builtin_scheme_row(std::int32_t number) {
  return kTable[static_cast<std::size_t>(effective_number(number) - 1)];
}

std::span<const BuiltinSchemeName> builtin_scheme_names() { return kNames; }

// Compares keys exactly, case included. The returned view points at a string literal and so stays
// valid for the whole run.
std::optional<std::string_view> builtin_scheme_name(std::string_view key) {
  const auto found = std::ranges::find(kNames, key, &BuiltinSchemeName::key);
  if (found == kNames.end()) return std::nullopt;
  return found->name;
}

bool check_builtin_scheme(ByteView bytes) {
  // The size test comes first because first(4) and bytes[4] need at least five bytes.
  if (bytes.size() <= 5 || pvr::utils::text_of(bytes.first(4)) != "SCHM") return false;
  const auto version = std::to_integer<std::uint8_t>(bytes[4]);
  // The sizes are the 5-byte header plus the settings: 5 + 216 for version 1 and 5 + 292 for
  // version 2. This is stricter than read_scheme, which also takes a version-1 file of 297 bytes.
  return (version == 1 && bytes.size() == 221) || (version == 2 && bytes.size() == 297);
}

// It is all or nothing: the schemes already copied are dropped when a later row fails, and the
// error carries that row's number.
std::expected<BuiltinSchemes, BuiltinSchemesError> builtin_schemes_of(ByteView exe) {
  BuiltinSchemes result;
  for (const BuiltinSchemeRow& row : kTable) {
    const auto found = exe_resource(exe, "SCHEMES", static_cast<std::uint32_t>(row.resource_id));
    if (!found)
      return std::unexpected(BuiltinSchemesError{
          BuiltinSchemesErrorKind::lookup_failed,
          static_cast<std::uint8_t>(found.error()), row.number});
    if (!check_builtin_scheme(*found))
      return std::unexpected(BuiltinSchemesError{
          BuiltinSchemesErrorKind::bad_scheme, kBadScheme, row.number});
    // The bytes are copied out of the program, so the result doesn't depend on exe staying alive.
    // read_builtin_schemes needs this, as its copy of WA.exe ends with the call.
    result.schemes[static_cast<std::size_t>(row.number - 1)].assign(
        found->begin(), found->end());
  }
  return result;
}

// The view points into the given schemes, which must outlive it.
ByteView builtin_scheme_bytes(const BuiltinSchemes& schemes, std::int32_t number) {
  return schemes.schemes[static_cast<std::size_t>(effective_number(number) - 1)];
}

// Copies the stored settings first and then overwrites the parts a built-in scheme doesn't take
// from its resource, so the clearing has to stay after the copy.
SchemeBlock builtin_scheme_block(const BuiltinSchemes& schemes, std::int32_t number) {
  const std::int32_t n = effective_number(number);
  const ByteView bytes = builtin_scheme_bytes(schemes, n);
  SchemeBlock block{};
  // Schemes that were never filled have no bytes here; the block then stays zero apart from the
  // default extended options.
  if (bytes.size() > 5) {
    // Version 1 ends where the super weapons start and version 2 where the extended options start,
    // so a 221-byte scheme gives 216 settings bytes and a 297-byte one 292.
    const std::size_t limit = std::to_integer<std::uint8_t>(bytes[4]) == 1 ? kSuperWeaponsAt : kExtendedAt;
    const ByteView data = bytes.subspan(5);
    const std::size_t count = std::min(data.size(), limit);
    for (std::size_t i = 0; i < count; ++i) block[i] = std::to_integer<std::uint8_t>(data[i]);
  }
  // Clears bytes 192..215, whatever the resource held there; only scheme 17 keeps its own utility
  // settings.
  if (n != 17) std::fill(block.begin() + kUtilitiesAt, block.begin() + kSuperWeaponsAt, 0);
  // Bytes 216..291 are cleared for version 2 as well, although the loop above has just copied
  // them.
  std::fill(block.begin() + kSuperWeaponsAt, block.begin() + kExtendedAt, 0);
  fill_default_extended(block);
  return block;
}

// Works in layers: a base block first, then the described bytes over it from byte 0 on. With 216
// described bytes, everything from byte 216 on remains as the base left it.
SchemeBlock described_scheme_block(const BuiltinSchemes& schemes, std::optional<std::int8_t> builtin,
                                   std::uint8_t version, ByteView described) {
  SchemeBlock block{};
  // A negative number means no built-in base, just as an absent one does. A 0 or a number past 17
  // still counts as built-in and ends up as scheme 2 through effective_number.
  const bool use_builtin = builtin.has_value() && *builtin >= 0;
  if (use_builtin) block = builtin_scheme_block(schemes, *builtin);
  if (version == 3 || !use_builtin) fill_default_extended(block);
  if (version == 1 && !use_builtin)
    std::fill(block.begin() + kSuperWeaponsAt, block.begin() + kExtendedAt, 0);
  const std::size_t count = std::min(described.size(), kSchemeBlockSize);
  for (std::size_t i = 0; i < count; ++i)
    block[i] = std::to_integer<std::uint8_t>(described[i]);
  return block;
}

std::expected<ExeVersion, ExeVersionError> exe_version(ByteView exe) {
  const auto found = exe_resource(exe, 16, 1);
  if (!found) return std::unexpected(exe_version_error(found.error()));
  const ByteView data = *found;
  // The resource starts with three 16-bit words, the second being the length of the fixed version
  // data, which is 52 bytes. That data starts at byte 40, so 40 + 52 = 92 bytes must be there;
  // this also covers the fixed offsets read below.
  if (data.size() < 92 || pvr::utils::get_u16(data, 2) < 52)
    return std::unexpected(ExeVersionError::bad_version_resource);
  constexpr std::string_view kKey = "VS_VERSION_INFO";
  for (std::size_t i = 0; i < kKey.size(); ++i) {
    // The key is stored in UTF-16, two bytes to a character: 15 characters from byte 6 on end at
    // byte 36, where the terminating zero is checked next.
    if (pvr::utils::get_u16(data, 6 + 2 * i) != static_cast<unsigned char>(kKey[i])) {
      return std::unexpected(ExeVersionError::bad_version_resource);
    }
  }
  // Two bytes of padding after the terminator bring the fixed data to a multiple of four, so its
  // signature is at byte 40.
  if (pvr::utils::get_u16(data, 36) != 0 || pvr::utils::get_u32(data, 40) != 0xFEEF04BDU) {
    return std::unexpected(ExeVersionError::bad_version_resource);
  }
  // Each 32-bit half holds two parts, the more important one in the upper 16 bits: 0x00010002
  // gives major 1 and minor 2.
  const std::uint32_t most = pvr::utils::get_u32(data, 48);
  const std::uint32_t least = pvr::utils::get_u32(data, 52);
  return ExeVersion{static_cast<std::uint16_t>(most >> 16), static_cast<std::uint16_t>(most),
                    static_cast<std::uint16_t>(least >> 16), static_cast<std::uint16_t>(least)};
}

std::span<const MapLibraryName> map_library_names() { return kMaps; }
std::span<const std::string_view> theme_names() { return kThemes; }

}  // namespace pvr::assets

namespace pvr::filesystem {

std::expected<pvr::assets::BuiltinSchemes, pvr::assets::BuiltinSchemesError>
read_builtin_schemes(const GameFolder &folder) {
  const auto exe = folder.read_file("WA.exe");
  if (exe) return pvr::assets::builtin_schemes_of(*exe);
  // Only a WA.exe that isn't there (or isn't a file) is missing. One that is
  // there but doesn't read is taken as holding no bytes, so it is reported as
  // a WA.exe that doesn't read as a program.
  const auto error = exe.error();
  if (error == std::errc::no_such_file_or_directory || error == std::errc::is_a_directory ||
      error == std::errc::invalid_argument) {
    // Scheme number 0 says that no row was reached; real rows start at 1.
    return std::unexpected(pvr::assets::BuiltinSchemesError{pvr::assets::BuiltinSchemesErrorKind::no_wa_exe, 5, 0});
  }
  return pvr::assets::builtin_schemes_of({});
}

}  // namespace pvr::filesystem
