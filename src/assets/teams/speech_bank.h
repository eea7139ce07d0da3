/// @file speech_bank.h Where a team's speech bank lies in the game folder,
/// as a team record names it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::assets {

/// The folder that holds speech banks, and a bank's folder name inside it.
struct SpeechBankPlace {
  std::string folder;  ///< "user\speech" or "Data\user\speech"
  std::string name;    ///< the game's 8-bit text
  friend bool operator==(const SpeechBankPlace&, const SpeechBankPlace&) = default;
};

/// Why a set of speech bank places can't be loaded.
enum class SpeechBankError : std::uint8_t {
  too_many_places = 0,  ///< more than six
  name_too_long = 1,    ///< a folder above 128 characters or a name above 64
};

/// "more teams than WA's six", "a speech bank's name is too long for WA".
std::string speech_bank_error_text(SpeechBankError error);

/// The place of a team's bank: in "Data\user\speech" when the flag is set,
/// else in "user\speech"; the name is the field up to its first NUL byte.
SpeechBankPlace make_speech_place(bool data_folder, pvr::utils::ByteView name_field);

/// True for a name that is one plain path component: not empty, "." or "..",
/// and holding no '\', '/', ':' or control character. A bank name that isn't
/// would make the bank's paths reach outside its folder.
bool is_plain_bank_name(std::string_view name);

}  // namespace pvr::assets
