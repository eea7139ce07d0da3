/// @file backdrop_parts_test.cpp The sky and the stage as screen parts on
/// Mesa's software Vulkan: their low-resolution sizes, what the application
/// logs when a part can't be made, the GPU drawing the CPU's bytes, moving
/// between the two, and where the menu puts the stage.
#include "app/menu_backdrop/backdrop_parts.h"

#include <gtest/gtest.h>

#include "app/menu_backdrop/menu_backdrop.h"
#include "app/menu_backdrop/stage_box.h"
#include "backdrop_fixture.h"
#include "gpu/index_target.h"
#include "support/gpu_device.h"
#include "support/log_capture.h"

namespace pvr::app {
namespace {

constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;

class BackdropPartsTest : public ::testing::Test {
 protected:
  // The menu fixture inherits this pair, so gtest runs it for that suite too and gpu_ is made
  // afresh there. Within a suite the tests share one device.
  static void SetUpTestSuite() { gpu_ = std::make_unique<pvr::test::HeadlessGpu>(); }
  static void TearDownTestSuite() { gpu_.reset(); }
  // A fatal failure in SetUp makes gtest skip the test's body, so no test goes on with a null
  // device.
  void SetUp() override { ASSERT_NE(device(), nullptr) << gpu_->error(); }
  static SDL_GPUDevice* device() { return gpu_->device(); }

  static SkyPart sky(std::int32_t width, std::int32_t height, bool cpu) {
    auto made = make_sky_part(test::standin_path(), device(), kScreen, {width, height}, cpu);
    EXPECT_TRUE(made.has_value()) << made.error();
    return std::move(*made);
  }

  // The value fixes what is random in the stage, so two stages made with the default can be
  // compared byte for byte across renderers.
  static StagePart stage(bool cpu, std::uint32_t value = 2'026) {
    auto made = make_stage(test::standin_path(), cpu, device(), kScreen, value);
    EXPECT_TRUE(made.has_value());
    return std::move(*made);
  }

  /// The GPU's indices of a recorded frame, replayed on an index target.
  static std::vector<std::uint8_t> on_the_gpu(const game::WorldFrame& frame, std::int32_t width, std::int32_t height) {
    auto target = gpu::make_index_target(device(), width, height);
    EXPECT_TRUE(target.has_value()) << target.error();
    if (!target) return {};
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    // std::get throws when the frame holds the CPU's surface, so the picture must still be on the
    // GPU's renderer here.
    const auto ran = target->run(buffer, std::get<renderer::gpu::Frame>(frame), {});
    // Submitted before `ran` is checked: an acquired SDL command buffer has to be submitted or
    // cancelled even when recording into it failed, and the read below needs the finished work.
    EXPECT_TRUE(pvr::test::submit_and_wait(device(), buffer));
    EXPECT_TRUE(ran.has_value()) << ran.error();
    // One byte per pixel: these are palette indices, directly comparable with what on_the_cpu
    // returns.
    auto bytes = pvr::test::read_texture(device(), target->indices(), width, height, 1);
    EXPECT_TRUE(bytes.has_value());
    return bytes ? *bytes : std::vector<std::uint8_t>{};
  }

  // Copies the indices out, since the frame holds just a pointer to the surface. A frame recorded
  // for the GPU makes std::get throw, so the picture needs set_renderer(true) first.
  static std::vector<std::uint8_t> on_the_cpu(const game::WorldFrame& frame) {
    const auto* surface = std::get<const renderer::IndexedSurface*>(frame);
    return {surface->pixels().begin(), surface->pixels().end()};
  }

