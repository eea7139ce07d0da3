/// @file screen_test.cpp Screen pictures, the zoom layouts, the canvas and
/// the lens, read back from B8G8R8A8 textures.
#include "gpu/screen.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gpu/gpu_fixture.h"

namespace pvr::gpu {
namespace {

constexpr SDL_GPUTextureFormat kScreenFormat = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;

TEST(ZoomLayout, WholeScalesWithTwoSparePixelsAround) {
  EXPECT_EQ(zoom_layout({1280, 720}, 1.0), (ZoomLayout{1280, 720, 1, 0, 0, 1280, 720}));
  // 1280 / 2.5 = 512 and 720 / 2.5 = 288, each with 2 spare pixels: 514 x 290. The scale goes up
  // to the whole number 3, so the shown part starts one scaled pixel in, at 3, and ends at 3 + 512
  // * 3 = 1539 and 3 + 288 * 3 = 867.
  EXPECT_EQ(zoom_layout({1280, 720}, 2.5), (ZoomLayout{514, 290, 3, 3, 3, 1539, 867}));
  EXPECT_EQ(zoom_layout({1280, 720}, 8.0), (ZoomLayout{162, 92, 8, 8, 8, 1288, 728}));
  // An empty screen gets the unzoomed layout, at scale 1 in spite of the zoom of 2.
  EXPECT_EQ(zoom_layout({0, 720}, 2.0), (ZoomLayout{0, 720, 1, 0, 0, 0, 720}));
  // The canvas is (1280 + 2) * 2 by (720 + 2) * 2, although the layout at zoom 8 fills just 162 *
  // 8 = 1296 by 92 * 8 = 736. At zoom 1 there is no canvas at all.
  EXPECT_EQ(zoom_canvas_size({1280, 720}, 8.0), (PictureSize{2564, 1444}));
  EXPECT_EQ(zoom_canvas_size({1280, 720}, 1.0), (PictureSize{0, 0}));
}

// Supplies the recording and clearing that the tests share. Unlike a fixture with one target, each
// test makes its own textures and must release the raw ones itself.
class ScreenTest : public GpuTest {
 protected:
  template <class F>
  void record(F&& f) {
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    ASSERT_NE(buffer, nullptr);
    f(buffer);
    ASSERT_TRUE(test::submit_and_wait(device(), buffer));
  }
  // The components are red, green, blue and alpha from 0 to 1, whatever the byte order of the
  // texture.
  void clear(SDL_GPUTexture* texture, std::array<float, 4> c) {
    record([&](SDL_GPUCommandBuffer* buffer) {
      SDL_GPUColorTargetInfo info{};
      info.texture = texture;
      info.load_op = SDL_GPU_LOADOP_CLEAR;
      info.store_op = SDL_GPU_STOREOP_STORE;
      info.clear_color = {c[0], c[1], c[2], c[3]};
      SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
    });
  }
};

TEST_F(ScreenTest, ScreenPicturesHaveAFullMipChain) {
  EXPECT_EQ(ScreenPicture::create(device(), kScreenFormat, 0, 5).error(), "a picture of the screen needs pixels");
  // A depth format can't be a colour target, so it stands for a screen format the device refuses.
  EXPECT_EQ(ScreenPicture::create(device(), SDL_GPU_TEXTUREFORMAT_D16_UNORM, 4, 4).error(),
            "the GPU cannot draw on the screen's format and read it too");
  auto one = ScreenPicture::create(device(), kScreenFormat, 1, 1);
  ASSERT_TRUE(one) << one.error();
  EXPECT_EQ(one->levels(), 1u);
  // With a single level there is nothing to scale down, but the call must still leave a buffer
  // that can be submitted.
  record([&](SDL_GPUCommandBuffer* buffer) { one->make_mipmaps(buffer); });
  auto wide = ScreenPicture::create(device(), kScreenFormat, 1280, 720);
  ASSERT_TRUE(wide) << wide.error();
  // Halving 1280 down to 1 passes through 640, 320, 160, 80, 40, 20, 10, 5 and 2, which makes 11
  // levels; the longer side decides.
  EXPECT_EQ(wide->levels(), 11u);
}

TEST_F(ScreenTest, TheCanvasIsMadeAndClearedOncePerSize) {
  EXPECT_EQ(Canvas::create(device(), SDL_GPU_TEXTUREFORMAT_D16_UNORM).error(),
            "the GPU cannot draw on and read a picture in the screen's format");
  auto canvas = Canvas::create(device(), kScreenFormat);
  ASSERT_TRUE(canvas);
  // Creating the canvas only checks the format; the texture waits until a size is asked for.
  EXPECT_EQ(canvas->texture(), nullptr);
  record([&](SDL_GPUCommandBuffer* buffer) {
    EXPECT_EQ(canvas->make_canvas(buffer, {0, 4}).error(), "a canvas needs a width and a height");
  });
  TargetTexture first;
  record([&](SDL_GPUCommandBuffer* buffer) { first = *canvas->make_canvas(buffer, {4, 4}); });
  EXPECT_EQ(read(first.texture, 4, 4, 4), std::vector<std::uint8_t>(64, 0));  // transparent black
  // Paints the canvas red as a marker: if asking for the same size cleared it again, the red byte,
  // number 2 of the pixel, would be back at 0.
  clear(first.texture, {1, 0, 0, 1});
  TargetTexture again;
  record([&](SDL_GPUCommandBuffer* buffer) { again = *canvas->make_canvas(buffer, {4, 4}); });
  EXPECT_EQ(again.texture, first.texture);
  EXPECT_EQ(read(again.texture, 4, 4, 4)[2], 255);  // not cleared again
  TargetTexture bigger;
  // Another size needs another texture, which starts transparent again: 6 * 2 * 4 = 48 zero bytes.
  record([&](SDL_GPUCommandBuffer* buffer) { bigger = *canvas->make_canvas(buffer, {6, 2}); });
  EXPECT_EQ(canvas->size(), (PictureSize{6, 2}));
  EXPECT_EQ(read(bigger.texture, 6, 2, 4), std::vector<std::uint8_t>(48, 0));
}

TEST_F(ScreenTest, BlitsTakeOnlyThePartInsideTheCanvas) {
  auto canvas = Canvas::create(device(), kScreenFormat);
  ASSERT_TRUE(canvas);
  TargetTexture made;
  record([&](SDL_GPUCommandBuffer* buffer) { made = *canvas->make_canvas(buffer, {4, 4}); });
  // The canvas: blue on the left half, red on the right.
  clear(made.texture, {1, 0, 0, 1});
  SDL_GPUTexture* blue = test::make_colour_texture(device(), kScreenFormat, 2, 4);
  ASSERT_NE(blue, nullptr);
  clear(blue, {0, 0, 1, 1});
  record([&](SDL_GPUCommandBuffer* buffer) {
    // Only columns 0 and 1 are overwritten. Loading the destination, where a clear would wipe it,
    // keeps the right half red.
    SDL_GPUBlitInfo info{};
    info.source = {blue, 0, 0, 0, 0, 2, 4};
    info.destination = {made.texture, 0, 0, 0, 0, 2, 4};
    info.load_op = SDL_GPU_LOADOP_LOAD;
    info.filter = SDL_GPU_FILTER_NEAREST;
    SDL_BlitGPUTexture(buffer, &info);
  });
  // The recorded blit has finished by now, because record() waits, so the texture is no longer in
  // use.
  SDL_ReleaseGPUTexture(device(), blue);
  SDL_GPUTexture* target = test::make_colour_texture(device(), kScreenFormat, 2, 2);
  ASSERT_NE(target, nullptr);
  // Green occurs nowhere on the canvas, so a green pixel means that nothing was drawn there.
  clear(target, {0, 1, 0, 1});
  // Wholly outside: nothing.
  record([&](SDL_GPUCommandBuffer* buffer) { canvas->blit_to(buffer, {target, 2, 2}, {10, 10, 12, 12}); });
  EXPECT_EQ(read(target, 2, 2, 4)[1], 255);
  // Reaching past the canvas: the part inside, (2, 2) to (4, 4), one to one.
  record([&](SDL_GPUCommandBuffer* buffer) { canvas->blit_to(buffer, {target, 2, 2}, {2, 2, 9, 9}); });
  const auto bytes = read(target, 2, 2, 4);
  // The area asked for is 7 x 7, but only 2 x 2 of it lies on the canvas and fills the target. All
  // four pixels must be red: blue would mean the wrong columns, green a part left undrawn.
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(bytes[i * 4 + 2], 255) << i;  // red
    EXPECT_EQ(bytes[i * 4 + 1], 0) << i;
  }
  SDL_ReleaseGPUTexture(device(), target);
}

TEST_F(ScreenTest, TheLensBlendsBySeeThroughAndOpacity) {
  auto lens = make_lens_pipeline(device(), kScreenFormat);
  ASSERT_TRUE(lens) << lens.error();
  auto source = ScreenPicture::create(device(), kScreenFormat, 16, 16);
  ASSERT_TRUE(source);
  clear(source->texture(), {1, 1, 1, 1});
  // Comes after the clear, which reaches only the top level; the smaller levels get their white
  // from here.
  record([&](SDL_GPUCommandBuffer* buffer) { source->make_mipmaps(buffer); });
  SDL_GPUTexture* target = test::make_colour_texture(device(), kScreenFormat, 16, 16);
  ASSERT_NE(target, nullptr);

  clear(target, {0, 0, 0, 1});
  // The last value is the opacity. At 0 the white source must not show at all, even with the other
  // effects turned on.
  const LensEffect shut{1.5f, 0.3f, 0.01f, 0.02f, 0.5f, 0.1f, 0.0f};
  record([&](SDL_GPUCommandBuffer* buffer) { ASSERT_TRUE(lens->draw(buffer, {target, 16, 16}, *source, shut)); });
  const auto unchanged = read(target, 16, 16, 4);
  for (std::size_t i = 0; i < unchanged.size(); i += 4) ASSERT_EQ(unchanged[i], 0) << i / 4;

  // No hole: the alpha is the opacity away from the very middle.
  const LensEffect half{1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.5f};
  record([&](SDL_GPUCommandBuffer* buffer) { ASSERT_TRUE(lens->draw(buffer, {target, 16, 16}, *source, half)); });
  const auto blended = read(target, 16, 16, 4);
  for (std::size_t i = 0; i < blended.size(); i += 4) {
    ASSERT_NEAR(blended[i], 128, 1) << i / 4;
    ASSERT_EQ(blended[i + 3], 255) << i / 4;  // the target's alpha stays
  }
  SDL_ReleaseGPUTexture(device(), target);
}

}  // namespace
}  // namespace pvr::gpu
