/// @file menu_boards_test.cpp The match menu's boards: their items with and
/// without offers, the standings, the clicks and the draw commands.
#include "renderer/match_view/hud/menu_boards.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "hud_fixture.h"

namespace pvr::renderer::match_view {
namespace {

// Checks the match menu and its confirmation board, from the items they offer to the commands that
// place them on the screen. A board has to be drawn before it is clicked, since drawing creates
// the items that the pointer is tested against. A click first moves the pointer by a relative
// step, then acts if the button is down, and returns an action for the caller to carry out. Each
// board keeps its own pointer, and the menu remembers which item awaits confirmation.
constexpr std::int32_t kLines = 7, kConfirmLines = 4, kLit = 1;

BoardWords test_words() {
  BoardWords w;
  // The boards take these words by position: the standings' title comes first and the question
  // with its two answers last.
  w.words = {"Wins 3", "Min", "Vol", "Sudden", "Draw", "Quit", "Sure?", "Yes", "No"};
  return w;
}

std::vector<std::int32_t> item_ids(const BoardMenu& menu) {
  std::vector<std::int32_t> ids;
  for (const auto& item : menu.items()) ids.push_back(item.id);
  return ids;
}

/// The pointer moves onto the centre of the menu item of an id.
void point_at(MenuBoards& boards, std::int32_t id, const BoardWords& words, const TextDriver& driver) {
  for (const auto& item : boards.menu_items().items()) {
    if (item.id != id) continue;
    // A click takes a step and not a place, so the pointer's position is subtracted from the box's
    // centre. With the button up the call only moves the pointer.
    boards.click_menu_board((item.x1 + item.x2) / 2 - boards.menu_items().pointer_x(),
                            (item.y1 + item.y2) / 2 - boards.menu_items().pointer_y(), false, words, driver);
  }
}

TEST(MenuBoards, TheItemsFollowTheOffers) {
  FixedFontDriver driver;
  MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
  const BoardWords words = test_words();
  boards.draw_menu_board({false, {}, false, false}, words, driver);
  // These three items stand on the board without any offer. The offered ones go between the first
  // and the last two.
  EXPECT_EQ(item_ids(boards.menu_items()), (std::vector<std::int32_t>{3, 2, 4}));
  // No standings: no title, no lines, the items start at y = 4.
  EXPECT_EQ(boards.menu_items().items()[0].text_y, 4);
  EXPECT_EQ(boards.menu_items().items()[2].text_y, 4 + 2 * 13);
  // The last item starts at 30; its 12 pixel line and a margin of 5 make the board 47 high.
  EXPECT_EQ(boards.menu_height(), 4 + 2 * 13 + 12 + 5);
  EXPECT_EQ(boards.menu_width(), 340);
  const IndexedSurface& picture = boards.menu_picture();
  // The corner pixel stays 0 while its neighbours carry the frame's colour, which rounds the frame
  // by one pixel.
  EXPECT_EQ(picture.at(0, 0), 0);
  EXPECT_EQ(picture.at(1, 0), kLines);
  EXPECT_EQ(picture.at(0, 1), kLines);
  EXPECT_EQ(picture.at(2, 2), kBlack);
  EXPECT_EQ(picture.at(339, boards.menu_height() - 1), 0);

  // Drawing again replaces the items instead of adding to them. The third field offers item 0 and
  // the fourth item 1.
  boards.draw_menu_board({false, {}, true, true}, words, driver);
  EXPECT_EQ(item_ids(boards.menu_items()), (std::vector<std::int32_t>{3, 0, 1, 2, 4}));
  boards.draw_menu_board({false, {}, false, true}, words, driver);
  EXPECT_EQ(item_ids(boards.menu_items()), (std::vector<std::int32_t>{3, 1, 2, 4}));
}

TEST(MenuBoards, StandingsShowTheTitleAndTheSortedRowsInTheTeamsFonts) {
  FixedFontDriver driver;
  MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
  // A row holds name, colour, wins and health. The rows are passed with the weaker team first, so
  // the drawn order shows the sorting.
  const std::vector<StandingRow> rows = {{"ab", 0, 1, 50}, {"cd", 2, 2, 10}};
  boards.draw_menu_board({true, rows, false, false}, test_words(), driver);
  // The title, two names and two win counts make five draws, and the menu's own items follow them.
  ASSERT_GE(driver.draws.size(), 5u);
  EXPECT_EQ(driver.draws[0].text, "Wins 3");
  EXPECT_EQ(driver.draws[0].font, 15u);
  EXPECT_EQ(driver.draws[0].x, (340 - 33) / 2);  // four glyphs, a space and a glyph
  EXPECT_EQ(driver.draws[1].text, "cd");         // two wins first
  EXPECT_EQ(driver.draws[1].font, 11u);
  // Names are centred 16 pixels left of the middle: 164 - 16 = 148 for a name 12 wide.
  EXPECT_EQ(driver.draws[1].x, (340 - 12) / 2 - 16);
  // The title's 12 pixels and a gap of 5 put the first row at 17.
  EXPECT_EQ(driver.draws[1].y, 12 + 5);
  EXPECT_EQ(driver.draws[2].text, "2");
  // The count is centred 20 pixels from the right edge, at 340 - 3 - 20 = 317.
  EXPECT_EQ(driver.draws[2].x, 340 - 6 / 2 - 20);
  EXPECT_EQ(driver.draws[3].text, "ab");
  EXPECT_EQ(driver.draws[3].y, 17 + 11);  // the team font's rows are 10 high
  const IndexedSurface& picture = boards.menu_picture();
  // Two lines at 15 and 16 close the title. Two rows of 11 from 17 end at 38, so the lower pair
  // lies at 39 and 40.
  EXPECT_EQ(picture.at(100, 15), kLines);
  EXPECT_EQ(picture.at(100, 16), kLines);
  EXPECT_EQ(picture.at(100, 39), kLines);
  EXPECT_EQ(picture.at(100, 40), kLines);
  // Without standings the items start at 4. Here the same 4 is added to the 39 where the rows end.
  EXPECT_EQ(boards.menu_items().items()[0].text_y, 43);
}

TEST(MenuBoards, StandingsSortByWinsThenHealthWithTheBoardsExchangeSort) {
  std::vector<StandingRow> rows = {{"a", 0, 1, 0}, {"b", 1, 1, 0}, {"c", 2, 2, 0}, {"d", 3, 0, 5}};
  // The first place is compared with each later one in turn. "b" only ties with "a", then "c"
  // beats "a" and the two swap places, giving c, b, a, d. A stable sort would give c, a, b, d
  // instead.
  MenuBoards::sort_rows(rows);
  std::string order;
  for (const auto& r : rows) order += r.name;
  // a and b tie: the exchange that brings c up leaves b before a.
  EXPECT_EQ(order, "cbad");
  rows = {{"w", 0, 0, 20000}, {"x", 1, 2, 0}};
  MenuBoards::sort_rows(rows);
  EXPECT_EQ(rows[0].name, "w");  // 20000 health ties two wins
}

TEST(MenuBoards, StandingRowsCountTheFirstEightWormsOfPlayingTeams) {
  sim::MatchState state;
  // Place 1 was emptied in the lobby: the round's second team is place 2's.
  state.teams.team_count = 2;
  sim::setup::MatchRequest request;
  request.teams[0].present = true;
  request.teams[2].present = true;
  request.teams[0].colour = 4;
  request.teams[0].wins = 2;
  request.teams[0].team_name = pvr::utils::Bytes{std::byte{'R'}, std::byte{'e'}, std::byte{'d'}};
  // Place 1 has a colour but is not present, so taking teams by place instead of by round order
  // would give the second row the wrong colour and name.
  request.teams[1].colour = 0;
  request.teams[2].colour = 1;
  request.teams[2].team_name = pvr::utils::Bytes{std::byte{'B'}, std::byte{'l'}, std::byte{'u'}, std::byte{'e'}};
  auto& nine = state.teams.records[0];
  // Nine worms of 10 health would make 90; the sum stops after eight and gives 80.
  nine.worm_count = 9;
  for (auto& worm : nine.worms) worm.health() = 10;
  auto& out = state.teams.records[1];
  out.worm_count = 2;
  out.worms[0].health() = 70;
  // The team still has a worm with 70 health, but being out makes its total 0.
  out.out = 1;
  const auto rows = MenuBoards::standing_rows(state, request);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], (StandingRow{"Red", 4, 2, 80}));
  EXPECT_EQ(rows[1], (StandingRow{"Blue", 1, 0, 0}));
  // The state still counts two teams, yet with no present place in the request there is no row to
  // make.
  EXPECT_TRUE(MenuBoards::standing_rows(state, sim::setup::MatchRequest{}).empty());
}

