/// @file manager.h The body of the round's root object: the round's clocks
/// and phases, the turn order's cursors, the statistics of the turn in
/// progress and the state of the round-wide effects.
///
/// Bytes 0 to 411 are a format: the state image hashes bytes 4 to 99 as the
/// manager frame block and 100 to 411 as the manager turn block, so every
/// field keeps its place (checked below). All fields after the tag are
/// 32-bit words; times are milliseconds unless a field says otherwise, 16.16
/// marks fixed-point values; teams are 1 to 6 and worms 1 to 8, 0 none.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "sim/core/body_tag.h"

namespace pvr::sim {

struct Message;
class ObjectRef;
class MatchState;

/// Object kind 0, tagged (0, 20).
struct Manager {
  BodyTag tag{0, kClassManager};
  std::array<std::uint8_t, 2> tag_padding{};
  std::int32_t in_frame = 0;
  std::int32_t round_over_told = 0;
  std::int32_t water_from = 0;      ///< 16.16
  std::int32_t water_to = 0;        ///< 16.16
  std::int32_t water_progress = 0;  ///< 16.16, -1 when idle
  std::int32_t water_seconds = 0;
  std::int32_t flash_level = 0;
  std::int32_t flash_target = 0;
  std::int32_t flash_progress = 0;  ///< 16.16, -1 when idle
  std::int32_t flash_seconds = 0;
  std::int32_t quake_level = 0;
  std::int32_t quake_target = 0;
  std::int32_t quake_progress = 0;  ///< 16.16, -1 when idle
  std::int32_t quake_seconds = 0;
  std::int32_t strip_level = 0;  ///< 16.16
  std::int32_t strip_target = 0;
  std::int32_t strip_hold = 0;  ///< frames
  std::int32_t team_total = 0;
  std::int32_t rain_team = 0;
  std::int32_t rain_shots = 0;
  std::int32_t rain_delay = 0;
  std::int32_t rain_interval = 0;
  std::int32_t rain_weapon = 0;
  /// The long-hold word of the board line now shown.
  std::int32_t board_long_hold = 0;
  std::int32_t crates_dropped = 0;
  std::int32_t super_crates_dropped = 0;
  std::int32_t round_tag = 0;
  std::int32_t cursor_teams = 0;
  std::int32_t alliance_cursor = 0;
  std::array<std::int32_t, 6> team_cursors{};
  std::int32_t placing = 0;
  std::array<std::int32_t, 8> saved_cursors{};
  /// The team of the turn in progress; 0 between turns.
  std::int32_t current_team = 0;
  std::int32_t current_worm = 0;
  std::int32_t shown_team = 0;
  std::int32_t shown_worm = 0;
  std::int32_t turn_team = 0;
  std::int32_t round_start_due = 0;
  std::int32_t round_end_told = 0;
  std::int32_t survivor_cursor = 0;
  std::int32_t turn_ended = 0;
  std::int32_t end_posted = 0;
  std::int32_t sudden_death_turns = 0;
  std::int32_t sudden_death_started = 0;
  std::int32_t water_rise_due = 0;
  std::int32_t rise_told_due = 0;
  std::int32_t paused = 0;
  std::int32_t turn_weapon_fired = 0;
  std::int32_t countdown_started = 0;
  std::int32_t retreat_over = 0;
  std::int32_t retreating = 0;
  std::int32_t retreat_left = 0;
  std::int32_t retreat_time = 0;
  std::int32_t countdown_second = 0;
  std::int32_t round_time_left = 0;
  std::int32_t turn_time_shown = 0;
  std::int32_t turn_time_left = 0;
  std::int32_t meter_level = 0;  ///< 16.16
  std::int32_t meter_target = 0;
  std::int32_t timer_phase = 0;  ///< 16.16 turns
  std::int32_t drop_due = 0;
  std::int32_t drop_made = 0;
  std::int32_t turn_kills = 0;
  std::int32_t turn_damage = 0;
  std::int32_t turn_weapon_used = 0;
  std::array<std::int32_t, 4> big_hit_teams{};
  std::int32_t revenge_team = 0;
  std::int32_t ally_hit_team = 0;
  std::int32_t self_hit_team = 0;
  std::int32_t drowned_seen = 0;
  std::int32_t turn_speech_done = 0;
  std::int32_t max_hit = 0;  ///< compared unsigned
  std::int32_t max_hit_team = 0;
  std::int32_t shower_delay = 0;
  std::int32_t shower_crates = 0;
  std::int32_t time_extensions = 0;
  std::int32_t shower_started = 0;
  std::int32_t place_x = 0;  ///< 16.16
  std::int32_t place_y = 0;  ///< 16.16
  std::int32_t settle_mark = 0;
  std::int32_t turn_count = 0;
  std::int32_t scheme_events_done = 0;
  std::int32_t scheme_setups_done = 0;
  std::int32_t spare_word = 0;
  std::int32_t setup_check_due = 0;
  std::int32_t team_score_shown = 0;
  std::int32_t team_score = 0;
  // Past the imaged bytes: the announce that the engine's pending inputs
  // turn into input 23 once both are set.
  std::int32_t announce_request = 0;
  std::int32_t announce_flag = 0;

