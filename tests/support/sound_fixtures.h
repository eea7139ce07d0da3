/// @file sound_fixtures.h Hand-made sounds and a bank that holds them, for
/// the tests and benchmarks of the mixer and what plays on it.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "audio/sound.h"

namespace pvr::test {

/// A sound of the given samples (interleaved when stereo); frames from the
/// samples unless given.
inline pvr::audio::Sound make_sound(std::uint32_t rate, std::vector<std::int16_t> samples,
                                    std::uint8_t channels = 1, std::optional<std::uint64_t> frames = {}) {
  pvr::audio::Sound sound;
  sound.rate = rate;
  sound.channels = channels;
  sound.frames = frames.value_or(samples.size() / channels);
  sound.samples = std::move(samples);
  return sound;
}

/// Sounds by number; no speech.
class TestBank final : public pvr::audio::SoundBank {
 public:
  std::optional<std::uint16_t> resolve(const pvr::audio::SoundRef& ref) const override {
    if (const auto* number = std::get_if<std::uint16_t>(&ref)) return *number;
    return std::nullopt;
  }
  const pvr::audio::Sound* sound(std::uint16_t number) const override {
    const auto it = sounds.find(number);
    return it == sounds.end() ? nullptr : &it->second;
  }
  std::map<std::uint16_t, pvr::audio::Sound> sounds;
};

/// Files by game path, and a reader over them that outlives nothing: the
/// files must stay while the reader is used.
struct SoundFiles {
  void add(const std::string& path, pvr::utils::Bytes bytes) { files[path] = std::move(bytes); }
  pvr::audio::FileReader reader() const {
    return [this](std::string_view path) -> std::optional<pvr::utils::Bytes> {
      const auto it = files.find(std::string(path));
      return it == files.end() ? std::nullopt : std::optional(it->second);
    };
  }
  std::map<std::string, pvr::utils::Bytes> files;
};

}  // namespace pvr::test
