/// @file lobby_picture_test.cpp The lobby page between two rounds, its
/// fields made by the lobby model from a round-break view over the stand-in
/// models of the rest, drawn headless by the CPU render interface at 1280 x
/// 720, matches its picture (shrunk to 320 x 180, compared exactly;
/// PVR_UPDATE_GOLDEN=1 writes it anew, as for the other pages' pictures).
/// The host with Alice is the lobby's picture among the other pages'.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/lobby_page/lobby_page.h"
#include "app/lobby_page/lobby_views.h"
#include "pages/support/page_kit.h"
#include "rml/support/cpu_render.h"

namespace pvr::test {
namespace {

TEST(LobbyPicture, RoundBreak_1x) {
  PageKit kit({1280, 720}, Drawing::cpu);
  ASSERT_EQ(kit.error(), "") << "the fonts are missing (run scripts/setup.sh)";
  rmlui::ModelContents shown;
  app::show_lobby_page(kit.ui(), round_break_scene().view(), shown);
  const auto document = page_documents()[static_cast<std::size_t>(app::MenuPage::lobby)];
  ASSERT_TRUE(kit.load(document).has_value());
  kit.headless().cpu()->clear({22, 34, 66, 255});
  kit.headless().frame();
  const RgbaPicture frame = kit.headless().cpu()->frame();
  const RgbaPicture actual = shrink_picture(frame, 320, 180);
  const auto golden = base_folder() / "tests" / "pages" / "goldens" / "lobby-round-break-1x.png";
  if (std::getenv("PVR_UPDATE_GOLDEN") != nullptr) {
    ASSERT_TRUE(write_png(golden.string(), actual));
    return;
  }
  const auto expected = read_png(golden);
  ASSERT_TRUE(expected.has_value()) << "no picture " << golden;
  if (expected->pixels != actual.pixels) {
    write_png("lobby-round-break-1x.png", frame);
    FAIL() << "the lobby between rounds differs from " << golden << "; the page drawn is "
           << std::filesystem::absolute("lobby-round-break-1x.png");
  }
}

}  // namespace
}  // namespace pvr::test
