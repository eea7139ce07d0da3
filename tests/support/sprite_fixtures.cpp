/// @file sprite_fixtures.cpp Small sprites and archives for tests.
#include "support/sprite_fixtures.h"

#include <stdexcept>

namespace pvr::test {

SprFixture frames_sprite(std::uint16_t count, std::int16_t width, std::int16_t height, std::uint16_t animation_flags,
                         std::uint16_t cell_width, std::uint16_t cell_height) {
  SprFixture fixture;
  for (std::uint16_t v = 0; v < std::max<std::uint16_t>(count, 1); ++v) {
    fixture.colours.push_back({static_cast<std::uint8_t>(v + 1), 10, 20});
  }
  fixture.animation_flags = animation_flags;
  fixture.width = cell_width != 0 ? cell_width : static_cast<std::uint16_t>(width);
  fixture.height = cell_height != 0 ? cell_height : static_cast<std::uint16_t>(height);
  const auto size = static_cast<std::uint32_t>(width * height);
  for (std::uint16_t k = 0; k < count; ++k) {
    fixture.frames.push_back({k * size, 0, 0, width, height});
    for (std::uint32_t i = 0; i < size; ++i) fixture.pixel_data.push_back(static_cast<std::byte>(k + 1));
  }
  // The reader takes pixel data in whole 4-byte units.
  while (fixture.pixel_data.empty() || fixture.pixel_data.size() % 4 != 0) fixture.pixel_data.push_back(std::byte{0});
  return fixture;
}

assets::DirArchive archive_of(const std::vector<DirFile>& files) {
  // The writer's archives always read back; one that doesn't is a fault of
  // the fixture, and no test should go on with it.
  auto archive = assets::read_dir_archive(write_dir_archive(files));
  if (!archive) throw std::logic_error("a written DIR archive doesn't read back");
  return std::move(*archive);
}

}  // namespace pvr::test
