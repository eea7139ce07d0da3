/// @file hud_drawers.h The frame part drawers of the HUD: the turn timer,
/// the board line, the replay marker and the teams' panel, with the memory
/// they keep between frames (the HUD's fades, the 20 board lines, the team
/// the timer box was painted for and the teams' bar paints). The other parts
/// draw nothing here. Main thread only.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "renderer/match_view/hud/hud_texts.h"
#include "renderer/match_view/hud/teams_panel.h"
#include "renderer/match_view/hud/turn_timer.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/text/board_texts.h"
#include "sim/core/event.h"

namespace pvr::renderer::match_view {

/// The phrase a board line carries: the record's words 5 to 18.
Phrase board_phrase(const sim::BoardLineRecord& line);

/// What the HUD draws with, from the match's art; a missing store leaves
/// its parts undrawn. Not owned.
struct HudArt {
  TurnTimerPictures* timer = nullptr;
  BoardPictures* board = nullptr;
  TeamPanelPictures* teams = nullptr;
  TeamFlags flags{};
  /// The teams' panel's row height.
  std::int32_t row_height = 0;
  /// The board lines' words; without them every line is empty.
  const BoardTexts* words = nullptr;
  /// The map shows falling debris: the flag that gives the weather its
  /// debris (`EffectArt::debris`) also lets the board be rendered again.
  bool debris = false;
};

class HudDrawers final : public PartDrawers {
 public:
  /// `visibility` outlives the drawers.
  HudDrawers(const sim::setup::MatchRequest& request, const TeamVisibility& visibility, bool energy_bars);

  void set_art(HudArt art) { art_ = std::move(art); }

  std::optional<std::int32_t> draw(FramePart part, const sim::MatchState& state, const ViewInfo& view,
                                   DrawList& list) override;
  std::optional<std::int32_t> hear(const sim::Event& event) override;
  void step(const sim::MatchState& state, bool hud_hidden) override;
  void turn(const sim::MatchState& state, std::int32_t slow_step, bool energy_toggle) override;

  const HudFades& fades() const { return fades_; }
  const BoardSlots& board_slots() const { return slots_; }
  const TeamsPanelView& teams_panel() const { return teams_panel_; }
  /// The board line is to be rendered again at the next frame.
  std::uint8_t board_refresh() const { return board_refresh_; }

 private:
  const sim::setup::MatchRequest* request_;
  const TeamVisibility* visibility_;
  HudArt art_;
  HudFades fades_;
  BoardSlots slots_{};
  std::uint8_t board_refresh_ = 0;
  std::int32_t remembered_team_ = 0;
  BarPaints bar_paints_{};
  TeamsPanelView teams_panel_;
};

}  // namespace pvr::renderer::match_view
