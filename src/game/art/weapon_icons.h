/// @file weapon_icons.h The pictures of the weapon panel, the wind indicator,
/// the stop sign and the girders, as the match's art keeps them, and their
/// loading from the sprite archive.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "assets/archives/dir_archive.h"
#include "assets/pictures/img.h"
#include "assets/pictures/palette.h"

namespace pvr::game {

/// Girder pictures come in nine sizes, n = 0 to 8, short and long.
inline constexpr std::size_t kGirderSizes = 9;
/// The weapons by id, 0 to 70.
inline constexpr std::size_t kWeaponCount = 71;
/// The blank picture's size.
inline constexpr std::uint16_t kBlankIconWidth = 181;
inline constexpr std::uint16_t kBlankIconHeight = 17;

/// A weapon's small ("lo") and large ("hi") icon.
struct IconPair {
  std::optional<assets::ImgPicture> lo;
  std::optional<assets::ImgPicture> hi;
};

/// Every picture but the blank one is optional: one the sprite archive
/// lacks, or that doesn't read, stays absent.
struct WeaponIconSet {
  /// By weapon id; the ids without an icon row (0, 69 and 70) stay empty.
  std::array<IconPair, kWeaponCount> icons;
  std::optional<assets::ImgPicture> wind_left;
  std::optional<assets::ImgPicture> wind_right;
  std::optional<assets::ImgPicture> stop_sign;
  std::array<std::optional<assets::ImgPicture>, kGirderSizes> short_girders;
  std::array<std::optional<assets::ImgPicture>, kGirderSizes> long_girders;
  /// 181 x 17, all 0.
  assets::ImgPicture blank;
};

struct WeaponIconRow {
  std::int32_t weapon = 0;
  std::string_view icon;
};

/// The 68 weapons that have icons, with their icons' file name stems, in
/// load order.
std::span<const WeaponIconRow> weapon_icon_table();

/// Reads every picture of the set from the sprite archive, colours from the
/// Gfx bank. Never fails. From logic version 44 on, short girder 4 is
/// always 70 x 20: the picture as read cut or padded with 0 from its
/// top-left corner.
WeaponIconSet load_weapon_icons(const assets::DirArchive& archive, assets::Palette& gfx, std::int32_t logic_version);

}  // namespace pvr::game
