/// @file wagame_container.cpp Splitting and joining `.WAgame` files.
#include "protocol/wagame_container.h"

namespace pvr::protocol::wagame {

using pvr::utils::ByteReader;
using pvr::utils::Bytes;
using pvr::utils::ByteView;

// On a refusal the cursor isn't put back: once the length has been read, it stands just after
// those 4 bytes.
std::expected<ByteView, BlockError> read_wagame_block(ByteReader& cursor) {
  const auto length = cursor.u32();
  if (!length) return std::unexpected(BlockError::cut_short);
  // The room test comes first, so a length of 0 is never "cut short".
  if (cursor.remaining() < *length) return std::unexpected(BlockError::cut_short);
  // At the very end of a file, a length of 0 passes the room test (0 < 0 is false) and is reported
  // as empty.
  if (*length == 0) return std::unexpected(BlockError::empty);
  // Dereferenced untested because the room was checked above.
  return *cursor.bytes(*length);
}

std::expected<WagameContainer, ContainerError> read_wagame_container(ByteView file) {
  // The 4 bytes cover the magic and the version, so the skip and the u16 read below have their
  // bytes.
  if (file.size() < 4 || file[0] != std::byte{0x57} || file[1] != std::byte{0x41}) {
    return std::unexpected(ContainerError::not_wagame);
  }
  // Tested after the magic, so an oversized file of another type is reported as not_wagame.
  if (file.size() > kRecordingFileCap) return std::unexpected(ContainerError::too_large);
  ByteReader cursor(file);
  cursor.skip(2);
  const std::uint16_t version = *cursor.u16();
  // The 16-bit wrap lets one comparison refuse both ends: 0 becomes 65,535, 20 becomes 19 and
  // passes, 21 becomes 20 and fails.
  if (static_cast<std::uint16_t>(version - 1) > 19) return std::unexpected(ContainerError::bad_version);

  const auto map = read_wagame_block(cursor);
  if (!map) {
    return std::unexpected(map.error() == BlockError::empty ? ContainerError::map_empty
                                                            : ContainerError::map_cut_short);
  }
  // Version 1 is told apart only after its map block has read.
  if (version == 1) return std::unexpected(ContainerError::version_one);
  const auto header = read_wagame_block(cursor);
  if (!header) {
    return std::unexpected(header.error() == BlockError::empty ? ContainerError::header_empty
                                                               : ContainerError::header_cut_short);
  }
  const ByteView body = cursor.rest();
  WagameContainer result;
  result.file_version = version;
  // The blocks are still views into the file here; copying them lets the result outlive the
  // caller's span.
  result.map_block.assign(map->begin(), map->end());
  result.header_block.assign(header->begin(), header->end());
  result.body.assign(body.begin(), body.end());
  return result;
}

Bytes write_wagame_container(const WagameContainer& container) {
  Bytes start;
  // The 12 extra bytes are the magic (2), the version (2) and two block lengths (4 each).
  start.reserve(container.map_block.size() + container.header_block.size() + container.body.size() + 12);
  pvr::utils::ByteWriter out(std::move(start));
  out.u8(0x57).u8(0x41).u16(container.file_version);
  // The length is narrowed to 32 bits, hence the caller's size limit. An empty block would be
  // written, but read_wagame_container refuses it.
  out.u32(static_cast<std::uint32_t>(container.map_block.size())).bytes(container.map_block);
  out.u32(static_cast<std::uint32_t>(container.header_block.size())).bytes(container.header_block);
  out.bytes(container.body);
  return out.take();
}

// Several faults share a number, so it can't be turned back into a ContainerError.
int container_error_code(ContainerError error) {
  switch (error) {
    case ContainerError::bad_version: return -3;
    case ContainerError::map_empty:
    case ContainerError::header_empty: return -1;
    case ContainerError::version_one: return -9;
    case ContainerError::not_wagame:
    case ContainerError::map_cut_short:
    case ContainerError::header_cut_short:
    case ContainerError::too_large: return -2;
  }
  return -2;
}

}  // namespace pvr::protocol::wagame
