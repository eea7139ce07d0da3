/// @file gpu_render_test.cpp The toolkit's render interface on the GPU:
/// frames drawn into a texture and read back.
#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <SDL3_image/SDL_image.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>
#include <vector>

#include "rmlui/gpu_render.h"
#include "rmlui/support/headless_ui.h"
#include "support/gpu_device.h"

namespace pvr::rmlui {
namespace {

// Draws through the toolkit's render interface into an offscreen texture and compares the pixels
// read back with worked-out colours. A test clears a target with make_target, records its draws
// inside frame, which submits them and waits, then takes the bytes with read and picks pixels with
// at. The GPU device is shared by the whole suite, while targets and renderers belong to a single
// test or case. Some tests also follow the renderer's own counters for passes, pooled buffers and
// layer textures, or let device calls fail.
constexpr SDL_GPUTextureFormat kFormat = SDL_GPU_TEXTUREFORMAT_R8G8B8A8_UNORM;
using Rgba = std::array<std::uint8_t, 4>;

/// A rectangle of one premultiplied colour, in window pixels.
struct Rect {
  std::vector<Rml::Vertex> vertices;
  // Two triangles that share the diagonal from corner 0 to corner 2, so the vertices have to go
  // round the rectangle in order.
  std::vector<int> indices{0, 1, 2, 0, 2, 3};
};

// Corners run from the top left to the top right, bottom right and bottom left, with y pointing
// down. Texture coordinates go from 0 to 1 on both axes, which stretches one whole texture over
// the rectangle.
Rect rect(float x0, float y0, float x1, float y1, Rml::ColourbPremultiplied colour) {
  return {{{{x0, y0}, colour, {0, 0}}, {{x1, y0}, colour, {1, 0}}, {{x1, y1}, colour, {1, 1}},
           {{x0, y1}, colour, {0, 1}}}};
}

// The device outlives the tests: a renderer is a local of the test body and is gone before
// TearDown, which releases the target, and the device goes last with the suite.
class GpuRenderTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { gpu_ = std::make_unique<test::HeadlessGpu>(); }
  static void TearDownTestSuite() { gpu_.reset(); }
  // A fatal failure here keeps the test body from running without a device. TearDown still runs,
  // but finds no target and leaves the device alone.
  void SetUp() override { ASSERT_NE(device(), nullptr) << gpu_->error(); }
  void TearDown() override {
    if (target_ != nullptr) SDL_ReleaseGPUTexture(device(), target_);
  }
  static SDL_GPUDevice* device() { return gpu_->device(); }

  /// A target of the size cleared to opaque dark blue, remade when the size
  /// changes.
  void make_target(std::int32_t width, std::int32_t height) {
    // Each call replaces the target, so a loop over cases starts every case on a freshly cleared
    // picture.
    if (target_ != nullptr) SDL_ReleaseGPUTexture(device(), target_);
    target_ = test::make_colour_texture(device(), kFormat, width, height);
    width_ = width;
    height_ = height;
    ASSERT_NE(target_, nullptr) << SDL_GetError();
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUColorTargetInfo info{};
    info.texture = target_;
    info.load_op = SDL_GPU_LOADOP_CLEAR;
    info.store_op = SDL_GPU_STOREOP_STORE;
    info.clear_color = {0.0f, 0.0f, 0.2f, 1.0f};
    // The pass holds no draws: its load operation does the clearing, and the store operation keeps
    // the result for the frame that follows.
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
    ASSERT_TRUE(test::submit_and_wait(device(), buffer).has_value());
  }

  /// One frame: what `inside` asks of the renderer between begin and end.
  template <typename Inside>
  void frame(RenderInterface_SDL_GPU& renderer, Inside inside) {
    // The renderer gets the command buffer but doesn't submit it. end_frame has to come before the
    // submit, so that what the renderer records at the end of a frame is still part of it, and the
    // wait lets read see the finished picture.
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    ASSERT_NE(buffer, nullptr) << SDL_GetError();
    renderer.begin_frame(buffer, target_, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_));
    inside();
    renderer.end_frame();
    ASSERT_TRUE(test::submit_and_wait(device(), buffer).has_value());
  }