TEST(MenuBoards, ARoundsTeamsAreThePresentPlacesInOrder) {
  sim::setup::MatchRequest request;
  for (const std::size_t place : {1u, 2u, 5u}) request.teams[place].present = true;
  // Round teams count from 1, so 0 has no team, and neither has 4 when three places are present.
  EXPECT_EQ(sim::setup::round_team(request, 0), nullptr);
  EXPECT_EQ(sim::setup::round_team(request, 1), &request.teams[1]);
  EXPECT_EQ(sim::setup::round_team(request, 2), &request.teams[2]);
  EXPECT_EQ(sim::setup::round_team(request, 3), &request.teams[5]);
  EXPECT_EQ(sim::setup::round_team(request, 4), nullptr);
}

TEST(MenuBoards, BoardWordsTakeTheirPhrasesInOrder) {
  const BoardWords words =
      MenuBoards::make_board_words([](std::int32_t id, std::int32_t n) { return fmt::format("{}:{}", id, n); }, 3);
  // The words take consecutive ids from 1723 to 1731. The number 3 goes to the title alone, and
  // the others get 0.
  EXPECT_EQ(words.words[0], "1723:3");
  EXPECT_EQ(words.words[5], "1728:0");
  EXPECT_EQ(words.words[8], "1731:0");
}

