/// @file menu_boards.cpp The match menu's boards.
#include "renderer/match_view/hud/menu_boards.h"

#include <fmt/format.h>

#include <algorithm>

#include "renderer/match_view/object_views.h"

namespace pvr::renderer::match_view {

namespace {

/// The board texts' first id: the title, then the other eight in order.
constexpr std::int32_t kFirstBoardText = 1723;
constexpr std::uint32_t kPictureFlags = 0x100000;
constexpr std::uint32_t kPointerSprite = 32;  // "cursorr.spr"
constexpr std::int32_t kPointerTime = 0xA000;
/// The least room between the confirmation's two answers: their boxes reach
/// 3 pixels before and 1 after their words.
constexpr std::int32_t kAnswerGap = 8;

// Whole pixels to 16.16. The shift is done unsigned so that negative counts are well defined: -54
// gives -3538944, which is -54 x 65536.
std::int32_t board_pixels(std::int32_t n) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 16); }

/// A line across the whole picture.
void line_across(IndexedSurface& picture, std::int32_t y, std::int32_t colour) {
  picture.hline(0, picture.width(), y, static_cast<std::uint32_t>(colour));
}

/// The line height of font 15 as an empty text measures, 0 without it.
std::int32_t plain_height(const TextDriver& driver) {
  const auto size = measure_line(driver, kInterfaceFont, {});
  return size ? size->height : 0;
}

/// The width of a text in font 15, 0 without it.
std::int32_t text_width(const TextDriver& driver, const std::string& text) {
  const auto size = measure_line(driver, kInterfaceFont, text);
  return size ? size->width : 0;
}

/// Draws a text in font 15 centred on the picture at y; h takes its height.
void draw_centred(IndexedSurface& picture, const TextDriver& driver, const std::string& text, std::int32_t y,
                  std::int32_t& h) {
  // Without the font h keeps the caller's value, so the layout below goes on with the last known
  // height. A text 100 wide on the 340 wide menu picture starts at (340 - 100) / 2 = 120.
  const auto size = measure_line(driver, kInterfaceFont, text);
  if (!size) return;
  h = size->height;
  if (const auto drawn = driver.draw(kInterfaceFont, picture, (picture.width() - size->width) / 2, y, text)) {
    h = drawn->height;
  }
}

}  // namespace

MenuBoards::MenuBoards(std::int32_t background, std::int32_t menu_lines, std::int32_t confirm_lines,
                       std::int32_t highlight, std::int32_t volume)
    : background_(background),
      menu_lines_(menu_lines),
      confirm_lines_(confirm_lines),
      highlight_(highlight),
      menu_picture_(kMenuWidth, kMenuHeight),
      confirm_picture_(kConfirmWidth, kConfirmHeight),
      menu_items_(kMenuWidth, kMenuHeight, background, highlight),
      confirm_items_(kConfirmWidth, kConfirmHeight, background, highlight),
      volume_(volume) {}

// Relies on the text ids following the order of the BoardWords indices: the title is 1723 and kNo,
// index 8, is 1731. Just the title is given the wins; the other texts are filled with 0.
BoardWords MenuBoards::make_board_words(const NumberPhrase& phrase, std::int32_t wins) {
  BoardWords words;
  for (std::size_t i = 0; i < words.words.size(); ++i) {
    words.words[i] = phrase(kFirstBoardText + static_cast<std::int32_t>(i), i == BoardWords::kTitle ? wins : 0);
  }
  return words;
}

std::vector<StandingRow> MenuBoards::standing_rows(const sim::MatchState& state,
                                                   const sim::setup::MatchRequest& request) {
  std::vector<StandingRow> rows;
  if (std::ranges::none_of(request.teams, [](const auto& slot) { return slot.present; })) return rows;
  // Clamped because the count indexes the team records; the same is done with the worm count
  // below.
  const std::int32_t teams = std::clamp(state.teams.team_count, 0, 6);
  for (std::int32_t i = 0; i < teams; ++i) {
    // Team numbers start at 1 for the request and at 0 for the records, hence i + 1 here and i
    // below. A team without a slot gets no row.
    const sim::setup::TeamSlot* slot = sim::setup::round_team(request, i + 1);
    if (slot == nullptr) continue;
    const sim::TeamRecord& record = state.teams.records[static_cast<std::size_t>(i)];
    StandingRow row{team_name(request, i + 1), slot->colour, slot->wins, 0};
    // A team that is out still gets its row, with health 0, so its wins stay in the standings.
    if (record.out == 0) {
      const std::int32_t worms = std::clamp(record.worm_count, 0, 8);
      for (std::int32_t w = 0; w < worms; ++w) row.health += record.worms[static_cast<std::size_t>(w)].health();
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

void MenuBoards::sort_rows(std::vector<StandingRow>& rows) {
  // Two wins and 150 health make 20150, ahead of one win and 400 health with 10400. A health total
  // of 10000 or more would outweigh a win. The sum is unsigned, so it wraps instead of
  // overflowing.
  const auto key = [](const StandingRow& r) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(r.wins) * 10000u +
                                     static_cast<std::uint32_t>(r.health));
  };
  // Equal keys are not swapped with each other, yet the sort is not stable: keys A 1, B 1, C 2
  // come out as C, B, A, because C trades places with A. A library sort may therefore order ties
  // differently.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    for (std::size_t j = i + 1; j < rows.size(); ++j) {
      if (key(rows[i]) < key(rows[j])) std::swap(rows[i], rows[j]);
    }
  }
}

