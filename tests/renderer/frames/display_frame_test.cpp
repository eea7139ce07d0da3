/// @file display_frame_test.cpp Display frames: showing a frame of the right
/// kind, the drop shadow only on GPU frames, resizing with its warnings
/// once, and moving between the GPU and the CPU all or none.
#include "renderer/frames/display_frame.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

#include "renderer/gpu/recorder.h"
#include "support/gpu_device.h"
#include "support/log_capture.h"

namespace pvr::renderer {
namespace {

// Runs display frames against a real GPU device without a window: each test makes frames drawn by
// the GPU or the CPU, shows them into a small target texture and reads pixels, drawer state or log
// lines back. One device serves the whole suite, while the target is made before each test and
// released after it. Pictures reach the target through the fixture's show, which waits for the
// GPU, so a read that follows sees the finished frame. The later tests resize frames and move them
// between drawers, where a failure must leave the old drawer in place.
constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
constexpr std::int32_t kSize = 16;

class DisplayFrameTest : public ::testing::Test {
 protected:
  // Static, as the framework makes suite-wide state before there is a fixture object. The device
  // outlives each test's target, which TearDown releases through it.
  static void SetUpTestSuite() { gpu_ = std::make_unique<test::HeadlessGpu>(); }
  static void TearDownTestSuite() { gpu_.reset(); }
  void SetUp() override {
    ASSERT_NE(device(), nullptr) << gpu_->error();
    target_ = test::make_colour_texture(device(), kScreen, kSize, kSize);
    ASSERT_NE(target_, nullptr);
    // Red equals the palette index, so the red channel read back from the target tells which index
    // was shown: index 200 gives red 200.
    for (std::size_t i = 0; i < palette_.size(); ++i) palette_[i] = {static_cast<std::uint8_t>(i), 100, 200};
  }
  void TearDown() override { SDL_ReleaseGPUTexture(device(), target_); }

  static SDL_GPUDevice* device() { return gpu_->device(); }

  DisplayFrame frame(bool cpu) {
    auto made = DisplayFrame::create(device(), kScreen, {kSize, kSize}, cpu, std::nullopt);
    if (!made && made.error() == "the GPU cannot draw into an R8_UINT texture") {
      ADD_FAILURE() << "the GPU cannot draw into an R8_UINT texture: display frames drawn by the GPU can't be tested here";
    }
    EXPECT_TRUE(made.has_value()) << made.error();
    return std::move(*made);
  }

  std::expected<void, std::string> show(DisplayFrame& f, ShownFrame shown, std::span<const pvr::gpu::BandMark> marks,
                                        const pvr::gpu::DropShadow& shadow) {
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    auto result = f.show(buffer, {target_, kSize, kSize}, {0, 0, kSize, kSize}, shown, palette_, marks, shadow);
    // Submitted even when the show was refused, since SDL wants an acquired command buffer
    // submitted or cancelled. Waiting here lets red_at read the target right after.
    EXPECT_TRUE(test::submit_and_wait(device(), buffer));
    return result;
  }

  // The red channel of a target pixel.
  std::uint8_t red_at(std::int32_t x, std::int32_t y) {
    const auto bytes = test::read_texture(device(), target_, kSize, kSize, 4);
    EXPECT_TRUE(bytes.has_value());
    // The target's bytes run blue, green, red, alpha, so red is byte 2 of four: pixel (10, 10) is
    // read at (10 * 16 + 10) * 4 + 2 = 682.
    return (*bytes)[static_cast<std::size_t>((y * kSize + x) * 4 + 2)];
  }