TEST(MenuBoards, AClickOutsideEveryItemOfEitherBoardIsAMiss) {
  FixedFontDriver driver;
  MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
  const BoardWords words = test_words();
  boards.draw_menu_board({false, {}, true, true}, words, driver);
  const BoardAction missed{BoardAction::missed, 0, true, kWarningSound, true};
  // The step is clamped to the board's top left corner, where no item lies.
  EXPECT_EQ(boards.click_menu_board(-1000, -1000, true, words, driver), missed);
  boards.draw_confirm_board(words, driver);
  EXPECT_EQ(boards.click_confirm_board(-1000, -1000, true), missed);
  // With the button up the same place is no miss and makes no sound.
  EXPECT_EQ(boards.click_confirm_board(0, 0, false), (BoardAction{BoardAction::nothing, 0, true, 0, false}));
}

TEST(MenuBoards, AnItemWithLastingEffectAsksForConfirmation) {
  FixedFontDriver driver;
  MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
  const BoardWords words = test_words();
  boards.draw_menu_board({false, {}, true, true}, words, driver);
  point_at(boards, kQuitItem, words, driver);
  // This click also draws the confirmation board, so the caller need not do so before showing it.
  EXPECT_EQ(boards.click_menu_board(0, 0, true, words, driver),
            (BoardAction{BoardAction::confirm, kQuitItem, true, kSelectSound, true}));
  // The confirmation board was drawn with its pointer on yes.
  EXPECT_EQ(boards.confirm_height(), 2 * 12 + 12);
  EXPECT_EQ(item_ids(boards.confirm_items()), (std::vector<std::int32_t>{0, 1}));
  EXPECT_TRUE(boards.confirm_items().pointer_active());
  // The yes answer returns the item chosen on the menu, not the answer's own id 0.
  EXPECT_EQ(boards.click_confirm_board(0, 0, true),
            (BoardAction{BoardAction::carry_out, kQuitItem, true, kSelectSound, true}));
  const MenuItem& no = boards.confirm_items().items()[1];
  // Both answers stand on one row, so a sideways step is enough to go from yes to no.
  EXPECT_EQ(boards.click_confirm_board((no.x1 + no.x2) / 2 - boards.confirm_items().pointer_x(), 0, true),
            (BoardAction{BoardAction::back, 0, true, kSelectSound, true}));

  // The menu's pointer has stayed on the quit item, because the steps on the confirmation board
  // moved only that board's pointer.
  point_at(boards, kMinimiseItem, words, driver);
  // Minimising is done at once, without a question and without a sound.
  EXPECT_EQ(boards.click_menu_board(0, 0, true, words, driver),
            (BoardAction{BoardAction::minimise, kMinimiseItem, true, 0, false}));
}

