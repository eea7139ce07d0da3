/// @file fuzz_heard_play.cpp A recording's body played by the engine's heard
/// mode on a simulation that only counts frames, with the recording check
/// following it: the first input bytes choose the body's context, the
/// reader, whether a team of a player is in play and how much of each step
/// the simulation takes. Every frame takes at most one step of bounded size,
/// and the queue never asks for more than the body holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "match_engine/engine/engine.h"
#include "match_engine/engine/recording_check.h"
#include "protocol/message_codec.h"

namespace {

using namespace pvr::match_engine;

class CountingSimulation final : public Simulation {
 public:
  explicit CountingSimulation(std::uint8_t script) : script_(script) {}

  std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                           const pvr::sim::StepOptions&, pvr::sim::MatchObserver*) override {
    if (messages.size() > HeardQueue::kMaxStepMessages + 8) std::abort();
    ++state.frame_block.frame;
    ++steps_;
    // Now and then the step leaves its last messages for the next.
    if ((script_ & 0x10) != 0 && steps_ % 3 == 0 && !messages.empty()) return messages.size() - 1;
    return messages.size();
  }
  std::uint32_t state_checksum(const pvr::sim::MatchState&) override { return 0x1234; }
  RoundStatus round_status(const pvr::sim::MatchState&) override { return {(script_ & 0x20) != 0 && steps_ > 40}; }
  bool sync_snapshot_due(const pvr::sim::MatchState& state) override { return state.frame_block.frame % 7 == 0; }
  std::vector<pvr::sim::InputMessage> pending_inputs(pvr::sim::MatchState&,
                                                     const pvr::sim::SessionPresence&) override {
    if ((script_ & 0x40) == 0) return {};
    return {{43, 0, {1}, 4}};
  }
  void post_message_117(pvr::sim::MatchState&, pvr::sim::MatchObserver*) override {}
  std::optional<std::uint8_t> player_of_message(pvr::sim::MatchState&, std::uint32_t first,
                                                std::uint32_t second) override {
    if (second != 32) return std::nullopt;
    return static_cast<std::uint8_t>(first >> 24);
  }
  // Online play only.
  std::optional<std::uint8_t> player_of_value(pvr::sim::MatchState&, std::uint32_t, std::uint32_t) override {
    return std::nullopt;
  }
  void note_player_quit(pvr::sim::MatchState&, std::int32_t, std::int32_t) override {}
  void note_player_state(pvr::sim::MatchState&, std::int32_t, std::int32_t) override {}
  void mark_player_left(pvr::sim::MatchState&, std::int32_t) override {}
  SettingsFacts settings_facts(const pvr::sim::MatchState&) override {
    return {static_cast<std::uint32_t>(script_ & 0x0F) + 5, static_cast<std::uint8_t>(script_ >> 7), 2, 0, {}};
  }
  // Heard play takes no snapshot and probes no placement.
  pvr::sim::StateImage build_state_image(const pvr::sim::MatchState&) override { return {}; }
  bool restore_for_instant_replay(pvr::sim::MatchState&, const pvr::sim::StateImage&) override { return false; }
  void reannounce_objects(pvr::sim::MatchState&, pvr::sim::MatchObserver*) override {}
  void probe_placement(pvr::sim::MatchState&, const Placement&) override {}

 private:
  std::uint8_t script_;
  std::uint64_t steps_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 4) return 0;
  pvr::protocol::wagame::MessageContext context;
  context.sender = -1 - data[0] % 3;
  context.logic_version = static_cast<std::int8_t>(data[1]) + 100;
  context.format_version = 2 + data[2] % 19;
  const std::uint8_t script = data[3];
  const pvr::utils::ByteView bytes(reinterpret_cast<const std::byte*>(data + 4), size - 4);
  const auto body = pvr::protocol::wagame::decode_recorded_messages(bytes, context);
  if (!body) return 0;

  CountingSimulation simulation(script);
  RecordingCheck check(simulation, {}, 0x1234);
  EngineOptions options;
  options.step_ahead = [&](const pvr::sim::MatchState& state, const StepAhead& ahead) {
    if (!check.parted()) check.check_step(state, ahead.items);
  };
  options.taken_step = [&](const pvr::sim::MatchState& state, const TakenStep& taken) {
    if (!check.parted()) check.after_step(state, taken);
  };
  pvr::sim::MatchState state;
  state.status.active_with_player = (script & 0x08) != 0 ? 1 : 0;
  Engine engine(simulation, std::move(state), 0x1234, std::move(options), HeardQueue(*body, (script & 0x04) != 0));
  // Long stalls a crafted body asks for run into the queue's own bounds; the
  // fuzz run stops well before them.
  const std::size_t frames = body->size() * 4 + HeardQueue::kMaxEmptySteps + 64;
  for (std::size_t i = 0; i < frames; ++i) {
    const StepsTaken taken = engine.advance_frame();
    if (taken.steps > 1) std::abort();
    if (taken.state == 2) break;
  }
  if (engine.heard_queue()->cursor() > body->size()) std::abort();
  (void)check.describe_parting();
  return 0;
}

extern "C" void pvr_fuzz_seeds(std::vector<std::vector<std::uint8_t>>& seeds) {
  // Start, frames, a sync point and a message 12 naming player 1.
  const std::vector<std::uint8_t> body = {9, 0x34, 0x12, 0, 0, 2, 2, 8, 7, 0, 0, 0, 0x34, 0x12, 0, 0, 2,
                                          12, 32, 0, 0, 0, 1, 2, 22, 1, 2};
  for (const std::uint8_t script : {0x00, 0x0C, 0x14, 0x2C, 0x44, 0x8F}) {
    std::vector<std::uint8_t> seed = {0, 0, 18, script};
    seed.insert(seed.end(), body.begin(), body.end());
    seeds.push_back(std::move(seed));
  }
}
