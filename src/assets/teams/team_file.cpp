/// @file team_file.cpp Reading, writing and guarded saving of the team file;
/// the lobby's team block.
#include "assets/teams/team_file.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "game/round/round_setup.h"
#include "assets/pictures/bmp.h"
#include "assets/teams/team_extras.h"
#include "filesystem/file_checks.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"

namespace pvr::assets {

namespace {

using pvr::utils::ByteReader;
using pvr::utils::ByteView;
using pvr::utils::ByteWriter;
using pvr::utils::Bytes;

// Three letters, two single bytes, the team count and five bytes of flags; the first team starts
// here.
constexpr std::size_t kHeaderSize = 11;
// An own grave's name, palette and pixels, 1824 bytes together. It must match what read_own_grave
// takes, as write_team fills a missing grave with this many zeros.
constexpr std::size_t kOwnGraveSize = 32 + 1024 + 768;

// Where each of the 19 flags sits: file byte 6 + byte, bit.
struct FlagBit {
  // The reader and the writer both walk this one table, so a flag can't be read from one bit and
  // written to another. The entry {1, 4, 9}, for instance, puts flag 9 in bit 4 of file byte 7.
  std::uint8_t byte;
  std::uint8_t bit;
  std::uint8_t flag;
};
constexpr std::array<FlagBit, 19> kFlagBits = {{
    {0, 0, 3},  {0, 1, 4},  {0, 2, 5},  {0, 3, 6},  {0, 4, 7},   //
    {1, 0, 8},  {1, 1, 10}, {1, 2, 11}, {1, 3, 12}, {1, 4, 9},   //
    {2, 0, 2},  {2, 1, 0},  {2, 2, 1},                           //
    {3, 0, 13}, {3, 1, 14},                                      //
    {4, 0, 15}, {4, 1, 16}, {4, 2, 17}, {4, 3, 18},              //
}};
// The bits of each flag byte that kFlagBits uses: 31 covers bits 0 to 4, 7 covers 0 to 2, 3 covers
// 0 and 1, and 15 covers 0 to 3. A new entry in kFlagBits needs its bit here too, or parsing will
// warn about it and the file will count as not writable.
constexpr std::array<std::uint8_t, 5> kKnownBits = {31, 31, 7, 3, 15};

// When fewer than N bytes are left, out keeps its earlier contents and the caller gets false.
template <std::size_t N>
bool read_array(ByteReader& reader, std::array<std::uint8_t, N>& out) {
  const auto bytes = reader.bytes(N);
  if (!bytes) return false;
  std::transform(bytes->begin(), bytes->end(), out.begin(), [](std::byte b) { return static_cast<std::uint8_t>(b); });
  return true;
}

bool read_u8(ByteReader& reader, std::uint8_t& out) {
  const auto value = reader.u8();
  if (value) out = *value;
  return value.has_value();
}

bool read_own_grave(ByteReader& reader, OwnGrave& grave) {
  return read_array(reader, grave.name) && read_array(reader, grave.picture.palette) &&
         read_array(reader, grave.picture.pixels);
}

// One team record; the kind of fault when it is cut short.
std::optional<TeamFileErrorKind> read_team(ByteReader& reader, WgtTeam& team) {
  constexpr TeamFileErrorKind kCut = TeamFileErrorKind::team_cut_short;
  // From here on ok carries the first failure along: once a read falls short, the short-circuits
  // skip the later ones and the remaining fields keep their values. The order of the reads is the
  // file's layout, and write_team must follow it field by field.
  bool ok = read_array(reader, team.name);
  for (auto& worm : team.worm_names) ok = ok && read_array(reader, worm);
  ok = ok && read_u8(reader, team.computer_level) && read_array(reader, team.speech_bank_name) &&
       read_u8(reader, team.speech_bank_byte) && read_array(reader, team.fanfare_name) &&
       read_u8(reader, team.fanfare_byte) && read_u8(reader, team.grave);
  if (!ok) return kCut;
  // The top bit of the grave byte says that an own grave follows in the file. Without the bit, the
  // next byte is already the special weapon.
  if ((team.grave & 0x80) != 0) {
    if (!read_own_grave(reader, team.own_grave)) return TeamFileErrorKind::grave_cut_short;
    team.has_own_grave = true;
  }
  ok = read_u8(reader, team.special_weapon_byte);
  for (auto& pair : team.statistics) {
    // The second number is asked for only when the first was read, so one test of second covers
    // both and a pair is never half filled.
    const auto first = ok ? reader.i32() : std::nullopt;
    const auto second = first ? reader.i32() : std::nullopt;
    ok = second.has_value();
    if (ok) pair = {*first, *second};
  }
  // A record is a kind byte, a few raw bytes and a 32-bit number. The number is read only when the
  // bytes before it were there.
  for (auto& record : team.records) {
    ok = ok && read_u8(reader, record.kind) && read_array(reader, record.bytes);
    const auto value = ok ? reader.i32() : std::nullopt;
    ok = value.has_value();
    if (ok) record.value = *value;
  }
  ok = ok && read_array(reader, team.flag_name) && read_u8(reader, team.flag_from_defaults) &&
       read_array(reader, team.flag.palette) && read_array(reader, team.flag.pixels) &&
       read_u8(reader, team.flag_byte);
  for (auto& number : team.numbers) {
    const auto value = ok ? reader.u32() : std::nullopt;
    ok = value.has_value();
    if (ok) number = *value;
  }
  ok = ok && read_array(reader, team.bytes_a) && read_array(reader, team.bytes_b);
  if (!ok) return kCut;
  return std::nullopt;
}

template <std::size_t N>
void put(ByteWriter& writer, const std::array<std::uint8_t, N>& bytes) {
  writer.bytes(std::as_bytes(std::span(bytes)));
}

// Mirrors read_team: a field added to one must be added to the other at the same place, or every
// field after it shifts.
void write_team(ByteWriter& writer, const WgtTeam& team) {
  put(writer, team.name);
  for (const auto& worm : team.worm_names) put(writer, worm);
  writer.u8(team.computer_level);
  put(writer, team.speech_bank_name);
  writer.u8(team.speech_bank_byte);
  put(writer, team.fanfare_name);
  writer.u8(team.fanfare_byte);
  writer.u8(team.grave);
  // The bit decides here, not has_own_grave, because read_team goes by the bit. An own grave held
  // by a team whose bit is clear isn't written.
  if ((team.grave & 0x80) != 0) {
    if (team.has_own_grave) {
      put(writer, team.own_grave.name);
      put(writer, team.own_grave.picture.palette);
      put(writer, team.own_grave.picture.pixels);
    } else {
      // The bit promises a grave, so zeros of the same size take its place and keep the following
      // fields where the reader looks for them.
      writer.zeros(kOwnGraveSize);
    }
  }
  writer.u8(team.special_weapon_byte);
  for (const auto& pair : team.statistics) writer.i32(pair.first).i32(pair.second);
  for (const auto& record : team.records) {
    writer.u8(record.kind);
    put(writer, record.bytes);
    writer.i32(record.value);
  }
  put(writer, team.flag_name);
  writer.u8(team.flag_from_defaults);
  put(writer, team.flag.palette);
  put(writer, team.flag.pixels);
  writer.u8(team.flag_byte);
  for (const auto number : team.numbers) writer.u32(number);
  put(writer, team.bytes_a);
  put(writer, team.bytes_b);
}

// Stops at the first NUL, at the limit or at the end of the field, so a field filled to its last
// byte needs no terminator. The bytes are taken over without any conversion.
std::string text_of_fixed(std::span<const std::uint8_t> field, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < field.size() && i < limit && field[i] != 0; ++i) {
    text.push_back(static_cast<char>(field[i]));
  }
  return text;
}

// The format arrives as a parameter, so fmt can't check it while compiling; a caller's text should
// have one {} for the file's path.
std::string path_text(std::string_view format) { return fmt::format(fmt::runtime(format), kTeamFilePath); }

// Step 3 of a save: the file on disk must still hold the bytes as read.
bool unchanged_on_disk(const TeamFile& file) {
  // Compares whole contents rather than times or sizes. A file that can't be read now, or that
  // wasn't there at reading, counts as changed.
  const auto now = pvr::filesystem::GameFolder(file.folder).read_whole(kTeamFilePath);
  return now && file.bytes_as_read && *now == *file.bytes_as_read;
}

template <typename Picture>
std::expected<TeamPictureBmp<Picture>, TeamBmpError> read_team_bmp(ByteView bytes) {
  using E = TeamBmpError;
  const auto header = read_bmp_header(bytes);
  if (!header) return std::unexpected(E::not_bmp);
  // In a BMP header, 0 colours means the full palette, 256 for eight bits.
  std::uint32_t colours = header->colours_used;
  if (colours == 0) colours = 256;
  // The pixels must follow the palette directly: 14 + 40 header bytes, then four bytes per colour.
  // That gives 1078 for 256 colours and 118 for 16. The limit on colours is tested before the
  // product, so a huge count never gets multiplied.
  if (header->info_size != 40 || header->planes != 1 || colours > 256 || header->pixel_offset != 54 + 4 * colours) {
    return std::unexpected(E::unexpected_header);
  }
  if (header->compression != 0) return std::unexpected(E::compressed);
  if (header->bits != 8) return std::unexpected(E::not_8_bits);
  // A negative height marks rows stored from the top. It is tested before the size so that such a
  // picture gets this error and not wrong_size.
  if (header->height < 0) return std::unexpected(E::top_row_first);
  if (header->width != static_cast<std::int32_t>(Picture::width) ||
      header->height != static_cast<std::int32_t>(Picture::height)) {
    return std::unexpected(E::wrong_size);
  }
  // 1078 is 54 + 1024: the code below takes a table of 256 entries even when the header counts
  // fewer. The test also makes the subtraction that follows hold, since the pixel offset is at
  // most 1078.
  if (bytes.size() < 1078) return std::unexpected(E::shorter_than_palette);
  const auto pixel_offset = header->pixel_offset;
  // Rows are taken back to back. BMP pads rows to four bytes, so this needs a Picture::width that
  // is a multiple of four.
  constexpr std::size_t count = Picture::width * Picture::height;
  if (bytes.size() - pixel_offset < count) return std::unexpected(E::pixels_cut_short);
  const auto pixels = bytes.subspan(pixel_offset, count);
  // The palette given to merge_equal_colours has as many entries as there are colours, so a pixel
  // at or above that number would have no entry to map to.
  for (const auto pixel : pixels) {
    if (static_cast<std::uint32_t>(pixel) >= colours) return std::unexpected(E::pixel_beyond_palette);
  }

  TeamPictureBmp<Picture> result;
  // All 256 entries are copied, so with fewer colours the later ones take the bytes that follow
  // the colour table. Only the first ones, up to colours, go into the merging.
  const auto table = bytes.subspan(54, 1024);
  std::vector<Rgb> palette;
  for (std::size_t i = 0; i < 256; ++i) {
    // BMP stores a colour as blue, green, red and a spare byte; the picture wants red, green, blue
    // and 0, so the first and third change places.
    result.picture.palette[4 * i] = static_cast<std::uint8_t>(table[4 * i + 2]);
    result.picture.palette[4 * i + 1] = static_cast<std::uint8_t>(table[4 * i + 1]);
    result.picture.palette[4 * i + 2] = static_cast<std::uint8_t>(table[4 * i]);
    result.picture.palette[4 * i + 3] = 0;
    if (i < colours) palette.push_back(Rgb{result.picture.palette[4 * i], result.picture.palette[4 * i + 1],
                                           result.picture.palette[4 * i + 2]});
  }
  const auto merged = merge_equal_colours(palette);
  for (std::size_t row = 0; row < Picture::height; ++row) {
    // BMP rows run from the bottom up, so the picture's row 0 comes from the last row of the file.
    const auto from = pixels.subspan((Picture::height - 1 - row) * Picture::width, Picture::width);
    for (std::size_t x = 0; x < Picture::width; ++x) {
      // merged gives the index to use in place of each original one. The palette itself stays as
      // copied; only the pixels are renumbered.
      result.picture.pixels[row * Picture::width + x] = merged[static_cast<std::uint8_t>(from[x])];
    }
  }
  result.fewer_colours = colours < 256 ? 1 : 0;
  return result;
}

}  // namespace

