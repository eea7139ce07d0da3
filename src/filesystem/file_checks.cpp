/// @file file_checks.cpp Sentences for failed file operations, typed-name
/// checks, the list filter and the capped reader.
#include "filesystem/file_checks.h"

#include "utils/ascii.h"

#include <array>
#include <fmt/format.h>

#include "filesystem/game_folder.h"

namespace pvr::filesystem {

namespace {

// Turns typed text into a usable file name, words file errors for the player and reads files up to
// a size cap. check_file_name trims and cuts the extension first, so that the character, length
// and device checks see only the name that remains, and converts to the system code page last.
constexpr std::array<std::string_view, 24> kDeviceNames = {
    "CON",  "PRN",  "AUX",  "NUL",  "COM1", "COM2", "COM3", "COM4",
    "COM5", "COM6", "COM7", "COM8", "COM9", "LPT1", "LPT2", "LPT3",
    "LPT4", "LPT5", "LPT6", "LPT7", "LPT8", "LPT9", "CONIN$", "CONOUT$",
};

// Holds both path separators, so a typed name can't reach into another folder.
constexpr std::string_view kForbidden = "\\/:*?\"<>|";

}  // namespace

std::string file_error_text(std::string_view file_name, std::string_view verb, std::error_code error) {
  // Compared as portable conditions, so codes of the system and the generic category both match.
  // The verb is used only in the last sentence.
  if (error == std::errc::permission_denied || error == std::errc::device_or_resource_busy) {
    return fmt::format("{} is in use or can't be changed: close the game and try again ({})", file_name,
                       error.message());
  }
  if (error == std::errc::no_space_on_device) return fmt::format("the disk {} is on is full", file_name);
  if (error == std::errc::no_such_file_or_directory) return fmt::format("{} isn't there any more", file_name);
  return fmt::format("{} can't be {}: {}", file_name, verb, error.message());
}

std::expected<std::string, FileNameError> check_file_name(std::string_view typed,
                                                          std::span<const std::string_view> extensions,
                                                          std::size_t limit) {
  const auto first = typed.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::unexpected(FileNameError::empty);
  const auto last = typed.find_last_not_of(' ');
  auto name = typed.substr(first, last - first + 1);

  // At most one extension goes: with ".txt" listed, "a.txt.txt" becomes "a.txt", and ".txt" alone
  // becomes empty and is refused below.
  for (auto extension : extensions) {
    if (pvr::utils::ends_with_ignoring_ascii_case(name, extension)) {
      name.remove_suffix(extension.size());
      break;
    }
  }
  if (name.empty()) return std::unexpected(FileNameError::empty);

  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F || kForbidden.find(c) != std::string_view::npos) {
      return std::unexpected(FileNameError::bad_character);
    }
  }

  std::size_t code_points = 0;
  for (char c : name) {
    // Skips UTF-8 continuation bytes, so a two-byte letter counts once.
    if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++code_points;
  }
  if (code_points > limit) return std::unexpected(FileNameError::too_long);

  // Only the part before the first dot counts: "con.old" is refused, "console" is not.
  const auto stem = name.substr(0, name.find('.'));
  for (auto device : kDeviceNames) {
    if (pvr::utils::equals_ignoring_ascii_case(stem, device)) return std::unexpected(FileNameError::device_name);
  }

  // Converted last because the checks above read UTF-8 bytes.
  auto converted = system_text_from_utf8(name);
  if (!converted) return std::unexpected(FileNameError::not_in_code_page);
  return *converted;
}

bool listable_name(std::string_view name) { return name.find_first_of("<>\\") == std::string_view::npos; }

std::optional<pvr::utils::Bytes> read_file_capped(const std::filesystem::path& path) {
  auto bytes = read_file_bounded(path, kFileReadCap);
  // The error code is dropped here; callers learn only that there are no bytes.
  if (!bytes) return std::nullopt;
  return std::move(*bytes);
}

}  // namespace pvr::filesystem
