/// @file pad_hints_test.cpp Which inputs turn the gamepad hints on or off,
/// and the class "pad" on the open pages.
#include <gtest/gtest.h>

#include "app/overlays/pad_hints.h"
#include "rmlui/support/headless_ui.h"

namespace pvr::test {
namespace {

namespace in = controls::ui_input;

// Checks the decision and its effect separately. The first test maps single inputs to true, false
// or nullopt, the last meaning that the input leaves the hints alone. The second switches the
// hints on a live headless interface and reads the class back from each page's document.
TEST(PadHints, EachInputKindTurnsThemOnOffOrLeavesThem) {
  const std::pair<controls::UiInput, std::optional<bool>> cases[] = {
      {in::Pad{controls::PadKey::south, true}, true},
      {in::Pad{controls::PadKey::up, false}, true},
      {in::Key{controls::UiKey::enter, true}, false},
      {in::Key{controls::UiKey::escape, false}, false},
      {in::PointerButton{0, true, 10, 10}, false},
      {in::PointerButton{1, false, 10, 10}, false},
      {in::Wheel{0, -1}, false},
      {in::Text{"a"}, std::nullopt},
      {in::PointerMove{5, 5}, std::nullopt},
      {in::PointerLeft{}, std::nullopt},
  };
  // The variant's index identifies the failing case.
  for (const auto& [event, uses_pad] : cases) EXPECT_EQ(app::event_uses_pad(event), uses_pad) << event.index();
  EXPECT_EQ(app::pad_event_uses_pad({0, true}), true);
  // A release gives nullopt here, whereas the in::Pad release above gives true.
  EXPECT_EQ(app::pad_event_uses_pad({3, false}), std::nullopt);
}

TEST(PadHints, TheClassIsOnEveryOpenPageAndThoseOpenedLater) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  ASSERT_TRUE(kit.load("menu", "buttons.rml"));
  // Takes an element's id because the class is read from its owning document.
  const auto has_pad = [&](std::string_view page_element) {
    return kit.element(page_element)->GetOwnerDocument()->IsClassSet("pad");
  };
  app::show_pad_hints(kit.ui(), true);
  // Loaded after the switch, so this page must pick up the class on opening.
  ASSERT_TRUE(kit.load("toast", "overlay.rml", rmlui::PageMode::overlay));
  EXPECT_TRUE(has_pad("first"));
  EXPECT_TRUE(has_pad("toast"));
  app::show_pad_hints(kit.ui(), false);
  EXPECT_FALSE(has_pad("first"));
  EXPECT_FALSE(has_pad("toast"));
}

}  // namespace
}  // namespace pvr::test
