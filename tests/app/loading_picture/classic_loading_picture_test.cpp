/// @file classic_loading_picture_test.cpp The classic loading picture on the
/// CPU from the stand-in folder: black until the first progress, then the
/// disc above the centre; a new size and renderer; and the folders it
/// can't be read from.
#include "app/loading_picture/classic_loading_picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <variant>

#include "support/dir_writer.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::app {
namespace {

/// The stand-in folder, written once.
const std::filesystem::path& standin() {
  static const test::TempDir dir;
  static const bool written = (test::write_standin_folder(dir.path()), true);
  static_cast<void>(written);
  return dir.path();
}

const renderer::IndexedSurface& surface_of(const LoadingFrame& frame) {
  return *std::get<const renderer::IndexedSurface*>(frame.frame);
}

/// The rows that hold a pixel other than index 0.
std::pair<std::int32_t, std::int32_t> inked_rows(const renderer::IndexedSurface& s) {
  std::int32_t first = s.height();
  std::int32_t last = -1;
  for (std::int32_t y = 0; y < s.height(); ++y) {
    const auto row = s.pixels().subspan(static_cast<std::size_t>(y * s.stride()), static_cast<std::size_t>(s.width()));
    if (std::ranges::any_of(row, [](std::uint8_t p) { return p != 0; })) {
      first = std::min(first, y);
      last = y;
    }
  }
  return {first, last};
}

TEST(ClassicLoadingPicture, BlackUntilTheFirstProgressThenTheDiscAboveTheCentre) {
  auto picture = ClassicLoadingPicture::make(filesystem::GameFolder(standin()), 320, 240, true);
  ASSERT_TRUE(picture) << picture.error();
  const LoadingFrame black = (*picture)->draw();
  EXPECT_EQ(black.palette, &(*picture)->palette());
  EXPECT_EQ(surface_of(black).width(), 320);
  EXPECT_EQ(inked_rows(surface_of(black)).second, -1);

  (*picture)->set_progress(0x8000);
  EXPECT_TRUE((*picture)->progress_known());
  const auto [first, last] = inked_rows(surface_of((*picture)->draw()));
  ASSERT_GE(last, first);
  // The disc is centred 48 pixels above the middle row.
  EXPECT_LT(first, 120 - 48);
  EXPECT_GT(last, 120 - 48);
  EXPECT_LT(last, 120);

  // Past every step is the last frame, not past it.
  (*picture)->set_progress(0x7FFF'FFFF);
  EXPECT_EQ((*picture)->progress(), 0x10000u);
  EXPECT_GE(inked_rows(surface_of((*picture)->draw())).second, 0);
}

TEST(ClassicLoadingPicture, ANewSizeOrRendererRemakesTheRaster) {
  auto picture = ClassicLoadingPicture::make(filesystem::GameFolder(standin()), 64, 48, false);
  ASSERT_TRUE(picture) << picture.error();
  EXPECT_TRUE(std::holds_alternative<renderer::gpu::Frame>((*picture)->draw().frame));
  (*picture)->set_renderer(true);
  (*picture)->resize(1, 1);
  (*picture)->set_progress(0);
  const LoadingFrame tiny = (*picture)->draw();
  EXPECT_EQ(surface_of(tiny).width(), 1);
  EXPECT_EQ(surface_of(tiny).height(), 1);
  // A minimised window's size still draws a pixel.
  (*picture)->resize(0, 0);
  EXPECT_EQ(surface_of((*picture)->draw()).width(), 1);
}

TEST(ClassicLoadingPicture, SaysWhichArchiveItCantReadTheDiscFrom) {
  const test::TempDir empty;
  EXPECT_EQ(ClassicLoadingPicture::make(filesystem::GameFolder(empty.path()), 64, 48, true).error(),
            "DATA\\Gfx\\Gfx0.dir doesn't open");
  const test::TempDir no_disc;
  no_disc.write("DATA/Gfx/Gfx0.dir", test::write_dir_archive({{"other.spr", utils::make_bytes({1, 2, 3})}}));
  EXPECT_EQ(ClassicLoadingPicture::make(filesystem::GameFolder(no_disc.path()), 64, 48, true).error(),
            "cdrom.spr in DATA\\Gfx\\Gfx0.dir doesn't read");
}

}  // namespace
}  // namespace pvr::app
