/// @file window_rules_test.cpp The screen and window rules that need no
/// display: unique names, the chosen display and fitting a window.
#include <gtest/gtest.h>

#include "sdl/window.h"

namespace {

using namespace pvr::sdl;

TEST(ScreenNames, MadeUnique) {
  const struct {
    std::vector<std::string> names;
    std::vector<std::string> expected;
  } cases[] = {
      {{"DELL U2415", "DELL U2415"}, {"DELL U2415", "DELL U2415 (2)"}},
      {{"A", "A", "A"}, {"A", "A (2)", "A (3)"}},
      {{"", "B"}, {"Screen 1", "B"}},
      {{"B", ""}, {"B", "Screen 2"}},
      {{"", ""}, {"Screen 1", "Screen 2"}},
      // A made name may meet a real one; the next free number is taken.
      {{"A (2)", "A", "A"}, {"A (2)", "A", "A (3)"}},
      {{"Screen 2", ""}, {"Screen 2", "Screen 2 (2)"}},
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(unique_screen_names(c.names), c.expected);
}

TEST(ChosenDisplay, IdFirstThenNameElseNone) {
  const Screens screens{{11, 12, 13}, {"Left", "Middle", "Right"}, {"\\\\?\\A", "", "\\\\?\\C"}};
  const struct {
    ScreenChoice choice;
    std::uint32_t display;
  } cases[] = {
      {{"Left", "\\\\?\\C"}, 13},  // the id wins over the name
      {{"Middle", "\\\\?\\gone"}, 12},  // an id no longer there: by name
      {{"Right", ""}, 13},
      {{"", "\\\\?\\A"}, 11},
      {{"Nowhere", "\\\\?\\gone"}, 0},
      {{"", ""}, 0},  // empty texts never match (Middle's id is empty)
      {{"left", ""}, 0},  // names compare exactly
  };
  for (const auto& c : cases) {
    EXPECT_EQ(chosen_display(screens, c.choice), c.display) << c.choice.name << "|" << c.choice.id;
  }
  EXPECT_EQ(chosen_display(Screens{}, ScreenChoice{"Left", "x"}), 0u);
}

TEST(FitWindow, ShrinksIntoTheUsableAreaOrCentres) {
  const struct {
    const char* what;
    Rect usable;
    PixelSize window;
    Borders borders;
    Rect expected;
  } cases[] = {
      {"too large: shrinks inside the borders", {100, 50, 1024, 700}, {1280, 720}, {30, 8, 8, 8},
       {108, 80, 1008, 662}},
      {"fits: keeps its size, centred", {0, 0, 1920, 1080}, {1280, 720}, {30, 8, 8, 8}, {320, 191, 1280, 720}},
      {"no borders", {-1920, 0, 1920, 1040}, {800, 600}, {}, {-1360, 220, 800, 600}},
      {"too wide only", {0, 0, 1000, 1000}, {1200, 500}, {}, {0, 250, 1000, 500}},
      {"borders wider than the area", {10, 20, 10, 10}, {640, 480}, {20, 20, 20, 20}, {30, 40, 1, 1}},
  };
  for (const auto& c : cases) EXPECT_EQ(fit_window_rect(c.usable, c.window, c.borders), c.expected) << c.what;
}

}  // namespace
