/// @file language.h The outside game's language files: parsing one into texts
/// by key, looking texts up with English as the fallback, and the steps that
/// turn a stored text into the words shown (conditions, variants, fill-ins).
///
/// Stored texts are byte strings in the fonts' single-byte character set;
/// escapes of the file become these control bytes:
///   10 line break, 11 itself, 17..24 placeholders for arguments 1..8 (25 is
///   copied unchanged), 26 separator between variants, 27 below-condition,
///   28 flag-condition, 29 else, 30 end of condition, 31 joiner, 160 no-break
///   space.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "assets/text/text_ids.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// One key of a language file and where its text is.
struct LanguageEntry {
  std::string key;            ///< the key's bytes as written in the file
  std::uint32_t offset = 0;   ///< offset of its text in LanguageFile::texts
  std::uint32_t line = 0;     ///< line of the key, from 1
  std::int32_t strings = 0;   ///< number of quoted strings after the key
};

/// A parsed language file. texts holds every text followed by a NUL; it
/// starts with one NUL so that offset 0 means no text, and the file's header
/// word is the first text, at offset 1.
struct LanguageFile {
  std::string texts;
  std::vector<LanguageEntry> entries;
};

/// The texts of a language by text id; offset 0 means the file has no text
/// for that id.
struct Language {
  std::string texts;
  std::array<std::uint32_t, kTextIdCount> offsets{};
};

/// Why a language file doesn't parse, by the numbers the game gives them.
enum class LanguageErrorKind : std::uint8_t {
  empty = 0,                   ///< "Empty language file"
  no_byte_order_mark = 1,      ///< "Absent Byte Order Mark"
  bad_utf8 = 2,                ///< "Invalid UTF-8 sequence"
  out_of_range = 3,            ///< "Unicode character out of range"
  unterminated_string = 4,     ///< "Unterminated string"
  unknown_escape = 5,          ///< "Unknown escape sequence"
  bad_condition_character = 6, ///< "Unknown character in conditional"
  unknown_condition = 7,       ///< "Unknown conditional"
  unexpected_end = 8,          ///< "Unexpected end of file"
};

/// Why a language file doesn't parse: the kind as language_error_text words
/// it, line from 1 (0 for an empty file).
struct LanguageError {
  LanguageErrorKind kind = LanguageErrorKind::empty;
  std::uint32_t line = 0;
  friend bool operator==(const LanguageError&, const LanguageError&) = default;
};

/// "Error on line N: <words>", or the words alone for an empty file.
std::string language_error_text(const LanguageError& error);

/// The file of a language other than "English" in the first folder; none for
/// "English" and when no folder is given.
std::optional<std::string> language_file_paths(std::string_view language, std::span<const std::string> folders);
/// The English file in the first folder ("English.txt" when none is given).
std::string english_file_path(std::span<const std::string> folders);

/// Parses a whole file (UTF-8 with a byte order mark).
std::expected<LanguageFile, LanguageError> parse_language(pvr::utils::ByteView bytes);
/// The file's texts by text id; keys outside the id set are ignored, and a
/// later entry of a key replaces an earlier one.
Language index_language(LanguageFile file);

/// The text of an id from the first language that has one, else the id's
/// key name. The view lives as long as the language (or the key table).
std::string_view text_of(TextId id, const Language* first, const Language* second);

/// Keeps the parts of a text whose conditions hold for the number and flag.
std::string resolve_conditionals(std::string_view text, std::int32_t number, bool flag);
/// The variants of a text, split at byte 26 (trailing separators dropped).
std::vector<std::string_view> split_variants(std::string_view text);

/// The bytes of the VOWELS and CONSONANTS texts, which steer the joiner.
struct LetterSets {
  std::bitset<256> vowels;
  std::bitset<256> consonants;
};
LetterSets letter_sets(const Language* first, const Language* second);
/// Fills in the placeholders (missing arguments give "?") and joiners.
std::string fill_in(std::string_view text, std::span<const std::string> arguments, const LetterSets& sets);

/// The fonts' byte for a code point up to U+FFFF; 0x7F for one they lack.
std::uint8_t font_char_of(std::uint32_t code_point);

}  // namespace pvr::assets
