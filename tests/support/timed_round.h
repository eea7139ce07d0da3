/// @file timed_round.h A round of the set-up fixture with its clocks set:
/// turn, retreat and round time, the end at the round time, the ready
/// countdown and the end rule, built with its objects and stepped without
/// input on the object rules.
#pragma once

#include <cstdint>
#include <utility>

#include "sim/core/frame_step.h"
#include "sim/objects/worm.h"
#include "sim/start/build_objects.h"
#include "support/setup_round_fixture.h"

namespace pvr::test {

struct TimedRoundSpec {
  std::int32_t logic = 500;
  std::uint32_t seed = 0x1234;
  /// Worms of each team; team k is in alliance k % alliances.
  std::vector<std::uint8_t> teams{1, 1};
  std::uint8_t alliances = 2;
  std::uint16_t turn_seconds = 3;
  std::uint8_t retreat_seconds = 1;
  std::uint16_t round_seconds = 10;
  /// The round ends when its time runs out (option 457), without sudden death.
  bool end_at_round_time = true;
  std::uint8_t ready_seconds = 0;
  std::int32_t end_rule = 1;
};

// Option positions of the settings the turn flow reads.
inline constexpr std::size_t kTurnTimeOption = 442;
inline constexpr std::size_t kRetreatTimeOption = 438;
inline constexpr std::size_t kRoundTimeOption = 440;
inline constexpr std::size_t kEndAtRoundTimeOption = 457;
inline constexpr std::size_t kReadyTimeOption = 470;
inline constexpr std::size_t kEndRuleOption = 604;

/// The round with its objects, each worm standing at a spawn place.
inline sim::MatchState timed_round(const TimedRoundSpec& timed) {
  SetupRoundSpec spec;
  spec.logic = timed.logic;
  spec.seed = timed.seed;
  spec.width = 640;
  spec.height = 240;
  spec.floor = 200;
  spec.teams = timed.teams;
  spec.alliances = timed.alliances;
  for (std::int32_t x = 20; x < spec.width; x += 40) spec.spawns.emplace_back(x, 188);
  const auto u16 = [&](std::size_t at, std::uint16_t v) {
    spec.options.emplace_back(at, static_cast<std::uint8_t>(v));
    spec.options.emplace_back(at + 1, static_cast<std::uint8_t>(v >> 8));
  };
  u16(kTurnTimeOption, timed.turn_seconds);
  spec.options.emplace_back(kRetreatTimeOption, timed.retreat_seconds);
  u16(kRoundTimeOption, timed.round_seconds);
  spec.options.emplace_back(kEndAtRoundTimeOption, timed.end_at_round_time ? 1 : 0);
  spec.options.emplace_back(kReadyTimeOption, timed.ready_seconds);
  for (std::size_t k = 0; k < 4; ++k) {
    spec.options.emplace_back(kEndRuleOption + k, static_cast<std::uint8_t>(timed.end_rule >> (8 * k)));
  }
  sim::setup::BuiltMatch built = setup_round(spec);
  (void)sim::setup::build_objects(built);
  return std::move(built.state);
}

/// One input-free frame on the object rules.
inline void step_quietly(sim::MatchState& state, sim::MatchObserver* observer = nullptr) {
  sim::step_frame(state, {}, sim::StepOptions{}, observer, &sim::object_rules());
}

/// The root's Manager.
inline sim::Manager& manager_of(sim::MatchState& state) { return state.objects.manager_at(state.objects.root_id()); }

}  // namespace pvr::test
