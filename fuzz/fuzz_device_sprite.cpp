/// @file fuzz_device_sprite.cpp Fuzz target: sprites read in their device
/// form, and their frames chosen by time from a sprite set.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "assets/pictures/device_sprite.h"
#include "renderer/sprites/sprite_set.h"
#include "support/fuzz_seeds.h"
#include "support/spr_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pvr::assets::Palette bank(1, 110);
  auto sprite = pvr::assets::read_device_sprite(std::span(reinterpret_cast<const std::byte*>(data), size), bank);
  if (!sprite) return 0;
  pvr::renderer::SpriteSet set;
  // The set shares ownership of the sprite, which has been moved from here on. A sprite the set
  // refuses ends the run, as there are no frames to ask for.
  if (!set.store(1, std::make_shared<const pvr::assets::DeviceSprite>(std::move(*sprite)))) return 0;
  std::size_t total = 0;
  // Negative times, both sides of the 16-bit limit and the two ends of the 32-bit range.
  for (const std::int32_t t : {-5, 0, 0x3FFF, 0x8000, 0xFFFF, 0x10000, 70'000, INT32_MIN, INT32_MAX}) {
    if (const auto frame = set.device_frame(1, t)) {
      const auto& p = frame->picture;
      // Reads the last pixel, index 15 for a 4 by 4 frame, so that a buffer shorter than its
      // stated size shows up under a sanitizer. An empty frame is skipped, since its index would
      // be -1.
      if (p.width > 0 && p.height > 0) total += p.bytes[static_cast<std::size_t>(p.width * p.height - 1)];
    }
  }
  return total == 0xFFFFFFFF ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::SprFixture plain;
  plain.colours = {{1, 1, 1}, {0, 0, 0}, {3, 3, 3}};
  plain.animation_flags = 2;
  plain.width = 4;
  plain.height = 4;
  // Besides a plain frame, one has negative coordinates and one has four equal ones, so mutation
  // starts from edge cases too.
  plain.frames = {{0, 0, 0, 2, 2}, {4, -1, -1, 1, 1}, {8, 3, 3, 3, 3}};
  plain.pixel_data = pvr::utils::make_bytes({1, 2, 3, 0, 3, 2, 1, 9});
  pvr::test::add_seed(seeds, pvr::test::write_spr(plain));
}
