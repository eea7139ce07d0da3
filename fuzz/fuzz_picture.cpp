/// @file fuzz_picture.cpp Imported pictures of any content: the header probe
/// and decoding through SDL3_image. The first byte picks the file type.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sdl/picture.h"
#include "support/picture_files.h"

namespace {

std::vector<std::uint8_t> with_type(std::uint8_t type, const pvr::utils::Bytes& file) {
  std::vector<std::uint8_t> input{type};
  for (std::byte b : file) input.push_back(std::to_integer<std::uint8_t>(b));
  return input;
}

}  // namespace

// SDL3_image's PCX reader takes a line length from the header as a signed
// 16-bit number and asks calloc for its negative value as a size; calloc
// then fails and SDL reports no memory, which is sound. The sanitizer would
// stop at the request itself, so here a failed allocation returns null as
// it does in the program.
extern "C" const char* __asan_default_options() { return "allocator_may_return_null=1"; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto type = static_cast<pvr::sdl::PictureType>(data[0] % 4);
  const pvr::utils::ByteView file(reinterpret_cast<const std::byte*>(data + 1), size - 1);
  // The probe runs on everything; decoding only where the header promises a
  // small picture, so that a run isn't spent filling huge buffers.
  const auto count = pvr::sdl::picture_pixel_count(file, type);
  if (count && *count <= 4096) (void)pvr::sdl::decode_picture(file, type);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const pvr::assets::RgbPicture rgb{3, 2, {255, 0, 0, 0, 255, 0, 0, 0, 255, 10, 20, 30, 200, 150, 100, 1, 2, 3}};
  seeds.push_back(with_type(0, pvr::test::bmp_file(rgb)));
  seeds.push_back(with_type(0, pvr::test::bmp_file(rgb, true)));
  seeds.push_back(with_type(3, pvr::test::tga_file(3, 2, rgb.pixels, false)));
  pvr::assets::PalettedPicture paletted;
  paletted.width = 5;
  paletted.height = 2;
  paletted.palette[1] = {250, 10, 20};
  paletted.pixels = {1, 1, 1, 1, 200, 0, 200, 1, 0, 0};
  seeds.push_back(with_type(2, pvr::test::pcx_file(paletted)));
  // A JPEG's markers up to its frame header.
  seeds.push_back({1, 0xFF, 0xD8, 0xFF, 0xE0, 0, 6, 'J', 'F', 'I', 'F', 0xFF, 0xC0, 0, 11, 8, 0, 2, 0, 3, 1, 1, 0x11, 0});
}
