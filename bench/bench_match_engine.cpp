/// @file bench_match_engine.cpp The engine's own cost per heard step and per
/// live step, against a simulation that does nothing, and the Replays page's
/// card of a large recording.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <random>

#include "idle_simulation.h"
#include "match_engine/engine/engine.h"
#include "protocol/message_codec.h"
#include "protocol/recording_card.h"
#include "protocol/wagame_container.h"
#include "support/temp_dir.h"
#include "support/wagame_fixture.h"

namespace {

using namespace pvr::match_engine;
using pvr::protocol::wagame::RecordedMessage;

using pvr::bench::IdleSimulation;

constexpr pvr::protocol::wagame::MessageContext kContext{-1, 100, 20};

/// A body of `steps` frames, or of whole frames up to `bytes`: most a bare
/// tick, some with a key message or a chat line before the tick, from a
/// seeded generator.
pvr::utils::Bytes body_of_steps(std::size_t steps, std::size_t bytes = SIZE_MAX) {
  std::mt19937 random(11);
  pvr::utils::ByteWriter out;
  for (std::size_t i = 0; i < steps && out.size() + 16 < bytes; ++i) {
    switch (random() % 16) {
      case 0: out.u8(18).u8(random() & 0xFF).u8(random() & 0x7F); break;
      case 1: out.u8(17).u8(3).u16(random() & 0xFFFF).u16(random() & 0xFFFF); break;
      case 2: out.u8(15).u8(1).u8(2).u8(3).text("good luck").u8(0); break;
      default: break;
    }
    out.u8(2);
  }
  return out.take();
}

constexpr std::size_t kSteps = 30'000;

/// 30,000 heard steps through the queue and the engine, with the plain
/// (range 0 = 0) or the tick reader (1). The recording is a body of range 1
/// steps, played again until 30,000 steps are taken: 30,000 shows the cost
/// with the decoded body in memory, 1,000 with it in the cache (the engine's
/// own cost).
void heard_steps(benchmark::State& state) {
  const auto body_steps = static_cast<std::size_t>(state.range(1));
  const auto messages = *pvr::protocol::wagame::decode_recorded_messages(body_of_steps(body_steps), kContext);
  IdleSimulation simulation;
  const bool tick_reader = state.range(0) != 0;
  pvr::sim::MatchState start;
  // A team of a player is in play: the tick reader takes the recorded ticks.
  start.status.active_with_player = 1;
  std::vector<Engine> engines;
  for (auto _ : state) {
    state.PauseTiming();
    engines.clear();
    for (std::size_t i = 0; i < kSteps / body_steps; ++i) {
      engines.emplace_back(simulation, start, 0, EngineOptions{}, HeardQueue(messages, tick_reader));
    }
    state.ResumeTiming();
    for (Engine& engine : engines) {
      for (std::size_t i = 0; i < body_steps; ++i) benchmark::DoNotOptimize(engine.advance_frame());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
  // Seconds per step, shown with its SI prefix.
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(kSteps),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(heard_steps)->ArgsProduct({{0, 1}, {30'000, 1'000}})->Unit(benchmark::kMillisecond);

/// A player's key every step, nothing else.
class OneKeyInput final : public LiveInput {
 public:
  std::vector<pvr::sim::InputMessage> take_messages(const pvr::sim::MatchState&) override {
    return {{17, 0, {1, 2}, 8}};
  }
  pvr::sim::StepOptions step_options(const pvr::sim::MatchState&) override { return {}; }
  std::vector<Placement> take_placements() override { return {}; }
};

/// 30,000 live steps of a local team: the engine gathers each step's key,
/// clock message (due every other step) and tick; unrecorded (range 0) or
/// recorded (1).
void live_steps(benchmark::State& state) {
  IdleSimulation simulation;
  OneKeyInput input;
  pvr::sim::MatchState start;
  start.status.active_local = 1;
  std::uint64_t now = 0;
  EngineOptions options;
  options.clock = [&now] { return now; };
  options.record = state.range(0) != 0;
  std::optional<Engine> engine;
  for (auto _ : state) {
    state.PauseTiming();
    engine.reset();
    engine.emplace(simulation, start, 0, options, LiveMode{&input});
    state.ResumeTiming();
    for (std::size_t i = 0; i < kSteps; ++i) {
      now += 16;
      benchmark::DoNotOptimize(engine->advance_frame());
    }
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kSteps));
  state.counters["per_step"] = benchmark::Counter(static_cast<double>(kSteps),
                                                  benchmark::Counter::kIsIterationInvariantRate |
                                                      benchmark::Counter::kInvert);
}
BENCHMARK(live_steps)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

/// A recording of about 10 MB: a body of frames with key and chat messages
/// among them (range 0), or of bare frame ticks only (range 1), the most
/// messages a body of that size can hold.
void recording_card_10mb(benchmark::State& state) {
  constexpr std::size_t kSize = 10'000'000;
  pvr::utils::Bytes body;
  if (state.range(0) == 0) {
    body = body_of_steps(kSize, kSize);
  } else {
    body.assign(kSize, std::byte{2});
  }
  pvr::test::TempDir dir;
  const auto map = pvr::utils::make_bytes({0xFE, 0xFF, 0xFF, 0xFF, 7, 0, 0, 0});
  const auto path =
      dir.write("big.WAgame",
                pvr::test::write_wagame_file(20, map, pvr::test::write_header_block(pvr::test::FixtureHeader{}), body));
  for (auto _ : state) {
    const auto card = pvr::protocol::wagame::recording_card(path);
    if (!card.length_counted) state.SkipWithError("the body didn't walk to its end");
    benchmark::DoNotOptimize(card);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * body.size()));
}
BENCHMARK(recording_card_10mb)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
