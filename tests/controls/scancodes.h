/// @file scancodes.h The keyboard scancodes the controls' tests press.
#pragma once

#include <cstdint>

namespace pvr::controls::scancodes {

// Names physical key positions by their numbers in the USB HID keyboard table, which SDL scancodes
// follow, so a test can press a key by name whatever character the layout gives it.
inline constexpr std::uint8_t space = 44;
inline constexpr std::uint8_t escape = 41;
inline constexpr std::uint8_t home = 74;
inline constexpr std::uint8_t del = 76;
inline constexpr std::uint8_t scroll_lock = 71;
inline constexpr std::uint8_t left_ctrl = 224;
inline constexpr std::uint8_t left_shift = 225;
inline constexpr std::uint8_t left_alt = 226;
inline constexpr std::uint8_t right_shift = 229;
inline constexpr std::uint8_t right_alt = 230;

}  // namespace pvr::controls::scancodes
