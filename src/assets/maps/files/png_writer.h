/// @file png_writer.h Writing map pictures as 8-bit palette PNGs, in two
/// halves that the level chunk is put between.
#pragma once

#include <optional>

#include "assets/maps/files/level_info.h"
#include "assets/maps/files/png_reader.h"
#include "utils/bytes.h"

namespace pvr::assets {

/// A PNG cut where the level chunk goes.
struct PngHalves {
  utils::Bytes head;  ///< the signature and the IHDR chunk
  utils::Bytes tail;  ///< PLTE, tRNS, the IDAT chunks and IEND
};

/// Largest data of one IDAT chunk the writer makes.
inline constexpr std::size_t kIdatChunkSize = 15'360;

/// Encodes width, height, palette, colour_count and pixels of the picture
/// (the other fields are not written). Empty when the pixel vector's length
/// is not width * height, when colour_count is above 256, or when zlib fails
/// (no half-written picture is ever handed out).
std::optional<PngHalves> write_png_map(const PngPicture& picture);

/// The halves write_png_map gives, with the compressed rows taken from the
/// PNG file the picture was read from (read_png_map, without warnings)
/// instead of compressing them again. None when the file's rows may differ
/// from the picture's pixels: a background other than colour 0 was
/// exchanged, more than one colour is transparent, or the file doesn't walk
/// as signature, chunks and IEND with its IDAT chunks in one run.
std::optional<PngHalves> cut_png_halves(const PngPicture& picture, utils::ByteView file);

/// The whole file: head, the "waLV" chunk of the level, tail.
utils::Bytes join_level_chunk(const LevelInfo& level, const PngHalves& halves);

/// Appends one chunk: big-endian length, type, data, CRC-32 of type and data.
void append_png_chunk(utils::Bytes& out, const char (&type)[5], utils::ByteView data);
/// Appends a zlib stream as IDAT chunks of kIdatChunkSize bytes, the last one
/// holding what remains.
void append_idat_chunks(utils::Bytes& out, utils::ByteView stream);

/// zlib's allocation hook (voidpf (*)(voidpf, uInt, uInt)), for tests that
/// make the compressor run out of memory; what it gives is released with
/// std::free.
using PngAllocHook = void* (*)(void* opaque, unsigned items, unsigned size);
/// The deflated rows of the picture (a filter byte 0 before each row), or
/// empty when a zlib call fails. write_png_map uses it with zlib's own
/// allocator (alloc null).
std::optional<utils::Bytes> deflate_map_rows(const PngPicture& picture, PngAllocHook alloc = nullptr);

}  // namespace pvr::assets
