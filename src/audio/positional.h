/// @file positional.h Up to 64 sounds with a place in the world, following
/// the objects they are attached to and re-levelled and re-panned every
/// display frame from where the listener is. Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "audio/listener.h"
#include "audio/voice_pool.h"

namespace pvr::audio {

class PositionalSounds {
 public:
  static constexpr std::size_t kEntries = 64;

  /// Where an attached object is now; none once it is gone.
  using PositionOf = std::function<std::optional<classic::Point>(std::uint32_t object)>;

  /// Over a pool that outlives the table.
  explicit PositionalSounds(VoicePool& pool) : pool_(pool) {}

  /// Plays a request at a place, attached to an object (0: none), at its
  /// natural pitch, levelled and panned from the earshot; the public token,
  /// or 0 when the pool played nothing.
  std::uint32_t play(SoundRequest request, classic::Point position, std::uint32_t object, const Earshot& earshot);
  bool stop(std::uint32_t token);
  /// A new 16.16 volume for the sound, applied from the next update.
  bool set_volume(std::uint32_t token, std::int32_t volume);
  bool finished(std::uint32_t token) const;
  /// Once per display frame: ended sounds are released, attached ones follow
  /// their objects (a vanished object leaves its sound where it was last),
  /// and every sound is re-levelled and re-panned.
  void update(const Earshot& earshot, const PositionOf& position_of);
  void detach_all();

 private:
  struct Entry {
    std::uint32_t object = 0;
    classic::Point position;
    std::int32_t volume = 0;
    std::uint32_t token = 0;       ///< public
    std::uint32_t pool_token = 0;  ///< 0: the entry is free
  };

  Entry* entry_of(std::uint32_t token);
  const Entry* entry_of(std::uint32_t token) const;

  VoicePool& pool_;
  std::array<Entry, kEntries> entries_{};
  std::uint32_t counter_ = 0;
};

}  // namespace pvr::audio
