/// @file bench_online_pages.cpp The Join a game page with 50 rooms of 20
/// games and 20 local games: a quiet turn side by side with building the
/// model alone (no call should reach the interface), and a turn with one
/// game changed, its calls counted; and one turn of an open, idle hosted
/// game and of the game joined to it.
#include <benchmark/benchmark.h>

#include <fmt/format.h>

#include "app/lobby_games.h"
#include "app/online_pages/join_page.h"
#include "pages/support/page_kit.h"
#include "ratio.h"
#include "support/lan_host.h"

namespace {

using namespace pvr;

// Stands in for the interface and counts the writes, class changes and updates that reach it.
// Focus requests and queries aren't counted. The counter is public so that a benchmark can zero it
// after the page's first update.
class CountingSurface final : public app::PageSurface {
 public:
  // Reports success each time, so the page never sees a failed write.
  std::expected<void, std::string> set_model_value(std::string_view, std::string_view, rmlui::ModelValue) override {
    ++calls;
    return {};
  }
  void set_class(std::string_view, bool) override { ++calls; }
  void update() override { ++calls; }
  bool focus(std::string_view) override { return true; }
  // A fixed answer, so the focus never seems to move between turns.
  std::string focused_id() const override { return "join-read"; }
  std::int64_t calls = 0;
};

/// A list that holds still unless the benchmark changes it.
class StillList final : public app::JoinSource {
 public:
  // Makes 20 local games and 50 rooms of 20, 1,020 rows in all. A room's game gets the id r * 100
  // + g, so ids stay distinct between rooms while a room has at most 100 games; the last is 4919,
  // whose port 17011 + 4919 = 21930 still fits 16 bits.
  StillList() {
    for (int i = 0; i < 20; ++i) local.push_back(game(fmt::format("Local {}", i), true, i));
    for (int r = 0; r < 50; ++r) {
      const std::string name = fmt::format("#Room{}", r);
      wormnet::RoomRow room{name, "A topic of some length for the room", 30, {}, true, name};
      for (int g = 0; g < 20; ++g) room.games.push_back(game(fmt::format("Game {} of {}", g, r), false, r * 100 + g));
      room_list.push_back(std::move(room));
    }
    rebuild();
  }
  static wormnet::GameRow game(std::string name, bool local, int id) {
    wormnet::GameRow row;
    row.name = std::move(name);
    row.host = "SomeHost";
    row.country = "GB";
    row.local = local;
    row.address = "10.0.0.1";
    row.port = static_cast<std::uint16_t>(17011 + id);
    row.game_id = local ? 0 : id;
    return row;
  }
  // rows_ holds copies, so this must run after a change to local or room_list, or rows() keeps the
  // old games. The local games go first, which makes the first local_count() rows the local ones.
  void rebuild() {
    rows_ = local;
    for (const auto& room : room_list) rows_.insert(rows_.end(), room.games.begin(), room.games.end());
  }
  void update(std::int64_t) override {}
  void restart(std::int64_t) override {}
  bool busy() const override { return false; }
  // Both times stay at 0, the same value the benchmarks pass to the page's update, so no time
  // passes between turns.
  std::int64_t retry_at() const override { return 0; }
  std::int64_t read_at() const override { return 0; }
  wormnet::ListStatus status() const override { return wormnet::ListStatus::read; }
  const std::string& client_text() const override { return text_; }
  const std::vector<wormnet::RoomRow>& rooms() const override { return room_list; }
  const std::vector<wormnet::GameRow>& rows() const override { return rows_; }
  std::size_t local_count() const override { return local.size(); }

  std::vector<wormnet::GameRow> local;
  std::vector<wormnet::RoomRow> room_list;

