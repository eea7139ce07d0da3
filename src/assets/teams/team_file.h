/// @file team_file.h The players' teams in the team file "User\Teams\WG.WGT",
/// which the outside game shares with this program.
///
/// The file is the players' own data and is written back only when that is
/// safe: it must have read without warnings (nothing the program doesn't
/// understand is ever dropped), it must not have changed on disk since it was
/// read, and it is never created. Every failure is a text naming the game
/// path; nothing here logs.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "utils/bytes.h"

namespace pvr::game {
struct RoundSetup;
}

namespace pvr::assets {

struct TeamTally;

/// The team file's game path.
inline constexpr std::string_view kTeamFilePath = "User\\Teams\\WG.WGT";
/// The most teams the file holds.
inline constexpr std::size_t kMaxTeams = 32;

/// A picture of a team: palette of 256 entries {red, green, blue, 0}, then
/// the pixels, top row first.
template <std::size_t Width, std::size_t Height>
struct TeamPicture {
  static constexpr std::size_t width = Width;
  static constexpr std::size_t height = Height;
  std::array<std::uint8_t, 1024> palette{};
  std::array<std::uint8_t, Width * Height> pixels{};
  friend bool operator==(const TeamPicture&, const TeamPicture&) = default;
};
using FlagPicture = TeamPicture<20, 17>;
using GravePicture = TeamPicture<24, 32>;

/// A team's own gravestone: 1,824 bytes in the file.
struct OwnGrave {
  std::array<std::uint8_t, 32> name{};
  GravePicture picture;
  friend bool operator==(const OwnGrave&, const OwnGrave&) = default;
};

/// One of a team's statistics: two counts, of which the first is the one
/// shown and counted.
struct StatisticPair {
  std::int32_t first = 0;
  std::int32_t second = 0;
  friend bool operator==(const StatisticPair&, const StatisticPair&) = default;
};

/// Statistic indices.
enum TeamStatistic : std::uint8_t { kLost = 0, kWon = 1, kDrawn = 2, kKills = 3, kTeamKills = 4 };

/// One of the 33 records of a team, carried as read (8 bytes).
struct TeamRecordEntry {
  std::uint8_t kind = 0;
  std::array<std::uint8_t, 3> bytes{};
  std::int32_t value = 0;
  friend bool operator==(const TeamRecordEntry&, const TeamRecordEntry&) = default;
};

/// One team. Name fields are NUL-padded game 8-bit text.
struct WgtTeam {
  std::array<std::uint8_t, 17> name{};
  std::array<std::array<std::uint8_t, 17>, 8> worm_names{};
  std::uint8_t computer_level = 0;  ///< 0 for a human team
  std::array<std::uint8_t, 32> speech_bank_name{};
  std::uint8_t speech_bank_byte = 0;
  std::array<std::uint8_t, 32> fanfare_name{};
  std::uint8_t fanfare_byte = 0;
  std::uint8_t grave = 0;  ///< with the top bit set the team has its own picture
  OwnGrave own_grave;
  bool has_own_grave = false;  ///< own_grave holds the file's bytes (memory only)
  std::uint8_t special_weapon_byte = 0;
  std::array<StatisticPair, 5> statistics{};
  std::array<TeamRecordEntry, 33> records{};
  std::array<std::uint8_t, 32> flag_name{};
  std::uint8_t flag_from_defaults = 0;  ///< 1: the flag's file is in "User\Flags\Default"
  FlagPicture flag;
  std::uint8_t flag_byte = 0;
  std::array<std::uint32_t, 16> numbers{};
  std::array<std::uint8_t, 16> bytes_a{};
  std::array<std::uint8_t, 28> bytes_b{};

  /// The computer level times -20 as a signed byte (computer teams negative).
  std::int8_t computer_skill() const;
  /// The team weapon 0-7 (scheme slots 31-38), or none.
  std::optional<std::uint8_t> special_weapon() const;