  /// Shows a part on a target texture of the size and reads it back.
  template <typename Draw>
  static std::vector<std::uint8_t> shown(std::int32_t width, std::int32_t height, const Draw& draw) {
    SDL_GPUTexture* texture = pvr::test::make_colour_texture(device(), kScreen, width, height);
    EXPECT_NE(texture, nullptr);
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    // A known background under what is see-through.
    SDL_GPUColorTargetInfo clear{};
    clear.texture = texture;
    // In the target's B, G, R, A byte order this is about 191, 128, 64, 255. The 64 in byte 2 is
    // what a later test looks for in a see-through corner.
    clear.clear_color = {0.25f, 0.5f, 0.75f, 1.0f};
    clear.load_op = SDL_GPU_LOADOP_CLEAR;
    clear.store_op = SDL_GPU_STOREOP_STORE;
    // A pass without draws is enough to clear: the load operation fills the texture, and the store
    // operation keeps the colour for what `draw` records next into the same buffer.
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &clear, 1, nullptr));
    // The result is checked after the submit, so that a part that fails to draw still has its
    // command buffer finished.
    const std::expected<void, std::string> drawn = draw(buffer, pvr::gpu::TargetTexture{texture, width, height});
    EXPECT_TRUE(pvr::test::submit_and_wait(device(), buffer));
    EXPECT_TRUE(drawn.has_value()) << drawn.error();
    auto bytes = pvr::test::read_texture(device(), texture, width, height, 4);
    SDL_ReleaseGPUTexture(device(), texture);
    return bytes ? *bytes : std::vector<std::uint8_t>{};
  }

  static inline std::unique_ptr<pvr::test::HeadlessGpu> gpu_;
};

TEST_F(BackdropPartsTest, TheSkyIsDrawnAtTheWindowsLowResolution) {
  struct Case {
    std::int32_t width, height, sky_width, sky_height;
  };
  // The larger windows shrink by a whole divisor, rounded up: 1920 x 1080 by 2 and 7680 x 4320 by
  // 8 both give 960 x 540, and 1921 / 2 = 960.5 gives 961. 1366 x 768 and 1 x 1 keep their size.
  for (const Case c : {Case{1920, 1080, 960, 540}, Case{1366, 768, 1366, 768}, Case{1, 1, 1, 1},
                       Case{7680, 4320, 960, 540}, Case{1921, 1081, 961, 541}}) {
    SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
    const SkyPart part = sky(c.width, c.height, false);
    // The sky and the display frame that shows it are sized separately, so both are checked.
    EXPECT_EQ(part.sky().width(), c.sky_width);
    EXPECT_EQ(part.sky().height(), c.sky_height);
    EXPECT_EQ(part.frame().width(), c.sky_width);
    EXPECT_EQ(part.frame().height(), c.sky_height);
  }
  // Drawing into a target of another size resizes the sky and its clouds' span.
  SkyPart part = sky(320, 200, true);
  // The part starts at 320 x 200 and learns the new size from the target handed to draw; no resize
  // call comes first.
  const auto bytes = shown(1920, 1080, [&](SDL_GPUCommandBuffer* b, const pvr::gpu::TargetTexture& t) {
    return part.draw(device(), b, t);
  });
  EXPECT_EQ(part.sky().width(), 960);
  EXPECT_EQ(part.sky().span_width(), 960);
  EXPECT_EQ(part.frame().width(), 960);
  // Shown at twice its size: each sky pixel covers two by two.
  ASSERT_EQ(bytes.size(), 1920u * 1080u * 4u);
  for (const std::size_t y : {0u, 300u, 1000u}) {
    for (const std::size_t x : {0u, 700u, 1500u}) {
      const std::size_t at = (y * 1920 + x) * 4;
      const std::size_t right_below = ((y + 1) * 1920 + x + 1) * 4;
      // Compares a pixel's four bytes with those of its diagonal neighbour. The sampled x and y
      // are even, so both pixels lie in the same two by two block.
      EXPECT_TRUE(std::equal(&bytes[at], &bytes[at + 4], &bytes[right_below])) << x << ", " << y;
    }
  }
  // Without a target nothing is drawn.
  SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
  // A null texture counts as success, and the 640 x 480 beside it must not resize the sky: its
  // width is still 960 below.
  EXPECT_TRUE(part.draw(device(), buffer, {nullptr, 640, 480}));
  EXPECT_TRUE(pvr::test::submit_and_wait(device(), buffer));
  EXPECT_EQ(part.sky().width(), 960);
}

