/// @file weapon_icons.cpp The weapon icon table and loading the weapon
/// panel's, wind's and girders' pictures.
#include "game/art/weapon_icons.h"

#include <fmt/format.h>

#include <algorithm>

#include "game/art/named_picture.h"

namespace pvr::game {
namespace {

// Loads a match's weapon, wind, stop sign and girder pictures by building file names and reading
// each through read_named_picture. The row table drives the icon loop, and a row's number is also
// the index its pair is stored at. One changeable palette goes through all the reads in turn, so
// the order of rows and reads can affect which indices colours get. A picture that fails leaves
// its place empty and the loading goes on.
constexpr std::array<WeaponIconRow, 68> kWeaponIconRows{{
    {52, "cow"},      {4, "pigeon"},    {42, "sbanana"},  {27, "airstrke"}, {30, "minestrk"}, {8, "banana"},
    {17, "dragball"}, {22, "mine"},     {14, "minigun"},  {50, "shpstrke"}, {46, "mbbomb"},   {55, "nuke"},
    {45, "tamborin"}, {34, "girder"},   {49, "mingvase"}, {51, "carpet"},   {61, "bullet"},   {43, "hgrenade"},
    {54, "donkey"},   {53, "oldwoman"}, {29, "postal"},   {28, "firestrk"}, {3, "mortar"},    {24, "sprsheep"},
    {25, "aqua"},     {44, "thrower"},  {9, "axe"},       {5, "launch"},    {10, "quake"},    {60, "freeze"},
    {59, "select"},   {36, "girders"},  {41, "scales"},   {48, "skunk"},    {26, "mole"},     {19, "suicide"},
    {62, "jetpack"},  {31, "molestrk"}, {56, "armagedn"}, {15, "longbow"},  {21, "dynamite"}, {38, "bungee"},
    {20, "prod"},     {39, "parachut"}, {12, "handgun"},  {57, "skipgo"},   {58, "surender"}, {35, "baseball"},
    {1, "bazooka"},   {7, "cluster"},   {33, "drill"},    {16, "firepnch"}, {6, "grenade"},   {2, "hmissile"},
    {18, "kamikaze"}, {47, "petrolbm"}, {37, "rope"},     {11, "shotgun"},  {40, "teleport"}, {13, "uzi"},
    {32, "blwtorch"}, {23, "sheep"},    {68, "cratespy"}, {64, "speed"},    {65, "laser"},    {67, "damagex2"},
    {66, "invisibl"}, {63, "gravity"},
}};

/// From this logic version on, short girder 4 has a size of its own.
constexpr std::int32_t kSizedGirderVersion = 44;
constexpr std::uint16_t kSizedGirderWidth = 70;
constexpr std::uint16_t kSizedGirderHeight = 20;

/// The old picture's top-left corner in a blank 70 x 20 one.
assets::ImgPicture sized_girder(const std::optional<assets::ImgPicture>& old) {
  assets::ImgPicture sized = blank_picture(kSizedGirderWidth, kSizedGirderHeight);
  // Without an old picture the blank itself is the result, so the slot is filled even when the
  // file is absent.
  if (!old) return sized;
  // An old picture of 100 x 10 gives 70 columns and 10 rows; the lower 10 rows of the new one stay
  // 0.
  const std::uint16_t rows = std::min(kSizedGirderHeight, old->height);
  const std::uint16_t columns = std::min(kSizedGirderWidth, old->width);
  // Rows are found by stride, not width: 70 pixels take 72 bytes, so pixel (0, 1) is byte 72.
  for (std::uint16_t y = 0; y < rows; ++y)
    for (std::uint16_t x = 0; x < columns; ++x) sized.pixels[y * sized.stride + x] = old->pixel(x, y);
  return sized;
}

}  // namespace

std::span<const WeaponIconRow> weapon_icon_table() { return kWeaponIconRows; }

WeaponIconSet load_weapon_icons(const assets::DirArchive& archive, assets::Palette& gfx, std::int32_t logic_version) {
  WeaponIconSet set;
  for (const WeaponIconRow& row : kWeaponIconRows) {
    // The index isn't checked. The table's largest number is 68, and a new row must stay below
    // kWeaponCount.
    IconPair& pair = set.icons[static_cast<std::size_t>(row.weapon)];
    // The doubled backslash is a single one in the name, so "cow" is looked up as lo\cow.img.
    pair.lo = read_named_picture(archive, fmt::format("lo\\{}.img", row.icon), gfx);
    pair.hi = read_named_picture(archive, fmt::format("hi\\{}.img", row.icon), gfx);
  }
  set.wind_left = read_named_picture(archive, "windl.img", gfx);
  set.wind_right = read_named_picture(archive, "windr.img", gfx);
  set.stop_sign = read_named_picture(archive, "stopsign.img", gfx);
  for (std::size_t n = 0; n < kGirderSizes; ++n) {
    set.short_girders[n] = read_named_picture(archive, fmt::format("grds{}.img", n), gfx);
    set.long_girders[n] = read_named_picture(archive, fmt::format("grdl{}.img", n), gfx);
  }
  // This must follow the loop, which fills the slot it reads and would otherwise overwrite the
  // resized picture.
  if (logic_version >= kSizedGirderVersion) set.short_girders[4] = sized_girder(set.short_girders[4]);
  set.blank = blank_picture(kBlankIconWidth, kBlankIconHeight);
  return set;
}

}  // namespace pvr::game
