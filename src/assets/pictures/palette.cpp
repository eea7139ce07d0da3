/// @file palette.cpp Index allocation and colour lookups of the shared palette.
#include "assets/pictures/palette.h"

#include <cstdlib>

namespace pvr::assets {

// Hands out indices from a stack of free ones and records them in handed_out, the list both
// lookups search. A reset refills the stack and empties that list, so colours left in the array
// are no longer matched.
Palette::Palette(std::uint8_t first_index, std::uint8_t last_index) : first(first_index), last(last_index) {
  reset();
}

void Palette::reset() {
  // The stack holds last at its bottom and first at its top, so indices are
  // handed out in rising order.
  free_count = 0;
  if (first <= last) {
    // The counter is an int so that it can drop to -1 and end the loop when first is 0.
    for (int i = last; i >= first; --i) free[free_count++] = static_cast<std::uint8_t>(i);
  }
  handed_out_count = 0;
  used.fill(false);
}

std::optional<std::uint8_t> Palette::index_of(Rgb colour) {
  for (std::uint16_t i = 0; i < handed_out_count; ++i) {
    const std::uint8_t index = handed_out[i];
    // A colour stored at index 0 is skipped, so asking for it again takes another index.
    if (index != 0 && colours[index] == colour) return index;
  }
  if (free_count == 0) return std::nullopt;
  const std::uint8_t index = free[--free_count];
  handed_out[handed_out_count++] = index;
  colours[index] = colour;
  used[index] = true;
  changed = true;
  return index;
}

std::optional<NearestColour> Palette::nearest(Rgb colour) const {
  // One above the largest distance, (3 + 5 + 2) * 255 = 2550, so even the farthest colour is
  // accepted.
  std::int32_t best = 2551;
  std::uint8_t best_index = 0;
  bool found = false;
  for (std::uint16_t i = 0; i < handed_out_count; ++i) {
    const std::uint8_t index = handed_out[i];
    if (index == 0) continue;
    const Rgb& c = colours[index];
    const std::int32_t d = 3 * std::abs(c.red - colour.red) + 5 * std::abs(c.green - colour.green) +
                           2 * std::abs(c.blue - colour.blue);
    if (d == 0) return NearestColour{index, 0};
    if (d < best) {
      best = d;
      best_index = index;
      found = true;
    }
  }
  if (!found) return std::nullopt;
  return NearestColour{best_index, best * 100 / 765};
}

std::uint8_t shared_index(Palette& palette, Rgb colour) { return palette.index_of(colour).value_or(255); }

}  // namespace pvr::assets
