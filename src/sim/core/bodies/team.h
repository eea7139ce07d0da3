/// @file team.h A team's body: its turn, its selected weapon and target,
/// the ready countdown and the bag of its worms' order.
///
/// 960 bytes laid out as a format: the state image hashes bytes 4 to 891
/// and keeps 892 to 915 unhashed, and the status record carries the eleven
/// words from byte 916. All fields after the tag are 32-bit words; teams
/// are numbered 1 to 6, worms 1 to 8, 0 meaning none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"

namespace pvr::sim {

struct Message;
class ObjectRef;

struct Team {
  static constexpr std::size_t kBagSize = 100;

  BodyTag tag{0, kClassTeam};
  std::uint16_t tag_padding = 0;
  std::int32_t team = 0;
  /// The team's turn is on.
  std::int32_t in_turn = 0;
  /// The team's session player; negative: a computer team.
  std::int32_t player = 0;
  /// The worm in play may no longer act.
  std::int32_t turn_over = 0;
  /// The worm in play.
  std::int32_t worm = 0;
  /// A use of the selected weapon was reported; one round of its ammunition
  /// is taken when it is put away or the turn ends.
  std::int32_t ammo_due = 0;
  /// 0 to 5, the slot alliance; board lines use colour 17 + colour.
  std::int32_t colour = 0;
  std::int32_t idle_turn = 0;
  std::int32_t in_retreat = 0;
  /// Turns started while no worm was being placed.
  std::int32_t turns_played = 0;
  std::int32_t weapon = 0;
  std::int32_t reselect_weapon = 0;
  std::int32_t steer_told = 0;
  std::int32_t shots_out = 0;
  std::int32_t flights = 0;
  std::int32_t counter_82 = 0;
  /// ms of the ready countdown, and its value after the previous frame.
  std::int32_t ready_left = 0;
  std::int32_t ready_shown = 0;
  std::int32_t may_select = 0;
  /// Computer teams: 0 to 100.
  std::int32_t idle_score = 0;
  /// Worm numbers still to draw in the random worm order.
  std::array<std::int32_t, kBagSize> worm_bag{};
  std::int32_t bag_count = 0;
  /// Worm numbers drawn since the bag was last refilled.
  std::array<std::int32_t, kBagSize> drawn{};
  std::int32_t drawn_count = 0;
  /// +1 or -1; 1 at creation.
  std::int32_t toggle = 0;
  /// The land's target image that the girder weapons place.
  std::int32_t target_image = 0;
  /// 16.16 target point.
  std::int32_t target_x = 0;
  std::int32_t target_y = 0;
  std::int32_t target_given = 0;
  std::int32_t target_fired = 0;
  /// The selected weapon's traits.
  std::array<std::int32_t, 8> traits{};
  std::int32_t stopped_shots = 0;
  std::int32_t aim_weapon = 0;
  std::int32_t aim_shown = 0;

  /// The core's handler of kind 2: the rules' Team handler when the step
  /// carries the object rules, else nothing.
  static void receive(Team& body, const Message& message, ObjectRef self);
  /// The Team's message table (the object kinds' rules).
  static void handle_message(Team& body, const Message& message, ObjectRef self);

  // The turn of the team, on the messages that name it.
  static void begin_turn(Team& body, const Message& message, ObjectRef self);
  static void finish_turn(Team& body, const Message& message, ObjectRef self);
  static void frame(Team& body, const Message& message, ObjectRef self);
  static void select_worm(Team& body, ObjectRef self, std::int32_t worm);
  /// The worm of the next turn, 0 none.
  static std::int32_t next_worm(Team& body, ObjectRef self);
  static void choose_weapon(Team& body, ObjectRef self, std::int32_t worm);
  /// The weapon a worm takes when it has none, 0 none.
  static std::int32_t default_weapon(Team& body, ObjectRef self, std::int32_t worm);
  /// Counts the weapons' delays down; true when the new weapons' speech was
  /// told at the worm.
  static bool count_down_delays(Team& body, ObjectRef self);
  static void stop_ready_countdown(Team& body, ObjectRef self);
  static void select_weapon(Team& body, const Message& message, ObjectRef self);
  static void take_target(Team& body, const Message& message, ObjectRef self);
  static void cursor_to_worm(Team& body, ObjectRef self);
  static void use_up_weapon(Team& body, ObjectRef self);
  /// The message's first word is the team's number.
  static bool names_team(const Team& body, const Message& message);
  /// Delivers the message to the worm in play when it exists.
  static void pass_to_worm(const Team& body, const Message& message, ObjectRef self);
  friend bool operator==(const Team&, const Team&) = default;
};
static_assert(std::is_standard_layout_v<Team>);
static_assert(offsetof(Team, team) == 4);
static_assert(offsetof(Team, colour) == 28);
static_assert(offsetof(Team, idle_score) == 80);
static_assert(offsetof(Team, worm_bag) == 84);
static_assert(offsetof(Team, bag_count) == 484);
static_assert(offsetof(Team, drawn) == 488);
static_assert(offsetof(Team, drawn_count) == 888);
static_assert(offsetof(Team, toggle) == 892);
static_assert(offsetof(Team, target_fired) == 912);
static_assert(offsetof(Team, traits) == 916);
static_assert(offsetof(Team, aim_shown) == 956);
static_assert(sizeof(Team) == 960);

}  // namespace pvr::sim
