/// @file fuzz_game_text.cpp The text conversions on any bytes: game text
/// made from them holds no NUL and no control byte, UTF-8 made from them is
/// well-formed, and an IRC text shown holds no control byte either.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "filesystem/text.h"
#include "wormnet/game_text.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  const std::string game = pvr::wormnet::to_game_text(bytes);
  if (game.size() > bytes.size()) std::abort();
  for (const char c : game) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) std::abort();
  }
  if (!pvr::filesystem::is_valid_utf8(pvr::wormnet::utf8_text(bytes))) std::abort();
  if (!pvr::filesystem::is_valid_utf8(pvr::wormnet::utf8_text(game))) std::abort();
  // An IRC text for the pages: well-formed, and with no control byte left.
  const std::string shown = pvr::wormnet::irc_text(bytes);
  if (!pvr::filesystem::is_valid_utf8(shown)) std::abort();
  for (const char c : shown) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) std::abort();
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Plain text, a no-break space, a two-byte and a cut three-byte character.
  seeds.push_back({'W', 'o', 'r', 'm', 0xA0, 0xC3, 0xA9, 0xE2, 0x82});
  // Cyrillic, a four-byte character, a control byte and an undefined byte.
  seeds.push_back({0xD0, 0x96, 0xF0, 0x9F, 0x98, 0x80, 0x01, 0x81, 0x00, 'x'});
  // A room's name as an IRC client sends it: UTF-8, with a colour code.
  seeds.push_back({'#', 'Z', 0xC3, 0xBC, 0x03, '4', 0xCE, 0xA9});
}
