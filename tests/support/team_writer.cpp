/// @file team_writer.cpp Team file and team picture fixtures.
#include "support/team_writer.h"

#include <algorithm>
#include <cstdlib>

namespace pvr::test {

pvr::utils::Bytes team_record(const TeamFixture& team) {
  const bool own_grave = (team.grave & 0x80) != 0;
  const std::size_t size = kRecordSize + (own_grave ? kOwnGraveBytes : 0);
  pvr::utils::Bytes record(size);
  for (std::size_t i = 0; i < size; ++i) record[i] = static_cast<std::byte>((team.seed * 31u + i * 7u + (i >> 8)) & 0xFF);
  // The team name: 17 bytes, NUL-padded.
  for (std::size_t i = 0; i < 17; ++i) {
    record[i] = static_cast<std::byte>(i < team.name.size() ? static_cast<std::uint8_t>(team.name[i]) : 0);
  }
  record[kRecordGraveOffset] = static_cast<std::byte>(team.grave);
  const std::size_t statistics = kRecordStatisticsOffset + (own_grave ? kOwnGraveBytes : 0);
  for (std::size_t i = 0; i < 5; ++i) {
    const auto value = static_cast<std::uint32_t>(team.statistics[i]);
    for (std::size_t b = 0; b < 4; ++b) record[statistics + 8 * i + b] = static_cast<std::byte>(value >> (8 * b));
  }
  return record;
}

pvr::utils::Bytes team_file(const TeamFileFixture& file) {
  pvr::utils::ByteWriter writer;
  const auto count = file.count == -128 ? static_cast<std::int8_t>(file.records.size()) : file.count;
  writer.text("WGT").u8(file.byte_3).u8(file.byte_4).i8(count);
  for (const auto flag_byte : file.flag_bytes) writer.u8(flag_byte);
  for (const auto& record : file.records) writer.bytes(record);
  return writer.take();
}

pvr::utils::Bytes team_bmp(const TeamBmpFixture& bmp) {
  const std::uint32_t pixel_offset = 54 + 4 * static_cast<std::uint32_t>(bmp.table_entries);
  const std::size_t pixel_count = static_cast<std::size_t>(std::max(bmp.width, 0)) * static_cast<std::size_t>(std::abs(bmp.height));
  pvr::utils::ByteWriter writer;
  writer.text("BM").u32(static_cast<std::uint32_t>(pixel_offset + pixel_count)).u32(0).u32(pixel_offset);
  writer.u32(40).i32(bmp.width).i32(bmp.height).u16(1).u16(8).u32(0);
  writer.u32(static_cast<std::uint32_t>(pixel_count)).u32(2835).u32(2835).u32(bmp.colours_used).u32(0);
  for (std::size_t i = 0; i < bmp.table_entries; ++i) {
    const auto colour = i < bmp.palette.size() ? bmp.palette[i] : std::array<std::uint8_t, 3>{};
    writer.u8(colour[0]).u8(colour[1]).u8(colour[2]).u8(0);
  }
  for (std::size_t i = 0; i < pixel_count; ++i) {
    writer.u8(i < bmp.pixels_bottom_up.size() ? bmp.pixels_bottom_up[i] : 0);
  }
  return writer.take();
}

}  // namespace pvr::test
