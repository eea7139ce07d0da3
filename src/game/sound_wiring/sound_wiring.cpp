/// @file sound_wiring.cpp The match's own sound wiring, the game folder's file
/// reader and the warning of a match without sound.
#include "game/sound_wiring/sound_wiring.h"

namespace pvr::game {

audio::FileReader game_file_reader(const filesystem::GameFolder& folder) {
  return [folder](std::string_view path) { return folder.read_whole(path); };
}

std::shared_ptr<sound::MatchSound> load_match_sound(const sim::setup::MatchRequest& request,
                                                    const filesystem::GameFolder& folder,
                                                    const std::function<void()>& step) {
  return load_match_sound<sound::MatchSound>(request, folder, step, sound::load_speech_banks);
}

void tell_sound(match_engine::EngineOptions& options, sound::MatchSound*& sound) {
  tell_sound<sound::MatchSound>(options, sound);
}

void warn_without_sound(std::string_view why) { spdlog::warn("the match plays without sound: {}", why); }

}  // namespace pvr::game
