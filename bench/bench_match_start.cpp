/// @file bench_match_start.cpp START THE GAME to the match fully shown, in
/// the modern look, on the stand-in folder with the GPU on Mesa's software
/// Vulkan (run under xvfb-run): each round makes the program with Match
/// setup holding two teams, presses START THE GAME and turns main's loop on
/// the platform's clock until the lens has opened over the match. The time
/// is the press to the end of the lens; the counters are its parts (the
/// load until the match screen, the lens), the turn that switches to the
/// match screen (the match's pictures and the lens's first picture made)
/// and the longest turn while the match loaded, which keeps the menu under
/// the spinner moving.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <variant>

#include "app/app.h"
#include "app/running_app.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

/// The source tree, whose pages/ and fonts/ the program reads.
fs::path source_folder() {
  const char* root = std::getenv("PVR_SOURCE_DIR");
  return root != nullptr ? fs::path(root) : fs::path(PVR_BENCH_SOURCE_DIR);
}

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

void BM_StartTheGameToTheMatchShown(benchmark::State& state) {
  setenv("SDL_AUDIO_DRIVER", "dummy", 1);
  const pvr::test::TempDir game;
  pvr::test::write_standin_folder(game.path());
  double load_ms = 0;
  double lens_ms = 0;
  double longest_turn_ms = 0;
  double switch_turn_ms = 0;
  std::int64_t rounds = 0;
  for (auto _ : state) {
    pvr::startup::AppStart start;
    start.sources.base_folder = source_folder();
    // The same map every round.
    start.sources.random_bits = [] { return 0x12345678u; };
    start.game_folder = game.path();
    start.settings.modern_loading = true;
    start.settings.width = 1280;
    start.settings.height = 720;
    auto app = pvr::app::App::create(std::move(start));
    if (!app) {
      state.SkipWithError(app.error().c_str());
      return;
    }
    pvr::app::RunningApp& running = app->running_app();
    running.route_page_action("game:play");
    for (const char* team : {"saved:0", "saved:1"}) {
      running.route_page_action("match:add-team");
      running.route_page_action(team);
    }
    const auto turn = [&] {
      app->handle_events();
      app->update(SDL_GetTicks());
      (void)app->draw();
    };
    turn();
    turn();

    const auto pressed = Clock::now();
    running.route_page_action("match:start");
    if (!std::holds_alternative<pvr::app::LoadingScreen>(running.screen())) {
      state.SkipWithError("START THE GAME doesn't load a match");
      return;
    }
    auto shown = pressed;
    std::uint64_t turns = 0;
    // The bound only stops a broken program.
    while (!std::holds_alternative<pvr::app::MatchScreen>(running.screen()) && turns++ < 100000) {
      const auto before = Clock::now();
      turn();
      const double took = ms_between(before, Clock::now());
      if (std::holds_alternative<pvr::app::LoadingScreen>(running.screen())) {
        longest_turn_ms = std::max(longest_turn_ms, took);
      } else {
        switch_turn_ms += took;
      }
      if (std::holds_alternative<pvr::app::MenuScreen>(running.screen())) break;
    }
    if (!std::holds_alternative<pvr::app::MatchScreen>(running.screen())) {
      state.SkipWithError("the match doesn't start");
      return;
    }
    shown = Clock::now();
    if (!running.match_entrance()) {
      state.SkipWithError("the match came in without the lens");
      return;
    }
    while (running.match_entrance() && turns++ < 100000) turn();
    const auto opened = Clock::now();
    SDL_WaitForGPUIdle(running.gpu_window().device);
    state.SetIterationTime(ms_between(pressed, opened) / 1000.0);
    load_ms += ms_between(pressed, shown);
    lens_ms += ms_between(shown, opened);
    ++rounds;
  }
  if (rounds > 0) {
    state.counters["load_ms"] = load_ms / static_cast<double>(rounds);
    state.counters["lens_ms"] = lens_ms / static_cast<double>(rounds);
    state.counters["switch_turn_ms"] = switch_turn_ms / static_cast<double>(rounds);
  }
  state.counters["longest_loading_turn_ms"] = longest_turn_ms;
}
BENCHMARK(BM_StartTheGameToTheMatchShown)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

}  // namespace
