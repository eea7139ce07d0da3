/// @file match_sound.h Everything a match plays: its sound bank, a mixer
/// behind a lock of its own, the music player and the audio director, with
/// the match's volume, music volume, fade and audibility.
///
/// Two locks: the match sound's own mutex, held by every operation of the
/// main thread, and the locked mixer's, held by every call into the mixer.
/// The audio thread runs only mix_into, which takes the mixer's lock one
/// chunk at a time and never the match sound's, so it never waits for the
/// director and the main thread waits at most one chunk of mixing. The main
/// thread always takes the match sound's lock first and the mixer's second.
#pragma once

#include <cstdint>
#include <expected>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "assets/teams/speech_bank.h"
#include "audio/classic_bank.h"
#include "audio/director.h"
#include "audio/mixer.h"
#include "audio/music.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"

namespace pvr::sound {

/// A mixer with a mutex held for every call, so the main thread can start
/// and change voices while the audio thread mixes.
class LockedMixer final : public pvr::audio::VoiceSink, public pvr::audio::MusicSink {
 public:
  LockedMixer(const pvr::audio::SoundBank& bank, std::uint32_t rate) : mixer_(bank, rate) {}

  std::uint32_t play(const pvr::audio::VoicePlay& request) override;
  void stop(std::uint32_t handle) override;
  void set_frequency(std::uint32_t handle, std::uint32_t frequency) override;
  void set_volume(std::uint32_t handle, std::int32_t volume) override;
  void set_pan(std::uint32_t handle, std::int32_t pan) override;
  bool playing(std::uint32_t handle) const override;

  void play_music(const pvr::audio::MusicPlay& request) override;
  void stop_music() override;
  void set_music_volume(std::int32_t volume) override;
  bool music_playing() const override;

  /// The inner mixer's mix over the span, under the lock.
  void mix(std::span<std::int16_t> out);

 private:
  mutable std::mutex mutex_;
  pvr::audio::Mixer mixer_;
};

class MatchSound {
 public:
  /// The folder of the music tracks.
  static constexpr std::string_view kMusicFolder = "DATA\\Streams";
  /// Chunks mix_into mixes under the mixer's lock, in i16 values.
  static constexpr std::size_t kChunk = 1024;

  /// The director's options before the first frame.
  static pvr::audio::AudioOptions default_options();

  /// Gives the playlist to the music player (an empty one starts nothing)
  /// and applies the gains. Made on the loader's thread, before anyone else
  /// sees it; lives behind a shared_ptr, never copied or moved.
  MatchSound(pvr::audio::ClassicBank bank, const pvr::audio::FileReader& reader, std::int32_t rate,
             std::span<const std::int32_t> playlist);
  MatchSound(const MatchSound&) = delete;
  MatchSound& operator=(const MatchSound&) = delete;

  // Main thread, each under the match sound's mutex.
  void hear(const pvr::sim::Event& event);
  /// After every simulation step.
  void take_step(const pvr::sim::MatchState& state);
  /// Once each display turn.
  void frame(const pvr::sim::MatchState& state, const pvr::audio::Listener& listener);
  void update_loops(const pvr::sim::MatchState& state);
  void stop_sounds();
  void cut_effects();
  /// Ends every voice and the music.
  void stop();
  /// Played once unplaced; with `fixed` the volume and fade do not scale it.
  void play(const pvr::audio::classic::UiSound& request);
  /// The loading tick at a percent of the load (clamped to 0..100).
  void play_effect(std::int32_t percent);
  /// Percent, clamped to 0..100.
  void set_volume(std::int32_t percent);
  std::int32_t volume() const;
  void set_music_volume(std::int32_t percent);
  std::int32_t music_volume() const;
  /// 16.16 fraction faded out, clamped to 0..1.0; it caps the volume.
  void set_fade(std::int32_t fade);
  void set_audible(bool audible);
  /// Reaches the director at the next frame.
  void set_quiet(bool quiet, std::int32_t until_step);
  void set_playlist(std::span<const std::int32_t> tracks);
  /// The master gain the gains give now (16.16).
  std::int32_t master() const;

  /// Audio thread: adds the match's mix to the span, saturating, in chunks
  /// of kChunk values. Allocates nothing.
  void mix_into(std::span<std::int16_t> out);

  /// The parts, for inspection on the main thread while nothing else runs.
  const pvr::audio::classic::ClassicDirector& director() const { return director_; }
  const pvr::audio::MusicPlayer& music() const { return music_; }

 private:
  std::int32_t master_locked() const;
  void apply_gains();
  pvr::audio::AudioOptions options() const;

  mutable std::mutex mutex_;
  pvr::audio::ClassicBank bank_;
  LockedMixer mixer_;
  pvr::audio::MusicPlayer music_;
  pvr::audio::classic::ClassicDirector director_;
  std::int32_t volume_ = 100;
  std::int32_t music_volume_ = 75;
  std::int32_t fade_ = 0;
  bool audible_ = true;
  bool quiet_ = false;
  std::int32_t quiet_until_ = 0;
};

/// Loads the teams' speech banks and the effects into a match sound; the
/// step callback runs once per load step. The failure is the sentence of
/// the bank's error.
std::expected<std::shared_ptr<MatchSound>, std::string> load_speech_banks(
    const pvr::audio::FileReader& reader, std::span<const pvr::assets::SpeechBankPlace> places,
    const pvr::assets::SpeechBankPlace& default_place, std::int32_t rate, std::span<const std::int32_t> playlist,
    const std::function<void()>& step);

/// 16 tracks, each the next random value modulo 11, plus 1. An empty source
/// throws std::bad_function_call.
std::vector<std::int32_t> random_playlist(const std::function<std::uint32_t()>& random);

}  // namespace pvr::sound
