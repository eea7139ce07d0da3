/// @file fuzz_img.cpp Fuzz target: IMG pictures, aligned and not, plain and packed.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "assets/pictures/img.h"
#include "support/fuzz_seeds.h"
#include "support/img_writer.h"
#include "support/lz_writer.h"

// Reads the same bytes once with alignment and once without, each time with a fresh palette so the
// first read can't affect the second. A picture that reads is then sampled through pixel() and
// row(), including coordinates outside it, which both must accept. Bytes that don't read are
// simply passed over.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span bytes(reinterpret_cast<const std::byte*>(data), size);
  int sum = 0;
  for (const bool align : {true, false}) {
    pvr::assets::Palette palette(1, 255);
    // A lower limit than the archives' keeps each run small and fast.
    const auto read = pvr::assets::read_img(bytes, palette, align, std::size_t{1} << 20);
    if (!read) continue;
    const auto& picture = read->picture;
    // A spread of points, the edges and one past them included.
    const int step_y = picture.height / 16 + 1;
    // A width of 100 gives a step of 7, so x runs -1, 6, 13 up to 97.
    const int step_x = picture.width / 16 + 1;
    for (int y = -1; y <= picture.height; y += step_y) {
      for (int x = -1; x <= picture.width; x += step_x) sum += picture.pixel(x, y);
      // The stepped loop can miss the right edge, as 99 and 100 in that example, so both are read
      // here.
      sum += picture.pixel(picture.width - 1, y) + picture.pixel(picture.width, y);
      // The cast turns a y of -1 into row 65535.
      sum += static_cast<int>(picture.row(static_cast<std::uint16_t>(y)).size());
    }
  }
  return sum == -1 ? 1 : 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  pvr::test::ImgFixture plain;
  plain.name = "text";
  plain.colours = {{1, 2, 3}, {4, 5, 6}};
  plain.width = 5;
  plain.height = 3;
  plain.pixel_data = pvr::utils::make_bytes({1, 2, 0, 1, 2, 2, 1, 0, 2, 1, 0, 0, 1, 1, 2});
  pvr::test::add_seed(seeds, pvr::test::write_img(plain));
  pvr::test::ImgFixture mono;
  mono.format = 0x0001;
  mono.width = 9;
  mono.height = 2;
  // Nine 1-bit pixels need two bytes, so two rows take four.
  mono.pixel_data = pvr::utils::make_bytes({0x55, 0x01, 0xAA, 0x00});
  pvr::test::add_seed(seeds, pvr::test::write_img(mono));
  std::vector<std::uint8_t> values;
  for (int i = 0; i < 6 * 5; ++i) values.push_back(static_cast<std::uint8_t>(i % 3));
  pvr::test::add_seed(seeds, pvr::test::write_packed_img(6, 5, {{9, 9, 9}, {8, 8, 8}}, values));
}
