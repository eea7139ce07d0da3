/// @file turn_timer.cpp The turn timer, the replay marker, the board line
/// and the HUD's fades.
#include "renderer/match_view/hud/turn_timer.h"

#include <fmt/format.h>

#include <algorithm>
#include <cstdlib>

#include "assets/schemes/scheme_options.h"
#include "renderer/match_view/hud/clock_texts.h"

namespace pvr::renderer::match_view {

namespace {

// Turns match state into view structs and then into screen-space picture requests for the turn
// timer, the replay marker and the board line. The make functions copy what a frame needs from the
// simulation, the request and the scene, and the draw functions work from that copy, their picture
// store and the draw list. Three things outlive a frame: the team the timer box was painted for,
// the board slots and the HudFades levels. The fade updates and keep_board_line have to run before
// the views are made for their changes to show in that frame. Positions are 16.16 values, so whole
// pixel counts pass through timer_pixels or half_pixels first.
constexpr std::int32_t kFullLevel = 0x10000;
// Whole pixels to 16.16. The shift is done unsigned, so negative counts convert too: -1 becomes
// -0x10000.
constexpr std::int32_t timer_pixels(std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(n) << 16);
}

/// A 16.16 value times a whole number, wrapping as the game's does.
constexpr std::int32_t scaled_by(std::int32_t v, std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) * static_cast<std::uint32_t>(n));
}

/// A text style of the HUD's texts: fully drawn.
TextStyle hud_style(std::string text, std::int32_t column, std::int32_t background, std::int32_t frame) {
  return TextStyle{std::move(text), column, background, frame, kFullLevel};
}

/// The turn timer box: a frame of the team's colour with cut corners.
void paint_timer_box(IndexedSurface& sheet, std::int32_t background, std::int32_t colour) {
  const std::int32_t w = sheet.width();
  const std::int32_t h = sheet.height();
  // The sheet's own clip is lifted while the whole box is painted and put back at the end, so
  // later drawing into the sheet is limited as before.
  const Rect clip = sheet.clip();
  sheet.set_clip({0, 0, w, h});
  sheet.fill(0, 0, w, h, static_cast<std::uint32_t>(background));
  const auto c = static_cast<std::uint32_t>(colour);
  sheet.hline(1, w - 1, 0, c);
  sheet.hline(1, w - 1, h - 1, c);
  sheet.vline(0, 1, h - 1, c);
  sheet.vline(w - 1, 1, h - 1, c);
  // The frame lines stop one pixel short of the corners; these four inner pixels join them
  // diagonally and give the box its rounded look.
  sheet.put(1, 1, c);
  sheet.put(w - 2, 1, c);
  sheet.put(1, h - 2, c);
  sheet.put(w - 2, h - 2, c);
  // The outermost corner pixels are written last, because the fill above has already given them
  // the background colour; index 0 replaces it.
  sheet.put(0, 0, 0);
  sheet.put(w - 1, 0, 0);
  sheet.put(0, h - 1, 0);
  sheet.put(w - 1, h - 1, 0);
  sheet.set_clip(clip);
}

/// The box drawn a second time to its right and the seconds and hundredths
/// of v milliseconds beside each other, right of (xr, yr).
DrawResult draw_precise_seconds(std::int32_t v, std::int32_t column, std::int32_t xr, std::int32_t yr,
                                std::int32_t x_box, std::int32_t y_box, TurnTimerPictures& pictures, DrawList& list) {
  const IndexedSurface& sheet = pictures.glyph_sheet();
  push_hud_picture(list, 3, x_box + timer_pixels(40), y_box, static_cast<std::uint32_t>(pictures.sheet_id()),
                   sheet.width(), sheet.height());
  const auto seconds = pictures.draw(1, hud_style(decimal_text(v / 1000), column, 0, 0));
  if (!seconds) return std::unexpected(text_error_code(seconds.error()));
  // Half the text's width is taken off, so its right edge stays at xr + 23 pixels whether there
  // are one or two digits. The hundredths below add half their width, so their left edge stays at
  // xr + 31, leaving a fixed gap of 8 pixels.
  push_hud_picture(list, 0, xr + timer_pixels(23) - half_pixels(seconds->width), yr, *seconds);
  // Cut, not rounded: 12345 ms gives 12 on the left and 345 / 10 = 34 here. The zero padding keeps
  // 50 ms as 05.
  const auto hundredths = pictures.draw(2, hud_style(fmt::format("{:02}", (v % 1000) / 10), column, 0, 0));
  if (!hundredths) return std::unexpected(text_error_code(hundredths.error()));
  push_hud_picture(list, 2, xr + timer_pixels(31) + half_pixels(hundredths->width), yr, *hundredths);
  return {};
}

