/// @file menu_sky_test.cpp The menu's sky from the stand-in folder: its
/// clouds and only their sprites, what a folder without its art says, its
/// clock, its frame against the stored picture, and its warnings given once.
///
/// The stored frame (golden/sky-320x200.raw.z, zlib) is the CPU surface's
/// bytes row by row. After a change that is meant to move pixels,
/// `PVR_UPDATE_GOLDEN=1 ctest --test-dir build/test -R '^game_menu_sky$'`
/// writes it anew.
#include "game/menu_sky/menu_sky.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>

#include "support/log_capture.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "support/zlib_bytes.h"

namespace pvr::game {
namespace {

// The clouds' range and the stored picture both depend on this size. Changing it needs a new
// stored frame and a new file name in golden_path().
constexpr std::int32_t kWidth = 320;
constexpr std::int32_t kHeight = 200;

// PVR_SOURCE_DIR names the source tree when the test runs from a build folder. Without it the path
// is relative to the working directory.
std::filesystem::path golden_path() {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "tests/game/menu_sky/golden/sky-320x200.raw.z";
}

class MenuSkyTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    folder_ = std::make_unique<test::TempDir>();
    test::write_standin_folder(folder_->path());
  }
  static void TearDownTestSuite() { folder_.reset(); }
  static filesystem::GameFolder game() { return filesystem::GameFolder(folder_->path()); }

  /// A stand-in folder changed before it is written.
  static filesystem::GameFolder changed(test::TempDir& into, const std::function<void(standin::StandinFolder&)>& change) {
    // Starts from a fresh description each time, so changes don't add up between calls. The caller
    // owns the target folder and has to keep it for as long as the returned GameFolder is used.
    standin::StandinFolder folder = test::standin_folder();
    change(folder);
    EXPECT_TRUE(folder.write(into.path()));
    return filesystem::GameFolder(into.path());
  }

  static std::unique_ptr<MenuSky> sky(std::int32_t width = kWidth, std::int32_t height = kHeight) {
    auto made = make_menu_sky(game(), width, height);
    EXPECT_TRUE(made.has_value()) << made.error();
    // Chooses drawing by the CPU, which pixels() depends on: the other mode's frame has no surface
    // to read.
    if (made) (*made)->set_renderer(true);
    // A failure is reported above and then returned as null, so callers check the pointer before
    // they use it.
    return made ? std::move(*made) : nullptr;
  }

  static std::vector<std::uint8_t> pixels(const MenuFrame& frame) {
    // This throws if the frame was drawn for the GPU. The bytes are copied out, so they don't
    // change when the sky draws again.
    const auto* surface = std::get<const renderer::IndexedSurface*>(frame.frame);
    return {surface->pixels().begin(), surface->pixels().end()};
  }

  static inline std::unique_ptr<test::TempDir> folder_;
};

