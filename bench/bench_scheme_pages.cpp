/// @file bench_scheme_pages.cpp The scheme pages: the weapons page refreshed
/// after a step, the 58 weapon icons read and registered, and a step of the
/// scheme in use over a folder of 1,000 saved schemes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <filesystem>
#include <map>
#include <fstream>
#include <string>
#include <vector>

#include <fmt/format.h>

#include <spdlog/spdlog.h>

#include "app/scheme_pages/scheme_files.h"
#include "app/scheme_pages/scheme_weapons.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_options.h"
#include "rml/context.h"
#include "rml/data_model.h"
#include "ratio.h"
#include "rmlui/support/headless_ui.h"
#include "standin/pe_writer.h"
#include "standin/scheme_writer.h"
#include "standin/standin_folder.h"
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

// Puts the built-in schemes, a version resource and the weapon icons into one executable image in
// memory. The benchmarks call it before their loops, so building the image is not timed.
pvr::utils::Bytes exe_with_icons() {
  std::vector<pvr::standin::PeResource> resources = pvr::standin::builtin_scheme_resources();
  resources.push_back({.type = 16, .type_name = {}, .id = 1, .language = 0x409,
                       .data = pvr::standin::version_resource(3, 8, 1, 0)});
  for (auto& icon : pvr::standin::standin_weapon_icon_resources(pvr::standin::default_font_folder())) resources.push_back(std::move(icon));
  return pvr::standin::write_pe(resources).bytes;
}

