/// @file map_file.cpp Reading map files of the three kinds and checking
/// their level description.
#include "assets/maps/map_file.h"

namespace pvr::assets {

namespace {

// Turns the bytes of a map file into a MapFile or an error code, and writes the seeded kind. The
// kind word picks the path: a picture map goes through the PNG reader, which also supplies the
// level, while the other kinds carry the level right after the kind. A drawn map must pass its
// header check before its bytes are copied. The paths meet again at one set of range checks on the
// level, so a level is held to the same limits wherever it came from.
constexpr std::size_t kKindSize = 4;
constexpr std::size_t kHeadSize = kKindSize + kLevelInfoSize;
constexpr std::size_t kDrawnHeaderEnd = 72;
constexpr std::uint32_t kDrawnMagic = 0x4952544C;  // "LTRI"
constexpr std::uint16_t kDrawnWidth = 1920;
constexpr std::uint16_t kDrawnHeight = 696;
constexpr std::uint32_t kThemeCount = 29;
constexpr std::uint32_t kMaxSpawnPlaces = 300;

std::unexpected<MapFileError> error(std::uint8_t code, std::uint8_t sub_code = 0) {
  return std::unexpected(MapFileError{code, std::nullopt, sub_code});
}

}  // namespace

ThemeIndex theme_index(std::uint32_t theme_code) {
  const auto number = static_cast<std::int32_t>(theme_code & 0xFFFF);
  // The cast through int16 carries the sign: a high half of 0xFFFF gives group -1, not 65535.
  const auto group = static_cast<std::int32_t>(static_cast<std::int16_t>(theme_code >> 16));
  // In group 0 the numbers from 26 up move by one (26 gives 27, 25 stays 25); in group -1 only 26
  // itself moves, so codes 26 and 27 share index 27 there.
  const bool skips = (group == -1 && number == 26) || (group == 0 && number >= 26);
  return {skips ? number + 1 : number, group};
}

std::optional<std::uint8_t> check_drawn_map_header(utils::ByteView file) {
  if (file.size() < kDrawnHeaderEnd) return 3;
  if (utils::get_u32(file, 44) != kDrawnMagic) return 4;
  const std::uint32_t format = utils::get_u32(file, 48);
  // Bit 0x40 of the format may be set or clear: 1 and 0x41 both pass.
  if ((format & ~0x40u) != 1 || utils::get_u16(file, 52) != 1 || utils::get_u16(file, 54) != kDrawnWidth ||
      utils::get_u16(file, 56) != kDrawnHeight) {
    return 5;
  }
  if (utils::get_u16(file, 58) != utils::get_u16(file, 60) || utils::get_u16(file, 62) != 2 ||
      utils::get_u32(file, 64) != 0 || utils::get_u32(file, 68) != 0xFFFFFF) {
    return 6;
  }
  return std::nullopt;
}

std::expected<MapFile, MapFileError> read_map_file(utils::ByteView bytes) {
  if (bytes.size() < kKindSize) return error(0);
  MapFile map;
  map.kind = utils::get_u32(bytes, 0);
  // The kind stays a raw number because a file can hold any value. An unknown kind is refused only
  // after the length check, so a short file of unknown kind gives code 1, not 2.
  if (map.kind != static_cast<std::uint32_t>(MapFileKind::picture)) {
    if (bytes.size() < kHeadSize) return error(1);
    map.level = read_level_info(bytes.subspan(kKindSize).first<kLevelInfoSize>(), kDefaultSpawnPlaces);
    if (map.kind == static_cast<std::uint32_t>(MapFileKind::drawn)) {
      if (const auto code = check_drawn_map_header(bytes)) return error(*code);
      map.drawn_map.reserve(bytes.size() - kHeadSize);
      for (std::size_t i = kHeadSize; i < bytes.size(); ++i)
        map.drawn_map.push_back(std::to_integer<std::uint8_t>(bytes[i]));
    } else if (map.kind != static_cast<std::uint32_t>(MapFileKind::seeded)) {
      return error(2);
    }
  } else {
    auto picture = read_png_map(bytes.subspan(kKindSize), PngReadOptions{});
    if (!picture) return std::unexpected(MapFileError{7, std::move(picture.error()), 0});
    map.level = picture->level;
    map.picture = std::move(*picture);
  }
  const ThemeIndex theme = theme_index(map.level.theme_code);
  if (theme.group < -2 || theme.group > 1) return error(8, 0);
  // The check is on the shifted index: number 28 in group 0 becomes 29 and is refused, while in
  // group -1 it stays 28 and passes.
  if (static_cast<std::uint32_t>(theme.index) >= kThemeCount) return error(8, 1);
  if (map.level.spawn_places > kMaxSpawnPlaces) return error(8, 2);
  if (theme.group >= 0 && map.level.last_field != 0) return error(8, 3);
  return map;
}

utils::Bytes write_seeded_map(const LevelInfo& level) {
  utils::ByteWriter out;
  out.u32(static_cast<std::uint32_t>(MapFileKind::seeded));
  out.bytes(write_level_info(level));
  return out.take();
}

}  // namespace pvr::assets
