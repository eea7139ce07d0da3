/// @file wav_writer.h Writes RIFF WAVE files: whole PCM files, or
/// any list of chunks with lengths that may lie about their bodies.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "utils/bytes.h"

namespace pvr::standin {

/// The fields of a "fmt " chunk; byte rate and block align follow from the
/// others unless given.
struct PcmFormat {
  explicit PcmFormat(std::uint16_t channels = 1, std::uint32_t rate = 22050, std::uint16_t bits = 16,
                     std::uint16_t format = 1)
      : format(format), channels(channels), rate(rate), bits(bits) {}

  std::uint16_t format;
  std::uint16_t channels;
  std::uint32_t rate;
  std::uint16_t bits;
  std::optional<std::uint32_t> byte_rate;
  std::optional<std::uint16_t> block_align;
};

/// The 16 bytes of a "fmt " body, then `extension` (for a WAVEFORMATEX, its
/// size field and what follows).
pvr::utils::Bytes fmt_body(const PcmFormat& format, pvr::utils::ByteView extension = {});

/// One chunk: the id, the declared length (the body's size when not given),
/// the body, and a pad byte after a body of odd size unless told not to.
struct WavChunk {
  WavChunk(std::string id, pvr::utils::Bytes body, std::optional<std::uint32_t> length = {}, bool pad = true)
      : id(std::move(id)), body(std::move(body)), length(length), pad(pad) {}

  std::string id;
  pvr::utils::Bytes body;
  std::optional<std::uint32_t> length;
  bool pad;
};
pvr::utils::Bytes chunk_bytes(const WavChunk& chunk);

/// "RIFF", the length (what follows it when not given), the form, then the
/// chunks in order.
pvr::utils::Bytes riff_file(const std::vector<WavChunk>& chunks, std::optional<std::uint32_t> riff_length = {},
                            std::string_view form = "WAVE");

/// Little-endian 16-bit samples.
pvr::utils::Bytes pcm16(std::span<const std::int16_t> samples);

/// A plain PCM file: "fmt " then "data" holding the bytes.
pvr::utils::Bytes wav_file(const PcmFormat& format, pvr::utils::ByteView data);
/// A 16-bit file of interleaved samples.
pvr::utils::Bytes wav16(std::uint32_t rate, std::uint16_t channels, std::span<const std::int16_t> samples);

}  // namespace pvr::standin
