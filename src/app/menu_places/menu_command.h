/// @file menu_command.h The commands the menu hands to the application.
#pragma once

#include <cstdint>

namespace pvr::app {

/// A command the menu answers a page action or a move with, carried out by
/// the application at once. As a byte, values above 24 count as none.
enum class MenuCommand : std::uint8_t {
  none = 0,
  quit = 1,
  choose_game_folder = 2,
  fullscreen_on = 3,
  fullscreen_off = 4,
  use_welcome_folder = 5,
  list_saved_teams = 6,
  save_team = 7,
  new_team = 8,
  delete_team = 9,
  random_worm_names = 10,
  step_scheme = 11,
  save_scheme = 12,
  delete_scheme = 13,
  new_random_map = 14,
  roll_map = 15,
  use_library_map = 16,
  use_edited_map = 17,
  list_saved_maps = 18,
  list_pictures = 19,
  load_map = 20,
  save_map = 21,
  delete_map = 22,
  send_player_away = 23,
  start_match = 24,
};

/// The command a byte names; none for 0 and for every value above 24.
MenuCommand menu_command_of(std::uint8_t value);

}  // namespace pvr::app