// Lays the board out from the top down: y is the next free row and h the height of the last text
// measured or drawn. The board's final height follows from where the last item ends, so the frame,
// the stored size and the items' bounds are set at the end.
void MenuBoards::draw_menu_board(const MenuOptions& options, const BoardWords& words, const TextDriver& driver) {
  constexpr std::int32_t w = kMenuWidth;
  IndexedSurface& picture = menu_picture_;
  picture.fill(0, 0, picture.width(), picture.height(), static_cast<std::uint32_t>(background_));
  // A starting height for the case that no text can be measured; without the font it is 0 and the
  // rows advance by their gaps alone.
  std::int32_t h = plain_height(driver);
  std::int32_t y = 2;
  if (options.show_standings) {
    draw_centred(picture, driver, words.words[BoardWords::kTitle], 2, h);
    // With a text height of 12 the title stands at 2, the double line at rows 15 and 16, and the
    // first team at 17.
    line_across(picture, h + 3, menu_lines_);
    line_across(picture, h + 4, menu_lines_);
    y = h + 5;
    // Sorted in a copy, so the caller's options keep their order.
    std::vector<StandingRow> rows = options.rows;
    sort_rows(rows);
    for (const StandingRow& row : rows) {
      // Names and wins are drawn in the font of the team's colour but measured in font 15, so
      // their centring holds as long as these fonts share its widths.
      const auto font = static_cast<std::uint32_t>(9 + row.colour);
      if (const auto size = measure_line(driver, kInterfaceFont, row.name)) {
        h = size->height;
        // The name is centred at 340 / 2 - 16 = 154, left of the middle, which leaves room for the
        // wins centred at 340 - 20 = 320.
        if (const auto drawn = driver.draw(font, picture, (w - size->width) / 2 - 16, y, row.name)) h = drawn->height;
      }
      const std::string wins = fmt::format("{}", row.wins);
      if (const auto size = measure_line(driver, kInterfaceFont, wins)) {
        h = size->height;
        if (const auto drawn = driver.draw(font, picture, w - size->width / 2 - 20, y, wins)) h = drawn->height;
      }
      y += h + 1;
    }
    line_across(picture, y, menu_lines_);
    line_across(picture, y + 1, menu_lines_);
    y += 2;
  }
  // The items are registered anew with each drawing, since the options decide which are offered
  // and the standings how far down they stand.
  menu_items_.reset(w, kMenuHeight, false);
  y += 2;
  // Places a centred item at y and moves y below it. The text is measured first, as y must advance
  // by this item's own height.
  const auto add = [&](std::int32_t id, std::size_t word) {
    const std::string& text = words.words[word];
    if (const auto size = measure_line(driver, kInterfaceFont, text)) h = size->height;
    menu_items_.add_item(driver, w / 2, id, text, y, true, {});
    y += h + 1;
  };
  // The order of these calls is the order on the board; the ids do not follow it, as minimise
  // comes first with id 3.
  add(kMinimiseItem, BoardWords::kMinimise);
  if (options.offer_sudden_death) add(kSuddenDeathItem, BoardWords::kSuddenDeath);
  if (options.offer_draw_round) add(kDrawRoundItem, BoardWords::kDrawRound);
  add(kQuitItem, BoardWords::kQuit);
  // The volume item starts at the left, 6 pixels in, and is not centred like the others. It is the
  // last one and does not advance y, so the bottom below is y + h.
  menu_items_.add_item(driver, 6, kVolumeItem, words.words[BoardWords::kVolume], y, false, {menu_lines_, true});
  const std::int32_t b = y + h;
  // The frame is two higher than its inner height, hence b + 3 here and b + 5 for the size. With a
  // text height of 12, no standings and no optional items, minimise stands at 4, quit at 17 and
  // the volume at 30; b is 42 and the board 47 high.
  draw_board_frame(picture, w, b + 3, menu_lines_);
  menu_width_ = w;
  menu_height_ = b + 5;
  menu_items_.set_bounds(w, b + 5);
}

