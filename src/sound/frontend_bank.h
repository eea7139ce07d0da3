/// @file frontend_bank.h The menu's sounds: the front-end WAV files of the
/// game folder, kept by their row numbers, and one slot for a sample.
#pragma once

#include <cstdint>
#include <map>
#include <optional>

#include "audio/sound.h"
#include "utils/bytes.h"

namespace pvr::sound {

class FrontendBank final : public pvr::audio::SoundBank {
 public:
  /// None for every request: the menu has no speech.
  std::optional<std::uint16_t> resolve(const pvr::audio::SoundRef& ref) const override;
  const pvr::audio::Sound* sound(std::uint16_t number) const override;

  /// Reads the file of a front-end row (0..27) through the reader and keeps
  /// it under that number, replacing what was there; false when the number
  /// is no row, the file can't be read or doesn't parse (front-end rules).
  bool load(const pvr::audio::FileReader& reader, std::uint16_t number);
  /// The same from the bytes of a whole file, under any number.
  bool load_bytes(pvr::utils::ByteView bytes, std::uint16_t number);

 private:
  std::map<std::uint16_t, pvr::audio::Sound> sounds_;
};

}  // namespace pvr::sound
