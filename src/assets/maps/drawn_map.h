/// @file drawn_map.h Drawn maps: the "LTRI" block of a map file, a 1-bit
/// drawing coded row by row against the row above (a pass, vertical or
/// horizontal mode per change) with adaptive arithmetic coding.
///
/// Drawn maps travel between players; the decoder checks the header's
/// sizes and gives an error code, never a partial picture, when the coded
/// data ends early or its changes lie.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "utils/bytes.h"

namespace pvr::assets {

/// The header's length; the coded data starts after it.
inline constexpr std::size_t kDrawnMapHeader = 28;
/// Sizes from this on are refused; change lists end with entries of it.
inline constexpr std::int32_t kDrawnMapEnd = 30000;
/// The most entries a row's change list may reach.
inline constexpr std::size_t kDrawnMapMaxChanges = 32766;
/// Mode symbols: 0 horizontal, 1..7 vertical (offset 4 - m), 8 pass.
inline constexpr std::uint32_t kDrawnModeSymbols = 9;
/// Run symbols: 0..63 a run's rest, 64..103 a further (a - 63) x 64.
inline constexpr std::uint32_t kDrawnRunSymbols = 104;

/// A decoded drawing: one byte per pixel (0 or 1), rows top to bottom.
struct DrawnPicture {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;
  std::size_t consumed = 0;  ///< coded bytes read
};

enum class DrawnMapError : std::uint8_t {
  too_short = 0,     ///< fewer than 28 bytes
  bad_magic = 1,     ///< not "LTRI"
  bad_size = 2,      ///< width or height 0 or 30000 and above
  cut_short = 3,     ///< the coded data ran out inside a row
  too_many_changes = 4,  ///< a row's change list reached 32,766 entries
  bad_changes = 5,   ///< a row's changes go backwards or past the width
};

/// An adaptive frequency table over n symbols, kept sorted by frequency:
/// index 1 is the most frequent. cum[i] is the sum of freq[i + 1 ..].
struct FrequencyModel {
  explicit FrequencyModel(std::uint32_t n);
  /// Halves the counts when their total passed 32,766, then counts the
  /// symbol at index k once more, moving it ahead of its equals.
  void update(std::uint32_t k);

  std::uint32_t n = 0;
  std::vector<std::uint32_t> index_of;   ///< symbol -> index 1..n
  std::vector<std::uint32_t> symbol_of;  ///< index -> symbol
  std::vector<std::uint32_t> freq;       ///< n + 1 counts, freq[0] = 0
  std::vector<std::uint32_t> cum;        ///< n + 1 running totals, cum[n] = 0
};

/// The reference row's change list at the start of a drawing.
std::vector<std::int32_t> first_reference_row();

/// Step 3 of every vertical or pass mode: moves the reference index to the
/// first change after a0 of the side the colour asks for.
void find_reference_change(const std::vector<std::int32_t>& reference, std::size_t& index, std::int32_t a0,
                           std::uint8_t colour);

/// Decodes a whole "LTRI" block.
std::expected<DrawnPicture, DrawnMapError> decode_drawn_map(utils::ByteView bytes);

}  // namespace pvr::assets
