/// @file saved_map_writer.cpp Saved land files, run packing and custom maps for tests.
#include "support/saved_map_writer.h"

#include <algorithm>

namespace pvr::test {
namespace {

// Builds land and custom map files in memory. The put helpers append to the array, numbers low
// byte first, so the order of the calls is the layout of the file. write_saved_land leaves zeros
// for two lengths and fills them in last, and it takes packed pixels from pack_runs.
void put_u8(utils::Bytes& out, std::uint8_t v) { out.push_back(std::byte{v}); }
void put_u16(utils::Bytes& out, std::uint16_t v) {
  put_u8(out, static_cast<std::uint8_t>(v));
  put_u8(out, static_cast<std::uint8_t>(v >> 8));
}
void put_u32(utils::Bytes& out, std::uint32_t v) {
  put_u16(out, static_cast<std::uint16_t>(v));
  put_u16(out, static_cast<std::uint16_t>(v >> 16));
}
void put_text(utils::Bytes& out, const char* text) {
  for (; *text != 0; ++text) put_u8(out, static_cast<std::uint8_t>(*text));
}

}  // namespace

utils::Bytes write_saved_land(const SavedLandFixture& f) {
  utils::Bytes out;
  put_text(out, "LND");
  put_u8(out, f.packed_magic ? 0x1B : 0x1A);
  put_u32(out, 0);  // the file length; the map editor doesn't read it
  put_u32(out, f.width);
  put_u32(out, f.height);
  put_u32(out, 0);  // cavern
  // The older layout has the spawn count here, at offset 20; otherwise the count is at 28 and the
  // records start at 32.
  put_u32(out, f.older_layout ? f.spawn_count : f.word_20);
  put_u32(out, 0);
  if (!f.older_layout) put_u32(out, f.spawn_count);
  for (std::uint32_t i = 0; i < f.spawn_count; ++i) {
    put_u32(out, 100 + i);
    put_u32(out, 200 + i);
  }
  const std::size_t picture = out.size();
  put_text(out, "IMG");
  put_u8(out, 0x1A);
  put_u32(out, 0);  // the picture's size, patched below
  if (f.older_layout) put_u8(out, 0);
  put_u16(out, static_cast<std::uint16_t>(f.format | (f.packed_magic ? 0x4000 : 0)));
  put_u16(out, static_cast<std::uint16_t>(f.colours.size()));
  for (const auto& c : f.colours) {
    put_u8(out, c.red);
    put_u8(out, c.green);
    put_u8(out, c.blue);
  }
  put_u16(out, f.picture_width.value_or(static_cast<std::uint16_t>(f.width)));
  put_u16(out, f.picture_height.value_or(static_cast<std::uint16_t>(f.height)));
  // The padding counts from the start of the file, not of the picture, so run data begins at a
  // file offset divisible by four.
  if (f.packed_magic) {
    while (out.size() % 4 != 0) put_u8(out, 0);
    const auto packed = pack_runs(f.pixels);
    out.insert(out.end(), packed.begin(), packed.end());
  } else {
    for (const std::uint8_t v : f.pixels) put_u8(out, v);
  }
  utils::store_u32(out, picture + 4, static_cast<std::uint32_t>(out.size() - picture));
  utils::store_u32(out, 4, static_cast<std::uint32_t>(out.size()));
  return out;
}

// Six bytes of 7 become 1 7, then 255 0 1 5, then 255 0 0: the first stays a literal because a
// repeat is matched against the value before it.
utils::Bytes pack_runs(const std::vector<std::uint8_t>& values) {
  utils::Bytes out;
  std::vector<std::uint8_t> literal;
  const auto flush = [&] {
    if (literal.empty()) return;
    put_u8(out, static_cast<std::uint8_t>(literal.size()));
    for (const std::uint8_t v : literal) put_u8(out, v);
    literal.clear();
  };
  std::size_t i = 0;
  while (i < values.size()) {
    std::size_t repeat = 0;
    while (i > 0 && i + repeat < values.size() && repeat < 255 && values[i + repeat] == values[i - 1]) ++repeat;
    if (repeat >= 4) {
      flush();
      put_u8(out, 255);
      put_u8(out, 0);
      put_u8(out, 1);
      put_u8(out, static_cast<std::uint8_t>(repeat));
      i += repeat;
      continue;
    }
    literal.push_back(values[i++]);
    // A first byte of 255 opens a back reference or the end mark, so no literal run may be that
    // long.
    if (literal.size() == 254) flush();
  }
  flush();
  put_u8(out, 255);
  put_u8(out, 0);
  put_u8(out, 0);
  return out;
}

utils::Bytes write_cus(utils::ByteView level, const std::vector<assets::Rgb>& colours,
                       const std::vector<std::uint8_t>& pixels) {
  utils::Bytes out(level.begin(), level.end());
  // Cuts or zero-fills the level bytes so that the colours start at offset 40.
  out.resize(40);
  for (std::size_t k = 0; k < 64; ++k) {
    const assets::Rgb c = k < colours.size() ? colours[k] : assets::Rgb{};
    put_u8(out, c.blue);
    put_u8(out, c.green);
    put_u8(out, c.red);
    put_u8(out, 0);
  }
  for (const std::uint8_t v : pixels) put_u8(out, v);
  // Missing pixels become zeros and extra ones are cut, giving 1336616 bytes.
  out.resize(40 + 256 + std::size_t{1920} * 696);
  return out;
}

}  // namespace pvr::test