// The error's number is the index, so a new error needs its text at the same position; a number
// beyond the table throws.
std::string_view team_bmp_error_text(TeamBmpError error) {
  static constexpr std::array<std::string_view, 9> kTexts = {
      "not a BMP",           "an unexpected header",           "compressed",
      "not 8 bits per pixel", "stored top row first",           "another width or height",
      "the file is shorter than 1,078 bytes", "the pixels are cut short", "a pixel beyond the palette"};
  return kTexts.at(static_cast<std::size_t>(error));
}

// Looked up by number as well. The last two kinds share a text because a team cut short within its
// grave is still a team cut short.
std::string_view team_file_error_text(TeamFileErrorKind kind) {
  static constexpr std::array<std::string_view, 5> kTexts = {
      "its header is cut short", "an older version of the game wrote it", "it isn't a team file",
      "a team in it is cut short", "a team in it is cut short"};
  return kTexts.at(static_cast<std::size_t>(kind));
}

std::int8_t WgtTeam::computer_skill() const {
  // Modulo 256, multiplying by 0xEC is multiplying by -20: level 1 gives 236, read as -20, and
  // level 5 gives 156, read as -100. From level 7 on the product leaves the signed range and
  // wraps: 7 gives 116.
  return static_cast<std::int8_t>(static_cast<std::uint8_t>(computer_level * 0xEC));
}

