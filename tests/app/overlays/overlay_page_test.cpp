/// @file overlay_page_test.cpp The waiting overlays: shown once however
/// often asked, closed when hidden, and a page that doesn't load warned
/// once until it is hidden again.
#include <gtest/gtest.h>

#include "app/overlays/overlay_page.h"
#include "overlay_fixtures.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using app::OverlayPage;
using rmlui::PageMode;

using OverlayPageTest = OverlayTest;

TEST_F(OverlayPageTest, ShowingTwiceLoadsOnceAndHidingCloses) {
  copy_program_page(app::kPleaseWaitDocument, dir.path() / "please-wait.rml");
  OverlayPage page{"please-wait", dir.path() / "please-wait.rml", PageMode::modal};
  EXPECT_FALSE(page.shown());
  page.set_shown(kit.ui(), true);
  ASSERT_TRUE(page.shown());
  Rml::Element* shown = kit.element("please-wait");
  ASSERT_NE(shown, nullptr);
  EXPECT_TRUE(kit.ui().mode_open(PageMode::modal));
  // Gone from disk, it would fail to load again: the second show loads nothing.
  std::filesystem::remove(dir.path() / "please-wait.rml");
  LogCapture log;
  page.set_shown(kit.ui(), true);
  EXPECT_TRUE(page.shown());
  EXPECT_EQ(kit.element("please-wait"), shown);
  EXPECT_EQ(log.text(), "");
  page.set_shown(kit.ui(), false);
  EXPECT_FALSE(page.shown());
  EXPECT_EQ(kit.element("please-wait"), nullptr);
  EXPECT_FALSE(kit.ui().mode_open(PageMode::modal));
  page.set_shown(kit.ui(), false);
  EXPECT_EQ(log.text(), "");
}

TEST_F(OverlayPageTest, APageThatDoesntLoadWarnsOnceUntilHiddenAgain) {
  const auto path = dir.path() / "loading-spinner.rml";
  OverlayPage page{"loading-spinner", path, PageMode::overlay};
  // The toolkit's own line, then the one warning.
  const std::vector<std::string> lines{
      "error|RmlUi: the document " + path.string() + " doesn't open",
      "warning|the page loading-spinner doesn't show: RmlUi can't read the page " + path.string()};
  LogCapture log;
  for (int turn = 0; turn < 100; ++turn) page.set_shown(kit.ui(), true);
  EXPECT_EQ(log.lines(), lines);
  EXPECT_FALSE(page.shown());
  // The document arrives, but only a show after a hide tries again.
  copy_program_page(app::kLoadingSpinnerDocument, path);
  page.set_shown(kit.ui(), true);
  EXPECT_FALSE(page.shown());
  page.set_shown(kit.ui(), false);
  page.set_shown(kit.ui(), true);
  EXPECT_TRUE(page.shown());
  EXPECT_NE(kit.element("loading-spinner"), nullptr);
  EXPECT_TRUE(kit.ui().mode_open(PageMode::overlay));
  // Hidden, gone, shown again: warned again, once.
  page.set_shown(kit.ui(), false);
  std::filesystem::remove(path);
  log.clear();
  page.set_shown(kit.ui(), true);
  page.set_shown(kit.ui(), true);
  EXPECT_EQ(log.lines(), lines);
}

}  // namespace
}  // namespace pvr::test
