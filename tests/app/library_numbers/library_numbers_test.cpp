/// @file library_numbers_test.cpp The library maps' numbers: drawn from the
/// map's hole table, kept by the map's name, and given anew.
#include "app/library_numbers/library_numbers.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "assets/maps/files/map_file.h"
#include "support/temp_dir.h"
#include "utils/bytes.h"

namespace pvr::app {
namespace {

/// A hole table whose best place is `place`.
utils::Bytes hole_table(std::size_t place) {
  utils::Bytes table(1840, std::byte{0});
  table[place] = std::byte{200};
  return table;
}

/// Random bits from a list, counted as they are asked for.
struct Draws {
  std::vector<std::uint32_t> values;
  std::size_t asked = 0;
  std::function<std::uint32_t()> source() {
    return [this] { return values.at(asked++); };
  }
};

TEST(LibraryNumbers, AMapKeepsItsNumberUntilItIsGivenANewOne) {
  const test::TempDir dir;
  const filesystem::GameFolder folder(dir.path());
  const utils::Bytes art = hole_table(900);
  dir.write("Data/ImgHoles/Art.bin", art);
  LibraryNumbers numbers;
  Draws draws{{0x12345678, 0x0BADF00D, 0x7777}};

  const std::uint32_t first = numbers.kept(folder, "Art", draws.source());
  EXPECT_EQ(first, assets::library_map_number(art, 0x12345678)) << "drawn from the map's own table";
  EXPECT_EQ(numbers.kept(folder, "Art", draws.source()), first);
  EXPECT_EQ(draws.asked, 1u) << "a kept number draws nothing";

  // Another map draws its own, from its own table (none here), and leaves
  // the first map's alone.
  EXPECT_EQ(numbers.kept(folder, "Bridge", draws.source()), assets::library_map_number({}, 0x0BADF00D));
  EXPECT_EQ(numbers.kept(folder, "Art", draws.source()), first);
  EXPECT_EQ(draws.asked, 2u);

  // A new number replaces the kept one; its table is read again.
  const utils::Bytes changed = hole_table(100);
  dir.write("Data/ImgHoles/Art.bin", changed);
  EXPECT_EQ(numbers.kept(folder, "Art", draws.source()), first) << "a kept number stays with a changed table";
  const std::uint32_t renewed = numbers.renew(folder, "Art", 0x7777);
  EXPECT_EQ(renewed, assets::library_map_number(changed, 0x7777));
  EXPECT_NE(renewed, first);
  EXPECT_EQ(numbers.kept(folder, "Art", draws.source()), renewed);
  EXPECT_EQ(draws.asked, 2u);
}

}  // namespace
}  // namespace pvr::app
