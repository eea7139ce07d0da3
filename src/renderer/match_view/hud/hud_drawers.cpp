/// @file hud_drawers.cpp The HUD's frame part drawers.
#include "renderer/match_view/hud/hud_drawers.h"

#include <algorithm>
#include <stdexcept>

#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {

namespace {

/// The round's Manager, or null.
const sim::Manager* round_manager(const sim::MatchState& state) {
  // Nodes with a nonzero dead mark are passed over, and the first remaining node that holds a
  // Manager wins. The pointer leads into the state's own object list, so it must not be kept
  // beyond the call that received the state.
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    if (const auto* manager = std::get_if<sim::Manager>(&node.body)) return manager;
  }
  return nullptr;
}

// Success becomes an empty optional, so a caller cannot tell a part that drew from one that had
// nothing to draw.
std::optional<std::int32_t> failure_of(const DrawResult& result) {
  if (result) return std::nullopt;
  return result.error();
}

/// The error a panel whose lists name entries past their range reports.
constexpr std::int32_t kPanelOutOfRange = 1;

}  // namespace

// The numbers are copied word for word without range checks. The name's bytes go into the phrase's
// fixed buffer, which must be at least as long as what `name()` yields, as transform does not
// check the room.
Phrase board_phrase(const sim::BoardLineRecord& line) {
  const auto word = [&line](std::size_t i) { return static_cast<std::int32_t>(line.words[i]); };
  Phrase phrase;
  phrase.kind = word(5);
  phrase.text = word(6);
  phrase.variant = word(7);
  phrase.number = word(8);
  phrase.number_style = word(9);
  phrase.flags = word(10);
  phrase.fuse = word(11);
  phrase.bounce = word(12);
  phrase.herd = word(13);
  const auto name = line.name();
  std::ranges::transform(name, phrase.name.begin(), [](std::uint8_t b) { return static_cast<char>(b); });
  return phrase;
}

// Only the addresses are kept, so the request must outlive the drawers just as the visibility
// does.
HudDrawers::HudDrawers(const sim::setup::MatchRequest& request, const TeamVisibility& visibility, bool energy_bars)
    : request_(&request), visibility_(&visibility) {
  fades_.energy_bars_on = energy_bars ? 1 : 0;
}

// Without a live Manager nothing is drawn and no error is reported, whatever the part.
std::optional<std::int32_t> HudDrawers::draw(FramePart part, const sim::MatchState& state, const ViewInfo& view,
                                             DrawList& list) {
  const sim::Manager* manager = round_manager(state);
  if (manager == nullptr) return std::nullopt;
  switch (part) {
    case FramePart::turn_timer:
      if (art_.timer == nullptr) return std::nullopt;
      return failure_of(
          draw_turn_timer(make_turn_timer_view(state, *manager, *request_, view), remembered_team_, *art_.timer, list));
    case FramePart::board:
      if (art_.board == nullptr) return std::nullopt;
      return failure_of(draw_board_line(make_board_line_view(state, slots_, view, fades_, *visibility_, board_refresh_),
                                        *art_.board, list));
    case FramePart::replay_clock:
      if (art_.board == nullptr) return std::nullopt;
      return failure_of(draw_replay_marker(make_replay_marker_view(fades_, state, view), *art_.board, list));
    case FramePart::teams_panel:
      if (art_.teams == nullptr) return std::nullopt;
      // The view is stored before drawing, so `teams_panel()` tells what was last attempted even
      // when the drawing fails.
      teams_panel_ = make_teams_panel_view(state, *manager, *request_, view, fades_, art_.flags, art_.row_height);
      try {
        return failure_of(draw_teams_panel(state.status.turn_order, teams_panel_, bar_paints_, *art_.teams, list));
      } catch (const std::out_of_range&) {
        // The list checks throw in the middle of drawing; commands already pushed stay in the draw
        // list.
        return kPanelOutOfRange;
      }
    default:
      return std::nullopt;
  }
}

// The phrase becomes text when the event arrives, with the words set at that moment.
std::optional<std::int32_t> HudDrawers::hear(const sim::Event& event) {
  const auto* line = std::get_if<sim::events::BoardLine>(&event);
  if (line == nullptr) return std::nullopt;
  const std::string text = art_.words != nullptr ? art_.words->phrase(board_phrase(line->line)) : std::string{};
  return failure_of(keep_board_line(slots_, board_line_note(*line), text));
}

void HudDrawers::step(const sim::MatchState& state, bool hud_hidden) {
  fades_.update_step(hud_hidden);
  const sim::BoardState& board = state.status.board;
  // The mark is set again at each step while the board is in state 1 with no fade, and `draw`
  // hands it to the board line's view.
  if (art_.debris && board.state == 1 && board.fade == 0) board_refresh_ = 1;
}

void HudDrawers::turn(const sim::MatchState& state, std::int32_t slow_step, bool energy_toggle) {
  fades_.update_turn(slow_step, energy_toggle, state.status.sync_replaying != 0);
}

}  // namespace pvr::renderer::match_view
