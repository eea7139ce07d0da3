/// @file recording_files.h The recordings of the game folder's "User\Games":
/// listing them newest first, and naming the file of a new recording.
#pragma once

#include <cstdint>
#include <filesystem>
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

}  // namespace pvr::match_engine
