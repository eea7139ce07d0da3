/// @file golden_frame_test.cpp A scripted 320 x 200 match frame drawn by the
/// display on the CPU surface, against its stored bytes, and the same frame
/// recorded as GPU operations and replayed by the blit interpreter.
///
/// The stored frame (golden/frame-320x200.raw.z, zlib) is the surface's
/// bytes row by row. Run with PVR_UPDATE_GOLDEN=1 to write it anew after a
/// change that is meant to move pixels; look at it with pvr-frame-render.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "renderer/cpu/surface_raster.h"
#include "renderer/display/scene/display_scene.h"
#include "renderer/gpu/recorder.h"
#include "support/gpu_oracle.h"
#include "support/temp_dir.h"
#include "support/zlib_bytes.h"

namespace pvr::renderer {
namespace {

std::filesystem::path golden_path() {
  const char* source = std::getenv("PVR_SOURCE_DIR");
  return std::filesystem::path(source != nullptr ? source : ".") / "tests/renderer/display/golden/frame-320x200.raw.z";
}

IndexedSurface cpu_frame(const test::DisplayScene& scene) {
  IndexedSurface surface(320, 200);
  cpu::SurfaceRaster raster(surface);
  Display display(raster, scene.sprites, scene.images);
  test::prepare_display(display, scene);
  const test::FrameRun run = test::run_scene(display, scene);
  EXPECT_EQ(run.failures, 0u);
  EXPECT_GT(run.commands, 40u);
  return surface;
}

TEST(GoldenFrame, CpuFrameMatchesTheStoredBytes) {
  const auto scene = test::make_display_scene();
  const IndexedSurface surface = cpu_frame(*scene);
  const auto pixels = std::as_bytes(surface.pixels());
  const auto path = golden_path();
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    std::filesystem::create_directories(path.parent_path());
    const utils::Bytes packed = test::zlib_pack(pixels);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(packed.data()), static_cast<std::streamsize>(packed.size()));
    return;
  }
  ASSERT_TRUE(std::filesystem::is_regular_file(path)) << path << " is missing";
  const auto stored = test::zlib_unpack(test::read_file(path), pixels.size());
  ASSERT_TRUE(stored) << path << " doesn't unpack to a 320 x 200 frame";
  std::size_t first = 0;
  while (first < pixels.size() && (*stored)[first] == pixels[first]) ++first;
  EXPECT_EQ(first, pixels.size()) << "first difference at x " << first % 320 << ", y " << first / 320;
}

TEST(GoldenFrame, RecordedFrameReplaysToTheSameBytes) {
  const auto scene = test::make_display_scene();
  const IndexedSurface expected = cpu_frame(*scene);

  gpu::Recorder recorder(320, 200);
  Display display(recorder, scene->sprites, scene->images);
  test::prepare_display(display, *scene);
  const test::FrameRun run = test::run_scene(display, *scene);
  EXPECT_EQ(run.failures, 0u);
  const gpu::Frame frame = recorder.take_frame();
  test::FrameReplay replay;
  IndexedSurface target(320, 200);
  ASSERT_TRUE(replay.run(frame, target));
  EXPECT_EQ(replay.reads_outside(), 0u);
  const auto want = expected.pixels();
  const auto got = target.pixels();
  std::size_t first = 0;
  while (first < want.size() && want[first] == got[first]) ++first;
  EXPECT_EQ(first, want.size()) << "first difference at x " << first % 320 << ", y " << first / 320;
}

}  // namespace
}  // namespace pvr::renderer
