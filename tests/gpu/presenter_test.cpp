/// @file presenter_test.cpp Presenting through the palette read back from a
/// B8G8R8A8 target: stretching, the see-through index, the drop shadow, and
/// the CPU picture's errors.
#include "gpu/presenter.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "gpu/gpu_fixture.h"
#include "renderer/gpu/recorder.h"

namespace pvr::gpu {
namespace {

// In memory a pixel is blue, green, red, alpha, so the bytes read back need reordering before they
// are compared with palette colours.
constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;

using Colour = std::array<std::uint8_t, 3>;  // red, green, blue

// Entry i is (i, 255 - i, i / 2), so no two entries are alike and red gives the index away: entry
// 3 is (3, 252, 1).
std::array<assets::Rgb, 256> test_palette() {
  std::array<assets::Rgb, 256> palette{};
  for (std::size_t i = 0; i < palette.size(); ++i) {
    palette[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i), static_cast<std::uint8_t>(i / 2)};
  }
  // Odd components make the rounding visible when a shade halves them: 201 becomes 100.5, and the
  // shadow test expects 100.
  palette[5] = {201, 101, 51};
  return palette;
}

Colour colour_of(const assets::Rgb& c) { return {c.red, c.green, c.blue}; }

// Gives each test a fresh 16 x 16 target, so no colours carry over between tests. Drawing goes
// through record(), which waits for the GPU, and so the target can be read straight afterwards.
class PresenterTest : public GpuTest {
 protected:
  void SetUp() override {
    GpuTest::SetUp();
    target_ = test::make_colour_texture(device(), kScreen, kSize, kSize);
    ASSERT_NE(target_, nullptr);
  }
  // Runs before the suite lets go of the device, which the release still needs.
  void TearDown() override { SDL_ReleaseGPUTexture(device(), target_); }

  TargetTexture target() const { return {target_, kSize, kSize}; }

  // Records into a command buffer of its own, and waits.
  template <class F>
  void record(F&& f) {
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    ASSERT_NE(buffer, nullptr);
    // An ASSERT that fails inside f leaves only f, so the acquired buffer is still submitted.
    f(buffer);
    ASSERT_TRUE(test::submit_and_wait(device(), buffer));
  }

  void clear(const Colour& c) {
    record([&](SDL_GPUCommandBuffer* buffer) {
      SDL_GPUColorTargetInfo info{};
      info.texture = target_;
      info.load_op = SDL_GPU_LOADOP_CLEAR;
      info.store_op = SDL_GPU_STOREOP_STORE;
      info.clear_color = {c[0] / 255.0f, c[1] / 255.0f, c[2] / 255.0f, 1.0f};
      // The pass draws nothing: beginning it with the clear load op fills the texture, and the
      // store op keeps the result.
      SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
    });
  }

  // Makes a picture on the GPU and writes its indices in one submitted buffer. The indices go row
  // by row without gaps, width times height of them.
  CPUPicture picture(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& indices) {
    auto made = CPUPicture::create(device(), width, height);
    EXPECT_TRUE(made.has_value()) << made.error();
    record([&](SDL_GPUCommandBuffer* buffer) {
      ASSERT_TRUE(made->fill(buffer, [&](std::span<std::uint8_t> bytes) { std::ranges::copy(indices, bytes.begin()); }));
    });
    return std::move(*made);
  }

  // The target's colours, row by row.
  std::vector<Colour> colours() {
    const auto bytes = read(target_, kSize, kSize, 4);
    std::vector<Colour> result;
    // Puts red first and drops the alpha. The bound i + 3 takes whole pixels only, and a failed
    // read, which gives no bytes, yields no colours.
    for (std::size_t i = 0; i + 3 < bytes.size(); i += 4) result.push_back({bytes[i + 2], bytes[i + 1], bytes[i]});
    return result;
  }
  Colour at(const std::vector<Colour>& c, std::int32_t x, std::int32_t y) const {
    return c[static_cast<std::size_t>(y * kSize + x)];
  }

