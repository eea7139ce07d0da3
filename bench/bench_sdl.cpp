/// @file bench_sdl.cpp The platform layer's hot paths: the audio feeder per
/// request and decoding an imported picture.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <cstdint>

#include "sdl/audio.h"
#include "sdl/picture.h"
#include "support/picture_files.h"

namespace {

// One request of SDL's audio thread: the source fills the span, the samples
// go into the stream, which the benchmark drains again.
void BM_AudioRequest(benchmark::State& state) {
  const auto bytes = static_cast<int>(state.range(0));
  const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, 44100};
  SDL_AudioStream* stream = SDL_CreateAudioStream(&spec, &spec);
  pvr::sdl::AudioFeeder feeder{[](std::span<std::int16_t> samples) {
                                 std::int16_t value = 0;
                                 for (auto& s : samples) s = value++;
                               },
                               {}};
  std::vector<std::uint8_t> drain(static_cast<std::size_t>(bytes) + 4);
  pvr::sdl::on_audio_wanted(&feeder, stream, bytes, bytes);
  if (stream == nullptr || SDL_GetAudioStreamData(stream, drain.data(), static_cast<int>(drain.size())) != bytes) {
    state.SkipWithError("the request isn't filled");
    SDL_DestroyAudioStream(stream);
    return;
  }
  for (auto _ : state) {
    pvr::sdl::on_audio_wanted(&feeder, stream, bytes, bytes);
    benchmark::DoNotOptimize(SDL_GetAudioStreamData(stream, drain.data(), static_cast<int>(drain.size())));
  }
  state.SetBytesProcessed(state.iterations() * bytes);
  SDL_DestroyAudioStream(stream);
}
BENCHMARK(BM_AudioRequest)->Arg(441 * 4)->Arg(4096)->Arg(16384);

// A 24-bit BMP of the given size decoded to RGB.
void BM_DecodeBmp(benchmark::State& state) {
  const auto side = static_cast<std::uint32_t>(state.range(0));
  pvr::assets::RgbPicture picture{side, side, std::vector<std::uint8_t>(std::size_t{side} * side * 3)};
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>(i * 7);
  const auto file = pvr::test::bmp_file(picture);
  if (const auto decoded = pvr::sdl::decode_picture(file, pvr::sdl::PictureType::bmp); !decoded || *decoded != picture) {
    state.SkipWithError("the picture doesn't decode to itself");
    return;
  }
  for (auto _ : state) {
    auto decoded = pvr::sdl::decode_picture(file, pvr::sdl::PictureType::bmp);
    benchmark::DoNotOptimize(decoded);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(file.size()));
}
BENCHMARK(BM_DecodeBmp)->Arg(256)->Arg(1920);

}  // namespace
