/// @file weapon_icons_test.cpp The weapon icons, wind pictures, stop sign and
/// girders read from the sprite archive: the icon table, the weapons without
/// icons, and short girder 4's size by logic version.
#include "game/art/weapon_icons.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <set>
#include <vector>

#include "support/dir_writer.h"
#include "support/img_writer.h"

namespace pvr::game {
namespace {

/// A picture whose pixel (x, y) has colour 1 + (x + 3y) % 5.
utils::Bytes pattern_img(std::uint16_t width, std::uint16_t height) {
  // The width is widened to std::size_t first; two 16-bit values would otherwise multiply as int,
  // which large sizes overflow.
  std::vector<std::uint8_t> values(std::size_t{width} * height);
  // The values run from 1 to 5 and never use entry 0; pixel (2, 1), for example, gets 1 + 5 % 5 =
  // 1. Neighbours in a row differ, so a shifted copy shows up.
  for (std::uint16_t y = 0; y < height; ++y)
    for (std::uint16_t x = 0; x < width; ++x) values[std::size_t{y} * width + x] = static_cast<std::uint8_t>(1 + (x + 3 * y) % 5);
  return test::write_packed_img(width, height, {{0, 0, 0}, {200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {90, 90, 0}, {0, 90, 90}},
                                values);
}

// Writes the files and reads them back through the real reader. A failed read is recorded with
// EXPECT, since ASSERT can't be used in a function that returns a value, and yields an empty
// archive.
assets::DirArchive icon_archive(const std::vector<test::DirFile>& files) {
  auto archive = assets::read_dir_archive(test::write_dir_archive(files));
  EXPECT_TRUE(archive.has_value());
  return std::move(archive).value_or(assets::DirArchive{});
}

TEST(WeaponIcons, TheTableNamesSixtyEightWeaponsOnceEachAndLeavesOutZeroSixtyNineAndSeventy) {
  std::set<std::int32_t> ids;
  for (const WeaponIconRow& row : weapon_icon_table()) ids.insert(row.weapon);
  EXPECT_EQ(weapon_icon_table().size(), 68u);
  EXPECT_EQ(ids.size(), 68u);
  // With 68 distinct ids, a smallest of 1 and a largest of 68 leave room for no gap, so the ids
  // are exactly 1 to 68.
  EXPECT_EQ(*ids.begin(), 1);
  EXPECT_EQ(*ids.rbegin(), 68);
  EXPECT_EQ(weapon_icon_table().front().icon, "cow");
  EXPECT_EQ(weapon_icon_table().back().icon, "gravity");
}

TEST(WeaponIcons, ReadsEveryIconPairByItsRowAndKeepsALoIconWhoseHiIconIsMissing) {
  std::vector<test::DirFile> files;
  for (const WeaponIconRow& row : weapon_icon_table()) {
    // The height encodes the weapon: 1 + 8 % 7 = 2 for weapon 8, but 3 for weapon 9. An icon
    // stored in a neighbour's slot therefore fails the height check below.
    files.push_back({fmt::format("lo\\{}.img", row.icon), pattern_img(8, static_cast<std::uint16_t>(1 + row.weapon % 7))});
    if (row.icon != "bazooka") files.push_back({fmt::format("hi\\{}.img", row.icon), pattern_img(16, 16)});
  }
  // The right wind picture and the stop sign are left out of the archive, so both must come back
  // empty.
  files.push_back({"windl.img", pattern_img(10, 4)});
  const auto archive = icon_archive(files);
  assets::Palette gfx(1, 110);
  const WeaponIconSet set = load_weapon_icons(archive, gfx, 50);

  // Icons are indexed by weapon id, not by table row, so the loop also visits the ids that have no
  // row.
  for (std::size_t w = 0; w < kWeaponCount; ++w) {
    const IconPair& pair = set.icons[w];
    if (w == 0 || w == 69 || w == 70) {
      EXPECT_FALSE(pair.lo || pair.hi) << w;
      continue;
    }
    ASSERT_TRUE(pair.lo) << w;
    EXPECT_EQ(pair.lo->height, 1 + w % 7) << w;
    EXPECT_EQ(pair.hi.has_value(), w != 1) << w;  // the bazooka (1) has no hi icon
  }
  ASSERT_TRUE(set.wind_left);
  EXPECT_EQ(set.wind_left->width, 10);
  EXPECT_FALSE(set.wind_right);
  EXPECT_FALSE(set.stop_sign);
  EXPECT_EQ(set.blank.width, 181);
  EXPECT_EQ(set.blank.height, 17);
  // Rows are padded: 181 pixels take 184 bytes, the next multiple of four.
  EXPECT_EQ(set.blank.stride, 184u);
  EXPECT_TRUE(std::ranges::all_of(set.blank.pixels, [](std::uint8_t p) { return p == 0; }));
}

TEST(WeaponIcons, ShortGirderFourTakesASizeOfItsOwnFromLogicVersionFortyFour) {
  struct Case {
    std::int32_t version;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> source;
    std::optional<std::pair<std::uint16_t, std::uint16_t>> size;
  };
  // Version 43 keeps the source's size, or no girder at all without one. Version 44 gives 70 by 20
  // each time, whether the source is narrower, larger or absent.
  const Case cases[] = {
      {43, std::pair{60, 20}, std::pair{60, 20}}, {43, std::nullopt, std::nullopt},
      {44, std::pair{60, 20}, std::pair{70, 20}}, {44, std::pair{80, 25}, std::pair{70, 20}},
      {44, std::nullopt, std::pair{70, 20}},
  };
  for (const Case& c : cases) {
    std::vector<test::DirFile> files;
    for (int n = 0; n < 9; ++n) {
      // Number 4 is skipped here and added after the loop, just for the cases that have a source.
      if (n != 4) files.push_back({fmt::format("grds{}.img", n), pattern_img(static_cast<std::uint16_t>(10 + n), 5)});
      files.push_back({fmt::format("grdl{}.img", n), pattern_img(static_cast<std::uint16_t>(30 + n), 5)});
    }
    if (c.source) files.push_back({"grds4.img", pattern_img(c.source->first, c.source->second)});
    const auto archive = icon_archive(files);
    assets::Palette gfx(1, 110);
    const WeaponIconSet set = load_weapon_icons(archive, gfx, c.version);
    const std::string what = fmt::format("version {}, source {}", c.version, c.source ? c.source->first : 0);

    const auto& girder = set.short_girders[4];
    // An ASSERT, because the case's size is read below whenever the girder exists; the two must
    // agree first.
    ASSERT_EQ(girder.has_value(), c.size.has_value()) << what;
    for (std::size_t n = 0; n < kGirderSizes; ++n) {
      ASSERT_TRUE(set.long_girders[n]) << what;
      if (n != 4) {
        ASSERT_TRUE(set.short_girders[n]) << what;
      }
    }
    if (!girder) continue;
    EXPECT_EQ(girder->width, c.size->first) << what;
    EXPECT_EQ(girder->height, c.size->second) << what;
    // The older version has no size of its own to check, so its cases end here.
    if (c.version < 44) continue;

    // Read alone, the source's pixels come out as the girder keeps them.
    std::optional<assets::ImgPicture> source;
    if (c.source) {
      // A fresh palette with the same range takes the same files, so its colour indices can be
      // compared with the girder's directly.
      assets::Palette own(1, 110);
      // Version 43 leaves the source at its own size, which makes it the reference for the resized
      // girder.
      source = load_weapon_icons(archive, own, 43).short_girders[4];
      ASSERT_TRUE(source);
    }
    // Covers the whole 70 by 20 girder. The 60-wide source ends before column 60, so the last ten
    // columns compare with what its pixel() gives past the edge; of the 80 by 25 source just the
    // top left part is compared. Without a source each pixel must be 0.
    for (std::uint16_t y = 0; y < 20; ++y)
      for (std::uint16_t x = 0; x < 70; ++x)
        ASSERT_EQ(girder->pixel(x, y), source ? source->pixel(x, y) : 0) << what << " at " << x << ", " << y;
  }
}

}  // namespace
}  // namespace pvr::game
