/// @file match_sound.cpp The match's sound, its gains and its locked mixer.
#include "sound/match_sound.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>

#include "audio/sim_view.h"

namespace pvr::sound {

// Carries the match's sound from the simulation to the output buffer. Events, steps and frames go
// to the director, which works the voices on the mixer, and mix_into adds the mixed samples to the
// caller's buffer. Two locks are in play: MatchSound's guards the director, the music and the gain
// settings, while LockedMixer's guards single mixer calls. mix_into takes only the second, so
// mixing doesn't wait for a whole director step. The setters of volume, fade and audibility push
// their result on through apply_gains.
std::uint32_t LockedMixer::play(const pvr::audio::VoicePlay& request) {
  const std::lock_guard lock(mutex_);
  return mixer_.play(request);
}
void LockedMixer::stop(std::uint32_t handle) {
  const std::lock_guard lock(mutex_);
  mixer_.stop(handle);
}
void LockedMixer::set_frequency(std::uint32_t handle, std::uint32_t frequency) {
  const std::lock_guard lock(mutex_);
  mixer_.set_frequency(handle, frequency);
}
void LockedMixer::set_volume(std::uint32_t handle, std::int32_t volume) {
  const std::lock_guard lock(mutex_);
  mixer_.set_volume(handle, volume);
}
void LockedMixer::set_pan(std::uint32_t handle, std::int32_t pan) {
  const std::lock_guard lock(mutex_);
  mixer_.set_pan(handle, pan);
}
bool LockedMixer::playing(std::uint32_t handle) const {
  const std::lock_guard lock(mutex_);
  return mixer_.playing(handle);
}
void LockedMixer::play_music(const pvr::audio::MusicPlay& request) {
  const std::lock_guard lock(mutex_);
  mixer_.play_music(request);
}
void LockedMixer::stop_music() {
  const std::lock_guard lock(mutex_);
  mixer_.stop_music();
}
void LockedMixer::set_music_volume(std::int32_t volume) {
  const std::lock_guard lock(mutex_);
  mixer_.set_music_volume(volume);
}
bool LockedMixer::music_playing() const {
  const std::lock_guard lock(mutex_);
  return mixer_.music_playing();
}
void LockedMixer::mix(std::span<std::int16_t> out) {
  const std::lock_guard lock(mutex_);
  mixer_.mix(out);
}

// options() starts from these and replaces the gains and the quiet fields; the zoom, speed and
// optional_sounds values stay as given here.
pvr::audio::AudioOptions MatchSound::default_options() {
  return {.master = 0x10000,
          .zoom = 0x10000,
          .quiet = 0,
          .quiet_until = 0,
          .speed_denominator = 1,
          .speed_numerator = 1,
          .optional_sounds = 1,
          .music_percent = 75};
}

// The bank is moved in, and the mixer and director are given the member rather than the emptied
// parameter. A negative rate becomes 0 so that the cast can't turn it into a huge number.
MatchSound::MatchSound(pvr::audio::ClassicBank bank, const pvr::audio::FileReader& reader, std::int32_t rate,
                       std::span<const std::int32_t> playlist)
    : bank_(std::move(bank)),
      mixer_(bank_, static_cast<std::uint32_t>(std::max(rate, 0))),
      music_(reader, std::string(kMusicFolder), mixer_),
      director_(bank_, mixer_, &music_, default_options()) {
  const std::lock_guard lock(mutex_);
  music_.set_playlist(playlist);
  apply_gains();
}

// The fade caps the volume rather than scaling it.
std::int32_t MatchSound::master_locked() const {
  if (!audible_) return 0;
  // At volume 50 the volume part is 32768: a fade of 0x4000 changes nothing (49152 is larger), and
  // one of 0xC000 lowers the result to 16384.
  return std::min(0x10000 - fade_, (volume_ * 0x10000) / 100);
}

// For callers outside; members that hold the lock already call master_locked.
std::int32_t MatchSound::master() const {
  const std::lock_guard lock(mutex_);
  return master_locked();
}

// Needs the lock held. The music gain is a share of the master, so fade and mute reach it too:
// music 75 at full master gives 75 * 65536 / 100 = 49152.
void MatchSound::apply_gains() {
  const std::int32_t master = master_locked();
  director_.set_volume(master);
  music_.set_volume(static_cast<std::int32_t>((std::int64_t{music_volume_} * master) / 100));
}

// Reads the fields without locking, so the caller must hold the lock, as frame does.
pvr::audio::AudioOptions MatchSound::options() const {
  pvr::audio::AudioOptions options = default_options();
  options.master = master_locked();
  options.music_percent = music_volume_;
  options.quiet = quiet_ ? 1 : 0;
  options.quiet_until = static_cast<std::uint32_t>(quiet_until_);
  return options;
}

void MatchSound::hear(const pvr::sim::Event& event) {
  const std::lock_guard lock(mutex_);
  director_.hear(event);
}

void MatchSound::take_step(const pvr::sim::MatchState& state) {
  const std::lock_guard lock(mutex_);
  director_.play_step(pvr::audio::SimView(state));
}

void MatchSound::frame(const pvr::sim::MatchState& state, const pvr::audio::Listener& listener) {
  const std::lock_guard lock(mutex_);
  director_.frame(pvr::audio::SimView(state), listener, options());
}

void MatchSound::update_loops(const pvr::sim::MatchState& state) {
  const std::lock_guard lock(mutex_);
  director_.update_loops(pvr::audio::SimView(state));
}

void MatchSound::stop_sounds() {
  const std::lock_guard lock(mutex_);
  director_.stop_sounds();
}

void MatchSound::cut_effects() {
  const std::lock_guard lock(mutex_);
  director_.cut_effects();
}

// Unlike stop_sounds and cut_effects, this also stops the music player.
void MatchSound::stop() {
  const std::lock_guard lock(mutex_);
  director_.stop_all();
  music_.stop();
}

void MatchSound::play(const pvr::audio::classic::UiSound& request) {
  const std::lock_guard lock(mutex_);
  director_.play_ui_sound(request);
}

void MatchSound::play_effect(std::int32_t percent) {
  const std::lock_guard lock(mutex_);
  director_.play_loading_tick(percent, 0x10000);
}

// The clamp also keeps volume_ * 0x10000 in master_locked within 32 bits.
void MatchSound::set_volume(std::int32_t percent) {
  const std::lock_guard lock(mutex_);
  volume_ = std::clamp(percent, 0, 100);
  apply_gains();
}

std::int32_t MatchSound::volume() const {
  const std::lock_guard lock(mutex_);
  return volume_;
}

void MatchSound::set_music_volume(std::int32_t percent) {
  const std::lock_guard lock(mutex_);
  music_volume_ = std::clamp(percent, 0, 100);
  apply_gains();
}

std::int32_t MatchSound::music_volume() const {
  const std::lock_guard lock(mutex_);
  return music_volume_;
}

// 0 leaves the volume alone and 0x10000 silences it; the clamp keeps 0x10000 - fade_ from going
// negative.
void MatchSound::set_fade(std::int32_t fade) {
  const std::lock_guard lock(mutex_);
  fade_ = std::clamp(fade, 0, 0x10000);
  apply_gains();
}

void MatchSound::set_audible(bool audible) {
  const std::lock_guard lock(mutex_);
  audible_ = audible;
  apply_gains();
}

// Only stored here; the director gets it with the next frame call, through options().
void MatchSound::set_quiet(bool quiet, std::int32_t until_step) {
  const std::lock_guard lock(mutex_);
  quiet_ = quiet;
  quiet_until_ = until_step;
}

void MatchSound::set_playlist(std::span<const std::int32_t> tracks) {
  const std::lock_guard lock(mutex_);
  music_.set_playlist(tracks);
  apply_gains();
}

// Adds to what the buffer already holds, in pieces of at most kChunk samples, and saturates: 30000
// + 10000 gives 32767 instead of wrapping.
void MatchSound::mix_into(std::span<std::int16_t> out) {
  std::array<std::int16_t, kChunk> buffer{};
  for (std::size_t i = 0; i < out.size(); i += kChunk) {
    const std::size_t count = std::min(out.size() - i, kChunk);
    mixer_.mix(std::span(buffer).first(count));
    for (std::size_t k = 0; k < count; ++k) {
      out[i + k] = static_cast<std::int16_t>(std::clamp(std::int32_t{out[i + k]} + buffer[k], -32768, 32767));
    }
  }
}

namespace {

std::string bank_error_text(pvr::assets::SpeechBankError error) {
  switch (error) {
    case pvr::assets::SpeechBankError::too_many_places:
    case pvr::assets::SpeechBankError::name_too_long:
      return pvr::assets::speech_bank_error_text(error);
  }
  // Reached by a value outside the two enumerators above.
  return fmt::format("speech bank error {}", static_cast<int>(error));
}

}  // namespace

std::expected<std::shared_ptr<MatchSound>, std::string> load_speech_banks(
    const pvr::audio::FileReader& reader, std::span<const pvr::assets::SpeechBankPlace> places,
    const pvr::assets::SpeechBankPlace& default_place, std::int32_t rate, std::span<const std::int32_t> playlist,
    const std::function<void()>& step) {
  // The bank is loaded first, so no MatchSound is made after a failure; the caller gets the error
  // as text.
  auto bank = pvr::audio::ClassicBank::load(reader, places, default_place, step);
  if (!bank) return std::unexpected(bank_error_text(bank.error()));
  return std::make_shared<MatchSound>(std::move(*bank), reader, rate, playlist);
}

// Sixteen draws, each mapped to 1 to 11, so tracks can repeat: a draw of 21 gives 10 + 1 = 11.
std::vector<std::int32_t> random_playlist(const std::function<std::uint32_t()>& random) {
  std::vector<std::int32_t> tracks(16);
  for (std::int32_t& track : tracks) track = static_cast<std::int32_t>(random() % 11) + 1;
  return tracks;
}

}  // namespace pvr::sound
