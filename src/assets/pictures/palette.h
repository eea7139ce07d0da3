/// @file palette.h The shared 256-colour palette into which file palettes are merged.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "assets/pictures/pictures.h"

namespace pvr::assets {

/// The colour closest to an asked one and how far off it is (distance * 100 / 765).
struct NearestColour {
  std::uint8_t index = 0;
  std::int32_t score = 0;
  friend bool operator==(const NearestColour&, const NearestColour&) = default;
};

/// 256 colours of which the indices first..last are handed out on demand,
/// lowest free index first. A plain value: copyable, no heap memory. Index 0
/// is never matched by a lookup, even when it was handed out.
class Palette {
 public:
  Palette(std::uint8_t first, std::uint8_t last);

  /// The index that holds this colour, handing out a new one when none does;
  /// none when the palette is full.
  std::optional<std::uint8_t> index_of(Rgb colour);
  /// The handed-out colour closest by 3|dR| + 5|dG| + 2|dB|; the first of
  /// equals wins. None when nothing other than index 0 was handed out.
  std::optional<NearestColour> nearest(Rgb colour) const;
  /// Makes every index of the range free again; colours and changed stay.
  void reset();

  std::uint8_t first = 0;
  std::uint8_t last = 0;
  std::array<Rgb, 256> colours{};
  std::array<bool, 256> used{};
  std::array<std::uint8_t, 256> free{};
  std::uint16_t free_count = 0;
  std::array<std::uint8_t, 256> handed_out{};
  std::uint16_t handed_out_count = 0;
  bool changed = false;
};

/// The shared index of a file colour: index_of, or 255 when the palette is full.
std::uint8_t shared_index(Palette& palette, Rgb colour);

}  // namespace pvr::assets
