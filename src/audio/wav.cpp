/// @file wav.cpp The three sets of WAVE rules over one chunk walker.
#include "audio/wav.h"

#include <algorithm>
#include <array>

namespace pvr::audio {

namespace {

using pvr::utils::ByteView;

// Reads RIFF WAVE bytes under three sets of rules and turns the result into 16-bit samples.
// read_wav picks the reader: the bank one walks the chunks itself in a single pass, the other two
// look chunks up with find_chunk. Each reader ends in info_of, whose WavInfo keeps the declared
// data size beside a view of the bytes present, and to_sound uses both. Offsets are 64-bit, so
// adding a 32-bit chunk length to one doesn't wrap.
constexpr std::uint32_t kRiff = fourcc("RIFF");
constexpr std::uint32_t kList = fourcc("LIST");
constexpr std::uint32_t kWave = fourcc("WAVE");
constexpr std::uint32_t kFmt = fourcc("fmt ");
constexpr std::uint32_t kData = fourcc("data");

// The 16 basic bytes and the 2-byte extension size: the size of parse_fmt's buffer and also the
// longest chunk read_bank takes.
constexpr std::size_t kFmtBytes = 18;
constexpr std::uint32_t kMaxDataSize = 0x0FFFFFFF;

// A u32 where it fits; 0 where it doesn't.
std::uint32_t u32_at(ByteView bytes, std::uint64_t offset) {
  // Compared in 64 bits before the cast, which could cut a large offset down to a valid one where
  // size_t has 32 bits.
  if (offset > bytes.size()) return 0;
  return pvr::utils::load_u32(bytes, static_cast<std::size_t>(offset)).value_or(0);
}

// The bytes of a body present in the file: from its start, at most length.
ByteView body_bytes(ByteView bytes, std::uint64_t body, std::uint64_t length) {
  // Also keeps the subtraction below from wrapping.
  if (body >= bytes.size()) return {};
  return bytes.subspan(static_cast<std::size_t>(body),
                       static_cast<std::size_t>(std::min<std::uint64_t>(length, bytes.size() - body)));
}

// The next chunk starts after the body rounded up to an even length.
std::uint64_t next_chunk(std::uint64_t body, std::uint32_t length) { return body + length + (length & 1u); }

// The PCM layouts the bank and front-end rules take.
bool accepted_layout(const WavFormat& f) {
  // The stored block_align has to agree with the other fields: 16-bit stereo needs 16 * 2 / 8 = 4.
  // byte_rate isn't checked.
  return f.format == 1 && (f.channels == 1 || f.channels == 2) && (f.bits == 8 || f.bits == 16) &&
         f.rate >= 100 && f.rate <= 200000 && f.block_align == f.bits * f.channels / 8;
}

WavInfo info_of(ByteView bytes, const WavFormat& fmt, const Chunk& data) {
  return {fmt, data.body, data.length, body_bytes(bytes, data.body, data.length)};
}

// A repeated "fmt " replaces the earlier one, so the last before "data" counts. A short one isn't
// refused for its length: 14 bytes leave bits at 0, which accepted_layout turns down. A data body
// cut by the end of the file is no error here; only its view gets shorter.
std::expected<WavInfo, WavError> read_bank(ByteView bytes) {
  if (bytes.size() < 12) return std::unexpected(WavError::too_short);
  if (u32_at(bytes, 0) != kRiff || u32_at(bytes, 8) != kWave) return std::unexpected(WavError::not_riff_wave);
  // The walk ends where the RIFF header says, worked out in 32 bits as the
  // game's files were written.
  const std::uint64_t end = static_cast<std::uint32_t>(u32_at(bytes, 4) + 8u);
  std::uint64_t position = 12;
  // A RIFF length of 4 gives an end of 12, with no room for chunks; 0xFFFFFFFF wraps to 7 and
  // stops here too.
  if (position >= end) return std::unexpected(WavError::no_data);
  std::optional<WavFormat> fmt;
  while (true) {
    // Each round moves on by at least 8 bytes, so this check ends the loop even when the RIFF
    // length exceeds the file.
    if (position + 8 > bytes.size()) return std::unexpected(WavError::chunk_past_end);
    const std::uint32_t id = u32_at(bytes, position);
    const std::uint32_t length = u32_at(bytes, position + 4);
    const std::uint64_t body = position + 8;
    const std::uint64_t next = next_chunk(body, length);
    // The pad byte counts: a 5-byte body at 44 gives a next of 50, so a RIFF end of 49 is refused.
    if (next > end) return std::unexpected(WavError::chunk_past_riff);
    if (id == kFmt) {
      if (length > kFmtBytes) return std::unexpected(WavError::format_too_long);
      fmt = parse_fmt(body_bytes(bytes, body, length));
    } else if (id == kData) {
      if (!fmt) return std::unexpected(WavError::data_before_fmt);
      if (length < 4 || length > kMaxDataSize) return std::unexpected(WavError::data_size_out_of_range);
      if (!accepted_layout(*fmt)) return std::unexpected(WavError::unsupported_format);
      return info_of(bytes, *fmt, {id, length, body, 0});
    }
    if (next >= end) return std::unexpected(WavError::no_data);
    position = next;
  }
}

// The "fmt " chunk inside a RIFF body, as the front-end and stream rules
// look for it, with the bytes of it present.
struct FoundFmt {
  Chunk chunk;
  // Shorter than chunk.length when the file ends inside the body, which the readers detect by
  // comparing the two.
  ByteView present;
};
std::optional<FoundFmt> find_fmt(ByteView bytes, const Chunk& riff) {
  // The 4 bytes skipped hold the form.
  const auto chunk = find_chunk(bytes, riff.body + 4, riff.body + riff.length, kFmt, std::nullopt);
  if (!chunk) return std::nullopt;
  return FoundFmt{*chunk, body_bytes(bytes, chunk->body, chunk->length)};
}

std::expected<WavInfo, WavError> read_frontend(ByteView bytes) {
  // Steps over other top-level chunks, so the WAVE one needn't come first.
  const auto riff = find_chunk(bytes, 0, bytes.size(), std::nullopt, kWave);
  if (!riff) return std::unexpected(WavError::not_riff_wave);
  const auto found = find_fmt(bytes, *riff);
  if (!found) return std::unexpected(WavError::no_fmt);
  const std::uint32_t length = found->chunk.length;
  const std::size_t present = found->present.size();
  // Both must exceed 1024: 2000 declared with 500 present falls through to format_cut.
  if (length > 1024 && present > 1024) return std::unexpected(WavError::format_too_long);
  if (present != length) return std::unexpected(WavError::format_cut);
  if (length < 16) return std::unexpected(WavError::format_too_short);
  const WavFormat fmt = parse_fmt(found->present);
  if (fmt.format != 1) return std::unexpected(WavError::not_pcm);
  // Starts after "fmt ", so a data chunk ahead of it ends as no_data.
  const auto data =
      find_chunk(bytes, next_chunk(found->chunk.body, length), riff->body + riff->length, kData, std::nullopt);
  if (!data) return std::unexpected(WavError::no_data);
  if (data->length == 0) return std::unexpected(WavError::empty_data);
  if (data->length < 4 || data->length > kMaxDataSize) return std::unexpected(WavError::data_size_out_of_range);
  if (!accepted_layout(fmt)) return std::unexpected(WavError::unsupported_format);
  WavInfo info = info_of(bytes, fmt, *data);
  if (info.data.size() != data->length) return std::unexpected(WavError::data_cut);
  return info;
}

std::expected<WavInfo, WavError> read_stream(ByteView bytes) {
  // With no id or form wanted, this is the chunk at offset 0, whatever it is.
  const auto riff = find_chunk(bytes, 0, bytes.size(), std::nullopt, std::nullopt);
  if (!riff || riff->id != kRiff || riff->form != kWave) return std::unexpected(WavError::not_riff_wave);
  const auto found = find_fmt(bytes, *riff);
  if (!found) return std::unexpected(WavError::no_fmt);
  const std::uint32_t length = found->chunk.length;
  const std::size_t present = found->present.size();
  // Compares with the low 16 bits: 65556 declared keeps 20, so 100 bytes present are too long,
  // while 10 fall through to format_cut.
  if (length > 65535 && present > (length & 0xFFFFu)) return std::unexpected(WavError::format_too_long);
  if (present != length) return std::unexpected(WavError::format_cut);
  const WavFormat fmt = parse_fmt(found->present);
  if (fmt.format != 1) return std::unexpected(WavError::not_pcm);
  // Music files may keep their data before "fmt ": it is searched from the
  // start of the RIFF body.
  const auto data = find_chunk(bytes, riff->body + 4, riff->body + riff->length, kData, std::nullopt);
  if (!data) return std::unexpected(WavError::no_data);
  // Tests the declared length; fewer bytes may be present.
  if (data->length < 256) return std::unexpected(WavError::data_too_short);
  return info_of(bytes, fmt, *data);
}

}  // namespace

std::string_view wav_error_text(WavError error) {
  switch (error) {
    case WavError::too_short: return "fewer than 12 bytes";
    case WavError::not_riff_wave: return "no RIFF chunk of form WAVE";
    case WavError::chunk_past_riff: return "a chunk ends past the RIFF length";
    case WavError::chunk_past_end: return "a chunk header lies past the end of the file";
    case WavError::no_fmt: return "no fmt chunk";
    case WavError::format_too_long: return "the fmt chunk is too long";
    case WavError::format_too_short: return "the fmt chunk has fewer than 16 bytes";
    case WavError::format_cut: return "the fmt chunk is cut short";
    case WavError::data_before_fmt: return "a data chunk comes before the fmt chunk";
    case WavError::no_data: return "no data chunk";
    case WavError::not_pcm: return "not integer PCM";
    case WavError::unsupported_format: return "a PCM layout that isn't supported";
    case WavError::empty_data: return "the data chunk is empty";
    case WavError::data_size_out_of_range: return "the data size is out of range";
    case WavError::data_cut: return "the data chunk is cut short";
    case WavError::data_too_short: return "the data chunk is shorter than 256 bytes";
  }
  return "an unknown WAVE error";
}

std::optional<Chunk> find_chunk(ByteView bytes, std::uint64_t from, std::uint64_t to,
                                std::optional<std::uint32_t> id, std::optional<std::uint32_t> form) {
  // Keeps position within the bytes, which the unsigned subtraction in the loop condition relies
  // on; the check at the loop's end does the same.
  if (from > bytes.size() || from >= to) return std::nullopt;
  std::uint64_t position = from;
  while (bytes.size() - position >= 8) {
    Chunk chunk{u32_at(bytes, position), u32_at(bytes, position + 4), position + 8, 0};
    if (chunk.id == kRiff || chunk.id == kList) {
      if (bytes.size() - chunk.body < 4) return std::nullopt;
      chunk.form = u32_at(bytes, chunk.body);
    }
    // A wanted form takes precedence, and id is then ignored.
    const bool matches = form ? (chunk.id == kRiff && chunk.form == *form) : (!id || chunk.id == *id);
    if (matches) return chunk;
    // Steps over the whole body, so chunks nested in a RIFF or LIST are reached only by a call
    // that starts inside it.
    position = next_chunk(chunk.body, chunk.length);
    if (position > bytes.size() || position >= to) return std::nullopt;
  }
  return std::nullopt;
}

WavFormat parse_fmt(ByteView bytes) {
  // Zeroed first, so the fixed offsets below can be read however short the body is.
  std::array<std::byte, kFmtBytes> buffer{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), buffer.size()), buffer.begin());
  const ByteView b(buffer);
  return {pvr::utils::get_u16(b, 0), pvr::utils::get_u16(b, 2), pvr::utils::get_u32(b, 4),
          pvr::utils::get_u32(b, 8), pvr::utils::get_u16(b, 12), pvr::utils::get_u16(b, 14),
          pvr::utils::get_u16(b, 16)};
}

