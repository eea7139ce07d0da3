/// @file settings_record.cpp Little-endian access to the option area.
#include "sim/setup/settings_record.h"

#include <algorithm>
#include <stdexcept>

#include "utils/bytes.h"

namespace pvr::sim::setup {

namespace {

/// Positions p to p + count - 1 of the area; past its end throws
/// std::out_of_range, as OptionArea::u8 does.
template <class Array>
auto area_span(Array& bytes, std::size_t p, std::size_t count) {
  if (p > bytes.size() || bytes.size() - p < count) {
    throw std::out_of_range("pvr::sim::setup::OptionArea: a value past the area");
  }
  return std::span(bytes).subspan(p, count);
}

}  // namespace

std::uint16_t OptionArea::u16(std::size_t p) const { return utils::get_u16(std::as_bytes(area_span(bytes, p, 2)), 0); }

std::int32_t OptionArea::i32(std::size_t p) const {
  return static_cast<std::int32_t>(utils::get_u32(std::as_bytes(area_span(bytes, p, 4)), 0));
}

void OptionArea::set_u16(std::size_t p, std::uint16_t v) { set_low(p, 2, v); }

void OptionArea::set_i32(std::size_t p, std::int32_t v) { set_low(p, 4, v); }

void OptionArea::set_low(std::size_t p, std::size_t width, std::int32_t v) {
  std::array<std::byte, 4> value{};
  utils::store_u32(value, 0, static_cast<std::uint32_t>(v));
  const auto low = std::span(value).first(std::min(width, value.size()));
  std::ranges::copy(low, std::as_writable_bytes(area_span(bytes, p, low.size())).begin());
}

}  // namespace pvr::sim::setup
