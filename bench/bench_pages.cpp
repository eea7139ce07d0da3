/// @file bench_pages.cpp A page change of the menu for each of its 19 page
/// documents, headless on the recording render interface with the stand-in
/// page models: the page closed, its models refreshed with their values,
/// the document loaded, the interface updated and a frame rendered; side by
/// side with the toolkit loading, showing, updating and rendering the same
/// document alone in a context of its own holding the same models.
#include <benchmark/benchmark.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <string>

#include "pages/support/page_kit.h"
#include "pages/support/page_models.h"
#include "ratio.h"
#include "rml/core.h"
#include "rmlui/models.h"

namespace {

using pvr::test::PageDocument;

// The models a document reads, by its data-model attributes.
std::set<std::string> models_of(const std::filesystem::path& path) {
  std::ifstream in(path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  std::set<std::string> names;
  const std::regex model("data-model=\"([a-z_]+)\"");
  for (auto it = std::sregex_iterator(text.begin(), text.end(), model); it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

void BM_PageChangeRatio(benchmark::State& state) {
  const PageDocument& document = pvr::test::page_documents().at(static_cast<std::size_t>(state.range(0)));
  pvr::test::PageKit kit;
  if (!kit.error().empty()) {
    state.SkipWithError(kit.error().c_str());
    return;
  }
  const auto path = pvr::test::base_folder() / document.file;
  const std::set<std::string> read = models_of(path);
  std::vector<const pvr::test::StandInModel*> refreshed;
  for (const auto& model : pvr::test::stand_in_models()) {
    if (read.contains(model.name)) refreshed.push_back(&model);
  }

  Rml::Context* reference = Rml::CreateContext("reference", {1280, 720}, kit.headless().recording());
  pvr::rmlui::Models reference_models;
  for (const auto& model : pvr::test::stand_in_models()) (void)reference_models.add(*reference, model.name, model.contents);

  Rml::Context& ours = kit.headless().context();
  const auto our_change = [&] {
    kit.ui().close_page("menu");
    for (const auto* model : refreshed) {
      for (const auto& [name, value] : model->contents) (void)kit.ui().set_model_value(model->name, name, value);
    }
    (void)kit.ui().load_page("menu", path, pvr::rmlui::PageMode::page);
    kit.ui().update();
    ours.Render();
  };
  Rml::ElementDocument* shown = nullptr;
  const auto their_load = [&] {
    if (shown != nullptr) shown->Close();
    shown = reference->LoadDocument(path.string());
    shown->Show();
    reference->Update();
    reference->Render();
  };
  pvr::bench::Ratio ratio;
  for (auto _ : state) ratio = pvr::bench::interleaved_ratio(our_change, their_load, 15, 20);
  pvr::bench::report(state, "vs_toolkit_load", ratio);
  state.SetLabel(document.file);
  Rml::RemoveContext("reference");
}
BENCHMARK(BM_PageChangeRatio)->DenseRange(0, 18)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
