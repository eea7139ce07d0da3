/// @file language.cpp Language file parsing, lookup and the text steps.
#include "assets/text/language.h"

#include <fmt/format.h>

namespace pvr::assets {

namespace {

// Björn Höhrmann's UTF-8 decoder: the first 256 entries give each byte's
// class, the rest the transitions (state * 16 + class). State 0 is a
// complete character, 1 a rejected sequence.
constexpr std::uint8_t kAccept = 0;
constexpr std::uint8_t kReject = 1;
constexpr std::array<std::uint8_t, 400> kUtf8 = {
    // 0x00..0x7F
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,  //
    // 0x80..0xFF
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,  //
    7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7, 7,  //
    8, 8, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,  //
    10, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 3, 3, 11, 6, 6, 6, 5, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8, 8,  //
    // transitions of states 0..8
    0, 1, 2, 3, 5, 8, 7, 1, 1, 1, 4, 6, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 0, 1, 1, 1, 1, 1, 0, 1, 0, 1, 1, 1, 1, 1, 1,  //
    1, 2, 1, 1, 1, 1, 1, 2, 1, 2, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1, 1, 1,  //
    1, 2, 1, 1, 1, 1, 1, 1, 1, 2, 1, 1, 1, 1, 1, 1,  //
    1, 1, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,  //
    1, 3, 1, 1, 1, 1, 1, 3, 1, 3, 1, 1, 1, 1, 1, 1,  //
    1, 3, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,  //
};

// Indexed by the numeric value of LanguageErrorKind in language_error_text, so the order here must
// match the enum's; a value past the end reads as "Unknown error".
constexpr std::array<std::string_view, 9> kErrorWords = {
    "Empty language file",        "Absent Byte Order Mark",           "Invalid UTF-8 sequence",
    "Unicode character out of range", "Unterminated string",          "Unknown escape sequence",
    "Unknown character in conditional", "Unknown conditional",        "Unexpected end of file",
};

using enum LanguageErrorKind;

// Control bytes of stored texts.
constexpr char kBelow = 27;
constexpr char kFlagCondition = 28;
constexpr char kElse = 29;
constexpr char kEnd = 30;
constexpr char kJoiner = 31;
constexpr char kVariant = 26;

// The font bytes of U+0410..U+044F.
constexpr std::array<std::uint8_t, 64> kCyrillic = {
    0x41, 0x80, 0x42, 0x81, 0x82, 0x45, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x4D, 0x48, 0x4F, 0x89,
    0x50, 0x43, 0x54, 0x8A, 0x8B, 0x58, 0x8C, 0x8D, 0x8E, 0x8F, 0x90, 0x91, 0x92, 0x93, 0x94, 0x96,
    0x61, 0x97, 0x98, 0x99, 0x9A, 0x65, 0x9B, 0x9C, 0x9D, 0x9E, 0xA2, 0xA5, 0xA6, 0xA7, 0x6F, 0xA8,
    0x70, 0x63, 0xA9, 0x79, 0xAA, 0x78, 0xAB, 0xAC, 0xAD, 0xAE, 0xAF, 0xB0, 0xB1, 0xB2, 0xB3, 0xB4,
};

// Counts 9..13, so a line feed or carriage return ends a header or key just as a blank does. The
// font's no-break space (160) is not a space here.
bool is_space(std::uint8_t c) { return c == ' ' || (c >= 9 && c <= 13); }

bool is_hex_digit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// Expects a character that is_hex_digit accepts; anything else gives a meaningless number.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}

// The parser's states; see parse_language.
enum class State : std::uint8_t { start, header, before_key, key, after_key, string, escape, condition };

// Decodes the bytes one character at a time and feeds each to a state machine that appends to
// file_. Good for one run, since run moves file_ out at the end.
class Parser {
 public:
  // The leading NUL keeps offset 0 from belonging to an entry, which lets text_of read 0 as "no
  // such text".
  explicit Parser(pvr::utils::ByteView bytes) : bytes_(bytes) { file_.texts.push_back('\0'); }