std::optional<std::uint8_t> WgtTeam::special_weapon() const {
  // Bytes from 8 up stand for no weapon here; the raw byte stays in the team and is written back
  // as it was.
  if (special_weapon_byte < 8) return special_weapon_byte;
  return std::nullopt;
}

void clear_wgt_team(WgtTeam& team) { team = WgtTeam{}; }

std::string text_of_fixed16(std::span<const std::uint8_t> field) { return text_of_fixed(field, 16); }
std::string text_of_fixed32(std::span<const std::uint8_t> field) { return text_of_fixed(field, 32); }

// Longer text is cut at 32 bytes and shorter text is filled up with zeros. Text of exactly 32
// bytes leaves no NUL, which text_of_fixed32 allows for.
std::array<std::uint8_t, 32> fixed32_of_text(std::string_view text) {
  std::array<std::uint8_t, 32> field{};
  for (std::size_t i = 0; i < text.size() && i < field.size(); ++i) field[i] = static_cast<std::uint8_t>(text[i]);
  return field;
}

StatisticPair team_statistic(const WgtTeam& team, std::size_t i) { return team.statistics.at(i); }

std::expected<ParsedTeamFile, TeamFileError> parse_team_file(ByteView bytes) {
  const auto byte = [&](std::size_t i) { return static_cast<std::uint8_t>(bytes[i]); };
  // Tested before the length, so even a three-byte file that doesn't begin with "WG" gives
  // older_version. One of fewer than two bytes, or one that begins with "WG" but ends early, gives
  // header_cut_short.
  if (bytes.size() >= 2 && (byte(0) != 'W' || byte(1) != 'G')) return std::unexpected(TeamFileError{TeamFileErrorKind::older_version, 0});
  if (bytes.size() < kHeaderSize) return std::unexpected(TeamFileError{TeamFileErrorKind::header_cut_short, 0});
  if (byte(2) != 'T') return std::unexpected(TeamFileError{TeamFileErrorKind::not_team_file, 0});

  ParsedTeamFile parsed;
  parsed.data.header_byte_3 = byte(3);
  parsed.data.header_byte_4 = byte(4);
  for (const auto& bit : kFlagBits) parsed.data.flags[bit.flag] = (byte(6 + bit.byte) >> bit.bit & 1) != 0;
  // Bits outside the table have no place in the parsed flags and would be lost in writing. One
  // warning is enough for all five bytes, hence the break.
  for (std::size_t i = 0; i < kKnownBits.size(); ++i) {
    if ((byte(6 + i) & ~kKnownBits[i]) != 0) {
      parsed.warnings.push_back(TeamFileWarning::unknown_flag_bit);
      break;
    }
  }
  // The count is a signed byte: 200 reads as -56, so it brings the negative warning and no teams,
  // not the too many warning. A positive count above kMaxTeams is cut to kMaxTeams and parsing
  // goes on.
  const auto announced = static_cast<std::int8_t>(byte(5));
  std::size_t count = 0;
  if (announced > static_cast<std::int8_t>(kMaxTeams)) {
    parsed.warnings.push_back(TeamFileWarning::too_many_teams);
    count = kMaxTeams;
  } else if (announced < 0) {
    parsed.warnings.push_back(TeamFileWarning::negative_team_count);
  } else {
    count = static_cast<std::size_t>(announced);
  }

  ByteReader reader(bytes);
  reader.seek(kHeaderSize);
  parsed.data.teams.resize(count);
  // The first team that can't be read ends the parsing; the teams before it are dropped with the
  // result, and the error carries the index of the failing one.
  for (std::size_t i = 0; i < count; ++i) {
    if (const auto failed = read_team(reader, parsed.data.teams[i])) {
      return std::unexpected(TeamFileError{*failed, i});
    }
  }
  // Also true when the count was cut or taken as zero and the file holds the teams it announced.
  if (!reader.at_end()) parsed.warnings.push_back(TeamFileWarning::bytes_after_teams);
  return parsed;
}