  std::vector<std::uint8_t> read() {
    auto bytes = test::read_texture(device(), target_, width_, height_, 4);
    EXPECT_TRUE(bytes.has_value()) << bytes.error();
    return bytes ? *bytes : std::vector<std::uint8_t>{};
  }
  Rgba at(const std::vector<std::uint8_t>& bytes, int x, int y) const {
    // Rows are packed without padding, four bytes a pixel. In a target 64 wide, pixel (10, 10)
    // starts at byte (10 * 64 + 10) * 4 = 2600. The caller keeps x and y inside the target, as
    // nothing is checked here.
    const auto i = static_cast<std::size_t>((y * width_ + x) * 4);
    return {bytes[i], bytes[i + 1], bytes[i + 2], bytes[i + 3]};
  }

  static Rml::CompiledGeometryHandle compile(RenderInterface_SDL_GPU& renderer, const Rect& r) {
    return renderer.CompileGeometry(r.vertices, r.indices);
  }

  static inline std::unique_ptr<test::HeadlessGpu> gpu_;
  SDL_GPUTexture* target_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
};

// The colour make_target clears to, in bytes: 0.2 of 255 is 51. Both must change together.
constexpr Rgba kClear = {0, 0, 51, 255};
constexpr Rml::ColourbPremultiplied kRed{255, 0, 0, 255};
// Half-transparent green, premultiplied: half of the clear colour shows.
constexpr Rml::ColourbPremultiplied kHalfGreen{0, 128, 0, 128};

// The tolerance leaves room for rounding in blending and in storing a channel as eight bits.
void expect_near(Rgba got, Rgba want, int tolerance = 2) {
  for (std::size_t c = 0; c < 4; ++c) EXPECT_NEAR(got[c], want[c], tolerance) << "channel " << c;
}

// Runs the same draws straight into the target and through a multisampled layer, and expects the
// same pixels from both.
TEST_F(GpuRenderTest, DrawsBlendedGeometryWithAndWithoutMultisampling) {
  struct Case {
    SDL_GPUSampleCount wanted;
    bool layered;
  };
  for (const Case c : {Case{SDL_GPU_SAMPLECOUNT_1, false}, Case{SDL_GPU_SAMPLECOUNT_4, true}}) {
    SCOPED_TRACE(static_cast<int>(c.wanted));
    make_target(64, 32);
    RenderInterface_SDL_GPU renderer(device(), kFormat, c.wanted);
    // The sample count given to the renderer is a wish. sample_count tells what the device
    // granted, and without multisampling there is no layer to test.
    if (c.layered && renderer.sample_count() == SDL_GPU_SAMPLECOUNT_1) {
      GTEST_SKIP() << "this device has no multisampling for the target format";
    }
    frame(renderer, [&] {
      // Both squares are compiled at the origin and placed by the translation of the draw: red
      // covers x from 4 to 20, green x from 40 to 56, both y from 4 to 20.
      const auto red = compile(renderer, rect(0, 0, 16, 16, kRed));
      const auto green = compile(renderer, rect(0, 0, 16, 16, kHalfGreen));
      renderer.RenderGeometry(red, {4, 4}, 0);
      renderer.RenderGeometry(green, {40, 4}, 0);
      // Releasing in the frame that drew them must not take the squares out of the picture, which
      // the pixels below show.
      renderer.ReleaseGeometry(red);
      renderer.ReleaseGeometry(green);
    });
    EXPECT_EQ(renderer.layer_texture() != nullptr, c.layered);
    // The draws share one pass; the layer adds its composite.
    EXPECT_EQ(renderer.frame_passes(), c.layered ? 2u : 1u);
    const auto bytes = read();
    expect_near(at(bytes, 10, 10), {255, 0, 0, 255});
    // Premultiplied blending adds the source to what its alpha leaves of the target: blue is 51 *
    // (1 - 128 / 255), about 25, and alpha is 128 + 127 = 255.
    expect_near(at(bytes, 48, 10), {0, 128, 26, 255});
    // Between the squares, and on the next line below them, the clear colour must be untouched.
    expect_near(at(bytes, 30, 10), kClear);
    expect_near(at(bytes, 10, 25), kClear);
  }
}

