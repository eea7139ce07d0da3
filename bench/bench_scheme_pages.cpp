/// @file bench_scheme_pages.cpp The scheme pages: the weapons page refreshed
/// after a step, the 58 weapon icons read and registered, and a step of the
/// scheme in use over a folder of 1,000 saved schemes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <spdlog/spdlog.h>

#include "app/scheme_pages/scheme_files.h"
#include "app/scheme_pages/scheme_weapons.h"
#include "assets/schemes/builtin_schemes.h"
#include "ratio.h"
#include "rmlui/support/headless_ui.h"
#include "standin/pe_writer.h"
#include "standin/scheme_writer.h"
#include "standin/standin_icons.h"
#include "support/temp_dir.h"

namespace {

using pvr::assets::SchemeInUse;

// A weapons page binding all eleven fields of the 58 tiles.
constexpr std::string_view kWeaponsPage = R"(<rml>
<head><style>body { font-family: Nunito; font-size: 14dp; color: #fff; } p { display: inline-block; width: 200dp; }</style></head>
<body data-model="weapons">
  <p>{{scheme_name}} {{show}} {{team_weapons}} {{super_weapons}} {{about}}</p>
  <div><p data-for="tile : weapons" id="{{tile.id}}" data-attr-action="tile.action">{{tile.name}} {{tile.on ? tile.ammo : ''}} {{tile.power}} {{tile.delay}} {{tile.crates}} {{tile.ammo_tile}}{{tile.power_tile}}{{tile.delay_tile}}{{tile.crates_tile}} {{tile.less_action}}</p></div>
  <div><p data-for="tile : super_weapons_tiles" id="{{tile.id}}" data-attr-action="tile.action">{{tile.name}} {{tile.on ? tile.ammo : ''}} {{tile.power}} {{tile.delay}} {{tile.crates}} {{tile.ammo_tile}}{{tile.power_tile}}{{tile.delay_tile}}{{tile.crates_tile}} {{tile.less_action}}</p></div>
</body>
</rml>)";

pvr::utils::Bytes exe_with_icons() {
  std::vector<pvr::standin::PeResource> resources = pvr::standin::builtin_scheme_resources();
  resources.push_back({.type = 16, .type_name = {}, .id = 1, .language = 0x409,
                       .data = pvr::standin::version_resource(3, 8, 1, 0)});
  for (auto& icon : pvr::standin::standin_weapon_icon_resources()) resources.push_back(std::move(icon));
  return pvr::standin::write_pe(resources).bytes;
}

struct WeaponsPage {
  WeaponsPage() {
    spdlog::set_level(spdlog::level::warn);
    pvr::app::add_weapons_model(kit.ui());
    const auto path = std::filesystem::temp_directory_path() /
                      ("pvr_bench_scheme_pages_" + std::to_string(::getpid()) + ".rml");
    std::ofstream(path, std::ios::binary) << kWeaponsPage;
    kit.ui().load_page("weapons", path, pvr::rmlui::PageMode::page);
    std::filesystem::remove(path);
    kit.frame();
  }
  pvr::test::HeadlessUi kit;
};

void BM_SchemeWeaponsRefreshAfterAStep(benchmark::State& state) {
  WeaponsPage page;
  const auto schemes = pvr::assets::builtin_schemes_of(exe_with_icons());
  SchemeInUse scheme(2, false, pvr::assets::builtin_scheme_block(*schemes, 2));
  const auto step = *pvr::app::parse_weapons_action("weapons:more:weapon-4", "");
  for (auto _ : state) {
    pvr::app::apply_weapons_action(scheme, step, 0);
    pvr::app::show_scheme_weapons(page.kit.ui(), scheme, 0, "weapon-4");
    page.kit.frame();
  }
}
BENCHMARK(BM_SchemeWeaponsRefreshAfterAStep)->Unit(benchmark::kMicrosecond);

// Ours: a step and the page's show function building its rows; the
// reference: the interface layer handed the same rows built beforehand.
void BM_SchemeWeaponsRefreshRatio(benchmark::State& state) {
  WeaponsPage page;
  const auto schemes = pvr::assets::builtin_schemes_of(exe_with_icons());
  SchemeInUse scheme(2, false, pvr::assets::builtin_scheme_block(*schemes, 2));
  const auto step = *pvr::app::parse_weapons_action("weapons:more:weapon-4", "");
  const auto ours = [&] {
    pvr::app::apply_weapons_action(scheme, step, 0);
    pvr::app::show_scheme_weapons(page.kit.ui(), scheme, 0, "weapon-4");
    page.kit.frame();
  };
  // The rows of two schemes in turn, as a step changes one tile.
  SchemeInUse other = scheme;
  pvr::app::apply_weapons_action(other, step, 0);
  const auto a = pvr::app::weapons_fields(scheme, 0, "weapon-4");
  const auto b = pvr::app::weapons_fields(other, 0, "weapon-4");
  bool flip = false;
  const auto reference = [&] {
    flip = !flip;
    const auto& fields = flip ? a : b;
    page.kit.ui().set_model_value(pvr::app::kWeaponsModel, "weapons", fields.at("weapons"));
    page.kit.ui().set_model_value(pvr::app::kWeaponsModel, "super_weapons_tiles", fields.at("super_weapons_tiles"));
    page.kit.frame();
  };
  pvr::bench::Ratio ratio;
  for (auto _ : state) ratio = pvr::bench::interleaved_ratio(ours, reference);
  pvr::bench::report(state, "vs_rows_built_beforehand", ratio);
}
BENCHMARK(BM_SchemeWeaponsRefreshRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SchemeWeaponIconsRead(benchmark::State& state) {
  WeaponsPage page;
  const pvr::utils::Bytes exe = exe_with_icons();
  for (auto _ : state) benchmark::DoNotOptimize(pvr::app::show_weapon_icons(page.kit.ui(), exe));
}
BENCHMARK(BM_SchemeWeaponIconsRead)->Unit(benchmark::kMillisecond);

void BM_SchemeStepOverAThousandFiles(benchmark::State& state) {
  spdlog::set_level(spdlog::level::err);
  pvr::test::TempDir dir;
  const auto file = pvr::standin::scheme_file(1, pvr::standin::scheme_body(216, 3));
  for (int i = 0; i < 1000; ++i) dir.write("User/Schemes/Scheme " + std::to_string(i) + ".wsc", file);
  const std::expected<pvr::assets::BuiltinSchemes, std::string> builtins =
      *pvr::assets::builtin_schemes_of(exe_with_icons());
  const pvr::filesystem::GameFolder folder(dir.path());
  SchemeInUse scheme(1, false, pvr::assets::builtin_scheme_block(*builtins, 1));
  const pvr::app::ToastSink toast = [](const pvr::app::ToastText&) {};
  for (auto _ : state) benchmark::DoNotOptimize(pvr::app::step_scheme(scheme, builtins, folder, false, toast));
}
BENCHMARK(BM_SchemeStepOverAThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
