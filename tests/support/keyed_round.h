/// @file keyed_round.h An offline round on the stand-in folder played live
/// through the key state, as the window feeds it: key and button records,
/// pointer motion and turns of the main loop of a chosen length, on a wall
/// clock that doesn't move; its saved recording replayed on the same folder
/// with the replay's sync checks. Header-only: its users link the match
/// (pvr_game).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>

#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_in_use.h"
#include "controls/actions.h"
#include "controls/input_events.h"
#include "controls/key_state.h"
#include "controls/weapon_panel/weapon_panel_input.h"
#include "game/match.h"
#include "support/offline_round.h"

namespace pvr::test {

// Scancodes and buttons of the default bindings the keyed rounds use.
namespace keyed {
inline constexpr std::uint8_t f1 = 58;
inline constexpr std::uint8_t space = 44;
inline constexpr std::uint8_t escape = 41;
inline constexpr std::uint8_t left_button = 0;
inline constexpr std::uint8_t right_button = 1;
}  // namespace keyed

/// Two teams of this machine on the seed's random map, with built-in
/// scheme 2 (turns of 15 seconds on the stand-in folder).
inline pvr::game::SetupChoices keyed_choices(const pvr::assets::BuiltinSchemes& schemes, std::int32_t seed) {
  pvr::game::SetupChoices choices = offline_choices(schemes, seed);
  pvr::assets::SchemeInUse scheme(-1, false, {});
  scheme.load_builtin(schemes, 2);
  choices.scheme = scheme.block();
  choices.builtin_scheme = 2;
  choices.scheme_name = scheme.display_name();
  return choices;
}

/// What the replay of a keyed round's recording found.
struct KeyedReplay {
  bool parted = false;
  std::string parting;
  std::uint64_t agreed = 0;
  /// The replay's frame counter at its end.
  std::uint32_t frame = 0;
  /// How its match ended (pvr::game::MatchEnd's how).
  std::int32_t how = 0;
};

class KeyedRound {
 public:
  explicit KeyedRound(pvr::game::Match match) : match_(std::move(match)) {
    // However slow the machine, a turn runs the frames its length makes due.
    match_.playing().wall_ns = [] { return std::uint64_t{0}; };
  }

  pvr::game::Match& match() { return match_; }
  pvr::controls::KeyState& keys() { return keys_; }
  const pvr::sim::MatchState& state() const { return match_.playing().engine.state(); }
  std::uint32_t frame() const { return state().frame_block.frame; }
  bool ended() const { return match_.end().ended; }
  /// The team whose turn it is; 0 between turns.
  std::int32_t team_in_turn() const {
    return state().objects.manager_at(state().objects.root_id()).current_team;
  }
  pvr::controls::WeaponPanel& panel() {
    return dynamic_cast<pvr::controls::WeaponPanelInput&>(match_.playing().live->input().panel()).panel();
  }

  /// One turn of the main loop, `ms` milliseconds after the last.
  void turn(std::uint64_t ms) { match_.step(now_ += ms, keys_); }
  void turns(int count, std::uint64_t ms) {
    for (int i = 0; i < count && !ended(); ++i) turn(ms);
  }
  /// Turns until a team's turn has begun (at most `limit`).
  void until_a_turn(std::uint64_t ms, int limit = 5000) {
    for (int i = 0; i < limit && !ended() && team_in_turn() == 0; ++i) turn(ms);
  }
  /// Turns until the turn in play is over (at most `limit`).
  void until_the_turn_ends(std::uint64_t ms, int limit = 5000) {
    for (int i = 0; i < limit && !ended() && team_in_turn() != 0; ++i) turn(ms);
  }

  void key(std::uint8_t scancode, bool down) { keys_.feed(pvr::controls::record::Key{scancode, down}); }
  void button(std::uint8_t index, bool down) { keys_.feed(pvr::controls::record::MouseButton{index, down}); }
  void move(std::int32_t dx, std::int32_t dy) { keys_.feed(pvr::controls::record::PointerMotion{dx, dy}); }
  /// A key pressed and released between two turns: a quick tap.
  void tap(std::uint8_t scancode) {
    key(scancode, true);
    key(scancode, false);
  }
  void click(std::uint8_t index) {
    button(index, true);
    button(index, false);
  }

  /// Opens the weapon panel with right clicks (at most `tries` turns).
  bool open_panel(std::uint64_t ms, int tries = 20) {
    for (int i = 0; i < tries && !ended() && !panel().opened; ++i) {
      click(keyed::right_button);
      turn(ms);
    }
    return panel().opened;
  }
  /// Points the open panel's pointer at the weapon's cell; false when the
  /// grid doesn't hold it.
  bool point_at(std::int32_t weapon, std::uint64_t ms) {
    pvr::controls::WeaponPanel& shown = panel();
    for (std::int32_t row = 0; row < shown.row_total; ++row) {
      for (std::int32_t column = 0; column < pvr::controls::WeaponPanel::kColumns; ++column) {
        if (shown.cells[static_cast<std::size_t>(row)][static_cast<std::size_t>(column)] != weapon) continue;
        move(shown.cell_x(column) - (shown.pointer_x >> 16), shown.cell_y(row) - (shown.pointer_y >> 16));
        turns(2, ms);
        return true;
      }
    }
    return false;
  }

  /// Saves the round's recording in the folder's User\Games and plays it
  /// headless to its end.
  std::expected<KeyedReplay, std::string> replay(const std::filesystem::path& folder,
                                                 const pvr::assets::BuiltinSchemes& schemes) {
    auto saved = match_.save_recording();
    if (!saved) return std::unexpected(saved.error());
    if (!saved->has_value()) return std::unexpected(std::string("the round kept no recording"));
    const std::filesystem::path file = folder / "User" / "Games" / (*saved)->file_name;
    auto replay = pvr::game::Match::from_recording(file, folder, schemes, pvr::controls::default_bindings(), {});
    if (!replay) return std::unexpected(replay.error());
    // A replay steps on past its recording until its engine has nothing
    // more to play; one that goes on far beyond the round's length is a
    // fault, not a slow machine.
    const std::uint64_t most = std::uint64_t{frame()} * 2 + 10000;
    for (std::uint64_t i = 0; !replay->end().ended; ++i) {
      if (i > most) return std::unexpected(std::string("the replay plays on past twice the round's frames"));
      replay->play_recording_frame();
    }
    const auto& check = *replay->playing().check;
    return KeyedReplay{check.parted(), check.parted() ? check.describe_parting() : std::string(), check.agreed(),
                       replay->playing().engine.state().frame_block.frame, replay->end().how};
  }

 private:
  pvr::game::Match match_;
  pvr::controls::KeyState keys_;
  std::uint64_t now_ = 1000;
};

}  // namespace pvr::test
