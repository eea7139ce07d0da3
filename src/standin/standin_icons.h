/// @file standin_icons.h The weapon icons of the stand-in WA.exe: one 32 x 32
/// bitmap for each of the scheme pages' 39 weapons and 19 super weapons, a
/// plain coloured disc with a light rim on a see-through ground.
#pragma once

#include <cstdint>
#include <vector>

#include "standin/pe_writer.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// A 32 x 32 bitmap resource (a DIB of 8 bits a pixel with three colours:
/// 0 the see-through ground, 1 the disc's colour, 2 its rim).
utils::Bytes weapon_icon_bitmap(std::uint8_t red, std::uint8_t green, std::uint8_t blue);

/// The icons of weapons 0-38 and super weapons 0-18 as bitmap resources
/// (type 2) under WA.exe's resource ids, each id once.
std::vector<PeResource> standin_weapon_icon_resources();

}  // namespace pvr::standin
