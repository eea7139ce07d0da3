/// @file bench_rmlui.cpp The interface layer on the recording render
/// interface: a full refresh of the three heaviest page models (300
/// recording rows, 58 weapon tiles of 11 fields, 48 control rows) with
/// unchanged values and with one changed row, side by side with the
/// toolkit binding the same rows itself; and a 300-row page's load to its
/// first frame, side by side with the toolkit's own load of the same file.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "rml/data_binding.h"
#include "rmlui/support/headless_ui.h"
#include "ratio.h"

namespace {

using pvr::rmlui::ModelRow;
using Rows = std::vector<ModelRow>;

// With the default of -1 no index matches, so no name gets the suffix; recordings(150) differs
// from the plain rows in one text, "Round 150 (new)". Values depend on the index alone, so two
// calls give equal rows, which the unchanged refresh relies on.
Rows recordings(int changed = -1) {
  Rows rows;
  for (int i = 0; i < 300; ++i) {
    rows.push_back({{"name", "Round " + std::to_string(i) + (i == changed ? " (new)" : "")},
                    {"map", "A map with a long name " + std::to_string(i % 17)},
                    {"date", "2026-12-" + std::to_string(1 + i % 28)},
                    {"length", std::to_string(i % 60) + ":" + std::to_string(10 + i % 50)},
                    {"id", "replay-" + std::to_string(i)},
                    {"on", i % 3 == 0}});
  }
  return rows;
}

// Nine fields are texts made from field name and row number, such as "ammo 7"; two are flags.
// "super" is true for rows 41 to 57, "on" for the even rows.
Rows weapons() {
  Rows rows;
  for (int i = 0; i < 58; ++i) {
    ModelRow row;
    for (const char* field : {"name", "ammo", "power", "delay", "crate", "icon", "id", "hint", "group"}) {
      row[field] = std::string(field) + " " + std::to_string(i);
    }
    row["super"] = i > 40;
    row["on"] = i % 2 == 0;
    rows.push_back(std::move(row));
  }
  return rows;
}

Rows controls() {
  Rows rows;
  for (int i = 0; i < 48; ++i) {
    rows.push_back({{"name", "Action " + std::to_string(i)},
                    {"key", "Key " + std::to_string(i)},
                    {"pad", "Pad " + std::to_string(i)},
                    {"id", "control-" + std::to_string(i)},
                    {"capturing", false}});
  }
  return rows;
}

// The list is 600dp high while 300 rows of 20dp need 6000dp, so about 30 rows are in view and the
// rest scroll.
constexpr const char* kStyle =
    "<head><style>body { font-family: Nunito; font-size: 14dp; color: #eee; width: 100%; } "
    "div { display: block; } .row { display: flex; gap: 8dp; height: 20dp; } .row span { flex: 1; } "
    ".tile { display: inline-block; width: 90dp; height: 60dp; } #list { height: 600dp; overflow-y: auto; }"
    "</style></head>";

// Both sides load this text, so the model name replays and the list name recordings must match
// what Models and Reference register.
std::string recordings_page() {
  return std::string("<rml>") + kStyle +
         "<body data-model='replays'><div id='list'><div class='row' data-for='r, i : recordings' "
         "data-class-lit='r.on' data-attr-id='r.id'><span>{{ r.name }}</span><span>{{ r.map }}</span>"
         "<span>{{ r.date }}</span><span>{{ r.length }}</span></div></div></body></rml>";
}

// Binds six of the eleven fields: id, super, name, ammo, power and delay. The other five still
// travel with every refresh.
std::string weapons_page() {
  return std::string("<rml>") + kStyle +
         "<body data-model='weapons'><div data-for='w : tiles' class='tile' data-attr-id='w.id' "
         "data-class-super='w.super'><p>{{ w.name }}</p><p>{{ w.ammo }} {{ w.power }} {{ w.delay }}</p></div>"
         "</body></rml>";
}

std::string controls_page() {
  return std::string("<rml>") + kStyle +
         "<body data-model='controls'><div class='row' data-for='c : rows' data-attr-id='c.id'>"
         "<span>{{ c.name }}</span><span>{{ c.key }}</span><span>{{ c.pad }}</span></div></body></rml>";
}

// The process id keeps two simultaneous runs from overwriting each other's page. The unnamed
// stream is destroyed at the end of its statement, so the file is flushed and closed before the
// path is returned. The caller deletes it.
std::filesystem::path written(const std::string& name, const std::string& text) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("pvr_bench_rmlui_" + std::to_string(::getpid()) + "_" + name + ".rml");
  std::ofstream(path, std::ios::binary) << text;
  return path;
}