  /// The core's handler of kind 0: the rules' Manager handler when the step
  /// carries the object rules, else receive_other.
  static void receive(Manager& body, const Message& message, ObjectRef self);
  /// The first message table (the object kinds' rules): the frame, the
  /// turn's statistics and commands; the rest goes to receive_other.
  static void handle_message(Manager& body, const Message& message, ObjectRef self);
  /// The second table: the frame's opening, board lines and the round-wide
  /// effects' starts; messages in neither table go to the children.
  static void receive_other(Manager& body, const Message& message, ObjectRef self);
  /// Messages 72 HEALTH_LOST, 73 WEAPON_USED and 125 UTILITY_EFFECT.
  static void on_health_lost(Manager& body, const Message& message, ObjectRef self);
  static void on_weapon_used(Manager& body, const Message& message, ObjectRef self);
  static void on_utility_effect(Manager& body, const Message& message, ObjectRef self);
  /// Sets retreat_time for a weapon (0 to 70) used or put away.
  static void weapon_retreat_time(Manager& body, MatchState& state, std::int32_t weapon);
  /// Ends the current turn: messages 55, 57 and 61 with the team, the
  /// turn's phase words cleared, the camera back on the root.
  static void end_turn(Manager& body, ObjectRef self);
  /// The crate drop that falls every 250 frames when the settings ask for it.
  static void periodic_crate_drop(Manager& body, ObjectRef self);

  // The round-wide effects, once a frame after the frame's broadcast.
  static void step_effects(Manager& body, ObjectRef self);
  static void step_water_rise(Manager& body, MatchState& state);
  static void step_weapon_rain(Manager& body, ObjectRef self);
  /// The standings' frame: the strip, the largest team health, the panels'
  /// animation and the queued reaction to a team that is out.
  static void step_standings(Manager& body, ObjectRef self);

  // The turn order: the alliances take turns in a fixed cycle, and each
  // alliance cycles through the team numbers, skipping those not in it or
  // not able to play. One call moves every cursor it tries.
  /// The next team to play, 0 when none can; the first call after the
  /// worms are placed starts the real order.
  static std::int32_t next_team(Manager& body, MatchState& state);
  /// next_team with the cursors and `placing` restored afterwards.
  static std::int32_t peek_next_team(Manager& body, MatchState& state);
  /// peek_next_team with the state's placing flag restored too.
  static std::int32_t peek_next_team_quietly(Manager& body, MatchState& state);
  /// A worm of teams 1 to min(team_total, 6) has damage not yet shown.
  static bool damage_pending(const Manager& body, const MatchState& state);
  /// A worm of those teams has health 0 and is not yet in state 135.
  static bool deaths_pending(const Manager& body, const MatchState& state);
  /// The crate shower's frame while crates of it are still to fall.
  static void step_crate_shower(Manager& body, ObjectRef self);

  // The flow of a turn, once a frame as the last step of message 2.
  static void step_turn(Manager& body, ObjectRef self);
  static void start_turn(Manager& body, ObjectRef self, std::int32_t team);
  static void turn_time_out(Manager& body, ObjectRef self);
  /// The time out of a worm being placed: it is put at a drop point.
  static void place_at_drop_point(Manager& body, ObjectRef self);
  /// The retreat's frame; true ends step_turn for the frame.
  static bool step_retreat(Manager& body, ObjectRef self);
  /// The team's self-acting weapons (67 to 70) of its stock.
  static void apply_turn_utilities(Manager& body, ObjectRef self);
  /// The work after a turn has ended, up to the next turn's start.
  static void between_turns(Manager& body, ObjectRef self);

