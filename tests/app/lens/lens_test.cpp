/// @file lens_test.cpp The lens over time: its effect at the ends and between,
/// when an opening is done, and what an opening or a closing-in leaves on
/// the target at its start and its end, read back from B8G8R8A8 textures.
#include "app/lens/lens.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

#include "support/gpu_device.h"

namespace pvr::app {
namespace {

// Checks the lens at three levels: the pure numbers of lens_effect, the clock of an opening, and
// the pixels that an opening or a closing-in draws. The GPU tests share one headless device and
// one pipeline, made once for the suite for this texture format. Each picture is filled and its
// mipmaps made before a draw reads it, and each command buffer is waited for before the next step.
// Red against black lets a single channel tell which picture is on the target.
constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;

TEST(LensEffect, PlainAtTheStartAndNothingLeftAtTheEnd) {
  const LensEffect plain = lens_effect(0);
  EXPECT_EQ(plain.zoom, 1);
  EXPECT_EQ(plain.bulge, 0);
  EXPECT_EQ(plain.blur, 0);
  EXPECT_EQ(plain.spread, 0);
  EXPECT_EQ(plain.hole_radius, 0);
  EXPECT_EQ(plain.opacity, 1);
  const LensEffect gone = lens_effect(1);
  EXPECT_FLOAT_EQ(gone.zoom, 1.45f);
  EXPECT_FLOAT_EQ(gone.bulge, 0.8f);
  EXPECT_FLOAT_EQ(gone.blur, 0.009259259f);
  EXPECT_FLOAT_EQ(gone.spread, 0.035f);
  // Wider than the corners (radii are fractions of the half-diagonal).
  EXPECT_FLOAT_EQ(gone.hole_radius, 1.5f);
  EXPECT_EQ(gone.opacity, 0);
  EXPECT_FLOAT_EQ(gone.hole_edge, 0.45f);
  // Halfway: d = 0.5^1.5, the smooth step's half, 1 - 1/8.
  const LensEffect half = lens_effect(0.5f);
  // 0.5^1.5 is about 0.354, so the bulge is about 0.283, well under half of its final 0.8.
  EXPECT_FLOAT_EQ(half.bulge, 0.8f * std::pow(0.5f, 1.5f));
  EXPECT_FLOAT_EQ(half.hole_radius, 0.75f);
  EXPECT_FLOAT_EQ(half.opacity, 0.875f);
  // Outside [0, 1] the ends hold.
  EXPECT_EQ(lens_effect(-3).opacity, 1);
  EXPECT_EQ(lens_effect(7).opacity, 0);
  // NaN fails every ordered comparison, so an ordinary clamp would let it through; it has to count
  // as the start.
  EXPECT_EQ(lens_effect(std::numeric_limits<float>::quiet_NaN()).opacity, 1);
}

class LensTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    gpu_ = std::make_unique<test::HeadlessGpu>();
    // A missing device is left for SetUp to report, since a pipeline can't be made without one.
    if (gpu_->device() != nullptr) {
      auto made = gpu::make_lens_pipeline(gpu_->device(), kScreen);
      if (made) lens_ = std::make_unique<gpu::LensPass>(std::move(*made));
    }
  }
  static void TearDownTestSuite() {
    // The pass goes before the device it was made on.
    lens_.reset();
    gpu_.reset();
  }
  void SetUp() override {
    ASSERT_NE(device(), nullptr) << gpu_->error();
    ASSERT_NE(lens_, nullptr);
  }
  static SDL_GPUDevice* device() { return gpu_->device(); }

