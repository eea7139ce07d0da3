/// @file bytes.h Bounds-checked little-endian reading and writing over byte
/// spans: the one way the program reads and writes the outside game's binary
/// formats and wire messages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace pvr::utils {

using Bytes = std::vector<std::byte>;
using ByteView = std::span<const std::byte>;

/// The bytes of a text, viewed (no copy).
ByteView bytes_of(std::string_view text);
/// The bytes of a view as text, viewed (no copy).
std::string_view text_of(ByteView bytes);
/// A byte array from small numbers, for fixed tables and tests.
Bytes make_bytes(std::initializer_list<std::uint8_t> values);

/// Reads a value at a fixed offset; none when it doesn't lie inside the view.
std::optional<std::uint8_t> load_u8(ByteView bytes, std::size_t offset);
std::optional<std::uint16_t> load_u16(ByteView bytes, std::size_t offset);
std::optional<std::uint32_t> load_u32(ByteView bytes, std::size_t offset);
std::optional<std::int16_t> load_i16(ByteView bytes, std::size_t offset);
std::optional<std::int32_t> load_i32(ByteView bytes, std::size_t offset);
std::optional<std::uint64_t> load_u64(ByteView bytes, std::size_t offset);
/// A sub-view; none when [offset, offset + count) isn't inside the view.
std::optional<ByteView> sub_view(ByteView bytes, std::size_t offset, std::size_t count);

/// Unchecked loads for code that has checked the bounds once for a whole
/// record. The caller guarantees offset + size <= bytes.size().
std::uint16_t get_u16(ByteView bytes, std::size_t offset);
std::uint32_t get_u32(ByteView bytes, std::size_t offset);

/// A cursor over a byte view: each read moves on by the value's size or
/// gives none, leaving the position where it was, when the value doesn't fit.
class ByteReader {
 public:
  explicit ByteReader(ByteView bytes) : bytes_(bytes) {}

  std::size_t position() const { return position_; }
  std::size_t size() const { return bytes_.size(); }
  std::size_t remaining() const { return bytes_.size() - position_; }
  bool at_end() const { return position_ == bytes_.size(); }
  ByteView view() const { return bytes_; }
  /// What is left from the position on.
  ByteView rest() const { return bytes_.subspan(position_); }

  /// Moves to an absolute position; false (and no move) past the end.
  bool seek(std::size_t position);
  /// Moves on by a count; false (and no move) past the end.
  bool skip(std::size_t count);

  std::optional<std::uint8_t> u8();
  std::optional<std::uint16_t> u16();
  std::optional<std::uint32_t> u32();
  std::optional<std::uint64_t> u64();
  std::optional<std::int8_t> i8();
  std::optional<std::int16_t> i16();
  std::optional<std::int32_t> i32();
  /// The next count bytes, viewed.
  std::optional<ByteView> bytes(std::size_t count);

 private:
  ByteView bytes_;
  std::size_t position_ = 0;
};

/// Appends little-endian values to a byte array it owns.
class ByteWriter {
 public:
  ByteWriter() = default;
  explicit ByteWriter(Bytes start) : bytes_(std::move(start)) {}

  std::size_t size() const { return bytes_.size(); }
  const Bytes& bytes() const { return bytes_; }
  Bytes take() { return std::move(bytes_); }

  ByteWriter& u8(std::uint8_t value);
  ByteWriter& u16(std::uint16_t value);
  ByteWriter& u32(std::uint32_t value);
  ByteWriter& u64(std::uint64_t value);
  ByteWriter& i8(std::int8_t value) { return u8(static_cast<std::uint8_t>(value)); }
  ByteWriter& i16(std::int16_t value) { return u16(static_cast<std::uint16_t>(value)); }
  ByteWriter& i32(std::int32_t value) { return u32(static_cast<std::uint32_t>(value)); }
  ByteWriter& bytes(ByteView values);
  ByteWriter& text(std::string_view text) { return bytes(bytes_of(text)); }
  /// A text in a fixed field of width bytes: cut to the width, padded with 0.
  ByteWriter& fixed_text(std::string_view text, std::size_t width);
  ByteWriter& zeros(std::size_t count);

  /// Overwrites an earlier value in place (a length field written last).
  /// The caller guarantees offset + 4 <= size().
  void patch_u32(std::size_t offset, std::uint32_t value);
  void patch_u16(std::size_t offset, std::uint16_t value);

 private:
  Bytes bytes_;
};

/// Stores into an existing array; the caller guarantees the bounds.
void store_u16(std::span<std::byte> bytes, std::size_t offset, std::uint16_t value);
void store_u32(std::span<std::byte> bytes, std::size_t offset, std::uint32_t value);

}  // namespace pvr::utils
