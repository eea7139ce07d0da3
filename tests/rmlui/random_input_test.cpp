/// @file random_input_test.cpp Ten thousand random input events on a page
/// leave the interface layer working.
#include <gtest/gtest.h>

#include <limits>
#include <random>

#include "rmlui/support/headless_ui.h"

namespace pvr::test {
namespace {

namespace in = controls::ui_input;

// Drives one page with a fixed-seed stream of key, pad, text, pointer and wheel events, then shows
// that it still takes a focus, a key press and a box query. The events go straight to the UI, so
// several can gather between updates, unlike the HeadlessUi helpers, which update after each one.
// The loop checks nothing itself: trouble there shows as a crash or as a page that fails the
// checks at the end.
TEST(UiRandomInput, TenThousandRandomEventsLeaveItWorking) {
  HeadlessUi kit;
  ASSERT_TRUE(kit.started()) << kit.start_error();
  ASSERT_TRUE(kit.ui().add_model("replays", {{"lit", std::string()}}));
  ASSERT_TRUE(kit.load("b", "buttons.rml"));
  std::mt19937 random(20261217);
  const auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(random); };
  const auto coordinate = [&]() -> float {
    // Four draws in ten are huge, infinite or not a number, one is a far-off whole number, and
    // five fall between -20 and 1300.
    switch (pick(0, 9)) {
      case 0: return 1e30f;
      case 1: return -1e30f;
      case 2: return std::numeric_limits<float>::quiet_NaN();
      case 3: return std::numeric_limits<float>::infinity();
      case 4: return static_cast<float>(pick(-100000, 100000));
      default: return static_cast<float>(pick(-20, 1300));
    }
  };
  const auto flag = [&] { return pick(0, 1) == 1; };
  for (int i = 0; i < 10000; ++i) {
    controls::UiInput event;
    switch (pick(0, 6)) {
      case 0: {
        // Presses and releases come unpaired. The braces evaluate their draws left to right, so
        // the order of the random numbers stays fixed.
        in::Key key{static_cast<controls::UiKey>(pick(0, 30)), flag(), pick(0, 4) == 0, flag(), pick(0, 3) == 0, pick(0, 5) == 0};
        event = key;
        break;
      }
      case 1: event = in::Pad{static_cast<controls::PadKey>(pick(0, 20)), flag()}; break;
      case 2: {
        std::string text(static_cast<std::size_t>(pick(0, 6)), '\0');
        for (char& c : text) c = static_cast<char>(pick(0, 255));  // often not UTF-8
        event = in::Text{text};
        break;
      }
      case 3: event = in::PointerMove{coordinate(), coordinate(), flag(), flag(), flag()}; break;
      case 4: event = in::PointerButton{static_cast<std::uint8_t>(pick(0, 7)), flag(), coordinate(), coordinate()}; break;
      case 5: event = in::Wheel{pick(0, 3) == 0 ? 1e30f : coordinate(), pick(0, 3) == 0 ? -1e30f : coordinate()}; break;
      default: event = in::PointerLeft{}; break;
    }
    kit.ui().input(event);
    if (i % 7 == 0) kit.ui().update();
    if (i % 500 == 0) kit.frame();
  }
  kit.frame();
  // Drops what the random events queued, so the comparison below sees only the final press.
  kit.ui().take_actions();
  kit.ui().take_sounds();
  // Still a working page.
  ASSERT_TRUE(kit.ui().focus("b", "first"));
  kit.press(controls::UiKey::enter);
  EXPECT_EQ(kit.ui().take_actions(), std::vector<std::string>{"tab:first"});
  EXPECT_TRUE(kit.ui().takes_input());
  EXPECT_TRUE(kit.ui().element_box("b", "first").has_value());
}

}  // namespace
}  // namespace pvr::test
