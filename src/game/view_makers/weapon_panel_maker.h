/// @file weapon_panel_maker.h The weapon panel's picture as the match's
/// resources hold it, drawn with the match's fonts.
#pragma once

#include <memory>

#include "game/resources/view_interfaces.h"

namespace pvr::game {

/// The picture made from the art's colours, Gfx palette, icons (the small
/// icon as the normal one, the large as the lit one), utility text, weapon
/// names and font 15's height.
std::unique_ptr<WeaponPanel> make_weapon_panel_maker(const WeaponPanelInputs& inputs);

}  // namespace pvr::game
