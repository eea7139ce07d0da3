/// @file scripted_simulation.h A simulation for the engine's tests: each step
/// advances the frame counter and is remembered with what it was handed;
/// what a step consumes, the round's status and the checksums follow a
/// script the test sets.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include "match_engine/engine/simulation.h"
#include "protocol/message_codec.h"
#include "utils/bytes.h"

namespace pvr::match_engine::test {

/// An observer that only counts what it is told.
class CountingObserver final : public pvr::sim::MatchObserver {
 public:
  int messages = 0;
  std::vector<std::size_t> events;
  std::vector<pvr::sim::InputMessage> commands;
  void on_message(pvr::sim::ObjectId, const pvr::sim::Message&) override { ++messages; }
  void on_event(const pvr::sim::Event& event) override { events.push_back(event.index()); }
  void on_command(const pvr::sim::InputMessage& input) override { commands.push_back(input); }
};

class ScriptedSimulation : public Simulation {
 public:
  struct Step {
    std::vector<pvr::sim::InputMessage> messages;
    pvr::sim::StepOptions options;
    pvr::sim::MatchObserver* observer = nullptr;
  };

  /// Every step handed to step_frame, in order.
  std::vector<Step> steps;
  /// How many messages a step consumes; all of them when empty.
  std::function<std::uint64_t(std::span<const pvr::sim::InputMessage>)> consume;
  /// Runs inside each step, after the frame counter moved (set flags,
  /// report events or commands to the observer).
  std::function<void(pvr::sim::MatchState&, pvr::sim::MatchObserver*)> on_step;
  /// The frame step moves the frame counter by one.
  bool counts_frames = true;
  /// The frame step reports every message it consumes as a delivered command.
  bool echo_commands = false;
  std::uint32_t checksum = 0x1234ABCD;
  RoundStatus status;
  /// A sync snapshot falls due on these frames.
  std::vector<std::uint32_t> snapshot_frames;
  /// What pending_inputs gives every time.
  std::vector<pvr::sim::InputMessage> pending;
  /// Message 12s whose second word is 32 name this player.
  std::optional<std::uint8_t> message_12_player;
  SettingsFacts facts{20, 0, 1, 0, {}, 0};
  int posts_117 = 0;
  /// Snapshots do not read back.
  bool restore_fails = false;
  int restores = 0;
  /// The observers objects were announced again to, one per restore.
  std::vector<pvr::sim::MatchObserver*> reannounced;
  std::vector<Placement> probed;
  /// Online message 12s whose second word is 32 name this player.
  std::optional<std::uint8_t> value_player;
  /// The session's player notes, {player, value} each, in order; a player
  /// marked as left is also noted as left in the state.
  std::vector<std::pair<std::int32_t, std::int32_t>> quits;
  std::vector<std::pair<std::int32_t, std::int32_t>> player_states;
  std::vector<std::int32_t> left;