  std::expected<LanguageFile, LanguageError> run() {
    std::uint32_t decoder = kAccept;
    std::uint32_t code_point = 0;
    std::size_t char_start = 0;
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
      const auto byte = static_cast<std::uint8_t>(bytes_[i]);
      // Set only between characters, so for a multi-byte character it stays on the lead byte;
      // start_key and the key's end rely on that to cut on whole characters.
      if (decoder == kAccept) char_start = i;
      const std::uint8_t type = kUtf8[byte];
      // A lead byte loses its length bits through the shift by its class, and each following byte
      // adds six bits. For 0xC3 0xA9, class 2 gives 0x3F & 0xC3 = 3 and state 2; class 7 then
      // leads back to state 0 with (3 << 6) | 0x29 = 0xE9.
      code_point = decoder != kAccept ? (byte & 0x3Fu) | (code_point << 6) : (0xFFu >> type) & byte;
      decoder = kUtf8[256 + decoder * 16 + type];
      if (decoder == kReject) return fail(bad_utf8);
      if (decoder != kAccept) continue;
      if (code_point > 0xFFFF) return fail(out_of_range);
      if (!step(code_point, char_start)) return std::unexpected(error_);
    }
    // The end must come after a complete key, so a file with a header but no entry fails here, as
    // does one that stops inside a key, a string or an escape.
    if (state_ != State::after_key) return fail(unexpected_end);
    // An entry is otherwise closed only when the next key starts, so the last one has to be closed
    // here.
    finish_entry();
    return std::move(file_);
  }

 private:
  std::unexpected<LanguageError> fail(LanguageErrorKind kind) {
    error_ = {kind, line_};
    return std::unexpected(error_);
  }

  // The counterpart of fail for step and its helpers: false stops run, which then returns the
  // error_ stored here.
  bool error(LanguageErrorKind kind) {
    error_ = {kind, line_};
    return false;
  }

  // Remembers where the key begins in the file and where its text will begin in file_.texts. Must
  // come after finish_entry has closed the previous entry, or its terminating NUL would land in
  // the new text.
  void start_key(std::size_t at) {
    key_start_ = at;
    key_line_ = line_;
    strings_ = 0;
    text_start_ = static_cast<std::uint32_t>(file_.texts.size());
    state_ = State::key;
  }

  // The NUL ends the text that text_of will look for. A key without any string still gets an
  // entry, with an empty text.
  void finish_entry() {
    file_.texts.push_back('\0');
    file_.entries.push_back({std::move(key_), text_start_, key_line_, strings_});
    key_.clear();
  }

  // One decoded character: its code point and where its bytes are.
  bool step(std::uint32_t code_point, std::size_t begin) {
    // Syntax is tested on the font byte, and stored texts hold font bytes too, one per character.
    const std::uint8_t c = font_char_of(code_point);
    // A line feed ends a comment but still goes on to the switch, because it may also end a key or
    // break off a string.
    if (c == 10) {
      ++line_;
      comment_ = false;
    } else if (comment_) {
      return true;
    }
    const char ch = static_cast<char>(c);
    switch (state_) {
      case State::start:
        // Tests the code point rather than c, since font_char_of turns U+FEFF into the general
        // substitute 0x7F.
        if (code_point != 0xFEFF) return error(no_byte_order_mark);
        state_ = State::header;
        return true;
      case State::header:
        // The first word after the byte order mark is kept at offset 1 of texts. With the header
        // "EN", texts holds NUL, E, N, NUL and the first entry's text starts at offset 4.
        if (is_space(c)) {
          file_.texts.push_back('\0');
          state_ = State::before_key;
        } else {
          file_.texts.push_back(ch);
        }
        return true;
      case State::before_key:
        if (c == '#') {
          comment_ = true;
        } else if (!is_space(c)) {
          start_key(begin);
        }
        return true;
      case State::key:
        if (is_space(c)) {
          // The key is copied from the file's own bytes, so it stays UTF-8 while the texts are in
          // font bytes.
          key_.assign(reinterpret_cast<const char*>(bytes_.data()) + key_start_, begin - key_start_);
          state_ = State::after_key;
        }
        return true;
      case State::after_key:
        if (c == '"') {
          // Several strings after one key, on the same or later lines, run together into one text
          // with nothing between them; this counts the pieces.
          ++strings_;
          state_ = State::string;
        } else if (c == '#') {
          comment_ = true;
        } else if (!is_space(c)) {
          // Anything that is not a quote, comment or space starts the next key, which is the only
          // sign that the current entry is finished.
          finish_entry();
          start_key(begin);
        }
        return true;
      case State::string:
        if (c == '"') {
          state_ = State::after_key;
        } else if (c == '\\') {
          state_ = State::escape;
        } else if (c == 13 || c == 10) {
          return error(unterminated_string);
        } else {
          file_.texts.push_back(ch);
          // Completes a ">=" or "-" condition, which is stored as its opposite with the branches
          // swapped. "\{>=5,many\}" becomes 27, "5,", 29, "many", 30: for 7 the test 7 < 5 is
          // false and the else mark turns it to shown.
          if (c == ',' && else_pending_) {
            file_.texts.push_back(kElse);
            else_pending_ = false;
          }
        }
        return true;
      case State::escape:
        return escape(ch);
      case State::condition:
        return condition(ch);
    }
    return true;
  }

