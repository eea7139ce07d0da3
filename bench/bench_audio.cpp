/// @file bench_audio.cpp The audio thread's work for one request: the menu's
/// mix with its loop, then a match's mix added to it, 1,024 frames at
/// 44,100 Hz (23.2 ms of sound), with the heap allocations made meanwhile.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "audio/mixer.h"
#include "audio/names.h"
#include "audio/voice_pool.h"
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

}  // namespace