std::uint8_t as_flag(bool b) { return b ? 1 : 0; }

}  // namespace

void push_hud_picture(DrawList& list, std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t image,
                      std::int32_t width, std::int32_t height) {
  list.push(ScreenPictureRequest{layer, x, y, image, 0, width, height, 0});
}

void push_hud_picture(DrawList& list, std::int32_t layer, std::int32_t x, std::int32_t y, const RenderedText& text) {
  push_hud_picture(list, layer, x, y, static_cast<std::uint32_t>(text.image_id), text.width, text.height);
}

bool TurnTimerView::clock_running() const {
  // Any one of these conditions stops the clock. A busy worm does so only when the scheme's
  // setting asks for it. The result only picks text colours in draw_turn_timer; no time is counted
  // here.
  return turn_over == 0 && retreat_pending == 0 && retreat_ms == 0 && turn_team != 0 && paused == 0 &&
         !(busy_stops_clock != 0 && worm_busy != 0);
}

TurnTimerView make_turn_timer_view(const sim::MatchState& state, const sim::Manager& manager,
                                   const sim::setup::MatchRequest& request, const ViewInfo& view) {
  using assets::SchemeOption;
  TurnTimerView v;
  v.view_width = view.hud_width;
  v.view_height = view.previous_hud_view_height;
  v.precise = 0;
  v.team_total_shown = 0;
  v.round_time_shown =
      as_flag(request.scheme[assets::scheme_option_descriptor(SchemeOption::show_round_time).byte] != 0);
  v.busy_stops_clock = as_flag(state.settings.freeze_stops_clock() != 0);
  v.speed = kFullLevel;
  // The byte is read as signed before widening, so 0xFF becomes 0xFFFF and not 0x00FF.
  // draw_turn_timer tests the top bit of the result to choose the base for counting up.
  const auto turn_time =
      static_cast<std::int8_t>(request.scheme[assets::scheme_option_descriptor(SchemeOption::turn_time).byte]);
  v.turn_time_setting = static_cast<std::uint16_t>(static_cast<std::int16_t>(turn_time));
  v.background = view.colours[kRoleBlack];
  v.frame_red = view.colours[1];
  v.frame_blue = view.colours[2];
  v.frame_grey = view.colours[kRoleGrey];
  v.turn_team = manager.current_team;
  // Without a team in 1 to 6 the colour and the busy flag keep their zero defaults, and no worm is
  // looked up.
  if (v.turn_team >= 1 && v.turn_team <= 6) {
    const sim::setup::TeamSlot* slot = sim::setup::round_team(request, v.turn_team);
    // Team colours sit one place after their number in the colour table, so colour 0 reads entry
    // 1. A team without a slot is treated as colour 0, and a role of 11 or more gives palette
    // index 0.
    const std::int32_t role = (slot != nullptr ? slot->colour : 0) + 1;
    v.team_colour = role < 11 ? view.colours[static_cast<std::size_t>(role)] : 0;
    const std::int32_t worm = manager.current_worm;
    if (worm >= 1 && worm <= 8) v.worm_busy = as_flag(state.worm(v.turn_team, worm).busy() != 0);
  }
  v.frame = static_cast<std::int32_t>(state.frame_block.frame);
  v.step_fraction = view.step_fraction;
  v.shown_team = manager.shown_team;
  v.slide = manager.meter_level;
  v.slide_target = manager.meter_target;
  v.team_total = manager.team_score_shown;
  v.round_ms = manager.round_time_left;
  v.turn_ms = manager.turn_time_shown;
  v.retreat_pending = as_flag(manager.retreating != 0);
  v.retreat_ms = manager.retreat_left;
  v.turn_ended = as_flag(manager.turn_ended != 0);
  v.turn_over = as_flag(manager.end_posted != 0);
  v.paused = as_flag(manager.paused != 0);
  return v;
}

