/// @file audio.h Sound output: one stereo stream of signed 16-bit samples on
/// the default playback device, filled by a source function on SDL's audio
/// thread.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "sdl/basics.h"

struct SDL_AudioStream;

namespace pvr::sdl {

/// Fills a span of interleaved left, right samples that arrives zeroed; one
/// that writes nothing plays silence. Runs on SDL's audio thread.
using AudioSource = std::function<void(std::span<std::int16_t>)>;

inline constexpr std::int32_t kMinAudioRate = 8000;
inline constexpr std::int32_t kMaxAudioRate = 192000;

/// What SDL's callback works with; on the heap so its address never moves.
struct AudioFeeder {
  AudioSource source;
  std::vector<std::int16_t> buffer;
};

/// SDL's get-callback of the stream: asks the feeder's source once for the
/// whole stereo frames that cover the bytes SDL wants and puts them in.
void on_audio_wanted(void* feeder, SDL_AudioStream* stream, int additional, int total);

/// An open sound output. Moving moves everything (the source is left
/// empty); destruction stops the stream, then frees the feeder, then stops
/// the audio subsystem when this output started it.
class AudioOutput {
 public:
  AudioOutput(AudioSubsystem subsystem, std::unique_ptr<AudioFeeder> feeder, SDL_AudioStream* stream,
              std::int32_t rate);
  ~AudioOutput();
  AudioOutput(AudioOutput&& other) noexcept;
  AudioOutput& operator=(AudioOutput&& other) noexcept;
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  std::int32_t rate() const { return rate_; }
  /// Replaces the source under the stream's lock; the old one is destroyed
  /// after the lock is released and is never called again once this returns.
  void set_source(AudioSource source);

 private:
  void close();

  AudioSubsystem subsystem_;
  std::unique_ptr<AudioFeeder> feeder_;
  SDL_AudioStream* stream_ = nullptr;
  std::int32_t rate_ = 0;
};

/// Opens the default playback device at a rate of 8,000 to 192,000 frames a
/// second and starts it playing.
std::expected<AudioOutput, std::string> open_audio(std::int32_t rate, AudioSource source);

}  // namespace pvr::sdl
