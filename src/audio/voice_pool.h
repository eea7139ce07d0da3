/// @file voice_pool.h Eight channels with priorities on a voice sink: a new
/// sound takes a free channel or steals the lowest-priority one; everything
/// is scaled by one master gain and, optionally, a playback-speed ratio.
/// Sounds that are adjusted later are handed out as tokens 1..64; one-shots
/// are not, and are reaped once they end. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "audio/mixer.h"

namespace pvr::audio {

/// What the director asks the pool to play.
struct SoundRequest {
  std::uint16_t id = 0;  ///< sound number in the match's bank
  std::uint8_t loop = 0;
  std::uint8_t fixed = 0;  ///< the master gain does not apply
  std::int32_t priority = 0;
  std::int32_t pitch = 0x10000;   ///< 16.16 multiplier of the sound's rate
  std::int32_t volume = 0x10000;  ///< 16.16 linear gain, clamped to 0..1.0
  std::int32_t pan = 0;           ///< signed 16.16 offset, clamped to -1.0..1.0
};

class VoicePool {
 public:
  static constexpr std::size_t kChannels = 8;
  static constexpr std::size_t kTokens = 64;
  static constexpr std::uint32_t kMaxFrequency = 200000;
  /// Sound numbers are below this, as a match's bank has them.
  static constexpr std::uint16_t kSoundNumbers = 500;

  /// Over a bank and a sink that both outlive the pool.
  VoicePool(const SoundBank& bank, VoiceSink& sink);

  /// The channel index 0..7, or -1 when nothing can play (master 0, no such
  /// sound, every channel busy with a higher priority). An equal priority steals.
  int play(const SoundRequest& request);
  /// Plays without looping and without a token.
  bool play_once(SoundRequest request);
  /// A token 1..64 for a sound that is adjusted later, or 0. The first token
  /// handed out is 64; a released token is the next one handed out again.
  std::uint32_t play_token(const SoundRequest& request);
  /// Stops the token's voice and gives the token back; false when it wasn't in use.
  bool release(std::uint32_t token);
  /// True once the token's voice has ended, been stolen or stopped.
  bool finished(std::uint32_t token) const;
  bool set_token_volume(std::uint32_t token, std::int32_t volume);
  bool set_token_pan(std::uint32_t token, std::int32_t offset);
  void set_master(std::int32_t gain);
  void set_speed(std::int32_t denominator, std::int32_t numerator);
  /// Stops the one-shots that have ended.
  void reap();
  /// Stops the one-shots still playing; how many.
  int cut();
  /// Stops every channel; the tokens stay with their holders.
  void stop_all();

  std::int32_t master() const { return master_; }
  /// The sink's handle of a channel's voice, 0 when the channel is free.
  std::uint32_t handle_of(std::size_t channel) const { return channels_[channel].handle; }

 private:
  struct Channel {
    std::uint32_t handle = 0;  ///< 0: free
    std::int32_t token = -1;   ///< token index, -1: none
    std::int32_t priority = -1;
    std::int32_t base_frequency = 0;
    std::uint32_t frequency = 0;
    std::uint32_t rate = 0;  ///< the sound's own
    std::uint8_t fixed = 0;
    std::int32_t level = 0;  ///< 16.16
  };

  void free_channel(Channel& channel);
  std::int32_t volume_of(const Channel& channel) const;
  Channel* channel_of(std::uint32_t token);
  const Channel* channel_of(std::uint32_t token) const;

  const SoundBank& bank_;
  VoiceSink& sink_;
  std::array<Channel, kChannels> channels_{};
  std::array<std::int32_t, kTokens> token_channels_{};
  std::vector<std::int32_t> free_tokens_;
  std::vector<std::int32_t> used_tokens_;
  std::int32_t master_ = 0x10000;
  std::int32_t speed_denominator_ = 1;
  std::int32_t speed_numerator_ = 1;
};

}  // namespace pvr::audio
