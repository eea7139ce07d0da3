/// @file surface_test.cpp The indexed surface: its two forms and its pixel
/// operations against the clip.
#include "renderer/pictures/surface.h"

#include <gtest/gtest.h>

#include <numeric>
#include <stdexcept>
#include <vector>

namespace pvr::renderer {
namespace {

std::vector<std::uint8_t> surface_pixels(const IndexedSurface& surface) {
  return {surface.pixels().begin(), surface.pixels().end()};
}

TEST(IndexedSurface, OwningAndViewForms) {
  const IndexedSurface owning(3, 2);
  EXPECT_EQ(owning.stride(), 3);
  EXPECT_EQ(surface_pixels(owning), std::vector<std::uint8_t>(6, 0));
  EXPECT_EQ(owning.clip(), (Rect{0, 0, 3, 2}));
  EXPECT_THROW(IndexedSurface(-1, 2), std::length_error);

  // A view of 2 x 2 with stride 3 needs 3 + 2 bytes.
  std::vector<std::uint8_t> bytes(5, 7);
  IndexedSurface view(2, 2, 3, bytes);
  view.put(1, 1, 9);
  EXPECT_EQ(bytes[4], 9);
  EXPECT_THROW(IndexedSurface(2, 2, 3, std::span(bytes).first(4)), std::length_error);
  EXPECT_THROW(IndexedSurface(3, 2, 2, bytes), std::length_error);
  EXPECT_NO_THROW(IndexedSurface(0, 0, 0, {}));
}

TEST(IndexedSurface, PutRespectsTheClipsExclusiveEdges) {
  IndexedSurface surface(4, 4);
  surface.set_clip({1, 1, 3, 3});
  surface.put(2, 2, 5);
  surface.put(3, 2, 5);
  surface.put(2, 3, 5);
  surface.put(0, 1, 5);
  EXPECT_EQ(surface.at(2, 2), 5);
  EXPECT_EQ(std::accumulate(surface.pixels().begin(), surface.pixels().end(), 0), 5);
  // Only the low 8 bits of a colour count.
  surface.put(1, 1, 0x1FF);
  EXPECT_EQ(surface.at(1, 1), 0xFF);
}

TEST(IndexedSurface, LinesAndRectanglesAreCutToTheClip) {
  IndexedSurface surface(5, 4);
  surface.set_clip({1, 1, 4, 3});
  surface.hline(-10, 10, 1, 1);
  surface.hline(3, 3, 2, 9);   // empty
  surface.hline(0, 5, 3, 9);   // outside the clip's rows
  surface.vline(2, -10, 10, 2);
  surface.vline(0, 0, 4, 9);   // outside the clip's columns
  surface.fill(3, 0, 10, 10, 3);
  surface.fill(2, 2, 2, 3, 9);  // empty
  EXPECT_EQ(surface_pixels(surface), (std::vector<std::uint8_t>{
                                    0, 0, 0, 0, 0,  //
                                    0, 1, 2, 3, 0,  //
                                    0, 0, 2, 3, 0,  //
                                    0, 0, 0, 0, 0,  //
                                }));
  // fill_row trusts its caller and ignores the clip.
  surface.fill_row(0, 0, 5, 4);
  surface.fill_row(0, 3, 0, 4);
  EXPECT_EQ(surface.at(0, 0), 4);
  EXPECT_EQ(surface.at(4, 0), 4);
  EXPECT_EQ(surface.at(0, 3), 0);
}

TEST(IndexedSurface, RemapRewritesTheBytesBetweenRowsOfAView) {
  std::vector<std::uint8_t> bytes{1, 2, 3, 4, 5, 6, 7};  // 2 x 2, stride 3, one spare byte
  IndexedSurface view(2, 2, 3, bytes);
  std::array<std::uint8_t, 256> table{};
  for (int i = 0; i < 256; ++i) table[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 10);
  view.remap(table);
  EXPECT_EQ(bytes, (std::vector<std::uint8_t>{11, 12, 13, 14, 15, 16, 17}));
}

TEST(IndexedSurface, RowsRunToTheEndOrByCount) {
  IndexedSurface surface(3, 3);
  EXPECT_EQ(surface.row(1, 1, 2).size(), 2u);
  EXPECT_EQ(surface.row(1, 1, -1).size(), 5u);
  surface.row(0, 2, 3)[2] = 8;
  EXPECT_EQ(surface.at(2, 2), 8);
}

}  // namespace
}  // namespace pvr::renderer