  bool escape(char c) {
    char stored = 0;
    switch (c) {
      case '"': stored = '"'; break;
      case '\\': stored = '\\'; break;
      case 'n': stored = 10; break;
      case 'm': stored = 11; break;
      case '_': stored = static_cast<char>(160); break;
      case ',': stored = kVariant; break;
      case ':': stored = kElse; break;
      case '}': stored = kEnd; break;
      case 'I': stored = kJoiner; break;
      // Nothing is stored yet: the operator is gathered first, because it decides which control
      // byte to write.
      case '{':
        operator_.clear();
        state_ = State::condition;
        return true;
      default:
        // "\1" to "\9" become bytes 17 to 25; fill_in turns "\3", byte 19, into arguments[2].
        if (c >= '1' && c <= '9') {
          stored = static_cast<char>(17 + (c - '1'));
          break;
        }
        return error(unknown_escape);
    }
    file_.texts.push_back(stored);
    state_ = State::string;
    return true;
  }

  // Gathers operator characters until the first digit, then writes the control byte and that
  // digit. Further digits arrive as ordinary string characters up to the comma. The first digit
  // must be 0-9 or an upper-case A-F.
  bool condition(char c) {
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')) {
      if (operator_ == "<") {
        file_.texts.push_back(kBelow);
      } else if (operator_ == ">=") {
        file_.texts.push_back(kBelow);
        else_pending_ = true;
      } else if (operator_ == "+") {
        file_.texts.push_back(kFlagCondition);
      } else if (operator_ == "-") {
        file_.texts.push_back(kFlagCondition);
        else_pending_ = true;
      } else {
        return error(unknown_condition);
      }
      file_.texts.push_back(c);
      state_ = State::string;
      return true;
    }
    // An impossible sequence such as "=<" is accepted here and rejected once a digit follows.
    if (std::string_view("<>=+-").find(c) != std::string_view::npos) {
      operator_.push_back(c);
      return true;
    }
    return error(bad_condition_character);
  }

  pvr::utils::ByteView bytes_;
  LanguageFile file_;
  LanguageError error_;
  State state_ = State::start;
  std::uint32_t line_ = 1;
  bool comment_ = false;
  bool else_pending_ = false;
  std::string operator_;
  std::string key_;
  std::size_t key_start_ = 0;
  std::uint32_t key_line_ = 0;
  std::int32_t strings_ = 0;
  std::uint32_t text_start_ = 0;
};

// An empty folder gives the bare file name, without a separator that would make it a path from the
// root.
std::string joined_path(std::string_view folder, std::string_view file) {
  std::string path(folder);
  if (!path.empty() && path.back() != '\\' && path.back() != '/') path.push_back('\\');
  path += file;
  return path;
}

