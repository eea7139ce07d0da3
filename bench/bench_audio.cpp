/// @file bench_audio.cpp The audio thread's work for one request: the menu's
/// mix with its loop, then a match's mix added to it, 1,024 frames at
/// 44,100 Hz (23.2 ms of sound), with the heap allocations made meanwhile;
/// and 14 looping voices mixed beside a plain loop of the same arithmetic
/// (the same samples out) and beside the floor of mixing samples resampled
/// beforehand with the same gains and one clamp; and a busy match's sound
/// (16 one-shots a step, 8 loops, music) mixed into the menu's through its
/// locked mixer, with its share of one core.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio/mixer.h"
#include "audio/names.h"
#include "audio/voice_pool.h"
#include "audio/volume.h"
#include "audio/sim_view.h"
#include "ratio.h"
#include "sound/match_sound.h"
#include "sound/menu_sound.h"
#include "support/sound_fixtures.h"
#include "support/wav_writer.h"

namespace {

// Every heap allocation of the program is counted, so that the benchmark
// can show the mixing makes none.
std::atomic<std::int64_t> g_allocations = 0;

}  // namespace

// The replacements pair malloc with free themselves; g++ 12 takes the free
// for a mismatch with new.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#pragma GCC diagnostic pop

namespace {

constexpr std::uint32_t kOutputRate = 44100;
constexpr std::size_t kChunkFrames = 1024;

// Two seconds of a sound that is never silent, at a rate.
std::vector<std::int16_t> tone(std::uint32_t rate, std::uint8_t channels, int seed) {
  std::vector<std::int16_t> samples(2 * rate * channels);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<std::int16_t>((i * (97 + seed)) % 20000 - 10000);
  return samples;
}

void BM_AudioChunk(benchmark::State& state) {
  // A match: eight effects through the voice pool at several pitches and
  // places, four looping ambience voices, and the music.
  pvr::test::TestBank bank;
  for (std::uint16_t n = 1; n <= 12; ++n) bank.sounds[n] = pvr::test::make_sound(22050, tone(22050, 1, n));
  const pvr::audio::Sound music = pvr::test::make_sound(kOutputRate, tone(kOutputRate, 2, 0), 2);
  pvr::audio::Mixer match(bank, kOutputRate);
  pvr::audio::VoicePool pool(bank, match);
  for (std::uint16_t n = 1; n <= 8; ++n) {
    pvr::audio::SoundRequest request;
    request.id = n;
    request.loop = 1;  // so that they keep playing however long the benchmark runs
    request.priority = 5;
    request.pitch = 0x8000 + n * 0x3000;
    request.volume = 0x8000 + n * 0x1000;
    request.pan = (n - 4) * 0x3000;
    pool.play(request);
  }
  for (std::uint16_t n = 9; n <= 12; ++n) match.play({n, 1, 22050, -600, 0});
  match.play_music({&music, music.frames, 1, 0, -415});

  // The menu with its loop playing.
  const auto loop_file = pvr::test::wav16(22050, 2, tone(22050, 2, 3));
  const pvr::audio::FileReader reader = [&](std::string_view path) -> std::optional<pvr::utils::Bytes> {
    if (path == pvr::audio::frontend_files()[pvr::sound::kMenuLoopSound]) return loop_file;
    return std::nullopt;
  };
  pvr::sound::MenuSound menu(reader, kOutputRate);
  menu.start_music();

  std::vector<std::int16_t> out(2 * kChunkFrames);
  std::vector<std::int16_t> chunk(2 * kChunkFrames);
  const std::int64_t allocations_before = g_allocations;
  for (auto _ : state) {
    menu.mix(out);
    match.mix(chunk);
    for (std::size_t i = 0; i < out.size(); ++i) {
      out[i] = static_cast<std::int16_t>(std::clamp(out[i] + chunk[i], -32768, 32767));
    }
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["allocations"] =
      benchmark::Counter(static_cast<double>(g_allocations - allocations_before), benchmark::Counter::kAvgIterations);
  state.counters["frames"] = benchmark::Counter(static_cast<double>(kChunkFrames), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_AudioChunk);

// One mixer voice per output frame, for scale: a chunk of n voices.
void BM_MixVoices(benchmark::State& state) {
  pvr::test::TestBank bank;
  bank.sounds[1] = pvr::test::make_sound(22050, tone(22050, 1, 1));
  pvr::audio::Mixer mixer(bank, kOutputRate);
  for (int i = 0; i < state.range(0); ++i) mixer.play({1, 1, static_cast<std::uint32_t>(20000 + 500 * i), -300, 0});
  std::vector<std::int16_t> out(2 * kChunkFrames);
  for (auto _ : state) {
    mixer.mix(out);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0) * static_cast<std::int64_t>(kChunkFrames));
}
BENCHMARK(BM_MixVoices)->Arg(1)->Arg(14);

constexpr int kVoices = 14;
constexpr std::int32_t kVolume = -300;

std::uint32_t voice_frequency(int i) { return static_cast<std::uint32_t>(20000 + 500 * i); }

/// The mixing rule written as a plain loop: frame by frame, every voice of a
/// looping mono sound read straight from its samples.
class PlainMix {
 public:
  explicit PlainMix(const pvr::audio::Sound& sound) : samples_(sound.samples.data()), length_(sound.frames) {
    const auto gains = pvr::audio::voice_gains(kVolume, 0);
    for (int i = 0; i < kVoices; ++i) {
      voices_[static_cast<std::size_t>(i)] = {0, (std::uint64_t{voice_frequency(i)} << 32) / kOutputRate, gains.left,
                                              gains.right};
    }
  }

  void mix(std::span<std::int16_t> out) {
    const std::uint64_t end = length_ << 32;
    for (std::size_t k = 0; k + 1 < out.size(); k += 2) {
      std::int32_t left = 0;
      std::int32_t right = 0;
      for (Voice& v : voices_) {
        const std::uint64_t i = v.position >> 32;
        const std::uint64_t n = i + 1 < length_ ? i + 1 : 0;
        const auto f = static_cast<std::int32_t>(static_cast<std::uint32_t>(v.position) >> 17);
        const std::int32_t s0 = samples_[i];
        const std::int32_t value = s0 + (((samples_[n] - s0) * f) >> 15);
        left += (value * v.left_gain) >> 15;
        right += (value * v.right_gain) >> 15;
        v.position += v.step;
        if (v.position >= end) v.position = (v.position - end) % end;
      }
      out[k] = static_cast<std::int16_t>(std::clamp(left, -32768, 32767));
      out[k + 1] = static_cast<std::int16_t>(std::clamp(right, -32768, 32767));
    }
  }

 private:
  struct Voice {
    std::uint64_t position;
    std::uint64_t step;
    std::int32_t left_gain;
    std::int32_t right_gain;
  };
  const std::int16_t* samples_;
  std::uint64_t length_;
  std::array<Voice, kVoices> voices_{};
};

/// The floor: every voice's samples of one chunk resampled beforehand, so
/// that mixing is the gains, the sums and one clamp.
class ResampledMix {
 public:
  explicit ResampledMix(const pvr::audio::Sound& sound) {
    const auto gains = pvr::audio::voice_gains(kVolume, 0);
    left_gain_ = gains.left;
    right_gain_ = gains.right;
    for (int i = 0; i < kVoices; ++i) {
      std::vector<std::int32_t>& values = values_[static_cast<std::size_t>(i)];
      const std::uint64_t step = (std::uint64_t{voice_frequency(i)} << 32) / kOutputRate;
      for (std::uint64_t k = 0; k < kChunkFrames; ++k) {
        const std::uint64_t position = step * k;
        const std::int32_t s0 = sound.samples[position >> 32];
        const std::int32_t s1 = sound.samples[(position >> 32) + 1];
        values.push_back(s0 + (((s1 - s0) * static_cast<std::int32_t>(static_cast<std::uint32_t>(position) >> 17)) >> 15));
      }
    }
  }

  void mix(std::span<std::int16_t> out) {
    std::fill(sums_.begin(), sums_.end(), 0);
    for (const auto& values : values_) {
      for (std::size_t k = 0; k < kChunkFrames; ++k) {
        sums_[2 * k] += (values[k] * left_gain_) >> 15;
        sums_[2 * k + 1] += (values[k] * right_gain_) >> 15;
      }
    }
    for (std::size_t k = 0; k < out.size(); ++k) out[k] = static_cast<std::int16_t>(std::clamp(sums_[k], -32768, 32767));
  }

 private:
  std::array<std::vector<std::int32_t>, kVoices> values_;
  std::array<std::int32_t, 2 * kChunkFrames> sums_{};
  std::int32_t left_gain_ = 0;
  std::int32_t right_gain_ = 0;
};

void BM_MixVoicesRatios(benchmark::State& state) {
  pvr::test::TestBank bank;
  bank.sounds[1] = pvr::test::make_sound(22050, tone(22050, 1, 1));
  const pvr::audio::Sound& sound = *bank.sound(1);
  pvr::audio::Mixer mixer(bank, kOutputRate);
  for (int i = 0; i < kVoices; ++i) mixer.play({1, 1, voice_frequency(i), kVolume, 0});
  PlainMix plain(sound);
  ResampledMix floor(sound);
  std::vector<std::int16_t> ours(2 * kChunkFrames);
  std::vector<std::int16_t> theirs(2 * kChunkFrames);
  // Past the sound's loop point several times, the same samples come out.
  for (int chunk = 0; chunk < 300; ++chunk) {
    mixer.mix(ours);
    plain.mix(theirs);
    if (ours != theirs) {
      state.SkipWithError("the plain loop mixes other samples");
      return;
    }
  }
  pvr::bench::Ratio to_plain;
  pvr::bench::Ratio to_floor;
  for (auto _ : state) {
    to_plain = pvr::bench::interleaved_ratio([&] { mixer.mix(ours); }, [&] { plain.mix(theirs); });
    to_floor = pvr::bench::interleaved_ratio([&] { mixer.mix(ours); }, [&] { floor.mix(theirs); });
  }
  benchmark::DoNotOptimize(ours.data());
  benchmark::DoNotOptimize(theirs.data());
  pvr::bench::report(state, "vs_plain_loop", to_plain);
  pvr::bench::report(state, "vs_resampled_floor", to_floor);
}
BENCHMARK(BM_MixVoicesRatios)->Iterations(1)->Unit(benchmark::kMillisecond);

// A busy match: every step hears 16 one-shots (the pool's 8 channels take
// what they can) beside 8 keyed loops started once, and the music plays;
// each round is one simulation step and 1,024 frames of mix_into added to
// the menu's mix. With argument 0 only the mix is timed, with 1 the step
// and the display frame too. The share of one core is the timed work over
// the 23.2 ms of sound it makes (1 / sound_per_second); the allocations are
// those of mix_into alone.
void BM_BusyMatchMix(benchmark::State& state) {
  pvr::test::SoundFiles files;
  for (std::uint16_t n = 1; n <= 40; ++n) {
    if (const auto path = pvr::audio::effect_path(n)) files.add(*path, pvr::test::wav16(22050, 1, tone(22050, 1, n)));
  }
  files.add("DATA\\Streams\\ingame-01-generic.wav", pvr::test::wav16(kOutputRate, 2, tone(kOutputRate, 2, 0)));
  const std::vector<std::int32_t> playlist = {1};
  const auto sound = pvr::sound::load_speech_banks(files.reader(), {}, {"user\\speech", "English"},
                                                   static_cast<std::int32_t>(kOutputRate), playlist, {});
  if (!sound) {
    state.SkipWithError("the match sound did not load");
    return;
  }
  pvr::sound::MatchSound& match = **sound;

  pvr::sim::MatchState sim;
  const pvr::sim::ObjectId root = sim.objects.add_root(pvr::sim::Manager{});
  for (std::uint8_t i = 0; i < 8; ++i) {
    const pvr::sim::ObjectId worm = sim.objects.add_child(root, pvr::sim::Worm{});
    pvr::sim::ObjectSoundRecord loop;
    loop.sound = pvr::sim::SoundRef::effect(static_cast<std::uint16_t>(20 + i));
    loop.flags = {1, 0, 0, 0};
    loop.word = 5;
    loop.volume = 0x8000;
    loop.place = {pvr::sim::EventPlace::kObject, {}, i * 0x100000, 0, worm};
    loop.object = worm;
    loop.sound_kind = 1;
    match.hear(pvr::sim::events::ObjectSound{loop});
  }
  match.take_step(sim);

  std::vector<std::int16_t> out(2 * kChunkFrames);
  std::int64_t mixing_allocations = 0;
  std::uint16_t next = 1;
  const bool mix_only = state.range(0) == 0;
  for (auto _ : state) {
    if (mix_only) state.PauseTiming();
    for (int k = 0; k < 16; ++k) {
      pvr::sim::EventPlace place{pvr::sim::EventPlace::kPoint, {}, k * 0x200000, 0, 0};
      match.hear(pvr::sim::events::SoundPlay{pvr::sim::SoundRef::effect(next), 5, 0x10000 + k * 0x800, 0x10000, place});
      next = static_cast<std::uint16_t>(next % 16 + 1);
    }
    ++sim.frame_block.frame;
    match.take_step(sim);
    match.frame(sim, {});
    std::fill(out.begin(), out.end(), std::int16_t{100});
    if (mix_only) state.ResumeTiming();
    const std::int64_t before = g_allocations;
    match.mix_into(out);
    mixing_allocations += g_allocations - before;
    benchmark::DoNotOptimize(out.data());
  }
  match.stop();
  state.counters["mix_allocations"] =
      benchmark::Counter(static_cast<double>(mixing_allocations), benchmark::Counter::kAvgIterations);
  // Seconds of sound made per second of work: its inverse is the share of a core.
  state.counters["sound_per_second"] = benchmark::Counter(static_cast<double>(kChunkFrames) / kOutputRate,
                                                          benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_BusyMatchMix)->Arg(0)->Arg(1);

}  // namespace
