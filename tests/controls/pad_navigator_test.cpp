/*
 * Checks how a PadNavigator turns gamepad buttons, sticks, triggers and removals into presses and
 * releases of navigation keys. One key can have several holders, so a press comes out with the
 * first of them and a release with the last. The navigator keeps that state between events, which
 * is why most tests feed one navigator a sequence whose order matters. Held directions also
 * repeat, driven by the times passed to repeat rather than by a clock of its own.
 */
#include "controls/pad_navigator.h"

#include <optional>
#include <vector>

#include <gtest/gtest.h>

namespace pvr::controls {
namespace {

namespace ev = sdl::events;
using Inputs = std::vector<UiInput>;

UiInput pad(PadKey key, bool down) { return ui_input::Pad{key, down}; }
ev::GamepadButton button(std::uint8_t slot, std::uint32_t number, bool down) { return {slot, number, down}; }
ev::GamepadAxis axis(std::uint8_t slot, std::uint32_t number, std::int16_t value) { return {slot, number, value}; }

TEST(PadNavigator, ButtonsOfThePadKeysAndNoOthers) {
  struct Case {
    std::uint32_t button;
    std::optional<PadKey> key;
  };
  const Case cases[] = {
      {0, PadKey::south},          {1, PadKey::east},          {2, PadKey::west},  {3, PadKey::north},
      {4, std::nullopt},           {5, std::nullopt},          {6, PadKey::start}, {7, std::nullopt},
      {8, std::nullopt},           {9, PadKey::left_shoulder}, {10, PadKey::right_shoulder},
      {11, PadKey::up},            {12, PadKey::down},         {13, PadKey::left}, {14, PadKey::right},
      {15, std::nullopt},          {25, std::nullopt},
  };
  for (const auto& c : cases) {
    // A fresh navigator for each row, so a key held from an earlier row cannot swallow a press.
    PadNavigator navigator;
    const Inputs expected = c.key ? Inputs{pad(*c.key, true)} : Inputs{};
    EXPECT_EQ(navigator.on_pad_button(button(3, c.button, true)), expected) << c.button;
  }
  PadNavigator navigator;
  // Button 0 would be south, so it is the slot that is refused. Slot 7 is accepted in the next
  // test, which makes it the last one in use.
  EXPECT_TRUE(navigator.on_pad_button(button(8, 0, true)).empty());
}

TEST(PadNavigator, AKeyHeldByButtonAndStickPressesAndReleasesOnce) {
  PadNavigator navigator;
  EXPECT_EQ(navigator.on_pad_button(button(0, 11, true)), (Inputs{pad(PadKey::up, true)}));
  // The stick joins the button as a second holder of up, so neither this push nor the button's
  // release is reported. Centring the stick removes the last holder.
  EXPECT_TRUE(navigator.on_pad_axis(axis(0, 1, -32768)).empty());
  EXPECT_TRUE(navigator.on_pad_button(button(0, 11, false)).empty());
  EXPECT_EQ(navigator.on_pad_axis(axis(0, 1, 0)), (Inputs{pad(PadKey::up, false)}));
  // Two gamepads on one button.
  EXPECT_EQ(navigator.on_pad_button(button(1, 0, true)), (Inputs{pad(PadKey::south, true)}));
  EXPECT_TRUE(navigator.on_pad_button(button(7, 0, true)).empty());
  EXPECT_TRUE(navigator.on_pad_button(button(1, 0, false)).empty());
  EXPECT_EQ(navigator.on_pad_button(button(7, 0, false)), (Inputs{pad(PadKey::south, false)}));
}

TEST(PadNavigator, SticksAndTriggersPastTheirThreshold) {
  struct Step {
    ev::GamepadAxis axis;
    Inputs inputs;
  };
  // The rows run on one navigator, each from the position the last one left. The threshold is
  // inclusive: 0x3fff does nothing and 0x4000 presses. A stick thrown across the centre releases
  // the old direction before pressing the new one. The value -32768 has no positive counterpart in
  // 16 bits, so it tests the far end of the range.
  const std::vector<Step> steps = {
      {axis(0, 0, 0x3fff), {}},
      {axis(0, 0, 0x4000), {pad(PadKey::right, true)}},
      {axis(0, 0, -32768), {pad(PadKey::right, false), pad(PadKey::left, true)}},
      {axis(0, 0, -0x3fff), {pad(PadKey::left, false)}},
      {axis(0, 1, 0x4000), {pad(PadKey::down, true)}},
      {axis(0, 1, -0x4000), {pad(PadKey::down, false), pad(PadKey::up, true)}},
      {axis(0, 1, 0), {pad(PadKey::up, false)}},
      {axis(0, 2, -0x4000), {pad(PadKey::right_stick_left, true)}},
      {axis(0, 2, 32767), {pad(PadKey::right_stick_left, false), pad(PadKey::right_stick_right, true)}},
      {axis(0, 3, 32767), {}},  // the right stick's vertical axis
      {axis(0, 4, 0x3fff), {}},
      {axis(0, 4, 0x4000), {pad(PadKey::left_trigger, true)}},
      {axis(0, 5, 32767), {pad(PadKey::right_trigger, true)}},
      {axis(0, 5, 100), {pad(PadKey::right_trigger, false)}},
      {axis(0, 6, 32767), {}},
      {axis(8, 0, 32767), {}},
  };
  PadNavigator navigator;
  for (const auto& step : steps) {
    EXPECT_EQ(navigator.on_pad_axis(step.axis), step.inputs) << step.axis.axis << " " << step.axis.value;
  }
}

TEST(PadNavigator, ARemovedGamepadLetsGoOfWhatOnlyItHeld) {
  PadNavigator navigator;
  navigator.on_pad_button(button(0, 1, true));   // east, gamepad 0
  navigator.on_pad_button(button(2, 1, true));   // east, gamepad 2 too
  navigator.on_pad_button(button(2, 0, true));   // south
  navigator.on_pad_axis(axis(2, 4, 32767));      // left trigger
  navigator.on_pad_button(button(2, 3, true));
  navigator.on_pad_button(button(2, 3, false));  // north, let go before
  EXPECT_TRUE(navigator.on_pad_presence({2, true}).empty());
  EXPECT_TRUE(navigator.on_pad_presence({8, false}).empty());
  // East is missing because gamepad 0 still holds it, and north because it was already released. A
  // second removal finds nothing left to let go.
  EXPECT_EQ(navigator.on_pad_presence({2, false}),
            (Inputs{pad(PadKey::south, false), pad(PadKey::left_trigger, false)}));
  EXPECT_TRUE(navigator.on_pad_presence({2, false}).empty());
  EXPECT_EQ(navigator.on_pad_button(button(0, 1, false)), (Inputs{pad(PadKey::east, false)}));
}

TEST(PadNavigator, AHeldDirectionRepeatsOnTheClock) {
  PadNavigator navigator;
  EXPECT_FALSE(navigator.repeat(0).has_value());
  navigator.on_pad_button(button(0, 14, true));  // right
  const std::optional<UiInput> none;
  const std::optional<UiInput> right = pad(PadKey::right, true);
  const std::optional<UiInput> down = pad(PadKey::down, true);
  // The wait starts at the first call that sees the key held, not at the press: 1000 + 400 gives
  // the first repeat at 1400, and later ones follow 100 apart.
  EXPECT_EQ(navigator.repeat(1000), none);  // the first turn that sees it held
  EXPECT_EQ(navigator.repeat(1399), none);
  EXPECT_EQ(navigator.repeat(1400), right);
  EXPECT_EQ(navigator.repeat(1450), none);
  EXPECT_EQ(navigator.repeat(1500), right);
  // The repeat due at 1600 comes at 1650 and is given once. The next is counted from there, at
  // 1750, so a delay causes no burst.
  EXPECT_EQ(navigator.repeat(1650), right);  // a late turn: the next from then
  EXPECT_EQ(navigator.repeat(1700), none);
  EXPECT_EQ(navigator.repeat(1750), right);

  // The newest direction repeats; letting go of the older one keeps it.
  navigator.on_pad_axis(axis(1, 1, 32767));
  // A new direction starts its own full wait: first seen at 1800, it repeats at 2200. The schedule
  // of right is dropped although right is still held.
  EXPECT_EQ(navigator.repeat(1800), none);
  EXPECT_EQ(navigator.repeat(2199), none);
  EXPECT_EQ(navigator.repeat(2200), down);
  navigator.on_pad_button(button(0, 14, false));
  EXPECT_EQ(navigator.repeat(2300), down);
  // A button that is no direction leaves the repeat alone.
  navigator.on_pad_button(button(0, 0, true));
  EXPECT_EQ(navigator.repeat(2400), down);

  // Ends the repeat but not the hold, so the release below is still reported.
  navigator.stop_repeat();
  EXPECT_EQ(navigator.repeat(2500), none);
  EXPECT_EQ(navigator.repeat(5000), none);
  // Still held, but the repeat needs a new press; the release ends nothing.
  EXPECT_EQ(navigator.on_pad_axis(axis(1, 1, 0)), (Inputs{pad(PadKey::down, false)}));
  navigator.on_pad_button(button(0, 12, true));
  // A new press brings the full wait back, 6000 + 400 = 6400. The release then cancels the repeat
  // that would be due at 6500.
  EXPECT_EQ(navigator.repeat(6000), none);
  EXPECT_EQ(navigator.repeat(6400), down);
  navigator.on_pad_button(button(0, 12, false));
  EXPECT_EQ(navigator.repeat(6500), none);
}

}  // namespace
}  // namespace pvr::controls
