/// @file map_file.cpp Map files, theme numbering, rolled levels and hole tables.
#include "assets/maps/files/map_file.h"

#include <fmt/format.h>

#include <algorithm>

#include "assets/schemes/builtin_schemes.h"

namespace pvr::assets {

namespace {

// The characters "LTRI" read as a little-endian number.
constexpr std::uint32_t kLtriMagic = 0x4952544C;
// The theme index that group 0 has no plain number for.
constexpr std::int32_t kSkippedTheme = 26;
// File times (100-ns ticks since 1601) that date an old level file's theme code.
constexpr std::uint64_t kGroupZeroSince = 126'732'384'000'650'000;
constexpr std::uint64_t kOldestThemes = 125'693'513'120'000'000;
// A hole table has one byte per place; places with a byte of kHoleCandidate or more can be drawn.
constexpr std::size_t kHoleTableSize = 1840;
constexpr std::uint8_t kHoleCandidate = 18;
/// The hole draw's quotients: the whole turns of the land's first draw.
constexpr std::uint32_t kHoleQuotients = 36;

/// The seed a hole draw gives for a place, a quotient below 36 and the low
/// 16 bits of the seed drawn from. The first draw of a land built from it is
/// quotient x 1840 + place, cut to 16 bits, whatever the low bits: its
/// search for worm places starts at the place while that stays below 65536.
std::uint32_t seed_at_hole_place(std::uint16_t place, std::uint32_t quotient, std::uint32_t low) {
  // All terms are unsigned and wrap at 2^32 on purpose. With quotient 35 the first draw is 64400 +
  // place, so it passes 65535 from place 1136 on.
  return quotient * 0x7F00000u + place * 0x58C50000u - low * 0x11FA73Bu + 0x25D60FE5u;
}

// The cast to 16 signed bits brings back negative groups: 0xFFFF0003 is group -1, number 3.
std::int32_t theme_group(std::uint32_t code) { return static_cast<std::int16_t>(code >> 16); }

std::uint32_t make_code(std::int32_t number, std::int32_t group) {
  // Both halves are cut to 16 bits before they are joined, so that a negative group can't spill
  // over: number 26 in group -2 gives 0xFFFE001A.
  return static_cast<std::uint16_t>(number) | (static_cast<std::uint32_t>(static_cast<std::uint16_t>(group)) << 16);
}

MapFileError simple(MapFileErrorCode code) { return {.code = code, .png = std::nullopt, .sub_code = 0}; }

// Gives the first rule a level breaks, or nothing when it passes. The theme's index is tested
// after the shift done by theme_index(), so it is the real theme that must be below kThemeCount. A
// non-zero last_field is accepted for negative groups only.
std::optional<LevelRangeError> check_level(const LevelInfo& level) {
  const ThemeIndex theme = theme_index(level.theme_code);
  if (theme.group < -2 || theme.group > 1) return LevelRangeError::theme_group;
  if (theme.index >= kThemeCount) return LevelRangeError::theme_index;
  if (level.spawn_places > kMaxFileSpawnPlaces) return LevelRangeError::spawn_places;
  if (theme.group >= 0 && level.last_field != 0) return LevelRangeError::last_field;
  return std::nullopt;
}

// The caller must have made sure that 40 bytes follow the offset. Those bytes hold no spawn
// places, so the default stands in.
LevelInfo level_at(utils::ByteView bytes, std::size_t offset) {
  return read_level_info(bytes.subspan(offset).first<kLevelInfoSize>(), kDefaultSpawnPlaces);
}

// The version table for a file's level and optional picture.
std::int32_t needed_version(const LevelInfo& level, const PngPicture* picture) {
  // The first test that matches decides, so the order matters: 300 spawn places give 203 whatever
  // the water level or picture.
  const std::uint32_t spawns = level.spawn_places;
  if (spawns >= 256) return 203;
  if (level.water_level > 50) return 72;
  if (picture != nullptr && picture->height >= (level.cavern != 0 ? 32600u : 30552u)) return 60;
  if (spawns > 32) return 58;
  if (spawns > 18) return 53;
  // A 1920 x 696 picture skips this block and goes on to the theme and colour tests; as 696 is 3 x
  // 232, it would otherwise end at 50.
  if (picture != nullptr && !(picture->width == 1920 && picture->height == 696)) {
    if (picture->width % 64 != 0) return 52;
    // 1984 x 928 is 31 x 64 by 4 x 232 and gives 50; 1984 x 700 gives 52. The lower bound on the
    // height keeps out 0, which also divides evenly.
    if (picture->height % 232 == 0 && picture->width >= 1920 && picture->height >= 232) return 50;
    return 52;
  }
  const std::int32_t group = theme_group(level.theme_code);
  if (group >= 1) return 43;
  if (group == -1) return -2;
  if (group == -2) return -4;
  // Past this line the group is 0 and there is a picture of 1920 x 696, so only its colours and
  // the spawn places are left to tell versions apart.
  if (picture == nullptr || group != 0) return -1;
  if (spawns != 18 || picture->colour_count > 97) return 42;
  if (picture->colour_count > 65) return 16;
  return 4;
}

}  // namespace

std::string_view map_file_error_text(MapFileErrorCode code) {
  switch (code) {
    case MapFileErrorCode::no_kind: return "no map kind";
    case MapFileErrorCode::no_level: return "no level description";
    case MapFileErrorCode::unknown_kind: return "unknown map kind";
    case MapFileErrorCode::drawn_header_short: return "drawn map header cut short";
    case MapFileErrorCode::drawn_no_magic: return "no drawn map";
    case MapFileErrorCode::drawn_bad_size: return "drawn map of a wrong format or size";
    case MapFileErrorCode::drawn_bad_fields: return "drawn map header wrong";
    case MapFileErrorCode::png_unreadable: return "map picture doesn't read";
    case MapFileErrorCode::level_out_of_range: return "level value out of range";
  }
  // Reached only by a value that is none of the enumerators, such as one cast from a number.
  return "unknown map file error";
}

std::optional<MapFileErrorCode> check_drawn_map_header(utils::ByteView file) {
  // The last field is loaded first: when it is there, the file has at least 72 bytes and all the
  // other fields lie inside it.
  const auto last = utils::load_u32(file, 68);
  if (!last) return MapFileErrorCode::drawn_header_short;
  if (utils::get_u32(file, 44) != kLtriMagic) return MapFileErrorCode::drawn_no_magic;
  const std::uint32_t format = utils::get_u32(file, 48);
  // Format 1 passes with or without bit 0x40, so 0x01 and 0x41 are both accepted. The drawing
  // decoder takes other sizes, but a map file must hold 1920 x 696.
  if ((format & ~0x40u) != 1 || utils::get_u16(file, 52) != 1 || utils::get_u16(file, 54) != 1920 ||
      utils::get_u16(file, 56) != 696)
    return MapFileErrorCode::drawn_bad_size;
  if (utils::get_u16(file, 58) != utils::get_u16(file, 60) || utils::get_u16(file, 62) != 2 ||
      utils::get_u32(file, 64) != 0 || *last != 0xFFFFFF)
    return MapFileErrorCode::drawn_bad_fields;
  return std::nullopt;
}

// The first four bytes choose the layout: a picture carries its level inside the PNG, the other
// kinds have it right after the kind. Errors of form are reported first, and the level's range is
// checked last, for all kinds alike.
std::expected<MapFile, MapFileError> read_map_file(utils::ByteView bytes) {
  const auto kind = utils::load_u32(bytes, 0);
  if (!kind) return std::unexpected(simple(MapFileErrorCode::no_kind));
  MapFile file;
  file.kind = *kind;
  if (*kind == static_cast<std::uint32_t>(MapFileKind::picture)) {
    auto picture = read_png_map(bytes.subspan(4), PngReadOptions{});
    if (!picture) return std::unexpected(MapFileError{.code = MapFileErrorCode::png_unreadable,
                                                      .png = std::move(picture.error()), .sub_code = 0});
    // Copied out before the picture is moved from.
    file.level = picture->level;
    file.picture = std::move(*picture);
  } else {
    if (bytes.size() < kMapFileHeadSize) return std::unexpected(simple(MapFileErrorCode::no_level));
    // The size check above covers this read. It comes before the kind is judged, so a short file
    // of an unknown kind gives no_level, not unknown_kind.
    file.level = level_at(bytes, 4);
    if (*kind == static_cast<std::uint32_t>(MapFileKind::drawn)) {
      if (const auto wrong = check_drawn_map_header(bytes)) return std::unexpected(simple(*wrong));
      // Keeps the drawing in its coded form, with the head cut off; decoding it is a separate job.
      file.drawn.assign(bytes.begin() + kMapFileHeadSize, bytes.end());
    } else if (*kind != static_cast<std::uint32_t>(MapFileKind::seeded)) {
      return std::unexpected(simple(MapFileErrorCode::unknown_kind));
    }
  }
  if (const auto range = check_level(file.level))
    return std::unexpected(MapFileError{.code = MapFileErrorCode::level_out_of_range, .png = std::nullopt,
                                        .sub_code = static_cast<std::uint8_t>(*range)});
  return file;
}

// Hands the picture's rows to the caller's functions instead of collecting them here. Kinds other
// than pictures are refused with unknown_kind, even those read_map_file() accepts.
std::expected<MapFile, MapFileError> read_picture_map_rows(utils::ByteView bytes, const PngRowStart& start,
                                                           const PngRowSink& rows) {
  const auto kind = utils::load_u32(bytes, 0);
  if (!kind) return std::unexpected(simple(MapFileErrorCode::no_kind));
  if (*kind != static_cast<std::uint32_t>(MapFileKind::picture)) return std::unexpected(simple(MapFileErrorCode::unknown_kind));
  // The level is known before the first row: a level out of range reads
  // no rows.
  bool in_range = false;
  auto picture = read_png_map_rows(
      bytes.subspan(4), PngReadOptions{},
      [&](const PngPicture& head) {
        // The same check runs again at the end: here it silences start and rows, there it becomes
        // the error returned.
        in_range = !check_level(head.level).has_value();
        if (in_range) start(head);
      },
      [&](std::uint32_t y, std::span<const std::uint8_t> row) {
        if (in_range) rows(y, row);
      });
  if (!picture) return std::unexpected(MapFileError{.code = MapFileErrorCode::png_unreadable,
                                                    .png = std::move(picture.error()), .sub_code = 0});
  MapFile file;
  file.kind = *kind;
  file.level = picture->level;
  file.picture = std::move(*picture);
  if (const auto range = check_level(file.level))
    return std::unexpected(MapFileError{.code = MapFileErrorCode::level_out_of_range, .png = std::nullopt,
                                        .sub_code = static_cast<std::uint8_t>(*range)});
  return file;
}

// Files that are no picture, or too short to have a kind, go through read_map_file() and get its
// errors.
std::expected<MapFile, MapFileError> read_map_file_for_land(utils::ByteView bytes) {
  const auto png = picture_map_png(bytes);
  if (!png) return read_map_file(bytes);
  // The picture's rows are decoded once, into the land: only its head is
  // read here.
  auto picture = read_png_map_head(*png, PngReadOptions{});
  if (!picture) return std::unexpected(MapFileError{.code = MapFileErrorCode::png_unreadable,
                                                    .png = std::move(picture.error()), .sub_code = 0});
  MapFile file;
  file.kind = static_cast<std::uint32_t>(MapFileKind::picture);
  file.level = picture->level;
  file.picture = std::move(*picture);
  if (const auto range = check_level(file.level))
    return std::unexpected(MapFileError{.code = MapFileErrorCode::level_out_of_range, .png = std::nullopt,
                                        .sub_code = static_cast<std::uint8_t>(*range)});
  // A copy, so the PNG can be decoded later even when the caller's bytes are gone.
  file.png.assign(png->begin(), png->end());
  return file;
}

// The spawn places are lost here: the file reads back with 18, whatever the level had.
utils::Bytes write_seeded_map(const LevelInfo& level) {
  utils::ByteWriter out;
  out.u32(static_cast<std::uint32_t>(MapFileKind::seeded)).bytes(write_level_info(level));
  return out.take();
}

utils::Bytes write_picture_map(const LevelInfo& level, const PngHalves& halves) {
  utils::ByteWriter out;
  out.u32(static_cast<std::uint32_t>(MapFileKind::picture)).bytes(join_level_chunk(level, halves));
  return out.take();
}

std::optional<utils::ByteView> picture_map_png(utils::ByteView file) {
  const auto kind = utils::load_u32(file, 0);
  if (!kind || *kind != static_cast<std::uint32_t>(MapFileKind::picture)) return std::nullopt;
  // A view into file, valid only as long as its bytes are; it is empty when nothing follows the
  // kind.
  return file.subspan(4);
}

ThemeIndex theme_index(std::uint32_t code) {
  const std::int32_t number = static_cast<std::int32_t>(code & 0xFFFF);
  const std::int32_t group = theme_group(code);
  // Index 26 has no plain number in group 0, so numbers from 26 on stand for the next theme: group
  // 0, number 26 is index 27. In group -1 only the number 26 itself moves.
  const bool shifted = (group == -1 && number == kSkippedTheme) || (group == 0 && number >= kSkippedTheme);
  return {.index = shifted ? number + 1 : number, .group = group};
}

// Reverses the shift of theme_index(). The code's group can differ from the one passed in: index
// 27 of group 1 becomes number 26 of group 0, which theme_index() turns back into 27, while index
// 26 of group 1 keeps its group.
std::uint32_t theme_code(ThemeIndex theme) {
  const std::int32_t i = theme.index;
  const std::int32_t g = theme.group;
  const auto plain = [i] { return make_code(i <= kSkippedTheme ? i : i - 1, 0); };
  if (g >= 1) return i == kSkippedTheme ? make_code(kSkippedTheme, g) : plain();
  if (g == 0 && i == kSkippedTheme) return make_code(kSkippedTheme, 1);
  if (g < 0 && i == kSkippedTheme) return make_code(kSkippedTheme, -2);
  if (g == -2) return make_code(i, -1);
  if (g < 0) return make_code(i, g);
  return plain();
}

ThemeIndex dated_theme_index(std::uint32_t code, std::uint64_t file_time) {
  const ThemeIndex theme = theme_index(code);
  // Only group 0 is ambiguous and needs the file's date; other groups already say what they are.
  if (theme.group != 0) return theme;
  if (file_time >= kGroupZeroSince) return {.index = theme.index, .group = 0};
  // The plain code 26 reads as index 27 above; in files this old it means index 26, hence the step
  // back.
  if (file_time < kOldestThemes && code == static_cast<std::uint32_t>(kSkippedTheme))
    return {.index = theme.index - 1, .group = -2};
  return {.index = theme.index, .group = -1};
}

std::optional<std::string_view> theme_name(std::int32_t index) {
  const auto names = theme_names();
  // The sign is tested before the cast, which would turn a negative index into a huge one.
  if (index < 0 || static_cast<std::size_t>(index) >= names.size()) return std::nullopt;
  return names[static_cast<std::size_t>(index)];
}

std::int32_t needed_logic_version(const MapFile& file) {
  // Both must hold: a picture left in a file of another kind doesn't count.
  const bool picture = file.kind == static_cast<std::uint32_t>(MapFileKind::picture) && file.picture.has_value();
  return needed_version(file.level, picture ? &*file.picture : nullptr);
}

std::int32_t MapFile::needed_logic_version_at(std::uint32_t water_level) const {
  LevelInfo copy = level;
  copy.water_level = water_level;
  return needed_version(copy, nullptr);
}

// Each part comes from its own link of the seed chain: the land from seed, then the objects, their
// share, the bridges and the theme from r1 to r4. Changing the order or the number of draws
// changes every level rolled from a given seed.
RolledLevel roll_level(std::uint32_t seed, bool christmas) {
  const std::uint32_t r1 = next_seed(seed);
  const std::uint32_t r2 = next_seed(r1);
  const std::uint32_t r3 = next_seed(r2);
  const std::uint32_t r4 = next_seed(r3);
  // r4 is drawn at Christmas too, so the chain goes on the same on that day. Otherwise the theme
  // is 0 to 27.
  const std::int32_t theme = christmas ? 21 : static_cast<std::int32_t>(r4 % 28);
  LevelInfo level{.land_seed = seed,
                  .object_seed = r1,
                  .cavern = ((seed >> 16) & 7) >= 4 ? 1u : 0u,
                  .shape = (seed >> 16) & 3,
                  .border = 1,
                  .objects_percent = r2 % 50 + 50,
                  .bridges_percent = r3 % 101,
                  .water_level = 0,
                  .theme_code = theme_code({.index = theme, .group = 1}),
                  .last_field = 0,
                  .spawn_places = kDefaultSpawnPlaces};
  return {.level = level, .next = next_seed(r4)};
}

// Months count from 1 here, so a month from std::tm needs 1 added.
bool is_christmas(int month, int day) { return month == 12 && day == 25; }

std::string img_holes_path(std::string_view name) { return fmt::format("data\\ImgHoles\\{}.bin", name); }

// Draws a place from the table with the seed's high half and builds a seed that leads to it.
// Without a full table or a candidate, the seed comes back unchanged and no place is given.
HoleDraw advance_seed_by_holes(utils::ByteView table, std::uint32_t seed) {
  if (table.size() < kHoleTableSize) return {.seed = seed, .place = std::nullopt};
  std::uint32_t count = 0;
  for (std::size_t i = 0; i < kHoleTableSize; ++i)
    if (std::to_integer<std::uint8_t>(table[i]) >= kHoleCandidate) ++count;
  if (count == 0) return {.seed = seed, .place = std::nullopt};
  // One number gives both draws. With candidates at 10, 20 and 30 and a high half of 7, the
  // quotient is 2 and the remainder 1, so place 20 is taken and the land's first draw is 2 x 1840
  // + 20 = 3700.
  const std::uint32_t high = seed >> 16;
  const std::uint32_t quotient = high / count;
  std::uint32_t wanted = high % count;
  std::uint16_t place = 0;
  for (std::size_t i = 0; i < kHoleTableSize; ++i) {
    if (std::to_integer<std::uint8_t>(table[i]) < kHoleCandidate) continue;
    // wanted counts down over candidates only; it starts below count, so the loop always finds its
    // place.
    if (wanted-- == 0) {
      place = static_cast<std::uint16_t>(i);
      break;
    }
  }
  return {.seed = seed_at_hole_place(place, quotient % kHoleQuotients, seed & 0xFFFF), .place = place};
}

// Unlike the draw above this is fixed for a table: the place with the highest byte. Place 0 is
// also the answer for a short table or one without candidates.
std::uint16_t library_land_place(utils::ByteView table) {
  if (table.size() < kHoleTableSize) return 0;
  std::uint16_t place = 0;
  std::uint8_t most = 0;
  for (std::size_t i = 0; i < kHoleTableSize; ++i) {
    const auto places = std::to_integer<std::uint8_t>(table[i]);
    // The strict comparison keeps the first of several equal places.
    if (places >= kHoleCandidate && places > most) {
      most = places;
      place = static_cast<std::uint16_t>(i);
    }
  }
  return place;
}

std::uint32_t library_map_number(utils::ByteView table, std::uint32_t random) {
  const std::uint16_t place = library_land_place(table);
  // The land's first draw is quotient x 1840 + place, which must stay
  // within its 16 bits: past 65535 it wraps round to another place.
  const std::uint32_t quotients = std::min<std::uint32_t>(
      kHoleQuotients, (0xFFFFu - place) / static_cast<std::uint32_t>(kHoleTableSize) + 1);
  // Up to place 1135 all 36 quotients fit; from 1136 on only 35 do, as 35 x 1840 + 1136 is 65536.
  // The low half of random passes through and varies the number further.
  return seed_at_hole_place(place, (random >> 16) % quotients, random & 0xFFFF);
}

std::uint32_t read_library_map_number(const filesystem::GameFolder& folder, std::string_view name,
                                      std::uint32_t random) {
  const auto table = folder.read_whole(img_holes_path(name));
  // A table that can't be read counts as empty, so the number is then built for place 0.
  return library_map_number(table ? utils::ByteView(*table) : utils::ByteView{}, random);
}

HoleDraw read_img_holes(const filesystem::GameFolder& folder, std::string_view name, std::uint32_t seed) {
  const auto table = folder.read_whole(img_holes_path(name));
  // When the table can't be read, the seed stays as it was and the result has no place.
  return advance_seed_by_holes(table ? utils::ByteView(*table) : utils::ByteView{}, seed);
}

}  // namespace pvr::assets
