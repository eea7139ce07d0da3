/// @file sound_wiring.h A match's sound: made from the teams' speech banks
/// and the game's effects, and told of the engine's steps through three of
/// its callbacks. A match without sound plays exactly as one with sound.
///
/// The match's own forms work on pvr::sound::MatchSound and its speech bank
/// loader; the templates below them take any sound with `take_step(state)`,
/// `stop_sounds()` and `update_loops(state)`, and any loader of its shape.
#pragma once

#include <spdlog/spdlog.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "audio/sound.h"
#include "filesystem/game_folder.h"
#include "game/loading/speech_places.h"
#include "match_engine/engine/engine.h"
#include "sound/match_sound.h"
#include "sim/setup/match_request.h"
#include "utils/bytes.h"

namespace pvr::game {

/// The output rate the match's sound is mixed at.
inline constexpr std::int32_t kMatchSoundRate = 44100;

/// A reader of the folder's files through GameFolder::read_whole, over a
/// copy of the folder, so that it outlives the caller's.
audio::FileReader game_file_reader(const filesystem::GameFolder& folder);

/// Logs "the match plays without sound: {}" once with the loader's text.
void warn_without_sound(std::string_view why);

/// Loads the match's sound with `load_speech_banks`(reader, the teams'
/// places, the default place, kMatchSoundRate, an empty music playlist,
/// step), which gives a shared sound or the text of its failure. step (may
/// be empty) is called once for each load step the loader reports. On
/// failure one warning is logged and the result is empty: the match is made
/// without sound.
template <class Sound, class Loader>
std::shared_ptr<Sound> load_match_sound(const sim::setup::MatchRequest& request,
                                        const filesystem::GameFolder& folder, const std::function<void()>& step,
                                        Loader&& load_speech_banks) {
  const SpeechBankPlaces places = speech_bank_places(request, folder);
  const std::span<const std::int32_t> playlist;
  std::expected<std::shared_ptr<Sound>, std::string> loaded =
      load_speech_banks(game_file_reader(folder), std::span<const assets::SpeechBankPlace>(places.teams),
                        places.fallback, kMatchSoundRate, playlist, step);
  if (!loaded) {
    warn_without_sound(loaded.error());
    return nullptr;
  }
  return std::move(*loaded);
}

/// Replaces the options' taken_step, restored and replayed callbacks by
/// ones that call the previous callback first (when set) and then, when the
/// pointer is not null at that call, the sound's take_step, stop_sounds or
/// update_loops. The pointer is read at each call: `sound` must outlive the
/// options. The other callbacks and flags stay as they are.
template <class Sound>
void tell_sound(match_engine::EngineOptions& options, Sound*& sound) {
  options.taken_step = [previous = std::move(options.taken_step), &sound](const sim::MatchState& state,
                                                                          const match_engine::TakenStep& taken) {
    if (previous) previous(state, taken);
    if (sound) sound->take_step(state);
  };
  options.restored = [previous = std::move(options.restored), &sound](const sim::MatchState& state) {
    if (previous) previous(state);
    if (sound) sound->stop_sounds();
  };
  options.replayed = [previous = std::move(options.replayed), &sound](const sim::MatchState& state) {
    if (previous) previous(state);
    if (sound) sound->update_loops(state);
  };
}

/// The match's sound from the teams' speech banks and the effects, or none.
std::shared_ptr<sound::MatchSound> load_match_sound(const sim::setup::MatchRequest& request,
                                                    const filesystem::GameFolder& folder,
                                                    const std::function<void()>& step);

/// tell_sound for the match's sound.
void tell_sound(match_engine::EngineOptions& options, sound::MatchSound*& sound);

}  // namespace pvr::game
