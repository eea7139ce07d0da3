/// @file compression.h The small LZ code that compresses the data packets of
/// the in-game session. Every detail is wire format: both directions produce
/// and accept exactly the outside game's streams.
///
/// The stream interleaves bit bytes (8 code bits, the first in bit 7) with
/// raw bytes. It starts with a bit byte; as soon as the eighth bit of one has
/// been written the next is placed at the stream's end. Tokens (a bracket is
/// a field's width in bits, most significant bit first):
///   literal run  0 [8] count-1, then count raw bytes     count 1..256
///   short match  1 [4] length-2 (1..15) [8] distance-1   length 3..17, distance 1..256
///   long match   1 [4] 0 [8] distance [8] length-18      length 18..273, distance 1..255
///   end          1 [4] 0 [8] 0
/// A match copies `length` bytes one at a time from `distance` bytes before
/// the end of the output, so a distance shorter than the length repeats.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <span>
#include <string_view>

#include "utils/bytes.h"

namespace pvr::protocol::session {

/// The bytes a packet expands into at most.
inline constexpr std::size_t kUnpackedBytes = 1024;

/// The compressed stream of the whole input, ending with the end token.
/// Never fails; the input may be empty.
utils::Bytes pack_bytes(utils::ByteView input);

enum class UnpackError : std::uint8_t {
  distance_cut = 0,  ///< a short match's distance runs past the end of the stream
  match_cut = 1,     ///< a flag, a length field or a long match's distance or length runs past the end
  before_start = 2,  ///< a match reaches back before the start of the output
  too_long = 3,      ///< a match or literal run would take the output past 1024 bytes
  count_cut = 4,     ///< a literal run's count runs past the end of the stream
  literal_cut = 5,   ///< a literal run is not followed by more bytes than its count
};

std::string_view unpack_error_text(UnpackError error);

struct UnpackFailure {
  UnpackError error = UnpackError::distance_cut;
  /// Bytes written to the output before the fault.
  std::size_t written = 0;
  friend bool operator==(const UnpackFailure&, const UnpackFailure&) = default;
};

/// Expands a stream into the buffer, giving the bytes written (0 to 1024).
/// Never writes past the buffer, never reads past the stream, allocates
/// nothing.
std::expected<std::size_t, UnpackFailure> unpack_bytes(utils::ByteView stream,
                                                        std::span<std::byte, kUnpackedBytes> output);

}  // namespace pvr::protocol::session
