/// @file bench_rml.cpp The interface toolkit on a page of 350 rows of text
/// and a grid of 58 tiles, rendered to the recording render interface: a
/// full layout (every box changes width) and an unchanged frame.
#include <benchmark/benchmark.h>

#include <string>

#include "rml/core.h"
#include "rml/support/headless_toolkit.h"

namespace {

std::string page() {
  std::string rml =
      "<rml><head><style>body { font-family: Nunito; font-size: 14dp; color: #eee; width: 100%; } "
      ".row { display: flex; gap: 8dp; padding: 2dp 6dp; } .row span { flex: 1; } .n { width: 40dp; "
      "text-align: right; font-family: 'JetBrains Mono'; } .grid { display: flex; flex-wrap: wrap; gap: 4dp; } "
      ".tile { width: 90dp; height: 60dp; border: 2dp #88f; border-radius: 6dp; background-color: #334; }"
      "</style></head><body><div class='grid'>";
  for (int i = 0; i < 58; ++i) rml += "<div class='tile'><p>Tile " + std::to_string(i) + "</p></div>";
  rml += "</div>";
  for (int i = 0; i < 350; ++i) {
    rml += "<div class='row'><span class='n'>" + std::to_string(i) + "</span><span>Recording of round " +
           std::to_string(i) + " \xC2\xB7 a map with a long name</span></div>";
  }
  return rml + "</body></rml>";
}

struct Page : pvr::test::HeadlessToolkit {
  Page() : HeadlessToolkit({1280, 720}) {
    context->LoadDocumentFromMemory(page())->Show();
    context->Update();
    context->Render();
  }
};

void BM_RmlFullLayout(benchmark::State& state) {
  Page page;
  int width = 1280;
  for (auto _ : state) {
    width = width == 1280 ? 1240 : 1280;
    page.context->SetDimensions({width, 720});
    page.context->Update();
    page.context->Render();
    page.render.clear();
  }
}
BENCHMARK(BM_RmlFullLayout)->Unit(benchmark::kMillisecond);

void BM_RmlUnchangedFrame(benchmark::State& state) {
  Page page;
  for (auto _ : state) {
    page.context->Update();
    page.context->Render();
    page.render.clear();
  }
  state.counters["compiled"] = static_cast<double>(page.render.counts.compiled);
}
BENCHMARK(BM_RmlUnchangedFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
