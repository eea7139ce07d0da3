/// @file colour_cut.h Cutting pictures down to a small palette: a median-cut
/// quantiser with optional Floyd-Steinberg error diffusion.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "assets/pictures/pictures.h"

namespace pvr::assets {

struct ColourCutOptions {
  std::uint16_t colours = 64;  ///< wanted number of cut colours (1 to 255)
  bool dither = false;
};

/// One histogram entry. Histograms are sorted by (R << 16) | (G << 8) | B,
/// each colour once.
struct ColourCount {
  Rgb colour;
  std::uint32_t pixels = 0;
  friend bool operator==(const ColourCount&, const ColourCount&) = default;
};

/// A range [first, last) of histogram entries, the channel of its largest
/// extent (0 red, 1 green, 2 blue) and that extent.
struct ColourBox {
  std::uint64_t first = 0;
  std::uint64_t last = 0;
  std::uint8_t axis = 0;
  std::int32_t range = 0;
  friend bool operator==(const ColourBox&, const ColourBox&) = default;
};

/// The colour of pixel i (row-major).
using ColourSource = std::function<Rgb(std::uint64_t)>;

/// Cuts a 24-bit picture to at most options.colours colours (clamped to
/// 1..255) at indices 1 and up; colour 0 is black. A picture whose size
/// doesn't match its pixel bytes gives a picture without pixels.
PalettedPicture cut_colours(const RgbPicture& picture, const ColourCutOptions& options);

/// Cuts an 8-bit picture to 112 colours plus colour 0 (dithered), keeping
/// its transparent (0) pixels at 0; the result counts 113 colours.
PalettedPicture cut_map_colours(const PalettedPicture& picture);

// The quantiser's steps.

/// The non-black colours of the picture with their pixel counts.
std::vector<ColourCount> rgb_histogram(const RgbPicture& picture);
/// The non-black palette colours the pixels use (index 0 left out), with
/// indices of one colour folded together.
std::vector<ColourCount> palette_histogram(const PalettedPicture& picture);
/// Splits the histogram into at most wanted boxes; reorders entries in boxes.
std::vector<ColourBox> median_cut(std::vector<ColourCount>& histogram, std::size_t wanted);
ColourBox measure_box(const std::vector<ColourCount>& histogram, std::uint64_t first, std::uint64_t last);
/// Stable counting sort of the box's entries by its axis channel.
void sort_box(std::vector<ColourCount>& histogram, const ColourBox& box);
/// Makes the palette from the boxes and maps every pixel of the source to it.
void map_to_palette(PalettedPicture& result, std::vector<ColourCount>& histogram, std::size_t wanted, bool dither,
                    const ColourSource& source);

}  // namespace pvr::assets
