/// @file match_text_pictures_test.cpp The store of the match's text
/// pictures: its numbering, the labels' shared holders, pop-ups, the image
/// lookup and the failures of its creation.
#include "renderer/match_view/text/match_text_pictures.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <vector>

#include "text_fixture.h"

namespace pvr::renderer::match_view {
namespace {

using text_test::FontSlots;

// At 0x10000 a draw gives the plain picture; lower values such as 0x8000 give its dissolve copy,
// which has the next number.
const TextStyle kStyle{"ab", 0, 0, 0, 0x10000};

// The order of the members matters: the driver is made from fonts, and both must exist before the
// constructor's body creates the store. The store goes on using the fonts afterwards, so removing
// one later can make a draw fail.
struct StoreFixture {
  explicit StoreFixture(std::int32_t width = 640) {
    auto made = MatchTextPictures::create(driver, width, false);
    // A constructor can't use ASSERT, and the tests dereference store unchecked, so a failure has
    // to throw.
    if (!made) throw std::runtime_error("the store isn't made");
    store = std::move(*made);
  }
  FontSlots fonts;
  FontTextDriver driver = fonts.driver();
  std::unique_ptr<MatchTextPictures> store;
};

// Copies the bytes, because the store redraws a picture in place and a kept view could change with
// it. An id without a picture gives an empty vector.
std::vector<std::uint8_t> image_bytes(const MatchTextPictures& store, std::int32_t id) {
  const auto view = store.image(id);
  if (!view) return {};
  return {view->bytes.begin(), view->bytes.end()};
}

// A text picture and its dissolve copy have neighbouring numbers, and a blank picture has a single
// one. Each team takes three, starting from 22: team 2 has text 25, copy 26 and blank picture 27,
// and team 6 ends at 39. A copy's number is reserved from the start, although its picture is not
// made until it is needed.
TEST(MatchTextPictures, AFreshStoreNumbersItsPicturesOneTo42WithoutCopiesYet) {
  const StoreFixture f;
  const std::set<std::int32_t> copies{2, 4, 6, 8, 10, 12, 14, 16, 19, 21, 23, 26, 29, 32, 35, 38, 41};
  for (std::int32_t id = 0; id <= 43; ++id) {
    const bool expected = id >= 1 && id <= 42 && !copies.contains(id);
    EXPECT_EQ(f.store->image(id).has_value(), expected) << id;
  }
  struct Size {
    std::int32_t id, width, height;
  };
  // Standard lines are 8 high and 7 at their widest, the large numbers 12
  // and 6, the digital ones 10 and 5.
  const Size sizes[] = {{1, 84, 9},  {3, 25, 13},  {11, 32, 11},  {17, 56, 42}, {18, 640, 17}, {20, 47, 11},
                        {22, 119, 9}, {24, 128, 9}, {39, 128, 9}, {40, 140, 9}, {42, 226, 30}};
  // A text picture's width is its characters times the widest glyph plus 7, and its height is its
  // lines times the line height plus 1. Picture 22 holds 16 characters: 16 * 7 + 7 = 119 by 8 + 1
  // = 9. Picture 18 spans the screen with two lines, 2 * 8 + 1 = 17.
  for (const Size& s : sizes) {
    const auto view = f.store->image(s.id);
    ASSERT_TRUE(view.has_value()) << s.id;
    EXPECT_EQ(view->width, s.width) << s.id;
    EXPECT_EQ(view->height, s.height) << s.id;
  }
  EXPECT_EQ(f.store->turn_timer().sheet_id(), 17);
  EXPECT_EQ(f.store->team_panel().team_picture_id(1), 24);
  EXPECT_EQ(f.store->team_panel().team_picture_id(6), 39);
  EXPECT_EQ(f.store->teams().status_picture_id(), 42);
  EXPECT_EQ(f.store->team_panel().draw(2, kStyle)->image_id, 25);
  EXPECT_EQ(f.store->teams().draw(kStyle)->image_id, 40);
  EXPECT_EQ(f.store->board().draw(1, {"12", 0, 0, 0, 0x10000})->image_id, 20);
}

TEST(MatchTextPictures, BlankPicturesAreDrawnIntoInPlace) {
  const StoreFixture f;
  f.store->turn_timer().glyph_sheet().put(3, 2, 77);
  f.store->team_panel().team_picture(6).put(0, 0, 78);
  EXPECT_EQ(f.store->image(17)->bytes[2 * 56 + 3], 77);
  EXPECT_EQ(f.store->image(39)->bytes[0], 78);
  EXPECT_FALSE(f.store->team_panel().extra_picture(0).has_value());
  EXPECT_FALSE(f.store->team_panel().extra_picture(1).has_value());
}

TEST(MatchTextPictures, DissolveCopiesAreFoundOnceMade) {
  const StoreFixture f;
  EXPECT_EQ(f.store->turn_timer().draw(0, {"WW", 0, 0, 0, 0x8000})->image_id, 2);
  const auto copy = f.store->image(2);
  ASSERT_TRUE(copy.has_value());
  EXPECT_EQ(copy->width, 84);
  EXPECT_FALSE(f.store->image(4).has_value());
}

TEST(MatchTextPictures, RefreshHasTheBoardTextDrawnAgain) {
  const StoreFixture f;
  BoardPictures& board = f.store->board();
  // This draw uses up the first pattern, so the bytes kept below come from a later one. Without
  // it, the draw after the refresh would give the same bytes again.
  ASSERT_EQ(board.draw(0, {"ab", 0, 0, 0, 0x8000})->image_id, 19);
  ASSERT_TRUE(board.draw(0, {"ab", 0, 0, 0, 0x9000}).has_value());
  const auto dissolved = image_bytes(*f.store, 19);
  ASSERT_TRUE(board.draw(0, {"ab", 0, 0, 0, 0x9000}).has_value());
  EXPECT_EQ(image_bytes(*f.store, 19), dissolved);
  // Forgotten, the same style dissolves again from the first pattern.
  board.refresh(0);
  ASSERT_TRUE(board.draw(0, {"ab", 0, 0, 0, 0x9000}).has_value());
  EXPECT_NE(image_bytes(*f.store, 19), dissolved);
}

// From 43 on, a slot gets its number at its first draw, two for a text picture and its copy: 43,
// 45 and 47. The worm picture has no copy and takes 49 alone, so the next is 50, even after the
// drop.
TEST(MatchTextPictures, AnObjectsViewsShareOneHolderAndItsNumbersAreNeverReused) {
  const StoreFixture f;
  ObjectPictureStore& objects = f.store->objects();
  EXPECT_EQ(objects.object(5).draw(0, kStyle), (RenderedText{43, 8, 9}));
  EXPECT_EQ(objects.object(5).draw(0, {"b", 0, 0, 0, 0x10000})->image_id, 43);
  EXPECT_EQ(f.store->image(43)->width, 4 * 7 + 7);

  // Worm slot 6 and object slot 0 of one id are two pictures of one holder.
  EXPECT_EQ(objects.worm(5).draw(0, kStyle)->image_id, 45);
  EXPECT_EQ(f.store->image(45)->width, 16 * 7 + 7);
  EXPECT_EQ(objects.projectile(5).draw(1, kStyle)->image_id, 47);
  EXPECT_EQ(f.store->image(47)->width, 3 * 7 + 7);
  EXPECT_EQ(objects.worm(5).worm_picture_id(), 49);
  EXPECT_EQ(objects.worm(5).worm_picture_id(), 49);
  EXPECT_EQ(objects.worm(5).worm_picture().width(), 30);
  EXPECT_TRUE(f.store->image(49).has_value());

  // The three views' one holder goes as a whole, hence 1; a second drop finds nothing and gives 0.
  EXPECT_EQ(objects.drop(5), 1);
  EXPECT_EQ(objects.drop(5), 0);
  for (const std::int32_t id : {43, 45, 47, 49}) EXPECT_FALSE(f.store->image(id).has_value()) << id;
  EXPECT_EQ(objects.object(5).draw(3, kStyle)->image_id, 50);
}

// In the shared holder, four object kinds and two projectile kinds come before worm slot 6, so an
// unchecked kind could reach another view's slot. Kinds count from 0, but teams run from 1 to 6.
TEST(MatchTextPictures, LabelKindsOutsideTheirRangeThrow) {
  const StoreFixture f;
  ObjectPictureStore& objects = f.store->objects();
  EXPECT_THROW((void)objects.object(1).draw(4, kStyle), std::out_of_range);
  EXPECT_THROW((void)objects.object(1).draw(-1, kStyle), std::out_of_range);
  EXPECT_THROW((void)objects.projectile(1).draw(2, kStyle), std::out_of_range);
  EXPECT_THROW((void)objects.worm(1).draw(5, kStyle), std::out_of_range);
  EXPECT_THROW((void)f.store->turn_timer().draw(8, kStyle), std::out_of_range);
  EXPECT_THROW((void)f.store->board().draw(2, kStyle), std::out_of_range);
  EXPECT_THROW(f.store->board().refresh(2), std::out_of_range);
  for (const std::int32_t team : {0, 7}) {
    EXPECT_THROW((void)f.store->team_panel().team_picture(team), std::out_of_range) << team;
    EXPECT_THROW((void)f.store->team_panel().team_picture_id(team), std::out_of_range) << team;
    EXPECT_THROW((void)f.store->team_panel().draw(team, kStyle), std::out_of_range) << team;
  }
  EXPECT_THROW((void)f.store->team_panel().extra_picture(2), std::out_of_range);
}

TEST(MatchTextPictures, APopupKeepsTheSetOfItsFirstAsking) {
  StoreFixture f;
  PopupPictureStore& popups = f.store->popups();
  (void)popups.popup(1, 3);
  // Set 3's lines are 12 high, set 1's 8.
  EXPECT_EQ(popups.popup(1, 1).draw({"12", 0, 0, 0, 0x10000}), (RenderedText{43, 13, 13}));
  EXPECT_EQ(f.store->image(43)->width, 4 * 6 + 7);

  // A size that fails keeps nothing and takes no number.
  EXPECT_EQ(popups.popup(2, 5).draw(kStyle).error(), TextRenderError::bad_font_index);
  // Removed after the store is made, since creation itself needs font 28.
  f.fonts.remove(28);
  EXPECT_EQ(popups.popup(3, 4).draw(kStyle).error(), TextRenderError::not_drawn);
  // Popup 1 has 43, with 44 for its copy, and the two failures took nothing, so 45 is next.
  EXPECT_EQ(popups.popup(4, 1).draw(kStyle)->image_id, 45);

  popups.drop(1);
  EXPECT_FALSE(f.store->image(43).has_value());
  EXPECT_TRUE(f.store->image(45).has_value());
}

TEST(MatchTextPictures, CreationFailsWithoutWidthOrFontsAndWrapsOnANarrowScreen) {
  FontSlots fonts;
  EXPECT_EQ(MatchTextPictures::create(fonts.driver(), 0, false).error(), TextSizeError::no_width);
  EXPECT_EQ(MatchTextPictures::create(fonts.driver(), -5, false).error(), TextSizeError::no_width);
  for (const std::int32_t missing : {9, 24, 28}) {
    FontSlots without;
    without.remove(missing);
    EXPECT_EQ(MatchTextPictures::create(without.driver(), 640, false).error(), TextSizeError::no_font) << missing;
  }
  FontSlots no_medium;
  // The flag chooses the set, false for 1 and true for 2, and set 2 can't be made without font 17.
  no_medium.remove(17);
  EXPECT_EQ(MatchTextPictures::create(no_medium.driver(), 640, true).error(), TextSizeError::no_font);

  // 16 characters take 119 pixels: on a screen 100 wide the names wrap.
  const auto narrow = MatchTextPictures::create(fonts.driver(), 100, false);
  ASSERT_TRUE(narrow.has_value());
  const auto name = (*narrow)->image(22);
  ASSERT_TRUE(name.has_value());
  // The full 119 is cut to the screen's 100, and a second line makes up for the lost room: 2 * 8 +
  // 1 = 17.
  EXPECT_EQ(name->width, 100);
  EXPECT_EQ(name->height, 17);
  EXPECT_EQ((*narrow)->set(), 1);
  const auto large = MatchTextPictures::create(fonts.driver(), 640, true);
  ASSERT_TRUE(large.has_value());
  EXPECT_EQ((*large)->set(), 2);
}

}  // namespace
}  // namespace pvr::renderer::match_view
