/// @file audio.cpp The sound output over SDL's audio streams.
#include "sdl/audio.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>

#include <utility>

namespace pvr::sdl {

void on_audio_wanted(void* user_data, SDL_AudioStream* stream, int additional, int) {
  if (additional <= 0) return;
  auto* feeder = static_cast<AudioFeeder*>(user_data);
  // Whole stereo frames of 4 bytes, enough to cover what SDL wants.
  const std::size_t frames = (static_cast<std::size_t>(additional) + 3) / 4;
  const std::size_t samples = 2 * frames;
  feeder->buffer.assign(samples, 0);  // keeps its storage once it is large enough
  if (feeder->source) feeder->source(std::span<std::int16_t>(feeder->buffer.data(), samples));
  SDL_PutAudioStreamData(stream, feeder->buffer.data(), static_cast<int>(samples * sizeof(std::int16_t)));
}

AudioOutput::AudioOutput(AudioSubsystem subsystem, std::unique_ptr<AudioFeeder> feeder, SDL_AudioStream* stream,
                         std::int32_t rate)
    : subsystem_(std::move(subsystem)), feeder_(std::move(feeder)), stream_(stream), rate_(rate) {}

AudioOutput::~AudioOutput() { close(); }

AudioOutput::AudioOutput(AudioOutput&& other) noexcept
    : subsystem_(std::move(other.subsystem_)),
      feeder_(std::move(other.feeder_)),
      stream_(std::exchange(other.stream_, nullptr)),
      rate_(other.rate_) {}

AudioOutput& AudioOutput::operator=(AudioOutput&& other) noexcept {
  if (this != &other) {
    close();
    subsystem_ = std::move(other.subsystem_);
    feeder_ = std::move(other.feeder_);
    stream_ = std::exchange(other.stream_, nullptr);
    rate_ = other.rate_;
  }
  return *this;
}

void AudioOutput::close() {
  // The stream goes first, so that SDL stops calling back into the feeder.
  if (SDL_AudioStream* stream = std::exchange(stream_, nullptr)) SDL_DestroyAudioStream(stream);
  feeder_.reset();
  AudioSubsystem stopping = std::move(subsystem_);  // stops the subsystem when this output started it
}

void AudioOutput::set_source(AudioSource source) {
  if (stream_ == nullptr) return;
  AudioSource local = std::move(source);
  SDL_LockAudioStream(stream_);
  std::swap(feeder_->source, local);
  SDL_UnlockAudioStream(stream_);
  // The old source, now in local, is released here, outside the audio lock.
}

std::expected<AudioOutput, std::string> open_audio(std::int32_t rate, AudioSource source) {
  if (rate < kMinAudioRate || rate > kMaxAudioRate) {
    return std::unexpected(fmt::format("an audio stream of {} frames a second: the rate is {} to {}", rate,
                                       kMinAudioRate, kMaxAudioRate));
  }
  AudioSubsystem subsystem;
  if (!subsystem.started()) return std::unexpected(error_text());
  auto feeder = std::make_unique<AudioFeeder>(AudioFeeder{std::move(source), {}});
  const SDL_AudioSpec spec{SDL_AUDIO_S16LE, 2, rate};
  SDL_AudioStream* stream =
      SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, on_audio_wanted, feeder.get());
  if (stream == nullptr) return std::unexpected(error_text());
  if (!SDL_ResumeAudioStreamDevice(stream)) {
    std::string error = error_text();
    SDL_DestroyAudioStream(stream);
    return std::unexpected(std::move(error));
  }
  return AudioOutput(std::move(subsystem), std::move(feeder), stream, rate);
}

}  // namespace pvr::sdl