// Everything follows from the heading's height h: the answers stand at h + 7 and the board is 2h +
// 12 high. For h = 12 that is 19 and 36; the 48 rows of the picture suffice up to h = 18.
void MenuBoards::draw_confirm_board(const BoardWords& words, const TextDriver& driver) {
  constexpr std::int32_t w = kConfirmWidth;
  IndexedSurface& picture = confirm_picture_;
  picture.fill(0, 0, picture.width(), picture.height(), static_cast<std::uint32_t>(background_));
  std::int32_t h = plain_height(driver);
  draw_centred(picture, driver, words.words[BoardWords::kConfirm], 2, h);
  line_across(picture, h + 3, confirm_lines_);
  line_across(picture, h + 4, confirm_lines_);
  confirm_items_.reset(w, kConfirmHeight, true);
  const std::int32_t y = h + 7;
  const std::string& yes = words.words[BoardWords::kYes];
  const std::string& no = words.words[BoardWords::kNo];
  // The answers are centred 64 pixels apart, unless their words are too wide
  // for that: then they stand side by side, a gap apart, centred together,
  // so that neither their words nor their boxes overlap.
  std::int32_t yes_x = w / 2 - 32;
  std::int32_t no_x = w / 2 + 32;
  const std::int32_t yes_width = text_width(driver, yes);
  const std::int32_t no_width = text_width(driver, no);
  // Compares the end of yes with the start of no. Widths 20 and 14 end at 74 and start at 121, so
  // the answers stay. Widths 70 and 60 end at 99 and start at 98, so left becomes 27, the centres
  // 62 and 135, and the gap exactly 8. Words wider than the board start at its left edge.
  if ((no_x - no_width / 2) - (yes_x - yes_width / 2 + yes_width) < kAnswerGap) {
    const std::int32_t left = std::max(0, (w - yes_width - kAnswerGap - no_width) / 2);
    yes_x = left + yes_width / 2;
    no_x = left + yes_width + kAnswerGap + no_width / 2;
  }
  // `click_confirm_board` depends on these ids: 1 is no, and the other is taken as yes.
  confirm_items_.add_item(driver, yes_x, 0, yes, y, true, {});
  confirm_items_.add_item(driver, no_x, 1, no, y, true, {});
  confirm_items_.point_at_first();
  draw_board_frame(picture, w, 2 * h + 10, confirm_lines_);
  confirm_width_ = w;
  confirm_height_ = 2 * h + 12;
  confirm_items_.set_bounds(w, 2 * h + 12);
}

// The pointer moves on each call, clicked or not. Only the minimise item acts at once and
// silently; the remaining items open the confirmation board.
BoardAction MenuBoards::click_menu_board(std::int32_t dx, std::int32_t dy, bool clicked, const BoardWords& words,
                                         const TextDriver& driver) {
  menu_items_.move_pointer(dx, dy);
  if (!clicked) {
    menu_items_.release();
    return {};
  }
  const MenuClick r = menu_items_.click(volume_);
  switch (r.kind) {
    case MenuClick::Kind::slider:
      // The click works on `volume_` itself, so the level is compared with the one last reported.
      // A slider held still then reports nothing and repeats no sound. A change carries no value;
      // the caller reads it from `volume()`.
      if (volume_ == reported_volume_) return {};
      reported_volume_ = volume_;
      return {BoardAction::volume_changed, 0, false, kSelectSound, true};
    case MenuClick::Kind::none:
      return {BoardAction::missed, 0, true, kWarningSound, true};
    case MenuClick::Kind::item:
      break;
  }
  if (r.id == kMinimiseItem) return {BoardAction::minimise, kMinimiseItem, true, 0, false};
  // The menu's pointer is left on the chosen item, which is the only record of the choice until
  // the answer comes.
  draw_confirm_board(words, driver);
  return {BoardAction::confirm, r.id, true, kSelectSound, true};
}

BoardAction MenuBoards::click_confirm_board(std::int32_t dx, std::int32_t dy, bool clicked) {
  confirm_items_.move_pointer(dx, dy);
  if (!clicked) return {BoardAction::nothing, 0, true, 0, false};
  const MenuClick r = confirm_items_.click(volume_);
  if (r.kind == MenuClick::Kind::none) return {BoardAction::missed, 0, true, kWarningSound, true};
  if (r.id == 1) return {BoardAction::back, 0, true, kSelectSound, true};
  // On yes, the menu board is clicked again at its resting pointer to find out which item was
  // asked about. The menu's pointer and items must therefore stay as they were since the
  // confirmation opened.
  const MenuClick chosen = menu_items_.click(volume_);
  // Ids 0 to 2 are the items that need a confirmation; minimise and the volume lie above that
  // range and are never carried out here.
  if (chosen.kind != MenuClick::Kind::none && chosen.id >= kSuddenDeathItem && chosen.id <= kQuitItem) {
    return {BoardAction::carry_out, chosen.id, true, kSelectSound, true};
  }
  return {BoardAction::nothing, 0, true, kSelectSound, true};
}

