/// @file bytes.cpp Little-endian cursors over byte spans.
#include "utils/bytes.h"

#include <cstring>

namespace pvr::utils {

namespace {

// Converts between integers and bytes with the lowest byte first, by shifts, so the result doesn't
// depend on the machine's byte order. Checked loads give none when the bytes run out, and the
// reader builds on them with a position that moves only on success. The writer appends to its own
// buffer and can later overwrite values already in it. Views returned here borrow the bytes and
// must not outlive them.
template <typename T>
std::optional<T> load_le(ByteView bytes, std::size_t offset) {
  // Subtracting after the first test avoids a sum that could wrap. With 6 bytes and offset 4, a
  // 32-bit load finds 2 left, fewer than 4, and gives none.
  if (offset > bytes.size() || bytes.size() - offset < sizeof(T)) return std::nullopt;
  // Bits are gathered unsigned and turned to T at the end, so FE FF read as a signed 16-bit value
  // becomes 0xFFFE and then -2.
  std::make_unsigned_t<T> value = 0;
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    value |= static_cast<std::make_unsigned_t<T>>(
        static_cast<std::make_unsigned_t<T>>(std::to_integer<std::uint8_t>(bytes[offset + i])) << (8 * i));
  }
  return static_cast<T>(value);
}

template <typename T>
void append_le(Bytes& bytes, T value) {
  // The lowest byte goes first: the 16-bit value 0x1234 is appended as 34 12.
  for (std::size_t i = 0; i < sizeof(T); ++i) {
    bytes.push_back(static_cast<std::byte>((value >> (8 * i)) & 0xFF));
  }
}

}  // namespace

ByteView bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::byte*>(text.data()), text.size()};
}

std::string_view text_of(ByteView bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes make_bytes(std::initializer_list<std::uint8_t> values) {
  Bytes bytes;
  bytes.reserve(values.size());
  for (auto value : values) bytes.push_back(static_cast<std::byte>(value));
  return bytes;
}

std::optional<std::uint8_t> load_u8(ByteView bytes, std::size_t offset) { return load_le<std::uint8_t>(bytes, offset); }
std::optional<std::uint16_t> load_u16(ByteView bytes, std::size_t offset) { return load_le<std::uint16_t>(bytes, offset); }
std::optional<std::uint32_t> load_u32(ByteView bytes, std::size_t offset) { return load_le<std::uint32_t>(bytes, offset); }
std::optional<std::int16_t> load_i16(ByteView bytes, std::size_t offset) { return load_le<std::int16_t>(bytes, offset); }
std::optional<std::int32_t> load_i32(ByteView bytes, std::size_t offset) { return load_le<std::int32_t>(bytes, offset); }
std::optional<std::uint64_t> load_u64(ByteView bytes, std::size_t offset) { return load_le<std::uint64_t>(bytes, offset); }

// A count of 0 at the very end gives an empty view, not none; an offset past the end gives none
// even for 0 bytes.
std::optional<ByteView> sub_view(ByteView bytes, std::size_t offset, std::size_t count) {
  if (offset > bytes.size() || bytes.size() - offset < count) return std::nullopt;
  return bytes.subspan(offset, count);
}

// Unlike load_u16, this doesn't report a short span: the caller must already know that two bytes
// lie at the offset, since dereferencing an empty optional is undefined. The same holds for
// get_u32 with four.
std::uint16_t get_u16(ByteView bytes, std::size_t offset) { return *load_u16(bytes, offset); }
std::uint32_t get_u32(ByteView bytes, std::size_t offset) { return *load_u32(bytes, offset); }

// The position just past the last byte is allowed, and a refused seek leaves the position where it
// was.
bool ByteReader::seek(std::size_t position) {
  if (position > bytes_.size()) return false;
  position_ = position;
  return true;
}

bool ByteReader::skip(std::size_t count) {
  // Comparing with what remains, not adding to the position first, keeps a huge count from
  // wrapping round.
  if (count > remaining()) return false;
  position_ += count;
  return true;
}

namespace {
// A failed read consumes nothing: with 3 bytes left a 32-bit read gives none, and a 16-bit read
// can still follow.
template <typename T>
std::optional<T> read_le(ByteView bytes, std::size_t& position) {
  auto value = load_le<T>(bytes, position);
  if (value) position += sizeof(T);
  return value;
}
}  // namespace

std::optional<std::uint8_t> ByteReader::u8() { return read_le<std::uint8_t>(bytes_, position_); }
std::optional<std::uint16_t> ByteReader::u16() { return read_le<std::uint16_t>(bytes_, position_); }
std::optional<std::uint32_t> ByteReader::u32() { return read_le<std::uint32_t>(bytes_, position_); }
std::optional<std::uint64_t> ByteReader::u64() { return read_le<std::uint64_t>(bytes_, position_); }
std::optional<std::int8_t> ByteReader::i8() { return read_le<std::int8_t>(bytes_, position_); }
std::optional<std::int16_t> ByteReader::i16() { return read_le<std::int16_t>(bytes_, position_); }
std::optional<std::int32_t> ByteReader::i32() { return read_le<std::int32_t>(bytes_, position_); }

std::optional<ByteView> ByteReader::bytes(std::size_t count) {
  auto view = sub_view(bytes_, position_, count);
  if (view) position_ += count;
  return view;
}

// Each append returns the writer itself, so that calls can be chained in the order of the layout.
ByteWriter& ByteWriter::u8(std::uint8_t value) { append_le(bytes_, value); return *this; }
ByteWriter& ByteWriter::u16(std::uint16_t value) { append_le(bytes_, value); return *this; }
ByteWriter& ByteWriter::u32(std::uint32_t value) { append_le(bytes_, value); return *this; }
ByteWriter& ByteWriter::u64(std::uint64_t value) { append_le(bytes_, value); return *this; }

// The values must not be a view of this writer's own buffer, as a vector can't insert a range of
// itself.
ByteWriter& ByteWriter::bytes(ByteView values) {
  bytes_.insert(bytes_.end(), values.begin(), values.end());
  return *this;
}

// Writes exactly width bytes. With width 4, "ABCDE" is cut to "ABCD" with no closing zero, and
// "AB" is followed by two zeros. The kept part is never longer than width, so the subtraction
// can't go below zero.
ByteWriter& ByteWriter::fixed_text(std::string_view text, std::size_t width) {
  const auto kept = text.substr(0, width);
  bytes(bytes_of(kept));
  return zeros(width - kept.size());
}

ByteWriter& ByteWriter::zeros(std::size_t count) {
  bytes_.insert(bytes_.end(), count, std::byte{0});
  return *this;
}

// Overwrites four bytes already written, without growing the buffer, which suits a length known
// only after what follows it.
void ByteWriter::patch_u32(std::size_t offset, std::uint32_t value) { store_u32(bytes_, offset, value); }
void ByteWriter::patch_u16(std::size_t offset, std::uint16_t value) { store_u16(bytes_, offset, value); }

// There is no bounds check: offset and offset + 1 must both lie inside the span.
void store_u16(std::span<std::byte> bytes, std::size_t offset, std::uint16_t value) {
  bytes[offset] = static_cast<std::byte>(value & 0xFF);
  bytes[offset + 1] = static_cast<std::byte>(value >> 8);
}

// The four bytes from offset must exist; 0x11223344 is stored as 44 33 22 11.
void store_u32(std::span<std::byte> bytes, std::size_t offset, std::uint32_t value) {
  for (std::size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<std::byte>((value >> (8 * i)) & 0xFF);
}

}  // namespace pvr::utils
