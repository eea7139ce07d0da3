/// @file team_writer.h Team file fixtures, written from the file's layout:
/// team records and whole team files.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "utils/bytes.h"

namespace pvr::test {

/// What a fixture team record says; every byte it doesn't name is filled
/// with a pattern made from the seed, so that a reader and a writer must
/// carry all of them.
struct TeamFixture {
  std::string name = "Team";
  std::uint8_t grave = 1;  ///< with the top bit set the record holds its own grave
  std::array<std::int32_t, 5> statistics{};  ///< first counts: lost, won, drawn, kills, team kills
  std::uint8_t seed = 1;
};

/// Offsets in a team record without its own grave; add kOwnGraveBytes past
/// the grave byte when the record holds one.
inline constexpr std::size_t kRecordGraveOffset = 220;
inline constexpr std::size_t kRecordStatisticsOffset = 222;
inline constexpr std::size_t kOwnGraveBytes = 1824;
inline constexpr std::size_t kRecordSize = 2032;

/// A team record: 2,032 bytes, or 3,856 with its own grave.
pvr::utils::Bytes team_record(const TeamFixture& team);

/// A team file: "WGT", byte 3, byte 4, the announced count, five flag bytes
/// and the records as given.
struct TeamFileFixture {
  std::uint8_t byte_3 = 7;
  std::uint8_t byte_4 = 4;
  std::int8_t count = -128;  ///< -128: the number of records
  std::array<std::uint8_t, 5> flag_bytes{};
  std::vector<pvr::utils::Bytes> records{};
};
pvr::utils::Bytes team_file(const TeamFileFixture& file);

}  // namespace pvr::test
