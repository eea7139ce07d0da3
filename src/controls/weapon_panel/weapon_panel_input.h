/// @file weapon_panel_input.h The weapon panel as the match input drives it:
/// its state and the panel steps over the match input's per-frame context.
/// Main thread only.
#pragma once

#include <cstdint>

#include "controls/match_input/input_context.h"
#include "controls/weapon_panel/weapon_panel.h"

namespace pvr::controls {

/// The match input's panel: the operations the match input calls, each on
/// the panel's state, and the team and viewer steps run with the frame's
/// pointer buttons, claims and sound requests.
class WeaponPanelInput final : public PanelInput {
 public:
  void reset(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t caption_height) override {
    panel_.reset(state, viewer, all_rows, caption_height);
  }
  void frame(const sim::MatchState& state, std::int32_t viewer, bool all_rows, std::int32_t elapsed) override {
    panel_.frame(state, viewer, all_rows, elapsed);
  }
  bool is_open() const override { return panel_.opened; }
  std::int32_t team() const override { return panel_.team; }
  void set_team(std::int32_t team) override { panel_.team = team; }
  bool team_may_pick(const sim::MatchState& state) const override { return panel_.team_may_pick(state); }
  void show_team(const sim::MatchState& state, std::int32_t team) override { panel_.show_team(state, team); }
  void select_row(std::int32_t row) override { panel_.select_row(row); }
  void mark() override { panel_.dirty = true; }
  void close(ClaimList& pointer_claims) override { panel_.close(pointer_claims); }
  void set_motion(std::int32_t dx, std::int32_t dy) override { panel_.set_motion(dx, dy); }
  void allow_pick(InputContext& context, const sim::Team& team) override;
  void team_panel(InputContext& context, const sim::Team& team, TeamKeys& keys) override;
  void manager_panel(InputContext& context, std::int32_t claim) override;

  /// The state the panel's picture paints.
  WeaponPanel& panel() { return panel_; }
  const WeaponPanel& panel() const { return panel_; }

 private:
  WeaponPanel panel_;
};

}  // namespace pvr::controls
