/// @file language_test.cpp Language files: parsing and its errors, lookup
/// with fallback, and the text steps.
#include "assets/text/language.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "filesystem/text.h"

namespace pvr::assets {
namespace {

using namespace std::string_literals;

// The UTF-8 byte order mark. A file has to begin with these three bytes: the same text without
// them is refused with error kind 1.
constexpr std::string_view kBom = "\xEF\xBB\xBF";

// Passes the text on unchanged, so a test can leave the byte order mark out on purpose.
std::expected<LanguageFile, LanguageError> parse(std::string_view text) {
  return parse_language(pvr::utils::bytes_of(text));
}

// The joined text is a temporary that is gone once this returns, so a LanguageFile must own its
// keys and texts rather than point into the input.
std::expected<LanguageFile, LanguageError> parse_with_bom(std::string_view text) {
  return parse(std::string(kBom) + std::string(text));
}

// Texts lie end to end, each closed by a NUL. For "\0English\0" and offset 1 the next NUL is at 8,
// which gives 8 - 1 = 7 bytes. Without a closing NUL the length becomes huge and substr cuts it to
// what is left.
std::string text_at(const LanguageFile& file, std::uint32_t offset) {
  return std::string(std::string_view(file.texts).substr(offset).substr(0, file.texts.find('\0', offset) - offset));
}

// The one text of a file "H\nK \"<string>\"\n".
std::string stored(std::string_view string) {
  // The string goes between the quotes as the file would hold it, so the backslashes in the
  // callers' raw literals are escapes for the parser, not for C++.
  auto file = parse_with_bom("H\nK \"" + std::string(string) + "\"\n");
  EXPECT_TRUE(file) << string;
  // EXPECT_TRUE records a failure but carries on, so this return keeps a failed parse or an empty
  // entry list from being read.
  if (!file || file->entries.empty()) return {};
  return text_at(*file, file->entries[0].offset);
}

TEST(LanguageFile, ReadsHeaderKeysStringsAndComments) {
  const auto file = parse_with_bom(
      "English\n"
      "# a comment line \"not a string\"\n"
      "BLANK \"ab\" \"cd\"  # after the strings\n"
      "\n"
      "YES\t\"#1\"\r\n"
      "EMPTY NO \"x\"\n");
  ASSERT_TRUE(file) << language_error_text(file.error());
  // The texts open with a lone NUL, which makes offset 0 an empty text and puts the header at 1.
  // The s suffix keeps the NULs, at which a plain literal would be cut.
  EXPECT_EQ(file->texts.substr(0, 9), "\0English\0"s);
  EXPECT_EQ(text_at(*file, 1), "English");
  ASSERT_EQ(file->entries.size(), 4u);
  const struct {
    std::string_view key;
    std::uint32_t line;
    std::int32_t strings;
    // Neighbouring strings are joined, so BLANK counts 2 and reads "abcd". EMPTY is followed by
    // another key on its line and so ends with 0 strings, while a # inside quotes is text and
    // starts no comment.
    std::string_view text;
  } expected[] = {{"BLANK", 3, 2, "abcd"}, {"YES", 5, 1, "#1"}, {"EMPTY", 6, 0, ""}, {"NO", 6, 1, "x"}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(file->entries[i].key, expected[i].key);
    EXPECT_EQ(file->entries[i].line, expected[i].line) << expected[i].key;
    EXPECT_EQ(file->entries[i].strings, expected[i].strings) << expected[i].key;
    EXPECT_EQ(text_at(*file, file->entries[i].offset), expected[i].text) << expected[i].key;
  }
}

TEST(LanguageFile, KeysKeepTheFileBytesAndTextsTheFontBytes) {
  // A key is stored as written (UTF-8); a text in the fonts' character set.
  const auto file = parse_with_bom("H\nK\xC3\xA9Y \"\xC3\xA9\xD0\x96\xE2\x82\xAC\" ");
  ASSERT_TRUE(file);
  ASSERT_EQ(file->entries.size(), 1u);
  EXPECT_EQ(file->entries[0].key, "K\xC3\xA9Y");
  // The string holds U+00E9, U+0416 and U+20AC. The first keeps its number as E9, the second has
  // the font code 83, and the third has no code of its own and becomes 7F.
  EXPECT_EQ(text_at(*file, file->entries[0].offset), "\xE9\x83\x7F");
}

TEST(LanguageFile, EscapesBecomeControlBytes) {
  EXPECT_EQ(stored(R"(a\"b\\c)"), "a\"b\\c");
  EXPECT_EQ(stored(R"(\n\m\_)"), "\x0A\x0B\xA0");
  // A digit escape becomes 0x10 plus the digit, so \1 gives 0x11 and \9 gives 0x19.
  EXPECT_EQ(stored(R"(\1\8\9)"), "\x11\x18\x19");
  EXPECT_EQ(stored(R"(x\,y\:\}\I)"), "x\x1Ay\x1D\x1E\x1F");
  EXPECT_EQ(stored(R"(\{<2,one\:many\})"), "\x1B" "2,one\x1Dmany\x1E");
  // There is no control byte for "at least": the condition is stored as "less than 2" with an
  // empty first branch, and the text moves behind the else byte 1D. The literals are split because
  // a hex escape would swallow the hex digits after it.
  EXPECT_EQ(stored(R"(\{>=2,many\})"), "\x1B" "2,\x1Dmany\x1E");
  EXPECT_EQ(stored(R"(\{+1,a\})"), "\x1C" "1,a\x1E");
  // A minus is turned round in the same way, as a plus condition whose text sits in the else
  // branch. The comma after A ends the operand; the later one is plain text.
  EXPECT_EQ(stored(R"(\{-A,a,b\})"), "\x1C" "A,\x1D" "a,b\x1E");
}

TEST(LanguageFile, EveryErrorIsReachedOnItsLine) {
  const struct {
    std::string text;
    bool bom;
    std::uint8_t kind;
    std::uint32_t line;
  } cases[] = {
      {"H\nK \"x\" ", false, 1, 1},
      {"\nH\nK \"x\" ", false, 1, 2},
      {"H\nK \"\xC3\x28\" ", true, 2, 2},
      {"H\nK \"\xC0\xAF\" ", true, 2, 2},
      {"H\nK \"\xED\xA0\x80\" ", true, 2, 2},
      {"H\nK \"\xF0\x9F\x98\x80\" ", true, 3, 2},
      {"H\nK \"ab\r\nc\" ", true, 4, 2},
      {"H\nK \"ab\nc\" ", true, 4, 3},
      {"H\nK \"\\q\" ", true, 5, 2},
      {"H\nK \"\\{<x\" ", true, 6, 2},
      {"H\nK \"\\{<a,\" ", true, 6, 2},
      {"H\nK \"\\{<=5,\" ", true, 7, 2},
      {"H\nK \"\\{>5,\" ", true, 7, 2},
      {"H\nK \"\\{5,\" ", true, 7, 2},
      {"\\{5,\" ", true, 8, 1},
      {"Header", true, 8, 1},
      {"Header\n\n", true, 8, 3},
      {"H\nK \"x\" LAST", true, 8, 2},
      {"H\nK \"x", true, 8, 2},
      {"H\nK \"x\\", true, 8, 2},
  };
  for (const auto& c : cases) {
    const auto result = c.bom ? parse_with_bom(c.text) : parse(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error(), (LanguageError{static_cast<LanguageErrorKind>(c.kind), c.line})) << c.text;
  }
  EXPECT_EQ(parse("").error(), (LanguageError{LanguageErrorKind::empty, 0}));
}

TEST(LanguageFile, ErrorTexts) {
  EXPECT_EQ(language_error_text({LanguageErrorKind{0}, 0}), "Empty language file");
  EXPECT_EQ(language_error_text({LanguageErrorKind{1}, 1}), "Error on line 1: Absent Byte Order Mark");
  EXPECT_EQ(language_error_text({LanguageErrorKind{2}, 7}), "Error on line 7: Invalid UTF-8 sequence");
  EXPECT_EQ(language_error_text({LanguageErrorKind{3}, 2}), "Error on line 2: Unicode character out of range");
  EXPECT_EQ(language_error_text({LanguageErrorKind{4}, 12}), "Error on line 12: Unterminated string");
  EXPECT_EQ(language_error_text({LanguageErrorKind{5}, 3}), "Error on line 3: Unknown escape sequence");
  EXPECT_EQ(language_error_text({LanguageErrorKind{6}, 3}), "Error on line 3: Unknown character in conditional");
  EXPECT_EQ(language_error_text({LanguageErrorKind{7}, 3}), "Error on line 3: Unknown conditional");
  EXPECT_EQ(language_error_text({LanguageErrorKind{8}, 9}), "Error on line 9: Unexpected end of file");
}

// The decoder accepts exactly well-formed UTF-8 and refuses characters past
// U+FFFF: checked against the program's own UTF-8 check on random strings
// made of lead, continuation and boundary bytes.
TEST(LanguageFile, DecoderAgreesWithTheUtf8Check) {
  // Holds both ends of the continuation ranges that follow E0, ED, F0 and F4, and bytes that never
  // occur in UTF-8 (C0, C1, F5, FF). It has no quote, backslash or line end, so a random string
  // can't close or break the quoted text early.
  const std::uint8_t alphabet[] = {'a',  0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 0xC1, 0xC2,
                                   0xDF, 0xE0, 0xE1, 0xED, 0xEF, 0xF0, 0xF1, 0xF4, 0xF5, 0xFF};
  // A fixed seed with plain modulo gives the same strings on every platform; the standard's
  // distributions don't promise that.
  std::mt19937 random(7);
  for (int round = 0; round < 4000; ++round) {
    std::string s;
    const int length = 1 + static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) s.push_back(static_cast<char>(alphabet[random() % std::size(alphabet)]));
    const bool valid = pvr::filesystem::is_valid_utf8(s);
    // In a valid string these leads start four-byte characters, which lie past U+FFFF. F5 is left
    // out because no valid string contains it.
    const bool wide = s.find_first_of("\xF0\xF1\xF4") != std::string::npos;
    const auto result = parse_with_bom("H\nK \"" + s + "\" ");
    // A string that is both invalid and holds a wide lead isn't checked, since which of the two
    // errors is met first depends on the order of its bytes.
    if (valid && !wide) {
      EXPECT_TRUE(result) << round;
    } else if (valid) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, LanguageErrorKind::out_of_range) << round;
    } else if (!wide) {
      ASSERT_FALSE(result);
      EXPECT_EQ(result.error().kind, LanguageErrorKind::bad_utf8) << round;
    }
  }
}