TEST_F(GpuRenderTest, GeometryLivesAcrossFramesAndItsBuffersReturnAtTheEndOfTheFrame) {
  make_target(32, 32);
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  Rml::CompiledGeometryHandle square = 0;
  // Compiled in one frame and drawn in the next, so the handle and its buffers have to outlast the
  // frame that made them.
  frame(renderer, [&] { square = compile(renderer, rect(0, 0, 8, 8, kRed)); });
  ASSERT_NE(square, 0u);
  // One geometry takes two buffers from the pool, and both stay in use after the frame because the
  // geometry hasn't been released.
  EXPECT_EQ(renderer.pool_size(), 2u);
  EXPECT_EQ(renderer.pool_in_use(), 2u);

  frame(renderer, [&] {
    renderer.RenderGeometry(square, {0, 0}, 0);
    renderer.ReleaseGeometry(square);
    // Released, but its buffers are the frame's until its commands ran.
    EXPECT_EQ(renderer.pool_in_use(), 2u);
  });
  EXPECT_EQ(renderer.frame_passes(), 1u);
  EXPECT_EQ(renderer.pool_in_use(), 0u);
  expect_near(at(read(), 4, 4), {255, 0, 0, 255});

  // A smaller request takes the freed buffers again.
  frame(renderer, [&] {
    // Three vertices and three indices fit into buffers made for four and six, so the pool must
    // not grow beyond two.
    const Rect small{{{{0, 0}, kRed, {0, 0}}, {{1, 0}, kRed, {0, 0}}, {{0, 1}, kRed, {0, 0}}}, {0, 1, 2}};
    renderer.ReleaseGeometry(compile(renderer, small));
  });
  EXPECT_EQ(renderer.pool_size(), 2u);
  EXPECT_EQ(renderer.pool_in_use(), 0u);
}

TEST_F(GpuRenderTest, LayerTexturesFollowTheFrameSize) {
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_4);
  if (renderer.sample_count() == SDL_GPU_SAMPLECOUNT_1) GTEST_SKIP() << "no multisampling here";
  make_target(40, 30);
  frame(renderer, [] {});
  frame(renderer, [] {});
  // Two frames of 40 by 30 share one layer. The frame of 20 by 10 further down needs another,
  // which brings the count to two.
  EXPECT_EQ(renderer.layer_makes(), 1u);
  // Nothing drawn: nothing composited.
  EXPECT_EQ(renderer.frame_passes(), 0u);
  make_target(20, 10);
  frame(renderer, [] {});
  EXPECT_EQ(renderer.layer_makes(), 2u);
}

TEST_F(GpuRenderTest, ScissorClipsAndDisablingRestoresTheWholeFrame) {
  make_target(32, 16);
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  frame(renderer, [&] {
    const auto left = compile(renderer, rect(0, 0, 16, 8, kRed));
    const auto whole = compile(renderer, rect(0, 0, 32, 8, kRed));
    renderer.EnableScissorRegion(true);
    renderer.SetScissorRegion(Rml::Rectanglei::FromCorners({0, 0}, {8, 8}));
    // The square reaches to x = 16 but the region ends at 8, so pixel (12, 4) keeps the clear
    // colour.
    renderer.RenderGeometry(left, {0, 0}, 0);  // clipped to x < 8
    renderer.EnableScissorRegion(false);
    renderer.EnableScissorRegion(true);  // no new region: still the whole frame
    // Moved down by 8, this covers y from 8 to 16 over the full width. Pixel (28, 12) turns red
    // only if switching the scissor off dropped the old region, which ended at x = 8 and y = 8.
    renderer.RenderGeometry(whole, {0, 8}, 0);
    renderer.ReleaseGeometry(left);
    renderer.ReleaseGeometry(whole);
  });
  const auto bytes = read();
  expect_near(at(bytes, 4, 4), {255, 0, 0, 255});
  expect_near(at(bytes, 12, 4), kClear);
  expect_near(at(bytes, 28, 12), {255, 0, 0, 255});
}