std::expected<WavInfo, WavError> read_wav(ByteView bytes, WavReading rules) {
  switch (rules) {
    case WavReading::bank: return read_bank(bytes);
    case WavReading::frontend: return read_frontend(bytes);
    case WavReading::stream: return read_stream(bytes);
  }
  return std::unexpected(WavError::not_riff_wave);
}

Sound to_sound(const WavInfo& info) {
  Sound sound;
  sound.rate = info.fmt.rate;
  sound.channels = static_cast<std::uint8_t>(info.fmt.channels & 0xFF);
  const std::uint32_t frame_bytes = std::uint32_t{info.fmt.bits / 8u} * sound.channels;
  // The stream rules let through 0 channels or 0 bits, which would divide by zero. Otherwise a
  // trailing part of a frame is dropped: 1002 bytes of 16-bit stereo make 250 frames.
  sound.frames = frame_bytes == 0 ? 0 : info.data_size / frame_bytes;
  const std::uint64_t most = std::uint64_t{sound.channels} * sound.frames;
  if (info.fmt.bits == 8) {
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(info.data.size(), most));
    sound.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      // Unsigned bytes centred on 128 become signed: 0 gives -32768, 128 gives 0 and 255 gives
      // 32512.
      sound.samples[i] = static_cast<std::int16_t>((std::to_integer<std::int32_t>(info.data[i]) - 128) * 256);
    }
  } else {
    // Halving drops an odd last byte, so each read below has both its bytes.
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(info.data.size() / 2, most));
    sound.samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      sound.samples[i] = static_cast<std::int16_t>(pvr::utils::get_u16(info.data, 2 * i));
    }
  }
  return sound;
}

}  // namespace pvr::audio
