/// @file text_variants.cpp The board-text variant table and its reading.
#include "sim/core/text_variants.h"

#include <algorithm>
#include <stdexcept>
#include <string_view>

namespace pvr::sim {

namespace {

// Turns a language and a text number into a list of small values by finding a digit string in a
// constant table and reading it as a tiny program. codes_of picks the row, and text_variants walks
// it digit by digit, appending values and skipping parts according to the logic version and the
// second-language flag. The same four arguments give the same list, because nothing here keeps
// state between calls. A malformed row throws instead of yielding a shortened list.
constexpr std::uint16_t L(int language) { return static_cast<std::uint16_t>(1u << language); }

/// One entry of the table: a text, the languages that share it, and its
/// code bytes written as digits.
struct VariantEntry {
  std::uint8_t text;
  // Bit n stands for language n, so L(1)|L(5) serves both from one row. Within one text a language
  // should appear in one row only, since codes_of stops at the first match.
  std::uint16_t languages;
  // An operand digit after 3 or 6 must be at least 1: the reader subtracts one into an unsigned
  // byte, so 0 would become 255.
  std::string_view codes;
};

// Codes 1 and 2 give the values 0 and 1; 3 x gives x - 1 from logic version
// 35 on; 4 skips to its closing 7 from 35 on, else the one byte after it; 5
// the other way round; 6 x gives x - 1 unless the second language is set.
constexpr VariantEntry kEntries[] = {
    {0, L(0)|L(2)|L(3)|L(4)|L(6)|L(8), "1211"},
    {0, L(1)|L(5)|L(7), "1212"},
    {1, L(0)|L(1)|L(2)|L(4)|L(5)|L(6), "112222211"},
    {1, L(3), "111112211"},
    {1, L(7)|L(8), "11221"},
    {2, L(0), "11111111111111111111112122221111111111111111"},
    {2, L(1), "22222222112222222222222122222122222222211122"},
    {2, L(2), "222222211222222222222122222122222222211122"},
    {2, L(3), "22242272211221242723222221222221222222221112251117"},
    {2, L(4), "2222222211221222222222212212122222222211122"},
    {2, L(5), "2222222112222222222222122222122222222211122"},
    {2, L(6), "22222222112222222222222122221122222222111222"},
    {2, L(7), "222221122222222222212222212222222211122"},
    {2, L(8), "2222211221222222222612222112222222112122"},
    {3, L(0), "222221222222211"},
    {3, L(1)|L(4)|L(5)|L(6), "222222222222211"},
    {3, L(2), "22222222222211"},
    {3, L(3), "211222222222211"},
    {3, L(7)|L(8), "2222222211"},
    {4, L(0), "11111111111"},
    {4, L(1)|L(5)|L(6)|L(7)|L(8), "22222222221"},
    {4, L(2), "2222222221"},
    {4, L(3), "222222222"},
    {4, L(4), "22222221221"},
    {5, L(0), "221222212222222222122"},
    {5, L(1)|L(3)|L(4)|L(6), "222222212222222222122"},
    {5, L(2), "2222222122222222122"},
    {5, L(5), "22222212222222222122"},
    {5, L(7)|L(8), "222222212222222122"},
    {6, L(0), "212122222121"},
    {6, L(1)|L(5), "212112222111"},
    {6, L(2), "2121222211"},
    {6, L(3), "11211222"},
    {6, L(4), "211112222111"},
    {6, L(6), "212112122111"},
    {6, L(7), "21211222111"},
    {6, L(8), "22211222221"},
    {7, L(0), "211112121"},
    {7, L(1)|L(4)|L(5)|L(6)|L(7), "211112221"},
    {7, L(2), "21111221"},
    {7, L(3), "1111111"},
    {7, L(8), "212122222"},
    {8, L(0)|L(1)|L(4)|L(5)|L(6)|L(7), "21121"},
    {8, L(2), "2121"},
    {8, L(3), "11111"},
    {8, L(8), "21221"},
    {9, L(0)|L(1)|L(4)|L(5)|L(6)|L(7), "211211"},
    {9, L(2), "21211"},
    {9, L(3), "211111"},
    {9, L(8), "222211"},
    {10, L(0), "22121122"},
    {10, L(1)|L(4)|L(5)|L(6)|L(7), "21121122"},
    {10, L(2), "212112"},
    {10, L(3), "1111111"},
    {10, L(8), "21121121"},
    {11, L(0)|L(5)|L(7), "111211"},
    {11, L(1), "111111"},
    {11, L(2), "11211"},
    {11, L(3)|L(4), "111121"},
    {11, L(6), "121221"},
    {11, L(8), "111221"},
    {12, L(0)|L(1)|L(4)|L(5)|L(6)|L(7)|L(8), "111212"},
    {12, L(2), "11212"},
    {12, L(3), "211111"},
    {13, L(0), "12121212"},
    {13, L(1)|L(4)|L(5)|L(6)|L(7)|L(8), "11121211"},
    {13, L(2), "1121211"},
    {13, L(3), "21111111"},
    {14, L(0), "2212"},
    {14, L(1)|L(2)|L(4)|L(5)|L(7)|L(8), "1212"},
    {14, L(3), "1111"},
    {14, L(6), "1112"},
    {15, L(0), "121212"},
    {15, L(1)|L(4)|L(5)|L(6)|L(7)|L(8), "111212"},
    {15, L(2), "11212"},
    {15, L(3), "111111"},
    {16, L(0)|L(1)|L(3)|L(4)|L(5)|L(6)|L(7)|L(8), "1111"},
    {16, L(2), "111"},
    {17, L(0)|L(1)|L(2)|L(3)|L(4)|L(5)|L(6)|L(7)|L(8), "111"},
    {18, L(0), "21111"},
    {18, L(1)|L(2)|L(3)|L(4)|L(5)|L(6)|L(7)|L(8), "11111"},
    {19, L(0)|L(1)|L(2)|L(4)|L(5)|L(6)|L(7), "21222211"},
    {19, L(3), "21121211"},
    {19, L(8), "21222212"},
    {20, L(0)|L(1)|L(2)|L(4)|L(5)|L(6)|L(7), "222221"},
    {20, L(3), "122221"},
    {20, L(8), "221221"},
    {21, L(0)|L(1)|L(2)|L(3)|L(4)|L(5)|L(6), "222222222222223222"},
    {21, L(7), "22222222222222222"},
    {21, L(8), "22112222222222222"},
};

constexpr std::size_t kLanguages = 9;
constexpr std::size_t kTexts = 22;

// Scans the rows in order, with language below 9 and text below 22, as the clamps in text_variants
// ensure. A pair without a row throws, so a gap in the table cannot pass for an empty list.
std::string_view codes_of(std::size_t language, std::size_t text) {
  for (const VariantEntry& entry : kEntries) {
    if (entry.text == text && (entry.languages & L(static_cast<int>(language))) != 0) {
      return entry.codes;
    }
  }
  // Every language has every text; the table's own test holds it so.
  throw std::logic_error("pvr::sim::text_variants: no entry");
}

/// The position after the 7 that closes a part starting at `from`.
std::size_t past_closing_seven(std::string_view codes, std::size_t from) {
  // The search takes the first 7 at or after the start, so parts cannot be nested, and a 7 cannot
  // serve as an operand inside a skipped part.
  const std::size_t seven = codes.find('7', from);
  if (seven == std::string_view::npos) {
    throw std::out_of_range("pvr::sim::text_variants: a skipped part without its 7");
  }
  return seven + 1;
}

// Codes 3 and 6 read their operand through this with i + 1, so a row that ends right after such a
// code throws instead of reading past the string.
std::uint8_t code_at(std::string_view codes, std::size_t i) {
  if (i >= codes.size()) {
    throw std::out_of_range("pvr::sim::text_variants: a code without its byte");
  }
  return static_cast<std::uint8_t>(codes[i] - '0');
}

}  // namespace

TextVariantList text_variants(std::uint8_t language, std::int32_t logic_version, std::uint8_t second_language,
                              std::uint64_t index) {
  // The index is clamped as a 64-bit number before it is narrowed, so a huge index becomes 21 and
  // cannot wrap round to a low text.
  const std::size_t text = static_cast<std::size_t>(std::min<std::uint64_t>(index, kTexts - 1));
  const std::string_view codes = codes_of(std::min<std::size_t>(language, kLanguages - 1), text);
  const bool from_35 = logic_version >= 35;
  TextVariantList list;
  const auto append = [&list](std::uint8_t value) {
    if (list.count >= list.values.size()) {
      throw std::out_of_range("pvr::sim::text_variants: more than 64 values");
    }
    list.values[list.count++] = value;
  };
  std::size_t i = 0;
  while (i < codes.size()) {
    const std::uint8_t code = code_at(codes, i);
    switch (code) {
      case 1:
      case 2:
        append(static_cast<std::uint8_t>(code - 1));
        i += 1;
        break;
      case 3:
        if (from_35) {
          append(static_cast<std::uint8_t>(code_at(codes, i + 1) - 1));
        }
        i += 2;
        break;
      // Row 2 of language 3 contains 4227. Before 35 the 4 skips one 2 and the other 2 adds the
      // value 1; from 35 on the whole part adds nothing.
      case 4:
        i = from_35 ? past_closing_seven(codes, i + 1) : i + 2;
        break;
      // The same row ends in 51117. From 35 on the first 1 is skipped and the other two add 0 and
      // 0; before 35 all of it is dropped.
      case 5:
        i = from_35 ? i + 2 : past_closing_seven(codes, i + 1);
        break;
      case 6:
        if (second_language == 0) {
          append(static_cast<std::uint8_t>(code_at(codes, i + 1) - 1));
        }
        // The operand is stepped over even when it adds nothing, or it would be read as a code of
        // its own.
        i += 2;
        break;
      // A 7 arrives here when its part was read and not skipped; it adds nothing.
      default:
        i += 1;
        break;
    }
  }
  return list;
}

}  // namespace pvr::sim
