/// @file mixer.cpp Voices and music mixed voice by voice over blocks of frames.
#include "audio/mixer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

namespace {

// Frames whose two samples are both there and inside the voice's length,
// with no loop point passed: the rule without its tests, added into the
// interleaved accumulators, and the position moved on.
template <bool stereo>
std::uint64_t mix_run(const std::int16_t* samples, std::uint64_t position, std::uint64_t step, std::int32_t left_gain,
                      std::int32_t right_gain, std::int32_t* sums, std::size_t frames) {
  for (std::size_t k = 0; k < frames; ++k) {
    const std::uint64_t i = position >> 32;
    const auto f = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) >> 17);
    std::int32_t lv = 0;
    std::int32_t rv = 0;
    if constexpr (stereo) {
      const std::int16_t* s = samples + 2 * i;
      lv = s[0] + (((s[2] - s[0]) * f) >> 15);
      rv = s[1] + (((s[3] - s[1]) * f) >> 15);
    } else {
      const std::int16_t* s = samples + i;
      lv = s[0] + (((s[1] - s[0]) * f) >> 15);
      rv = lv;
    }
    sums[2 * k] += (lv * left_gain) >> 15;
    sums[2 * k + 1] += (rv * right_gain) >> 15;
    position += step;
  }
  return position;
}

// The mono run: four frames at a time where the processor has SSE2, with
// the same arithmetic. A frame's two samples are one 32-bit load, and
// multiplying its 16-bit halves by -f and f and adding (pmaddwd) gives
// (s1 - s0) x f exactly; each gain multiplies the 16-bit value the same
// way. A gain of 32768 has no 16-bit form: an even gain is halved and
// shifted one bit less, which gives the same quotient.
std::uint64_t mix_mono_run(const std::int16_t* samples, std::uint64_t position, std::uint64_t step,
                           std::int32_t left_gain, std::int32_t right_gain, std::int32_t* sums, std::size_t frames) {
  std::size_t k = 0;
#if defined(__SSE2__)
  const auto fits = [](std::int32_t gain) { return gain >= 0 && gain <= 32768; };
  if (fits(left_gain) && fits(right_gain)) {
    const auto factor = [](std::int32_t gain) { return (gain & 1) == 0 ? gain / 2 : gain; };
    const auto shift = [](std::int32_t gain) { return _mm_cvtsi32_si128((gain & 1) == 0 ? 14 : 15); };
    const __m128i left = _mm_set1_epi32(factor(left_gain));  // the upper halves 0
    const __m128i right = _mm_set1_epi32(factor(right_gain));
    const __m128i left_shift = shift(left_gain);
    const __m128i right_shift = shift(right_gain);
    const __m128i low_halves = _mm_set1_epi32(0xFFFF);
    // The fractions are the positions' low words, which step on by the
    // step's low word whatever carries above them.
    const auto low = static_cast<std::uint32_t>(step);
    const auto first = static_cast<std::uint32_t>(position);
    __m128i fractions = _mm_setr_epi32(static_cast<std::int32_t>(first), static_cast<std::int32_t>(first + low),
                                       static_cast<std::int32_t>(first + 2 * low), static_cast<std::int32_t>(first + 3 * low));
    const __m128i four_steps = _mm_set1_epi32(static_cast<std::int32_t>(4 * low));
    for (; k + 4 <= frames; k += 4) {
      std::array<std::int32_t, 4> pairs{};
      for (auto& pair : pairs) {
        std::memcpy(&pair, samples + (position >> 32), 4);
        position += step;
      }
      const __m128i two = _mm_setr_epi32(pairs[0], pairs[1], pairs[2], pairs[3]);
      const __m128i f = _mm_srli_epi32(fractions, 17);
      const __m128i weights = _mm_or_si128(_mm_and_si128(_mm_sub_epi32(_mm_setzero_si128(), f), low_halves),
                                           _mm_slli_epi32(f, 16));
      const __m128i s0 = _mm_srai_epi32(_mm_slli_epi32(two, 16), 16);
      const __m128i v = _mm_add_epi32(s0, _mm_srai_epi32(_mm_madd_epi16(two, weights), 15));
      const __m128i l = _mm_sra_epi32(_mm_madd_epi16(v, left), left_shift);
      const __m128i r = _mm_sra_epi32(_mm_madd_epi16(v, right), right_shift);
      auto* out = reinterpret_cast<__m128i*>(sums + 2 * k);
      _mm_storeu_si128(out, _mm_add_epi32(_mm_loadu_si128(out), _mm_unpacklo_epi32(l, r)));
      _mm_storeu_si128(out + 1, _mm_add_epi32(_mm_loadu_si128(out + 1), _mm_unpackhi_epi32(l, r)));
      fractions = _mm_add_epi32(fractions, four_steps);
    }
  }
#endif
  return mix_run<false>(samples, position, step, left_gain, right_gain, sums + 2 * k, frames - k);
}

}  // namespace

// One voice over a run of output frames, added into the interleaved
// accumulators. Sums wrap in 32 bits, so adding voice after voice over a
// block gives the same sums as adding every voice frame by frame. Frames
// away from the sound's ends go through the rule without its tests; the
// others one at a time with them.
void Mixer::advance(Voice& voice, std::span<std::int32_t> sums) {
  const Sound& sound = *voice.sound;
  const bool mono = sound.channels != 2;
  const std::uint64_t end = voice.length << 32;
  const std::size_t frames = sums.size() / 2;
  // A frame i reads two samples that are there, inside the length, while
  // i + 1 < both: while the position is below run_end.
  const std::uint64_t present = mono ? sound.samples.size() : sound.samples.size() / 2;
  const std::uint64_t both = std::min(voice.length, present);
  const std::uint64_t run_end = both >= 1 ? (both - 1) << 32 : 0;
  const auto at_end = [&] {
    if (voice.position >= end) {
      if (voice.loop) {
        const std::uint64_t span = (voice.length - voice.loop_start) << 32;
        voice.position = (voice.loop_start << 32) + (voice.position - end) % span;
      } else {
        voice.finished = true;
      }
    }
  };
  std::size_t k = 0;
  while (k < frames && !voice.finished) {
    if (voice.position < run_end) {
      // Every frame of the run starts below run_end, so only the run's last
      // step can reach the end.
      std::uint64_t n = frames - k;
      if (voice.step > 0) n = std::min<std::uint64_t>(n, (run_end - voice.position - 1) / voice.step + 1);
      voice.position = mono ? mix_mono_run(sound.samples.data(), voice.position, voice.step, voice.left_gain,
                                           voice.right_gain, sums.data() + 2 * k, n)
                            : mix_run<true>(sound.samples.data(), voice.position, voice.step, voice.left_gain,
                                            voice.right_gain, sums.data() + 2 * k, n);
      k += n;
      at_end();
      continue;
    }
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
    sums[2 * k] += (lv * voice.left_gain) >> 15;
    sums[2 * k + 1] += (rv * voice.right_gain) >> 15;
    voice.position += voice.step;
    at_end();
    ++k;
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