struct WeaponsPage {
  WeaponsPage() {
    // The level holds for the whole process; messages below a warning would otherwise add logging
    // to the timed refreshes.
    spdlog::set_level(spdlog::level::warn);
    pvr::app::add_weapons_model(kit.ui());
    const auto path = std::filesystem::temp_directory_path() /
                      ("pvr_bench_scheme_pages_" + std::to_string(::getpid()) + ".rml");
    std::ofstream(path, std::ios::binary) << kWeaponsPage;
    // The model is added before this, because the page's data-model attribute is resolved during
    // the load. The frame that follows builds the tiles once, ahead of the timing.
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
  // Parsed once, outside the loop, so the timing covers applying the step, showing the page and
  // drawing the frame, but not reading the action's text.
  const auto step = *pvr::app::parse_weapons_action("weapons:more:weapon-4", "");
  for (auto _ : state) {
    // The scheme lives across iterations, so each step goes on from the value the last one left.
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
  // Only the copy takes the step, so a and b are the page's rows before and after it. Both are
  // built before the timing starts and do not follow the steps that ours applies later.
  pvr::app::apply_weapons_action(other, step, 0);
  const auto a = pvr::app::weapons_fields(scheme, 0, "weapon-4");
  const auto b = pvr::app::weapons_fields(other, 0, "weapon-4");
  bool flip = false;
  // Hands over the two tile lists alone, taking a and b in turn so that there is a change to show.
  // It writes to the same model as ours, so a refresh can start from rows the other side left
  // there.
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

// The toolkit bound straight to a program's own rows: plain structs of the
// same texts, read through the toolkit's variable definitions, with the two
// lists marked dirty after each step.
struct DirectTile {
  std::array<std::string, 13> texts;  // id, name, icon, action, less_action, 4 values, 4 tiles
  bool on = false;
};

// Position i names texts[i], and DirectPage::tile fills the texts by number: 5 to 8 are the four
// values, 9 to 12 their tiles. Changing the order here means changing those numbers too.
constexpr std::array<const char*, 13> kTileFields = {"id",    "name",  "icon",   "action",    "less_action",
                                                     "ammo",  "power", "delay",  "crates",    "ammo_tile",
                                                     "power_tile", "delay_tile", "crates_tile"};

class DirectText final : public Rml::VariableDefinition {
 public:
  DirectText() : VariableDefinition(Rml::DataVariableType::Scalar) {}
  // Reads the pointer without a null test. That holds because DirectTiles::Child answers an index
  // outside the list with an empty variable, so the pointers handed on lead to existing tiles.
  bool Get(void* ptr, Rml::Variant& variant) override {
    variant = *static_cast<const std::string*>(ptr);
    return true;
  }
};
class DirectBool final : public Rml::VariableDefinition {
 public:
  DirectBool() : VariableDefinition(Rml::DataVariableType::Scalar) {}
  bool Get(void* ptr, Rml::Variant& variant) override {
    variant = *static_cast<const bool*>(ptr);
    return true;
  }
};
class DirectTileDefinition final : public Rml::VariableDefinition {
 public:
  DirectTileDefinition() : VariableDefinition(Rml::DataVariableType::Struct) {}
  // The flag is tested first because it needs the bool definition. The other names are searched in
  // order: "power" is found at 6 and reads texts[6]. An unknown name gives an empty variable.
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& address) override {
    auto* tile = static_cast<DirectTile*>(ptr);
    if (address.name == "on") return {&flag_, &tile->on};
    for (std::size_t i = 0; i < kTileFields.size(); ++i) {
      if (address.name == kTileFields[i]) return {&text_, &tile->texts[i]};
    }
    return {};
  }

 private:
  DirectText text_;
  DirectBool flag_;
};
class DirectTiles final : public Rml::VariableDefinition {
 public:
  DirectTiles() : VariableDefinition(Rml::DataVariableType::Array) {}
  int Size(void* ptr) override { return static_cast<int>(static_cast<std::vector<DirectTile>*>(ptr)->size()); }
  Rml::DataVariable Child(void* ptr, const Rml::DataAddressEntry& address) override {
    auto& tiles = *static_cast<std::vector<DirectTile>*>(ptr);
    // An entry addressed by name carries a negative index, so asking the list for its size gives
    // nothing here; the page does not ask for it. The sign is tested before the cast, which would
    // turn -1 into a huge number.
    if (address.index < 0 || static_cast<std::size_t>(address.index) >= tiles.size()) return {};
    return {&tile_, &tiles[static_cast<std::size_t>(address.index)]};
  }

 private:
  DirectTileDefinition tile_;
};

// One toolkit runs in a process: the direct page lies in the same interface
// as ours, under a model of its own, so that each frame draws both pages.
struct DirectPage {
  DirectPage(pvr::test::HeadlessUi& kit, const SchemeInUse& scheme) : kit(kit) {
    // Comes before the binding and the first frame, because the heading functions look their names
    // up with at(), which throws when a name is missing.
    fill(scheme);
    Rml::DataModelConstructor model = kit.context().CreateDataModel("direct");
    for (const char* name : {"scheme_name", "show", "team_weapons", "super_weapons", "about"}) {
      // Read through this object on every evaluation, so a new heading shows once its variable is
      // marked dirty. The lambda holds this, so the object must stay at its address while the
      // model is in use.
      model.BindFunc(name, [this, name](Rml::Variant& value) { value = heading.at(name); });
    }
    // The model keeps the addresses of the definition and the vectors, not of single tiles. That
    // lets fill() empty and refill the lists in place without binding again.
    model.BindCustomDataVariable("weapons", {&tiles_definition, &weapons});
    model.BindCustomDataVariable("super_weapons_tiles", {&tiles_definition, &supers});
    handle = model.GetModelHandle();
    const auto path = std::filesystem::temp_directory_path() /
                      ("pvr_bench_scheme_pages_direct_" + std::to_string(::getpid()) + ".rml");
    std::string page(kWeaponsPage);
    const std::string bound = "data-model=\"weapons\"";
    // The searched text occurs once, in the body tag; the loops say "tile : weapons" and do not
    // match. The rest of the page stays the same for both sides, and so do the variable names it
    // needs.
    page.replace(page.find(bound), bound.size(), "data-model=\"direct\"");
    std::ofstream(path, std::ios::binary) << page;
    kit.ui().load_page("direct", path, pvr::rmlui::PageMode::page);
    std::filesystem::remove(path);
    kit.frame();
  }
  // Makes one row from the weapon's id, name and four values. An unlisted weapon gets empty
  // actions and a false flag, and the page then shows no ammo for it, though its value texts are
  // still made.
  static DirectTile tile(std::string id, std::string_view name, bool listed, const std::array<std::int32_t, 4>& values) {
    DirectTile made;
    made.on = listed;
    made.texts[2] = fmt::format("picture:{}", id);
    made.texts[3] = listed ? fmt::format("weapons:more:{}", id) : std::string();
    made.texts[4] = listed ? fmt::format("weapons:less:{}", id) : std::string();
    for (std::size_t setting = 0; setting < 4; ++setting) {
      // Setting 1, for example, goes to texts[6] and texts[10], the places kTileFields calls power
      // and power_tile.
      made.texts[5 + setting] = pvr::app::weapon_setting_text(setting, values[setting]);
      made.texts[9 + setting] = pvr::app::weapon_setting_tile(setting, values[setting]);
    }
    // The id is moved last because the picture and action texts above still read it.
    made.texts[0] = std::move(id);
    made.texts[1] = std::string(name);
    return made;
  }
  // The same texts the page's rows hold, made by the same text functions.
  void fill(const SchemeInUse& scheme) {
    const auto& block = scheme.block();
    // Clearing keeps the vectors' capacity, so refilling them with the same number of tiles needs
    // no new storage for the lists, though every text is made again.
    weapons.clear();
    supers.clear();
    for (std::size_t i = 0; i < pvr::app::kSchemeWeaponCount; ++i) {
      std::array<std::int32_t, 4> values{};
      for (std::size_t s = 0; s < 4; ++s) values[s] = pvr::assets::weapon_setting_value(block, i, s);
      weapons.push_back(tile(pvr::app::weapon_tile_id({i, false}), pvr::app::scheme_weapon_name(i),
                             pvr::assets::scheme_weapon_listed(block, i), values));
    }
    for (std::size_t i = 0; i < pvr::app::kSchemeSuperWeaponCount; ++i) {
      std::array<std::int32_t, 4> values{};
      for (std::size_t s = 0; s < 4; ++s) values[s] = pvr::assets::super_weapon_setting_value(block, i, s);
      // Super weapons have no listed test here: they count as listed, so they always carry their
      // actions.
      supers.push_back(tile(pvr::app::weapon_tile_id({i, true}), pvr::app::super_weapon_name(i), true, values));
    }
    // Just the scheme's name comes from the scheme. The other four are fixed, which is why the
    // refresh need not mark them dirty.
    heading = {{"scheme_name", scheme.display_name()}, {"show", "ammo"}, {"team_weapons", "On"},
               {"super_weapons", "On"}, {"about", "weapon-4"}};
  }
  pvr::test::HeadlessUi& kit;
  DirectTiles tiles_definition;
  std::vector<DirectTile> weapons;
  std::vector<DirectTile> supers;
  std::map<std::string, std::string, std::less<>> heading;
  Rml::DataModelHandle handle;
};

// Ours against the toolkit bound straight to the program's rows: both apply
// the step and make the page's texts again, then update and render.
void BM_SchemeWeaponsRefreshAgainstDirectBinding(benchmark::State& state) {
  const auto schemes = pvr::assets::builtin_schemes_of(exe_with_icons());
  SchemeInUse scheme(2, false, pvr::assets::builtin_scheme_block(*schemes, 2));
  // Each side steps a scheme of its own. They start equal, and neither side's steps move the
  // other's values.
  SchemeInUse direct_scheme = scheme;
  const auto step = *pvr::app::parse_weapons_action("weapons:more:weapon-4", "");
  WeaponsPage page;
  // Declared after page because it works in that page's interface; it is therefore also destroyed
  // first.
  DirectPage direct(page.kit, direct_scheme);
  const auto ours = [&] {
    pvr::app::apply_weapons_action(scheme, step, 0);
    pvr::app::show_scheme_weapons(page.kit.ui(), scheme, 0, "weapon-4");
    page.kit.frame();
  };
  const auto reference = [&] {
    pvr::app::apply_weapons_action(direct_scheme, step, 0);
    // Every tile is rebuilt although the step concerns one, to match the work ours does in making
    // its rows. The toolkit is then told by name what to read again; without the marks the page
    // would keep its old texts.
    direct.fill(direct_scheme);
    for (const char* name : {"weapons", "super_weapons_tiles", "scheme_name"}) direct.handle.DirtyVariable(name);
    direct.kit.frame();
  };
  pvr::bench::Ratio ratio;
  for (auto _ : state) ratio = pvr::bench::interleaved_ratio(ours, reference);
  pvr::bench::report(state, "vs_direct_binding", ratio);
}
BENCHMARK(BM_SchemeWeaponsRefreshAgainstDirectBinding)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SchemeWeaponIconsRead(benchmark::State& state) {
  WeaponsPage page;
  // Built once before the loop, so the timing is that of reading the icons from the image and
  // registering them with the same interface again and again.
  const pvr::utils::Bytes exe = exe_with_icons();
  for (auto _ : state) benchmark::DoNotOptimize(pvr::app::show_weapon_icons(page.kit.ui(), exe));
}
BENCHMARK(BM_SchemeWeaponIconsRead)->Unit(benchmark::kMillisecond);

void BM_SchemeStepOverAThousandFiles(benchmark::State& state) {
  // Raised to errors, so warnings do not add logging to the timed steps.
  spdlog::set_level(spdlog::level::err);
  pvr::test::TempDir dir;
  const auto file = pvr::standin::scheme_file(1, pvr::standin::scheme_body(216, 3));
  // The files share one content and differ in name alone, "Scheme 0.wsc" to "Scheme 999.wsc". They
  // are written before the timing.
  for (int i = 0; i < 1000; ++i) dir.write("User/Schemes/Scheme " + std::to_string(i) + ".wsc", file);
  const std::expected<pvr::assets::BuiltinSchemes, std::string> builtins =
      *pvr::assets::builtin_schemes_of(exe_with_icons());
  const pvr::filesystem::GameFolder folder(dir.path());
  SchemeInUse scheme(1, false, pvr::assets::builtin_scheme_block(*builtins, 1));
  // Drops the messages, so showing them is no part of the measured step.
  const pvr::app::ToastSink toast = [](const pvr::app::ToastText&) {};
  for (auto _ : state) {
    // Each step tells its unread files afresh, as a new game folder would.
    std::vector<std::string> told;
    // The scheme is carried over, so each step starts from the one the last step chose rather than
    // from the same place.
    benchmark::DoNotOptimize(pvr::app::step_scheme(scheme, builtins, folder, false, toast, told));
  }
}
BENCHMARK(BM_SchemeStepOverAThousandFiles)->Unit(benchmark::kMillisecond);

}  // namespace
