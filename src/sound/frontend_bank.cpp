/// @file frontend_bank.cpp The front-end bank.
#include "sound/frontend_bank.h"

#include <string>

#include "audio/names.h"
#include "audio/wav.h"

namespace pvr::sound {

// Keeps parsed sounds in a map by number: load turns a row into a file name and passes the bytes
// to load_bytes, which stores only after a good parse, so a failed load leaves the earlier sound
// in place.
std::optional<std::uint16_t> FrontendBank::resolve(const pvr::audio::SoundRef&) const { return std::nullopt; }

// Null when nothing is kept under the number; loading other numbers doesn't move the sound pointed
// to.
const pvr::audio::Sound* FrontendBank::sound(std::uint16_t number) const {
  const auto it = sounds_.find(number);
  return it == sounds_.end() ? nullptr : &it->second;
}

bool FrontendBank::load(const pvr::audio::FileReader& reader, std::uint16_t number) {
  const auto files = pvr::audio::frontend_files();
  if (number >= files.size() || !reader) return false;
  const auto bytes = reader(files[number]);
  return bytes && load_bytes(*bytes, number);
}

bool FrontendBank::load_bytes(pvr::utils::ByteView bytes, std::uint16_t number) {
  const auto info = pvr::audio::read_wav(bytes, pvr::audio::WavReading::frontend);
  if (!info) return false;
  sounds_[number] = pvr::audio::to_sound(*info);
  return true;
}

}  // namespace pvr::sound
