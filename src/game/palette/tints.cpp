/// @file tints.cpp Palette copies and tints.
#include "game/palette/tints.h"

#include <algorithm>

namespace pvr::game {

namespace {

// Tints work on a copy of a bank's colours, so each call starts from the untinted bank and nothing
// builds up from frame to frame. Whitening runs before darkening, and only handed-out entries
// reach the output, which lets three banks share one palette.
constexpr std::int32_t kWhole = 65'536;

std::int32_t limited(std::int32_t amount) { return std::clamp(amount, 0, kWhole); }

template <typename Change>
void change_channels(PaletteColours& colours, const assets::Palette& bank, Change change) {
  for (int i = bank.first; i <= bank.last; ++i) {
    assets::Rgb& c = colours[static_cast<std::size_t>(i)];
    c = {change(c.red), change(c.green), change(c.blue)};
  }
}

}  // namespace

PaletteColours palette_of(const assets::Palette& bank) { return bank.colours; }

std::span<const std::uint8_t> handed_out_indices(const assets::Palette& bank) {
  // The count is held to the array's size, so the span can't run past its end.
  return std::span(bank.handed_out.data(), std::min<std::size_t>(bank.handed_out_count, bank.handed_out.size()));
}

void copy_palette_entries(PaletteColours& destination, std::span<const std::uint8_t> indices,
                          const PaletteColours& source) {
  for (const std::uint8_t index : indices) destination[index] = source[index];
}

void tint_bank(PaletteColours& out, std::int32_t darkening, const assets::Palette& bank,
               std::span<const std::int32_t> whitening) {
  PaletteColours colours = bank.colours;
  for (const std::int32_t w : whitening) {
    const std::int64_t a = limited(w);
    // x + floor((255 - x) * a / 65,536): never past 255.
    change_channels(colours, bank, [a](std::uint8_t x) {
      // With x 100 and half whitening, 77.5 is cut to 77 and the channel becomes 177.
      return static_cast<std::uint8_t>(x + (255 - x) * a / kWhole);
    });
  }
  const std::int64_t a = limited(darkening);
  // x - ceil(x * a / 65,536): any darkening lowers a non-zero channel by 1 at least.
  change_channels(colours, bank, [a](std::uint8_t x) {
    // Rounding up takes a channel of 1 to 0 at the smallest amount; 0 stays 0, so the result never
    // wraps.
    return static_cast<std::uint8_t>(x - (x * a + kWhole - 1) / kWhole);
  });
  copy_palette_entries(out, handed_out_indices(bank), colours);
}

void tint_palette(PaletteColours& out, const assets::Palette& gfx, const assets::Palette& water,
                  const assets::Palette& theme, const TintAmounts& amounts) {
  const std::array<std::int32_t, 1> common{amounts.whitening};
  // Order matters only through rounding: two half whitenings take 0 to 127, then to 191.
  const std::array<std::int32_t, 2> water_amounts{amounts.water_whitening, amounts.whitening};
  tint_bank(out, amounts.darkening, gfx, common);
  tint_bank(out, amounts.darkening, water, water_amounts);
  tint_bank(out, amounts.darkening, theme, common);
}

}  // namespace pvr::game