/// The UI with the three models and their pages open.
struct Models {
  // The models go in before the pages, because a document's data-model attribute is resolved while
  // the document loads. The closing frame keeps the first build of the rows out of the measured
  // refreshes.
  Models() : kit({1280, 720}) {
    kit.ui().add_model("replays", {{"recordings", recordings()}});
    kit.ui().add_model("weapons", {{"tiles", weapons()}});
    kit.ui().add_model("controls", {{"rows", controls()}});
    for (const auto& [name, text] : {std::pair{"replays", recordings_page()}, std::pair{"weapons", weapons_page()},
                                     std::pair{"controls", controls_page()}}) {
      const auto path = written(name, text);
      kit.ui().load_page(name, path, pvr::rmlui::PageMode::page);
      std::filesystem::remove(path);
    }
    kit.frame();
  }
  int evaluations() { return kit.evaluations("replays") + kit.evaluations("weapons") + kit.evaluations("controls"); }
  pvr::test::HeadlessUi kit;
};

void BM_RmluiRefreshUnchanged(benchmark::State& state) {
  Models models;
  const Rows r = recordings();
  const Rows w = weapons();
  const Rows c = controls();
  const int before = models.evaluations();
  for (auto _ : state) {
    // Each refresh gives its rows away by move, so fresh copies are made with the clock stopped.
    // They equal what the models already hold.
    state.PauseTiming();
    Rows r_copy = r;
    Rows w_copy = w;
    Rows c_copy = c;
    state.ResumeTiming();
    models.kit.ui().set_model_value("replays", "recordings", std::move(r_copy));
    models.kit.ui().set_model_value("weapons", "tiles", std::move(w_copy));
    models.kit.ui().set_model_value("controls", "rows", std::move(c_copy));
    models.kit.ui().update();
  }
  // The sum over all iterations, not a figure per refresh.
  state.counters["evaluated"] = static_cast<double>(models.evaluations() - before);
}
BENCHMARK(BM_RmluiRefreshUnchanged)->Unit(benchmark::kMicrosecond);

/// The toolkit alone: the same recording rows in plain records, read
/// through a definition of its own and marked changed by the program.
struct PlainRows : Rml::VariableDefinition {
  struct Row {
    std::string name, map, date, length, id;
    bool on = false;
  };
  // A definition knows how to read a value and the pointer says which one, so one Field serves
  // every text of every row. The name of row 5 is reached through PlainRows::Child, then
  // RowDefinition::Child, and ends in Field::Get.
  struct Field : Rml::VariableDefinition {
    Field() : VariableDefinition(Rml::DataVariableType::Scalar) {}
    bool Get(void* ptr, Rml::Variant& v) override {
      v = ptr == nullptr ? std::string() : *static_cast<std::string*>(ptr);
      return true;
    }
  } field;
  struct Flag : Rml::VariableDefinition {
    Flag() : VariableDefinition(Rml::DataVariableType::Scalar) {}
    bool Get(void* ptr, Rml::Variant& v) override {
      v = ptr != nullptr && *static_cast<bool*>(ptr);
      return true;
    }
  } flag;
  struct RowDefinition : Rml::VariableDefinition {
    RowDefinition(Field& f, Flag& g) : VariableDefinition(Rml::DataVariableType::Struct), field(f), flag(g) {}
    Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& a) override {
      auto* row = static_cast<Row*>(ptr);
      // Split off first because it needs the bool definition; the other names share the text one.
      // A null row or an unknown name passes a null pointer on, which the Get methods read as
      // false or an empty text.
      if (a.name == "on") return {&flag, row == nullptr ? nullptr : &row->on};
      std::string* text = nullptr;
      if (row != nullptr) {
        if (a.name == "name") text = &row->name;
        if (a.name == "map") text = &row->map;
        if (a.name == "date") text = &row->date;
        if (a.name == "length") text = &row->length;
        if (a.name == "id") text = &row->id;
      }
      return {&field, text};
    }
    Field& field;
    Flag& flag;
  } row{field, flag};
  PlainRows() : VariableDefinition(Rml::DataVariableType::Array) {}
  int Size(void* ptr) override { return static_cast<int>(static_cast<std::vector<Row>*>(ptr)->size()); }
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& a) override {
    auto& rows = *static_cast<std::vector<Row>*>(ptr);
    // A negative index means the entry was addressed by name: size yields the row count, another
    // name an empty variable.
    if (a.index < 0) return a.name == "size" ? Rml::MakeLiteralIntVariable(Size(ptr)) : Rml::DataVariable();
    // Past the end the row definition comes back with a null pointer, so such a row reads as empty
    // instead of touching memory behind the vector.
    if (a.index >= static_cast<int>(rows.size())) return {&row, nullptr};
    return {&row, &rows[static_cast<std::size_t>(a.index)]};
  }
};