// The number of a condition: leading whitespace, an optional sign, an
// optional "0x", then hexadecimal digits; saturates at 2^40 and is clamped
// to the 32-bit range.
std::int64_t condition_number(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size() && is_space(static_cast<std::uint8_t>(text[i]))) ++i;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  // Skips the prefix only when a digit follows it; a bare "0x" reads as 0, stopping at the x.
  if (i + 2 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      is_hex_digit(text[i + 2])) {
    i += 2;
  }
  constexpr std::int64_t kLimit = std::int64_t{1} << 40;
  std::int64_t value = 0;
  for (; i < text.size() && is_hex_digit(text[i]); ++i) {
    // Once the limit is reached, further digits are consumed without effect. The value stays below
    // 2^44, so it cannot overflow however long the number is.
    if (value < kLimit) value = value * 16 + hex_value(text[i]);
  }
  if (negative) value = -value;
  constexpr std::int64_t kMax = 0x7FFFFFFF;
  constexpr std::int64_t kMin = -kMax - 1;
  return value > kMax ? kMax : (value < kMin ? kMin : value);
}

}  // namespace

std::string language_error_text(const LanguageError& error) {
  const auto index = static_cast<std::size_t>(error.kind);
  const auto words = index < kErrorWords.size() ? kErrorWords[index] : std::string_view("Unknown error");
  if (error.kind == empty) return std::string(words);
  return fmt::format("Error on line {}: {}", error.line, words);
}

// None for English, whose path comes from english_file_path, and none without folders. Only the
// first folder is used.
std::optional<std::string> language_file_paths(std::string_view language, std::span<const std::string> folders) {
  if (language == "English" || folders.empty()) return std::nullopt;
  return joined_path(folders.front(), fmt::format("{}.txt", language));
}

std::string english_file_path(std::span<const std::string> folders) {
  return joined_path(folders.empty() ? std::string_view() : std::string_view(folders.front()), "English.txt");
}

std::expected<LanguageFile, LanguageError> parse_language(pvr::utils::ByteView bytes) {
  if (bytes.empty()) return std::unexpected(LanguageError{empty, 0});
  return Parser(bytes).run();
}

// Keys without a text id are dropped, and of duplicate keys the last one wins. Offsets count from
// the start of texts, so they survive the move.
Language index_language(LanguageFile file) {
  Language language;
  for (const auto& entry : file.entries) {
    if (const auto id = text_id_of(entry.key)) language.offsets[*id] = entry.offset;
  }
  language.texts = std::move(file.texts);
  return language;
}

// Tries first, then second, then falls back to the id's name; either pointer may be null. A text
// that is present but empty is returned as empty, without trying the next language. The view
// points into the language's texts, so that Language must outlive it.
std::string_view text_of(TextId id, const Language* first, const Language* second) {
  for (const Language* language : {first, second}) {
    if (language == nullptr || id >= kTextIdCount) continue;
    const auto offset = language->offsets[id];
    if (offset == 0 || offset >= language->texts.size()) continue;
    const std::string_view rest = std::string_view(language->texts).substr(offset);
    return rest.substr(0, rest.find('\0'));
  }
  return text_id_name(id);
}

// Keeps a stack telling whether text is shown, with a bottom entry for text outside conditions.
// For 27, "5,few", 29, "many", 30 and number 3, the test 3 < 5 shows "few", the else mark hides
// "many", and the end mark pops the entry.
std::string resolve_conditionals(std::string_view text, std::int32_t number, bool flag) {
  text = text.substr(0, text.find('\0'));
  std::vector<bool> shown{true};
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == kBelow || c == kFlagCondition) {
      const auto comma = text.find(',', i + 1);
      if (comma != std::string_view::npos) {
        const auto limit = condition_number(text.substr(i + 1, comma - i - 1));
        // 0x7FFFFFFF is what condition_number clamps to, so a number too large is not taken as a
        // limit; neither is zero or less, as when no digits are found.
        if (c == kBelow && limit > 0 && limit != 0x7FFFFFFF) {
          shown.push_back(number < limit);
          // The loop's increment then steps past the comma, so neither number nor comma reaches
          // the output.
          i = comma;
          continue;
        }
        if (c == kFlagCondition && limit >= 0 && limit != 0x7FFFFFFF) {
          // Only condition number 0 follows the flag; any higher number counts as unset.
          shown.push_back(limit == 0 && flag);
          i = comma;
          continue;
        }
      }
      // A marker without a comma or a usable number is printed as a plain sign, and the text after
      // it is handled as usual.
      c = c == kBelow ? '<' : '+';
    } else if (c == kElse) {
      shown.back() = !shown.back();
      continue;
    } else if (c == kEnd) {
      // The bottom entry is never popped, so shown.back() stays valid; an end mark with no open
      // condition prints as a brace.
      if (shown.size() > 1) {
        shown.pop_back();
        continue;
      }
      c = '}';
    }
    if (shown.back()) out.push_back(c);
  }
  return out;
}

