/// @file scheme_folder.h The saved schemes in "User\Schemes" of the game
/// folder: listing, reading, saving, deleting, and the check of a typed name.
/// Every failure is a text naming the game path (UTF-8).
#pragma once

#include <cstdint>
#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/schemes/scheme_in_use.h"
#include "filesystem/file_checks.h"

namespace pvr::filesystem {
class GameFolder;
}

namespace pvr::assets {

/// Why a typed scheme file name is refused: the file-name check's first four
/// kinds as it gives them, then 4 and 5. The texts the player sees belong to
/// the files window.
enum class SchemeFileNameError : std::uint8_t {
  empty = std::to_underlying(pvr::filesystem::FileNameError::empty),
  too_long = std::to_underlying(pvr::filesystem::FileNameError::too_long),
  bad_character = std::to_underlying(pvr::filesystem::FileNameError::bad_character),
  device_name = std::to_underlying(pvr::filesystem::FileNameError::device_name),
  builtin_copy = 4,      ///< the name of a built-in scheme's copy
  not_in_code_page = 5,  ///< a character the system code page lacks
  builtin_name = 6,      ///< a built-in scheme's shown name, whatever its letter case
};

/// The saved schemes, in the folder's order; copies of built-in schemes and
/// names that can't be listed are left out.
std::vector<UserScheme> list_user_schemes(const pvr::filesystem::GameFolder& folder);
std::expected<SchemeInUse, std::string> read_user_scheme(const pvr::filesystem::GameFolder& folder,
                                                         const std::string& name);
/// True when a file of that name is there, whatever it holds: saving over it
/// wants asking first even when it doesn't read.
bool user_scheme_exists(const pvr::filesystem::GameFolder& folder, const std::string& name);
/// Saves the scheme's block in the oldest version that holds it. A block with
/// an extended option out of its range is refused (the game couldn't read it).
std::expected<void, std::string> save_user_scheme(const pvr::filesystem::GameFolder& folder,
                                                  const std::string& name, const SchemeInUse& scheme);
std::expected<void, std::string> delete_user_scheme(const pvr::filesystem::GameFolder& folder,
                                                    const std::string& name);
/// True for the names the outside game gives the copies of its built-in
/// schemes: "{{", two digits making 1 to 13, "}}", then anything.
bool is_builtin_scheme_file_name(std::string_view name);
/// The typed name (UTF-8) as a scheme file name without ".wsc", in the
/// system code page, at most 32 characters; a built-in scheme's shown name
/// ("Intermediate") is refused, since the saved scheme couldn't be told
/// apart from it.
std::expected<std::string, SchemeFileNameError> check_scheme_file_name(std::string_view typed);

}  // namespace pvr::assets
