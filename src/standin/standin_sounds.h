/// @file standin_sounds.h The stand-in folder's sounds, made by code: short
/// effects that sound like what they name, speech of short voiced tones,
/// the default fanfare and a few seconds of menu music that loops. Every
/// one is a 16-bit mono PCM WAV at 22,050 samples a second.
#pragma once

#include <cstdint>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::standin {

/// The effect of the given name ("Explosion1", "Splash", "KeyClick", ...).
utils::Bytes effect_sound(std::string_view name);
/// Line `line` of a speech bank whose voice has the given pitch in Hz.
utils::Bytes speech_sound(std::uint32_t line, int voice_hz);
/// A front-end sound by its file name; "menu-loop" is the menu music.
utils::Bytes frontend_sound(std::string_view file);
/// The default fanfare: a short rising call.
utils::Bytes fanfare_sound();

}  // namespace pvr::standin
