/// @file page_pictures_test.cpp Each menu page drawn headless by the CPU
/// render interface with the stand-in models, at 1280 x 720 with the
/// interface scale 1 and at 1920 x 1080 with the scale 1.5 (and the pages a
/// player meets first also at 640 x 480 and at 1280 x 720 with the scale
/// 1.5), matches its picture. The kept pictures are the frames shrunk to
/// 320 pixels wide by averaging, compared exactly. PVR_UPDATE_GOLDEN=1 writes them anew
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

std::filesystem::path golden_folder() { return base_folder() / "tests" / "pages" / "goldens"; }

struct Shot {
  PageDocument document;
  float scale;
  sdl::PixelSize window{static_cast<int>(1280 * scale), static_cast<int>(720 * scale)};
  const char* size = scale == 1.0f ? "1x" : "1.5x";
};

// The pages a player meets first are also kept at the smallest interface
// sizes: 640 x 480, and 853 x 480 (a 1280 x 720 window at "1.5x").
bool met_first(app::MenuPage page) {
  using app::MenuPage;
  return page == MenuPage::game || page == MenuPage::match_setup || page == MenuPage::replays ||
         page == MenuPage::settings_display || page == MenuPage::join_game || page == MenuPage::lobby;
}

std::vector<Shot> shots() {
  std::vector<Shot> all;
  for (const auto& document : page_documents()) {
    if (!document.page) continue;
    for (float scale : {1.0f, 1.5f}) all.push_back({document, scale});
    if (met_first(*document.page)) {
      all.push_back({document, 1.0f, {640, 480}, "640x480"});
      all.push_back({document, 1.5f, {1280, 720}, "853x480"});
    }
  }
  return all;
}

std::string stem(const Shot& shot) {
  return std::filesystem::path(shot.document.file).stem().string() + "-" + shot.size;
}

void PrintTo(const Shot& shot, std::ostream* out) { *out << shot.document.file << " at " << shot.scale; }

class PagePictures : public ::testing::TestWithParam<Shot> {};

TEST_P(PagePictures, MatchTheirPicture) {
  const Shot& shot = GetParam();
  PageKit kit(shot.window, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  kit.ui().set_scale({shot.scale, true});
  ASSERT_TRUE(kit.load(shot.document).has_value());
  // The menu's sky lies under the pages; a plain dusk blue stands for it.
  kit.headless().cpu()->clear({22, 34, 66, 255});
  kit.headless().frame();
  const RgbaPicture frame = kit.headless().cpu()->frame();
  const RgbaPicture actual =
      shrink_picture(frame, kShrunkWidth, kShrunkWidth * shot.window.height / shot.window.width);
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