/// A second context beside the UI's, where the toolkit binds and loads on
/// its own.
struct Reference {
  // Builds the same texts as recordings(), so both sides lay out equal rows; a change to one must
  // be repeated in the other. Models belong to a context, which is why the name replays can be
  // used again here.
  explicit Reference(Rml::RenderInterface& render) {
    context = Rml::CreateContext("reference", {1280, 720}, &render);
    for (int i = 0; i < 300; ++i) {
      rows.push_back({"Round " + std::to_string(i), "A map with a long name " + std::to_string(i % 17),
                      "2026-12-" + std::to_string(1 + i % 28),
                      std::to_string(i % 60) + ":" + std::to_string(10 + i % 50), "replay-" + std::to_string(i),
                      i % 3 == 0});
    }
    auto model = context->CreateDataModel("replays");
    // The binding keeps the addresses of the definition and of the vector, so both must outlive
    // the context.
    model.BindCustomDataVariable("recordings", Rml::DataVariable(&definition, &rows));
    handle = model.GetModelHandle();
  }
  Rml::Context* context = nullptr;
  PlainRows definition;
  std::vector<PlainRows::Row> rows;
  Rml::DataModelHandle handle;
};

void BM_RmluiRefreshOneRowRatio(benchmark::State& state) {
  Models models;
  // Draws to the UI's own recording render interface, so both sides have the same backend.
  Reference reference(*models.kit.recording());
  const auto path = written("reference", recordings_page());
  reference.context->LoadDocument(path.string())->Show();
  std::filesystem::remove(path);
  reference.context->Update();
  reference.context->Render();
  Rml::Context& ours = models.kit.context();
  // The values as a page's show function hands them over, built beforehand:
  // what is timed is the layer's comparing, storing and the toolkit's work.
  const Rows changed = recordings(150);
  const Rows unchanged = recordings();
  const Rows w = weapons();
  const Rows c = controls();
  bool flip = false;
  const auto our_refresh = [&] {
    // The first call sends the changed rows, the next the plain ones, so each differs from the one
    // before in row 150 alone.
    flip = !flip;
    models.kit.ui().set_model_value("replays", "recordings", flip ? changed : unchanged);
    models.kit.ui().set_model_value("weapons", "tiles", w);
    models.kit.ui().set_model_value("controls", "rows", c);
    models.kit.ui().update();
    ours.Render();
  };
  bool their_flip = false;
  const auto their_refresh = [&] {
    their_flip = !their_flip;
    reference.rows[150].name = their_flip ? "Round 150 (new)" : "Round 150";
    // Nothing on this side compares rows: the program marks the whole list dirty although one name
    // in it changed.
    reference.handle.DirtyVariable("recordings");
    reference.context->Update();
    reference.context->Render();
  };
  // This sum covers weapons and controls together. The counts are read around a single refresh
  // before the timing; flip is still false, so that refresh is the one that adds "(new)".
  const int weapons_before = models.kit.evaluations("weapons") + models.kit.evaluations("controls");
  const int replays_before = models.kit.evaluations("replays");
  our_refresh();
  const int per_change = models.kit.evaluations("replays") - replays_before;
  const int others = models.kit.evaluations("weapons") + models.kit.evaluations("controls") - weapons_before;
  pvr::bench::Ratio ratio;
  // The ratio call runs both sides itself, which is why the benchmark is registered with one
  // iteration; its own time covers both sides together.
  for (auto _ : state) ratio = pvr::bench::interleaved_ratio(our_refresh, their_refresh);
  pvr::bench::report(state, "vs_toolkit_alone", ratio);
  state.counters["replays_evaluated"] = per_change;
  state.counters["others_evaluated"] = others;
  // Must come while reference and models still live, since the context points to the rows and to
  // the UI's render interface.
  Rml::RemoveContext("reference");
}
BENCHMARK(BM_RmluiRefreshOneRowRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RmluiPageLoadRatio(benchmark::State& state) {
  Models models;
  Reference reference(*models.kit.recording());
  // Stays on disk until after the loop, because both sides read it again on every load.
  const auto path = written("load", recordings_page());
  Rml::Context& ours = models.kit.context();
  const auto our_load = [&] {
    models.kit.ui().load_page("replays", path, pvr::rmlui::PageMode::page);
    models.kit.ui().update();
    ours.Render();
  };
  Rml::ElementDocument* shown = nullptr;
  const auto their_load = [&] {
    Rml::ElementDocument* document = reference.context->LoadDocument(path.string());
    // Closes the previous document once the new one is loaded; on the first run there is none.
    // Without this, shown documents would pile up in the context and be drawn in each frame.
    if (shown != nullptr) shown->Close();
    document->Show();
    shown = document;
    reference.context->Update();
    reference.context->Render();
  };
  pvr::bench::Ratio ratio;
  for (auto _ : state) ratio = pvr::bench::interleaved_ratio(our_load, their_load, 15, 20);
  pvr::bench::report(state, "vs_toolkit_load", ratio);
  std::filesystem::remove(path);
  Rml::RemoveContext("reference");
}
BENCHMARK(BM_RmluiPageLoadRatio)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