TEST_F(GpuRenderTest, TexturesMultiplyTheColourAndHandleZeroDrawsTheColour) {
  make_target(32, 16);
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  // A single texel gives the same colour at every texture coordinate, so white vertices times this
  // texture must come out pure green.
  const std::array<Rml::byte, 4> green = {0, 255, 0, 255};
  const Rml::TextureHandle texture = renderer.GenerateTexture(green, {1, 1});
  ASSERT_NE(texture, 0u);
  const Rml::ColourbPremultiplied white{255, 255, 255, 255};
  frame(renderer, [&] {
    const auto square = compile(renderer, rect(0, 0, 8, 8, white));
    renderer.RenderGeometry(square, {0, 0}, texture);
    renderer.RenderGeometry(square, {16, 0}, 0);
    renderer.ReleaseGeometry(square);
    // The texture is released after the draw that uses it but before the commands run, and the
    // draw must still show it.
    renderer.ReleaseTexture(texture);
  });
  const auto bytes = read();
  expect_near(at(bytes, 4, 4), {0, 255, 0, 255});
  expect_near(at(bytes, 20, 4), {255, 255, 255, 255});
}

TEST_F(GpuRenderTest, FilePicturesLoadByTheirExtensionPremultiplied) {
  // A name with a dot before its extension: the type is "png".
  const auto file = std::filesystem::temp_directory_path() / "pvr-ui.picture.v2.png";
  SDL_Surface* surface = SDL_CreateSurface(2, 1, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(surface, nullptr);
  // Two pixels of the same colour, one opaque and one fully transparent, in the byte order red,
  // green, blue, alpha that this surface format has on a little-endian machine. They fill a single
  // row, so the copy needn't mind the surface's pitch.
  const std::array<std::uint8_t, 8> pixels = {200, 100, 50, 255, 200, 100, 50, 0};
  std::memcpy(surface->pixels, pixels.data(), pixels.size());
  ASSERT_TRUE(IMG_SavePNG(surface, file.string().c_str())) << SDL_GetError();
  SDL_DestroySurface(surface);

  make_target(16, 8);
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  Rml::Vector2i size{};
  const Rml::TextureHandle texture = renderer.LoadTexture(size, file.string());
  // The file can go as soon as LoadTexture returns, and the draw below has to work without it.
  std::filesystem::remove(file);
  ASSERT_NE(texture, 0u);
  EXPECT_EQ(size, (Rml::Vector2i{2, 1}));
  Rml::Vector2i none{};
  EXPECT_EQ(renderer.LoadTexture(none, "no such picture.png"), 0u);

  const Rml::ColourbPremultiplied white{255, 255, 255, 255};
  frame(renderer, [&] {
    // One pixel a texel, sampled at its centre: no filtering between them.
    const Rect r{{{{0, 0}, white, {0, 0}}, {{2, 0}, white, {1, 0}}, {{2, 8}, white, {1, 1}}, {{0, 8}, white, {0, 1}}}};
    const auto square = compile(renderer, r);
    renderer.RenderGeometry(square, {0, 0}, texture);
    renderer.ReleaseGeometry(square);
    renderer.ReleaseTexture(texture);
  });
  const auto bytes = read();
  // Alpha 255 leaves the colour as it was when premultiplied. Alpha 0 turns the other texel into
  // four zeros, which blend to the plain clear colour.
  expect_near(at(bytes, 0, 4), {200, 100, 50, 255});
  // The transparent texel adds nothing, whatever its colour was.
  expect_near(at(bytes, 1, 4), kClear);
}

TEST_F(GpuRenderTest, ProgramPicturesDrawPremultipliedThroughThePictureLayer) {
  make_target(32, 16);
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  {
    test::HeadlessUi headless({32, 16}, renderer);
    ASSERT_TRUE(headless.started()) << headless.start_error();
    // Half-transparent red over the clear colour.
    rmlui::RgbaPicture map{8, 4, {}};
    // The picture is 8 by 4, so it takes 32 pixels. They are given with straight alpha: red is 255
    // here and must be 128 once drawn.
    for (int i = 0; i < 32; ++i) map.pixels.insert(map.pixels.end(), {255, 0, 0, 128});
    ASSERT_TRUE(headless.ui().add_picture("map", std::move(map)).has_value());
    frame(renderer, [&] {
      ASSERT_TRUE(headless.load("picture", "picture.rml").has_value());
      headless.context().Render();
    });
  }
  // The toolkit has ended with the scope above, while its renderer was still there. Only then does
  // the renderer let go of its device objects.
  renderer.release();
  const auto bytes = read();
  // Red is 255 * 128 / 255 = 128, and the clear colour's blue keeps 127 / 255 of 51, about 25.
  expect_near(at(bytes, 4, 2), {128, 0, 25, 255});
  expect_near(at(bytes, 20, 10), kClear);
}

TEST_F(GpuRenderTest, AFixturePageMatchesTheCpuRenderInterface) {
  constexpr sdl::PixelSize kSize{320, 240};
  test::RgbaPicture cpu;
  {
    // The toolkit keeps global state, so this CPU instance lives in a scope of its own and is gone
    // before the GPU one starts. Just its picture is kept.
    test::HeadlessUi headless(kSize, test::Drawing::cpu);
    ASSERT_TRUE(headless.started()) << headless.start_error();
    ASSERT_TRUE(headless.load("buttons", "buttons.rml").has_value());
    cpu = headless.picture();
  }
  make_target(kSize.width, kSize.height);
  // Opaque black under the page, as the CPU frame.
  {
    // Replaces the dark blue of make_target, which would otherwise show in the comparison wherever
    // the page is see-through.
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device());
    SDL_GPUColorTargetInfo info{};
    info.texture = target_;
    info.load_op = SDL_GPU_LOADOP_CLEAR;
    info.store_op = SDL_GPU_STOREOP_STORE;
    info.clear_color = {0.0f, 0.0f, 0.0f, 1.0f};
    SDL_EndGPURenderPass(SDL_BeginGPURenderPass(buffer, &info, 1, nullptr));
    ASSERT_TRUE(test::submit_and_wait(device(), buffer).has_value());
  }
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  {
    test::HeadlessUi headless(kSize, renderer);
    ASSERT_TRUE(headless.started()) << headless.start_error();
    // The page's textures (the font's glyphs) are made while it renders:
    // that needs the frame's command buffer, so load within a frame.
    frame(renderer, [&] { ASSERT_TRUE(headless.load("buttons", "buttons.rml").has_value()); });
    frame(renderer, [&] {
      headless.ui().update();
      headless.context().Render();
    });
  }
  renderer.release();
  const auto gpu = read();
  ASSERT_EQ(gpu.size(), cpu.pixels.size());
  std::size_t off = 0;
  std::size_t lit = 0;
  for (std::size_t i = 0; i < gpu.size(); i += 4) {
    // A pixel is judged by its worst colour channel, and alpha is left out. Up to 24 steps of
    // difference pass, since the two renderers needn't round edges and glyphs alike.
    int most = 0;
    for (std::size_t c = 0; c < 3; ++c) most = std::max(most, std::abs(int(gpu[i + c]) - int(cpu.pixels[i + c])));
    if (most > 24) ++off;
    if (cpu.pixels[i] + cpu.pixels[i + 1] + cpu.pixels[i + 2] > 0) ++lit;
  }
  // The frame has 320 * 240 = 76800 pixels. More than 1536 must be lit, or two black pictures
  // would count as a match, and fewer than 384 may differ.
  EXPECT_GT(lit, gpu.size() / 4 / 50) << "the page drew next to nothing";
  EXPECT_LT(off, gpu.size() / 4 / 200) << off << " pixels differ";
}


