/// @file fuzz_land_objects.cpp Fuzz target: a theme's object list from any
/// "index.txt", ".inf" and ".img" bytes, then the objects' placement on a
/// small land when the list passes the builder's check.
///
/// Input: u16 length of the "index.txt" text, the text, u16 length of the
/// ".inf" text every listed name gets, the text, then the ".img" bytes
/// every name gets.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "assets/maps/land_objects.h"
#include "assets/maps/land_picture.h"
#include "support/dir_writer.h"
#include "support/fuzz_seeds.h"
#include "support/land_theme.h"
#include "utils/bytes.h"

namespace {

using namespace pvr;

utils::Bytes next_part(utils::ByteReader& in) {
  const auto length = in.u16();
  if (!length) return {};
  const auto bytes = in.bytes(std::min<std::size_t>(*length, in.remaining()));
  if (!bytes) return {};
  return utils::Bytes(bytes->begin(), bytes->end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const utils::ByteView bytes(reinterpret_cast<const std::byte*>(data), size);
  utils::ByteReader in(bytes);
  const utils::Bytes index = next_part(in);
  const utils::Bytes info = next_part(in);
  const utils::Bytes img(bytes.begin() + static_cast<std::ptrdiff_t>(size - in.remaining()), bytes.end());
  std::vector<test::DirFile> files{{"index.txt", index}};
  for (const std::string& name : assets::parse_object_index(index)) {
    std::string folded;
    for (const char c : name) folded.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c);
    files.push_back({folded + ".inf", info});
    files.push_back({folded + ".img", img});
  }
  (void)assets::parse_object_info(info);
  auto archive = assets::read_dir_archive(test::write_dir_archive(files));
  if (!archive) return 0;
  assets::Palette palette(1, 255);
  const auto objects = assets::load_land_objects(*archive, palette);
  if (!objects || assets::check_land_objects(*objects, 20, 12)) return 0;
  // A land of 160 x 96 pixels, its lower half full, with a gap.
  assets::LandGenerator g = assets::make_land_generator(160, 96, 0, 0);
  for (int y = 48; y < 96; ++y) {
    for (int x = 0; x < 160; ++x) {
      if (x < 64 || x >= 96) assets::put(g.land, x, y, 1);
    }
  }
  assets::count_cells(g, 0, 0, 20, 12);
  g.objects = *objects;
  g.seed = static_cast<std::uint32_t>(size);
  assets::place_objects(g, 8);
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  const auto seed = [&](const std::string& index, const std::string& info, const utils::Bytes& img) {
    utils::ByteWriter out;
    out.u16(static_cast<std::uint16_t>(index.size())).text(index);
    out.u16(static_cast<std::uint16_t>(info.size())).text(info);
    out.bytes(img);
    test::add_seed(seeds, out.take());
  };
  std::vector<std::uint8_t> values(16 * 24, 0);
  for (int y = 0; y < 24; ++y) {
    for (int x = 4; x < 12; ++x) values[y * 16 + x] = 9;
  }
  const utils::Bytes post = test::land_theme_picture(16, 24, values);
  seed("post\r\nbush ! rock", "5 1 0 1 0 3", post);
  seed("hook", "2 0 1 1 1 2", post);
  seed("lean\xE9 x", "7x 1", post);
  seed("wall", "1 0 0 0 0 0", test::land_theme_picture(8, 8, std::vector<std::uint8_t>(64, 3)));
}