TEST_F(MenuSkyTest, ThirtyTwoCloudsAndOnlyTheirSpritesLoaded) {
  const auto made = sky();
  ASSERT_NE(made, nullptr);
  ASSERT_EQ(made->clouds().size(), 32u);
  std::set<std::int32_t> used;
  for (const sim::DecorItem& cloud : made->clouds()) used.insert(cloud.sprite);
  EXPECT_EQ(used, (std::set<std::int32_t>{616, 617, 618}));
  std::set<std::uint32_t> loaded;
  // Looks through the sprite slots from 1 up, so a sprite loaded without a cloud that uses it
  // would be found too.
  for (std::uint32_t id = 1; id < renderer::sprite_slot_count; ++id) {
    if (made->sprites().kind(id) != renderer::SpriteKind::none) loaded.insert(id);
  }
  EXPECT_EQ(loaded, (std::set<std::uint32_t>{616, 617, 618}));
  // The clouds span the sky and 128 pixels on each side.
  for (const sim::DecorItem& cloud : made->clouds()) {
    // Positions are in 65536ths of a pixel. For a width of 320 the range runs from -128 to 448
    // pixels.
    EXPECT_GE(cloud.x, -128 * 65'536);
    EXPECT_LE(cloud.x, (kWidth + 128) * 65'536);
  }
  // Black where no bank put a colour.
  EXPECT_EQ(made->palette()[0], (assets::Rgb{0, 0, 0}));
  EXPECT_EQ(made->palette()[255], (assets::Rgb{0, 0, 0}));
}

TEST_F(MenuSkyTest, TheGradientIsPictureOneAlone) {
  const auto made = sky();
  ASSERT_NE(made, nullptr);
  const auto one = made->picture().image(1);
  ASSERT_TRUE(one.has_value());
  const assets::ImgPicture& gradient = made->picture().gradient();
  EXPECT_EQ(one->width, gradient.width);
  EXPECT_EQ(one->height, gradient.height);
  // Rows are stride bytes apart, which may be more than the width, so the size is height times
  // stride.
  EXPECT_EQ(one->bytes.size(), static_cast<std::size_t>(one->height) * static_cast<std::size_t>(one->stride));
  // The numbers on both sides of 1, a negative one and one far beyond have to give nothing instead
  // of the gradient.
  for (const std::int32_t id : {0, 2, -1, 100}) EXPECT_FALSE(made->picture().image(id).has_value()) << id;
}

TEST_F(MenuSkyTest, AFolderWithoutItsArtSaysWhatIsMissing) {
  struct Case {
    const char* what;
    std::function<void(standin::StandinFolder&)> change;
    std::string error;
  };
  const std::vector<Case> cases{
      {"no beach theme", [](auto& f) { f.archives.erase("Data/Level/-Beach/Level.dir"); },
       "DATA\\Level\\-Beach\\Level.dir doesn't open"},
      {"no sprite archive", [](auto& f) { f.archives.erase("Data/Gfx/Gfx0.dir"); }, "DATA\\Gfx\\Gfx0.dir doesn't open"},
      {"a cloud missing", [](auto& f) { f.remove_from("Data/Gfx/Gfx0.dir", "cloudm.spr"); },
       "DATA\\Gfx\\Gfx0.dir has no cloudm.spr"},
      {"a cloud that doesn't read", [](auto& f) { f.put_in("Data/Gfx/Gfx0.dir", "cloudl.spr", utils::Bytes(40)); },
       "cloudl.spr in DATA\\Gfx\\Gfx0.dir doesn't read"},
      {"no gradient", [](auto& f) { f.remove_from("Data/Level/-Beach/Level.dir", "gradient.img"); },
       "DATA\\Level\\-Beach\\Level.dir has no gradient.img that reads"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test::TempDir dir;
    const auto made = make_menu_sky(changed(dir, c.change), kWidth, kHeight);
    ASSERT_FALSE(made.has_value());
    EXPECT_EQ(made.error(), c.error);
  }
}

TEST_F(MenuSkyTest, CloudSpritesNeedARowAndBanksNeedRoom) {
  auto gfx = assets::open_dir_archive(game(), kMenuGfxArchive);
  ASSERT_TRUE(gfx.has_value());
  renderer::SpriteSet set;
  assets::Palette bank(1, 110);
  sim::DecorItem cloud;
  cloud.sprite = 620;  // the water's layer: not a Gfx sprite
  // The number is refused by the table of Gfx sprites, before the archive's content can matter.
  EXPECT_EQ(load_cloud_sprites(set, std::span(&cloud, 1), *gfx, kMenuGfxArchive, bank).error(),
            "the Gfx sprite table has no sprite 620");

  renderer::PaletteSlots full{};
  // With this entry at -1 the art can't place its banks in the palette, and reading it fails with
  // a message instead of going on.
  full[256] = -1;
  EXPECT_EQ(read_sky_art(game(), make_menu_clouds(kWidth), full).error(), "the palette has no room for the banks");
}

TEST_F(MenuSkyTest, CloudsStepOncePerTickAndAPauseRestartsTheClock) {
  const auto made = sky();
  ASSERT_NE(made, nullptr);
  const std::vector<sim::DecorItem> start = made->clouds();
  // Works out the expected clouds by stepping the starting ones one at a time with the same
  // limits, so the test compares the number of steps and not positions written down by hand.
  const auto stepped = [&](std::int32_t steps) {
    std::vector<sim::DecorItem> clouds = start;
    for (std::int32_t s = 0; s < steps; ++s) {
      for (auto& c : clouds) sim::DecorItem::advance(c, -128 * 65'536, (kWidth + 128) * 65'536);
    }
    return clouds;
  };
  // The first call just starts the clock, so the large number doesn't count as time passed.
  made->advance(10'000);
  EXPECT_EQ(made->clouds(), start);
  // A step takes 20 ms. These 30 ms give one step and leave 10 over; the next 30 make 40, which is
  // two steps, for three in all.
  made->advance(10'030);
  EXPECT_EQ(made->clouds(), stepped(1));
  made->advance(10'060);
  EXPECT_EQ(made->clouds(), stepped(3));
  made->advance(10'090);
  EXPECT_EQ(made->clouds(), stepped(4));
  made->advance(10'390);  // 300 ms
  // A gap this long counts as a pause: none of its time is played, and the clock goes on from
  // here. The 210 ms gap in the stored picture's test is still played in full.
  EXPECT_EQ(made->clouds(), stepped(4));
  made->advance(10'410);
  EXPECT_EQ(made->clouds(), stepped(5));
  made->advance(10'410 + 3'600'000);  // an hour
  EXPECT_EQ(made->clouds(), stepped(5));
}

TEST_F(MenuSkyTest, AFrameMatchesTheStoredPicture) {
  auto made = sky();
  ASSERT_NE(made, nullptr);
  made->advance(0);
  made->advance(210);  // ten steps and half of one
  test::LogCapture log;
  const MenuFrame frame = made->frame();
  // Drawing a complete sky gives no warnings. The capture starts after the sky is made, so it
  // covers the drawing alone.
  EXPECT_EQ(log.text(), "");
  // The frame points to the sky's own palette and not to a copy, so the sky has to outlive the
  // frame.
  EXPECT_EQ(frame.palette, &made->palette());
  const std::vector<std::uint8_t> got = pixels(frame);
  ASSERT_EQ(got.size(), static_cast<std::size_t>(kWidth * kHeight));
  // Sky above, clouds in it: more than a few colours, and no pixel left black.
  EXPECT_EQ(std::ranges::count(got, 0), 0);
  EXPECT_GT(std::set<std::uint8_t>(got.begin(), got.end()).size(), 4u);

  const auto path = golden_path();
  // In this mode the frame is stored and the test returns without comparing it with anything.
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    const utils::Bytes packed = test::zlib_pack(std::as_bytes(std::span(got)));
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    return;
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
  const auto stored = test::zlib_unpack(test::read_file(path), got.size());
  ASSERT_TRUE(stored) << path << " doesn't unpack to a 320 x 200 frame";
  // Looks for the first byte that differs, so a failure can say where it is. Offset 1000 would be
  // x 40, y 3. Without a difference it stops at the frame's size.
  std::size_t first = 0;
  while (first < got.size() && static_cast<std::uint8_t>((*stored)[first]) == got[first]) ++first;
  EXPECT_EQ(first, got.size()) << "first difference at x " << first % kWidth << ", y " << first / kWidth;
}

TEST_F(MenuSkyTest, AFailingPartIsWarnedOnceASky) {
  auto art = read_sky_art(game(), make_menu_clouds(kWidth));
  ASSERT_TRUE(art.has_value()) << art.error();
  // Clouds of a sprite number past the display's last: none draws.
  std::vector<sim::DecorItem> clouds = make_menu_clouds(kWidth);
  for (sim::DecorItem& cloud : clouds) cloud.sprite = 1'024;
  // Built directly from its parts, because make_menu_sky() makes its own clouds and would leave no
  // way to give them a wrong sprite.
  MenuSky made(std::move(*art), std::move(clouds), kWidth, kHeight);
  made.set_renderer(true);
  test::LogCapture log;
  // Five frames of 32 clouds that fail to draw still give one line in the log.
  for (int i = 0; i < 5; ++i) made.frame();
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning|the display doesn't draw a part of the menu's sky (display error 3)"}));
}

TEST_F(MenuSkyTest, SizesHoldAtLeastOnePixelAndResizingKeepsTheMode) {
  // Both a zero and a negative size become 1, so the frame has one pixel and is never empty.
  auto made = sky(0, -5);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->width(), 1);
  EXPECT_EQ(made->height(), 1);
  EXPECT_EQ(pixels(made->frame()).size(), 1u);
  made->resize(64, 40);
  EXPECT_EQ(made->span_width(), 64);
  // Resizing keeps the choice of CPU drawing that was made before it, so the mode needn't be set
  // again.
  EXPECT_TRUE(made->drawn_by_cpu());
  EXPECT_EQ(pixels(made->frame()).size(), 64u * 40u);
  made->set_renderer(false);
  EXPECT_TRUE(std::holds_alternative<renderer::gpu::Frame>(made->frame().frame));
}

}  // namespace
}  // namespace pvr::game
