/// @file bench_app.cpp The running application on the virtual display with
/// the GPU on Mesa's software Vulkan (run under xvfb-run): the start to the
/// first shown frame of the game page, side by side with a bare window, GPU
/// claim and one cleared frame, and the interface's share of it (the
/// toolkit's start, the three fonts, the page models and the first page);
/// and a steady menu frame at 1280 x 720 (update, render, submit) with 4x
/// multisampling and without, with the buffer pool's size and the render
/// passes of a frame as counters; and a page change in the window, from the
/// menu's key or action to the new page's first frame, counted in frames;
/// and the running application's menu frame at 1920 x 1080 on the stand-in
/// folder, with the sky, the stage and the game page.
#include <SDL3/SDL.h>
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/lobby_page/lobby_page.h"
#include "app/map_pages/map_pages.h"
#include "app/match_setup/match_page.h"
#include "app/match_setup/saved_page.h"
#include "app/menu_screen.h"
#include "app/online_pages/host_page.h"
#include "app/online_pages/join_page.h"
#include "app/overlays/toast.h"
#include "app/overlays/version_model.h"
#include "app/replays_page/replays_page.h"
#include "app/running_app.h"
#include "app/scheme_pages/scheme_rules.h"
#include "app/scheme_pages/scheme_weapons.h"
#include "app/settings_pages/settings_page.h"
#include "app/settings_pages/welcome_page.h"
#include "app/team_editor/team_editor.h"
#include "rmlui/gpu_render.h"
#include "rmlui/platform.h"
#include "rmlui/ui.h"
#include "sdl/basics.h"
#include "sdl/gpu.h"
#include "sdl/window.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

/// The source tree, whose pages/ and fonts/ the program reads.
fs::path source_folder() {
  const char* root = std::getenv("PVR_SOURCE_DIR");
  return root != nullptr ? fs::path(root) : fs::path(PVR_BENCH_SOURCE_DIR);
}

/// One frame cleared and shown on the claimed window.
bool cleared_frame(const pvr::sdl::GpuWindow& target) {
  auto buffer = pvr::sdl::acquire_command_buffer(target.device);
  if (!buffer) return false;
  auto picture = buffer->acquire_swapchain(target);
  if (!picture || picture->texture == nullptr) return false;
  { auto pass = pvr::sdl::begin_render_pass(*buffer, picture->texture, pvr::app::kClearColour); }
  return buffer->submit().has_value();
}

