/// @file team_writer.cpp Team file and team picture fixtures.
#include "support/team_writer.h"

#include <algorithm>

namespace pvr::test {

pvr::utils::Bytes team_record(const TeamFixture& team) {
  const bool own_grave = (team.grave & 0x80) != 0;
  const std::size_t size = kRecordSize + (own_grave ? kOwnGraveBytes : 0);
  pvr::utils::Bytes record(size);
  // The i >> 8 term keeps the pattern from repeating every 256 bytes: with seed 1, byte 0 is 31
  // and byte 256 is 32.
  for (std::size_t i = 0; i < size; ++i) record[i] = static_cast<std::byte>((team.seed * 31u + i * 7u + (i >> 8)) & 0xFF);
  // The team name: 17 bytes, NUL-padded.
  for (std::size_t i = 0; i < 17; ++i) {
    // A name of 17 bytes or more is cut there and leaves no NUL.
    record[i] = static_cast<std::byte>(i < team.name.size() ? static_cast<std::uint8_t>(team.name[i]) : 0);
  }
  record[kRecordGraveOffset] = static_cast<std::byte>(team.grave);
  // An own grave moves the statistics from 222 to 2046.
  const std::size_t statistics = kRecordStatisticsOffset + (own_grave ? kOwnGraveBytes : 0);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto value = static_cast<std::uint32_t>(team.statistics[i]);
    // Little-endian, 8 bytes apart: without an own grave the second value fills 230 to 233, and
    // 234 to 237 keep the pattern.
    for (std::size_t b = 0; b < 4; ++b) record[statistics + 8 * i + b] = static_cast<std::byte>(value >> (8 * b));
  }
  return record;
}

pvr::utils::Bytes team_file(const TeamFileFixture& file) {
  pvr::utils::ByteWriter writer;
  // A count other than -128 is written as given, so the header can disagree with the records.
  const auto count = file.count == -128 ? static_cast<std::int8_t>(file.records.size()) : file.count;
  writer.text("WGT").u8(file.byte_3).u8(file.byte_4).i8(count);
  for (const auto flag_byte : file.flag_bytes) writer.u8(flag_byte);
  for (const auto& record : file.records) writer.bytes(record);
  return writer.take();
}

}  // namespace pvr::test
