/// @file bench_lobby_page.cpp The lobby page's refresh of a full lobby (7
/// players, 6 teams, 100 chat lines of 80 characters): an unchanged view,
/// side by side with building its field map alone (the diff should cost
/// little, and no field reaches the interface layer), and one new chat
/// line a refresh, with the fields that reach the layer counted; and a new
/// chat line on the loaded page (refresh, update and a frame, headless),
/// its 100 lines of 80 characters, or the longest a peer can send (64,986
/// bytes each, as the lobby's rows show them).
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include <algorithm>
#include <deque>
#include <string>
#include <vector>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_page/lobby_views.h"
#include "pages/support/page_kit.h"
#include "protocol/lobby/chat.h"
#include "ratio.h"
#include "wormnet/hosted_lobby.h"

namespace {

using namespace pvr;

/// An interface layer that only counts what reaches it.
class CountingLayer final : public app::LobbyModelLayer {
 public:
  std::expected<void, std::string> set_model_value(std::string_view, std::string_view, rmlui::ModelValue) override {
    ++calls;
    return {};
  }
  void set_class(std::string_view, bool) override { ++calls; }
  std::int64_t calls = 0;
};

test::LobbyScene full_lobby() {
  test::LobbyScene scene = test::host_with_alice_scene();
  scene.players.clear();
  scene.players.push_back(test::player("Ada", true, true));
  for (int i = 1; i < 7; ++i) scene.players.push_back(test::player(fmt::format("Guest {}", i), false, i % 2 == 0));
  scene.teams.clear();
  for (std::uint8_t j = 0; j < 6; ++j) {
    scene.teams.push_back(test::team(fmt::format("Team {}", j), fmt::format("Guest {}", j), j % 6, 4, 100 + j));
  }
  scene.host().check.everyone_ready = false;
  scene.chat.clear();
  for (int n = 0; n < 100; ++n) scene.chat.push_back({0, "Guest 1", "", fmt::format("{:>80}", n)});
  return scene;
}

void BM_UnchangedRefreshVsFieldMap(benchmark::State& state) {
  const test::LobbyScene scene = full_lobby();
  CountingLayer layer;
  rmlui::ModelContents shown;
  app::show_lobby_page(layer, scene.view(), shown);
  layer.calls = 0;
  const auto refresh = [&] { app::show_lobby_page(layer, scene.view(), shown); };
  const auto build = [&] { benchmark::DoNotOptimize(app::lobby_fields(scene.view())); };
  bench::Ratio ratio;
  for (auto _ : state) ratio = bench::interleaved_ratio(refresh, build, 31, 20);
  bench::report(state, "vs_field_map", ratio);
  state.counters["interface_calls"] = static_cast<double>(layer.calls);
}
BENCHMARK(BM_UnchangedRefreshVsFieldMap)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_RefreshWithANewChatLine(benchmark::State& state) {
  test::LobbyScene scene = full_lobby();
  CountingLayer layer;
  rmlui::ModelContents shown;
  app::show_lobby_page(layer, scene.view(), shown);
  layer.calls = 0;
  std::int64_t refreshes = 0;
  for (auto _ : state) {
    // The oldest line goes as a new one comes, as a full chat keeps it.
    scene.chat.erase(scene.chat.begin());
    scene.chat.push_back({0, "Guest 2", "", fmt::format("line {}", refreshes)});
    app::show_lobby_page(layer, scene.view(), shown);
    ++refreshes;
  }
  state.counters["interface_calls_per_refresh"] = static_cast<double>(layer.calls) / static_cast<double>(refreshes);
}
BENCHMARK(BM_RefreshWithANewChatLine)->Unit(benchmark::kMicrosecond);

/// The page's chat rows of lines of `length` bytes from a peer, numbered from `first`.
std::vector<app::LobbyChatEntry> peer_lines(std::size_t length, int first, int count) {
  std::deque<protocol::lobby::ChatLine> lines;
  for (int n = first; n < first + count; ++n) {
    std::string text = fmt::format("{:>8}", n);
    text.resize(length, 'w');
    lines.push_back({"GLB", "Guest 1", "ALL", std::move(text), true});
  }
  return wormnet::chat_entries_from(lines, "Ada");
}

void BM_NewChatLineOnTheLoadedPage(benchmark::State& state) {
  const std::size_t length = static_cast<std::size_t>(state.range(0));
  test::PageKit kit;
  const auto& documents = test::page_documents();
  const auto lobby = std::find_if(documents.begin(), documents.end(),
                                  [](const test::PageDocument& d) { return d.file == "pages/lobby.rml"; });
  if (!kit.error().empty() || lobby == documents.end() || !kit.load(*lobby)) {
    state.SkipWithError("the lobby page doesn't load");
    return;
  }
  app::UiLobbyLayer layer(kit.ui());
  test::LobbyScene scene = full_lobby();
  scene.chat = peer_lines(length, 0, 100);
  rmlui::ModelContents shown;
  app::show_lobby_page(layer, scene.view(), shown);
  kit.ui().update();
  int next = 100;
  for (auto _ : state) {
    scene.chat.erase(scene.chat.begin());
    scene.chat.push_back(peer_lines(length, next++, 1).front());
    app::show_lobby_page(layer, scene.view(), shown);
    kit.ui().update();
    kit.headless().context().Render();
  }
  state.counters["shown_text_bytes"] = static_cast<double>(scene.chat.back().text.size());
}
BENCHMARK(BM_NewChatLineOnTheLoadedPage)->Arg(80)->Arg(64'986)->Unit(benchmark::kMillisecond);

}  // namespace
