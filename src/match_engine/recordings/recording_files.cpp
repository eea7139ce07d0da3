/// @file recording_files.cpp Listing and naming recordings.
#include "match_engine/recordings/recording_files.h"

#include "utils/ascii.h"

#include <fmt/format.h>

#include <algorithm>
#include <stdexcept>

#include "filesystem/game_folder.h"
#include "filesystem/text.h"

namespace pvr::match_engine {

namespace fs = std::filesystem;

namespace {

// The name without its extension, cut at a ':' first: the extension starts at
// the last '.' that isn't the name's first character; "." and ".." stay whole.
std::pair<std::string, std::string> stem_and_extension(const fs::path& path) {
  // Only the last path component is split: "a.b.WAgame" gives "a.b" and ".WAgame", while
  // "a:b.WAgame" is cut to "a" and has no extension left.
  std::string name = path.filename().native();
  if (const auto colon = name.find(':'); colon != std::string::npos) name.resize(colon);
  if (name == "." || name == "..") return {name, ""};
  const auto dot = name.rfind('.');
  // A leading dot starts no extension, so a file named just ".WAgame" isn't listed as a recording.
  if (dot == std::string::npos || dot == 0) return {name, ""};
  return {name.substr(0, dot), name.substr(dot)};
}

// Strips spaces only, not tabs or other white space; a text of nothing but spaces gives an empty
// string.
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(' ');
  return std::string(text.substr(first, last - first + 1));
}

// Each '0' of the pattern stands for any digit and the other characters must match exactly. Only
// the start of the text is compared, so the tag and names may follow, and the numbers' ranges
// aren't checked.
bool matches_date_pattern(std::string_view text) {
  constexpr std::string_view pattern = "0000-00-00 00.00.00";
  // Keeps text[i] in range below, and lets recording_entry_of take 19 characters off a matching
  // stem.
  if (text.size() < pattern.size()) return false;
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    if (pattern[i] == '0' ? (text[i] < '0' || text[i] > '9') : text[i] != pattern[i]) return false;
  }
  return true;
}

}  // namespace

bool is_recording_file(const fs::path& path) {
  return pvr::utils::equals_ignoring_ascii_case(stem_and_extension(path).second, ".WAgame");
}

RecordingEntry recording_entry_of(const fs::path& path) {
  RecordingEntry entry;
  entry.path = path;
  const auto stem = pvr::filesystem::valid_utf8(stem_and_extension(path).first);
  // An undated name is shown whole, with date and tag left empty; recording_order tells the two
  // sorts of row apart by that empty date.
  entry.rest = stem;
  if (!matches_date_pattern(stem)) return entry;
  // The first 16 characters of "2024-03-05 14.07.09" are "2024-03-05 14.07"; index 13 is the dot
  // between hour and minute, so the date reads "2024-03-05 14:07".
  entry.date = stem.substr(0, 16);
  entry.date[13] = ':';
  const auto after = trimmed(std::string_view(stem).substr(19));
  const auto close = after.find(']');
  // With '[' in front, a found ']' is at index 1 or later, so close - 1 can't wrap. "[Offline
  // Round 2] A, B" has close 16, which gives the tag "Offline Round 2" and the rest "A, B".
  if (!after.empty() && after.front() == '[' && close != std::string::npos) {
    entry.tag = trimmed(std::string_view(after).substr(1, close - 1));
    entry.rest = trimmed(std::string_view(after).substr(close + 1));
  } else {
    entry.rest = after;
  }
  return entry;
}

bool recording_order(const RecordingEntry& a, std::string_view a_name, const RecordingEntry& b,
                     std::string_view b_name) {
  const bool a_dated = !a.date.empty();
  const bool b_dated = !b.date.empty();
  if (a_dated != b_dated) return a_dated;
  // The date's fields have fixed widths, largest unit first, so comparing names as text also
  // compares times, down to the seconds that entry.date drops. Equal names give false, as
  // std::sort requires.
  if (a_dated) return a_name > b_name;
  return pvr::utils::less_ignoring_ascii_case(a_name, b_name);
}

std::vector<RecordingEntry> list_recordings(std::string_view game_folder_utf8) {
  std::vector<RecordingEntry> entries;
  if (game_folder_utf8.empty()) return entries;
  const pvr::filesystem::GameFolder folder(pvr::filesystem::path_from_utf8(game_folder_utf8));
  const auto games = folder.path_of("User\\Games", false);
  if (!games) return entries;

  // The full file name is kept beside each entry because the sort compares it and the entry holds
  // it only as a path.
  std::vector<std::pair<std::string, RecordingEntry>> rows;
  pvr::filesystem::for_each_entry(*games, [&](const fs::directory_entry& item) {
    std::error_code error;
    // The error_code overload doesn't throw, so an entry whose type can't be read is skipped and
    // the listing goes on.
    if (item.is_regular_file(error) && !error && is_recording_file(item.path())) {
      rows.emplace_back(pvr::filesystem::utf8_of_path(item.path().filename()), recording_entry_of(item.path()));
    }
    return false;
  });
  std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) {
    return recording_order(a.second, a.first, b.second, b.first);
  });
  for (auto& row : rows) entries.push_back(std::move(row.second));
  return entries;
}

