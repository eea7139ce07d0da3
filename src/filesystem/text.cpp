/// @file text.cpp UTF-8, paths and Windows-1252 game text.
#include "filesystem/text.h"

#include <array>
#include <cstdint>

namespace pvr::filesystem {

namespace {

// Converts between UTF-8, file-system paths and one-byte Windows-1252 text. decode_full judges one
// sequence at the front of a text; the repair and the check both walk a text with it, and the path
// functions are thin wrappers over the repair. Game text becomes UTF-8 byte by byte through
// kHighTable and append_utf8, and the way back searches the same table. The direction into UTF-8
// replaces what it can't read with U+FFFD, while the direction into game text refuses the whole
// text.
constexpr char32_t kReplacement = 0xFFFD;

// Windows-1252's code points for the bytes 0x80 to 0x9F, with U+FFFD where
// the code page leaves a byte undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D).
constexpr std::array<char32_t, 32> kHighTable = {
    0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
    0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178,
};

// Picks the shortest form for the code's size: the lead byte takes the top bits and each byte
// after it six more, so U+20AC gives E2 82 AC. The code isn't checked, so it must be at most
// U+10FFFF and no surrogate.
void append_utf8(std::string& out, char32_t code) {
  if (code < 0x80) {
    out.push_back(static_cast<char>(code));
  } else if (code < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (code >> 6)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else if (code < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (code >> 12)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (code >> 18)));
    out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
  }
}

// One full UTF-8 sequence (up to U+10FFFF, no surrogates, no overlong form)
// at the start of the text: its code point and length, or none.
struct Decoded {
  char32_t code;
  std::size_t length;
};

std::optional<Decoded> decode_full(std::string_view text) {
  // Reads the first byte without a size test, so the text must not be empty; the loops that call
  // this test for that first.
  const auto lead = static_cast<std::uint8_t>(text[0]);
  std::size_t length = 0;
  char32_t code = 0;
  char32_t least = 0;
  if (lead < 0x80) return Decoded{lead, 1};
  // C0 and C1 could only start overlong forms and F5 up only codes beyond U+10FFFF, so these leads
  // are refused at once. least is the smallest code that needs the length.
  if (lead >= 0xC2 && lead <= 0xDF) { length = 2; code = lead & 0x1F; least = 0x80; }
  else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; least = 0x800; }
  else if (lead >= 0xF0 && lead <= 0xF4) { length = 4; code = lead & 0x07; least = 0x10000; }
  else return std::nullopt;
  if (text.size() < length) return std::nullopt;
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<std::uint8_t>(text[i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  // Some bad sequences pass the lead test: E0 80 80 gives 0, below least; ED A0 80 gives the
  // surrogate U+D800; F4 90 80 80 gives U+110000.
  if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return std::nullopt;
  return Decoded{code, length};
}

}  // namespace

std::string valid_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  while (!text.empty()) {
    if (auto decoded = decode_full(text)) {
      out.append(text.substr(0, decoded->length));
      text.remove_prefix(decoded->length);
    } else {
      append_utf8(out, kReplacement);
      // Only one byte is dropped, so a good character right after a broken lead byte survives. A
      // text that ends in a cut E2 82 gets two U+FFFD for it.
      text.remove_prefix(1);
    }
  }
  return out;
}

bool is_valid_utf8(std::string_view text) {
  while (!text.empty()) {
    auto decoded = decode_full(text);
    if (!decoded) return false;
    text.remove_prefix(decoded->length);
  }
  return true;
}

std::filesystem::path path_from_utf8(std::string_view text) {
  return std::filesystem::path(valid_utf8(text));
}

std::string utf8_of_path(const std::filesystem::path& path) {
  // This compiles only where a path's native string is made of char, as on Linux.
  return valid_utf8(path.native());
}

std::string utf8_from_game_text(pvr::utils::ByteView bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (auto raw : bytes) {
    const auto byte = std::to_integer<std::uint8_t>(raw);
    if (byte == 0) break;
    char32_t code = byte;
    // The bytes not caught here or by the table, 0x20 to 0x7E and 0xA0 to 0xFF, already equal
    // their code points.
    if (byte < 0x20 || byte == 0x7F) code = kReplacement;
    else if (byte >= 0x80 && byte <= 0x9F) code = kHighTable[byte - 0x80];
    append_utf8(out, code);
  }
  return out;
}

std::optional<pvr::utils::Bytes> game_text_from_utf8(std::string_view text) {
  pvr::utils::Bytes out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<std::uint8_t>(text[i]);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead < 0x80) { length = 1; code = lead; }
    else if (lead >= 0xC0 && lead <= 0xDF) { length = 2; code = lead & 0x1F; }
    else if (lead >= 0xE0 && lead <= 0xEF) { length = 3; code = lead & 0x0F; }
    else return std::nullopt;
    if (text.size() - i < length) return std::nullopt;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<std::uint8_t>(text[i + k]);
      if ((next & 0xC0) != 0x80) return std::nullopt;
      code = (code << 6) | (next & 0x3F);
    }
    if ((length == 2 && code < 0x80) || (length == 3 && code < 0x800)) return std::nullopt;
    i += length;

    // U+FFFD must be refused before the search: it fills the undefined places of kHighTable, so
    // the search would match k = 1 and write byte 0x81.
    if (code < 0x20 || code == 0x7F || code == kReplacement) return std::nullopt;
    if ((code >= 0x20 && code <= 0x7E) || (code >= 0xA0 && code <= 0xFF)) {
      out.push_back(static_cast<std::byte>(code));
      continue;
    }
    bool found = false;
    // The place in the table gives the byte: U+20AC at k = 0 becomes 0x80. Surrogates, which the
    // decoding above lets through, aren't in the table and so give none.
    for (std::size_t k = 0; k < kHighTable.size(); ++k) {
      if (kHighTable[k] == code) {
        out.push_back(static_cast<std::byte>(0x80 + k));
        found = true;
        break;
      }
    }
    if (!found) return std::nullopt;
  }
  return out;
}

}  // namespace pvr::filesystem
