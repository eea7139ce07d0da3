/// @file classic_bank.cpp Loading the effects and the teams' speech banks.
#include "audio/classic_bank.h"

#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <algorithm>

#include "audio/wav.h"

namespace pvr::audio {

namespace {

using pvr::assets::SpeechBankError;
using pvr::assets::SpeechBankPlace;

// A bank name for a log line: printable ASCII as it is, every other byte as
// \xNN, so that a hostile name can't forge log lines.
std::string printable(std::string_view name) {
  // Builds a copy for the log and leaves the name itself alone. The cast to unsigned matters
  // because char may be signed: byte 0xE9 would otherwise be negative and fail to print as \xE9.
  std::string text;
  for (const char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    // The backslash is escaped too, as \x5C, so a name that spells out "\x0A" in plain characters
    // can't be taken for an escaped line break.
    if (byte >= 0x20 && byte < 0x7F && c != '\\') {
      text += c;
    } else {
      text += fmt::format("\\x{:02X}", byte);
    }
  }
  return text;
}

// Reads sound files into the slots for the length of one load. It holds references only, so the
// reader, the slots and the callback must outlive it.
class Loader {
 public:
  Loader(const FileReader& reader, std::vector<std::optional<Sound>>& slots, const std::function<void()>& step)
      : reader_(reader), slots_(slots), step_(step) {}

  // Reads a file into a slot. A RIFF WAVE without a data chunk counts as
  // found, with the slot left empty, so that no other name is tried for it.
  bool load(const std::string& path, std::uint16_t number) {
    // The number indexes the slots unchecked, so the caller must keep it below their count;
    // load_line does this with its kSlots test.
    std::optional<Sound>& slot = slots_[number];
    slot.reset();
    // An empty reader makes every file count as missing.
    const auto bytes = reader_ ? reader_(path) : std::nullopt;
    if (!bytes) return false;
    const auto info = read_wav(*bytes, WavReading::bank);
    if (info) {
      slot = to_sound(*info);
      return true;
    }
    return info.error() == WavError::no_data;
  }

  void stepped() const {
    if (step_) step_();
  }

 private:
  const FileReader& reader_;
  std::vector<std::optional<Sound>>& slots_;
  const std::function<void()>& step_;
};

}  // namespace

// Fills the slots with effects first, then with speech. The place checks come after the effects,
// so the step callback has already run for each effect when a check fails the load.
std::expected<ClassicBank, SpeechBankError> ClassicBank::load(const FileReader& reader,
                                                              std::span<const SpeechBankPlace> places,
                                                              const SpeechBankPlace& default_place,
                                                              const std::function<void()>& step) {
  ClassicBank bank;
  Loader loader(reader, bank.slots_, step);
  for (const EffectRow& effect : effect_rows()) {
    // The result is dropped: a missing effect leaves its slot empty and still counts as a step.
    loader.load(*effect_path(effect.number), effect.number);
    loader.stepped();
  }

  if (places.size() > kMaxPlaces) return std::unexpected(SpeechBankError::too_many_places);
  // Team records reach the program from other players online; a bank name
  // that would lead anywhere but into its own folder is not used.
  std::vector<SpeechBankPlace> used;
  // Pushes one place per team, replaced or not, so that a team's index in used stays its index in
  // places.
  for (const SpeechBankPlace& place : places) {
    if (pvr::assets::is_plain_bank_name(place.name)) {
      used.push_back(place);
    } else {
      spdlog::warn("speech bank \"{}\" isn't a plain folder name; the team speaks with the default bank",
                   printable(place.name));
      used.push_back(default_place);
    }
  }
  const auto too_long = [](const SpeechBankPlace& place) {
    return place.folder.size() > kMaxFolderLength || place.name.size() > kMaxNameLength;
  };
  // Checks the places after replacement, so a team name that was swapped out can't fail the load
  // by its length. The default place is checked even when no team was given it, since load_line
  // may still fall back on it.
  if (too_long(default_place) || std::any_of(used.begin(), used.end(), too_long)) {
    return std::unexpected(SpeechBankError::name_too_long);
  }

  // Zero in a table means no sound for the line, which resolve relies on.
  bank.speech_tables_.assign(used.size(), SpeechTable{});
  // Gives one line of a team its sound, sharing a sample already loaded under the same key.
  // Returns false, with table and samples unchanged, when there is no file or no free slot.
  const auto load_line = [&](std::size_t team, std::uint8_t line, const SpeechBankPlace& place,
                             std::string_view name) {
    const std::string key = fmt::format("{}\\{}.wav", place.name, name);
    const std::string path = fmt::format("{}\\{}", place.folder, key);
    SpeechTable& table = bank.speech_tables_[team];
    const auto known = std::find_if(bank.samples_.begin(), bank.samples_.end(),
                                    [&key](const Sample& sample) { return sample.key == key; });
    if (known != bank.samples_.end()) {
      table[line] = known->number;
      loader.stepped();
      return true;
    }
    // Samples are numbered without gaps, because a failed read adds no record: the first gets 127,
    // the 373rd gets 499, and after that no slot is left.
    const std::size_t next = kFirstSpeechSound + bank.samples_.size();
    if (next >= kSlots) return false;
    const auto number = static_cast<std::uint16_t>(next);
    if (!loader.load(path, number)) return false;
    table[line] = number;
    bank.samples_.push_back({number, key.substr(0, kKeyLength), path});
    loader.stepped();
    return true;
  };

  const auto rows = speech_rows();
  for (std::size_t team = 0; team < used.size(); ++team) {
    std::size_t r = 0;
    while (r < rows.size()) {
      const SpeechRow& row = rows[r];
      const bool last_alternative = r + 1 == rows.size() || rows[r + 1].line != row.line;
      if (load_line(team, row.line, used[team], row.name)) {
        while (r < rows.size() && rows[r].line == row.line) ++r;
        continue;
      }
      if (last_alternative) load_line(team, row.line, default_place, row.name);
      ++r;
    }
  }
  return bank;
}

// A plain number is passed on without a range check; sound does that check.
std::optional<std::uint16_t> ClassicBank::resolve(const SoundRef& ref) const {
  if (const auto* number = std::get_if<std::uint16_t>(&ref)) return *number;
  const auto& speech = std::get<SpeechLine>(ref);
  // Banks count from 1, so bank 1 uses table 0; bank 0 has to be refused before the subtraction
  // below.
  if (speech.bank < 1 || speech.bank > speech_tables_.size() || speech.line >= kSpeechLines) return std::nullopt;
  const std::uint16_t number = speech_tables_[speech.bank - 1u][speech.line];
  if (number == 0) return std::nullopt;
  return number;
}

// Gives null for a number out of range and for an empty slot. The pointer leads into the bank's
// own slots, so it must not outlive the bank.
const Sound* ClassicBank::sound(std::uint16_t number) const {
  if (number >= slots_.size() || !slots_[number]) return nullptr;
  return &*slots_[number];
}

}  // namespace pvr::audio
