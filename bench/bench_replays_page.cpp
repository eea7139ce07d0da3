/// @file bench_replays_page.cpp Opening the Replays page on 300 recordings of
/// 20-minute rounds, to its first shown frame: the list read, 300 logic
/// versions peeked, the model set and the page updated and drawn; side by
/// side with the floor of listing the folder and peeking the 300 versions
/// alone. Also lighting a row: its 20-minute card read and shown.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <fmt/format.h>

#include "app/replays_page/replays_page.h"
#include "ratio.h"
#include "rmlui/support/headless_ui.h"
#include "support/recorded_round.h"
#include "support/temp_dir.h"

namespace {

using namespace pvr;

constexpr int kRecordings = 300;
/// A 20-minute round: 60,000 frames of 20 ms.
constexpr std::size_t kFrames = 60'000;

const test::TempDir& recordings_folder() {
  static const test::TempDir dir;
  static const bool filled = [] {
    dir.make_folder("User/Games");
    // A round's body: one frame message a frame, as the card counts them.
    const utils::Bytes body(kFrames, std::byte{2});
    for (int n = 0; n < kRecordings; ++n) {
      dir.write(fmt::format("User/Games/2026-01-01 {:02}.{:02}.00 [Offline] Red, Blue.WAgame", n / 60, n % 60),
                test::recording_file(test::two_team_header(), test::seeded_map_block(1000 + n), body));
    }
    return true;
  }();
  (void)filled;
  return dir;
}

/// The fixture page of the model's tests, which shows every field.
std::filesystem::path replays_page_document() {
  return std::filesystem::path(__FILE__).parent_path().parent_path() / "tests/app/replays_page/pages/replays.rml";
}

void BM_OpenReplaysPageVsListingAndPeeking(benchmark::State& state) {
  const std::string folder = recordings_folder().path().string();
  test::HeadlessUi kit;
  if (!kit.started() || !app::add_replays_model(kit.ui()) ||
      !kit.ui().load_page("menu", replays_page_document(), rmlui::PageMode::page)) {
    state.SkipWithError("the interface doesn't start");
    return;
  }
  app::ReplaysPage page;
  app::ReplayMaps maps;
  std::size_t rows = 0;
  const auto open = [&] {
    page.refresh(kit.ui(), false, folder, true, maps);
    const auto focus = page.refresh(kit.ui(), true, folder, true, maps);
    kit.frame();
    rows += page.list().entries.size() + (focus ? 1 : 0);
  };
  const auto floor = [&] {
    const auto entries = match_engine::list_recordings(folder);
    for (std::size_t n = 0; n < entries.size() && n < app::kListedRecordings; ++n) {
      rows += protocol::wagame::peek_recording_logic(entries[n].path).has_value() ? 1 : 0;
    }
  };
  bench::Ratio ratio;
  for (auto _ : state) ratio = bench::interleaved_ratio(open, floor, 15, 50);
  benchmark::DoNotOptimize(rows);
  if (page.list().entries.size() != static_cast<std::size_t>(kRecordings)) state.SkipWithError("not every recording is listed");
  bench::report(state, "vs_listing_and_peeking", ratio);
}
BENCHMARK(BM_OpenReplaysPageVsListingAndPeeking)->Iterations(1)->Unit(benchmark::kMillisecond);

/// Lighting a row whose card isn't cached: the 20-minute recording read
/// whole and its card shown, then the page updated and drawn.
void BM_LightReplayRow(benchmark::State& state) {
  const std::string folder = recordings_folder().path().string();
  test::HeadlessUi kit;
  if (!kit.started() || !app::add_replays_model(kit.ui()) ||
      !kit.ui().load_page("menu", replays_page_document(), rmlui::PageMode::page)) {
    state.SkipWithError("the interface doesn't start");
    return;
  }
  app::ReplaysPage page;
  app::ReplayMaps maps;
  page.refresh(kit.ui(), true, folder, true, maps);
  std::uint64_t row = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // A new visit forgets the cards, so every lighting reads its card.
    page.refresh(kit.ui(), false, folder, true, maps);
    page.refresh(kit.ui(), true, folder, true, maps);
    state.ResumeTiming();
    page.light(kit.ui(), row, recordings_folder().path(), nullptr, maps);
    kit.frame();
    row = (row + 1) % kRecordings;
  }
}
BENCHMARK(BM_LightReplayRow)->Unit(benchmark::kMillisecond);

}  // namespace
