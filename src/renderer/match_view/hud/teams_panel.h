/// @file teams_panel.h The teams' panel at the bottom centre of the view:
/// one row per team grouped by alliance, each with its name on the left and
/// an energy bar on the right, moved as the simulation's standings lists
/// swap and drop their entries.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/hud/hud_texts.h"
#include "renderer/match_view/hud/turn_timer.h"
#include "renderer/match_view/match_scene.h"
#include "renderer/match_view/object_drawers.h"
#include "sim/core/bodies/manager.h"
#include "sim/core/match_state.h"
#include "sim/setup/match_request.h"

namespace pvr::renderer::match_view {

/// A team's flag picture and whether the art holds one.
struct TeamFlag {
  std::uint32_t image = 0;
  bool shown = false;
};
using TeamFlags = std::array<TeamFlag, 6>;

struct TeamPanelEntry {
  std::string name;  ///< at most 16 bytes
  /// Shows neither name nor flag.
  bool unnamed = false;
  std::int32_t colour_index = 0;  ///< 0 to 5
  std::int32_t colour = 0;        ///< palette index
  /// The team has a current worm.
  bool active = false;
  std::int32_t level = 0;  ///< 16.16 bar level
  std::uint32_t flag_image = 0;
  bool flag_shown = false;
};

struct TeamsPanelView {
  /// Team t at t - 1; those past the state's team count are empty.
  std::array<TeamPanelEntry, 6> entries{};
  std::int32_t row_height = 0;
  std::int32_t frames = 0;
  bool names_shown = true;
  std::int32_t black = 0;
  std::int32_t grey = 0;
  std::int32_t white = 0;
  std::int32_t view_height = 0;
  std::int32_t panel_level = 0;  ///< 16.16
  std::int32_t energy_bars = 0;  ///< 16.16
  std::int32_t hud = 0;          ///< 16.16
};

/// The {bar width, blink} a team's bar picture was last painted with.
struct BarPaint {
  std::int32_t width = 0;
  bool blink = false;
};
using BarPaints = std::array<BarPaint, 6>;

/// The request carries neither the teams' unnamed flags nor the name-hiding
/// option: every team is named and the names are shown.
TeamsPanelView make_teams_panel_view(const sim::MatchState& state, const sim::Manager& manager,
                                     const sim::setup::MatchRequest& request, const ViewInfo& view,
                                     const HudFades& fades, const TeamFlags& flags, std::int32_t row_height);

/// The panel's height in pixels: its alliance blocks' full heights.
std::int32_t teams_panel_height(const sim::TurnOrderPanel& panel, std::int32_t row_height);

/// Draws the panel; a list or team number outside the lists' range throws
/// std::out_of_range.
DrawResult draw_teams_panel(const sim::TurnOrderPanel& panel, const TeamsPanelView& view, BarPaints& paints,
                            TeamPanelPictures& pictures, DrawList& list);

/// A rounded bar with a one-pixel border a, fill b and dark inner corners c
/// over the top-left d x e pixels.
void paint_bar_box(IndexedSurface& picture, std::int32_t a, std::int32_t b, std::int32_t c, std::int32_t d,
                   std::int32_t e);

}  // namespace pvr::renderer::match_view
