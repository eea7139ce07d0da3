/// @file wagame_fixture.h Writers of small `.WAgame` recordings for tests and
/// fuzz seeds: the container, a header block from a few chosen fields, and
/// input messages in their stored layouts.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "utils/bytes.h"

namespace pvr::test {

/// The file: "WA", version, two length-prefixed blocks, the body.
pvr::utils::Bytes write_wagame_file(std::uint16_t file_version, pvr::utils::ByteView map_block,
                                    pvr::utils::ByteView header_block, pvr::utils::ByteView body);

struct FixturePlayer {
  std::uint8_t code = 1;
  std::string name = "Player";
};

struct FixtureTeam {
  std::uint8_t code = 1;
  std::int8_t owner = 0;
  std::uint8_t colour = 0;
  std::string name = "Team";
  std::int8_t worms = 4;
};

struct FixtureCarryRow {
  std::uint8_t starting_team = 0;
  /// Written only when the scheme's option byte 8 is not 0.
  std::uint8_t stock_flag = 0;
};

/// A header block's chosen fields; everything else is written as zeros or
/// short fixed texts. Each field is written only where its versions say.
struct FixtureHeader {
  std::uint16_t file_version = 20;
  std::uint16_t leading = 0;
  std::uint8_t class_byte = 0;
  std::uint16_t stream_version = 20;
  std::vector<std::pair<std::uint32_t, std::uint8_t>> times = {{1'700'000'000u, 0}};
  /// For file versions 7 to 9.
  std::uint32_t single_time = 1'600'000'000u;
  std::int32_t logic_version = 100;
  std::uint8_t header_kind = 1;

  // Kind 1.
  std::uint8_t builtin_scheme = 1;
  std::string scheme_magic = "SCHM";
  std::uint8_t scheme_version = 2;
  /// The stored size field (stream version 20 on); none writes 5 + options.
  std::optional<std::uint32_t> scheme_size;
  /// The option bytes; empty writes 216 (version 1), 292 (version 2) or 293
  /// (version 3) zeros.
  std::vector<std::uint8_t> scheme_options;
  std::uint32_t map_seed = 12345;
  std::string scheme_text = "Intermediate";
  std::uint8_t local_player = 0;
  std::array<std::optional<FixturePlayer>, 13> players = {FixturePlayer{}};

  std::array<std::uint32_t, 2> game_version_pair = {0, 0};
  std::array<std::optional<FixtureTeam>, 6> teams = {FixtureTeam{}};

  // Kind 1 carry-over.
  std::uint16_t carry_over = 0;
  std::uint8_t starting_alliance = 0;
  std::vector<FixtureCarryRow> carry_rows;
  std::uint8_t last_flag = 0;

  // Kinds 2 and 3.
  std::uint8_t alt_lead = 0;
  std::vector<std::string> alt_texts;
  /// Third field of the first item of the first group.
  std::uint8_t alt_item_c = 0;
  /// Last field of every item; not 0 adds the item's two u32.
  std::uint8_t alt_item_g = 0;
  /// Rows of the alternative body (one per alliance in a well-formed block).
  std::size_t alt_rows = 1;
  /// Tagged values, each written as its type byte and the given bytes.
  std::vector<std::pair<std::uint8_t, std::vector<std::uint8_t>>> alt_values;
  /// The game version the alternative body's items are written for
  /// (the unmasked value; 144 adds every item's two u32, 140 to 143 a byte).
  std::int64_t alt_game_version = -1;

  std::vector<std::uint8_t> trailing;
};

/// The header block of the fields above, written from the stored layout.
pvr::utils::Bytes write_header_block(const FixtureHeader& header);

}  // namespace pvr::test
