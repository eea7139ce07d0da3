/// @file sound_wiring.cpp The game folder's file reader and the warning of a
/// match without sound.
#include "game/sound_wiring/sound_wiring.h"

namespace pvr::game {

audio::FileReader game_file_reader(const filesystem::GameFolder& folder) {
  return [folder](std::string_view path) { return folder.read_whole(path); };
}

void warn_without_sound(std::string_view why) { spdlog::warn("the match plays without sound: {}", why); }

}  // namespace pvr::game