  static inline std::unique_ptr<test::HeadlessGpu> gpu_;
  SDL_GPUTexture* target_ = nullptr;
  std::array<assets::Rgb, 256> palette_{};
};

using pvr::gpu::BandMark;
using pvr::gpu::DropShadow;

TEST_F(DisplayFrameTest, ShowsOnlyFramesOfItsDrawersKind) {
  DisplayFrame by_gpu = frame(false);
  DisplayFrame by_cpu = frame(true);
  const gpu::Frame recorded;
  const IndexedSurface surface(kSize, kSize);
  EXPECT_EQ(show(by_cpu, &recorded, {}, {}).error(),
            "the GPU's frame isn't for a picture the CPU's frames are copied into");
  EXPECT_EQ(show(by_gpu, &surface, {}, {}).error(), "the CPU's frame isn't for a picture the GPU draws into");
  EXPECT_TRUE(show(by_gpu, &recorded, {}, {}));
  EXPECT_TRUE(show(by_cpu, &surface, {}, {}));
}

// Index 200 everywhere, and (8, 8) drawn by a casting op (band 1) on the
// GPU: the shadow {2, 2, 128} halves (10, 10) there; a CPU frame of the same
// picture is never shaded.
TEST_F(DisplayFrameTest, OnlyGpuFramesCastTheDropShadow) {
  const DropShadow shadow{2, 2, 128, true};
  DisplayFrame by_gpu = frame(false);
  gpu::Recorder recorder(kSize, kSize);
  recorder.fill({0, 0, kSize, kSize}, 200);
  // Called for its effect, not its result: it ends a run of puts. The fill is op 0 and the put at
  // (8, 8) is op 1, the op the mark below names.
  recorder.op_count();
  recorder.put(8, 8, 200);
  const gpu::Frame recorded = recorder.take_frame();
  const BandMark marks[] = {{1, 1}};
  ASSERT_TRUE(show(by_gpu, &recorded, marks, shadow));
  EXPECT_EQ(red_at(10, 10), 100);
  // The shadow at (9, 10) would come from (7, 8), which only the fill drew, so the pixel keeps its
  // 200.
  EXPECT_EQ(red_at(9, 10), 200);

  DisplayFrame by_cpu = frame(true);
  IndexedSurface surface(kSize, kSize);
  for (std::int32_t y = 0; y < kSize; ++y) surface.fill_row(0, y, kSize, 200);
  ASSERT_TRUE(show(by_cpu, &surface, marks, shadow));
  EXPECT_EQ(red_at(10, 10), 200);
}

TEST_F(DisplayFrameTest, ResizingWarnsOnceForASizeThatFails) {
  for (const bool cpu : {false, true}) {
    SCOPED_TRACE(cpu ? "the CPU" : "SDL");
    DisplayFrame f = frame(cpu);
    const std::string error =
        cpu ? "a picture needs a width and a height" : "an index target needs a width and a height";
    test::LogCapture log;
    // The size it already has: false here means nothing changed, not that something failed, and
    // nothing is logged.
    EXPECT_FALSE(f.resize(device(), {kSize, kSize}, "the match"));
    EXPECT_EQ(log.text(), "");
    EXPECT_FALSE(f.resize(device(), {0, 100}, "the match"));
    EXPECT_FALSE(f.resize(device(), {0, 100}, "the match"));
    EXPECT_EQ(log.lines(),
              (std::vector<std::string>{"warning|the match isn't drawn at 0 by 100, so it stays at 16 by 16: " + error}));
    // The failed size left the old drawer whole, so the frame still takes another size and keeps
    // its kind of drawer.
    EXPECT_TRUE(f.resize(device(), {10, 6}, "the match"));
    EXPECT_EQ(f.width(), 10);
    EXPECT_EQ(f.height(), 6);
    EXPECT_EQ(f.drawn_by_cpu(), cpu);

    log.clear();
    // The size that worked in between makes 0 by 100 worth a warning again, but still once for the
    // two calls.
    f.resize_in_place(device(), {0, 100}, "the match's HUD");
    f.resize_in_place(device(), {0, 100}, "the match's HUD");
    EXPECT_EQ(log.lines().size(), 1u);
    f.resize_in_place(device(), {12, 4}, "the match's HUD");
    EXPECT_EQ(f.width(), 12);
    f.resize_in_place(device(), {0, 100}, "the match's HUD");  // another size came between
    EXPECT_EQ(log.lines().size(), 2u);
  }
}

TEST_F(DisplayFrameTest, ResizingAGpuDrawerInPlaceKeepsItsPictures) {
  DisplayFrame f = frame(false);
  gpu::Recorder recorder(kSize, kSize);
  const std::vector<std::uint8_t> bytes{1, 2, 3, 4};
  PictureDraw d;
  d.width = 2;
  d.height = 2;
  d.source = PictureView{2, 2, 2, bytes};
  ASSERT_TRUE(recorder.draw(d));
  const gpu::Frame recorded = recorder.take_frame();
  // Showing the frame carries out its upload, so the index target now holds picture 1.
  ASSERT_TRUE(show(f, &recorded, {}, {}));
  f.resize_in_place(device(), {20, 20}, "the match");
  EXPECT_TRUE(std::get<pvr::gpu::IndexTarget>(f.drawer()).holds(1));
  EXPECT_TRUE(f.resize(device(), {24, 24}, "the match"));
  // Unlike resize_in_place, resize ends with a drawer that holds no pictures. A recorder doesn't
  // upload an unchanged picture again, so it has to forget its pictures before it draws for this
  // frame.
  EXPECT_EQ(std::get<pvr::gpu::IndexTarget>(f.drawer()).held_count(), 0u);
}

TEST_F(DisplayFrameTest, DrawByMovesEveryFrameOrNone) {
  DisplayFrame sky = frame(false);
  DisplayFrame stage = frame(false);
  DisplayFrame* const both[] = {&sky, &stage};
  test::LogCapture log;
  // Both frames are drawn by the GPU already: the call succeeds and logs nothing.
  EXPECT_TRUE(draw_by(device(), false, both, "the menu"));
  EXPECT_EQ(log.text(), "");

  int made = 0;
  // Makes the first drawer for real and fails on the second, so a CPU drawer for the sky exists
  // when the stage's is refused. It must not be put in use: both frames stay with the GPU.
  const DrawerMaker second_fails = [&](SDL_GPUDevice* d, bool cpu, pvr::gpu::PictureSize size)
      -> std::expected<Drawer, std::string> {
    if (++made == 2) return std::unexpected(std::string("no room"));
    return make_drawer(d, cpu, size);
  };
  EXPECT_FALSE(draw_by(device(), true, both, "the menu", second_fails));
  EXPECT_EQ(log.lines(),
            (std::vector<std::string>{"warning|the menu isn't drawn by the CPU, so it stays drawn by SDL: no room"}));
  EXPECT_FALSE(sky.drawn_by_cpu());
  EXPECT_FALSE(stage.drawn_by_cpu());

  log.clear();
  EXPECT_TRUE(draw_by(device(), true, both, "the menu"));
  EXPECT_EQ(log.lines(), (std::vector<std::string>{"debug|the menu drawn by the CPU"}));
  EXPECT_TRUE(sky.drawn_by_cpu());
  EXPECT_TRUE(stage.drawn_by_cpu());
  EXPECT_EQ(sky.width(), kSize);
  // Moves one frame alone; the sky isn't passed and the two needn't share a kind of drawer.
  EXPECT_TRUE(draw_by_one(device(), false, stage, "the menu's stage"));
  EXPECT_FALSE(stage.drawn_by_cpu());
}

}  // namespace
}  // namespace pvr::renderer
