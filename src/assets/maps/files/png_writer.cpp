/// @file png_writer.cpp Chunk framing, row compression and IDAT splitting of
/// PNG map pictures.
#include "assets/maps/files/png_writer.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace pvr::assets {

namespace {

void put_be32(utils::Bytes& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<std::byte>((value >> shift) & 0xFF));
}

// Pairs with the hook given to deflate_map_rows, whose memory comes from malloc and so must go
// back through std::free; it is installed only together with that hook.
void zlib_free(voidpf, voidpf address) { std::free(address); }

// The output buffer's first size, and the least it grows by: it grows by
// half its size as the stream needs, so that a picture that compresses well
// never holds the room of its worst case.
constexpr std::size_t kFirstOutput = 64 * 1024;

// Runs deflate until the input is used up (Z_NO_FLUSH) or the stream is
// finished (Z_FINISH), handing it the output buffer in pieces zlib's 32-bit
// counters can take and growing the buffer when it is full. False on any
// failure.
bool run_deflate(z_stream& stream, utils::Bytes& out, int flush) {
  for (;;) {
    // A fresh stream has no output space, so the first call also comes through here. The buffer is
    // resized only at this point, and next_out is then worked out again from total_out, because a
    // resize may move the bytes. From 64 KiB it grows to 128, 192 and then 288 KiB.
    if (stream.avail_out == 0) {
      if (out.size() == stream.total_out) out.resize(out.size() + std::max(kFirstOutput, out.size() / 2));
      const std::size_t room = out.size() - stream.total_out;
      stream.next_out = reinterpret_cast<Bytef*>(out.data()) + stream.total_out;
      stream.avail_out = static_cast<uInt>(std::min<std::size_t>(room, UINT_MAX));
    }
    const int result = deflate(&stream, flush);
    if (flush == Z_FINISH) {
      if (result == Z_STREAM_END) return true;
      // Z_OK while finishing means that the output filled up before the end of the stream, so the
      // loop goes round for more room.
      if (result != Z_OK) return false;
    } else {
      if (result != Z_OK) return false;
      if (stream.avail_in == 0) return true;
    }
    if (stream.avail_out != 0) return false;  // no progress although there was room
  }
}

}  // namespace

// The data must not lie inside out, since the inserts may move its storage, and its size must fit
// the 32-bit length field. The type array's fifth byte is the terminating null, which is left out.
void append_png_chunk(utils::Bytes& out, const char (&type)[5], utils::ByteView data) {
  put_be32(out, static_cast<std::uint32_t>(data.size()));
  const auto type_bytes = utils::bytes_of(std::string_view(type, 4));
  out.insert(out.end(), type_bytes.begin(), type_bytes.end());
  out.insert(out.end(), data.begin(), data.end());
  put_be32(out, png_crc(png_crc(0, type_bytes), data));
}

// 40,000 bytes give chunks of 15,360, 15,360 and 9,280 bytes; an empty stream appends no chunk.
void append_idat_chunks(utils::Bytes& out, utils::ByteView stream) {
  for (std::size_t at = 0; at < stream.size(); at += kIdatChunkSize) {
    append_png_chunk(out, "IDAT", stream.subspan(at, std::min(kIdatChunkSize, stream.size() - at)));
  }
}

// Expects pixels to hold width * height bytes and doesn't check it; write_png_map does so
// beforehand through fits_writer.
std::optional<utils::Bytes> deflate_map_rows(const PngPicture& picture, PngAllocHook alloc) {
  const std::size_t row_bytes = std::size_t{picture.width} + 1;
  // A whole row is handed to zlib at once, so its length must fit the 32-bit avail_in.
  if (row_bytes > UINT_MAX) return std::nullopt;
  z_stream stream{};
  if (alloc != nullptr) {
    stream.zalloc = alloc;
    stream.zfree = zlib_free;
  }
  if (deflateInit2_(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY, ZLIB_VERSION,
                    static_cast<int>(sizeof(z_stream))) != Z_OK) {
    return std::nullopt;
  }
  const uLong bound = deflateBound(&stream, static_cast<uLong>(row_bytes * picture.height));
  utils::Bytes out(std::min<std::size_t>(kFirstOutput, bound));
  // Byte 0 stays 0 as the row's filter type; the copies below write from byte 1 on.
  std::vector<Bytef> row(row_bytes, 0);
  bool ok = true;
  for (std::uint32_t y = 0; y < picture.height && ok; ++y) {
    // With width 0 the pixel vector may have a null data pointer, which memcpy must not get even
    // for zero bytes.
    if (picture.width > 0) {
      std::memcpy(row.data() + 1, picture.pixels.data() + std::size_t{y} * picture.width, picture.width);
    }
    // deflate moves next_in forward, so it is set back for each row. The one row buffer can be
    // reused because run_deflate succeeds only once all its input is taken.
    stream.next_in = row.data();
    stream.avail_in = static_cast<uInt>(row_bytes);
    ok = run_deflate(stream, out, Z_NO_FLUSH);
  }
  ok = ok && run_deflate(stream, out, Z_FINISH);
  out.resize(stream.total_out);
  // deflateEnd stands first so that it runs after a failure too; with the operands swapped, the
  // stream's memory would leak.
  if (deflateEnd(&stream) != Z_OK || !ok) return std::nullopt;
  return out;
}

