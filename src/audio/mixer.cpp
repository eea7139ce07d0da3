/// @file mixer.cpp Voices and music mixed a frame at a time.
#include "audio/mixer.h"

#include <algorithm>
#include <array>
#include <limits>

#include "audio/volume.h"

namespace pvr::audio {

Mixer::Mixer(const SoundBank& bank, std::uint32_t rate) : bank_(bank), rate_(rate) {}

std::uint64_t Mixer::step_of(std::uint32_t frequency) const {
  // A rate of 0 could only come from a broken caller; it leaves the voice still.
  return rate_ == 0 ? 0 : (std::uint64_t{frequency} << 32) / rate_;
}

void Mixer::update_gains(Voice& voice) {
  const auto gains = voice_gains(voice.volume, voice.pan);
  voice.left_gain = gains.left;
  voice.right_gain = gains.right;
}

Mixer::Voice* Mixer::find(std::uint32_t handle) {
  auto it = std::find_if(voices_.begin(), voices_.end(), [handle](const Voice& v) { return v.handle == handle; });
  return it == voices_.end() ? nullptr : &*it;
}

const Mixer::Voice* Mixer::find(std::uint32_t handle) const { return const_cast<Mixer*>(this)->find(handle); }

std::uint32_t Mixer::play(const VoicePlay& request) {
  const Sound* sound = bank_.sound(request.id);
  if (sound == nullptr) return 0;
  Voice voice;
  voice.handle = next_handle_++;
  voice.sound = sound;
  voice.length = sound->frames;
  voice.step = step_of(request.frequency);
  voice.loop = request.loop != 0;
  voice.finished = voice.length == 0;
  voice.volume = request.volume;
  voice.pan = request.pan;
  update_gains(voice);
  voices_.push_back(voice);
  return voice.handle;
}

void Mixer::stop(std::uint32_t handle) {
  std::erase_if(voices_, [handle](const Voice& v) { return v.handle == handle; });
}

void Mixer::set_frequency(std::uint32_t handle, std::uint32_t frequency) {
  if (Voice* voice = find(handle)) voice->step = step_of(frequency);
}

void Mixer::set_volume(std::uint32_t handle, std::int32_t volume) {
  if (Voice* voice = find(handle)) {
    voice->volume = volume;
    update_gains(*voice);
  }
}

void Mixer::set_pan(std::uint32_t handle, std::int32_t pan) {
  if (Voice* voice = find(handle)) {
    voice->pan = pan;
    update_gains(*voice);
  }
}

bool Mixer::playing(std::uint32_t handle) const {
  const Voice* voice = find(handle);
  return voice != nullptr && !voice->finished;
}

void Mixer::play_music(const MusicPlay& request) {
  music_.reset();
  if (request.sound == nullptr) return;
  Voice music;
  music.sound = request.sound;
  music.length = std::min(request.frames, request.sound->frames);
  music.loop = request.loop != 0;
  music.loop_start = request.loop_start < music.length ? request.loop_start : 0;
  music.step = step_of(request.sound->rate);
  music.finished = music.length == 0;
  music.volume = request.volume;
  update_gains(music);
  music_ = music;
}

void Mixer::stop_music() { music_.reset(); }

void Mixer::set_music_volume(std::int32_t volume) {
  if (!music_) return;
  music_->volume = volume;
  update_gains(*music_);
}

bool Mixer::music_playing() const { return music_ && !music_->finished; }

// One voice over a run of output frames, added into the interleaved
// accumulators. Sums wrap in 32 bits, so adding voice after voice over a
// block gives the same sums as adding every voice frame by frame.
void Mixer::advance(Voice& voice, std::span<std::int32_t> sums) {
  const Sound& sound = *voice.sound;
  const bool mono = sound.channels != 2;
  const std::uint64_t end = voice.length << 32;
  for (std::size_t k = 0; k + 1 < sums.size() && !voice.finished; k += 2) {
    const std::uint64_t i = voice.position >> 32;
    const bool inside = i + 1 < voice.length;
    const bool has_next = inside || voice.loop;
    const std::uint64_t n = inside ? i + 1 : voice.loop_start;
    const auto f = static_cast<std::int32_t>(static_cast<std::uint32_t>(voice.position) >> 17);

    const std::int32_t l0 = sound.sample(i, 0);
    const std::int32_t l1 = has_next ? sound.sample(n, 0) : 0;
    const std::int32_t lv = l0 + (((l1 - l0) * f) >> 15);
    std::int32_t rv = lv;  // a mono sound reads the same sample on both sides
    if (!mono) {
      const std::int32_t r0 = sound.sample(i, 1);
      const std::int32_t r1 = has_next ? sound.sample(n, 1) : 0;
      rv = r0 + (((r1 - r0) * f) >> 15);
    }
    sums[k] += (lv * voice.left_gain) >> 15;
    sums[k + 1] += (rv * voice.right_gain) >> 15;

    voice.position += voice.step;
    if (voice.position >= end) {
      if (voice.loop) {
        const std::uint64_t span = (voice.length - voice.loop_start) << 32;
        voice.position = (voice.loop_start << 32) + (voice.position - end) % span;
      } else {
        voice.finished = true;
      }
    }
  }
}

void Mixer::mix(std::span<std::int16_t> out) {
  constexpr std::int32_t low = std::numeric_limits<std::int16_t>::min();
  constexpr std::int32_t high = std::numeric_limits<std::int16_t>::max();
  // Blocks of frames on the stack: each voice runs through a block at a time.
  constexpr std::size_t kBlockValues = 512;
  std::array<std::int32_t, kBlockValues> sums;
  const std::size_t whole = out.size() - out.size() % 2;
  for (std::size_t first = 0; first < whole; first += kBlockValues) {
    const std::span<std::int32_t> block(sums.data(), std::min(kBlockValues, whole - first));
    std::fill(block.begin(), block.end(), 0);
    for (Voice& voice : voices_) advance(voice, block);
    if (music_) advance(*music_, block);
    for (std::size_t k = 0; k < block.size(); ++k) {
      out[first + k] = static_cast<std::int16_t>(std::clamp(block[k], low, high));
    }
  }
  if (out.size() % 2 == 1) out[out.size() - 1] = 0;
}

}  // namespace pvr::audio
