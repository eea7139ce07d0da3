/// @file fuzz_land_generator.cpp Fuzz target: the land generator's phases
/// over theme pictures of any size and depth (text.img, grass.img,
/// bridge.img), seeds and options, on small lands so that each run is quick.
///
/// Input: u32 seed, u32 object seed, then one byte each of cavern and
/// shape, logic version (signed), water level (signed), spawns wanted,
/// width code, height code, and a spare byte; then three pictures, each a
/// u32 length and that many bytes of IMG (a length past the input's end
/// means no picture).
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "assets/pictures/img.h"
#include "assets/maps/land_picture.h"
#include "support/fuzz_seeds.h"
#include "support/img_writer.h"
#include "support/land_phases.h"
#include "utils/bytes.h"

namespace {

using namespace pvr;

constexpr std::size_t kHeader = 16;

std::optional<assets::ImgPicture> next_picture(utils::ByteReader& in, assets::Palette& palette) {
  const auto length = in.u32();
  if (!length) return std::nullopt;
  const auto bytes = in.bytes(*length);
  if (!bytes) return std::nullopt;
  // A lower limit than the archives' keeps each run small.
  auto read = assets::read_img(*bytes, palette, true, std::size_t{1} << 20);
  if (!read) return std::nullopt;
  return std::move(read->picture);
}

void append_picture(utils::ByteWriter& out, const utils::Bytes& img) {
  out.u32(static_cast<std::uint32_t>(img.size())).bytes(img);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  if (bytes.size() < kHeader) return 0;
  utils::ByteReader in(bytes);
  test::LandCase c;
  c.seed = *in.i32();
  c.object_seed = *in.i32();
  c.cavern = *in.u8() & 1;
  c.shape = *in.u8() & 3;
  c.logic_version = *in.i8();
  c.water_level = *in.i8();
  c.spawns = *in.u8() % 24;
  c.width = 16 + (*in.u8() % 32) * 4;  // 16 .. 140, 80 included
  c.height = 8 + (*in.u8() % 32) * 4;  // 8 .. 132
  in.skip(1);
  assets::Palette palette(1, 255);
  const auto texture = next_picture(in, palette);
  const auto grass = next_picture(in, palette);
  const auto girder = next_picture(in, palette);
  const auto grown = test::grow_land(c, texture ? &*texture : nullptr, grass ? &*grass : nullptr,
                                     girder ? &*girder : nullptr);
  const auto& g = grown.generator;
  int sum = 0;
  if (grown.places) {
    for (const auto& p : *grown.places) sum += assets::pixel(g.land, p.x, p.y);
  }
  return sum == -1 ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto header = [](std::int32_t seed, std::uint8_t cavern, std::uint8_t shape, std::uint8_t water,
                         std::uint8_t width, std::uint8_t height) {
    utils::ByteWriter out;
    out.i32(seed).i32(seed * 3).u8(cavern).u8(shape).u8(0xFF).u8(water).u8(18);
    out.u8(width).u8(height).u8(0);
    return out;
  };
  // Small files keep the seeds short: a packed 256 x 256 texture of equal
  // rows, a packed grass with its ring colour and a small girder; one
  // seed has a 16 x 16 texture (the generator reads the bytes it lacks as 0).
  const std::vector<assets::Rgb> colours{{200, 100, 50}, {100, 50, 25}, {60, 160, 40}, {230, 230, 120}};
  test::ImgFixture small;
  small.colours = colours;
  small.width = 16;
  small.height = 16;
  for (int i = 0; i < 256; ++i) small.pixel_data.push_back(static_cast<std::byte>(1 + (i / 16 + i) % 2));
  const auto small_texture = test::write_img(small);
  std::vector<std::uint8_t> soil(256 * 256);
  for (std::size_t i = 0; i < soil.size(); ++i) soil[i] = static_cast<std::uint8_t>(1 + (i / 8) % 2);
  const auto texture = test::write_packed_img(256, 256, colours, soil);
  std::vector<std::uint8_t> grass_values(136 * 8, 0);
  for (int c = 0; c < 128; ++c) {
    const int from = c < 64 ? 1 + c % 2 : 4;
    const int to = c < 64 ? 3 + c % 3 : 6 + c % 2;
    for (int y = from; y <= to; ++y) grass_values[y * 136 + c] = 3;
  }
  grass_values[128] = 4;
  const auto grass = test::write_packed_img(136, 8, colours, grass_values);
  test::ImgFixture bar;
  bar.colours = colours;
  bar.width = 12;
  bar.height = 3;
  bar.pixel_data.assign(36, std::byte{2});
  const auto girder = test::write_img(bar);

  // A cavern whose middle band crosses the land, with every picture.
  auto cavern = header(777, 1, 1, 30, 31, 23);
  append_picture(cavern, texture);
  append_picture(cavern, grass);
  append_picture(cavern, girder);
  test::add_seed(seeds, cavern.take());

  // No place on the surface: a hole is carved, with its girder.
  auto carved = header(4242, 1, 3, 0, 31, 31);
  append_picture(carved, texture);
  append_picture(carved, grass);
  append_picture(carved, girder);
  test::add_seed(seeds, carved.take());

  // A 1-bit grass picture where an 8-bit one is expected, and no girder
  // for the hole.
  test::ImgFixture mono;
  mono.format = 0x0001;
  mono.width = 136;
  mono.height = 2;
  for (int i = 0; i < 17 * 2; ++i) mono.pixel_data.push_back(static_cast<std::byte>(i % 5 == 0 ? 0xFF : 0x0F));
  auto odd = header(-5, 1, 3, 0, 30, 31);
  append_picture(odd, small_texture);
  append_picture(odd, test::write_img(mono));
  odd.u32(0xFFFFFFFFu);
  test::add_seed(seeds, odd.take());
}