std::optional<Bytes> write_team_file_bytes(const TeamFileData& data) {
  if (data.teams.size() > kMaxTeams) return std::nullopt;
  ByteWriter writer;
  // The count lands in byte 5, where the parser looks for it. Byte 4 is always written as 4,
  // whatever header_byte_4 holds.
  writer.text("WGT").u8(data.header_byte_3).u8(4).u8(static_cast<std::uint8_t>(data.teams.size()));
  std::array<std::uint8_t, 5> flag_bytes{};
  // Starts from zero bytes and sets the bits in kFlagBits, so bits without a flag are written as
  // 0.
  for (const auto& bit : kFlagBits) {
    if (data.flags[bit.flag]) flag_bytes[bit.byte] |= static_cast<std::uint8_t>(1u << bit.bit);
  }
  put(writer, flag_bytes);
  for (const auto& team : data.teams) write_team(writer, team);
  return writer.take();
}

// Lays a team out at fixed offsets, unlike the file, where an own grave changes the length. The
// block starts as zeros, and gaps between the copies stay so: a 16-byte name has 17 bytes of room
// and a 32-byte one has 33, which leaves a NUL after a full field. Moving one offset means moving
// those behind it.
std::array<std::uint8_t, 3856> team_block(const WgtTeam& team) {
  std::array<std::uint8_t, 3856> block{};
  const auto copy = [&](std::size_t at, std::span<const std::uint8_t> bytes, std::size_t count) {
    std::copy_n(bytes.begin(), std::min(count, bytes.size()), block.begin() + static_cast<std::ptrdiff_t>(at));
  };
  // Writes the lowest byte first by shifting, so the block is the same whatever the byte order of
  // the machine.
  const auto store_u32 = [&](std::size_t at, std::uint32_t value) {
    for (std::size_t i = 0; i < 4; ++i) block[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
  };
  block[0] = 1;
  copy(1, team.name, 16);
  // Eight names from 18 in steps of 17: the last starts at 137 and its spare byte is 153, just
  // before the computer level.
  for (std::size_t i = 0; i < 8; ++i) copy(18 + 17 * i, team.worm_names[i], 16);
  block[154] = team.computer_level;
  copy(155, team.speech_bank_name, 32);
  block[188] = team.speech_bank_byte;
  copy(189, team.fanfare_name, 32);
  block[222] = team.fanfare_byte;
  block[223] = team.grave;
  // Without an own grave its whole range, 224 to 2048, stays zero, so the fields behind it keep
  // their offsets.
  if (team.has_own_grave) {
    copy(224, team.own_grave.name, 32);
    copy(257, team.own_grave.picture.palette, 1024);
    copy(1281, team.own_grave.picture.pixels, 768);
  }
  block[2049] = team.special_weapon_byte;
  // Each statistic has 12 bytes, of which the two counts fill eight and the last four stay zero.
  // Five of them end at 2112, where the records begin.
  for (std::size_t i = 0; i < 5; ++i) {
    store_u32(2052 + 12 * i, static_cast<std::uint32_t>(team.statistics[i].first));
    store_u32(2056 + 12 * i, static_cast<std::uint32_t>(team.statistics[i].second));
  }
  for (std::size_t i = 0; i < 33; ++i) {
    const auto at = 2112 + 8 * i;
    block[at] = team.records[i].kind;
    copy(at + 1, team.records[i].bytes, 3);
    store_u32(at + 4, static_cast<std::uint32_t>(team.records[i].value));
  }
  copy(2376, team.flag_name, 32);
  block[2409] = team.flag_from_defaults;
  copy(2410, team.flag.palette, 1024);
  copy(3434, team.flag.pixels, 340);
  block[3774] = team.flag_byte;
  for (std::size_t i = 0; i < 16; ++i) store_u32(3776 + 4 * i, team.numbers[i]);
  copy(3840, team.bytes_a, 16);
  return block;
}

std::expected<TeamFile, std::string> read_team_file(const std::filesystem::path& folder) {
  TeamFile file;
  file.folder = folder;
  // When the file is missing, the result has no bytes_as_read, and TeamFile::save refuses to write
  // such a result. start_team_file has to create the file first, and it must then be read again.
  auto bytes = pvr::filesystem::GameFolder(folder).read_file(kTeamFilePath);
  // Only a team file that isn't there reads as empty; one that is there but
  // doesn't read is an error, so that its teams aren't taken as none.
  if (!bytes && bytes.error() == std::errc::no_such_file_or_directory) return file;
  if (!bytes) return std::unexpected(pvr::filesystem::file_error_text(kTeamFilePath, "read", bytes.error()));
  auto parsed = parse_team_file(*bytes);
  if (!parsed) {
    return std::unexpected(fmt::format("{} can't be read: {}", kTeamFilePath, team_file_fault(*bytes, parsed.error())));
  }
  file.header_byte_3 = parsed->data.header_byte_3;
  file.header_byte_4 = parsed->data.header_byte_4;
  file.flags = parsed->data.flags;
  file.teams = std::move(parsed->data.teams);
  // Ids start out equal to the positions and drift apart once TeamFile::remove leaves gaps.
  for (std::size_t i = 0; i < file.teams.size(); ++i) file.ids.push_back(static_cast<std::uint8_t>(i));
  // The bytes are moved last because parsing and the fault text still need them. save compares the
  // disk with this copy.
  file.bytes_as_read = std::move(*bytes);
  // Each warning means the file holds something that writing it again would drop or change, such
  // as unknown bits or bytes after the teams, so any of them forbids saving.
  file.writable = parsed->warnings.empty();
  return file;
}

std::string team_file_fault(ByteView bytes, const TeamFileError& error) {
  switch (error.kind) {
    case TeamFileErrorKind::team_cut_short:
    case TeamFileErrorKind::grave_cut_short: {
      // Taken as unsigned and limited to kMaxTeams, as the parser reads no more than that: an
      // announced 40 is reported as kMaxTeams. The team's index counts from 0, so the text adds 1.
      const auto announced = bytes.size() > 5 ? static_cast<std::uint8_t>(bytes[5]) : 0;
      return fmt::format("team {} of {} is cut short: the file ends after {} bytes", error.team + 1,
                         std::min<std::size_t>(announced, kMaxTeams), bytes.size());
    }
    case TeamFileErrorKind::older_version: {
      // Not "WG": what the bytes hold says more than a guess at their maker.
      const bool zeros = std::all_of(bytes.begin(), bytes.end(), [](std::byte b) { return b == std::byte{0}; });
      if (zeros) return "it holds only zero bytes";
      // Bytes from 0x80 up count as text, so that text in an 8-bit code page or UTF-8 is
      // recognised too. A single NUL or other control character is enough to rule text out.
      const bool text = std::all_of(bytes.begin(), bytes.end(), [](std::byte b) {
        const auto c = static_cast<std::uint8_t>(b);
        return (c >= 0x20 && c < 0x7F) || c == '\n' || c == '\r' || c == '\t' || c >= 0x80;
      });
      if (text) return "it holds text, not teams";
      return "it doesn't begin as a team file does";
    }
    case TeamFileErrorKind::header_cut_short:
    case TeamFileErrorKind::not_team_file:
      break;
  }
  return std::string(team_file_error_text(error.kind));
}

// Writes a file with no teams: just the 11 header bytes with a count of 0.
std::expected<void, std::string> start_team_file(const std::filesystem::path& folder) {
  const auto bytes = write_team_file_bytes(TeamFileData{});
  if (!bytes) return std::unexpected(fmt::format("{} can't be written", kTeamFilePath));
  const auto written = pvr::filesystem::GameFolder(folder).create(kTeamFilePath, *bytes);
  if (!written) return std::unexpected(pvr::filesystem::file_error_text(kTeamFilePath, "written", written.error()));
  return {};
}

namespace {

// What a team file that doesn't read is kept aside under: its name and this.
constexpr std::string_view kDamagedSuffix = ".damaged";

}  // namespace

// Works out the name without moving anything, so a caller can show it beforehand. If the file
// isn't found, the last part of kTeamFilePath serves as the base name.
std::string team_file_aside_name(const std::filesystem::path& folder) {
  const auto found = pvr::filesystem::GameFolder(folder).find(kTeamFilePath);
  const std::filesystem::path file =
      found ? *found : std::filesystem::path(kTeamFilePath.substr(kTeamFilePath.rfind('\\') + 1));
  return pvr::filesystem::utf8_of_path(pvr::filesystem::next_aside_name(file, kDamagedSuffix).filename());
}

std::expected<std::string, std::string> set_aside_team_file(const std::filesystem::path& folder) {
  const pvr::filesystem::GameFolder game(folder);
  const auto found = game.find(kTeamFilePath);
  if (!found) return std::unexpected(fmt::format("{} isn't there", kTeamFilePath));
  // The old file is moved before the new one is created, because both use the same path.
  const auto kept = pvr::filesystem::move_aside(*found, kDamagedSuffix);
  if (!kept) return std::unexpected(pvr::filesystem::file_error_text(kTeamFilePath, "moved aside", kept.error()));
  const std::string kept_path =
      fmt::format("User\\Teams\\{}", pvr::filesystem::utf8_of_path(kept->filename()));
  if (auto started = start_team_file(folder); !started) {
    // By now the old file is already moved, so the message also tells where it is kept.
    return std::unexpected(fmt::format("{} is kept as {}, but {}", kTeamFilePath, kept_path, started.error()));
  }
  return kept_path;
}

// Returns copies. The changing methods edit such a copy and hand it to save, so a refused save
// leaves the members untouched.
TeamFileData TeamFile::data() const { return {header_byte_3, header_byte_4, flags, teams}; }

// All changes to the file pass through here. The checks run before anything is written, and the
// members take the new data only after the write has succeeded, so a failure leaves them
// describing the file as it was last read or saved.
std::expected<void, std::string> TeamFile::save(TeamFileData new_data, std::vector<std::uint8_t> new_ids) {
  if (!writable) return std::unexpected(path_text("{} holds more than the game keeps as it saves"));
  if (!bytes_as_read) return std::unexpected(path_text("{} isn't there"));
  if (!unchanged_on_disk(*this)) {
    // Remembered so that a caller can tell this refusal from the others; save doesn't set it back.
    changed_on_disk = true;
    return std::unexpected(path_text("{} changed since it was read"));
  }
  auto bytes = write_team_file_bytes(new_data);
  if (!bytes) return std::unexpected(path_text("{} can't be written"));
  const auto written = pvr::filesystem::GameFolder(folder).overwrite(kTeamFilePath, *bytes);
  if (!written) return std::unexpected(pvr::filesystem::file_error_text(kTeamFilePath, "written", written.error()));

  header_byte_3 = new_data.header_byte_3;
  header_byte_4 = new_data.header_byte_4;
  flags = new_data.flags;
  teams = std::move(new_data.teams);
  ids = std::move(new_ids);
  // The bytes just written become the ones to compare with, otherwise the next save would find its
  // own change and refuse.
  bytes_as_read = std::move(*bytes);
  return {};
}

std::expected<void, std::string> TeamFile::add(const WgtTeam& team) {
  // Finds the smallest id not in use. With ids 0, 1 and 3 that is 2, so a gap left by remove is
  // filled before a higher id is given out.
  std::uint8_t id = 0;
  while (id < kMaxTeams && std::find(ids.begin(), ids.end(), id) != ids.end()) ++id;
  if (id == kMaxTeams) {
    return std::unexpected(fmt::format("{} holds {} teams, the most the game keeps", kTeamFilePath, kMaxTeams));
  }
  auto new_data = data();
  auto new_ids = ids;
  // The ids stay in ascending order, and the team goes to the same position as its id. For ids 0,
  // 1 and 3, the new id 2 lands at position 2, before the team with id 3.
  const auto at = static_cast<std::size_t>(std::lower_bound(new_ids.begin(), new_ids.end(), id) - new_ids.begin());
  new_ids.insert(new_ids.begin() + static_cast<std::ptrdiff_t>(at), id);
  // The limit covers an id list longer than the team list; the team then goes at the end.
  new_data.teams.insert(new_data.teams.begin() + static_cast<std::ptrdiff_t>(std::min(at, new_data.teams.size())),
                        team);
  return save(std::move(new_data), std::move(new_ids));
}

std::expected<void, std::string> TeamFile::replace(std::size_t index, const WgtTeam& team) {
  if (index >= teams.size()) return std::unexpected(path_text("{} has no team there"));
  auto new_data = data();
  new_data.teams[index] = team;
  // The new team takes over the position and the id of the old one.
  return save(std::move(new_data), ids);
}

std::expected<void, std::string> TeamFile::remove(std::size_t index) {
  if (index >= teams.size()) return std::unexpected(path_text("{} has no team there"));
  auto new_data = data();
  auto new_ids = ids;
  new_data.teams.erase(new_data.teams.begin() + static_cast<std::ptrdiff_t>(index));
  // The other teams keep their ids: removing index 1 from ids 0, 1, 2 leaves 0 and 2. A match set
  // up earlier, which names teams by id, therefore still finds the right ones. The id list may be
  // shorter than the team list, hence the test.
  if (index < new_ids.size()) new_ids.erase(new_ids.begin() + static_cast<std::ptrdiff_t>(index));
  return save(std::move(new_data), std::move(new_ids));
}

// Changes the team in memory only. The next successful add, replace, remove or count_match also
// writes it, since they start from data(). An index past the end does nothing.
void TeamFile::set_team(std::size_t index, const WgtTeam& team) {
  if (index < teams.size()) teams[index] = team;
}

// Counts one win or loss for each eligible team and adds its kills, then saves once. If that save
// is refused, none of the counts are kept. The tallies must already be filled, as add_team_tallies
// does.
std::expected<void, std::string> TeamFile::count_match(const pvr::game::RoundSetup& setup,
                                                       std::span<const TeamTally, 6> tallies) {
  auto new_data = data();
  // Every team by its id; a team past the end of the id list has its index.
  std::array<std::optional<std::size_t>, kMaxTeams> by_id{};
  for (std::size_t i = 0; i < new_data.teams.size(); ++i) {
    const std::size_t id = i < ids.size() ? ids[i] : i;
    // An id this high would index past by_id.
    if (id >= kMaxTeams) throw std::out_of_range("a team id of 32 or more");
    by_id[id] = i;
  }
  // Read as signed, so a byte with its top bit set becomes a negative number, which a team without
  // round wins also reaches.
  const auto wins_needed = static_cast<std::int8_t>(setup.scheme_block[24]);
  for (const auto& entry : setup.teams) {
    // Counts teams of the local player and those with a negative player number; teams of other
    // players are left out.
    if (!entry.present || (entry.player != setup.local_player && entry.player >= 0)) continue;
    // A negative id marks an entry without a usable place in by_id, so it is skipped before the
    // cast to an index.
    if (entry.team_id < 0 || entry.team_id >= static_cast<std::int8_t>(kMaxTeams)) continue;
    const auto index = by_id[static_cast<std::size_t>(entry.team_id)];
    if (!index) continue;  // the team was removed since the match was set up
    auto& statistics = new_data.teams[*index].statistics;
    // The reference picks which statistic grows: with 2 wins needed, a team with 2 rounds won adds
    // to kWon and one with 1 adds to kLost.
    auto& outcome = entry.round_wins >= wins_needed ? statistics[kWon] : statistics[kLost];
    outcome.first = wrapping_add(outcome.first, 1);
    // The tally is found by name, the same way add_team_tallies filled it, so entries with the
    // same name read the same tally.
    if (const auto place = find_team_by_name(setup, entry.name)) {
      statistics[kKills].first = wrapping_add(statistics[kKills].first, tallies[*place].kills);
      statistics[kTeamKills].first = wrapping_add(statistics[kTeamKills].first, tallies[*place].team_kills);
    }
  }
  return save(std::move(new_data), ids);
}

std::expected<TeamPictureBmp<FlagPicture>, TeamBmpError> read_flag_bmp(ByteView bytes) {
  return read_team_bmp<FlagPicture>(bytes);
}

std::expected<TeamPictureBmp<GravePicture>, TeamBmpError> read_grave_bmp(ByteView bytes) {
  return read_team_bmp<GravePicture>(bytes);
}

}  // namespace pvr::assets
