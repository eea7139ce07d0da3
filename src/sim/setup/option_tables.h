/// @file option_tables.h The round's scheme and versions turned into the
/// request's option area: the weapon settings area through seventeen option
/// tables scaled by the strength tables, the rule options, the by-version
/// defaults and the rules extension the players run. Table-driven and exact
/// to the byte; option position p is byte p of the option area.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>

#include "sim/setup/match_request.h"
#include "sim/setup/settings_record.h"

namespace pvr::sim::setup {

inline constexpr SetupFailure kStrengthPastTables{8, "a weapon strength index past the strength tables"};

/// Step 3 of make_match_request: the option area from the record's scheme,
/// versions and rules extension. Every table row runs; a strength lookup past
/// the strength tables writes 0 and then fails the whole step.
std::expected<void, SetupFailure> apply_scheme(const MatchRequest& record, SettingsRecord& request);

/// How a row computes its value v from scheme byte sN.
enum class RowKind : std::uint8_t {
  constant = 0,  ///< v = value
  byte = 1,      ///< v = sN
  twenty = 2,    ///< v = 20 x sN
  strength = 3,  ///< v = value x P_k(sN) / 100
};

/// One row: writes the low `width` bytes of v from weapon settings area byte
/// `area` on (area byte a is option position 20 + a).
struct OptionRow {
  std::uint16_t area;
  std::uint8_t width;
  RowKind kind;
  std::uint16_t scheme_byte;
  std::uint8_t strength_row;
  std::int32_t value;
};

inline constexpr std::size_t kOptionTableCount = 17;
/// The option tables 0 to 16.
std::span<const OptionRow> option_table(std::size_t table);

/// The strength percentage of row k (0 to 3) for the signed index i (a
/// scheme byte read as signed); none where the outside game would read past
/// its strength tables.
std::optional<std::int32_t> strength_percent(std::int32_t logic_version, std::int32_t index, std::size_t row);

/// The version code of a logic version (0 outside 0 to 500).
std::uint8_t version_code(std::int32_t logic_version);
/// The rank of a rules-extension build: 1 (newest) to 13; none (0) for
/// builds 0, 35 and above and negative ones.
std::uint8_t extension_rank(std::int32_t build);

/// The extension type of a player's game version. The outside game's table
/// of it is not given here: every game version stands in as type 0 (no
/// extension) until the real table is supplied.
std::uint8_t version_type(std::int32_t game_version);

/// The rules-extension build of type t for a stamp; may cap the logic
/// version by the scheme (positions 569, 570, 571 and the logic version).
void set_logic_version(std::uint8_t type, std::uint64_t stamp, SettingsRecord& request);
/// The options a version code changes.
void version_code_changes(std::uint8_t code, OptionArea& options);
/// The options the rules-extension build's rank reads from the scheme.
void extension_options(SettingsRecord& request);
/// The Ninja Rope option of the rules extension (positions 589, 590, 592).
void rope_option(std::uint8_t x, std::int32_t build, OptionArea& options);

}  // namespace pvr::sim::setup