// Each device call that fails skips what needed it, and the frame goes on:
// nothing is drawn through a mapping, a buffer or a pipeline that wasn't made.
TEST_F(GpuRenderTest, AFailedDeviceCallSkipsItsWorkAndTheFrameGoesOn) {
  struct Case {
    const char* name;
    GpuCalls calls;
  };
  // Each table replaces one device call with a failing one and leaves the others at their
  // defaults, so a case shows the effect of that failure alone.
  GpuCalls no_map;
  no_map.map_transfer_buffer = [](SDL_GPUDevice*, SDL_GPUTransferBuffer*, bool) -> void* { return nullptr; };
  GpuCalls no_buffer;
  no_buffer.create_buffer = [](SDL_GPUDevice*, const SDL_GPUBufferCreateInfo*) -> SDL_GPUBuffer* { return nullptr; };
  GpuCalls no_pipeline;
  no_pipeline.create_pipeline = [](SDL_GPUDevice*,
                                   const SDL_GPUGraphicsPipelineCreateInfo*) -> SDL_GPUGraphicsPipeline* {
    return nullptr;
  };
  GpuCalls no_texture;
  no_texture.create_texture = [](SDL_GPUDevice*, const SDL_GPUTextureCreateInfo*) -> SDL_GPUTexture* {
    return nullptr;
  };
  for (const Case& c : {Case{"map", no_map}, Case{"buffer", no_buffer}, Case{"pipeline", no_pipeline},
                        Case{"texture", no_texture}}) {
    SCOPED_TRACE(c.name);
    make_target(16, 16);
    RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1, c.calls);
    const std::array<Rml::byte, 4 * 4> white{255, 255, 255, 255, 255, 255, 255, 255,
                                             255, 255, 255, 255, 255, 255, 255, 255};
    const Rml::TextureHandle texture = renderer.GenerateTexture(white, {2, 2});
    // Without a mapping or a texture there is no picture; handle 0 draws the colour.
    const std::string_view name = c.name;
    if (name == "map" || name == "texture") {
      EXPECT_EQ(texture, 0u);
    }
    frame(renderer, [&] {
      const auto square = compile(renderer, rect(0, 0, 8, 8, kRed));
      if (name == "map" || name == "buffer") {
        EXPECT_EQ(square, 0u);
      }
      // With no mapping or no buffer the square's handle is 0, and both drawing and releasing it
      // must be harmless.
      renderer.RenderGeometry(square, {0, 0}, texture);
      renderer.ReleaseGeometry(square);
      if (texture != 0) renderer.ReleaseTexture(texture);
    });
    const auto bytes = read();
    // This pixel lies outside the square, which ends at 8, so the check holds whether or not the
    // case still draws it. It shows that the frame was completed and the target kept its clear
    // colour.
    expect_near(at(bytes, 12, 12), kClear);
  }
}