namespace {

// The product is taken in 64 bits so that it can't wrap. The colour limit keeps halves_around
// inside the 256 palette entries.
bool fits_writer(const PngPicture& picture) {
  return picture.pixels.size() == std::uint64_t{picture.width} * picture.height && picture.colour_count <= 256;
}

PngHalves halves_around(const PngPicture& picture, utils::ByteView stream) {
  PngHalves halves;
  halves.head.assign(reinterpret_cast<const std::byte*>(kPngSignature.data()),
                     reinterpret_cast<const std::byte*>(kPngSignature.data()) + kPngSignature.size());
  utils::Bytes header;
  put_be32(header, picture.width);
  put_be32(header, picture.height);
  // Bit depth 8, colour type 3 (palette), then deflate compression, the standard filter method and
  // no interlacing.
  for (std::uint8_t v : {8, 3, 0, 0, 0}) header.push_back(static_cast<std::byte>(v));
  append_png_chunk(halves.head, "IHDR", header);

  utils::Bytes colours;
  utils::Bytes alphas;
  for (std::size_t i = 0; i < picture.colour_count; ++i) {
    const auto& c = picture.palette[i];
    colours.insert(colours.end(), {std::byte{c.red}, std::byte{c.green}, std::byte{c.blue}});
    alphas.push_back(std::byte{static_cast<std::uint8_t>(i == 0 ? 0 : 255)});
  }
  // Chunk framing: 12 bytes a chunk.
  const std::size_t idat_count = (stream.size() + kIdatChunkSize - 1) / kIdatChunkSize;
  // The 3 further chunks are PLTE, tRNS and IEND: a 40,000-byte stream makes 3 IDAT chunks, so 72
  // bytes of framing.
  halves.tail.reserve(colours.size() + alphas.size() + stream.size() + 12 * (idat_count + 3));
  // PNG requires PLTE before tRNS and both before the first IDAT.
  append_png_chunk(halves.tail, "PLTE", colours);
  append_png_chunk(halves.tail, "tRNS", alphas);
  append_idat_chunks(halves.tail, stream);
  append_png_chunk(halves.tail, "IEND", {});
  return halves;
}

std::uint32_t get_be32(utils::ByteView bytes, std::size_t offset) {
  std::uint32_t value = 0;
  for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | std::to_integer<std::uint32_t>(bytes[offset + i]);
  return value;
}

}  // namespace

std::optional<PngHalves> write_png_map(const PngPicture& picture) {
  if (!fits_writer(picture)) return std::nullopt;
  auto stream = deflate_map_rows(picture);
  if (!stream) return std::nullopt;
  return halves_around(picture, *stream);
}

std::optional<PngHalves> cut_png_halves(const PngPicture& picture, utils::ByteView file) {
  if (!fits_writer(picture) || picture.background != 0) return std::nullopt;
  if (file.size() < kPngSignature.size()) return std::nullopt;
  utils::Bytes stream;
  stream.reserve(file.size());
  std::size_t at = kPngSignature.size();
  bool in_idat_run = false;
  bool idat_run_ended = false;
  int transparent_chunks = 0;
  for (;;) {
    // at never passes the file's end, so the subtraction can't wrap. A file that ends before IEND
    // is turned down here.
    if (file.size() - at < 12) return std::nullopt;
    const std::uint32_t length = get_be32(file, at);
    if (length > file.size() - at - 12) return std::nullopt;
    const std::string_view type = utils::text_of(file.subspan(at + 4, 4));
    const utils::ByteView data = file.subspan(at + 8, length);
    if (type == "IEND") break;
    if (type == "IDAT") {
      if (idat_run_ended) return std::nullopt;
      in_idat_run = true;
      stream.insert(stream.end(), data.begin(), data.end());
    } else {
      // in_idat_run is never cleared, so chunks before the first IDAT leave this false and the
      // first other chunk after one sets it; a later IDAT then fails.
      idat_run_ended = in_idat_run;
    }
    if (type == "tRNS") {
      // A second transparent colour would have been made colour 0 in the pixels.
      ++transparent_chunks;
      if (std::ranges::count(data, std::byte{0}) > 1) return std::nullopt;
    }
    at += 12 + std::size_t{length};
  }
  if (!in_idat_run || transparent_chunks > 1) return std::nullopt;
  // Only the compressed rows come from the file; header, palette and alphas are written anew from
  // the picture.
  return halves_around(picture, stream);
}

utils::Bytes join_level_chunk(const LevelInfo& level, const PngHalves& halves) {
  utils::Bytes out;
  const auto chunk = level_chunk_bytes(level);
  out.reserve(halves.head.size() + chunk.size() + 12 + halves.tail.size());
  out.insert(out.end(), halves.head.begin(), halves.head.end());
  append_png_chunk(out, "waLV", chunk);
  out.insert(out.end(), halves.tail.begin(), halves.tail.end());
  return out;
}

}  // namespace pvr::assets