// Separators at the end are dropped but empty parts elsewhere are kept. There is at least one
// part, an empty one for empty text. The parts are views into text and must not outlive it.
std::vector<std::string_view> split_variants(std::string_view text) {
  while (!text.empty() && text.back() == kVariant) text.remove_suffix(1);
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = text.find(kVariant, start);
    if (at == std::string_view::npos) break;
    parts.push_back(text.substr(start, at - start));
    start = at + 1;
  }
  parts.push_back(text.substr(start));
  return parts;
}

LetterSets letter_sets(const Language* first, const Language* second) {
  LetterSets sets;
  for (const char c : text_of(kTextIdVowels, first, second)) sets.vowels.set(static_cast<std::uint8_t>(c));
  for (const char c : text_of(kTextIdConsonants, first, second)) sets.consonants.set(static_cast<std::uint8_t>(c));
  return sets;
}

// Works left to right, because a joiner depends on the last byte written, which may come from an
// argument. If 'a' is a vowel and 'n' a consonant, 17, 31, "n" gives "Roman" for "Roma" and
// "Milanin" for "Milan"; after a byte in neither set, such as a digit, a colon is put in.
std::string fill_in(std::string_view text, std::span<const std::string> arguments, const LetterSets& sets) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<std::uint8_t>(c);
    if (byte >= 17 && byte <= 24) {
      const std::size_t index = byte - 17;
      out += index < arguments.size() ? std::string_view(arguments[index]) : std::string_view("?");
    } else if (c == kJoiner) {
      if (out.empty()) {
        out.push_back(':');
      } else if (const auto last = static_cast<std::uint8_t>(out.back()); sets.vowels.test(last)) {
        // A vowel joins without a letter.
      } else if (sets.consonants.test(last)) {
        out.push_back('i');
      } else {
        out.push_back(':');
      }
    } else {
      out.push_back(c);
    }
  }
  return out;
}

// Gives 0x7F for whatever the font lacks. Most of U+0080..U+00BE must be refused, because those
// byte values carry other letters here: 0xB9, for one, stands for U+011E.
std::uint8_t font_char_of(std::uint32_t cp) {
  if (cp < 0x80) return static_cast<std::uint8_t>(cp);
  if (cp == 0xA0 || cp == 0xA1 || cp == 0xA3) return static_cast<std::uint8_t>(cp);
  if (cp <= 0xBE) return 0x7F;
  if (cp <= 0xFF) return static_cast<std::uint8_t>(cp);
  switch (cp) {
    case 0x011E: return 0xB9;
    case 0x011F: return 0xBA;
    case 0x0130: return 0xBD;
    case 0x0131: return 0xBE;
    case 0x0150: return 0xB5;
    case 0x0151: return 0xB6;
    case 0x015E: return 0xBB;
    case 0x015F: return 0xBC;
    case 0x0170: return 0xB7;
    case 0x0171: return 0xB8;
    case 0x0401: return 0xCB;
    case 0x0451: return 0xEB;
    default: break;
  }
  // The range check keeps the index within the table's 64 entries. U+0410 takes entry 0, which is
  // 0x41, the same byte as the Latin A.
  if (cp >= 0x0410 && cp <= 0x044F) return kCyrillic[cp - 0x0410];
  return 0x7F;
}

}  // namespace pvr::assets
