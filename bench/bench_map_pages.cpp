/// @file bench_map_pages.cpp The map pages: the map library's 52 rows shown
/// on a page that binds them, and an imported 1920 x 696 picture turned into
/// the editor's map the application's way (the window's picture step, the
/// fit and the colour cut, the editor taking it and its fields shown) side
/// by side with the fit and cut alone; and the main thread's turns while a
/// map preview builds on the worker (a generated map, and the imported
/// picture's map), each turn polling the previews as the application does
/// and drawing the editor's page.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/map_pages/map_files.h"
#include "app/map_pages/map_pages.h"
#include "app/previews/map_previews.h"
#include "assets/maps/files/png_writer.h"
#include "assets/maps/picture_fit.h"
#include "game/maps/map_choice.h"
#include "game/maps/map_editor.h"
#include "ratio.h"
#include "rmlui/support/headless_ui.h"
#include "support/map_folder.h"

namespace {

constexpr std::string_view kLibraryPage = R"(<rml>
<head><style>body { font-family: Nunito; font-size: 14dp; color: #fff; } p { display: block; }</style></head>
<body data-model="library">
  <p>{{count_note}} {{chosen_line}} {{back_hint}} {{map_theme}} {{map_places}}</p>
  <div><p data-for="row, i : rows" data-attr-id="'library-' + i" data-attr-action="row.action">{{row.name}} {{row.cavern ? 'CAVERN' : ''}} {{row.chosen ? chosen_line : ''}}</p></div>
</body>
</rml>)";

void BM_MapLibraryPageOpened(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  pvr::test::HeadlessUi kit;
  pvr::app::add_library_model(kit.ui());
  const auto path =
      std::filesystem::temp_directory_path() / ("pvr_bench_map_pages_" + std::to_string(::getpid()) + ".rml");
  std::ofstream(path, std::ios::binary) << kLibraryPage;
  const auto names = pvr::game::sorted_library_map_names();
  const std::optional<std::string> chosen = std::string(names[7]);
  for (auto _ : state) {
    pvr::app::show_map_library(kit.ui(), names, chosen, false);
    kit.ui().load_page("menu", path, pvr::rmlui::PageMode::page);
    kit.frame();
  }
  std::filesystem::remove(path);
}
BENCHMARK(BM_MapLibraryPageOpened)->Unit(benchmark::kMillisecond);

pvr::assets::RgbPicture photo() {
  pvr::assets::RgbPicture picture{pvr::assets::kMapWidth, pvr::assets::kMapHeight, {}};
  picture.pixels.resize(std::size_t{picture.width} * picture.height * 3);
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) picture.pixels[i] = static_cast<std::uint8_t>((i * 37) ^ (i >> 9));
  return picture;
}

// Ours: the picture taken by the files window, fitted and cut, given to the
// editor and shown as its fields; the reference: the fit and cut alone. A
// second reference adds the PNG encode the editor makes of every picture it
// takes (zlib at level 9, whose bytes the map files hold), so that what the
// application adds beyond the two shows apart from it.
void BM_ImportedPictureBecomesTheMapRatio(benchmark::State& state) {
  const pvr::assets::RgbPicture picture = photo();
  pvr::game::MapEditor editor(pvr::game::random_map_choice(0));
  const auto ours = [&] {
    pvr::app::FilesWindow window;
    window.act({pvr::app::FilesKind::import, 0, std::nullopt});
    window.set_entries({{pvr::app::FilesEntryKind::file, "a.bmp"}});
    window.act({pvr::app::FilesKind::row, 0, std::nullopt});
    window.take_picture(picture);
    editor.take_picture_level(pvr::assets::fit_picture_to_map(*window.picture, window.place));
    window.finish_picture();
    benchmark::DoNotOptimize(pvr::app::mapedit_fields(editor));
    benchmark::DoNotOptimize(pvr::app::map_files_fields(window));
  };
  const auto reference = [&] { benchmark::DoNotOptimize(pvr::assets::fit_picture_to_map(picture, false)); };
  const auto with_encode = [&] {
    const pvr::assets::PalettedPicture fitted = pvr::assets::fit_picture_to_map(picture, false);
    pvr::assets::PngPicture png;
    png.width = fitted.width;
    png.height = fitted.height;
    png.palette = fitted.palette;
    png.colour_count = fitted.colour_count;
    png.pixels = fitted.pixels;
    benchmark::DoNotOptimize(pvr::assets::write_png_map(png));
  };
  pvr::bench::Ratio ratio;
  pvr::bench::Ratio encoded;
  for (auto _ : state) {
    ratio = pvr::bench::interleaved_ratio(ours, reference);
    encoded = pvr::bench::interleaved_ratio(ours, with_encode);
  }
  pvr::bench::report(state, "vs_fit_and_cut_alone", ratio);
  pvr::bench::report(state, "vs_fit_cut_and_encode", encoded);
}
BENCHMARK(BM_ImportedPictureBecomesTheMapRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

constexpr std::string_view kEditorPage = R"(<rml>
<head><style>body { font-family: Nunito; font-size: 14dp; color: #fff; } p { display: block; } img { width: 480px; height: 160px; }</style></head>
<body data-model="mapedit">
  <p>{{shape}} {{theme}} {{bridges}} {{objects}} {{border}} {{map_theme}} {{map_places}}</p>
  <img data-if="map_shown" src="picture:match-map"/>
  <p data-if="!map_shown &amp;&amp; !map_failed">Making the map…</p>
</body>
</rml>)";

double thread_ms() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) * 1e-6;
}