// Short answers keep their places 64 pixels apart; long ones stand side by
// side: their words and boxes never overlap.
TEST(MenuBoards, TheConfirmationsAnswersStandApartWhateverTheirWords) {
  const struct {
    const char* yes;
    const char* no;
  } cases[] = {{"Yes", "No"}, {"GAME_YES", "GAME_NO"}, {"Yes, end it", "No, play on"}, {"Y", "Not now, thanks"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.yes) + " / " + c.no);
    FixedFontDriver driver;
    MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
    BoardWords words = test_words();
    words.words[BoardWords::kYes] = c.yes;
    words.words[BoardWords::kNo] = c.no;
    boards.draw_confirm_board(words, driver);
    ASSERT_EQ(boards.confirm_items().items().size(), 2u);
    const MenuItem& yes = boards.confirm_items().items()[0];
    const MenuItem& no = boards.confirm_items().items()[1];
    // Boxes include their right edge, so even an equal x would make them share a column.
    EXPECT_LT(yes.x2, no.x1);
    EXPECT_GE(yes.x1, 0);
    if (std::string(c.yes) == "Yes") {
      // The board is 192 wide and its answers are centred 32 pixels either side of 96. "Yes" is 18
      // wide and starts at 64 - 9 = 55; "No" is 12 wide and starts at 128 - 6 = 122.
      EXPECT_EQ(yes.text_x, 192 / 2 - 32 - measure_line(driver, kInterfaceFont, c.yes)->width / 2);
      EXPECT_EQ(no.text_x, 192 / 2 + 32 - measure_line(driver, kInterfaceFont, c.no)->width / 2);
    }
    // Each answer clicks as itself at its box's centre.
    EXPECT_EQ(boards.confirm_items().item_at((yes.x1 + yes.x2) / 2, (yes.y1 + yes.y2) / 2), 0);
    EXPECT_EQ(boards.confirm_items().item_at((no.x1 + no.x2) / 2, (no.y1 + no.y2) / 2), 1);
  }
}

TEST(MenuBoards, TheVolumeSliderReportsOnlyChangesAndReleasingEndsTheDrag) {
  FixedFontDriver driver;
  MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
  const BoardWords words = test_words();
  // A level above full is stored as full, 0x10000.
  boards.set_volume(0x20000);
  EXPECT_EQ(boards.volume(), 0x10000);
  boards.draw_menu_board({false, {}, false, false}, words, driver);
  const MenuItem& slider = boards.menu_items().items().back();
  // The pointer is put on the bar's first pixel with the button up, so the volume is still full
  // when the press comes.
  boards.click_menu_board(slider.x1 + 3 - boards.menu_items().pointer_x(),
                          slider.y1 + 1 - boards.menu_items().pointer_y(), false, words, driver);
  EXPECT_EQ(boards.click_menu_board(0, 0, true, words, driver),
            (BoardAction{BoardAction::volume_changed, 0, false, kSelectSound, true}));
  EXPECT_EQ(boards.volume(), 0);
  // The slider is third after items 3 and 2, and held() gives its index.
  EXPECT_EQ(boards.menu_items().held(), 2);
  // Dragged off the slider it still answers; the same value reports nothing.
  EXPECT_EQ(boards.click_menu_board(0, -100, true, words, driver), BoardAction{});
  // A call with the button up ends the drag, so the caller has to keep calling after the button is
  // let go.
  EXPECT_EQ(boards.click_menu_board(0, 0, false, words, driver), BoardAction{});
  EXPECT_EQ(boards.menu_items().held(), 0);
}