  std::uint64_t step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                           const pvr::sim::StepOptions& options, pvr::sim::MatchObserver* observer) override {
    steps.push_back({{messages.begin(), messages.end()}, options, observer});
    if (counts_frames) ++state.frame_block.frame;
    if (on_step) on_step(state, observer);
    const std::uint64_t consumed = consume ? consume(messages) : messages.size();
    if (echo_commands && observer) {
      for (std::uint64_t i = 0; i < consumed; ++i) observer->on_command(messages[i]);
    }
    return consumed;
  }
  std::uint32_t state_checksum(const pvr::sim::MatchState&) override { return checksum; }
  RoundStatus round_status(const pvr::sim::MatchState&) override { return status; }
  bool sync_snapshot_due(const pvr::sim::MatchState& state) override {
    return std::find(snapshot_frames.begin(), snapshot_frames.end(), state.frame_block.frame) !=
           snapshot_frames.end();
  }
  std::vector<pvr::sim::InputMessage> pending_inputs(pvr::sim::MatchState&, const pvr::sim::SessionPresence&) override {
    return pending;
  }
  void post_message_117(pvr::sim::MatchState&, pvr::sim::MatchObserver*) override { ++posts_117; }
  std::optional<std::uint8_t> player_of_message(pvr::sim::MatchState&, std::uint32_t,
                                                std::uint32_t second) override {
    return second == 32 ? message_12_player : std::nullopt;
  }
  std::optional<std::uint8_t> player_of_value(pvr::sim::MatchState&, std::uint32_t, std::uint32_t second) override {
    return second == 32 ? value_player : std::nullopt;
  }
  void note_player_quit(pvr::sim::MatchState&, std::int32_t player, std::int32_t value) override {
    quits.emplace_back(player, value);
  }
  void note_player_state(pvr::sim::MatchState&, std::int32_t player, std::int32_t player_state) override {
    player_states.emplace_back(player, player_state);
  }
  void mark_player_left(pvr::sim::MatchState& state, std::int32_t player) override {
    left.push_back(player);
    if (player >= 0 && static_cast<std::size_t>(player) < pvr::sim::kPlayerCount) {
      state.status.player_leave_noted[static_cast<std::size_t>(player)] = 1;
    }
  }
  SettingsFacts settings_facts(const pvr::sim::MatchState&) override { return facts; }
  /// The image holds the frame counter, and a restore brings it back.
  pvr::sim::StateImage build_state_image(const pvr::sim::MatchState& state) override {
    pvr::utils::ByteWriter out;
    out.u32(state.frame_block.frame);
    return {out.take(), {}};
  }
  bool restore_for_instant_replay(pvr::sim::MatchState& state, const pvr::sim::StateImage& image) override {
    ++restores;
    if (restore_fails) return false;
    state.frame_block.frame = pvr::utils::load_u32(image.hashed, 0).value();
    return true;
  }
  void reannounce_objects(pvr::sim::MatchState&, pvr::sim::MatchObserver* observer) override {
    reannounced.push_back(observer);
  }
  void probe_placement(pvr::sim::MatchState&, const Placement& placement) override { probed.push_back(placement); }

  /// The kinds of each step's messages.
  std::vector<std::vector<std::int32_t>> kinds() const {
    std::vector<std::vector<std::int32_t>> out;
    for (const Step& step : steps) {
      auto& kinds = out.emplace_back();
      for (const auto& message : step.messages) kinds.push_back(message.kind);
    }
    return out;
  }
};

/// A recorded message of a kind with payload words; its body offset is its
/// place times 10, so that tests can tell messages apart by offset.
inline pvr::protocol::wagame::RecordedMessage message(std::uint8_t kind, std::vector<std::uint32_t> words = {},
                                                      std::uint64_t offset = 0) {
  pvr::protocol::wagame::RecordedMessage m;
  m.kind = kind;
  m.body_offset = offset;
  for (std::size_t i = 0; i < words.size(); ++i) pvr::protocol::wagame::store_word_le(m.payload, i, words[i]);
  m.length = static_cast<std::uint32_t>(4 * words.size());
  return m;
}

/// Messages of the given kinds, without payloads.
inline std::vector<pvr::protocol::wagame::RecordedMessage> messages_of_kinds(
    std::initializer_list<std::uint8_t> kinds) {
  std::vector<pvr::protocol::wagame::RecordedMessage> out;
  for (std::uint8_t kind : kinds) out.push_back(message(kind));
  return out;
}

/// The context the test bodies are written and decoded in: a recording of
/// class 1, where every kind the tests use is allowed.
inline constexpr pvr::protocol::wagame::MessageContext kBodyContext{-2, 100, 20};

/// The messages as a recording's decoded body: written in their stored
/// layouts and decoded again, so that their offsets are their places in the
/// body.
inline pvr::protocol::wagame::RecordedBody body_of(
    const std::vector<pvr::protocol::wagame::RecordedMessage>& messages) {
  const auto bytes = pvr::protocol::wagame::encode_recorded_messages(messages, kBodyContext);
  auto body = pvr::protocol::wagame::decode_recorded_messages(bytes.value(), kBodyContext);
  if (!body || body->size() != messages.size()) throw std::logic_error("a test body that doesn't decode whole");
  return std::move(*body);
}

}  // namespace pvr::match_engine::test
