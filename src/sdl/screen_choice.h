/// @file screen_choice.h How the settings keep the chosen screen.
#pragma once

#include <string>

namespace pvr::sdl {

/// A screen's unique name and its screen id; an empty text means no choice.
/// The screen id is empty on Linux, where screens are chosen by name.
struct ScreenChoice {
  std::string name;
  std::string id;
  friend bool operator==(const ScreenChoice&, const ScreenChoice&) = default;
};

}  // namespace pvr::sdl
