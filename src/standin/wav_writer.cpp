/// @file wav_writer.cpp RIFF WAVE fixtures.
#include "standin/wav_writer.h"

namespace pvr::standin {

using pvr::utils::ByteWriter;
using pvr::utils::Bytes;

// Builds WAVE files from the inside out: wav16 turns samples into bytes, wav_file wraps them in a
// format and a data chunk, and riff_file joins the chunks behind the header. A length, byte rate
// or block align the caller gives is written unchecked in place of the computed one.
Bytes fmt_body(const PcmFormat& format, pvr::utils::ByteView extension) {
  const auto block = static_cast<std::uint16_t>(format.channels * format.bits / 8);
  ByteWriter out;
  out.u16(format.format)
      .u16(format.channels)
      .u32(format.rate)
      .u32(format.byte_rate.value_or(format.rate * block))
      .u16(format.block_align.value_or(block))
      .u16(format.bits)
      .bytes(extension);
  return out.take();
}

Bytes chunk_bytes(const WavChunk& chunk) {
  ByteWriter out;
  out.fixed_text(chunk.id, 4).u32(chunk.length.value_or(static_cast<std::uint32_t>(chunk.body.size())));
  out.bytes(chunk.body);
  // The pad byte keeps the next chunk at an even offset and isn't counted in the chunk's own
  // length.
  if (chunk.pad && chunk.body.size() % 2 == 1) out.u8(0);
  return out.take();
}

Bytes riff_file(const std::vector<WavChunk>& chunks, std::optional<std::uint32_t> riff_length, std::string_view form) {
  ByteWriter body;
  body.fixed_text(form, 4);
  for (const WavChunk& chunk : chunks) body.bytes(chunk_bytes(chunk));
  ByteWriter out;
  // The body already starts with the form, so the computed length includes those 4 bytes and any
  // pad bytes.
  out.text("RIFF").u32(riff_length.value_or(static_cast<std::uint32_t>(body.size()))).bytes(body.bytes());
  return out.take();
}

Bytes pcm16(std::span<const std::int16_t> samples) {
  ByteWriter out;
  for (const std::int16_t s : samples) out.i16(s);
  return out.take();
}

Bytes wav_file(const PcmFormat& format, pvr::utils::ByteView data) {
  return riff_file({{"fmt ", fmt_body(format)}, {"data", Bytes(data.begin(), data.end())}});
}

Bytes wav16(std::uint32_t rate, std::uint16_t channels, std::span<const std::int16_t> samples) {
  return wav_file(PcmFormat(channels, rate), pcm16(samples));
}

}  // namespace pvr::standin