  static constexpr std::int32_t kSize = 16;
  SDL_GPUTexture* target_ = nullptr;
  std::array<assets::Rgb, 256> palette_ = test_palette();
};

TEST_F(PresenterTest, RefusesFormatsOtherThanEightBitColour) {
  // No see-through index is asked for here, so the format alone is the reason for the refusal.
  EXPECT_EQ(make_present_pipeline(device(), SDL_GPU_TEXTUREFORMAT_R16G16B16A16_FLOAT, std::nullopt).error(),
            "the screen's format shows other colours than the palette's");
  EXPECT_TRUE(make_present_pipeline(device(), SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM, 255));
}

TEST_F(PresenterTest, StretchesThePictureOverTheShownRectangle) {
  auto presenter = make_present_pipeline(device(), kScreen, std::nullopt);
  ASSERT_TRUE(presenter) << presenter.error();
  // The rows are 1 2 and 3 4. Over the rectangle from (2, 2) up to but not including (6, 6), each
  // index covers 2 x 2 pixels: target (4, 3) maps to column (4 - 2) / 2 = 1, row (3 - 2) / 2 = 0,
  // which holds 2.
  const CPUPicture p = picture(2, 2, {1, 2, 3, 4});
  clear({9, 9, 9});
  record([&](SDL_GPUCommandBuffer* buffer) {
    ASSERT_TRUE(presenter->present_cpu(buffer, target(), {2, 2, 6, 6}, p, palette_));
    // An empty rectangle counts as success and draws nothing, so (8, 8) keeps the cleared colour.
    ASSERT_TRUE(presenter->present_cpu(buffer, target(), {8, 8, 8, 12}, p, palette_));  // width 0
  });
  const auto c = colours();
  EXPECT_EQ(at(c, 2, 2), colour_of(palette_[1]));
  EXPECT_EQ(at(c, 3, 3), colour_of(palette_[1]));
  EXPECT_EQ(at(c, 4, 3), colour_of(palette_[2]));
  EXPECT_EQ(at(c, 3, 4), colour_of(palette_[3]));
  EXPECT_EQ(at(c, 5, 5), colour_of(palette_[4]));
  EXPECT_EQ(at(c, 1, 2), (Colour{9, 9, 9}));
  EXPECT_EQ(at(c, 6, 6), (Colour{9, 9, 9}));
  EXPECT_EQ(at(c, 8, 8), (Colour{9, 9, 9}));
}

TEST_F(PresenterTest, TheSeeThroughIndexKeepsTheTargetsColour) {
  auto presenter = make_present_pipeline(device(), kScreen, 255);
  ASSERT_TRUE(presenter) << presenter.error();
  std::vector<std::uint8_t> indices(kSize * kSize, 255);
  // One ordinary index at (7, 3) among see-through ones. Entry 255 of the palette is (255, 0,
  // 127), so drawing it by mistake would show against the cleared colour.
  indices[3 * kSize + 7] = 5;
  const CPUPicture p = picture(kSize, kSize, indices);
  clear({40, 80, 120});
  record([&](SDL_GPUCommandBuffer* buffer) {
    ASSERT_TRUE(presenter->present_cpu(buffer, target(), {0, 0, kSize, kSize}, p, palette_));
  });
  const auto c = colours();
  for (std::int32_t y = 0; y < kSize; ++y) {
    for (std::int32_t x = 0; x < kSize; ++x) {
      EXPECT_EQ(at(c, x, y), (x == 7 && y == 3 ? colour_of(palette_[5]) : Colour{40, 80, 120})) << x << "," << y;
    }
  }
}

TEST_F(PresenterTest, TheDropShadowDarkensBackgroundPixelsUnderCastingDrawing) {
  auto presenter = make_present_pipeline(device(), kScreen, std::nullopt);
  ASSERT_TRUE(presenter) << presenter.error();
  PVR_INDEX_TARGET_OR_SKIP(index, kSize, kSize);
  renderer::gpu::Recorder recorder(kSize, kSize);
  recorder.fill({0, 0, kSize, kSize}, 5);
  recorder.op_count();
  // Uses the same index as the background, so any difference in colour comes from the shadow and
  // not from the drawing.
  recorder.put(8, 8, 5);
  // The put is op 1 and starts the casting layer; the fill, op 0, comes before the mark and stays
  // background.
  const BandMark marks[] = {{1, 1}};
  ASSERT_TRUE(run(*index, recorder.take_frame(), marks));
  // A shade of 128 halves the colour. 300 lies beyond full brightness and has to leave it
  // unchanged instead of making it lighter. Each round covers the whole target, so no clear is
  // needed between them.
  for (const std::uint32_t shade : {128u, 300u}) {
    SCOPED_TRACE(shade);
    record([&](SDL_GPUCommandBuffer* buffer) {
      ASSERT_TRUE(presenter->present_gpu(buffer, target(), {0, 0, kSize, kSize}, *index, palette_,
                                         DropShadow{2, 2, shade, true}));
    });
    const auto c = colours();
    // The offset is (2, 2), so a pixel looks up and left for its caster: (10, 10) finds the put at
    // (8, 8), while (11, 10) looks at (9, 8), where nothing casts.
    EXPECT_EQ(at(c, 10, 10), (shade == 128 ? Colour{100, 50, 25} : Colour{201, 101, 51}));
    EXPECT_EQ(at(c, 8, 8), (Colour{201, 101, 51}));  // drawn in band 1 itself
    EXPECT_EQ(at(c, 1, 1), (Colour{201, 101, 51}));  // its neighbour lies outside the picture
    EXPECT_EQ(at(c, 11, 10), (Colour{201, 101, 51}));
  }
}

TEST_F(PresenterTest, CpuPicturesNeedASizeAndASurfaceOfIt) {
  EXPECT_EQ(CPUPicture::create(device(), 0, 5).error(), "a picture needs a width and a height");
  auto p = CPUPicture::create(device(), 320, 240);
  ASSERT_TRUE(p) << p.error();
  // Only the height differs, 200 against 240, so matching widths alone must not be enough.
  const renderer::IndexedSurface surface(320, 200);
  record([&](SDL_GPUCommandBuffer* buffer) {
    EXPECT_EQ(p->upload(buffer, surface).error(), "the surface isn't the picture's size");
  });
  // Rows wider than the picture are copied row by row.
  std::vector<std::uint8_t> bytes(6 * 3);
  // Each byte holds its own offset. Rows start at 0, 6 and 12, and the two spare bytes of each,
  // such as 4 and 5, must not turn up in the picture.
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const renderer::IndexedSurface wide(4, 3, 6, bytes);
  auto small = CPUPicture::create(device(), 4, 3);
  ASSERT_TRUE(small);
  record([&](SDL_GPUCommandBuffer* buffer) { ASSERT_TRUE(small->upload(buffer, wide)); });
  EXPECT_EQ(read(small->texture(), 4, 3), (std::vector<std::uint8_t>{0, 1, 2, 3, 6, 7, 8, 9, 12, 13, 14, 15}));
}

}  // namespace
}  // namespace pvr::gpu