  // Reactions and the end of a round.
  /// The round is decided: an outcome, the round time's end or the end rule.
  static bool match_over(const Manager& body, const MatchState& state);
  /// The alliances with a living team in play.
  static std::int32_t count_sides(const MatchState& state);
  /// Says the turn's reaction; true when it is over (a line was said or a
  /// self-hit handled). Clears the turn's statistics when it ends.
  static bool react_to_turn(Manager& body, ObjectRef self);
  static void show_damage(Manager& body, ObjectRef self);
  static void kill_next_worm(Manager& body, ObjectRef self);
  static void request_instant_replay(Manager& body, MatchState& state);
  /// The shown worm's kill line; true when one was posted.
  static bool announce_kills(Manager& body, ObjectRef self);
  /// 1 when the team was declared out, else 0.
  static std::int32_t declare_team_out(Manager& body, ObjectRef self, std::int32_t team);
  /// The teams declared out.
  static std::int32_t declare_marked_worm_falls(Manager& body, ObjectRef self);
  static std::int32_t declare_marked_team_falls(Manager& body, ObjectRef self);
  static std::int32_t declare_absent_teams(Manager& body, ObjectRef self);
  /// Greets the next surviving team; false when none is left.
  static bool greet_next_survivor(Manager& body, ObjectRef self);

