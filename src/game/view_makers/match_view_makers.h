/// @file match_view_makers.h The makers of the match view's pieces that a
/// shown match's resources use.
#pragma once

#include "game/resources/view_interfaces.h"

namespace pvr::game {

/// The match view's makers: one object for the program's lifetime.
const MatchViewMakers& match_view_makers();

}  // namespace pvr::game
