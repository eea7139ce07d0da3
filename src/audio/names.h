/// @file names.h The name tables the audio and the menus share: the 126
/// effects, the speech lines, the menu's front-end sounds, the default
/// fanfare and speech bank of a flag, and the paths the team editor previews.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pvr::audio {

inline constexpr std::uint16_t kEffectCount = 126;
/// The folder of the effects' files.
inline constexpr std::string_view kEffectsFolder = "data\\wav\\Effects";

struct EffectRow {
  std::uint16_t number = 0;
  std::string_view name;
};
/// The 126 effects in the order they are loaded (121 "LoadingTick" first).
std::span<const EffectRow> effect_rows();
/// The name of an effect by its sound number 1..126; none for others.
std::optional<std::string_view> effect_name(std::uint16_t number);
/// "data\wav\Effects\{name}.wav"; none for a number that is no effect.
std::optional<std::string> effect_path(std::uint16_t number);

/// Speech lines are 1..56; a bank's table is indexed by line.
inline constexpr std::size_t kSpeechLines = 60;
struct SpeechRow {
  std::uint8_t line = 0;
  std::string_view name;
};
/// The 61 speech rows; rows of one line stand together and are alternative
/// file names of that line, tried in order.
std::span<const SpeechRow> speech_rows();

/// The menu's 28 front-end sounds, numbered by row.
std::span<const std::string_view> frontend_files();
/// The front-end bank's number of the sample voice, one past the table.
inline constexpr std::uint16_t kSampleSound = 28;

/// The default fanfare of a flag ("Simple" for flags outside 1..49).
std::string_view fanfare_of_flag(std::int32_t flag);
/// The default speech bank of a flag ("English" for a flag without its own).
std::string_view speech_bank_of_flag(std::int32_t flag);

/// "user\Fanfare\{}.wav" with the flag's default fanfare.
std::string fanfare_path(std::int32_t flag);

/// A ".wav" file listed in a bank folder.
struct ListedFile {
  std::string name;
  std::uint64_t size = 0;
};
inline constexpr std::size_t kMaxSampleNames = 57;
/// In listing order, the names (cut before their last '.') of the files that
/// aren't empty; at most 57.
std::vector<std::string> sample_names(std::span<const ListedFile> files);
/// "user\speech\{bank}\{name}.wav" with name number n modulo the count of
/// names; empty when there are no names.
std::string speech_sample_path(std::string_view bank, std::span<const std::string> names, std::uint32_t n);

}  // namespace pvr::audio