Language language_of(std::string_view text) {
  auto file = parse_with_bom(text);
  EXPECT_TRUE(file);
  // A failed parse is reported above but doesn't stop the test, so an empty file is indexed in its
  // place.
  return index_language(file ? std::move(*file) : LanguageFile{});
}

TEST(Language, LaterEntriesReplaceAndUnknownKeysAreIgnored) {
  const auto language = language_of("H\nYES \"x\"\nNOT_A_KEY \"z\"\nYES \"y\"\nblank \"q\"\n");
  EXPECT_EQ(text_of(2, &language, nullptr), "y");
  // Offset 0 marks an id without a text. Keys match by exact case, so "blank" leaves id 0 unset
  // and the lookup below falls back to the key's name.
  EXPECT_EQ(language.offsets[0], 0u);
  EXPECT_EQ(text_of(0, &language, nullptr), "BLANK");
}

TEST(Language, TextsFallBackToTheSecondLanguageThenToTheKey) {
  const auto first = language_of("H\nYES \"Ja\"\nEMPTY_IS_NOT_AN_ID \"\"\nOK \"\"\n");
  const auto english = language_of("H\nYES \"Yes\"\nNO \"No\"\n");
  EXPECT_EQ(text_of(2, &first, &english), "Ja");
  EXPECT_EQ(text_of(3, &first, &english), "No");
  EXPECT_EQ(text_of(4, &first, &english), "");  // an empty text is a text
  EXPECT_EQ(text_of(5, &first, &english), "CANCEL");
  EXPECT_EQ(text_of(3, nullptr, nullptr), "NO");
  EXPECT_EQ(text_of(0, nullptr, &english), "BLANK");
}

