/// @file bench_map_pages.cpp The map pages: the map library's 52 rows shown
/// on a page that binds them, and an imported 1920 x 696 picture turned into
/// the editor's map the application's way (the window's picture step, the
/// fit and the colour cut, the editor taking it and its fields shown) side
/// by side with the fit and cut alone.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <spdlog/spdlog.h>

#include "app/map_pages/map_files.h"
#include "app/map_pages/map_pages.h"
#include "assets/maps/picture_fit.h"
#include "game/maps/map_choice.h"
#include "game/maps/map_editor.h"
#include "ratio.h"
#include "rmlui/support/headless_ui.h"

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
// editor and shown as its fields; the reference: the fit and cut alone.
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
  pvr::bench::Ratio ratio;
  for (auto _ : state) ratio = pvr::bench::interleaved_ratio(ours, reference);
  pvr::bench::report(state, "vs_fit_and_cut_alone", ratio);
}
BENCHMARK(BM_ImportedPictureBecomesTheMapRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
