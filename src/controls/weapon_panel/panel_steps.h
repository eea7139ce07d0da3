/// @file panel_steps.h The match input's steps of the weapon panel: who may
/// pick, the sources that drive the panel (a team in turn, or the viewer
/// browsing), and one display turn's opening, moving, picking and closing.
/// The match input calls these with a PanelContext over its own members and
/// answers the few things the panel asks of it through PanelHost. Main
/// thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/claim_list.h"
#include "controls/frame_sounds.h"
#include "controls/key_state.h"
#include "controls/key_table.h"
#include "controls/weapon_panel/weapon_panel.h"
#include "sim/core/bodies/team.h"
#include "sim/core/match_state.h"

namespace pvr::controls {

/// The pointer buttons' bits.
inline constexpr std::uint32_t kPrimaryButton = 1;
inline constexpr std::uint32_t kSecondaryButton = 2;

/// What the pointer buttons report: the gathered motion (whole pixels) and
/// the armed, held buttons.
struct ButtonRead {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t buttons = 0;
};

/// What the panel steps ask of the match input.
class PanelHost {
 public:
  virtual ~PanelHost() = default;
  /// The pointer buttons' read with the frame's key state.
  virtual ButtonRead read_buttons() = 0;
  /// Silences the held buttons of the mask until they are released.
  virtual void consume_buttons(std::uint32_t mask) = 0;
  /// The panel context rule, applied at once.
  virtual void apply_panel_rule() = 0;
  /// Selects the weapon for the team's worm (the selection message).
  virtual void select_weapon(const sim::Team& team, std::int32_t weapon) = 0;
  /// The state's switch that lets the live input act.
  virtual bool keys_on() const = 0;
  /// The settings' aim-lock rule (signed).
  virtual std::int32_t aim_lock_rule() const = 0;
  /// The team has used its weapon this turn.
  virtual bool weapon_used(const sim::Team& team) const = 0;
  /// The team's turn is stopped.
  virtual bool turn_stopped(const sim::Team& team) const = 0;
};

/// What every panel step receives, made afresh by the match input.
struct PanelContext {
  const sim::MatchState& state;
  KeyState& keys;
  KeyTable& table;
  ClaimList& pointer_claims;
  WeaponPanel& panel;
  std::vector<std::uint8_t>& sound_requests;
  bool& weapon_chosen;
  PanelHost& host;
  std::int32_t viewer = 0;  ///< this machine's player
  bool all_rows = false;    ///< the settings' all-rows flag
  bool panel_exclusive = false;
};

/// A driver of the panel.
class PanelSource {
 public:
  virtual ~PanelSource() = default;
  /// 1 to 6, or 0 for the viewer's browsing.
  virtual std::int32_t team() const = 0;
  virtual bool owns_pointer() const = 0;
  virtual bool has_no_weapons() const = 0;
  /// The team may act: opening the panel ends its step.
  virtual bool turn_allows() const = 0;
  virtual bool worm_key_held() const = 0;
};

/// A team of this machine's player in turn; a pick selects a weapon.
class TeamSource final : public PanelSource {
 public:
  TeamSource(const sim::Team& team, PanelContext& context) : team_(team), context_(context) {}
  std::int32_t team() const override { return team_.team; }
  bool owns_pointer() const override { return true; }
  bool has_no_weapons() const override;
  bool turn_allows() const override;
  bool worm_key_held() const override;

 private:
  const sim::Team& team_;
  PanelContext& context_;
};

/// The viewer without a team, browsing only.
class ManagerSource final : public PanelSource {
 public:
  ManagerSource(PanelContext& context, std::int32_t claim) : context_(context), claim_(claim) {}
  std::int32_t team() const override { return 0; }
  bool owns_pointer() const override { return context_.pointer_claims.rank(claim_) == 0; }
  bool has_no_weapons() const override;
  bool turn_allows() const override { return false; }
  bool worm_key_held() const override { return false; }

 private:
  PanelContext& context_;
  std::int32_t claim_;
};

struct PanelPick {
  std::int32_t weapon = 0;
  bool picked = false;
  friend bool operator==(const PanelPick&, const PanelPick&) = default;
};

/// Whether the panel's team may pick now; only for the panel's own team.
void allow_pick(PanelContext& context, const sim::Team& team);
/// One turn of the panel for a source.
PanelPick panel_step(PanelContext& context, PanelSource& source);
/// The step of a team's source; a pick selects the weapon and sets
/// weapon_chosen.
void team_panel(PanelContext& context, const sim::Team& team);
/// The step of the viewer's browsing with the viewer's pointer claim.
void manager_panel(PanelContext& context, std::int32_t claim);

}  // namespace pvr::controls