 private:
  std::vector<wormnet::GameRow> rows_;
  std::string text_;
};

void BM_QuietJoinPageVsModel(benchmark::State& state) {
  // The page owns the list that the factory makes. This plain pointer is null until the factory
  // has run and is valid only while the page keeps that list.
  StillList* list = nullptr;
  app::JoinPage page({}, [&](const wormnet::JoinListConfig&) {
    auto made = std::make_unique<StillList>();
    list = made.get();
    return made;
  });
  CountingSurface surface;
  page.update(surface, true, 0);
  // Drops the calls of the first update, so the count covers only the quiet turns.
  surface.calls = 0;
  const auto turn = [&] { page.update(surface, true, 0); };
  // Builds the model from the same list with a matching status, and never touches the surface, so
  // the calls counted come from the turns alone.
  const auto build = [&] {
    app::JoinStatus status;
    status.status = wormnet::ListStatus::read;
    status.seconds_since_read = 0;
    benchmark::DoNotOptimize(app::join_model({list->local, list->room_list, status, std::nullopt}));
  };
  bench::Ratio ratio;
  for (auto _ : state) ratio = bench::interleaved_ratio(turn, build, 31, 10);
  bench::report(state, "vs_model", ratio);
  // A total over all the turns compared, not a figure per turn.
  state.counters["interface_calls"] = static_cast<double>(surface.calls);
}
BENCHMARK(BM_QuietJoinPageVsModel)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_JoinPageWithOneGameChanged(benchmark::State& state) {
  StillList* list = nullptr;
  app::JoinPage page({}, [&](const wormnet::JoinListConfig&) {
    auto made = std::make_unique<StillList>();
    list = made.get();
    return made;
  });
  CountingSurface surface;
  page.update(surface, true, 0);
  surface.calls = 0;
  std::int64_t turns = 0;
  for (auto _ : state) {
    // The number makes the name new in each iteration, so there is one changed row every turn: row
    // 20 + 25 * 20 + 10 = 530 of the flat list.
    list->room_list[25].games[10].name = fmt::format("Renamed {}", turns);
    list->rebuild();
    page.update(surface, true, 0);
    ++turns;
  }
  state.counters["interface_calls_per_turn"] = static_cast<double>(surface.calls) / static_cast<double>(turns);
}
BENCHMARK(BM_JoinPageWithOneGameChanged)->Unit(benchmark::kMillisecond);

/// A hosted game on loopback with the joined game in its lobby.
struct IdleGames {
  // Returns once the guest is in the lobby. The host has to be open before its port can be read
  // for the row, so the first loop finishes before the join; until then turn() also updates a
  // joined game that hasn't joined anything.
  IdleGames() {
    startup::NetworkConfig network;
    network.lan_endpoint = {test::kLoopbackBroadcast, 0};
    network.lan_broadcast = {test::kLoopbackBroadcast, 0};
    network.game_endpoint = {0x7F000001, 0};
    host.emplace(std::move(network), false);
    host->open("Hoster", {}, assets::BuiltinSchemes{}, 7, kit.ui());
    while (host->lobby()->sockets().state() != wormnet::OpeningState::open) turn();
    wormnet::GameRow row;
    row.name = "Fort";
    row.host = "Hoster";
    row.local = true;
    row.address = "127.0.0.1";
    row.port = host->lobby()->sockets().port();
    joined.join(row, "Bob", assets::BuiltinSchemes{}, 3, kit.ui());
    while (joined.lobby()->guest().state() != protocol::lobby::GuestState::lobby) turn();
  }
  void turn() {
    ++now;
    host->update(kit.ui(), true, now);
    joined.update(kit.ui(), true, now);
  }
  // Declared before both games so that it is destroyed after them, as they are handed its
  // interface.
  test::PageKit kit;
  std::optional<app::HostGame> host;
  app::JoinedGame joined;
  std::uint64_t now = 1000;
};

void BM_IdleHostGameUpdate(benchmark::State& state) {
  IdleGames games;
  // Only the host is updated, so the guest's work stays out of the time. The clock still moves on
  // by one each iteration, as in turn().
  for (auto _ : state) benchmark::DoNotOptimize(games.host->update(games.kit.ui(), true, ++games.now));
}
BENCHMARK(BM_IdleHostGameUpdate)->Unit(benchmark::kMicrosecond);

void BM_IdleJoinedGameUpdate(benchmark::State& state) {
  IdleGames games;
  // The reverse case: the host stands still while the joined game alone is updated and timed.
  for (auto _ : state) benchmark::DoNotOptimize(games.joined.update(games.kit.ui(), true, ++games.now));
}
BENCHMARK(BM_IdleJoinedGameUpdate)->Unit(benchmark::kMicrosecond);

}  // namespace
