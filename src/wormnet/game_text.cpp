/// @file game_text.cpp Game text to the pages' UTF-8 and back.
#include "wormnet/game_text.h"

#include <algorithm>

#include "filesystem/text.h"
#include "utils/bytes.h"

namespace pvr::wormnet {

std::string utf8_text(std::string_view game_text) {
  std::string spaced(game_text);
  std::replace(spaced.begin(), spaced.end(), '\xA0', ' ');
  return filesystem::utf8_from_game_text(utils::bytes_of(spaced));
}

namespace {

/// The bytes of the character that starts at `at`: its length from the lead
/// byte, cut short at the first byte that doesn't continue it.
std::size_t character_length(std::string_view text, std::size_t at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  std::size_t wanted = 1;
  if (lead >= 0xC0 && lead <= 0xF7) wanted = lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
  std::size_t length = 1;
  while (length < wanted && at + length < text.size()) {
    const auto next = static_cast<unsigned char>(text[at + length]);
    if (next < 0x80 || next > 0xBF) break;
    ++length;
  }
  return length;
}

}  // namespace

std::string to_game_text(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t at = 0; at < utf8.size();) {
    const std::size_t length = character_length(utf8, at);
    const auto converted = filesystem::game_text_from_utf8(utf8.substr(at, length));
    const auto byte = converted && converted->size() == 1 ? static_cast<unsigned char>((*converted)[0]) : 0;
    if (byte >= 0x20 && byte != 0x7F) {
      out.push_back(static_cast<char>(byte));
    } else {
      out.push_back('?');
    }
    at += length;
  }
  return out;
}

std::string irc_text(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\0'));
  if (!filesystem::is_valid_utf8(bytes)) return utf8_text(bytes);
  std::string out;
  out.reserve(bytes.size());
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      out += "\xEF\xBF\xBD";
    } else {
      out.push_back(c);
    }
  }
  return out;
}

}  // namespace pvr::wormnet
