/// @file fuzz_display.cpp Fuzz target: arbitrary draw commands run by the
/// display on a small CPU surface, with static, tinted and device sprites,
/// pictures whose bytes end early, a land and a sky.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "renderer/cpu/surface_raster.h"
#include "renderer/display/display.h"
#include "support/fuzz_seeds.h"
#include "utils/bytes.h"

namespace {

using namespace pvr::renderer;

// Builds two solid frames, of colours 5 and 6, in a cell four pixels larger each way. For 6 by 4
// the cell is 10 by 8, the box runs from (2, 2) to (8, 6) and each frame holds 24 bytes.
std::shared_ptr<const StaticSprite> block_sprite(std::int16_t w, std::int16_t h) {
  auto sprite = std::make_shared<StaticSprite>();
  sprite->file.width = static_cast<std::uint16_t>(w + 4);
  sprite->file.height = static_cast<std::uint16_t>(h + 4);
  sprite->file.frame_count = 2;
  sprite->file.animation_flags = 1;
  for (int f = 0; f < 2; ++f) {
    sprite->file.frames.push_back({0, 2, 2, static_cast<std::int16_t>(2 + w), static_cast<std::int16_t>(2 + h)});
    sprite->frames.push_back({static_cast<std::uint32_t>(w), static_cast<std::uint32_t>(h),
                              std::vector<std::uint8_t>(static_cast<std::size_t>(w * h), static_cast<std::uint8_t>(5 + f))});
  }
  return sprite;
}

// Members are initialised in the order declared, so the surface must come before the raster, and
// the raster, sprites and images before the display built from them.
struct World {
  World() : surface(64, 48), raster(surface), display(raster, sprites, images) {
    (void)sprites.store(5, block_sprite(6, 4));
    (void)sprites.store(7, block_sprite(140, 3));  // too wide for the tint's scratch picture
    auto device = std::make_shared<pvr::assets::DeviceSprite>();
    device->frame_count = 3;
    device->cell_width = 8;
    device->cell_height = 8;
    for (std::int16_t f = 0; f < 3; ++f) {
      // The width is f * 2 - f = f, so frame 0 is empty, frame 1 spans x 1 to 2 with 3 bytes and
      // frame 2 spans x 2 to 4 with 6.
      device->frames.push_back({f, 0, static_cast<std::int16_t>(f * 2), 3, std::vector<std::uint8_t>(static_cast<std::size_t>(f * 2 - f) * 3, 9)});
    }
    (void)sprites.store(6, std::shared_ptr<const pvr::assets::DeviceSprite>(device));
    std::vector<std::pair<std::int32_t, OwnedPicture>> pictures;
    pictures.push_back({1, OwnedPicture{64, 300, 64, std::vector<std::uint8_t>(64 * 300, 3)}});
    pictures.push_back({2, OwnedPicture{8, 2'000, 8, std::vector<std::uint8_t>(8 * 1'500, 4)}});
    // Only 55 of the 100 bytes exist, so the sixth row ends after 5 pixels.
    pictures.push_back({3, OwnedPicture{10, 10, 10, std::vector<std::uint8_t>(55, 2)}});
    images = ImageSet(std::move(pictures));
    auto table = std::make_unique<ColourTable>();
    for (std::size_t i = 0; i < table->size(); ++i) (*table)[i] = static_cast<std::uint8_t>(i * 7);
    display.set_blend_tables(*table, *table, 3);
  }
  IndexedSurface surface;
  cpu::SurfaceRaster raster;
  SpriteSet sprites;
  ImageSet images;
  Display display;
};

}  // namespace

// Each record takes 21 bytes, a kind and five 32-bit operands, and a short one at the end stops
// the loop. Kinds 8 to 11 change the display's state for later draws and skip run(). The world is
// built anew for every input, so each run starts from the same state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  World world;
  pvr::utils::ByteReader in(std::span(reinterpret_cast<const std::byte*>(data), size));
  std::vector<std::uint8_t> land(100 * 80, 1);
  while (true) {
    const auto kind = in.u8();
    const auto a = in.i32();
    const auto b = in.i32();
    const auto c = in.i32();
    const auto d = in.i32();
    const auto e = in.u32();
    // These test that a value was read, not that it is nonzero: kind 0 is a fill.
    if (!kind || !a || !b || !c || !d || !e) break;
    const auto u = [](std::int32_t v) { return static_cast<std::uint32_t>(v); };
    DrawCommand command;
    switch (*kind % 12) {
      case 0: command = FillCommand{*a, *b, *c, *d, *e}; break;
      case 1: command = PictureCommand{*a, *b, *e % 5, *c % 20, *d % 20, (*c >> 8) % 20, (*d >> 8) % 20, *e}; break;
      // The upper half of e is kept and the lower half becomes a sprite number from 0 to 8, of
      // which 5, 6 and 7 are stored. The unsigned cast keeps the remainder from going negative: -1
      // gives 3.
      case 2: command = SpriteCommand{*a, *b, (*e & 0xFFFF0000u) | (u(*c) % 9), *d}; break;
      case 3: command = LineCommand{*a, *b, *c, *d, *e}; break;
      case 4: command = OutlinedLineCommand{*a, *b, *c, *d, *e, *e >> 8}; break;
      case 5: command = DotCommand{*a % 100, *b % 100, *e, *e >> 8}; break;
      case 6: command = SkyCommand{*a, *b % 3'000, *e % 4}; break;
      case 7: command = LandCommand{*a, *b, *c, *e}; break;
      case 8:
        (void)world.display.set_landscape(*a % 300, *b % 300);
        continue;
      case 9: {
        const PictureView view{100, 80, 100, land};
        (void)world.display.update_landscape({*a % 400, *b % 400, *c % 400, *d % 400}, view);
        continue;
      }
      case 10:
        world.display.set_origin(*a, *b);
        world.display.set_phase(*c);
        continue;
      default:
        world.display.set_clip(*a, *b, *c, *d);
        continue;
    }
    (void)world.display.run(command);
  }
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::utils::ByteWriter out;
  const auto command = [&](std::uint8_t kind, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                           std::uint32_t e) { out.u8(kind).i32(a).i32(b).i32(c).i32(d).u32(e); };
  // The landscape is sized and then filled before kind 7 draws it.
  command(8, 90, 70, 0, 0, 0);
  command(9, 0, 0, 99, 79, 0);
  command(6, -10, -100, 0, 0, 1);
  command(7, 0, 0, 60, 0, 1);
  command(2, 20 << 16, 20 << 16, 5, 1'000, 0x0040'0000);
  command(2, 20 << 16, 20 << 16, 7, 1'000, 0x0040'0000);
  command(2, 20 << 16, 20 << 16, 6, 30'000, 0x0001'0000);
  // The fourth operand packs two values: 10 << 8 | 10 is 2570, and both 2570 % 20 and 2570 >> 8
  // give 10.
  command(1, 10 << 16, 10 << 16, 0, 10 << 8 | 10, 3);
  command(4, 0, 0, 40 << 16, 30 << 16, 0x0203);
  command(5, 4, 4, 0, 0, 0x0102);
  command(0, 10, 0, 5, 20, 7);
  pvr::test::add_seed(seeds, out.bytes());
}
