/// @file weapon_icons_test.cpp Weapon icons from the bitmaps of a fixture
/// WA.exe.
#include "assets/pictures/weapon_icons.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "support/bmp_writer.h"
#include "support/pe_writer.h"

namespace pvr::assets {
namespace {

using pvr::test::BmpFixture;

// A 32 x 32 bitmap resource; pixel (x, y) has colour number colour(x, y).
template <typename Colour>
pvr::utils::Bytes icon_dib(std::uint16_t bits, std::vector<Rgb> colours, Colour colour, std::int32_t height = 32) {
  std::vector<std::vector<std::uint8_t>> rows(static_cast<std::size_t>(height), std::vector<std::uint8_t>(32));
  for (std::size_t y = 0; y < rows.size(); ++y) {
    for (std::size_t x = 0; x < 32; ++x) rows[y][x] = colour(x, y);
  }
  BmpFixture fixture;
  fixture.width = 32;
  fixture.height = height;
  fixture.bits = bits;
  fixture.colours = std::move(colours);
  fixture.pixel_data = pvr::test::bmp_rows(bits, 32, rows);
  return pvr::test::write_dib(fixture);
}

pvr::test::PeResource bitmap(std::uint32_t id, pvr::utils::Bytes dib) {
  pvr::test::PeResource resource;
  resource.type = 2;
  resource.id = id;
  resource.data = std::move(dib);
  return resource;
}

const std::vector<Rgb> kColours = {{0, 0, 0}, {200, 10, 20}, {30, 40, 250}};

class WeaponIcons : public ::testing::Test {
 protected:
  pvr::utils::Bytes exe = pvr::test::write_pe(std::vector<pvr::test::PeResource>{
      // Super weapon 12 (slot 57, weapon id 31): stripes of colours 1 and 2.
      bitmap(334, icon_dib(8, kColours, [](std::size_t x, std::size_t) { return static_cast<std::uint8_t>(1 + x % 2); })),
      // Standard slot 25 (Parachute, weapon id 39): colour 0 only, 4 bits.
      bitmap(169, icon_dib(4, kColours, [](std::size_t, std::size_t) { return std::uint8_t{0}; })),
      // Standard slot 0 (Bazooka, weapon id 1): 31 rows.
      bitmap(139, icon_dib(8, kColours, [](std::size_t, std::size_t) { return std::uint8_t{1}; }, 31)),
      // Standard slot 1 (Homing Missile, weapon id 2): a colour past the palette.
      bitmap(155, icon_dib(8, kColours, [](std::size_t x, std::size_t y) { return static_cast<std::uint8_t>(x == 5 && y == 7 ? 3 : 1); })),
      // Not a bitmap at all.
      bitmap(166, pvr::utils::make_bytes({1, 2, 3})),
  }).bytes;
};

TEST_F(WeaponIcons, ColoursComeFromThePaletteAndColourZeroIsTransparent) {
  const auto icon = super_weapon_icon(exe, 12);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 32u);
  EXPECT_EQ(icon->height, 32u);
  ASSERT_EQ(icon->pixels.size(), 32u * 32 * 4);
  EXPECT_EQ(std::vector<std::uint8_t>(icon->pixels.begin(), icon->pixels.begin() + 8),
            (std::vector<std::uint8_t>{200, 10, 20, 255, 30, 40, 250, 255}));
  EXPECT_EQ(weapon_icon(exe, 334)->pixels, icon->pixels);

  const auto clear = standard_weapon_icon(exe, 25);
  ASSERT_TRUE(clear);
  for (std::size_t i = 0; i < clear->pixels.size(); ++i) ASSERT_EQ(clear->pixels[i], 0) << i;
}

TEST_F(WeaponIcons, BitmapsThatAreNoIconGiveNone) {
  EXPECT_FALSE(standard_weapon_icon(exe, 0));   // 32 x 31
  EXPECT_FALSE(standard_weapon_icon(exe, 1));   // a colour past the palette
  EXPECT_FALSE(standard_weapon_icon(exe, 2));   // resource 166 doesn't read
  EXPECT_FALSE(standard_weapon_icon(exe, 3));   // resource 151 isn't there
  EXPECT_FALSE(standard_weapon_icon(exe, 39));  // Jet Pack has no icon resource
  EXPECT_FALSE(weapon_icon(pvr::utils::make_bytes({'M', 'Z'}), 334));
  EXPECT_THROW((void)standard_weapon_icon(exe, 45), std::out_of_range);
}

}  // namespace
}  // namespace pvr::assets