TEST(Language, ResolvesConditions) {
  const std::string one_many = "\x1B" "2,one\x1Dmany\x1E";
  const std::string many = "\x1B" "2,\x1Dmany\x1E";
  const struct {
    // Owning strings are needed for the last case, whose NUL sits in the middle: its output "ab"
    // shows that resolving stops there.
    std::string text;
    std::int32_t n;
    bool flag;
    std::string_view out;
  } cases[] = {
      {one_many, 1, false, "one"},
      {one_many, 2, false, "many"},
      {many, 1, false, ""},
      {many, 2, false, "many"},
      {many, 99, false, "many"},
      {"\x1B" "10,a\x1E", 15, false, "a"},  // hexadecimal limit
      {"\x1B" "10,a\x1E", 16, false, ""},
      {"\x1B" " 0x1f,a\x1E", 30, false, "a"},
      {"\x1B" "+2,a\x1E", 1, false, "a"},
      {"\x1B" "0,a", 0, false, "<0,a"},              // a limit of 0 is no condition
      {"\x1B" "-3,a", 0, false, "<-3,a"},
      {"\x1B" "7FFFFFFF,a", 0, false, "<7FFFFFFF,a"},  // the clamped value is no condition
      {"\x1B" "FFFFFFFFFFFF,a", 0, false, "<FFFFFFFFFFFF,a"},
      {"\x1B" "7FFFFFFE,a", 5, false, "a"},
      {"\x1B" "2", 0, false, "<2"},  // no comma
      {"\x1C" "0,f\x1Dnf\x1E", 0, true, "f"},
      {"\x1C" "0,f\x1Dnf\x1E", 0, false, "nf"},
      {"\x1C" "1,f\x1Dnf\x1E", 0, true, "nf"},
      {"\x1C" "-1,f", 0, true, "+-1,f"},
      {"a\x1E" "b", 0, false, "a}b"},  // a lone end at the top
      {"a\x1D" "b\x1E" "c", 0, false, "a"},  // a lone else turns the rest off
      {"\x1B" "5,a\x1B" "3,b\x1D" "c\x1E" "d\x1E" "e", 4, false, "acde"},
      {"ab\0cd"s, 0, false, "ab"},
  };
  for (const auto& c : cases) {
    // 1B takes its first branch when n is below the hexadecimal limit, 1C when the flag is set
    // (operand 0) or clear (operand 1). In the nested case n = 4 passes 5 and gives "a", fails 3
    // and gives the else "c", then "d" and "e" follow: "acde". A refused condition prints its byte
    // as < or +.
    EXPECT_EQ(resolve_conditionals(c.text, c.n, c.flag), c.out) << c.text << " n=" << c.n;
  }
}

