/// @file recording_files.h The recordings of the game folder's "User\Games":
/// listing them newest first, and naming the file of a new recording.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::match_engine {

/// One row of the recordings list.
struct RecordingEntry {
  std::filesystem::path path;
  /// "YYYY-MM-DD HH:MM" from the file name, or empty.
  std::string date;
  /// What stands in brackets after the date ("Offline Round 2"), or empty.
  std::string tag;
  /// The rest of the name: the team or player names.
  std::string rest;
  /// Set later by the Replays page.
  std::uint8_t old_logic = 0;
  friend bool operator==(const RecordingEntry&, const RecordingEntry&) = default;
};

/// The ".WAgame" files of "User\Games" under the game folder, sorted by
/// recording_order; empty when the path is empty or the folder isn't there.
std::vector<RecordingEntry> list_recordings(std::string_view game_folder_utf8);
RecordingEntry recording_entry_of(const std::filesystem::path& path);
/// True when the extension is ".wagame" in any letter case.
bool is_recording_file(const std::filesystem::path& path);
/// Rows with dates first, newest (greatest file name) first; then the rest by
/// name, letter case ignored.
bool recording_order(const RecordingEntry& a, std::string_view a_name, const RecordingEntry& b,
                     std::string_view b_name);

struct DateTime {
  std::int64_t year;
  int month, day, hour, minute, second;
  friend bool operator==(const DateTime&, const DateTime&) = default;
};
DateTime utc_date_time(std::uint64_t seconds_since_1970);
bool is_leap_year(std::int64_t year);
/// "YYYY-MM-DD HH.MM.SS [Offline] A, B.WAgame" (kind 0) or "[Online ...]"
/// (kind 1; any other kind throws std::invalid_argument), with " Round {r}"
/// inside the brackets when round is above 0. Names are the game's 8-bit
/// text; bytes a file name can't hold become '_'.
std::string recording_file_name(std::uint64_t start_time, std::uint8_t kind,
                                std::span<const std::string> names, int round);

/// The name with " ({copy})" put before its extension, for a copy above 1;
/// copy 1 is the name itself. A recording whose name is taken takes the
/// first free copy.
std::string recording_copy_name(std::string_view file_name, int copy);

/// The names a round's recording file takes (UTF-8), within the file
/// system's limit of a name.
struct RecordingFileNames {
  std::string file_name;
  /// A match's first round only: the name with " Round 1".
  std::optional<std::string> first_round_name;
  friend bool operator==(const RecordingFileNames&, const RecordingFileNames&) = default;
};

/// recording_file_name as a copy (recording_copy_name), and with round 1
/// when `first_round`, keeping as many whole names from the first as let
/// each of them take at most `limit` bytes in the system's code page. The
/// date and the kind are always kept: when even no names are too many, the
/// names hold none and are longer than the limit. The error is a name that
/// doesn't convert to the system's code page.
std::expected<RecordingFileNames, std::string> fitting_recording_names(std::uint64_t start_time, std::uint8_t kind,
                                                                       std::span<const std::string> names, int round,
                                                                       bool first_round, int copy, std::size_t limit);

}  // namespace pvr::match_engine
