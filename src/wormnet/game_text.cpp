/// @file game_text.cpp Game text to the pages' UTF-8.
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

}  // namespace pvr::wormnet