bool is_leap_year(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

DateTime utc_date_time(std::uint64_t seconds_since_1970) {
  // Seconds are unsigned, so the floored division is the plain one.
  std::uint64_t days = seconds_since_1970 / 86'400;
  const auto of_day = static_cast<int>(seconds_since_1970 % 86'400);
  // 400 Gregorian years are 146,097 days and the leap years repeat with that period, so whole
  // periods are skipped at once and the year loop below runs fewer than 400 steps.
  std::int64_t year = 1970 + 400 * static_cast<std::int64_t>(days / 146'097);
  days %= 146'097;
  for (;;) {
    const std::uint64_t length = is_leap_year(year) ? 366 : 365;
    if (days < length) break;
    days -= length;
    ++year;
  }
  static constexpr int kMonthLengths[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Months count from 0 here, so month 1 is February. For 951,782,400 seconds, 59 days are left in
  // 2000: January takes 31, the remaining 28 are below February's 29, and the result is 29
  // February.
  int month = 0;
  for (;; ++month) {
    const std::uint64_t length = static_cast<std::uint64_t>(kMonthLengths[month] + (month == 1 && is_leap_year(year)));
    if (days < length) break;
    days -= length;
  }
  return {year, month + 1, static_cast<int>(days) + 1, of_day / 3600, of_day / 60 % 60, of_day % 60};
}

std::string recording_file_name(std::uint64_t start_time, std::uint8_t kind, std::span<const std::string> names,
                                int round) {
  if (kind > 1) throw std::invalid_argument("a recording is offline or online");
  const auto when = utc_date_time(start_time);
  std::string name = fmt::format("{:04}-{:02}-{:02} {:02}.{:02}.{:02} [{}", when.year, when.month, when.day, when.hour,
                                 when.minute, when.second, kind == 0 ? "Offline" : "Online");
  // The place just before the closing bracket, where the round number goes in later.
  const auto insertion = name.size();
  name += "] ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) name += ", ";
    name += names[i];
  }
  name += ".WAgame";
  // Runs over the whole name, so a '/' or ':' in a team's name can't split the path or cut the
  // name. Each replacement is one byte for one, which keeps `insertion` valid.
  for (char& c : name) {
    const auto byte = static_cast<unsigned char>(c);
    const bool high_replaced = byte >= 0x80 && byte <= 0xBE && byte != 0x9F && byte != 0xA0 && byte != 0xA1 &&
                               byte != 0xA3;
    if (byte < 32 || high_replaced || std::string_view("\"><|*?:\\/").find(c) != std::string_view::npos) c = '_';
  }
  if (round > 0) name.insert(insertion, fmt::format(" Round {}", round));
  std::string utf8;
  for (char c : name) {
    // Byte 127 is copied as it is, past the game text conversion that the other bytes go through
    // one at a time.
    if (static_cast<unsigned char>(c) == 127) {
      utf8.push_back(c);
    } else {
      const std::byte one[1] = {static_cast<std::byte>(c)};
      utf8 += pvr::filesystem::utf8_from_game_text(one);
    }
  }
  return utf8;
}

std::string recording_copy_name(std::string_view file_name, int copy) {
  std::string name(file_name);
  if (copy <= 1) return name;
  // The last dot is the extension's, as the time holds dots too: "... 14.07.09 [Offline] A.WAgame"
  // becomes "... A (2).WAgame" for copy 2.
  const auto dot = name.rfind('.');
  name.insert(dot == std::string::npos ? name.size() : dot, fmt::format(" ({})", copy));
  return name;
}

std::expected<RecordingFileNames, std::string> fitting_recording_names(std::uint64_t start_time, std::uint8_t kind,
                                                                       std::span<const std::string> names, int round,
                                                                       bool first_round, int copy, std::size_t limit) {
  // Names are dropped whole from the end, so that a name never holds part
  // of a team's or player's name, nor part of a character.
  for (std::size_t kept = names.size();; --kept) {
    const auto some = names.first(kept);
    RecordingFileNames named;
    named.file_name = recording_copy_name(recording_file_name(start_time, kind, some, round), copy);
    // Built from the same kept names and copy number, so both names differ only in " Round 1".
    // Both must fit, or the later rename could exceed the limit.
    if (first_round) named.first_round_name = recording_copy_name(recording_file_name(start_time, kind, some, 1), copy);
    bool fits = true;
    for (const std::string* name : {&named.file_name, named.first_round_name ? &*named.first_round_name : nullptr}) {
      if (name == nullptr) continue;
      const auto system_name = pvr::filesystem::system_text_from_utf8(*name);
      if (!system_name) return std::unexpected(*name);
      fits = fits && system_name->size() <= limit;
    }
    // Stopping at 0 also keeps the unsigned `kept` from wrapping round on the next decrement.
    if (fits || kept == 0) return named;
  }
}

}  // namespace pvr::match_engine
