/// @file input_round.h A hand-built round for the match input's tests: a
/// state with a root, teams of this machine or others and their current
/// worms, a key state, and the input messages spelled out word by word.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include "controls/actions.h"
#include "controls/key_state.h"
#include "controls/key_table.h"
#include "controls/match_input/match_input.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/bodies/team.h"
#include "sim/core/bodies/worm.h"
#include "sim/core/body_tag.h"
#include "sim/core/event.h"
#include "sim/core/input_message.h"
#include "sim/core/match_state.h"

namespace pvr::controls::test {

// Scancodes of the default bindings the tests press.
namespace key {
inline constexpr std::uint8_t r = 21;
inline constexpr std::uint8_t t = 23;
inline constexpr std::uint8_t digit1 = 30;
inline constexpr std::uint8_t return_key = 40;
inline constexpr std::uint8_t backspace = 42;
inline constexpr std::uint8_t tab = 43;
inline constexpr std::uint8_t space = 44;
inline constexpr std::uint8_t f1 = 58;
inline constexpr std::uint8_t right = 79;
inline constexpr std::uint8_t left = 80;
inline constexpr std::uint8_t down = 81;
inline constexpr std::uint8_t up = 82;
inline constexpr std::uint8_t left_shift = 225;
}  // namespace key

inline constexpr std::int32_t kPx = 65536;

/// A message as the match input makes it: words of 32 bits, four bytes each.
inline sim::InputMessage message(std::int32_t kind, std::initializer_list<std::int32_t> words) {
  sim::InputMessage m;
  m.kind = kind;
  for (const std::int32_t w : words) m.words.push_back(static_cast<std::uint32_t>(w));
  m.length = static_cast<std::int32_t>(4 * m.words.size());
  return m;
}

using Messages = std::vector<sim::InputMessage>;

/// A 1000 x 600 bordered map with water at 500 pixels, logic version 500
/// and this machine's player 0.
struct InputRound {
  InputRound() {
    state.settings.set_i32(0, 500);
    state.settings.set_byte(289, 0);
    state.land.width = 1000;
    state.land.height = 600;
    state.land.border = 1;
    state.land.left_limit = 0;
    state.land.right_limit = 1000 * kPx;
    state.frame_block.water_level = 500;
    state.frame_block.deep_limit = 10000;
    root = state.objects.add_root(sim::Manager{});
  }

  void set_logic(std::int32_t logic) { state.settings.set_i32(0, logic); }

  /// A team in turn with its worm 1 in the given state, standing at
  /// (300, 200).
  sim::Team& add_team(std::int32_t number, std::int32_t player, std::int32_t worm_state = 101) {
    sim::Team team;
    team.team = number;
    team.player = player;
    team.in_turn = 1;
    team.worm = 1;
    team.may_select = 1;
    team.toggle = 1;
    team.target_image = 1;
    const sim::ObjectId id = state.objects.add_child(root, team);
    sim::Worm worm;
    worm.tag = {static_cast<std::uint8_t>(number * 16 + 1), sim::kClassWorm};
    worm.team = static_cast<std::uint32_t>(number);
    worm.worm = 1;
    worm.entity.x = 300 * kPx;
    worm.entity.y = 200 * kPx;
    worm.entity.state = worm_state;
    state.objects.add_child(id, worm);
    state.team(number).worms[0].state() = worm_state;
    state.team(number).alliance = number - 1;
    return team_body(number);
  }

  sim::Team& team_body(std::int32_t number) {
    for (auto& node : state.objects) {
      if (auto* team = std::get_if<sim::Team>(&node.body); team != nullptr && team->team == number) return *team;
    }
    throw std::out_of_range("no such team");
  }

  sim::Worm& worm_body(std::int32_t number) { return state.worm_body(number, 1); }

  /// The worm's record and body both in the state.
  void set_worm_state(std::int32_t number, std::int32_t worm_state) {
    state.team(number).worms[0].state() = worm_state;
    worm_body(number).entity.state = worm_state;
  }

  /// The team's turn begins and the input sees it.
  void begin_turn(std::int32_t number) {
    input.observe(sim::events::TurnOfTeam{number});
    input.update_input(state, keys);
  }

  void press(std::uint8_t scancode) { keys.feed(record::Key{scancode, true}); }
  void release(std::uint8_t scancode) { keys.feed(record::Key{scancode, false}); }
  void click(std::uint8_t button, bool down) { keys.feed(record::MouseButton{button, down}); }
  void move(std::int32_t dx, std::int32_t dy) { keys.feed(record::PointerMotion{dx, dy}); }

  Messages step() { return input.step_input(state, keys); }

  sim::MatchState state;
  sim::ObjectId root = 0;
  KeyState keys;
  MatchInput input{KeyTable{default_bindings(), default_contexts()}};
};

}  // namespace pvr::controls::test
