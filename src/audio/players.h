/// @file players.h Two small players that keep voices of their own on a
/// voice sink: the menu's five UI sounds and a looping piece of music.
#pragma once

#include <array>
#include <cstdint>

#include "audio/mixer.h"

namespace pvr::audio {

/// One voice for each of the five UI sound kinds; a new sound of a kind cuts
/// off the kind's previous one.
class UiSoundPlayer {
 public:
  /// The kinds 0..4 play the front-end sounds 23, 12, 27, 26 and 25.
  static constexpr std::array<std::uint16_t, 5> kSounds = {23, 12, 27, 26, 25};

  /// Over a sink and a bank that both outlive the player.
  UiSoundPlayer(VoiceSink& sink, const SoundBank& bank) : sink_(sink), bank_(bank) {}

  /// Plays a kind at a volume percent at the sound's own rate, centred;
  /// nothing when the bank lacks the sound. A kind of 5 or more throws
  /// std::out_of_range.
  void play(std::uint8_t kind, std::int32_t percent);

 private:
  VoiceSink& sink_;
  const SoundBank& bank_;
  std::array<std::uint32_t, 5> handles_{};
};

/// One looping voice that can go silent without stopping.
class LoopPlayer {
 public:
  LoopPlayer(VoiceSink& sink, std::uint16_t sound, std::uint32_t frequency)
      : sink_(sink), sound_(sound), frequency_(frequency) {}

  /// Starts the loop afresh at a volume percent (silent while not audible).
  void start(std::int32_t percent);
  /// Silences the loop or brings it back to its volume; it keeps playing.
  void set_audible(bool audible);
  void set_volume(std::int32_t percent);
  void stop();

  std::int32_t percent() const { return percent_; }
  bool audible() const { return audible_; }
  std::uint32_t handle() const { return handle_; }

 private:
  std::int32_t current_volume() const;

  VoiceSink& sink_;
  std::uint16_t sound_ = 0;
  std::uint32_t frequency_ = 0;
  std::int32_t percent_ = 100;
  bool audible_ = true;
  std::uint32_t handle_ = 0;
};

}  // namespace pvr::audio
