/// @file weapon_icons.h The 32 x 32 weapon icons the scheme pages show, made
/// from the bitmap resources of WA.exe.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "utils/bytes.h"

namespace pvr::assets {

/// A weapon icon: 32 x 32 pixels of red, green, blue and alpha (0 for colour
/// number 0, else 255), rows top to bottom.
struct WeaponIcon {
  std::uint32_t width = 32;
  std::uint32_t height = 32;
  std::vector<std::uint8_t> pixels;
};

/// The icon from a bitmap resource of WA.exe; none when the resource is
/// missing, doesn't read, isn't 32 x 32 or uses a colour past its palette.
std::optional<WeaponIcon> weapon_icon(pvr::utils::ByteView exe, std::uint32_t resource);
/// The icon of a standard scheme slot (0-44) or a super weapon (0-18); none
/// for a weapon without an icon. A slot past the table throws
/// std::out_of_range.
std::optional<WeaponIcon> standard_weapon_icon(pvr::utils::ByteView exe, std::size_t slot);
std::optional<WeaponIcon> super_weapon_icon(pvr::utils::ByteView exe, std::size_t index);
/// The bitmap resource id of a standard slot's or a super weapon's icon; 0
/// for a weapon without one. Out-of-range numbers throw as above.
std::uint32_t standard_weapon_icon_resource(std::size_t slot);
std::uint32_t super_weapon_icon_resource(std::size_t index);

}  // namespace pvr::assets
