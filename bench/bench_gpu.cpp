/// @file bench_gpu.cpp A 1920 x 1080 match frame (the display's synthetic
/// frame: land in tiles, the sky, 1,500 sprites, 300 line segments, a full
/// list) shown by the GPU path (recorded, replayed on the GPU, presented)
/// against the CPU path (drawn on a surface, copied to the GPU, presented),
/// on Mesa's software Vulkan without a display, timed in turns in one run by
/// the wall clock (the GPU's work runs on the driver's threads), each frame
/// waited for. Beside it, the recording alone, the GPU path's cost on the
/// CPU side.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <vector>

#include "gpu/index_target.h"
#include "renderer/cpu/surface_raster.h"
#include "renderer/display/display.h"
#include "renderer/display/scene/display_scene.h"
#include "renderer/frames/display_frame.h"
#include "renderer/gpu/recorder.h"
#include "support/gpu_device.h"

namespace {

using namespace pvr;

constexpr std::int32_t kWidth = 1'920;
constexpr std::int32_t kHeight = 1'080;
constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;

test::SceneOptions frame_options() {
  test::SceneOptions options;
  options.screen_width = kWidth;
  options.screen_height = kHeight;
  options.land_width = 1'920;
  options.land_height = 696;
  options.sprites = 1'500;
  options.lines = 300;
  options.fill_list = true;
  return options;
}

// One drawer's path from drawing to a presented picture.
class FramePath {
 public:
  FramePath(SDL_GPUDevice* device, SDL_GPUTexture* target, const test::DisplayScene& scene, bool cpu)
      : device_(device),
        target_(target),
        scene_(scene),
        cpu_(cpu),
        surface_(kWidth, kHeight),
        surface_raster_(surface_),
        recorder_(kWidth, kHeight),
        display_(cpu ? static_cast<renderer::Raster&>(surface_raster_) : static_cast<renderer::Raster&>(recorder_),
                 scene.sprites, scene.images) {
    test::prepare_display(display_, scene);
    auto frame = renderer::DisplayFrame::create(device, kScreen, {kWidth, kHeight}, cpu, std::nullopt);
    if (frame) frame_.emplace(std::move(*frame));
  }

  bool ready() const { return frame_.has_value(); }

  bool operator()() {
    test::run_scene(display_, scene_);
    const renderer::gpu::Frame recorded = recorder_.take_frame();
    SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(device_);
    const renderer::ShownFrame shown = cpu_ ? renderer::ShownFrame(&surface_) : renderer::ShownFrame(&recorded);
    const auto result = frame_->show(buffer, {target_, kWidth, kHeight}, {0, 0, kWidth, kHeight}, shown,
                                     scene_.palette, {}, {});
    return test::submit_and_wait(device_, buffer).has_value() && result.has_value();
  }

 private:
  SDL_GPUDevice* device_;
  SDL_GPUTexture* target_;
  const test::DisplayScene& scene_;
  bool cpu_;
  renderer::IndexedSurface surface_;
  renderer::cpu::SurfaceRaster surface_raster_;
  renderer::gpu::Recorder recorder_;
  renderer::Display display_;
  std::optional<renderer::DisplayFrame> frame_;
};

double milliseconds_of(FramePath& path, int frames, bool& ok) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) ok = path() && ok;
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count() / frames;
}

void BM_MatchFrameGpuAgainstCpu(benchmark::State& state) {
  test::HeadlessGpu gpu;
  if (gpu.device() == nullptr) {
    state.SkipWithError(gpu.error().c_str());
    return;
  }
  const auto scene = test::make_display_scene(frame_options());
  SDL_GPUTexture* target = test::make_colour_texture(gpu.device(), kScreen, kWidth, kHeight);
  {
    FramePath by_gpu(gpu.device(), target, *scene, false);
    FramePath by_cpu(gpu.device(), target, *scene, true);
    if (!by_gpu.ready() || !by_cpu.ready()) {
      state.SkipWithError("a display frame can't be made");
    } else {
      bool ok = by_gpu() && by_cpu();
      std::vector<double> gpu_ms;
      std::vector<double> cpu_ms;
      std::vector<double> ratios;
      for (auto _ : state) {
        // Rounds in turns, the order swapped every round.
        for (int round = 0; round < 9; ++round) {
          double g = 0;
          double c = 0;
          if (round % 2 == 0) {
            g = milliseconds_of(by_gpu, 3, ok);
            c = milliseconds_of(by_cpu, 3, ok);
          } else {
            c = milliseconds_of(by_cpu, 3, ok);
            g = milliseconds_of(by_gpu, 3, ok);
          }
          gpu_ms.push_back(g);
          cpu_ms.push_back(c);
          ratios.push_back(g / c);
        }
      }
      const auto median = [](std::vector<double> v) {
        std::sort(v.begin(), v.end());
        return v[v.size() / 2];
      };
      if (!ok) state.SkipWithError("a frame failed");
      state.counters["gpu_ms"] = median(gpu_ms);
      state.counters["cpu_ms"] = median(cpu_ms);
      state.counters["gpu_over_cpu"] = median(ratios);
    }
  }
  SDL_ReleaseGPUTexture(gpu.device(), target);
}
BENCHMARK(BM_MatchFrameGpuAgainstCpu)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

// The GPU path's work on the CPU: the list through the display into the
// recorder, and the frame taken (the unchanged pictures cost a comparison).
void BM_RecordMatchFrame(benchmark::State& state) {
  const auto scene = test::make_display_scene(frame_options());
  renderer::gpu::Recorder recorder(kWidth, kHeight);
  renderer::Display display(recorder, scene->sprites, scene->images);
  test::prepare_display(display, *scene);
  test::run_scene(display, *scene);
  recorder.take_frame();
  std::size_t ops = 0;
  for (auto _ : state) {
    test::run_scene(display, *scene);
    const renderer::gpu::Frame frame = recorder.take_frame();
    ops = frame.ops.size();
    benchmark::DoNotOptimize(frame.ops.data());
  }
  state.counters["ops"] = static_cast<double>(ops);
  test::run_scene(display, *scene);
  const renderer::gpu::Frame frame = recorder.take_frame();
  state.counters["batches"] = static_cast<double>(gpu::split_batches(frame.ops, kWidth, kHeight).size());
  state.counters["uploads"] = static_cast<double>(frame.uploads.size());
  state.counters["sprites"] = static_cast<double>(scene->options.sprites);
}
BENCHMARK(BM_RecordMatchFrame)->Unit(benchmark::kMillisecond);

}  // namespace
