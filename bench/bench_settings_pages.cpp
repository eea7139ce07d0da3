/// @file bench_settings_pages.cpp The Controls section shown again after a
/// capture took a key: the new binding made, the section's 48 rows set (the
/// groups that didn't change are left alone), the page updated and drawn
/// headless through the recording render interface; and the welcome page's check
/// of a chosen folder that holds 1,000 recordings, as the main thread runs
/// it when the folder dialog answers.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include <fmt/format.h>

#include "app/settings_pages/controls_section.h"
#include "app/settings_pages/key_capture.h"
#include "pages/support/page_kit.h"
#include "startup/settings/folder_checks.h"
#include "support/pe_writer.h"
#include "support/temp_dir.h"
#include "standin/standin_schemes.h"

namespace {

using namespace pvr;

void BM_ControlsSectionShownAfterACapture(benchmark::State& state) {
  test::PageKit kit;
  const auto& documents = test::page_documents();
  const auto document =
      std::ranges::find(documents, std::optional(app::MenuPage::settings_controls), &test::PageDocument::page);
  if (!kit.error().empty() || document == documents.end() || !kit.load(*document)) {
    state.SkipWithError("the Controls section doesn't open");
    return;
  }
  controls::ActionBindings bindings = controls::default_bindings();
  app::show_controls_section(kit.ui(), bindings, std::nullopt);
  kit.headless().frame();
  // Each capture binds "Walk left" to the other of two keys.
  const std::array<controls::InputCode, 2> keys{controls::InputCode{controls::DeviceKind::key, 4},
                                                controls::InputCode{controls::DeviceKind::key, 7}};
  std::size_t n = 0;
  for (auto _ : state) {
    app::KeyCapture capture;
    capture.start(0, 0);
    auto taken = capture.press(keys[n++ % keys.size()], bindings);
    if (taken.bindings) bindings = std::move(*taken.bindings);
    app::show_controls_section(kit.ui(), bindings, std::nullopt);
    kit.headless().frame();
  }
}
BENCHMARK(BM_ControlsSectionShownAfterACapture)->Unit(benchmark::kMillisecond);

const test::TempDir& chosen_folder() {
  static const test::TempDir dir;
  static const bool filled = [] {
    dir.write_text("DATA/Gfx/Gfx.dir", "");
    dir.write("WA.exe", standin::write_pe(standin::standin_scheme_resources()).bytes);
    for (int n = 0; n < 1000; ++n) {
      dir.write_text(fmt::format("User/Games/2026-01-01 {:02}.{:02}.{:02} [Offline] Red, Blue.WAgame", n / 3600,
                                 n / 60 % 60, n % 60),
                     "recording");
    }
    return true;
  }();
  (void)filled;
  return dir;
}

void BM_CheckAChosenFolderOf1000Recordings(benchmark::State& state) {
  const auto& folder = chosen_folder().path();
  for (auto _ : state) {
    const auto check = startup::check_game_folder(folder);
    if (check.recordings != 1000 || !check.schemes) state.SkipWithError("the folder doesn't check");
    benchmark::DoNotOptimize(check.recordings);
  }
}
BENCHMARK(BM_CheckAChosenFolderOf1000Recordings)->Unit(benchmark::kMillisecond);

}  // namespace
