/// @file director.h The match's audio director: it queues the simulation's
/// sound events during a step, turns them into voices after it, keeps the
/// sounds bound to objects and the four ambience loops, and re-levels the
/// placed sounds every display frame.
///
/// Main thread only; the match sound calls it under its own mutex. A view
/// passed to a call is valid only during that call.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <variant>
#include <vector>

#include "audio/listener.h"
#include "audio/mixer.h"
#include "audio/positional.h"
#include "audio/voice_pool.h"
#include "sim/core/event.h"

namespace pvr::audio {

class MusicPlayer;

/// What drives the four ambience loops.
struct Ambience {
  std::int32_t drowning_worms = 0;
  bool replaying = false;
  bool replay_slowdown_over = false;
  bool crowd = false;
  bool morse = false;
};

/// The director's only window on the match.
class MatchView {
 public:
  virtual ~MatchView() = default;
  /// The simulation's frame counter.
  virtual std::uint32_t step() const = 0;
  /// True while the match must be silent (the catch-up of an instant replay).
  virtual bool muting() const = 0;
  virtual bool object_alive(std::uint32_t id) const = 0;
  /// Where an object is now (16.16); none when it is gone or has no place.
  virtual std::optional<classic::Point> object_position(std::uint32_t id) const = 0;
  virtual Ambience ambience() const = 0;
};

/// What a display frame tells the director.
struct AudioOptions {
  std::int32_t master = 0x10000;  ///< 16.16 gain
  std::int32_t zoom = 0x10000;    ///< 16.16; 0 makes every placed sound full and centred
  std::uint8_t quiet = 0;
  std::uint32_t quiet_until = 0;  ///< steps below it are quiet
  std::int32_t speed_denominator = 1;  ///< 0 leaves the pool's speed as it is
  std::int32_t speed_numerator = 1;
  std::uint8_t optional_sounds = 1;
  std::int32_t music_percent = 75;
};

class Director {
 public:
  virtual ~Director() = default;
  /// Every event of a step; the sound events are queued, the rest ignored.
  virtual void hear(const pvr::sim::Event& event) = 0;
  /// After every step: carries out the queue.
  virtual void play_step(const MatchView& view) = 0;
  /// Every display frame.
  virtual void frame(const MatchView& view, const Listener& listener, const AudioOptions& options) = 0;
  /// A new 16.16 master gain.
  virtual void set_volume(std::int32_t gain) = 0;
  /// Moves the ambience levels one call on and the loops with them.
  virtual void update_loops(const MatchView& view) = 0;
  /// After an instant replay restored its snapshot: ends the loops and the
  /// object sounds but those on channel 5; one-shots and music go on.
  virtual void stop_sounds() = 0;
};

namespace classic {

/// An object's sound channel; object 0 means no key.
struct ObjectSoundKey {
  std::uint32_t object = 0;
  std::uint8_t channel = 0;
  friend auto operator<=>(const ObjectSoundKey&, const ObjectSoundKey&) = default;
};

/// The start of a sound bound to an object (and of one without a key).
struct SoundStart {
  SoundRef sound;
  bool loop = false;
  bool fixed = false;
  bool resume = false;    ///< kept while the match is quiet, started later
  bool optional = false;  ///< played only with the optional sounds on
  std::int32_t priority = 0;
  std::int32_t volume = 0;  ///< 16.16
  pvr::sim::EventPlace place;
  ObjectSoundKey key;
  bool keep = false;  ///< a key that already sounds is left alone
  ObjectSoundKey unless;  ///< while this key sounds the start is dropped
};

struct PoolSound {
  std::uint32_t token = 0;
};
struct PlacedSound {
  std::uint32_t token = 0;
};
/// Started while the match was quiet, not to be resumed.
struct SilentSound {};
/// Started while the match was quiet, to be started later.
struct PendingSound {
  SoundStart start;
};
using ObjectSound = std::variant<PoolSound, PlacedSound, SilentSound, PendingSound>;

/// What the match asks to hear once, unplaced.
struct UiSound {
  std::uint16_t sound = 0;
  std::uint8_t fixed = 0;
  std::int32_t priority = 0;
  std::int32_t volume = 0x10000;
};

class ClassicDirector final : public Director {
 public:
  static constexpr std::size_t kOneShotsPerStep = 16;
  /// The loops' sound numbers: UnderWaterLoop, CrowdPart1, CrowdPart2, Morse.
  static constexpr std::array<std::uint16_t, 4> kLoopSounds = {32, 2, 3, 1};
  static constexpr std::uint16_t kLoadingTick = 121;

