/// @file bench_team_editor.cpp Entering the team editor on a folder of 144
/// gravestones, 150 flags, two banks of 57 samples and the eight team weapon
/// icons: the lists, the built-in gravestones and both icons, side by side
/// with reading the same files raw; and the editor shown without names, as
/// each typed character shows it.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <vector>

#include "app/team_editor/team_files.h"
#include "ratio.h"
#include "rmlui/support/headless_ui.h"
#include "support/bmp_writer.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "support/wav_writer.h"

namespace {

using namespace pvr;
namespace fs = std::filesystem;

// Makes an 8-bit picture with a full table of 256 colours in which every pixel has index 3.
// Neither size may be negative, as both are cast to unsigned counts for the rows.
utils::Bytes picture(std::int32_t width, std::int32_t height) {
  test::BmpFixture bmp;
  bmp.width = width;
  bmp.height = height;
  for (int i = 0; i < 256; ++i) bmp.colours.push_back({static_cast<std::uint8_t>(i), 10, 20});
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height),
                                              std::vector<std::uint8_t>(static_cast<std::size_t>(width), 3));
  bmp.pixel_data = test::bmp_rows(8, width, rows);
  return test::write_bmp(bmp);
}

/// The stand-in folder with the lists at their limits.
struct EditorFolder {
  // The member dir is already constructed when this body runs, so its path can be used at once.
  // Files of a kind share the same bytes and differ only in their numbered names, such as g000.bmp
  // to g143.bmp.
  EditorFolder() {
    test::write_standin_folder(dir.path());
    const utils::Bytes grave = picture(24, 32);
    const utils::Bytes flag = picture(20, 17);
    for (int i = 0; i < 144; ++i) dir.write(fmt::format("User/Graves/g{:03}.bmp", i), grave);
    for (int i = 0; i < 150; ++i) dir.write(fmt::format("User/Flags/Default/f{:03}.bmp", i), flag);
    // At 22,050 samples a second, 2,000 samples last about 0.09 seconds, so the sample files stay
    // small.
    const std::vector<std::int16_t> samples(2000, 100);
    const utils::Bytes wav = test::wav16(22050, 1, samples);
    // The banks lie under two different roots, Data/User/Speech and User/Speech, with 57 files in
    // each.
    for (const char* bank : {"Data/User/Speech/Bench", "User/Speech/Other"}) {
      for (int i = 0; i < 57; ++i) dir.write(fmt::format("{}/s{:02}.wav", bank, i), wav);
    }
  }
  test::TempDir dir;
};

/// What entering the editor reads, the program's way.
void enter(const filesystem::GameFolder& folder, app::BuiltinGravePictures& graves, std::size_t& count) {
  graves = app::team_pictures(folder);
  // This assignment starts the count afresh, and the loop below adds one for each of the eight
  // icons that is found. Repeated calls therefore give the entries of one visit, not a running
  // sum.
  count = app::list_graves(folder).size() + app::list_flags(folder).size() + app::list_voices(folder).size() +
          app::list_fanfares(folder).size();
  for (std::uint8_t w = 0; w < 8; ++w) count += app::team_weapon_picture(folder, w) ? 1 : 0;
}

/// The floor: the same files read whole, nothing decoded.
std::size_t read_raw(const fs::path& root) {
  std::size_t bytes = 0;
  const auto read_all = [&](const fs::path& folder) {
    // With an error code, a folder that can't be opened gives an empty walk instead of an
    // exception, so it adds no bytes.
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
      // The walk doesn't go into subfolders, and this skips their entries; a nested folder needs
      // its own call, as Flags/Default has below.
      if (!entry.is_regular_file()) continue;
      std::ifstream in(entry.path(), std::ios::binary);
      std::vector<char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += data.size();
    }
  };
  read_all(root / "User" / "Graves");
  read_all(root / "User" / "Flags" / "Default");
  read_all(root / "Graphics" / "CreateTeam" / "Specials");
  std::ifstream gfx(root / "DATA" / "Gfx" / "Gfx0.dir", std::ios::binary);
  std::vector<char> data((std::istreambuf_iterator<char>(gfx)), std::istreambuf_iterator<char>());
  bytes += data.size();
  return bytes;
}

void BM_EnterTeamEditor(benchmark::State& state) {
  // The folder is written once, before the timing, and is declared before the game folder that
  // reads it, so it is also destroyed after it.
  const EditorFolder folder;
  const filesystem::GameFolder game(folder.dir.path());
  app::BuiltinGravePictures graves;
  std::size_t count = 0;
  for (auto _ : state) {
    enter(game, graves, count);
    benchmark::DoNotOptimize(count);
  }
  state.counters["entries"] = static_cast<double>(count);
}
BENCHMARK(BM_EnterTeamEditor)->Unit(benchmark::kMillisecond);

void BM_EnterTeamEditorAgainstRawReads(benchmark::State& state) {
  const EditorFolder folder;
  const filesystem::GameFolder game(folder.dir.path());
  app::BuiltinGravePictures graves;
  std::size_t count = 0;
  std::size_t bytes = 0;
  bench::Ratio ratio;
  for (auto _ : state) {
    // The two callables are the editor's way and the raw reads. Each pass of the loop replaces the
    // ratio, so the single iteration set at the registration makes the reported ratio that of the
    // only measurement. The byte total grows over the raw reads and is used after the loop, so
    // that their results count as needed.
    ratio = bench::interleaved_ratio([&] { enter(game, graves, count); }, [&] { bytes += read_raw(folder.dir.path()); },
                                     15, 50);
  }
  benchmark::DoNotOptimize(bytes);
  bench::report(state, "to_raw", ratio);
}
BENCHMARK(BM_EnterTeamEditorAgainstRawReads)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShowTeamEditorWithoutNames(benchmark::State& state) {
  test::HeadlessUi headless;
  // The model is added only if the interface has started, because the second test isn't reached
  // otherwise.
  if (!headless.started() || !app::add_editor_model(headless.ui())) {
    state.SkipWithError("the interface doesn't start");
    return;
  }
  assets::WgtTeam team;
  assets::clear_wgt_team(team);
  app::TeamEditor editor(team, 0);
  int typed = 0;
  for (auto _ : state) {
    // The name alternates, \"Typed\" on odd passes and \"Typed!\" on even ones, so each showing
    // follows a real change, as after a keystroke. Setting the name is part of the time.
    editor.set_name(0, (++typed % 2) != 0 ? "Typed" : "Typed!");
    app::show_team_editor(headless.ui(), editor, false);
  }
}
BENCHMARK(BM_ShowTeamEditorWithoutNames)->Unit(benchmark::kMicrosecond);

}  // namespace