// A picture too large for one transfer buffer makes no texture, and nothing
// of its size is asked of the device.
TEST_F(GpuRenderTest, APictureTooLargeForOneUploadMakesNoTexture) {
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  const std::array<Rml::byte, 4> pixel{1, 2, 3, 4};
  // At four bytes a pixel this would take 2^34 bytes, more than a 32-bit size can hold. The span
  // has just four bytes, so the size must be refused before pixels are read.
  EXPECT_EQ(renderer.GenerateTexture(pixel, {65536, 65536}), 0u);
  // An empty picture is refused with handle 0 as well.
  EXPECT_EQ(renderer.GenerateTexture(pixel, {0, 1}), 0u);
}

// The type of a file picture is its name's extension, never the text after
// a dot in a folder's name.
TEST_F(GpuRenderTest, AFilePicturesTypeIsItsNamesExtension) {
  // The folder's name has a dot of its own: a type taken from the first dot of the path would be
  // "v2/sky.png" instead of "png".
  const auto folder = std::filesystem::temp_directory_path() / "pvr-ui-art.v2";
  std::filesystem::create_directories(folder);
  SDL_Surface* surface = SDL_CreateSurface(1, 1, SDL_PIXELFORMAT_ABGR8888);
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(IMG_SavePNG(surface, (folder / "sky.png").string().c_str())) << SDL_GetError();
  SDL_DestroySurface(surface);
  RenderInterface_SDL_GPU renderer(device(), kFormat, SDL_GPU_SAMPLECOUNT_1);
  Rml::Vector2i size{};
  const Rml::TextureHandle texture = renderer.LoadTexture(size, (folder / "sky.png").string());
  EXPECT_NE(texture, 0u);
  EXPECT_EQ(size, (Rml::Vector2i{1, 1}));
  if (texture != 0) renderer.ReleaseTexture(texture);
  std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace pvr::rmlui