/// Argument 0: a generated map; 1: the map of an imported 1920 x 696
/// picture. Each iteration wants the map on fresh previews and runs turns
/// until it is shown; every turn's time is recorded, on the wall clock and
/// in the main thread's processor time (which another process holding the
/// core doesn't add to). A frame at 60 Hz is 16.7 ms.
void BM_TurnsWhileAPreviewBuilds(benchmark::State& state) {
  spdlog::set_level(spdlog::level::warn);
  pvr::test::TempDir folder;
  pvr::test::put_every_theme(folder);
  pvr::test::HeadlessUi kit;
  pvr::app::add_mapedit_model(kit.ui());
  const auto path =
      std::filesystem::temp_directory_path() / ("pvr_bench_map_editor_" + std::to_string(::getpid()) + ".rml");
  std::ofstream(path, std::ios::binary) << kEditorPage;
  kit.ui().load_page("menu", path, pvr::rmlui::PageMode::page);
  pvr::game::MapEditor editor(pvr::game::random_map_choice(3));
  if (state.range(0) == 1) editor.take_picture_level(pvr::assets::fit_picture_to_map(photo(), false));
  pvr::app::show_map_editor(kit.ui(), editor);
  kit.frame();

  std::vector<double> wall;
  std::vector<double> processor;
  std::vector<double> builds;
  bool failed = false;
  for (auto _ : state) {
    pvr::app::MatchMaps previews;
    const auto start = std::chrono::steady_clock::now();
    previews.want(editor.choice(), folder.path().string(), std::nullopt);
    pvr::app::show_map_picture(kit.ui(), pvr::app::kMapEditModel, previews.wanted());
    for (bool shown = false; !shown;) {
      const auto turn_start = std::chrono::steady_clock::now();
      const double cpu_start = thread_ms();
      shown = previews.update();
      if (shown) pvr::app::show_map_picture(kit.ui(), pvr::app::kMapEditModel, previews.wanted());
      kit.frame();
      processor.push_back(thread_ms() - cpu_start);
      wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - turn_start).count());
    }
    builds.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    failed = failed || !previews.wanted()->has_value();
  }
  std::filesystem::remove(path);
  if (failed) {
    state.SkipWithError("the map doesn't build");
    return;
  }
  std::sort(wall.begin(), wall.end());
  std::sort(processor.begin(), processor.end());
  std::sort(builds.begin(), builds.end());
  state.counters["turns"] = static_cast<double>(wall.size());
  state.counters["turn_p95_ms"] = wall[wall.size() * 95 / 100];
  state.counters["turn_max_ms"] = wall.back();
  state.counters["turn_cpu_max_ms"] = processor.back();
  state.counters["turns_over_16_7_ms"] =
      static_cast<double>(std::count_if(wall.begin(), wall.end(), [](double ms) { return ms > 1000.0 / 60; }));
  state.counters["shown_after_ms"] = builds[builds.size() / 2];
}
BENCHMARK(BM_TurnsWhileAPreviewBuilds)->Arg(0)->Arg(1)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
