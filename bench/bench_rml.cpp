/// @file bench_rml.cpp The interface toolkit on a page of 350 rows of text
/// and a grid of 58 tiles, rendered to the recording render interface: a
/// full layout (every box changes width), with the rows in the page or in a
/// box that scrolls (laid out again clear of its bar), and an unchanged
/// frame; and a list
/// of 300 rows bound to a data model, refreshed with one changed value and
/// with none.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "rml/core.h"
#include "rml/support/headless_toolkit.h"

namespace {

std::string page(bool scrolls = false) {
  std::string rml =
      "<rml><head><style>body { font-family: Nunito; font-size: 14dp; color: #eee; width: 100%; } "
      ".row { display: flex; gap: 8dp; padding: 2dp 6dp; } .row span { flex: 1; } .n { width: 40dp; "
      "text-align: right; font-family: 'JetBrains Mono'; } .grid { display: flex; flex-wrap: wrap; gap: 4dp; } "
      ".tile { width: 90dp; height: 60dp; border: 2dp #88f; border-radius: 6dp; background-color: #334; }"
      "</style></head><body><div class='grid'>";
  for (int i = 0; i < 58; ++i) rml += "<div class='tile'><p>Tile " + std::to_string(i) + "</p></div>";
  rml += "</div>";
  if (scrolls) rml += "<div style='height: 400dp; overflow-y: auto'>";
  for (int i = 0; i < 350; ++i) {
    rml += "<div class='row'><span class='n'>" + std::to_string(i) + "</span><span>Recording of round " +
           std::to_string(i) + " \xC2\xB7 a map with a long name</span></div>";
  }
  if (scrolls) rml += "</div>";
  return rml + "</body></rml>";
}

struct Page : pvr::test::HeadlessToolkit {
  explicit Page(bool scrolls = false) : HeadlessToolkit({1280, 720}) {
    context->LoadDocumentFromMemory(page(scrolls))->Show();
    context->Update();
    context->Render();
  }
};

void BM_RmlFullLayout(benchmark::State& state) {
  Page page(state.range(0) != 0);
  int width = 1280;
  for (auto _ : state) {
    width = width == 1280 ? 1240 : 1280;
    page.context->SetDimensions({width, 720});
    page.context->Update();
    page.context->Render();
    page.render.clear();
  }
}
// 0: the rows in the page; 1: the rows in a box that scrolls.
BENCHMARK(BM_RmlFullLayout)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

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

/// Rows of one text each, read by index; "size" is the row count.
struct TextRows : Rml::VariableDefinition {
  TextRows() : VariableDefinition(Rml::DataVariableType::Array) {}
  struct Text : Rml::VariableDefinition {
    Text() : VariableDefinition(Rml::DataVariableType::Scalar) {}
    bool Get(void* ptr, Rml::Variant& v) override {
      v = ptr == nullptr ? std::string() : *static_cast<std::string*>(ptr);
      return true;
    }
  } text;
  int Size(void* ptr) override { return static_cast<int>(static_cast<std::vector<std::string>*>(ptr)->size()); }
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& a) override {
    auto& rows = *static_cast<std::vector<std::string>*>(ptr);
    if (a.index < 0) return a.name == "size" ? Rml::MakeLiteralIntVariable(Size(ptr)) : Rml::DataVariable();
    if (a.index >= static_cast<int>(rows.size())) return {&text, nullptr};
    return {&text, &rows[static_cast<std::size_t>(a.index)]};
  }
};

struct BoundList : pvr::test::HeadlessToolkit {
  BoundList() : HeadlessToolkit({1280, 720}), rows(300) {
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = "Row " + std::to_string(i);
    auto model = context->CreateDataModel("list");
    model.BindCustomDataVariable("rows", Rml::DataVariable(&definition, &rows));
    handle = model.GetModelHandle();
    context
        ->LoadDocumentFromMemory(
            "<rml><head><style>body { font-family: Nunito; font-size: 14dp; } div { display: block; height: 20dp; } "
            "#list { height: 400dp; overflow-y: auto; }</style></head><body data-model='list'><div id='list'>"
            "<div data-for='row, i : rows' data-class-odd='i == 1' data-attr-id=\"'row-' + i\">{{ i }}: {{ row }}</div>"
            "</div></body></rml>")
        ->Show();
    context->Update();
    context->Render();
    render.clear();
  }
  TextRows definition;
  std::vector<std::string> rows;
  Rml::DataModelHandle handle;
};

void BM_RmlListRefreshOneChange(benchmark::State& state) {
  BoundList list;
  bool flip = false;
  for (auto _ : state) {
    flip = !flip;
    list.rows[150] = flip ? "Changed" : "Row 150";
    list.handle.DirtyVariable("rows");
    list.context->Update();
    list.context->Render();
  }
  state.counters["compiled_per_refresh"] =
      benchmark::Counter(static_cast<double>(list.render.counts.compiled), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_RmlListRefreshOneChange)->Unit(benchmark::kMillisecond);

void BM_RmlListRefreshUnchanged(benchmark::State& state) {
  BoundList list;
  for (auto _ : state) {
    list.handle.DirtyVariable("rows");
    list.context->Update();
    list.context->Render();
  }
  // Nothing changed, so nothing is laid out or compiled again.
  state.counters["compiled"] = static_cast<double>(list.render.counts.compiled);
}
BENCHMARK(BM_RmlListRefreshUnchanged)->Unit(benchmark::kMillisecond);

}  // namespace
