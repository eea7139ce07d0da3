/// @file zlib_bytes.cpp Whole-buffer zlib packing.
#include "support/zlib_bytes.h"

#include <zlib.h>

namespace pvr::test {

// Packs and unpacks whole buffers in one zlib call each; a failure shows as an empty buffer when
// packing and as nullopt when unpacking.
utils::Bytes zlib_pack(utils::ByteView raw) {
  uLongf length = compressBound(raw.size());
  utils::Bytes out(length);
  if (compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(raw.data()),
                raw.size(), 9) != Z_OK) {
    return {};
  }
  out.resize(length);
  return out;
}

std::optional<utils::Bytes> zlib_unpack(utils::ByteView packed, std::size_t size) {
  utils::Bytes out(size);
  uLongf length = size;
  const int result = uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                                reinterpret_cast<const Bytef*>(packed.data()), packed.size());
  // uncompress also gives Z_OK for a stream shorter than size, so the length it wrote back is
  // compared too.
  if (result != Z_OK || length != size) return std::nullopt;
  return out;
}

}  // namespace pvr::test
