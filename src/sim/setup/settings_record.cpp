/// @file settings_record.cpp Little-endian access to the option area.
#include "sim/setup/settings_record.h"

namespace pvr::sim::setup {

std::uint16_t OptionArea::u16(std::size_t p) const { return static_cast<std::uint16_t>(u8(p) | (u8(p + 1) << 8)); }

std::int32_t OptionArea::i32(std::size_t p) const {
  std::uint32_t v = 0;
  for (std::size_t k = 0; k < 4; ++k) v |= static_cast<std::uint32_t>(u8(p + k)) << (8 * k);
  return static_cast<std::int32_t>(v);
}

void OptionArea::set_u16(std::size_t p, std::uint16_t v) { set_low(p, 2, v); }

void OptionArea::set_i32(std::size_t p, std::int32_t v) { set_low(p, 4, v); }

void OptionArea::set_low(std::size_t p, std::size_t width, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  for (std::size_t k = 0; k < width; ++k) set_u8(p + k, static_cast<std::uint8_t>(u >> (8 * k)));
}

}  // namespace pvr::sim::setup
