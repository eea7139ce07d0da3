/// @file menu_command.cpp Menu command bytes.
#include "app/menu_places/menu_command.h"

namespace pvr::app {

MenuCommand menu_command_of(std::uint8_t value) {
  return value > static_cast<std::uint8_t>(MenuCommand::start_match) ? MenuCommand::none
                                                                      : static_cast<MenuCommand>(value);
}

}  // namespace pvr::app
