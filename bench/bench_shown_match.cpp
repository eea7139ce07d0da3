/// @file bench_shown_match.cpp A shown live match's frame at 1920 x 1080 on
/// the stand-in folder: one turn of 20 ms (a simulation step with the
/// turn's tick), the frame drawn by the CPU into its 8-bit picture, and the
/// CPU present (the picture copied to the GPU and presented through the
/// palette, on Mesa's software Vulkan without a display). Each part is
/// timed per frame in the main thread's processor time, the one core the
/// target is of; the GPU driver's own threads and the wait for them are not
/// counted there, and the frame's wall time is given beside it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <vector>

#include "controls/actions.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "renderer/frames/display_frame.h"
#include "sim/core/message_kinds.h"
#include "support/gpu_device.h"
#include "support/offline_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

using namespace pvr;

constexpr std::int32_t kWidth = 1'920;
constexpr std::int32_t kHeight = 1'080;
constexpr SDL_GPUTextureFormat kScreen = SDL_GPU_TEXTUREFORMAT_B8G8R8A8_UNORM;
constexpr int kFrames = 300;

double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

/// The worm in turn walks left, then right, so that the land, the worms and
/// their labels move.
std::vector<sim::InputMessage> walking(const sim::MatchState& state) {
  const auto team = static_cast<std::uint32_t>(state.objects.manager_at(state.objects.root_id()).current_team);
  if (team == 0) return {};
  const std::uint32_t t = state.frame_block.frame % 150;
  if (t < 50) return {{sim::kinds::kKeyLeft, 0, {team}, 4}};
  if (t >= 75 && t < 125) return {{sim::kinds::kKeyRight, 0, {team}, 4}};
  return {};
}

void BM_ShownMatchFrame(benchmark::State& state) {
  test::HeadlessGpu gpu;
  if (gpu.device() == nullptr) {
    state.SkipWithError(gpu.error().c_str());
    return;
  }
  const test::TempDir dir;
  test::write_standin_folder(dir.path());
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(dir.path()));
  if (!schemes) {
    state.SkipWithError("the stand-in folder has no schemes");
    return;
  }
  auto match = game::Match::offline(test::offline_choices(*schemes, 5), nullptr, 0, dir.path(), *schemes,
                                    controls::default_bindings(), {});
  if (!match) {
    state.SkipWithError(match.error().c_str());
    return;
  }
  // A turn takes the one step its 20 ms give, however long it runs.
  match->playing().wall_ns = [] { return std::uint64_t{0}; };
  match->set_scripted_input(std::make_unique<test::ScriptedInput>(walking));
  match->draw_by(1);
  if (!match->show(kWidth, kHeight, game::MatchLook{}).has_value()) {
    state.SkipWithError("the match isn't shown");
    return;
  }
  match->end_fade_in();
  auto frame = renderer::DisplayFrame::create(gpu.device(), kScreen, {kWidth, kHeight}, true, std::nullopt);
  SDL_GPUTexture* target = test::make_colour_texture(gpu.device(), kScreen, kWidth, kHeight);
  if (!frame || target == nullptr) {
    state.SkipWithError("a display frame can't be made");
    if (target != nullptr) SDL_ReleaseGPUTexture(gpu.device(), target);
    return;
  }
  controls::KeyState keys;
  std::uint64_t now = 1000;
  match->step(now, keys);
  bool ok = true;
  std::vector<double> step_ms;
  std::vector<double> draw_ms;
  std::vector<double> present_ms;
  std::vector<double> frame_ms;
  std::vector<double> wall_ms;
  std::array<assets::Rgb, 256> palette{};
  for (auto _ : state) {
    for (int i = 0; i < kFrames && ok && !match->end().ended; ++i) {
      const auto wall = std::chrono::steady_clock::now();
      const double t0 = thread_ms();
      match->step(now += 20, keys);
      const double t1 = thread_ms();
      const game::MatchFrame drawn = match->draw();
      const double t2 = thread_ms();
      const auto* const* surface = std::get_if<const renderer::IndexedSurface*>(&drawn.main);
      if (surface == nullptr) {
        ok = false;
        break;
      }
      for (std::size_t c = 0; c < palette.size(); ++c) {
        palette[c] = {drawn.palette[3 * c], drawn.palette[3 * c + 1], drawn.palette[3 * c + 2]};
      }
      SDL_GPUCommandBuffer* buffer = SDL_AcquireGPUCommandBuffer(gpu.device());
      const auto shown = frame->show(buffer, {target, kWidth, kHeight}, {0, 0, kWidth, kHeight},
                                     renderer::ShownFrame(*surface), palette, {}, {});
      ok = test::submit_and_wait(gpu.device(), buffer).has_value() && shown.has_value() && ok;
      const double t4 = thread_ms();
      step_ms.push_back(t1 - t0);
      draw_ms.push_back(t2 - t1);
      present_ms.push_back(t4 - t2);
      frame_ms.push_back(t4 - t0);
      wall_ms.push_back(
          std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - wall).count());
    }
  }
  SDL_ReleaseGPUTexture(gpu.device(), target);
  if (!ok || frame_ms.empty()) {
    state.SkipWithError("a frame failed");
    return;
  }
  state.counters["frames"] = static_cast<double>(frame_ms.size());
  state.counters["step_ms"] = median(step_ms);
  state.counters["draw_ms"] = median(draw_ms);
  state.counters["present_ms"] = median(present_ms);
  state.counters["frame_ms"] = median(frame_ms);
  state.counters["wall_ms"] = median(wall_ms);
}
BENCHMARK(BM_ShownMatchFrame)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