TEST_F(BackdropPartsTest, TheApplicationLogsWhyTheMenuHasNoSkyOrStage) {
  test::TempDir no_beach_dir;
  const auto no_beach =
      test::changed_folder(no_beach_dir, [](auto& f) { f.archives.erase("Data/Level/-Beach/Level.dir"); });
  test::TempDir no_worm_dir;
  const auto no_worm =
      test::changed_folder(no_worm_dir, [](auto& f) { f.remove_from("Data/Gfx/Gfx0.dir", "wbrth1.spr"); });
  test::TempDir empty;
  // The size comes as an expected, so a window that can't tell its size passes its error on to
  // make_sky, which logs it as the reason.
  const std::expected<sdl::PixelSize, std::string> size = sdl::PixelSize{640, 480};
  test::LogCapture log;
  EXPECT_FALSE(make_sky(empty.path(), false, device(), kScreen, size).has_value());
  EXPECT_FALSE(make_stage(empty.path(), false, device(), kScreen, 1).has_value());
  // An empty path is treated like a folder without a game: no part and no warning.
  EXPECT_FALSE(make_sky({}, false, device(), kScreen, size).has_value());
  EXPECT_EQ(log.text(), "");  // not a game folder: nothing said

  EXPECT_FALSE(make_sky(no_beach, false, device(), kScreen, size).has_value());
  EXPECT_FALSE(make_sky(test::standin_path(), false, device(), kScreen, std::unexpected("no window")).has_value());
  EXPECT_FALSE(make_stage(no_worm, false, device(), kScreen, 1).has_value());
  // Whole lines in call order: two skies, then the stage. The three silent calls above must have
  // added nothing.
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning|the menu has no sky: DATA\\Level\\-Beach\\Level.dir doesn't open",
                             "warning|the menu has no sky: no window",
                             "warning|the menu has no stage: DATA\\Gfx\\Gfx0.dir has no worm at rest that reads"}));
  // The stage is still made where the sky isn't, and the other way round.
  EXPECT_TRUE(make_stage(no_beach, false, device(), kScreen, 1).has_value());
  EXPECT_TRUE(make_sky(no_worm, false, device(), kScreen, size).has_value());
}