/// The platform's part alone: video, a shown window, the GPU device, its
/// claim and one cleared frame.
void BM_BareWindowToFirstFrame(benchmark::State& state) {
  setenv("SDL_AUDIO_DRIVER", "dummy", 1);
  for (auto _ : state) {
    pvr::sdl::VideoSubsystem video;
    auto window = pvr::sdl::create_window("PELLIVAR", 1280, 720, false, false, {});
    auto device = window ? pvr::sdl::create_gpu_device("") : std::unexpected(std::string("no window"));
    if (!video.started() || !window || !device) {
      state.SkipWithError("no window or GPU (run under xvfb-run)");
      return;
    }
    pvr::sdl::show_window(*window);
    auto claimed = pvr::sdl::claim_window(device->get(), *window);
    if (!claimed || !cleared_frame(*claimed)) {
      state.SkipWithError("no frame");
      return;
    }
    SDL_WaitForGPUIdle(device->get());
    SDL_ReleaseWindowFromGPUDevice(device->get(), window->get());
  }
}
BENCHMARK(BM_BareWindowToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The whole start-up through App::create and the first shown frame.
void BM_AppStartToFirstFrame(benchmark::State& state) {
  setenv("SDL_AUDIO_DRIVER", "dummy", 1);
  for (auto _ : state) {
    pvr::startup::AppStart start;
    start.sources.base_folder = source_folder();
    auto app = pvr::app::App::create(std::move(start));
    if (!app) {
      state.SkipWithError(app.error().c_str());
      return;
    }
    app->update(0);
    if (!app->draw()) {
      state.SkipWithError("no frame");
      return;
    }
    SDL_WaitForGPUIdle(app->running_app().gpu_window().device);
  }
}
BENCHMARK(BM_AppStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(5);

/// The platform's part made once; each round starts the interface on it,
/// loads the fonts, adds the page models, opens the game page and draws it.
struct Platform {
  Platform() {
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    if (!video.started()) return;
    auto made = pvr::sdl::create_window("PELLIVAR", 1280, 720, false, false, {});
    if (!made) return;
    window = std::move(*made);
    pvr::sdl::show_window(window);
    auto device = pvr::sdl::create_gpu_device("");
    if (!device) return;
    gpu = std::move(*device);
    auto claimed = pvr::sdl::claim_window(gpu.get(), window);
    if (claimed) target = *claimed;
  }
  ~Platform() {
    if (gpu) {
      SDL_WaitForGPUIdle(gpu.get());
      if (target.device != nullptr) SDL_ReleaseWindowFromGPUDevice(gpu.get(), window.get());
    }
  }
  bool ready() const { return target.device != nullptr; }

  pvr::sdl::VideoSubsystem video;
  pvr::sdl::Window window;
  pvr::sdl::GpuDevice gpu;
  pvr::sdl::GpuWindow target;
};

/// One frame of the interface drawn through its GPU render interface.
bool ui_frame(const pvr::sdl::GpuWindow& target, pvr::rmlui::UI& ui, pvr::rmlui::RenderInterface_SDL_GPU& gpu) {
  auto buffer = pvr::sdl::acquire_command_buffer(target.device);
  if (!buffer) return false;
  auto picture = buffer->acquire_swapchain(target);
  if (!picture || picture->texture == nullptr) return false;
  { auto pass = pvr::sdl::begin_render_pass(*buffer, picture->texture, pvr::app::kClearColour); }
  ui.update();
  gpu.begin_frame(buffer->get(), picture->texture, picture->width, picture->height);
  ui.render(buffer->get(), *picture);
  gpu.end_frame();
  return buffer->submit().has_value();
}

/// The interface and the game page on a platform's claimed window.
struct MenuFrame {
  MenuFrame(Platform& platform, SDL_GPUSampleCount samples)
      : gpu(std::make_unique<pvr::rmlui::RenderInterface_SDL_GPU>(platform.gpu.get(),
                                                                  platform.target.swapchain_format(), samples)) {}

  std::expected<void, std::string> open(Platform& platform) {
    auto started = pvr::rmlui::start_ui(*gpu, std::make_unique<pvr::rmlui::SdlPlatform>(platform.window.get()),
                                        {1280, 720});
    if (!started) return std::unexpected(started.error());
    ui.emplace(std::move(*started));
    for (const char* font : {"fonts/Nunito-Bold.ttf", "fonts/LilitaOne-Regular.ttf", "fonts/JetBrainsMono-Bold.ttf"}) {
      if (auto loaded = ui->load_font(source_folder() / font); !loaded) return loaded;
    }
    pvr::startup::Settings settings;
    for (const auto& added :
         {pvr::app::add_settings_model(*ui, settings), pvr::app::add_replays_model(*ui),
          pvr::app::add_sections_model(*ui), pvr::app::add_version_model(*ui, "0.1.1", "0.1.1"),
          pvr::app::add_toast_model(*ui),
          pvr::app::add_welcome_model(*ui), pvr::app::add_match_model(*ui, pvr::app::MenuSchemes{}.scheme), pvr::app::add_saved_model(*ui),
          pvr::app::add_editor_model(*ui), pvr::app::add_rules_model(*ui), pvr::app::add_mapedit_model(*ui),
          pvr::app::add_library_model(*ui), pvr::app::add_weapons_model(*ui), pvr::app::add_join_model(*ui),
          pvr::app::add_host_model(*ui), pvr::app::add_lobby_model(*ui)}) {
      if (!added) return added;
    }
    auto made = pvr::app::MenuScreen::create(*ui, source_folder());
    if (!made) return std::unexpected(made.error());
    menu.emplace(std::move(*made));
    return {};
  }

  std::unique_ptr<pvr::rmlui::RenderInterface_SDL_GPU> gpu;
  std::optional<pvr::rmlui::UI> ui;
  std::optional<pvr::app::MenuScreen> menu;
};

void BM_InterfaceStartToFirstFrame(benchmark::State& state) {
  Platform platform;
  if (!platform.ready()) {
    state.SkipWithError("no window or GPU (run under xvfb-run)");
    return;
  }
  for (auto _ : state) {
    MenuFrame frame(platform, SDL_GPU_SAMPLECOUNT_4);
    if (auto opened = frame.open(platform); !opened || !ui_frame(platform.target, *frame.ui, *frame.gpu)) {
      state.SkipWithError(opened ? "no frame" : opened.error().c_str());
      return;
    }
    SDL_WaitForGPUIdle(platform.gpu.get());
    frame.menu.reset();
    frame.ui.reset();
  }
}
BENCHMARK(BM_InterfaceStartToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(10);

/// A steady frame of the game page, with 4x multisampling (argument 2) or
/// without (0).
void BM_SteadyMenuFrame(benchmark::State& state) {
  Platform platform;
  if (!platform.ready()) {
    state.SkipWithError("no window or GPU (run under xvfb-run)");
    return;
  }
  MenuFrame frame(platform, static_cast<SDL_GPUSampleCount>(state.range(0)));
  if (auto opened = frame.open(platform); !opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  for (int i = 0; i < 10; ++i) ui_frame(platform.target, *frame.ui, *frame.gpu);
  const std::size_t pool_before = frame.gpu->pool_size();
  for (auto _ : state) {
    if (!ui_frame(platform.target, *frame.ui, *frame.gpu)) {
      state.SkipWithError("no frame");
      break;
    }
  }
  SDL_WaitForGPUIdle(platform.gpu.get());
  state.counters["samples"] = static_cast<double>(1 << static_cast<int>(frame.gpu->sample_count()));
  state.counters["pool_growth"] = static_cast<double>(frame.gpu->pool_size() - pool_before);
  state.counters["passes"] = static_cast<double>(frame.gpu->frame_passes());
  frame.menu.reset();
  frame.ui.reset();
}
BENCHMARK(BM_SteadyMenuFrame)->Arg(SDL_GPU_SAMPLECOUNT_4)->Arg(SDL_GPU_SAMPLECOUNT_1)->Unit(benchmark::kMillisecond)
    ->MinTime(2.0)->MeasureProcessCPUTime();

/// A page change in the window, 4x multisampled: each round moves the menu
/// once and draws frames until one shows the new page. Argument 0 walks the
/// three tabs by the next-tab key (game, replays, settings); argument 1
/// goes between Match setup and its weapons page by their action and the
/// back key, the two heaviest documents. `frames` is the frames drawn from
/// the move to the new page's first frame: the page opens within the move.
void BM_PageChangeInWindow(benchmark::State& state) {
  Platform platform;
  if (!platform.ready()) {
    state.SkipWithError("no window or GPU (run under xvfb-run)");
    return;
  }
  MenuFrame frame(platform, SDL_GPU_SAMPLECOUNT_4);
  if (auto opened = frame.open(platform); !opened) {
    state.SkipWithError(opened.error().c_str());
    return;
  }
  pvr::rmlui::UI& ui = *frame.ui;
  pvr::app::MenuScreen& menu = *frame.menu;
  if (state.range(0) == 1) menu.run_action("game:play", ui);
  for (int i = 0; i < 5; ++i) ui_frame(platform.target, ui, *frame.gpu);
  std::uint64_t frames = 0;
  std::uint64_t changes = 0;
  for (auto _ : state) {
    const pvr::app::MenuPage before = menu.page();
    if (state.range(0) == 0) {
      menu.key_action({0, pvr::app::MenuActionKind::next_tab}, ui);
    } else if (before == pvr::app::MenuPage::match_setup) {
      menu.run_action("match:weapons", ui);
    } else {
      menu.key_action({0, pvr::app::MenuActionKind::back}, ui);
    }
    if (menu.page() == before) {
      state.SkipWithError("the page didn't change");
      break;
    }
    // The page opens in the move, so the next frame is its first.
    if (!ui_frame(platform.target, ui, *frame.gpu)) {
      state.SkipWithError("no frame");
      break;
    }
    ++frames;
    ++changes;
  }
  SDL_WaitForGPUIdle(platform.gpu.get());
  state.counters["frames"] = changes == 0 ? 0.0 : static_cast<double>(frames) / static_cast<double>(changes);
  frame.menu.reset();
  frame.ui.reset();
}
BENCHMARK(BM_PageChangeInWindow)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

double peak_memory_mb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

/// The running application's turn on the game page of a 1920 x 1080 window
/// over the stand-in folder, as main drives it: events, update (the sky's
/// clouds and the stage's worm), and the frame drawn and shown (the sky at
/// 960 x 540, the stage, the page), V-sync off, 20 ms of the application's
/// clock a turn. Process CPU time, so that the driver's threads count.
/// Argument 0 starts without a game folder: the page alone, for comparison.
/// Counted: the sky and the stage shown, the milliseconds of a turn's
/// events and update and of its frame drawn and shown, the main thread's
/// CPU time of a turn (the driver's rasterising threads left out), and the
/// peak memory before and after the rounds.
void BM_MenuFrameOnTheBackdrop(benchmark::State& state) {
  setenv("SDL_AUDIO_DRIVER", "dummy", 1);
  const pvr::test::TempDir game;
  pvr::test::write_standin_folder(game.path());
  std::uint64_t now_ms = 1000;
  pvr::startup::AppStart start;
  start.sources.base_folder = source_folder();
  start.sources.random_bits = [] { return 0x12345678u; };
  start.sources.today = [] { return pvr::sdl::MonthDay{6, 15}; };
  start.sources.ticks_ms = [&now_ms] { return now_ms; };
  if (state.range(0) != 0) start.game_folder = game.path();
  start.settings.width = 1920;
  start.settings.height = 1080;
  start.settings.vsync = false;
  auto app = pvr::app::App::create(std::move(start));
  if (!app) {
    state.SkipWithError(app.error().c_str());
    return;
  }
  using Clock = std::chrono::steady_clock;
  Clock::duration updating{};
  Clock::duration drawing{};
  double main_thread_ms = 0;
  const auto thread_ms = [] {
    timespec at{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &at);
    return static_cast<double>(at.tv_sec) * 1e3 + static_cast<double>(at.tv_nsec) / 1e6;
  };
  const auto turn = [&] {
    now_ms += 20;
    const double thread_began = thread_ms();
    const auto began = Clock::now();
    app->handle_events();
    app->update(now_ms);
    const auto updated = Clock::now();
    auto drawn = app->draw();
    drawing += Clock::now() - updated;
    updating += updated - began;
    main_thread_ms += thread_ms() - thread_began;
    return drawn;
  };
  for (int i = 0; i < 20; ++i) (void)turn();
  const auto* menu = std::get_if<pvr::app::MenuScreen>(&app->running_app().screen());
  if (menu == nullptr || menu->page() != pvr::app::MenuPage::game) {
    state.SkipWithError("the menu's game page isn't shown");
    return;
  }
  const double before = peak_memory_mb();
  updating = drawing = {};
  main_thread_ms = 0;
  for (auto _ : state) {
    if (auto drawn = turn(); !drawn) {
      state.SkipWithError(drawn.error().c_str());
      break;
    }
  }
  const auto per_turn_ms = [&](Clock::duration spent) {
    return std::chrono::duration<double, std::milli>(spent).count() / static_cast<double>(state.iterations());
  };
  state.counters["update_ms"] = per_turn_ms(updating);
  state.counters["draw_ms"] = per_turn_ms(drawing);
  state.counters["main_thread_cpu_ms"] = main_thread_ms / static_cast<double>(state.iterations());
  state.counters["sky"] = menu->backdrop().sky().has_value() ? 1 : 0;
  state.counters["stage_shown"] = menu->backdrop().stage_box().shown ? 1 : 0;
  state.counters["peak_rss_mb_before"] = before;
  state.counters["peak_rss_mb_after"] = peak_memory_mb();
}
BENCHMARK(BM_MenuFrameOnTheBackdrop)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->MinTime(3.0)->MeasureProcessCPUTime()->UseRealTime();

}  // namespace
