/// @file players.cpp The UI sound player and the loop player.
#include "audio/players.h"

#include <stdexcept>

#include "audio/volume.h"

namespace pvr::audio {

void UiSoundPlayer::play(std::uint8_t kind, std::int32_t percent) {
  if (kind >= kSounds.size()) throw std::out_of_range("a UI sound kind is 0 to 4");
  const std::uint16_t number = kSounds[kind];
  const Sound* sound = bank_.sound(number);
  // A kind whose sound is missing returns before the stop, so its previous voice plays on.
  if (sound == nullptr) return;
  std::uint32_t& handle = handles_[kind];
  // The handle is kept when a voice ends by itself, so stop can also be given the handle of an
  // ended voice.
  if (handle != 0) sink_.stop(handle);
  handle = sink_.play({number, 0, sound->rate, percent_to_db(percent), 0});
}

std::int32_t LoopPlayer::current_volume() const { return audible_ ? percent_to_db(percent_) : kSilence; }

void LoopPlayer::start(std::int32_t percent) {
  percent_ = percent;
  if (handle_ != 0) sink_.stop(handle_);
  handle_ = sink_.play({sound_, 1, frequency_, current_volume(), 0});
}

void LoopPlayer::set_audible(bool audible) {
  if (audible == audible_) return;
  audible_ = audible;
  if (handle_ != 0) sink_.set_volume(handle_, current_volume());
}

void LoopPlayer::set_volume(std::int32_t percent) {
  // While the loop is not audible the new percent is only remembered: current_volume() still gives
  // kSilence, and set_audible(true) later brings the voice up at this percent.
  percent_ = percent;
  if (handle_ != 0) sink_.set_volume(handle_, current_volume());
}

void LoopPlayer::stop() {
  if (handle_ != 0) sink_.stop(handle_);
  // With 0 here, later volume changes are just stored for the next start().
  handle_ = 0;
}

}  // namespace pvr::audio
