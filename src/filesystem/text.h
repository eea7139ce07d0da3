/// @file text.h Conversions between the program's UTF-8, file-system paths
/// and the outside game's 8-bit text (Windows-1252).
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::filesystem {

/// A path from UTF-8 text (settings, command line, folder dialog). Paths are
/// narrow UTF-8 here; a malformed sequence becomes U+FFFD so that the caller
/// always gets a path.
std::filesystem::path path_from_utf8(std::string_view text);
/// The UTF-8 text of a path for log lines and messages; bytes that aren't
/// UTF-8 become U+FFFD. Separators stay as the path holds them.
std::string utf8_of_path(const std::filesystem::path& path);

/// Game text to UTF-8: a 0 byte ends it, control bytes and the five bytes
/// Windows-1252 leaves undefined read as U+FFFD. Never fails.
std::string utf8_from_game_text(pvr::utils::ByteView bytes);
/// UTF-8 to game text; none when a character can't be held (control
/// characters, U+FFFD, characters beyond U+FFFF or outside Windows-1252) or
/// the UTF-8 is malformed. No terminating 0 is added.
std::optional<pvr::utils::Bytes> game_text_from_utf8(std::string_view text);

/// Replaces every malformed sequence of a UTF-8 text with U+FFFD.
std::string valid_utf8(std::string_view text);
/// True when the text is well-formed UTF-8 (no overlong forms, no
/// surrogates, nothing beyond U+10FFFF).
bool is_valid_utf8(std::string_view text);

}  // namespace pvr::filesystem
