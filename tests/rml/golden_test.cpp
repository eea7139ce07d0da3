/// @file golden_test.cpp Documents drawn by the CPU render interface at dp
/// ratios 1 and 1.5, compared with pictures kept beside the tests within a
/// small tolerance. PVR_UPDATE_GOLDEN=1 writes the pictures anew.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "rml/core.h"
#include "rml/support/cpu_render.h"
#include "rml/support/test_fonts.h"

namespace pvr::test {
namespace {

// PVR_SOURCE_DIR has to name the root of the source tree. Without it the path is relative to the
// working directory, so the tests must then be started from that root.
std::filesystem::path golden_folder() {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "tests" / "rml" / "goldens";
}

// Gives no value both when the header can't be read and when decoding fails later, so the caller
// has one check for an absent and for a broken picture.
std::optional<RgbaPicture> read_png(const std::filesystem::path& path) {
  // libpng's simplified reader wants the structure zeroed and its version filled in before the
  // first call, or it refuses to start.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
  // Set between the two libpng calls: the first fills in the file's own format, and the second
  // converts to the one asked for here. PNG_IMAGE_SIZE also depends on it, giving 4 bytes a pixel
  // for the buffer below.
  image.format = PNG_FORMAT_RGBA;
  RgbaPicture picture{static_cast<int>(image.width), static_cast<int>(image.height),
                      std::vector<std::uint8_t>(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means tightly packed rows, which is what lets the test compare the two pixel
  // vectors index by index.
  if (png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) == 0) return std::nullopt;
  return picture;
}

// A checkerboard picture for "picture:" sources.
RgbaPicture checkerboard(int size, int cell) {
  // The pixel vector starts empty and grows by four channels per step, so the loops must run row
  // by row, x innermost, to end with size * size * 4 bytes.
  RgbaPicture picture{size, size, {}};
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      // Cells alternate by the parity of their column plus row. With cells of 4, pixel (5, 2) lies
      // in cell (1, 0), an odd sum, and is dark; (5, 6) lies in cell (1, 1) and is light.
      const bool light = ((x / cell) + (y / cell)) % 2 == 0;
      // The two leftmost columns get alpha 0, so a drawn image also shows whether transparent
      // pixels let the background through.
      picture.pixels.insert(picture.pixels.end(),
                            {static_cast<std::uint8_t>(light ? 240 : 40), static_cast<std::uint8_t>(light ? 200 : 60),
                             static_cast<std::uint8_t>(light ? 80 : 160), static_cast<std::uint8_t>(x < 2 ? 0 : 255)});
    }
  }
  return picture;
}

// The name serves twice, as the stem of the picture's file and as part of the test's name, so it
// must be unique among the cases.
struct Golden {
  std::string name;
  std::vector<std::string> documents;  // drawn in load order, each shown
};

// The case's own style follows the shared body rule, so a body rule of equal specificity in it can
// add to the defaults or override them.
std::string page(const std::string& style, const std::string& body) {
  return "<rml><head><style>body { font-family: Nunito; font-size: 14dp; color: #f0f0f0; } " + style +
         "</style></head><body>" + body + "</body></rml>";
}

// Every seventh tile, from the first, is also "wide": 9 of the 58. As those alone have flex-grow
// in the grid's style, they take up the space left over in their lines.
std::string tiles() {
  std::string body = "<div class='grid'>";
  for (int i = 0; i < 58; ++i) body += "<div class='tile" + std::string(i % 7 == 0 ? " wide" : "") + "'/>";
  return body + "</div>";
}

// A new entry needs its pictures written before it can pass, one for each ratio. In "stacked" the
// z-indexes disagree with the load order: the document loaded second has the highest and belongs
// on top. In "borders", "picture:missing" is a name the test never registers.
const Golden goldens[] = {
    {"faces",
     {page("p { margin: 2dp 4dp; } .l { font-family: 'Lilita One'; font-size: 20dp; color: #ffd040; } "
           ".m { font-family: 'JetBrains Mono'; font-size: 12dp; color: #a0ffa0; }",
           "<p>Nunito Bold: 1 \xC2\xB7 2 \xE2\x80\xA6 \xE2\x88\x9E</p><p class='l'>Lilita One: 1 \xC2\xB7 2 \xE2\x80\xA6 "
           "\xE2\x88\x9E</p><p class='m'>JetBrains Mono: 1 \xC2\xB7 2 \xE2\x80\xA6 \xE2\x88\x9E</p>"
           "<p style='text-align: center'>centred text that wraps over more than one line in this narrow page</p>")}},
    {"grid",
     {page(".grid { display: flex; flex-wrap: wrap; gap: 4dp; padding: 4dp; } "
           ".tile { width: 20dp; height: 12dp; background-color: #3a5a9a; border: 1dp #c0d0ff; border-radius: 3dp; } "
           ".wide { flex-grow: 1; background-color: #9a3a5a; }",
           tiles())}},
    {"borders",
     {page("div { margin: 6dp; padding: 4dp; } .a { border-width: 2dp 6dp 4dp 1dp; border-color: #ff4040 #40ff40 #4040ff #ffff40; "
           "background-color: #303030; } .b { border: 3dp #e0e0e0; border-radius: 12dp; background-color: #205020; } "
           "img { width: 40dp; margin: 2dp; } .small { width: 20dp; height: 30dp; }",
           "<div class='a'>sides</div><div class='b'>round <img src='picture:check'/><img class='small' "
           "src='picture:check'/><img src='picture:missing'/></div>")}},
    {"clipping",
     {page(".box { position: absolute; left: 10dp; top: 10dp; width: 100dp; height: 40dp; overflow: hidden; "
           "background-color: #404060; } .inner { width: 200dp; height: 80dp; background-color: #c06040; margin: 10dp; } "
           ".auto { left: 130dp; overflow: auto; } .nested { position: absolute; left: -20dp; top: -20dp; width: 60dp; "
           "height: 60dp; background-color: #40c060; }",
           "<div class='box'><div class='inner'>text cut off by the box that holds it, far past its edge</div></div>"
           "<div class='box auto'><div class='inner'/><div class='nested'/></div>")}},
    {"stacked",
     {page("body { background-color: #202040; width: 100%; height: 100%; } .below { position: absolute; left: 0; top: 0; "
           "width: 50dp; height: 50dp; background-color: #ff0000; z-index: 2; } .above { position: absolute; left: 20dp; "
           "top: 20dp; width: 50dp; height: 50dp; background-color: #00ff00; z-index: 1; } .neg { z-index: -1; }",
           "<div class='below'/><div class='above'/><p>first page</p>"),
      page("body { position: absolute; left: 60dp; top: 30dp; width: 120dp; height: 60dp; "
           "background-color: rgba(40, 160, 40, 0.7); z-index: 3; opacity: 0.8; }",
           "<p>third, over all</p>"),
      page("body { position: absolute; left: 40dp; top: 50dp; width: 120dp; height: 80dp; "
           "background-color: #a06020; z-index: 2; }",
           "<p>second</p>")}},
    {"display-none",
     {page("div { background-color: #506070; margin: 4dp; padding: 2dp; } .gone { display: none; } "
           ".hidden { visibility: hidden; }",
           "<div>one</div><div class='gone'>two<div>inner</div></div><div class='hidden'>three keeps its place</div>"
           "<div>four <span class='gone'>five</span>six</div>")}},
};

class GoldenPictures : public ::testing::TestWithParam<std::tuple<Golden, float>> {};

TEST_P(GoldenPictures, MatchTheirPicture) {
  const auto& [golden, ratio] = GetParam();
  // The page stays 240dp by 160dp at both ratios, as the pixel size grows with the ratio: 360 by
  // 240 at 1.5. Lengths in dp thus keep their proportion to the page.
  const int width = static_cast<int>(240 * ratio);
  const int height = static_cast<int>(160 * ratio);
  CpuRenderInterface render(width, height, {16, 16, 24, 255});
  // Registered before any document loads, under the part of the source that follows "picture:".
  render.pictures["check"] = checkerboard(16, 4);
  ASSERT_TRUE(Rml::Initialise());
  TestFonts fonts;
  ASSERT_TRUE(fonts.load()) << "the fonts are missing (run scripts/setup.sh)";
  Rml::Context* context = Rml::CreateContext("main", {width, height}, &render);
  context->SetDensityIndependentPixelRatio(ratio);
  // The documents are all shown before the single update and render, so they end up together in
  // one frame.
  for (const auto& rml : golden.documents) context->LoadDocumentFromMemory(rml)->Show();
  context->Update();
  context->Render();
  // Held in a value of its own, so the comparison can run after the toolkit has shut down.
  const RgbaPicture actual = render.frame();
  Rml::Shutdown();

  const std::string file = golden.name + (ratio == 1.0f ? "-1x" : "-1.5x") + ".png";
  // Only the variable's presence counts, not its value. In this mode nothing is compared, and the
  // test passes once the picture is written.
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(write_png((golden_folder() / file).string(), actual));
    return;
  }
  const auto expected = read_png(golden_folder() / file);
  ASSERT_TRUE(expected.has_value()) << "no picture " << (golden_folder() / file);
  // The sizes must agree before the loop, which indexes both pixel vectors by the length of the
  // drawn one.
  ASSERT_EQ(expected->width, actual.width);
  ASSERT_EQ(expected->height, actual.height);
  // Glyph edges may come out a step apart on another build; a picture that
  // differs by more than a little anywhere, or slightly in many places, fails.
  std::size_t off = 0;
  int worst = 0;
  for (std::size_t i = 0; i < actual.pixels.size(); ++i) {
    const int d = std::abs(static_cast<int>(actual.pixels[i]) - static_cast<int>(expected->pixels[i]));
    worst = std::max(worst, d);
    // Differences are counted per channel, not per pixel, and one of exactly 4 still passes as
    // equal.
    if (d > 4) ++off;
  }
  // More than one channel in 500 fails. At ratio 1 there are 240 * 160 * 4 = 153600 channels, so
  // 307 may be off and 308 may not. A single channel off by 97 is enough on its own.
  if (off * 500 > actual.pixels.size() || worst > 96) {
    // Goes to the working directory under the same file name, leaving the expected picture in its
    // folder for a side by side look.
    write_png(file, actual);
    FAIL() << file << ": " << off << " channels differ (most by " << worst << "); the picture drawn is "
           << std::filesystem::absolute(file);
  }
}

// Each document is paired with each ratio, so the six entries make twelve tests.
INSTANTIATE_TEST_SUITE_P(Documents, GoldenPictures,
                         ::testing::Combine(::testing::ValuesIn(goldens), ::testing::Values(1.0f, 1.5f)),
                         [](const auto& info) {
                           std::string name = std::get<0>(info.param).name + (std::get<1>(info.param) == 1.0f ? "_1x" : "_1_5x");
                           // GoogleTest takes only letters, digits and underscores in these names,
                           // so "display-none" at 1.5 becomes "display_none_1_5x", while its file
                           // keeps the hyphen.
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

}  // namespace
}  // namespace pvr::test
