/// @file settings_general_test.cpp The General settings page at a small
/// window: a game folder's path too long for its row ends with its ellipsis
/// clear of the row's CHOOSE.
#include <gtest/gtest.h>

#include <string>

#include "pages/support/page_kit.h"
#include "pages/support/page_models.h"

namespace pvr::test {
namespace {

TEST(SettingsGeneral, ALongFoldersEllipsisKeepsClearOfChoose) {
  PageKit kit({853, 480});
  ASSERT_EQ(kit.error(), "");
  ASSERT_EQ(show_crowded_models(kit.ui()), "");
  const auto document = page_documents()[static_cast<std::size_t>(app::MenuPage::settings_general)];
  ASSERT_TRUE(kit.load(document).has_value());
  ASSERT_TRUE(kit.ui()
                  .set_model_value("settings", "game_folder",
                                   std::string("/home/player/a/rather/long/path/to/where/the/games/are/kept/Game"))
                  .has_value());
  kit.headless().frame();
  const auto path = kit.ui().element_border_box("menu", "game-folder-path");
  const auto choose = kit.ui().element_border_box("menu", "game-folder-choose");
  ASSERT_TRUE(path && choose);
  EXPECT_GE(choose->x - (path->x + path->width), 8) << path->x + path->width << " " << choose->x;
}

}  // namespace
}  // namespace pvr::test