TEST(Language, SplitsVariants) {
  using Parts = std::vector<std::string_view>;
  EXPECT_EQ(split_variants(""), Parts{""});
  EXPECT_EQ(split_variants("a"), Parts{"a"});
  // Empty parts at the end are dropped but those at the front or in the middle stay, and at least
  // one part always remains. The extra brackets keep the macro from splitting the list at its
  // comma.
  EXPECT_EQ(split_variants("a\x1A" "b\x1A\x1A"), (Parts{"a", "b"}));
  EXPECT_EQ(split_variants("\x1A" "a\x1A\x1A" "b"), (Parts{"", "a", "", "b"}));
  EXPECT_EQ(split_variants("\x1A\x1A"), Parts{""});
}

TEST(Language, FillsInArgumentsAndJoiners) {
  const auto language = language_of("H\nVOWELS \"aeiou\"\nCONSONANTS \"bcdfg\"\n");
  const auto sets = letter_sets(nullptr, &language);
  const std::vector<std::string> one{"A"};
  // Bytes 11 to 18 stand for arguments 1 to 8, and one without an argument becomes "?". 19 isn't a
  // placeholder and stays in the text.
  EXPECT_EQ(fill_in("\x11 and \x12", one, sets), "A and ?");
  EXPECT_EQ(fill_in("\x18\x19", std::vector<std::string>(8, "x"), sets), "x\x19");
  const struct {
    std::string_view text;
    std::string_view out;
  } joiners[] = {{"\x1F" "s", ":s"}, {"Bea\x1F" "s", "Beas"}, {"Bob\x1F" "s", "Bobis"}, {"Bo!\x1F" "s", "Bo!:s"},
                 {"\x11\x1F", "A:"}};
  // The joiner 1F vanishes after a vowel, becomes "i" after a consonant and ":" after anything
  // else or at the start. The sets hold small letters here, so the capital "A" counts as neither
  // and gives "A:".
  for (const auto& j : joiners) EXPECT_EQ(fill_in(j.text, one, sets), j.out) << j.text;
  // The joiner looks at the argument's last byte.
  EXPECT_EQ(fill_in("\x11\x1F" "x", std::vector<std::string>{"Ed"}, sets), "Edix");
  EXPECT_EQ(fill_in("\x11\x1F" "x", std::vector<std::string>{""}, sets), ":x");
}

