/// @file file_checks.h What every place that writes, deletes or lists the
/// player's files shares: the sentence for a failed file operation, the check
/// of a typed file name, the list filter, and a capped whole-file reader.
#pragma once

#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>

#include "filesystem/game_folder.h"
#include "utils/bytes.h"

namespace pvr::filesystem {

/// Why a typed name is refused as a file name.
enum class FileNameError : std::uint8_t {
  empty = 0,
  too_long = 1,
  bad_character = 2,
  device_name = 3,
  not_in_code_page = 4,
};

/// The sentence the player sees for a failed operation on a file; the verb is
/// a past participle ("written", "deleted", "renamed"), the name the game path
/// as UTF-8.
std::string file_error_text(std::string_view file_name, std::string_view verb, std::error_code error);

/// A typed name (UTF-8) made into a file name without extension, in the
/// system code page. The first of the extensions that the name ends with is
/// cut off; limit counts code points.
std::expected<std::string, FileNameError> check_file_name(std::string_view typed,
                                                          std::span<const std::string_view> extensions,
                                                          std::size_t limit);

/// True when the name holds none of '<', '>' and '\'.
bool listable_name(std::string_view name);

/// The whole file at a full path; none when it can't be read or holds more
/// than kFileReadCap bytes (also when it grows past the cap while read).
std::optional<pvr::utils::Bytes> read_file_capped(const std::filesystem::path& path);

}  // namespace pvr::filesystem