  // Submits what f records and waits for it, so that later steps see the result. A failed
  // assertion here returns only from this function, not from the test that called it.
  template <class F>
  void record(F&& f) {
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    ASSERT_NE(buffer, nullptr);
    f(buffer);
    ASSERT_TRUE(test::submit_and_wait(device(), buffer));
  }
  void clear(const gpu::TargetTexture& target, std::array<float, 4> c) {
    record([&](SDL_GPUCommandBuffer* buffer) {
      SDL_GPUColorTargetInfo info{};
      info.texture = target.texture;
      info.load_op = SDL_GPU_LOADOP_CLEAR;
      info.store_op = SDL_GPU_STOREOP_STORE;
      info.clear_color = {c[0], c[1], c[2], c[3]};
      // The pass draws nothing: its load operation does the clearing and its store operation keeps
      // the result.
      SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
    });
  }
  /// The picture filled with red and its mipmaps made.
  void fill_red(const gpu::ScreenPicture& picture) {
    // The clear reaches only the largest level; the mipmaps then carry the red into the smaller
    // ones.
    clear({picture.texture(), picture.width(), picture.height()}, {1, 0, 0, 1});
    record([&](SDL_GPUCommandBuffer* buffer) { picture.make_mipmaps(buffer); });
  }
  /// The red channel of every pixel of a black 16 x 16 target after the
  /// draw.
  template <class D>
  std::vector<std::uint8_t> reds_after(const D& drawn, std::uint64_t now) {
    SDL_GPUTexture* texture = test::make_colour_texture(device(), kScreen, kSide, kSide);
    EXPECT_NE(texture, nullptr);
    const gpu::TargetTexture target{texture, kSide, kSide};
    clear(target, {0, 0, 0, 1});
    record([&](SDL_GPUCommandBuffer* buffer) { EXPECT_TRUE(drawn.draw(buffer, target, now)); });
    auto bytes = test::read_texture(device(), texture, kSide, kSide, 4);
    SDL_ReleaseGPUTexture(device(), texture);
    // Only an expectation, because a fatal assertion can't be used in a function that returns a
    // value. A failed read gives an empty list, which all() turns down.
    EXPECT_TRUE(bytes.has_value());
    std::vector<std::uint8_t> reds;
    if (bytes) {
      // Bytes lie in the order B, G, R, A, so red is the third of each four.
      for (std::size_t i = 0; i < bytes->size(); i += 4) reds.push_back((*bytes)[i + 2]);
    }
    return reds;
  }
  static bool all(const std::vector<std::uint8_t>& values, std::uint8_t value) {
    // all_of holds for an empty range, so emptiness is ruled out first.
    return !values.empty() && std::ranges::all_of(values, [value](std::uint8_t v) { return v == value; });
  }

  static constexpr std::int32_t kSide = 16;
  static inline std::unique_ptr<test::HeadlessGpu> gpu_;
  static inline std::unique_ptr<gpu::LensPass> lens_;
};

TEST_F(LensTest, AnOpeningIsDoneSixHundredMillisecondsAfterItsStart) {
  auto opening = LensOpening::make(device(), kScreen, {kSide, kSide}, lens_.get(), false);
  ASSERT_TRUE(opening) << opening.error();
  EXPECT_FALSE(opening->done(5'000));
  EXPECT_EQ(opening->t_at(5'000), 0);
  opening->start(1'000);
  // A time before the start must not wrap round in unsigned arithmetic and pass for a finished
  // opening.
  EXPECT_FALSE(opening->done(999));
  EXPECT_FALSE(opening->done(1'599));
  EXPECT_TRUE(opening->done(1'600));
  EXPECT_EQ(opening->t_at(999), 0);
  EXPECT_FLOAT_EQ(opening->t_at(1'300), 0.5f);
  EXPECT_EQ(opening->t_at(9'000), 1);
  // With the last argument true the time runs backwards, from 1 to 0: 150 of 600 ms gives 1 - 0.25
  // = 0.75.
  auto closing = LensOpening::make(device(), kScreen, {kSide, kSide}, lens_.get(), true);
  ASSERT_TRUE(closing);
  EXPECT_EQ(closing->t_at(0), 1);
  closing->start(0);
  EXPECT_FLOAT_EQ(closing->t_at(150), 0.75f);
  EXPECT_EQ(closing->t_at(600), 0);
  EXPECT_EQ(LensOpening::make(device(), kScreen, {0, 4}, lens_.get(), false).error(),
            "a picture of the screen needs pixels");
}

TEST_F(LensTest, AnUnstartedOpeningShowsItsWholePictureAndAFinishedOneNothing) {
  auto opening = LensOpening::make(device(), kScreen, {kSide, kSide}, lens_.get(), false);
  ASSERT_TRUE(opening) << opening.error();
  fill_red(opening->picture());
  EXPECT_TRUE(all(reds_after(*opening, 10'000), 255));
  opening->start(10'000);
  // At 600 ms the opacity is 0, so the black target shows unchanged.
  EXPECT_TRUE(all(reds_after(*opening, 10'600), 0));
}

TEST_F(LensTest, AClosingInStartsAsTheMatchAndEndsAsTheMenu) {
  auto closing = LensClosing::make(device(), kScreen, {kSide, kSide}, lens_.get());
  ASSERT_TRUE(closing) << closing.error();
  // The match's last picture is red, the menu's black.
  fill_red(closing->picture());
  clear(closing->inner().target(), {0, 0, 0, 1});
  record([&](SDL_GPUCommandBuffer* buffer) { closing->inner().picture().make_mipmaps(buffer); });
  EXPECT_TRUE(all(reds_after(*closing, 0), 255));
  // Until this start only the match's red shows; 600 ms later, at 700, the inner picture covers
  // it.
  closing->inner().start(100);
  EXPECT_TRUE(all(reds_after(*closing, 700), 0));
}

}  // namespace
}  // namespace pvr::app
