/// @file mixer.h The software mixer: any number of voices taken from a sound
/// bank and one music stream, mixed into interleaved 16-bit stereo.
///
/// Integer arithmetic throughout: positions in 32.32 fixed point, linear
/// interpolation with a 15-bit fraction, Q15 gains, 32-bit accumulators and
/// clamping to the 16-bit range. The mixer takes no lock: one shared with the
/// audio thread sits behind a mutex held for every call.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "audio/sound.h"

namespace pvr::audio {

/// The request to start a voice.
struct VoicePlay {
  std::uint16_t id = 0;         ///< sound number in the mixer's bank
  std::uint8_t loop = 0;        ///< nonzero plays the sound over and over
  std::uint32_t frequency = 0;  ///< playback frames per second (the sound's rate is its own pitch)
  std::int32_t volume = 0;      ///< hundredths of a decibel
  std::int32_t pan = 0;         ///< hundredths of a decibel
};

/// The request to start the music stream. The sound belongs to the caller,
/// who keeps it alive and unchanged while the music plays.
struct MusicPlay {
  const Sound* sound = nullptr;
  std::uint64_t frames = 0;      ///< the most frames to play
  std::uint8_t loop = 0;
  std::uint64_t loop_start = 0;  ///< where a loop resumes (0 when not below the length)
  std::int32_t volume = 0;       ///< hundredths of a decibel; the music is never panned
};

/// Voices: started by number, addressed by the handle play returns (0 when
/// nothing started). Operations on unknown handles do nothing.
class VoiceSink {
 public:
  virtual ~VoiceSink() = default;
  virtual std::uint32_t play(const VoicePlay& request) = 0;
  virtual void stop(std::uint32_t handle) = 0;
  virtual void set_frequency(std::uint32_t handle, std::uint32_t frequency) = 0;
  virtual void set_volume(std::uint32_t handle, std::int32_t volume) = 0;
  virtual void set_pan(std::uint32_t handle, std::int32_t pan) = 0;
  /// True while the voice exists and has not finished.
  virtual bool playing(std::uint32_t handle) const = 0;
};

/// The one music stream.
class MusicSink {
 public:
  virtual ~MusicSink() = default;
  virtual void play_music(const MusicPlay& request) = 0;
  virtual void stop_music() = 0;
  virtual void set_music_volume(std::int32_t volume) = 0;
  virtual bool music_playing() const = 0;
};

class Mixer final : public VoiceSink, public MusicSink {
 public:
  /// Over a bank, which must outlive the mixer, at an output rate.
  Mixer(const SoundBank& bank, std::uint32_t rate);

  std::uint32_t rate() const { return rate_; }

  /// Fills the whole span with interleaved left, right samples (an odd last
  /// value is 0) and moves every voice and the music on by one step per
  /// output frame. Allocates nothing.
  void mix(std::span<std::int16_t> out);

  /// A finished voice stays listed, silent, until stop names it.
  std::uint32_t play(const VoicePlay& request) override;
  void stop(std::uint32_t handle) override;
  void set_frequency(std::uint32_t handle, std::uint32_t frequency) override;
  void set_volume(std::uint32_t handle, std::int32_t volume) override;
  void set_pan(std::uint32_t handle, std::int32_t pan) override;
  bool playing(std::uint32_t handle) const override;

  /// Replaces any music at once.
  void play_music(const MusicPlay& request) override;
  void stop_music() override;
  void set_music_volume(std::int32_t volume) override;
  bool music_playing() const override;

  /// How many voices are listed, finished ones included.
  std::size_t voice_count() const { return voices_.size(); }

 private:
  struct Voice {
    std::uint32_t handle = 0;
    const Sound* sound = nullptr;
    std::uint64_t length = 0;      ///< frames to play
    std::uint64_t loop_start = 0;  ///< frame
    std::uint64_t position = 0;    ///< 32.32
    std::uint64_t step = 0;        ///< 32.32 frames of the sound per output frame
    bool loop = false;
    bool finished = false;
    std::int32_t volume = 0;
    std::int32_t pan = 0;
    std::int32_t left_gain = 0;   ///< Q15
    std::int32_t right_gain = 0;  ///< Q15
  };

  /// Both Q15 gains from the voice's volume and pan (0 for the music).
  static void update_gains(Voice& voice);
  Voice* find(std::uint32_t handle);
  const Voice* find(std::uint32_t handle) const;
  std::uint64_t step_of(std::uint32_t frequency) const;
  static void advance(Voice& voice, std::span<std::int32_t> sums);

  const SoundBank& bank_;
  std::uint32_t rate_ = 0;
  std::uint32_t next_handle_ = 1;
  std::vector<Voice> voices_;
  std::optional<Voice> music_;
};

}  // namespace pvr::audio