// Any board number other than 2 means the menu board.
void MenuBoards::step_pointer(std::int32_t board, std::int32_t step) {
  (board == 2 ? confirm_items_ : menu_items_).step_pointer(step);
}

bool MenuBoards::point_at(std::int32_t board, std::int32_t id) {
  return (board == 2 ? confirm_items_ : menu_items_).point_at(id);
}

// Also draws the items into the pictures of the boards that are shown, so the pictures change with
// each call and not just the commands. Positions are 16.16 pixels from the middle of the view to
// the middle of a picture.
std::vector<DrawCommand> MenuBoards::board_commands(std::int32_t which, std::int32_t view_width,
                                                    const TextDriver& driver, std::uint32_t menu_image,
                                                    std::uint32_t confirm_image) {
  std::vector<DrawCommand> out;
  // The slide from the left. With a 340 wide menu and a 640 wide view, fully shown gives 170 - 320
  // + 8 = -142, a left edge 8 pixels inside the view. Not shown, it lies 348 further left, its
  // right edge just on the view's border.
  const std::int32_t x = static_cast<std::int32_t>(static_cast<std::uint32_t>(board_pixels(menu_width_ / 2)) -
                                                   static_cast<std::uint32_t>(0x10000 - menu_shown_) *
                                                       static_cast<std::uint32_t>(menu_width_ + 8) -
                                                   static_cast<std::uint32_t>(board_pixels(view_width / 2)) + 0x80000u);
  if (confirm_shown_ != 0) {
    confirm_items_.draw_items(confirm_picture_, driver, volume_);
    // At level 0 the confirmation's bottom edge lines up with the menu's; at 1.0 it has moved down
    // by its own height and 8 pixels, which leaves a gap of 8 below the menu. 0x400000 is the 64
    // pixels by which the menu's middle is raised.
    const std::int32_t y = (board_pixels(menu_height_) - board_pixels(confirm_height_)) / 2 +
                           (confirm_height_ + 8) * confirm_shown_ - 0x400000;
    out.emplace_back(PictureCommand{x, y, confirm_image, 0, 0, confirm_width_, confirm_height_, kPictureFlags});
    if (which == 2) {
      out.emplace_back(
          SpriteCommand{x + board_pixels(confirm_items_.pointer_x()) - board_pixels(confirm_width_ / 2) + 0xA0000,
                        y + board_pixels(confirm_items_.pointer_y()) - board_pixels(confirm_height_ / 2) + 0xA0000,
                        kPointerSprite, kPointerTime});
    }
  }
  if (menu_shown_ != 0) {
    menu_items_.draw_items(menu_picture_, driver, volume_);
    out.emplace_back(PictureCommand{x, static_cast<std::int32_t>(0xFFC00000u), menu_image, 0, 0, menu_width_,
                                    menu_height_, kPictureFlags});
    if (which == 1) {
      // The same 10 pixel offset of the pointer as on the confirmation board: -54 is the menu's
      // middle at -64 plus 10.
      out.emplace_back(
          SpriteCommand{x + board_pixels(menu_items_.pointer_x()) - board_pixels(menu_width_ / 2) + 0xA0000,
                        board_pixels(menu_items_.pointer_y() - menu_height_ / 2 - 54), kPointerSprite, kPointerTime});
    }
  }
  return out;
}

// Setting the reported level as well keeps a slider click that leaves this level unchanged from
// counting as a change.
void MenuBoards::set_volume(std::int32_t volume) { volume_ = reported_volume_ = std::clamp(volume, 0, 0x10000); }

// 50 gives 32768 and 33 gives 21626, from 21626.88. The product fits the signed range for
// percentages from 0 to 32767.
std::int32_t percent_to_level(std::int32_t percent) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(percent) * 65536u) / 100;
}

// With an inner height of 45 the lines lie on rows 0, 1, 45 and 46. The outer lines leave the four
// corner pixels out, but these still hold the board's background, so they are set to 0 last.
void draw_board_frame(IndexedSurface& picture, std::int32_t c, std::int32_t a, std::int32_t colour) {
  const auto k = static_cast<std::uint32_t>(colour);
  picture.hline(1, c - 1, 0, k);
  picture.hline(1, c - 1, a + 1, k);
  picture.hline(0, c, 1, k);
  picture.hline(0, c, a, k);
  picture.vline(0, 1, a, k);
  picture.vline(c - 1, 1, a, k);
  picture.vline(1, 0, a + 1, k);
  picture.vline(c - 2, 0, a + 1, k);
  picture.put(0, 0, 0);
  picture.put(0, a + 1, 0);
  picture.put(c - 1, 0, 0);
  picture.put(c - 1, a + 1, 0);
}

}  // namespace pvr::renderer::match_view
