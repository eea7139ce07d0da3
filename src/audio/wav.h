/// @file wav.h RIFF WAVE files read from bytes in hand, under one of three
/// sets of rules, and their PCM samples as a Sound.
///
/// The bank rules (effects, speech banks) are lenient about what follows the
/// header; the front-end rules (menu sounds, sample previews) insist on
/// complete chunks; the stream rules (music) leave the sample format to the
/// music player. All numbers are little-endian. Nothing here reads files,
/// logs or throws.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <optional>
#include <string_view>

#include "audio/sound.h"
#include "utils/bytes.h"

namespace pvr::audio {

enum class WavReading : std::uint8_t { bank = 0, frontend = 1, stream = 2 };

/// Why read_wav refused the bytes; the rules that report each are noted.
enum class WavError : std::uint8_t {
  too_short = 0,               ///< bank
  not_riff_wave = 1,           ///< all
  chunk_past_riff = 2,         ///< bank
  chunk_past_end = 3,          ///< bank
  no_fmt = 4,                  ///< frontend, stream
  format_too_long = 5,         ///< all
  format_too_short = 6,        ///< frontend
  format_cut = 7,              ///< frontend, stream
  data_before_fmt = 8,         ///< bank
  no_data = 9,                 ///< all
  not_pcm = 10,                ///< frontend, stream
  unsupported_format = 11,     ///< bank, frontend
  empty_data = 12,             ///< frontend
  data_size_out_of_range = 13, ///< bank, frontend
  data_cut = 14,               ///< frontend
  data_too_short = 15,         ///< stream
};

/// What the error means, in a few lower-case words.
std::string_view wav_error_text(WavError error);

/// The fields of a "fmt " chunk.
struct WavFormat {
  std::uint16_t format = 0;  ///< 1 is integer PCM
  std::uint16_t channels = 0;
  std::uint32_t rate = 0;  ///< frames per second
  std::uint32_t byte_rate = 0;
  std::uint16_t block_align = 0;  ///< bytes per frame, as stored
  std::uint16_t bits = 0;
  std::uint16_t extra = 0;  ///< the extension size after the 16 basic bytes; 0 when the chunk has fewer than 18
  friend bool operator==(const WavFormat&, const WavFormat&) = default;
};

/// A parsed file. It borrows the caller's bytes, which must outlive it.
struct WavInfo {
  WavFormat fmt;
  std::uint64_t data_offset = 0;  ///< where the "data" body starts in the file
  std::uint32_t data_size = 0;    ///< the body length the chunk declares
  /// The body bytes present: min(data_size, bytes to the end), empty when
  /// the body starts at or past the end.
  pvr::utils::ByteView data;
};

std::expected<WavInfo, WavError> read_wav(pvr::utils::ByteView bytes, WavReading rules);

/// The sound of a parsed file: frames from the declared size (so a body cut
/// short gives missing samples that play as 0), samples from the bytes
/// present; 8-bit bytes b become (b - 128) * 256.
Sound to_sound(const WavInfo& info);

/// A chunk header: the id, the body length, where the body starts, and for
/// "RIFF" and "LIST" the form at the body's start (0 for others).
struct Chunk {
  std::uint32_t id = 0;
  std::uint32_t length = 0;
  std::uint64_t body = 0;
  std::uint32_t form = 0;
};

/// A four-letter chunk id or form as the number it reads as.
constexpr std::uint32_t fourcc(std::string_view letters) {
  return static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[0])) |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[1])) << 8 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[2])) << 16 |
         static_cast<std::uint32_t>(static_cast<std::uint8_t>(letters[3])) << 24;
}

/// Walks the chunks from `from` (each after the last body rounded up to an
/// even length) while they start before `to`, for the first "RIFF" of a
/// wanted form, else the first of a wanted id, else the first of any.
std::optional<Chunk> find_chunk(pvr::utils::ByteView bytes, std::uint64_t from, std::uint64_t to,
                                std::optional<std::uint32_t> id, std::optional<std::uint32_t> form);

/// The fields of up to 18 bytes of a "fmt " body; missing bytes read as 0.
WavFormat parse_fmt(pvr::utils::ByteView bytes);

}  // namespace pvr::audio
