/// @file recording_sink.h A voice sink that keeps every voice it is asked
/// for, so that tests can read what the players and the pool asked and end
/// voices at will.
#pragma once

#include <cstdint>
#include <map>

#include "audio/mixer.h"

namespace pvr::audio::test {

class RecordingSink final : public VoiceSink {
 public:
  struct Voice {
    VoicePlay play;
    bool finished = false;
  };

  std::uint32_t play(const VoicePlay& request) override {
    if (refuse) return 0;
    voices[next] = {request, false};
    return next++;
  }
  void stop(std::uint32_t handle) override {
    if (voices.erase(handle) > 0) ++stops;
  }
  void set_frequency(std::uint32_t handle, std::uint32_t frequency) override {
    if (auto it = voices.find(handle); it != voices.end()) it->second.play.frequency = frequency;
  }
  void set_volume(std::uint32_t handle, std::int32_t volume) override {
    if (auto it = voices.find(handle); it != voices.end()) it->second.play.volume = volume;
  }
  void set_pan(std::uint32_t handle, std::int32_t pan) override {
    if (auto it = voices.find(handle); it != voices.end()) it->second.play.pan = pan;
  }
  bool playing(std::uint32_t handle) const override {
    const auto it = voices.find(handle);
    return it != voices.end() && !it->second.finished;
  }

  /// The request as it stands now of a live voice.
  const VoicePlay& at(std::uint32_t handle) const { return voices.at(handle).play; }
  void finish(std::uint32_t handle) { voices.at(handle).finished = true; }

  std::map<std::uint32_t, Voice> voices;
  std::uint32_t next = 1;
  int stops = 0;
  bool refuse = false;
};

}  // namespace pvr::audio::test