DrawResult draw_turn_timer(const TurnTimerView& view, std::int32_t& remembered_team, TurnTimerPictures& pictures,
                           DrawList& list) {
  const std::int32_t cx = half_pixels(view.view_width);
  const std::int32_t cy = half_pixels(view.view_height);
  const bool precise = view.precise != 0;
  // The speed text and the round clock move up 10 pixels to make room for the team total.
  const std::int32_t b = view.team_total_shown != 0 ? timer_pixels(10) : 0;
  // Subtracting half the view's width measures from the left edge: the plain layout centres these
  // texts 38 pixels in from it.
  const std::int32_t x_left = timer_pixels(precise ? 58 : 38) - cx;

  if (view.speed != kFullLevel) {
    const auto speed =
        pictures.draw(7, hud_style(speed_text(view.speed, precise), 1, view.background, view.frame_blue));
    if (!speed) return std::unexpected(text_error_code(speed.error()));
    push_hud_picture(list, 0, x_left, cy - timer_pixels(86) - b, *speed);
  }
  const std::string clock = precise ? precise_clock_text(view.frame, view.step_fraction) : clock_text(view.frame);
  const auto round_clock = pictures.draw(0, hud_style(clock, 7, view.background, view.frame_grey));
  if (!round_clock) return std::unexpected(text_error_code(round_clock.error()));
  push_hud_picture(list, -1, x_left, cy - timer_pixels(65) - b, *round_clock);
  // Between turns only the speed and the round clock are shown. The remembered team is left alone,
  // so the same team's next turn needs no repaint.
  if (view.turn_team == 0) return {};

  if (view.team_total_shown != 0) {
    // At slide 0 the total is centred 50 pixels outside the left edge; at 1.0 it stands at 88 - 50
    // = 38 pixels inside, in line with the clock above, or at 58 in the precise layout.
    const std::int32_t x = scaled_by(view.slide, precise ? 108 : 88) - cx - timer_pixels(50);
    std::string total = fmt::format("{:5}", view.team_total);
    // Only the leading padding is replaced, so a total of 42 reads ---42.
    for (char& c : total) {
      if (c != ' ') break;
      c = '-';
    }
    const auto placed = pictures.draw(5, hud_style(std::move(total), 6, view.background, view.team_colour));
    if (!placed) return std::unexpected(text_error_code(placed.error()));
    push_hud_picture(list, -1, x, cy - timer_pixels(59), *placed);
  }

  const std::int32_t x_box = timer_pixels(38) - cx;
  std::int32_t y_box = 0;
  // The precise layout holds the box at its full height as soon as it is due to be shown or a
  // retreat is on, without waiting for the slide.
  if (precise && (view.slide_target != 0 || view.retreat_pending != 0 || view.retreat_ms != 0)) {
    y_box = cy - timer_pixels(30);
  } else {
    const std::int32_t slide = precise && view.slide < 0 ? 0 : view.slide;
    // The box's centre travels 60 pixels: 30 below the bottom edge at slide 0, 30 above it at 1.0.
    // A slide beyond 1.0 lifts it further.
    y_box = cy + timer_pixels(30) - scaled_by(slide, 60);
  }

  const bool running = view.clock_running();
  std::int32_t column = 0;
  if (view.turn_ms != 0) {
    // In the last five seconds the colour changes every quarter second: 5000 / 250 = 20 is even
    // and steady, 4900 / 250 = 19 is odd and blinks. The stopped clock blinks too, but with its
    // own pair of columns.
    const bool blink = view.turn_ms <= 5000 && (view.turn_ms / 250) % 2 != 0;
    column = running ? (blink ? 0 : 6) : (blink ? 8 : 7);
  }

  IndexedSurface& sheet = pictures.glyph_sheet();
  // The sheet keeps its pixels between frames, so it is painted only when the team changes. This
  // must come before the box is pushed here and before draw_precise_seconds pushes the same sheet
  // again.
  if (view.turn_team != remembered_team) {
    paint_timer_box(sheet, view.background, view.team_colour);
    remembered_team = view.turn_team;
  }
  push_hud_picture(list, 1, x_box, y_box, static_cast<std::uint32_t>(pictures.sheet_id()), sheet.width(),
                   sheet.height());

  // In the precise layout a running retreat takes the whole box, so neither the round time nor the
  // turn time is drawn. The plain layout has no such case and goes on to show the turn time.
  if (precise && view.turn_ended == 0 && view.retreat_pending == 0 && view.retreat_ms != 0) {
    return draw_precise_seconds(view.retreat_ms, 0, x_box + kFullLevel, y_box + kFullLevel, x_box, y_box, pictures,
                                list);
  }

  std::int32_t turn_y = y_box + kFullLevel;
  if (view.round_time_shown != 0 || precise) {
    // The plain line rounds up to whole seconds, so 59001 ms reads 01:00 and 00:00 appears only
    // when nothing is left. The precise line cuts instead, since its hundredths show the rest.
    const std::int32_t t = precise ? view.round_ms : view.round_ms + 999;
    const std::int32_t r = view.round_ms == 0 ? 0 : running ? 6 : 7;
    const std::string minutes = fmt::format("{:02}:{:02}", (t / 1000) / 60, (t / 1000) % 60);
    const auto line = pictures.draw(3, hud_style(minutes, r, 0, 0));
    if (!line) return std::unexpected(text_error_code(line.error()));
    const std::int32_t y = y_box + timer_pixels(10);
    if (!precise) {
      push_hud_picture(list, 0, x_box + kFullLevel, y, *line);
    } else {
      push_hud_picture(list, 0, x_box + timer_pixels(24) - half_pixels(line->width), y, *line);
      const auto hundredths = pictures.draw(4, hud_style(fmt::format("{:02}", (t % 1000) / 10), r, 0, 0));
      if (!hundredths) return std::unexpected(text_error_code(hundredths.error()));
      push_hud_picture(list, 2, x_box + timer_pixels(32) + half_pixels(hundredths->width), y, *hundredths);
    }
    turn_y = y_box - timer_pixels(5);
  }

  const std::int32_t m = view.turn_ms;
  // The limit is 0x8000 * 1000 ms, the smallest time a setting with its top bit set can stand for
  // when read as unsigned.
  const bool counting_up = m >= 32'768'000;
  std::int32_t shown = m;
  if (counting_up) {
    // The setting is read unsigned here: 0xFFFF gives a base of 65535000 ms. When turn_ms has
    // fallen to 65525000, the difference is 10000 and the box shows 10, so a falling counter is
    // shown as rising time. Without the top bit the base is the largest 32-bit value.
    const std::int64_t base = (view.turn_time_setting & 0x8000) != 0
                                  ? static_cast<std::int64_t>(view.turn_time_setting) * 1000
                                  : std::int64_t{2'147'483'647};
    shown = static_cast<std::int32_t>(base - m);
  }
  if (precise) {
    return draw_precise_seconds(shown, column, x_box + kFullLevel, turn_y, x_box, y_box, pictures, list);
  }
  // Elapsed time is cut to whole seconds, remaining time is rounded up: 5001 ms left reads 6, 5000
  // reads 5, and 0 is reached only at the very end.
  const std::int32_t seconds = counting_up ? shown / 1000 : static_cast<std::int32_t>((std::int64_t{m} + 999) / 1000);
  const auto line = pictures.draw(1, hud_style(decimal_text(seconds), column, 0, 0));
  if (!line) return std::unexpected(text_error_code(line.error()));
  push_hud_picture(list, 0, x_box + kFullLevel, turn_y, *line);
  return {};
}

void HudFades::update_turn(std::int32_t rate, bool toggle, bool replaying) {
  // About two thirds of the rate, since 43690 / 65536 is just under 0.667; a rate of 0x10000 gives
  // 43690. The product is formed in 64 bits because it can exceed 32.
  const std::int32_t r = static_cast<std::int32_t>((static_cast<std::int64_t>(rate) * 43690) >> 16);
  const std::int32_t target = energy_bars_on != 0 ? kFullLevel : 0;
  // Within one step of the target the level is set to it exactly; otherwise it would swing around
  // the target without settling.
  if (std::abs(target - energy_bars) <= r) {
    energy_bars = target;
  } else {
    energy_bars += energy_bars < target ? r : -r;
  }
  // The switch flips after the level has moved, so a toggle starts to show on the next call.
  if (toggle) energy_bars_on = energy_bars_on != 0 ? 0 : 1;
  const std::int32_t g = replaying ? kFullLevel : 0;
  // The marker appears at once but leaves gradually. While replaying, the difference is not
  // positive and the slide jumps to 1.0; afterwards it falls by r each call until it is within
  // about a tenth of 0, then drops to 0, where draw_replay_marker stops drawing.
  if (replay_slide - g > 6553) {
    replay_slide -= r;
  } else {
    replay_slide = g;
  }
}

void HudFades::update_step(bool hidden) {
  // About a twentieth of the full level. A complete fade takes 21 calls: twenty steps leave a
  // distance of 16, and the last call closes it.
  constexpr std::int32_t kStep = 3276;
  const std::int32_t target = hidden ? 0 : kFullLevel;
  if (std::abs(target - hud) <= kStep) {
    hud = target;
  } else {
    hud += hud < target ? kStep : -kStep;
  }
}

ReplayMarkerView make_replay_marker_view(const HudFades& fades, const sim::MatchState& state, const ViewInfo& view) {
  // These values follow the field order of ReplayMarkerView. Many neighbours share one type, so a
  // swapped pair would still compile.
  return {fades.replay_slide,
          view.hud_width,
          view.previous_hud_view_height,
          view.shown_time,
          static_cast<std::int32_t>(state.frame_block.frame),
          view.replay_end_frame,
          view.colours[kRoleBlack],
          view.colours[1]};
}

DrawResult draw_replay_marker(const ReplayMarkerView& view, BoardPictures& pictures, DrawList& list) {
  constexpr std::uint32_t kReplaySprite = 594;
  if (view.slide == 0) return {};
  // The same offset goes into x and y, so the marker moves diagonally: in place at slide 1.0, and
  // up to 110 pixels left and up as the slide nears 0. In place, its centre is 55 pixels from the
  // left and top edges.
  const std::int32_t off = scaled_by(view.slide - kFullLevel, 110);
  const std::int32_t x = off + half_pixels(110 - view.view_width);
  const std::int32_t y = off + half_pixels(110 - view.view_height);
  // The time is in 16.16 steps, so the divided value grows by 1.0 every 25 steps.
  list.push(ScreenSpriteRequest{-2, x, y, kReplaySprite, view.display_time / 25});
  const auto text = pictures.draw(
      1, hud_style(replay_countdown_text(view.frame, view.replay_end), 6, view.background, view.frame_red));
  if (!text) return std::unexpected(text_error_code(text.error()));
  push_hud_picture(list, 0, x, y + timer_pixels(48), *text);
  return {};
}

BoardLineNote board_line_note(const sim::events::BoardLine& event) { return {0, 0, event.line.colour(), event.slot}; }

DrawResult keep_board_line(BoardSlots& slots, const BoardLineNote& note, std::string_view text) {
  // The colour column of each match font; font 0 names none.
  static constexpr std::array<std::int32_t, 29> kFontColumns = {10, 0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5,
                                                                6,  7, 0, 1, 2, 3, 4, 5, 6, 9, 6, 8, 7, 6};
  // A slot outside the ring counts as success and is checked first, so its font number is not
  // looked at.
  if (note.slot < 0 || static_cast<std::size_t>(note.slot) >= kBoardSlots) return {};
  // The sign only marks a line that holds longer, so the column comes from the magnitude: font -10
  // uses entry 10, which is column 1. Widening first keeps the lowest 32-bit number from
  // overflowing.
  const std::int64_t font = std::abs(static_cast<std::int64_t>(note.font));
  // Checked before the slot is touched, so a bad font leaves the earlier line whole.
  if (font >= static_cast<std::int64_t>(kFontColumns.size())) return std::unexpected(1);
  BoardLineSlot& slot = slots[static_cast<std::size_t>(note.slot)];
  slot.team = note.team;
  slot.is_private = note.is_private;
  slot.column = kFontColumns[static_cast<std::size_t>(font)];
  slot.text.assign(text.substr(0, std::min<std::size_t>(text.size(), 127)));
  return {};
}

BoardLineView make_board_line_view(const sim::MatchState& state, const BoardSlots& slots, const ViewInfo& view,
                                   const HudFades& fades, const TeamVisibility& visibility, std::uint8_t& refresh) {
  const sim::BoardState& board = state.status.board;
  const auto n = static_cast<std::int32_t>(kBoardSlots);
  // The double remainder brings any tail into 0 to 19, negative ones included: 23 reads slot 3 and
  // -1 reads slot 19.
  const BoardLineSlot& slot = slots[static_cast<std::size_t>(((board.tail % n) + n) % n)];
  BoardLineView v;
  v.shown = as_flag(board.state != 0);
  v.text = slot.text;
  v.column = slot.column;
  v.is_private = slot.is_private;
  // Team 0 fails the range test, so the round's own lines get 0 here. They are still drawn,
  // because draw_board_line looks at this flag only for private lines.
  v.visible = as_flag(slot.team >= 1 && slot.team <= 6 && visibility.visible[static_cast<std::size_t>(slot.team)] != 0);
  v.level = board.fade;
  v.background = view.colours[kRoleBlack];
  v.frame_grey = view.colours[kRoleGrey];
  v.view_height = view.previous_hud_view_height;
  v.replay_slide = fades.replay_slide;
  // Reading the flag clears it, so exactly one view carries each request. A view that is made but
  // not drawn loses it.
  v.refresh = std::exchange(refresh, std::uint8_t{0});
  return v;
}

DrawResult draw_board_line(const BoardLineView& view, BoardPictures& pictures, DrawList& list) {
  // Handled before the early return: the caller's flag is already cleared, so a hidden board would
  // otherwise drop the request.
  if (view.refresh != 0) pictures.refresh(0);
  if (view.shown == 0) return {};
  const auto text = pictures.draw(0, TextStyle{view.text, view.column, view.background, view.frame_grey, view.level});
  if (!text) return std::unexpected(text_error_code(text.error()));
  // This test comes after the text is rendered, so a line hidden from the viewer still keeps its
  // picture up to date and can still report a text error.
  if (view.is_private != 0 && view.visible == 0) return {};
  const std::int32_t y =
      half_pixels(text->height) - half_pixels(view.view_height) + scaled_by(view.replay_slide, 10) + 0x38000;
  push_hud_picture(list, 0, 0, y, *text);
  return {};
}

}  // namespace pvr::renderer::match_view