  friend bool operator==(const WgtTeam&, const WgtTeam&) = default;
};

void clear_wgt_team(WgtTeam& team);
/// The text of a name field: up to its first NUL, at most 16 or 32 bytes.
std::string text_of_fixed16(std::span<const std::uint8_t> field);
std::string text_of_fixed32(std::span<const std::uint8_t> field);
/// A 32-byte field from a text, cut at 32 bytes and padded with zeros.
std::array<std::uint8_t, 32> fixed32_of_text(std::string_view text);
/// The pair of statistic i (0-4).
StatisticPair team_statistic(const WgtTeam& team, std::size_t i);

/// What parsing gives and saving takes.
struct TeamFileData {
  std::uint8_t header_byte_3 = 0;
  std::uint8_t header_byte_4 = 4;
  std::array<bool, 19> flags{};
  std::vector<WgtTeam> teams;
  friend bool operator==(const TeamFileData&, const TeamFileData&) = default;
};

/// Why a team file reads but can't be written back.
enum class TeamFileWarning : std::uint8_t {
  too_many_teams = 0,
  negative_team_count = 1,
  bytes_after_teams = 2,
  unknown_flag_bit = 3,
};

struct ParsedTeamFile {
  TeamFileData data;
  std::vector<TeamFileWarning> warnings;
};

/// What kind of fault stops a team file's parse.
enum class TeamFileErrorKind : std::uint8_t {
  header_cut_short = 0,
  older_version = 1,  ///< not "WG"
  not_team_file = 2,
  team_cut_short = 3,
  grave_cut_short = 4,  ///< a team's own grave
};

/// "its header is cut short", "an older version of the game wrote it" and
/// so on: the reason read_team_file gives.
std::string_view team_file_error_text(TeamFileErrorKind kind);

/// Why a team file doesn't parse; team is the index of the team that failed.
struct TeamFileError {
  TeamFileErrorKind kind = TeamFileErrorKind::header_cut_short;
  std::size_t team = 0;
  friend bool operator==(const TeamFileError&, const TeamFileError&) = default;
};

std::expected<ParsedTeamFile, TeamFileError> parse_team_file(pvr::utils::ByteView bytes);
/// The file's bytes; none for more than 32 teams.
std::optional<pvr::utils::Bytes> write_team_file_bytes(const TeamFileData& data);
/// The 3,856-byte block the lobby sends for a team.
std::array<std::uint8_t, 3856> team_block(const WgtTeam& team);

/// The team file of a game folder as read, and the guard on writing it back.
/// A save that fails leaves everything as it was (but changed_on_disk).
struct TeamFile {
  std::filesystem::path folder;
  std::uint8_t header_byte_3 = 0;
  std::uint8_t header_byte_4 = 4;
  std::array<bool, 19> flags{};
  std::vector<WgtTeam> teams;
  std::vector<std::uint8_t> ids;  ///< each team's id 0-31, ascending, in file order
  std::optional<pvr::utils::Bytes> bytes_as_read;  ///< none when the file wasn't there
  bool writable = true;         ///< read without warnings
  bool changed_on_disk = false;  ///< a save found the file changed

  /// Saves with the team added under the smallest free id.
  std::expected<void, std::string> add(const WgtTeam& team);
  std::expected<void, std::string> replace(std::size_t index, const WgtTeam& team);
  std::expected<void, std::string> remove(std::size_t index);
  /// Replaces a team in memory only; nothing for an index past the end.
  void set_team(std::size_t index, const WgtTeam& team);
  /// Counts a finished offline match into the statistics of the teams that
  /// played on this machine and saves. Throws std::out_of_range for an id of
  /// 32 or more in the id list (a programming error).
  std::expected<void, std::string> count_match(const pvr::game::RoundSetup& setup,
                                               std::span<const TeamTally, 6> tallies);
  /// The common end of the saving operations.
  std::expected<void, std::string> save(TeamFileData data, std::vector<std::uint8_t> new_ids);

  TeamFileData data() const;
};

/// Reads the team file of a game folder; a missing file reads as empty (and
/// can't be saved), one that is there but doesn't read gives the file error
/// text with the verb "read".
std::expected<TeamFile, std::string> read_team_file(const std::filesystem::path& folder);

/// What is wrong with a team file's bytes as they are: "team 2 of 5 is cut
/// short: the file ends after 7000 bytes", "it holds only zero bytes", "it holds
/// text, not teams", "it doesn't begin as a team file does".
std::string team_file_fault(pvr::utils::ByteView bytes, const TeamFileError& error);
/// The team file that doesn't read, kept whole under a new name beside it
/// ("WG.WGT.damaged", or with ".2" and so on), and an empty team file in
/// its place. Gives the kept file's game path; on failure the file that
/// doesn't read is still there, under one of its names.
std::expected<std::string, std::string> set_aside_team_file(const std::filesystem::path& folder);
/// The name set_aside_team_file would keep the team file under now, in
/// User\Teams: "WG.WGT.damaged", or the first free one after it.
std::string team_file_aside_name(const std::filesystem::path& folder);
/// An empty team file where none is; a file already there stays.
std::expected<void, std::string> start_team_file(const std::filesystem::path& folder);

/// A flag or grave picture read from an imported BMP; fewer_colours is 1 when
/// the BMP's palette has fewer than 256 colours.
template <typename Picture>
struct TeamPictureBmp {
  Picture picture;
  std::uint8_t fewer_colours = 0;
};

/// Why a BMP isn't a team picture.
enum class TeamBmpError : std::uint8_t {
  not_bmp = 0,              ///< shorter than 54 bytes or not starting "BM"
  unexpected_header = 1,
  compressed = 2,
  not_8_bits = 3,
  top_row_first = 4,
  wrong_size = 5,           ///< another width or height
  shorter_than_palette = 6,  ///< shorter than 1,078 bytes
  pixels_cut_short = 7,
  pixel_beyond_palette = 8,
};

/// "not a BMP", "an unexpected header" and so on.
std::string_view team_bmp_error_text(TeamBmpError error);

std::expected<TeamPictureBmp<FlagPicture>, TeamBmpError> read_flag_bmp(pvr::utils::ByteView bytes);
std::expected<TeamPictureBmp<GravePicture>, TeamBmpError> read_grave_bmp(pvr::utils::ByteView bytes);

}  // namespace pvr::assets