TEST_F(BackdropPartsTest, TheGpuDrawsTheSkyAndTheStageAsTheCpuDoes) {
  // This one keeps the renderer it is built with, which has to be the GPU's: on_the_gpu takes only
  // a recorded frame.
  auto by_gpu = game::make_menu_sky(filesystem::GameFolder(test::standin_path()), 320, 200);
  auto by_cpu = game::make_menu_sky(filesystem::GameFolder(test::standin_path()), 320, 200);
  ASSERT_TRUE(by_gpu && by_cpu);
  (*by_cpu)->set_renderer(true);
  // The sky depends on the time it has been advanced to, so both copies get the same three times
  // before a frame is taken.
  for (const std::uint64_t now : {0u, 210u, 1'000u}) {
    (*by_gpu)->advance(now);
    (*by_cpu)->advance(now);
  }
  const auto cpu_sky = on_the_cpu((*by_cpu)->frame().frame);
  EXPECT_EQ(on_the_gpu((*by_gpu)->frame().frame, 320, 200), cpu_sky);

  auto gpu_stage = StagePicture::build(filesystem::GameFolder(test::standin_path()), 2'026);
  auto cpu_stage = StagePicture::build(filesystem::GameFolder(test::standin_path()), 2'026);
  ASSERT_TRUE(gpu_stage && cpu_stage);
  (*cpu_stage)->set_renderer(true);
  const auto cpu_picture = on_the_cpu((*cpu_stage)->draw().frame);
  // Neither stage has been ticked, so both show the same starting pose, and a difference can only
  // come from the renderer.
  EXPECT_EQ(on_the_gpu((*gpu_stage)->draw().frame, kStageWidth, kStageHeight), cpu_picture);
}

TEST_F(BackdropPartsTest, ShownPartsLookTheSameDrawnByEither) {
  SkyPart sky_gpu = sky(320, 200, false);
  SkyPart sky_cpu = sky(320, 200, true);
  const auto draw_sky = [&](SkyPart& part) {
    return shown(320, 200, [&](SDL_GPUCommandBuffer* b, const pvr::gpu::TargetTexture& t) {
      return part.draw(device(), b, t);
    });
  };
  const auto first = draw_sky(sky_gpu);
  EXPECT_EQ(first, draw_sky(sky_cpu));

  StagePart stage_gpu = stage(false);
  StagePart stage_cpu = stage(true);
  const auto draw_stage = [&](StagePart& part) {
    // 240 x 176 is the 120 x 88 stage at scale 2, so the box is filled without a margin.
    return shown(240, 176, [&](SDL_GPUCommandBuffer* b, const pvr::gpu::TargetTexture& t) {
      return part.draw(b, t, {0, 0, 240, 176});
    });
  };
  const auto stage_pixels = draw_stage(stage_gpu);
  EXPECT_EQ(stage_pixels, draw_stage(stage_cpu));
  // Index 0 is see-through: the background shows in the corner.
  EXPECT_EQ(stage_pixels[2], 64);

  // Switching moves both ways and draws the same again.
  EXPECT_TRUE(sky_gpu.set_renderer(device(), true));
  // The picture and its display frame must switch together; a CPU picture with a GPU frame can't
  // be shown, which the menu tests below make use of.
  EXPECT_TRUE(sky_gpu.sky().drawn_by_cpu());
  EXPECT_TRUE(sky_gpu.frame().drawn_by_cpu());
  EXPECT_TRUE(stage_gpu.set_renderer(device(), true));
  EXPECT_TRUE(stage_gpu.picture().drawn_by_cpu());
  // The stage isn't rebuilt by a switch: the pixels must equal those taken before it, on the CPU
  // and again once back on the GPU.
  EXPECT_EQ(draw_stage(stage_gpu), stage_pixels);
  EXPECT_TRUE(stage_gpu.set_renderer(device(), false));
  EXPECT_FALSE(stage_gpu.picture().drawn_by_cpu());
  EXPECT_EQ(draw_stage(stage_gpu), stage_pixels);
}

TEST(StageLayout, ScalesByWholeNumbersUpToTheCap) {
  // For the sizes the sky test also has, the cap is three times the window pixels per sky pixel:
  // 1920 / 960 = 2 gives 6, 7680 / 960 = 8 gives 24, and 1 x 1 gives 3.
  EXPECT_EQ(stage_scale_cap(1920, 1080), 6);
  EXPECT_EQ(stage_scale_cap(1280, 720), 3);
  EXPECT_EQ(stage_scale_cap(1, 1), 3);
  EXPECT_EQ(stage_scale_cap(7680, 4320), 24);
  struct Case {
    rmlui::ElementBox box;
    std::int32_t cap;
    // Empty when the box can't hold the stage at scale 2, the smallest one used.
    std::optional<StagePlace> place;
  };
  // The scale is the largest whole number that fits both ways, cut at the cap, and the rest is
  // split evenly. For 1000 x 1000 at cap 6, width allows 8 and height 11, so 6 is used: 720 x 528,
  // at x 10 + 140 = 150 and y 20 + 236 = 256. The last case checks that the largest 32-bit sizes
  // don't overflow.
  const std::vector<Case> cases{
      {{0, 0, 240, 176}, 6, StagePlace{0, 0, 2}},
      {{0, 0, 239, 176}, 6, std::nullopt},
      {{0, 0, 240, 175}, 6, std::nullopt},
      {{10, 20, 1000, 1000}, 6, StagePlace{10 + (1000 - 720) / 2, 20 + (1000 - 528) / 2, 6}},
      {{10, 20, 1000, 1000}, 3, StagePlace{10 + (1000 - 360) / 2, 20 + (1000 - 264) / 2, 3}},
      {{0, 0, 480, 400}, 1, StagePlace{120, 112, 2}},  // the cap never goes below 2
      {{-50, -50, 250, 180}, 6, StagePlace{-45, -48, 2}},
      {{0, 0, -240, 176}, 6, std::nullopt},
      {{0, 0, 2'147'483'647, 2'147'483'647}, 24, StagePlace{(2'147'483'647 - 120 * 24) / 2, (2'147'483'647 - 88 * 24) / 2, 24}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.box.width << " x " << c.box.height << " cap " << c.cap);
    EXPECT_EQ(stage_layout(c.box, c.cap), c.place);
  }
}

TEST_F(BackdropPartsTest, TheStageBoxSetsTheFaceAndTheStagedClass) {
  StagePart part = stage(false);
  // The state carries over from call to call, so the order of the steps below matters. The result
  // says what to do with the "staged" class: true sets it, false removes it, and nullopt leaves it
  // as it is.
  StageBox state;
  EXPECT_EQ(stage_face_of("kind-local"), 1);
  EXPECT_EQ(stage_face_of("kind-wormnet"), 2);
  EXPECT_EQ(stage_face_of("kind-steam"), 3);
  EXPECT_EQ(stage_face_of("edit-teams"), 4);
  EXPECT_EQ(stage_face_of("play-face"), 5);
  // Names are matched exactly, upper and lower case included; an unknown or empty name gives face
  // 0.
  EXPECT_EQ(stage_face_of("Kind-local"), 0);
  EXPECT_EQ(stage_face_of(""), 0);

  // No "stage" element on the game page: "staged" stays as the menu set it
  // with the stage (on).
  EXPECT_EQ(update_stage_box(state, &part, true, "kind-local", std::nullopt), std::optional<bool>());
  // The face is set from the page's name even though there is no box and the class stays
  // untouched.
  EXPECT_EQ(part.picture().face(), 1);
  EXPECT_FALSE(state.shown);
  // A box too small, then big enough, then unchanged.
  EXPECT_EQ(update_stage_box(state, &part, true, "", rmlui::ElementBox{0, 0, 239, 500}), false);
  EXPECT_EQ(part.picture().face(), 0);
  EXPECT_EQ(update_stage_box(state, &part, true, "", rmlui::ElementBox{0, 0, 240, 176}), true);
  EXPECT_TRUE(state.shown);
  // The same box again gives no answer, so the class is written on changes rather than on each
  // update.
  EXPECT_EQ(update_stage_box(state, &part, true, "", rmlui::ElementBox{0, 0, 240, 176}), std::nullopt);
  // The element gone: staged.
  EXPECT_EQ(update_stage_box(state, &part, true, "", std::nullopt), true);
  // Unlike the first call, an element had been found before, so its loss is a change and gets an
  // answer, while no box is left to draw in.
  EXPECT_FALSE(state.shown);
  EXPECT_EQ(update_stage_box(state, &part, true, "", rmlui::ElementBox{0, 0, 240, 176}), true);
  // Another page changes nothing, not even the face.
  EXPECT_EQ(update_stage_box(state, &part, false, "kind-steam", std::nullopt), std::nullopt);
  EXPECT_EQ(part.picture().face(), 0);
  // The box found on the game page survives a visit to another page and needs no new layout on the
  // return.
  EXPECT_TRUE(state.shown);
  // The stage dropped: the box is forgotten once.
  EXPECT_EQ(update_stage_box(state, nullptr, true, "", std::nullopt), false);
  EXPECT_FALSE(state.found);
  // The first call cleared `found`, so there is nothing left to forget, and the class isn't
  // removed a second time.
  EXPECT_EQ(update_stage_box(state, nullptr, true, "", std::nullopt), std::nullopt);
}

// Parts whose picture is drawn by the CPU but shown by a GPU display frame:
// showing them fails, which tells whether the menu drew them at all.
class MenuBackdropTest : public BackdropPartsTest {
 protected:
  // The picture goes to the CPU while the display frame is created with false, for the GPU. The
  // two refuse each other when shown, not when built, so the menu accepts the part first.
  static SkyPart failing_sky() {
    auto sky = game::make_menu_sky(filesystem::GameFolder(test::standin_path()), 64, 40);
    EXPECT_TRUE(sky.has_value());
    (*sky)->set_renderer(true);
    auto frame = renderer::DisplayFrame::create(device(), kScreen, {64, 40}, false, std::nullopt);
    EXPECT_TRUE(frame.has_value());
    return SkyPart(std::move(*sky), std::move(*frame));
  }
  // Mismatched in the same way as failing_sky, at the stage's own size.
  static StagePart failing_stage() {
    auto picture = StagePicture::build(filesystem::GameFolder(test::standin_path()), 4);
    EXPECT_TRUE(picture.has_value());
    (*picture)->set_renderer(true);
    auto frame = renderer::DisplayFrame::create(device(), kScreen, {kStageWidth, kStageHeight}, false, 0);
    EXPECT_TRUE(frame.has_value());
    return StagePart(std::move(*picture), std::move(*frame));
  }
  /// Draws one menu frame on a 1280 x 720 target.
  void draw(MenuBackdrop& backdrop, bool game_page) {
    // The pixels are thrown away; these tests read the log and look at which parts the menu still
    // holds.
    shown(1280, 720, [&](SDL_GPUCommandBuffer* b, const pvr::gpu::TargetTexture& t) {
      backdrop.draw(device(), b, t, game_page);
      // The menu handles a part's failure itself, so success is reported here and the check in
      // `shown` doesn't fail the test.
      return std::expected<void, std::string>();
    });
  }
};

TEST_F(MenuBackdropTest, ASkyThatFailsToShowIsDroppedAfterOneWarning) {
  MenuBackdrop backdrop(failing_sky());
  test::LogCapture log;
  draw(backdrop, true);
  // The first draw has dropped the sky, so this one has nothing to show and must not log a second
  // line.
  draw(backdrop, true);
  EXPECT_FALSE(backdrop.sky().has_value());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning|the menu's sky stops: the CPU's frame isn't for a picture the GPU draws into"}));
  // A sky that shows stays.
  MenuBackdrop working(sky(1280, 720, false));
  draw(working, false);
  EXPECT_TRUE(working.sky().has_value());
  // The capture is still running, so the count stays at the one line of the failing sky.
  EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(MenuBackdropTest, TheStageIsDrawnOnlyOnTheGamePageInABoxThatHoldsIt) {
  MenuBackdrop backdrop;
  // True says that the menu now has a stage; the call at the end of the test, with nullopt, gives
  // false.
  EXPECT_TRUE(backdrop.set_stage(failing_stage()));
  test::LogCapture log;
  draw(backdrop, true);  // no box yet
  backdrop.update_stage_box(true, "", rmlui::ElementBox{0, 0, 239, 176});
  draw(backdrop, true);  // too small
  backdrop.update_stage_box(true, "", rmlui::ElementBox{10, 10, 240, 176});
  draw(backdrop, false);  // another page
  // Drawing this stage would have dropped it and logged a line, so its presence and the empty log
  // prove that the three draws above left it out.
  EXPECT_TRUE(backdrop.stage().has_value());
  EXPECT_EQ(log.text(), "");
  // The box given before the visit to the other page is still valid, so this draw reaches the
  // stage.
  draw(backdrop, true);
  EXPECT_FALSE(backdrop.stage().has_value());
  EXPECT_EQ(log.lines(), (std::vector<std::string>{
                             "warning|the menu's stage stops: the CPU's frame isn't for a picture the GPU draws into"}));
  // Without the stage the box is forgotten and "staged" goes off.
  EXPECT_EQ(backdrop.update_stage_box(true, "", rmlui::ElementBox{10, 10, 240, 176}), false);
  EXPECT_FALSE(backdrop.set_stage(std::nullopt));
}

TEST_F(MenuBackdropTest, TheWormMovesOnlyOnTheGamePage) {
  MenuBackdrop backdrop(sky(640, 480, false));
  backdrop.set_stage(stage(false));
  const auto ticks = [&] { return backdrop.stage()->picture().worm().ticks_since_face; };
  // Read before the first update, which starts the worm's clock and runs no tick.
  const std::int32_t start = ticks();
  backdrop.update(0, true);
  backdrop.update(100, false);
  EXPECT_EQ(ticks(), start);
  // The sky goes on moving on other pages; just the worm stands still.
  EXPECT_EQ(backdrop.sky()->sky().ticker().elapsed_ms(), 100u);
  backdrop.update(200, true);  // 200 ms after its last tick: ten ticks
  // The update on the other page didn't touch the worm's clock, so the time counts from 0: 200 /
  // 20 = 10 ticks. A gap of 300 ms would restart the clock instead, as the stage's own tests show.
  EXPECT_EQ(ticks(), start + 10);
  // Both parts move to the CPU and back.
  EXPECT_TRUE(backdrop.set_renderer(device(), true));
  EXPECT_TRUE(backdrop.sky()->frame().drawn_by_cpu());
  EXPECT_TRUE(backdrop.stage()->frame().drawn_by_cpu());
  EXPECT_TRUE(backdrop.set_renderer(device(), false));
  EXPECT_FALSE(backdrop.stage()->picture().drawn_by_cpu());
}

}  // namespace
}  // namespace pvr::app
