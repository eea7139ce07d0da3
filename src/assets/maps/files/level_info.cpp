/// @file level_info.cpp Reading and writing the 40-byte level description.
#include "assets/maps/files/level_info.h"

namespace pvr::assets {

namespace {

// The fields in their on-disk order.
constexpr std::array<std::uint32_t LevelInfo::*, 10> kFields = {
    &LevelInfo::land_seed,       &LevelInfo::object_seed,     &LevelInfo::cavern,      &LevelInfo::shape,
    &LevelInfo::border,          &LevelInfo::objects_percent, &LevelInfo::bridges_percent,
    &LevelInfo::water_level,     &LevelInfo::theme_code,      &LevelInfo::last_field,
};

// One step of the generator; the unsigned product wraps at 2^32, which the sequence relies on.
constexpr std::uint32_t rand_step(std::uint32_t state) { return state * 214013u + 2531011u; }

}  // namespace

// Takes the values as they are, without range checks; those are left to the caller.
LevelInfo read_level_info(std::span<const std::byte, kLevelInfoSize> bytes, std::uint16_t spawn_places) {
  LevelInfo level;
  for (std::size_t i = 0; i < kFields.size(); ++i) level.*kFields[i] = utils::get_u32(bytes, 4 * i);
  level.spawn_places = spawn_places;
  return level;
}

std::array<std::byte, kLevelInfoSize> write_level_info(const LevelInfo& level) {
  std::array<std::byte, kLevelInfoSize> bytes{};
  for (std::size_t i = 0; i < kFields.size(); ++i) utils::store_u32(bytes, 4 * i, level.*kFields[i]);
  return bytes;
}

utils::Bytes level_chunk_bytes(const LevelInfo& level) {
  const auto fixed = write_level_info(level);
  utils::Bytes bytes(fixed.begin(), fixed.end());
  // 18 places add nothing, 20 add the byte 0x14, and 300 (0x012C) add 0x2C, then 0x01. A value of
  // 256 or more is never 18, so the high byte always follows a low byte.
  if (level.spawn_places != kDefaultSpawnPlaces) bytes.push_back(static_cast<std::byte>(level.spawn_places & 0xFF));
  if (level.spawn_places >= 256) bytes.push_back(static_cast<std::byte>(level.spawn_places >> 8));
  return bytes;
}

// Seed 0 draws 38 and then 7719, which gives 38 x 65536 + 7719 = 2498087. Bit 15 and bit 31 of the
// result are always 0.
std::uint32_t next_seed(std::uint32_t x) {
  const std::uint32_t first = rand_step(x);
  const std::uint32_t second = rand_step(first);
  return ((first >> 16) & 0x7FFF) * 65536u + ((second >> 16) & 0x7FFF);
}

}  // namespace pvr::assets