TEST(MenuBoards, PercentagesBecomeSliderLevelsTruncated) {
  // 33 * 65536 / 100 is 21626.88 and becomes 21626. The cut is towards zero, so -1 gives -655 and
  // not -656, and negative levels are not clamped here.
  const std::pair<std::int32_t, std::int32_t> cases[] = {{0, 0}, {50, 0x8000}, {100, 0x10000}, {33, 21626}, {-1, -655}};
  for (const auto& [percent, level] : cases) EXPECT_EQ(percent_to_level(percent), level) << percent;
}

TEST(MenuBoards, TheConfirmationBoardsCommandsComeFirstAndThePointerFollowsItsBoard) {
  FixedFontDriver driver;
  MenuBoards boards(kBlack, kLines, kConfirmLines, kLit);
  const BoardWords words = test_words();
  boards.draw_menu_board({false, {}, false, false}, words, driver);
  boards.draw_confirm_board(words, driver);
  // The menu is fully shown and the confirmation fully hidden, so the hidden board adds no command
  // even though it has been drawn.
  boards.set_shown(0x10000, 0);
  auto commands = boards.board_commands(1, 640, driver, 0x80000003, 0x80000004);
  ASSERT_EQ(commands.size(), 2u);
  // Positions are 16.16 from the middle of a 640 wide view: 170 - 320 + 8 = -142, which leaves 8
  // pixels between the view's left edge and the board.
  const std::int32_t x = (170 << 16) - (320 << 16) + 0x80000;
  EXPECT_EQ(std::get<PictureCommand>(commands[0]),
            (PictureCommand{x, static_cast<std::int32_t>(0xFFC00000u), 0x80000003, 0, 0, 340, boards.menu_height(),
                            0x100000}));
  const auto pointer = std::get<SpriteCommand>(commands[1]);
  EXPECT_EQ(pointer.sprite, 32u);
  EXPECT_EQ(pointer.time, 0xA000);
  EXPECT_EQ(pointer.y, (boards.menu_items().pointer_y() - boards.menu_height() / 2 - 54) << 16);

  // The menu is now half shown, the confirmation fully, and the 2 passed below gives the pointer
  // to the confirmation board.
  boards.set_shown(0x8000, 0x10000);
  commands = boards.board_commands(2, 640, driver, 0x80000003, 0x80000004);
  ASSERT_EQ(commands.size(), 3u);
  const auto confirm = std::get<PictureCommand>(commands[0]);
  EXPECT_EQ(confirm.image, 0x80000004u);
  // The confirmation board follows the menu sideways. Half shown moves it left by half of 340 + 8,
  // which is 174 pixels, to -316.
  EXPECT_EQ(confirm.x, (170 << 16) - 0x8000 * (340 + 8) - (320 << 16) + 0x80000);
  // Its own share moves it down: from 5.5, where it is centred on the menu's height, by its height
  // of 36 and 8 more to 49.5, less 64 gives -14.5.
  EXPECT_EQ(confirm.y, ((boards.menu_height() << 16) - (boards.confirm_height() << 16)) / 2 +
                           (boards.confirm_height() + 8) * 0x10000 - 0x400000);
  // The pointer comes right after the board it belongs to, before the menu's picture.
  EXPECT_TRUE(std::holds_alternative<SpriteCommand>(commands[1]));
  EXPECT_EQ(std::get<PictureCommand>(commands[2]).image, 0x80000003u);
}

}  // namespace
}  // namespace pvr::renderer::match_view
