/// @file turn_timer.h The screen elements over the landscape that show the
/// match's time: the turn timer box with the round clock, the speed factor
/// and the team total above it; the instant-replay marker with its
/// countdown; the board line; and the HUD's fades.
///
/// Every position is a 16.16 screen position from the view's centre, x to
/// the right and y downwards; a picture request names the picture's centre.
/// A drawing function ends at a store's first error and gives that error
/// byte; requests already pushed stay. A draw list that refuses a request is
/// not an error.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/hud/hud_texts.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/object_drawers.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"
#include "sim/setup/match_request.h"

namespace pvr::renderer::match_view {

/// Pushes a screen-space picture of an image's top-left width x height
/// pixels, centred on (x, y).
void push_hud_picture(DrawList& list, std::int32_t layer, std::int32_t x, std::int32_t y, std::uint32_t image,
                      std::int32_t width, std::int32_t height);
void push_hud_picture(DrawList& list, std::int32_t layer, std::int32_t x, std::int32_t y, const RenderedText& text);
/// Half of n pixels in 16.16, truncated toward zero.
constexpr std::int32_t half_pixels(std::int32_t n) {
  return static_cast<std::int32_t>(static_cast<std::int64_t>(n) * 65536 / 2);
}

/// What the turn timer reads each frame. Flags are 0 or 1.
struct TurnTimerView {
  std::int32_t view_width = 0;
  /// The previous frame's view height.
  std::int32_t view_height = 0;
  std::uint8_t precise = 0;
  std::uint8_t team_total_shown = 0;
  std::uint8_t round_time_shown = 0;
  std::uint8_t busy_stops_clock = 0;
  std::int32_t speed = 0x10000;  ///< 16.16
  /// The scheme's turn time, sign-extended, as 16 bits.
  std::uint16_t turn_time_setting = 0;
  std::int32_t background = 0;
  std::int32_t frame_red = 0;
  std::int32_t frame_blue = 0;
  std::int32_t frame_grey = 0;
  /// The palette index of the turn team's colour; 0 without a turn team.
  std::int32_t team_colour = 0;
  std::int32_t frame = 0;
  std::int32_t step_fraction = 0;
  std::int32_t shown_team = 0;
  std::int32_t slide = 0;         ///< 16.16
  std::int32_t slide_target = 0;  ///< 16.16
  std::int32_t team_total = 0;
  std::int32_t round_ms = 0;
  std::int32_t turn_ms = 0;
  std::uint8_t retreat_pending = 0;
  std::int32_t retreat_ms = 0;
  std::int32_t turn_team = 0;
  std::uint8_t turn_ended = 0;
  std::uint8_t turn_over = 0;
  std::uint8_t paused = 0;
  std::uint8_t worm_busy = 0;

  /// The simulation counts the turn's time down.
  bool clock_running() const;
};

/// The request carries no open-view flag, no team totals option and no
/// speed factor: the clocks are plain, the total hidden, the speed 1.0.
TurnTimerView make_turn_timer_view(const sim::MatchState& state, const sim::Manager& manager,
                                   const sim::setup::MatchRequest& request, const ViewInfo& view);
/// `remembered_team` is the team the box was last painted for (0 at first).
DrawResult draw_turn_timer(const TurnTimerView& view, std::int32_t& remembered_team, TurnTimerPictures& pictures,
                           DrawList& list);

/// The scene's four HUD values.
struct HudFades {
  std::int32_t energy_bars = 0;  ///< 16.16, the teams' panel
  std::uint8_t energy_bars_on = 0;
  std::int32_t hud = 0x10000;     ///< 16.16
  std::int32_t replay_slide = 0;  ///< 16.16

  /// Once per displayed turn with the turn's slow step rate.
  void update_turn(std::int32_t rate, bool toggle, bool replaying);
  /// Once per simulation step; `hidden` when the step hid the HUD.
  void update_step(bool hidden);
};

struct ReplayMarkerView {
  std::int32_t slide = 0;  ///< 16.16
  std::int32_t view_width = 0;
  std::int32_t view_height = 0;
  std::int32_t display_time = 0;  ///< 16.16 steps
  std::int32_t frame = 0;
  std::int32_t replay_end = 0;
  std::int32_t background = 0;
  std::int32_t frame_red = 0;
};

ReplayMarkerView make_replay_marker_view(const HudFades& fades, const sim::MatchState& state, const ViewInfo& view);
DrawResult draw_replay_marker(const ReplayMarkerView& view, BoardPictures& pictures, DrawList& list);

/// The scene's memory of one line of the simulation's ring of board lines.
struct BoardLineSlot {
  std::int32_t team = 0;
  std::uint8_t is_private = 0;
  std::int32_t column = 0;
  std::string text;  ///< at most 127 bytes
};
inline constexpr std::size_t kBoardSlots = 20;
using BoardSlots = std::array<BoardLineSlot, kBoardSlots>;

/// What a board-line event tells the scene.
struct BoardLineNote {
  std::int32_t team = 0;
  std::uint8_t is_private = 0;
  /// A match font number; negative for a line that holds longer.
  std::int32_t font = 0;
  std::int32_t slot = 0;
};
/// The simulation's lines name neither a team nor a privacy: every line is
/// the round's own and public.
BoardLineNote board_line_note(const sim::events::BoardLine& event);
/// Keeps a line in its slot; a slot of 20 or more is ignored. Error 1 for a
/// font number of 29 or more.
DrawResult keep_board_line(BoardSlots& slots, const BoardLineNote& note, std::string_view text);

struct BoardLineView {
  std::uint8_t shown = 0;
  std::string text;
  std::int32_t column = 0;
  std::uint8_t is_private = 0;
  std::uint8_t visible = 0;
  std::int32_t level = 0;  ///< 16.16
  std::int32_t background = 0;
  std::int32_t frame_grey = 0;
  std::int32_t view_height = 0;
  std::int32_t replay_slide = 0;
  std::uint8_t refresh = 0;
};

/// `refresh` is taken and cleared.
BoardLineView make_board_line_view(const sim::MatchState& state, const BoardSlots& slots, const ViewInfo& view,
                                   const HudFades& fades, const TeamVisibility& visibility, std::uint8_t& refresh);
DrawResult draw_board_line(const BoardLineView& view, BoardPictures& pictures, DrawList& list);

}  // namespace pvr::renderer::match_view
