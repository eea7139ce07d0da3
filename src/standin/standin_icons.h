/// @file standin_icons.h The stand-in weapon icons: a tile in the colour of
/// the weapon's kind with a small disc and the weapon's initial letters,
/// drawn for the weapon panel's pictures (32 and 64 pixels) and as the
/// stand-in WA.exe's 32 x 32 bitmaps of the scheme pages' 39 weapons and 19
/// super weapons, with the same letters in both.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "game/art/weapon_icons.h"
#include "standin/canvas.h"
#include "standin/pe_writer.h"
#include "standin/type_face.h"
#include "utils/bytes.h"

namespace pvr::standin {

/// Initial letters that no other icon of the rows has, row by row: the
/// name's first letter, a capital, and the first later letter that makes
/// a pair not yet taken; with no pair left, the name's first three letters.
std::vector<std::string> weapon_icon_letters(std::span<const game::WeaponIconRow> rows);

/// The icon of the weapon whose icon file stem is `icon`, `size` pixels
/// square in the sprite colours: its tile, its disc and its letters (none
/// without a face).
Canvas weapon_icon_canvas(int size, std::string_view icon, std::string_view letters, TypeFace* face);

/// A bitmap resource of a 32 x 32 tile: a DIB of 8 bits a pixel whose
/// colour 0 is the see-through ground and colour k the sprite colour k.
utils::Bytes weapon_icon_bitmap(const Canvas& tile);

/// The icons of weapons 0-38 and super weapons 0-18 as bitmap resources
/// (type 2) under WA.exe's resource ids, each id once, with the letters
/// rendered from the figure font of the fonts folder given, as the weapon
/// panel's pictures are (the tiles alone when it doesn't open).
std::vector<PeResource> standin_weapon_icon_resources(const std::filesystem::path& fonts);

}  // namespace pvr::standin