  /// Over a bank and a sink that outlive the director; the music player
  /// (may be null) likewise.
  ClassicDirector(const SoundBank& bank, VoiceSink& sink, MusicPlayer* music, const AudioOptions& options);

  void hear(const pvr::sim::Event& event) override;
  void play_step(const MatchView& view) override;
  void frame(const MatchView& view, const Listener& listener, const AudioOptions& options) override;
  void set_volume(std::int32_t gain) override;
  void update_loops(const MatchView& view) override;
  void stop_sounds() override;

  void play_ui_sound(const UiSound& sound);
  /// LoadingTick, from its own pitch at 0 percent to an octave up at 100.
  void play_loading_tick(std::int32_t percent, std::int32_t volume);
  void stop_all() { pool_.stop_all(); }
  void cut_effects() { pool_.cut(); }

  const VoicePool& pool() const { return pool_; }
  const std::map<ObjectSoundKey, ObjectSound>& object_sounds() const { return object_sounds_; }
  /// The ambience levels (16.16): water, crowd, morse.
  std::array<std::int32_t, 3> ambience_levels() const { return {water_, crowd_, morse_}; }
  /// A loop slot (UnderWaterLoop, CrowdPart1, CrowdPart2, Morse).
  const std::optional<ObjectSound>& loop_slot(std::size_t index) const { return loops_.at(index); }

 private:
  struct OneShot {
    SoundRef sound;
    std::int32_t priority = 0;
    std::int32_t pitch = 0x10000;
    std::int32_t volume = 0;
    pvr::sim::EventPlace place;
  };
  struct Level {
    SoundStart start;  ///< as started when the key has no entry
  };
  struct VolumeChange {
    ObjectSoundKey key;
    std::int32_t volume = 0;
  };
  struct Stop {
    ObjectSoundKey key;
    bool spare_pending_loops = false;
  };
  struct Forget {
    ObjectSoundKey key;
  };
  struct NextTrack {};
  struct MusicTrack {
    std::int32_t track = 0;
  };
  using Queued = std::variant<OneShot, SoundStart, Level, VolumeChange, Stop, Forget, NextTrack, MusicTrack>;
  struct StepShot {
    std::uint16_t number = 0;
    std::int32_t priority = 0;
    std::int32_t pitch = 0x10000;
    std::int32_t volume = 0;
    pvr::sim::EventPlace place;
  };

  bool quiet_at(std::uint32_t step) const;
  bool object_quiet() const;
  std::uint16_t resolved(const SoundRef& ref) const;
  Earshot earshot() const { return {listener_, options_.zoom}; }
  std::uint32_t attached(const pvr::sim::EventPlace& place) const;
  void start_object_sound(const SoundStart& start);
  ObjectSound make_entry(const SoundStart& start);
  void end_sound(const ObjectSound& sound);
  void change_volume(const ObjectSound& sound, std::int32_t volume);
  void carry_out(const Queued& entry);
  void play_one_shots();
  void music_gain(std::int32_t master);

  const SoundBank& bank_;
  MusicPlayer* music_ = nullptr;
  VoicePool pool_;
  PositionalSounds positional_;
  std::vector<Queued> queue_;
  std::array<StepShot, kOneShotsPerStep> shots_{};
  std::size_t shot_count_ = 0;
  std::map<ObjectSoundKey, ObjectSound> object_sounds_;
  std::int32_t water_ = 0;
  std::int32_t crowd_ = 0;
  std::int32_t morse_ = 0;
  std::int32_t crowd_target_ = 0;
  std::array<std::optional<ObjectSound>, 4> loops_{};
  Listener listener_{0, 0, 640};
  AudioOptions options_;
  bool was_muting_ = false;
  const MatchView* view_ = nullptr;
};

}  // namespace classic

/// The audio's form of a simulation sound reference: a speech line for the
/// speech kind, else the plain number.
SoundRef sound_ref_of(const pvr::sim::SoundRef& ref);

}  // namespace pvr::audio
