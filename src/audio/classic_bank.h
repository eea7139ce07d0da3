/// @file classic_bank.h The sound bank of a match: 500 numbered slots holding
/// the 126 effects under fixed numbers and the speech samples of up to six
/// team banks under numbers given out while loading, with one table per
/// team bank from speech line to sound number.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/teams/speech_bank.h"
#include "audio/names.h"
#include "audio/sound.h"

namespace pvr::audio {

class ClassicBank final : public SoundBank {
 public:
  static constexpr std::size_t kSlots = 500;
  /// Speech samples are numbered from here on, in the order first loaded.
  static constexpr std::uint16_t kFirstSpeechSound = 127;
  static constexpr std::size_t kMaxPlaces = 6;
  static constexpr std::size_t kMaxFolderLength = 128;
  static constexpr std::size_t kMaxNameLength = 64;
  /// How much of a sample's key its record keeps.
  static constexpr std::size_t kKeyLength = 63;

  using SpeechTable = std::array<std::uint16_t, kSpeechLines>;
  /// A speech sample loaded: two teams with the same bank share it.
  struct Sample {
    std::uint16_t number = 0;
    std::string key;   ///< "{bank}\{line name}.wav", at most 63 characters
    std::string path;  ///< the game path read
  };

  /// Reads every effect, then the teams' speech lines: each line from the
  /// team's own place (its alternative names in order), the last name also
  /// from the default place when the team's bank lacks the line. A team
  /// place whose name isn't one plain path component is replaced by the
  /// default place, with a warning. The step callback (may be empty) runs
  /// once per effect and once per speech line that gets a sound. Missing
  /// or unreadable files are silent; only the place checks fail the load.
  static std::expected<ClassicBank, pvr::assets::SpeechBankError> load(
      const FileReader& reader, std::span<const pvr::assets::SpeechBankPlace> places,
      const pvr::assets::SpeechBankPlace& default_place, const std::function<void()>& step);

  /// A plain number as it is; a speech line {bank 1-based, line} through the
  /// bank's table, none when the table has no sound for it.
  std::optional<std::uint16_t> resolve(const SoundRef& ref) const override;
  const Sound* sound(std::uint16_t number) const override;

  std::span<const SpeechTable> speech_tables() const { return speech_tables_; }
  std::span<const Sample> samples() const { return samples_; }

 private:
  ClassicBank() : slots_(kSlots) {}

  std::vector<std::optional<Sound>> slots_;
  std::vector<SpeechTable> speech_tables_;
  std::vector<Sample> samples_;
};

}  // namespace pvr::audio
