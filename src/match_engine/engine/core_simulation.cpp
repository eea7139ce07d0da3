/// @file core_simulation.cpp The simulation core's answers to the engine.
#include "match_engine/engine/core_simulation.h"

#include "sim/core/state_image.h"
#include "sim/objects/worm.h"

namespace pvr::match_engine {

// Hands the engine's calls on to the simulation's free functions and to the match state's own
// methods. The class has no fields: what lasts between calls is in the state the caller passes in.
// What it adds is small: the object rules where objects must act, the narrowing of player numbers
// to a byte, and a plain bool for a restore. The count returned by the step is how many messages
// it consumed, which the engine compares with what it sent or uses to put the rest back.
std::uint64_t CoreSimulation::step_frame(pvr::sim::MatchState& state, std::span<const pvr::sim::InputMessage> messages,
                                         const pvr::sim::StepOptions& options, pvr::sim::MatchObserver* observer) {
  return pvr::sim::step_frame(state, messages, options, observer, &pvr::sim::object_rules());
}

std::vector<pvr::sim::InputMessage> CoreSimulation::pending_inputs(pvr::sim::MatchState& state,
                                                                   const pvr::sim::SessionPresence& presence) {
  return pvr::sim::pending_inputs(state, presence);
}

void CoreSimulation::post_message_117(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) {
  pvr::sim::post_message_117(state, observer, &pvr::sim::object_rules());
}

namespace {

// Checks the range before the cast, which would otherwise wrap to another player: 256 would become
// 0 and -1 would become 255. The limit is the byte's, not the number of players in the match.
std::optional<std::uint8_t> as_player(std::optional<std::int32_t> player) {
  if (!player || *player < 0 || *player > 0xFF) return std::nullopt;
  return static_cast<std::uint8_t>(*player);
}

}  // namespace

std::optional<std::uint8_t> CoreSimulation::player_of_message(pvr::sim::MatchState& state, std::uint32_t first_word,
                                                              std::uint32_t second_word) {
  // The word's bits are read as signed, so 0xFFFFFFFF reaches the state as -1.
  return as_player(state.player_of_message(first_word, static_cast<std::int32_t>(second_word)));
}

std::optional<std::uint8_t> CoreSimulation::player_of_value(pvr::sim::MatchState& state, std::uint32_t first_word,
                                                            std::uint32_t second_word) {
  return as_player(state.player_of_message_always(first_word, static_cast<std::int32_t>(second_word)));
}

void CoreSimulation::note_player_quit(pvr::sim::MatchState& state, std::int32_t player, std::int32_t value) {
  state.note_player_quit(player, value);
}

void CoreSimulation::note_player_state(pvr::sim::MatchState& state, std::int32_t player, std::int32_t player_state) {
  state.note_player_state(player, player_state);
}

void CoreSimulation::mark_player_left(pvr::sim::MatchState& state, std::int32_t player) {
  state.mark_player_left(player);
}

std::uint32_t CoreSimulation::state_checksum(const pvr::sim::MatchState& state) {
  return pvr::sim::state_checksum(state);
}

// The engine asks this after a step that moved the frame number on; when true, it takes the image
// and the checksum from that same state before stepping again.
bool CoreSimulation::sync_snapshot_due(const pvr::sim::MatchState& state) {
  return pvr::sim::sync_snapshot_due(state);
}

pvr::sim::StateImage CoreSimulation::build_state_image(const pvr::sim::MatchState& state) {
  return pvr::sim::build_state_image(state);
}

bool CoreSimulation::restore_for_instant_replay(pvr::sim::MatchState& state, const pvr::sim::StateImage& image) {
  // Only success or failure is passed on; anything else the result holds is dropped.
  return pvr::sim::restore_for_instant_replay(state, image).has_value();
}

void CoreSimulation::reannounce_objects(pvr::sim::MatchState& state, pvr::sim::MatchObserver* observer) {
  pvr::sim::reannounce_objects(state, observer, &pvr::sim::object_rules());
}

}  // namespace pvr::match_engine
