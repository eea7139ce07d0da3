/// @file board_menu_test.cpp The board menu's items, pointer, slider and
/// redrawing.
#include "renderer/match_view/hud/board_menu.h"

#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace pvr::renderer::match_view {
namespace {

// Checks the board menu by adding items through a driver of fixed glyph widths, then moving the
// pointer by relative steps and clicking. Adding an item fixes its box from the text's width, and
// pointer, click and drawing calls then work from those boxes. Drawing compares with what was last
// drawn, so a test's draw calls depend on the ones before them. The boxes expected here follow
// from glyphs that advance 6 pixels, spaces of 3 and font 15's line height of 12.
constexpr std::int32_t kMenuBack = 8, kMenuLit = 1, kSliderColour = 7;

TEST(BoardMenu, HoldsSixteenItemsAndNoneWithoutThePlainFont) {
  FixedFontDriver driver;
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  for (std::int32_t i = 0; i < 16; ++i) EXPECT_TRUE(menu.add_item(driver, 10, i, "x", i * 13, false, {}));
  EXPECT_FALSE(menu.add_item(driver, 10, 16, "x", 0, false, {}));
  EXPECT_EQ(menu.items().size(), 16u);
  // The reset empties the list, so the refusal further down cannot come from the limit of sixteen.
  menu.reset(340, 256, false);
  EXPECT_TRUE(menu.items().empty());
  // Items carry 16 as their font and 15 as their highlight font, yet taking away 15 alone is
  // enough for an item to be refused.
  driver.present.reset(15);
  EXPECT_FALSE(menu.add_item(driver, 10, 0, "x", 0, false, {}));
}

TEST(BoardMenu, ItemsArePlacedByTheirWidthInThePlainFont) {
  FixedFontDriver driver;
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  // "ab c": three glyphs of 6 and a space of 3: 21 wide.
  ASSERT_TRUE(menu.add_item(driver, 100, 7, std::string_view("ab c\0zz", 7), 10, true, {}));
  ASSERT_TRUE(menu.add_item(driver, 6, 4, "Vol", 50, false, {kSliderColour, true}));
  const MenuItem& plain = menu.items()[0];
  // The view passed in is 7 bytes long with a null after the fourth, and the item's text ends at
  // that null.
  EXPECT_EQ(plain.text, "ab c");
  // The text is centred on x = 100, and half of 21 truncates to 10, so it starts at 90.
  EXPECT_EQ(plain.text_x, 100 - 10);
  EXPECT_EQ(plain.text_y, 10);
  // The box starts 3 pixels left of the text and ends 1 past its advance: 87 to 112. Its height
  // comes from font 15's 12 pixels, although the item's own font 16 is 10 high.
  EXPECT_EQ((std::array{plain.x1, plain.y1, plain.x2, plain.y2}), (std::array{87, 10, 90 + 21 + 1, 10 + 12 + 1}));
  const MenuItem& slider = menu.items()[1];
  EXPECT_TRUE(slider.slider);
  // An item that is not centred starts at its x, so "Vol" covers 6 to 24 and the slider's box
  // begins at 25. It runs to 335, 5 short of the board's width of 340.
  EXPECT_EQ((std::array{slider.x1, slider.y1, slider.x2, slider.y2}), (std::array{6 + 18 + 1, 51, 335, 62}));
  EXPECT_EQ(plain.font, 16);
  EXPECT_EQ(plain.highlight_font, 15);
}

TEST(BoardMenu, TheSliderClampsItsValueAndHoldsThePointerWhileDragged) {
  FixedFontDriver driver;
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  ASSERT_TRUE(menu.add_item(driver, 170, 0, "first", 10, true, {}));
  ASSERT_TRUE(menu.add_item(driver, 6, 4, "Vol", 50, false, {kSliderColour, true}));
  std::int32_t value = 0x8000;
  // Moves are relative and the pointer starts in the centre at (170, 128), so this lands on (26,
  // 55).
  menu.move_pointer(26 - 170, 55 - 128);  // just inside the slider's left end
  MenuClick click = menu.click(value);
  EXPECT_EQ(click.kind, MenuClick::Kind::slider);
  EXPECT_EQ(click.id, 4);
  // The bar starts at x1 + 3 = 28. The pointer at 26 lies 2 pixels before it, and the negative
  // result is clamped to 0.
  EXPECT_EQ(value, 0);
  // held() gives the item's index, not its id 4. Being second in the list keeps the slider apart
  // from the 0 that held() gives when nothing is dragged.
  EXPECT_EQ(menu.held(), 1);
  menu.move_pointer(1000, -1000);  // far off the slider, to the top right corner
  // The pointer is clamped to (340, 0), outside the slider's box, but a held item answers for any
  // place until release.
  EXPECT_EQ(menu.item_at(menu.pointer_x(), menu.pointer_y()), 1);
  click = menu.click(value);
  EXPECT_EQ(click.kind, MenuClick::Kind::slider);
  // (340 - 25 - 3) * 65536 / 305 exceeds 0x10000, so the value stops at full.
  EXPECT_EQ(value, 0x10000);
  menu.move_pointer(180 - 340, 0);
  click = menu.click(value);
  // The bar is 340 - 25 - 10 = 305 pixels long, so x = 180 gives 152 * 65536 / 305 = 32660,
  // truncated.
  EXPECT_EQ(value, (180 - 25 - 3) * 65536 / 305);
  menu.release();
  // The pointer is still at (180, 0), above both boxes, so once the hold ends the click finds no
  // item.
  EXPECT_EQ(menu.click(value).kind, MenuClick::Kind::none);
}

TEST(BoardMenu, ThePointerStaysOnTheBoard) {
  FixedFontDriver driver;
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  EXPECT_EQ(menu.pointer_x(), 170);
  EXPECT_EQ(menu.pointer_y(), 128);
  EXPECT_FALSE(menu.pointer_active());
  menu.move_pointer(-1000, 5000);
  EXPECT_EQ(menu.pointer_x(), 0);
  // The bounds are inclusive: the pointer may stand at 256 itself, one past the last pixel row.
  EXPECT_EQ(menu.pointer_y(), 256);
  EXPECT_TRUE(menu.pointer_active());
  // Shrinking the bounds pulls the pointer in at once, without waiting for the next move.
  menu.set_bounds(100, 50);
  EXPECT_EQ(menu.pointer_y(), 50);
  menu.move_pointer(500, 0);
  EXPECT_EQ(menu.pointer_x(), 100);
  // With false the pointer keeps its place, clamped to the new size, and becomes inactive; with
  // true it returns to the centre.
  menu.reset(40, 30, false);
  EXPECT_EQ(menu.pointer_x(), 40);
  EXPECT_EQ(menu.pointer_y(), 30);
  EXPECT_FALSE(menu.pointer_active());
  menu.reset(40, 30, true);
  EXPECT_EQ(menu.pointer_x(), 20);
}

TEST(BoardMenu, TheFirstOfOverlappingItemsTakesThePointer) {
  FixedFontDriver driver;
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  ASSERT_TRUE(menu.add_item(driver, 170, 5, "one", 100, true, {}));
  ASSERT_TRUE(menu.add_item(driver, 170, 6, "two", 105, true, {}));
  // The boxes cover y 100 to 113 and 105 to 118. Row 108 is in both and goes to the lower index,
  // while row 116 is in the second alone.
  EXPECT_EQ(menu.item_at(170, 108), 0);
  EXPECT_EQ(menu.item_at(170, 116), 1);
  EXPECT_EQ(menu.item_at(0, 0), -1);
  // No item of id 0: the pointer stays where it is.
  menu.point_at_first();
  EXPECT_FALSE(menu.pointer_active());
  EXPECT_EQ(menu.pointer_x(), 170);
  menu.reset(340, 256, false);
  ASSERT_TRUE(menu.add_item(driver, 50, 0, "yes", 20, true, {}));
  menu.point_at_first();
  EXPECT_TRUE(menu.pointer_active());
  const MenuItem& yes = menu.items()[0];
  // "yes" is 18 wide and centred on 50, so its box is 38 to 60 and the pointer lands on x = 49.
  EXPECT_EQ(menu.pointer_x(), (yes.x1 + yes.x2) / 2);
  EXPECT_EQ(menu.pointer_y(), (yes.y1 + yes.y2) / 2);
}

TEST(BoardMenu, OnlyItemsWhoseHighlightChangedAreDrawnAgain) {
  FixedFontDriver driver;
  IndexedSurface picture(340, 256);
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  ASSERT_TRUE(menu.add_item(driver, 170, 1, "one", 10, true, {}));
  ASSERT_TRUE(menu.add_item(driver, 170, 2, "two", 30, true, {}));
  menu.draw_items(picture, driver, 0);
  // The driver records a draw only when the target has a width, so measuring the items as they
  // were added leaves no entry here.
  EXPECT_EQ(driver.draws.size(), 2u);
  EXPECT_EQ(driver.draws[0].font, 16u);
  menu.draw_items(picture, driver, 0);
  EXPECT_EQ(driver.draws.size(), 2u);
  menu.move_pointer(0, 35 - 128);  // onto "two"
  menu.draw_items(picture, driver, 0);
  // "one" was unlit before and after the move, so the single new draw is for "two".
  ASSERT_EQ(driver.draws.size(), 3u);
  EXPECT_EQ(driver.draws[2].font, 15u);
  EXPECT_EQ(driver.draws[2].text, "two");
  const MenuItem& two = menu.items()[1];
  // The corners lie outside the glyphs and therefore show the box's fill. Both are painted, so x2
  // and y2 belong to the box.
  EXPECT_EQ(picture.at(two.x1, two.y1), kMenuLit);
  EXPECT_EQ(picture.at(two.x2, two.y2), kMenuLit);
  menu.move_pointer(0, -100);  // off every item: the old highlight is erased
  menu.draw_items(picture, driver, 0);
  EXPECT_EQ(driver.draws.size(), 4u);
  EXPECT_EQ(picture.at(two.x1, two.y1), kMenuBack);
}

TEST(BoardMenu, AMovedSliderRedrawsItsBar) {
  FixedFontDriver driver;
  IndexedSurface picture(340, 256);
  BoardMenu menu(340, 256, kMenuBack, kMenuLit);
  ASSERT_TRUE(menu.add_item(driver, 170, 0, "first", 10, true, {}));
  ASSERT_TRUE(menu.add_item(driver, 6, 4, "Vol", 50, false, {kSliderColour, true}));
  menu.draw_items(picture, driver, 0x10000);
  const MenuItem& s = menu.items()[1];
  // The bar runs (340 - x1 - 10) pixels at full volume from x1 + 3.
  const std::int32_t full = 340 - s.x1 - 10;
  // At full volume the bar covers x 28 to 332, and these two checks take its first and last pixel.
  EXPECT_EQ(picture.at(s.x1 + 3, s.y1 + 3), kSliderColour);
  EXPECT_EQ(picture.at(s.x1 + 3 + full - 1, s.y1 + 3), kSliderColour);
  std::int32_t value = 0;
  // This puts the pointer exactly on the bar's first pixel, which gives 0 without any clamping.
  menu.move_pointer(s.x1 + 3 - 170, s.y1 + 2 - 128);
  ASSERT_EQ(menu.click(value).kind, MenuClick::Kind::slider);
  EXPECT_EQ(value, 0);
  menu.draw_items(picture, driver, value);
  // An empty bar leaves the board's colour in its first pixel. It is not the lit colour, even with
  // the pointer on the slider.
  EXPECT_EQ(picture.at(s.x1 + 3, s.y1 + 3), kMenuBack);
}

}  // namespace
}  // namespace pvr::renderer::match_view
