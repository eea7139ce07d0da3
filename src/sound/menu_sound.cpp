/// @file menu_sound.cpp The menu's sound.
#include "sound/menu_sound.h"

#include <algorithm>

#include "audio/names.h"
#include "audio/volume.h"

namespace pvr::sound {

namespace {

// Returns how many of the sounds loaded; a failed load only leaves the count lower, and the loop
// goes on. It fills the bank from the constructor's initialiser list, which works because bank_ is
// declared before ui_sounds_read_ and so already exists.
std::uint64_t load_ui_sounds(FrontendBank& bank, const pvr::audio::FileReader& reader) {
  std::uint64_t read = 0;
  for (const std::uint16_t number : pvr::audio::UiSoundPlayer::kSounds) {
    if (bank.load(reader, number)) ++read;
  }
  return read;
}

}  // namespace

// A negative rate becomes 0 before the cast, since -1 would otherwise turn into 4294967295.
MenuSound::MenuSound(const pvr::audio::FileReader& reader, std::int32_t rate)
    : ui_sounds_read_(load_ui_sounds(bank_, reader)),
      mixer_(bank_, static_cast<std::uint32_t>(std::max(rate, 0))),
      ui_player_(mixer_, bank_) {
  // The loop player needs the sound's own rate, so it is made only once the sound is in the bank.
  // music_loaded_ is true exactly when music_ holds a player, and the other methods test it before
  // they dereference music_.
  if (bank_.load(reader, kMenuLoopSound)) {
    if (const pvr::audio::Sound* loop = bank_.sound(kMenuLoopSound)) {
      music_.emplace(mixer_, kMenuLoopSound, loop->rate);
      music_loaded_ = true;
    }
  }
}

void MenuSound::play_ui_sound(std::uint8_t kind) {
  const std::lock_guard lock(mutex_);
  ui_player_.play(kind, volume_);
}

void MenuSound::start_music() {
  const std::lock_guard lock(mutex_);
  if (music_loaded_) music_->start(music_volume_);
}

void MenuSound::stop_music() {
  const std::lock_guard lock(mutex_);
  if (music_loaded_) music_->stop();
}

void MenuSound::set_music_audible(bool audible) {
  const std::lock_guard lock(mutex_);
  if (music_loaded_) music_->set_audible(audible);
}

void MenuSound::set_music_volume(std::int32_t percent) {
  const std::lock_guard lock(mutex_);
  // Kept even when no loop was loaded, so music_volume() still reports it; start_music() also
  // starts from this value.
  music_volume_ = std::clamp(percent, 0, 100);
  if (music_loaded_) music_->set_volume(music_volume_);
}

std::int32_t MenuSound::music_volume() const {
  const std::lock_guard lock(mutex_);
  return music_volume_;
}

void MenuSound::set_volume(std::int32_t percent) {
  const std::lock_guard lock(mutex_);
  volume_ = std::clamp(percent, 0, 100);
}

std::int32_t MenuSound::volume() const {
  const std::lock_guard lock(mutex_);
  return volume_;
}

bool MenuSound::play_sample(pvr::utils::ByteView bytes) {
  const std::lock_guard lock(mutex_);
  // The old voice goes before its sound is replaced, so that no voice points
  // at a sound being overwritten.
  if (sample_handle_ != 0) {
    mixer_.stop(sample_handle_);
    sample_handle_ = 0;
  }
  if (bank_.load_bytes(bytes, pvr::audio::kSampleSound)) {
    if (const pvr::audio::Sound* sample = bank_.sound(pvr::audio::kSampleSound)) {
      // The volume is turned from percent to decibels here, once, so a later set_volume() doesn't
      // reach this sample.
      sample_handle_ = mixer_.play({pvr::audio::kSampleSound, 0, sample->rate, pvr::audio::percent_to_db(volume_), 0});
    }
  }
  return sample_handle_ != 0;
}

bool MenuSound::sample_playing() const {
  const std::lock_guard lock(mutex_);
  // The handle stays non-zero after a sample runs out by itself, so the mixer has to be asked as
  // well.
  return sample_handle_ != 0 && mixer_.playing(sample_handle_);
}

void MenuSound::stop_sample() {
  const std::lock_guard lock(mutex_);
  if (sample_handle_ != 0) {
    mixer_.stop(sample_handle_);
    sample_handle_ = 0;
  }
}

void MenuSound::mix(std::span<std::int16_t> out) {
  const std::lock_guard lock(mutex_);
  mixer_.mix(out);
}

}  // namespace pvr::sound
