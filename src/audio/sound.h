/// @file sound.h Decoded sounds, what a sound request names, the banks that
/// hold sounds, and the file reader every sound file arrives through.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <variant>
#include <vector>

#include "utils/bytes.h"

namespace pvr::audio {

/// One decoded sound of signed 16-bit samples, interleaved when stereo.
struct Sound {
  std::uint32_t rate = 0;    ///< frames per second
  std::uint8_t channels = 1; ///< 1 or 2
  std::uint64_t frames = 0;  ///< may exceed what samples holds: the rest reads as 0
  std::vector<std::int16_t> samples;

  /// The sample of a frame and channel (0 left, 1 right); a mono sound gives
  /// its one sample on both channels; past the end of samples, 0.
  std::int16_t sample(std::uint64_t frame, unsigned channel) const {
    const std::uint64_t index = channels == 2 ? 2 * frame + channel : frame;
    return index < samples.size() ? samples[index] : std::int16_t{0};
  }
};

/// A speech line of a team's speech bank: the bank 1-based, the line number.
struct SpeechLine {
  std::uint8_t bank = 0;
  std::uint8_t line = 0;
  friend bool operator==(const SpeechLine&, const SpeechLine&) = default;
};

/// What a sound request names: a plain sound number (index 0) or a speech
/// line (index 1) that a bank turns into a sound number.
using SoundRef = std::variant<std::uint16_t, SpeechLine>;

/// Where a mixer and a director find sounds. A bank must outlive every mixer
/// over it; the sounds it hands out stay where they are while it lives.
class SoundBank {
 public:
  virtual ~SoundBank() = default;
  /// The sound number a request names; none when it names nothing here.
  virtual std::optional<std::uint16_t> resolve(const SoundRef& ref) const = 0;
  /// The sound of a number; none when the bank has no such sound.
  virtual const Sound* sound(std::uint16_t number) const = 0;
};

/// Reads a file of the game folder by its game path (relative, with
/// backslashes); none when the file can't be read.
using FileReader = std::function<std::optional<pvr::utils::Bytes>(std::string_view game_path)>;

}  // namespace pvr::audio
