/// @file worm_fixture.h A worm round for the worm tests: the shared round of
/// worms, an observer that keeps everything, and a context that carries the
/// object kinds' rules.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/frame_step.h"
#include "sim/core/observer_log.h"
#include "sim/objects/worm.h"
#include "support/worm_round.h"

namespace pvr::sim::test {

inline constexpr std::int32_t kUnit = 0x10000;

struct WormFixture {
  explicit WormFixture(const WormRoundSpec& spec = {}) : state(worm_round(spec)) {}

  /// Worm w of team t.
  ObjectId id(std::int32_t t = 1, std::int32_t w = 1) const { return state.worm_object(t, w); }
  Worm& worm(std::int32_t t = 1, std::int32_t w = 1) { return std::get<Worm>(state.objects.at(id(t, w)).body); }
  ObjectRef ref(std::int32_t t = 1, std::int32_t w = 1) { return ObjectRef(context, id(t, w)); }
  std::int32_t health(std::int32_t t = 1, std::int32_t w = 1) const { return state.team(t).worms[w - 1].health(); }

  /// Delivers a message with these payload words to a worm.
  void send(std::uint32_t type, std::initializer_list<std::uint32_t> words = {}, std::int32_t t = 1,
            std::int32_t w = 1) {
    const std::vector<std::uint32_t> payload(words);
    Message message;
    message.type = type;
    message.sender = state.objects.root_id();
    message.payload = payload;
    message.length = static_cast<std::int32_t>(payload.size() * 4);
    context.deliver_message(id(t, w), message);
  }

  /// One whole frame step with these inputs.
  void step(std::vector<InputMessage> inputs = {}) { step_frame(state, inputs, StepOptions{}, &log, &kWormRules); }

  std::size_t notes(std::string_view text) const {
    std::size_t n = 0;
    for (const std::string_view note : state.fidelity_notes) n += note == text ? 1 : 0;
    return n;
  }

  MatchState state;
  ObserverLog log;
  StepContext context{state, &log, &kWormRules};
};

}  // namespace pvr::sim::test
