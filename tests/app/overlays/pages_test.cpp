/// @file pages_test.cpp The program's four overlay documents load with
/// their models without a fault, and none of them takes the focus.
#include <gtest/gtest.h>

#include "app/overlays/match_mark.h"
#include "app/overlays/overlay_page.h"
#include "app/overlays/toast.h"
#include "overlay_fixtures.h"
#include "support/log_capture.h"

namespace pvr::test {
namespace {

using OverlayDocuments = OverlayTest;

TEST_F(OverlayDocuments, LoadWithoutAFaultAndDraw) {
  const std::pair<std::string_view, std::string_view> pages[] = {
      {app::kToastPage, app::kToastDocument},
      {app::kMatchMarkPage, app::kMatchMarkDocument},
      {app::kPleaseWaitPage, app::kPleaseWaitDocument},
      {app::kLoadingSpinnerPage, app::kLoadingSpinnerDocument},
  };
  ASSERT_TRUE(kit.load("menu", "buttons.rml"));
  const std::string focused = kit.ui().focused_id("menu");
  LogCapture log;
  for (const auto& [name, file] : pages) {
    ASSERT_TRUE(kit.ui().load_page(name, program_page(file), rmlui::PageMode::overlay)) << file;
    kit.frame();
    EXPECT_NE(kit.element(name), nullptr) << file << " has no element of the page's name";
  }
  EXPECT_EQ(log.text(), "");
  EXPECT_EQ(kit.ui().focused_id("menu"), focused);
}

}  // namespace
}  // namespace pvr::test