TEST(Language, LetterSetsFallBackToTheKeyNames) {
  const auto sets = letter_sets(nullptr, nullptr);
  EXPECT_TRUE(sets.vowels.test('V'));
  EXPECT_TRUE(sets.consonants.test('C'));
  // Without a language the text of VOWELS is its own name, whose six letters all differ.
  EXPECT_EQ(sets.vowels.count(), 6u);
}

TEST(Language, FontCharacters) {
  const struct {
    std::uint32_t cp;
    std::uint8_t c;
  } cases[] = {{'A', 'A'},      {0x7F, 0x7F},   {0x80, 0x7F},   {0xA0, 0xA0},   {0xA1, 0xA1},   {0xA2, 0x7F},
               {0xA3, 0xA3},    {0xBE, 0x7F},   {0xBF, 0xBF},   {0xFF, 0xFF},   {0x100, 0x7F},  {0x11E, 0xB9},
               {0x11F, 0xBA},   {0x130, 0xBD},  {0x131, 0xBE},  {0x150, 0xB5},  {0x151, 0xB6},  {0x15E, 0xBB},
               {0x15F, 0xBC},   {0x170, 0xB7},  {0x171, 0xB8},  {0x401, 0xCB},  {0x451, 0xEB},  {0x40F, 0x7F},
               {0x410, 0x41},   {0x411, 0x80},  {0x42F, 0x96},  {0x430, 0x61},  {0x43A, 0xA2},  {0x443, 0x79},
               {0x44F, 0xB4},   {0x450, 0x7F},  {0x20AC, 0x7F}, {0xFEFF, 0x7F}, {0xFFFF, 0x7F}};
  // Code points without a place in the font give 7F. Cyrillic letters that look like Latin ones
  // share their codes, as U+0410 does with 0x41.
  for (const auto& c : cases) EXPECT_EQ(font_char_of(c.cp), c.c) << std::hex << c.cp;
}

TEST(Language, FilePaths) {
  const std::vector<std::string> folders{"DATA\\User\\Languages\\3.8.1", "other"};
  EXPECT_EQ(language_file_paths("Deutsch", folders), "DATA\\User\\Languages\\3.8.1\\Deutsch.txt");
  // English gives no path here because it is the fallback language, whose path comes from
  // english_file_path. Both use the first folder and add a backslash only if it doesn't already
  // end in a slash or backslash.
  EXPECT_EQ(language_file_paths("English", folders), std::nullopt);
  EXPECT_EQ(language_file_paths("Deutsch", std::vector<std::string>{"Lang/"}), "Lang/Deutsch.txt");
  EXPECT_EQ(language_file_paths("Deutsch", std::vector<std::string>{"Lang\\"}), "Lang\\Deutsch.txt");
  EXPECT_EQ(english_file_path(folders), "DATA\\User\\Languages\\3.8.1\\English.txt");
}

}  // namespace
}  // namespace pvr::assets