  friend bool operator==(const Manager&, const Manager&) = default;
};
static_assert(std::is_standard_layout_v<Manager>);
#define PVR_SIM_MANAGER_AT(field, offset) static_assert(offsetof(Manager, field) == (offset), "manager: " #field)
PVR_SIM_MANAGER_AT(in_frame, 4);
PVR_SIM_MANAGER_AT(round_over_told, 8);
PVR_SIM_MANAGER_AT(water_from, 12);
PVR_SIM_MANAGER_AT(water_to, 16);
PVR_SIM_MANAGER_AT(water_progress, 20);
PVR_SIM_MANAGER_AT(water_seconds, 24);
PVR_SIM_MANAGER_AT(flash_level, 28);
PVR_SIM_MANAGER_AT(flash_target, 32);
PVR_SIM_MANAGER_AT(flash_progress, 36);
PVR_SIM_MANAGER_AT(flash_seconds, 40);
PVR_SIM_MANAGER_AT(quake_level, 44);
PVR_SIM_MANAGER_AT(quake_target, 48);
PVR_SIM_MANAGER_AT(quake_progress, 52);
PVR_SIM_MANAGER_AT(quake_seconds, 56);
PVR_SIM_MANAGER_AT(strip_level, 60);
PVR_SIM_MANAGER_AT(strip_target, 64);
PVR_SIM_MANAGER_AT(strip_hold, 68);
PVR_SIM_MANAGER_AT(team_total, 72);
PVR_SIM_MANAGER_AT(rain_team, 76);
PVR_SIM_MANAGER_AT(rain_shots, 80);
PVR_SIM_MANAGER_AT(rain_delay, 84);
PVR_SIM_MANAGER_AT(rain_interval, 88);
PVR_SIM_MANAGER_AT(rain_weapon, 92);
PVR_SIM_MANAGER_AT(board_long_hold, 96);
PVR_SIM_MANAGER_AT(crates_dropped, 100);
PVR_SIM_MANAGER_AT(super_crates_dropped, 104);
PVR_SIM_MANAGER_AT(round_tag, 108);
PVR_SIM_MANAGER_AT(cursor_teams, 112);
PVR_SIM_MANAGER_AT(alliance_cursor, 116);
PVR_SIM_MANAGER_AT(team_cursors, 120);
PVR_SIM_MANAGER_AT(placing, 144);
PVR_SIM_MANAGER_AT(saved_cursors, 148);
PVR_SIM_MANAGER_AT(current_team, 180);
PVR_SIM_MANAGER_AT(current_worm, 184);
PVR_SIM_MANAGER_AT(shown_team, 188);
PVR_SIM_MANAGER_AT(shown_worm, 192);
PVR_SIM_MANAGER_AT(turn_team, 196);
PVR_SIM_MANAGER_AT(round_start_due, 200);
PVR_SIM_MANAGER_AT(round_end_told, 204);
PVR_SIM_MANAGER_AT(survivor_cursor, 208);
PVR_SIM_MANAGER_AT(turn_ended, 212);
PVR_SIM_MANAGER_AT(end_posted, 216);
PVR_SIM_MANAGER_AT(sudden_death_turns, 220);
PVR_SIM_MANAGER_AT(sudden_death_started, 224);
PVR_SIM_MANAGER_AT(water_rise_due, 228);
PVR_SIM_MANAGER_AT(rise_told_due, 232);
PVR_SIM_MANAGER_AT(paused, 236);
PVR_SIM_MANAGER_AT(turn_weapon_fired, 240);
PVR_SIM_MANAGER_AT(countdown_started, 244);
PVR_SIM_MANAGER_AT(retreat_over, 248);
PVR_SIM_MANAGER_AT(retreating, 252);
PVR_SIM_MANAGER_AT(retreat_left, 256);
PVR_SIM_MANAGER_AT(retreat_time, 260);
PVR_SIM_MANAGER_AT(countdown_second, 264);
PVR_SIM_MANAGER_AT(round_time_left, 268);
PVR_SIM_MANAGER_AT(turn_time_shown, 272);
PVR_SIM_MANAGER_AT(turn_time_left, 276);
PVR_SIM_MANAGER_AT(meter_level, 280);
PVR_SIM_MANAGER_AT(meter_target, 284);
PVR_SIM_MANAGER_AT(timer_phase, 288);
PVR_SIM_MANAGER_AT(drop_due, 292);
PVR_SIM_MANAGER_AT(drop_made, 296);
PVR_SIM_MANAGER_AT(turn_kills, 300);
PVR_SIM_MANAGER_AT(turn_damage, 304);
PVR_SIM_MANAGER_AT(turn_weapon_used, 308);
PVR_SIM_MANAGER_AT(big_hit_teams, 312);
PVR_SIM_MANAGER_AT(revenge_team, 328);
PVR_SIM_MANAGER_AT(ally_hit_team, 332);
PVR_SIM_MANAGER_AT(self_hit_team, 336);
PVR_SIM_MANAGER_AT(drowned_seen, 340);
PVR_SIM_MANAGER_AT(turn_speech_done, 344);
PVR_SIM_MANAGER_AT(max_hit, 348);
PVR_SIM_MANAGER_AT(max_hit_team, 352);
PVR_SIM_MANAGER_AT(shower_delay, 356);
PVR_SIM_MANAGER_AT(shower_crates, 360);
PVR_SIM_MANAGER_AT(time_extensions, 364);
PVR_SIM_MANAGER_AT(shower_started, 368);
PVR_SIM_MANAGER_AT(place_x, 372);
PVR_SIM_MANAGER_AT(place_y, 376);
PVR_SIM_MANAGER_AT(settle_mark, 380);
PVR_SIM_MANAGER_AT(turn_count, 384);
PVR_SIM_MANAGER_AT(scheme_events_done, 388);
PVR_SIM_MANAGER_AT(scheme_setups_done, 392);
PVR_SIM_MANAGER_AT(spare_word, 396);
PVR_SIM_MANAGER_AT(setup_check_due, 400);
PVR_SIM_MANAGER_AT(team_score_shown, 404);
PVR_SIM_MANAGER_AT(team_score, 408);
PVR_SIM_MANAGER_AT(announce_request, 412);
PVR_SIM_MANAGER_AT(announce_flag, 416);
#undef PVR_SIM_MANAGER_AT
static_assert(sizeof(Manager) == 420);

/// Which teams count_living_alliances counts: every team, the teams with a
/// session player, or the teams without one whose slot flag is clear.
enum class TeamTest : std::uint8_t { Every, WithPlayer, UnmarkedWithoutPlayer };

/// The alliances 0 to 5 with a team in play, of health above 0, that passes
/// the test, among teams 1 to min(team count, 6).
std::int32_t count_living_alliances(const MatchState& state, TeamTest test);

}  // namespace pvr::sim
