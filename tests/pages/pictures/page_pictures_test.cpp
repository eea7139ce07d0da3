/// @file page_pictures_test.cpp Each menu page drawn headless by the CPU
/// render interface with the stand-in models, at 1280 x 720 with the
/// interface scale 1 and at 1920 x 1080 with the scale 1.5, matches its
/// picture. The kept pictures are the frames shrunk to 320 x 180 by
/// averaging, compared exactly. PVR_UPDATE_GOLDEN=1 writes them anew
/// (`PVR_UPDATE_GOLDEN=1 ctest --test-dir build/test -R pages_pictures`);
/// PVR_PAGE_PICTURES=DIR also writes the whole frames there, to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pages/support/page_kit.h"
#include "rml/support/cpu_render.h"

namespace pvr::test {
namespace {

constexpr int kShrunkWidth = 320;
constexpr int kShrunkHeight = 180;

std::filesystem::path golden_folder() { return base_folder() / "tests" / "pages" / "goldens"; }

struct Shot {
  PageDocument document;
  float scale;
};

std::vector<Shot> shots() {
  std::vector<Shot> all;
  for (const auto& document : page_documents()) {
    if (!document.page) continue;
    for (float scale : {1.0f, 1.5f}) all.push_back({document, scale});
  }
  return all;
}

std::string stem(const Shot& shot) {
  const auto file = std::filesystem::path(shot.document.file).stem().string();
  return file + (shot.scale == 1.0f ? "-1x" : "-1.5x");
}

void PrintTo(const Shot& shot, std::ostream* out) { *out << shot.document.file << " at " << shot.scale; }

class PagePictures : public ::testing::TestWithParam<Shot> {};

TEST_P(PagePictures, MatchTheirPicture) {
  const Shot& shot = GetParam();
  const sdl::PixelSize size{static_cast<int>(1280 * shot.scale), static_cast<int>(720 * shot.scale)};
  PageKit kit(size, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  kit.ui().set_scale({shot.scale, true});
  ASSERT_TRUE(kit.load(shot.document).has_value());
  // The menu's sky lies under the pages; a plain dusk blue stands for it.
  kit.headless().cpu()->clear({22, 34, 66, 255});
  kit.headless().frame();
  const RgbaPicture frame = kit.headless().cpu()->frame();
  const RgbaPicture actual = shrink_picture(frame, kShrunkWidth, kShrunkHeight);
  const std::string file = stem(shot) + ".png";
  if (const char* folder = std::getenv("PVR_PAGE_PICTURES"); folder != nullptr && *folder != '\0') {
    write_png((std::filesystem::path(folder) / file).string(), frame);
  }
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(golden_folder());
    ASSERT_TRUE(write_png((golden_folder() / file).string(), actual));
    return;
  }
  const auto expected = read_png(golden_folder() / file);
  ASSERT_TRUE(expected.has_value()) << "no picture " << (golden_folder() / file);
  ASSERT_EQ(expected->width, actual.width);
  ASSERT_EQ(expected->height, actual.height);
  if (expected->pixels != actual.pixels) {
    write_png(file, frame);
    std::size_t off = 0;
    for (std::size_t i = 0; i < actual.pixels.size(); ++i) off += actual.pixels[i] != expected->pixels[i];
    FAIL() << file << ": " << off << " channels differ; the page drawn is " << std::filesystem::absolute(file);
  }
}

INSTANTIATE_TEST_SUITE_P(Pages, PagePictures, ::testing::ValuesIn(shots()), [](const auto& info) {
  std::string name = stem(info.param);
  for (char& c : name) {
    if (c == '-' || c == '.') c = '_';
  }
  return name;
});

}  // namespace
}  // namespace pvr::test
