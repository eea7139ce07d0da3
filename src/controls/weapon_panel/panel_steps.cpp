/// @file panel_steps.cpp The panel's sources and the match input's panel steps.
#include "controls/weapon_panel/panel_steps.h"

#include <algorithm>
#include <array>

namespace pvr::controls {
namespace {

// Runs one display turn of the weapon panel for a source, either a team or the browsing viewer.
// team_panel and manager_panel build the source and hand it to panel_step, which opens the panel,
// moves its pointer, picks or closes. Buttons are read and then consumed, so one press acts once.
// A pick comes back as a PanelPick, and only team_panel turns it into a weapon selection.
// allow_pick separately tells the panel whether its team may pick.
constexpr std::int32_t kPanelHighestWeapon = 70;

/// The worm record of the team's worm, or null.
const sim::WormRecord* panel_worm_record(const sim::MatchState& state, std::int32_t team, std::int32_t worm) {
  // Teams count from 1 to 6 and worms from 1 to 8; a worm of 0 gives null, so callers must test
  // the result.
  if (team < 1 || team > 6 || worm < 1 || worm > 8) return nullptr;
  return &state.worm(team, worm);
}

void close_panel(PanelContext& context) {
  context.panel.close(context.pointer_claims);
  if (context.panel_exclusive) context.host.apply_panel_rule();
}

bool repeating(PanelContext& context, Action action) {
  return context.table.is_active(context.keys, action, PressTag::repeating);
}

}  // namespace

// Any ammo other than 0 counts as stock, negative amounts included. A team number out of range
// counts as having none, which keeps the panel from opening.
bool TeamSource::has_no_weapons() const {
  if (team_.team < 1 || team_.team > 6) return true;
  for (std::int32_t w = 1; w <= kPanelHighestWeapon; ++w) {
    if (context_.state.ammo(team_.team, w) != 0) return false;
  }
  return true;
}

bool TeamSource::turn_allows() const {
  // Either condition settles the answer before the worm is looked at. A rule of zero or below goes
  // on to the worm's own tests.
  if (context_.state.settings.logic_version() == 51 || context_.host.aim_lock_rule() > 0) return true;
  if (team_.worm < 1) return false;
  const sim::WormRecord* record = panel_worm_record(context_.state, team_.team, team_.worm);
  return record != nullptr && record->busy() == 0 && team_.may_select != 0 && !context_.host.weapon_used(team_);
}

bool TeamSource::worm_key_held() const {
  static constexpr std::array kWormKeys{Action::jump,   Action::fire,     Action::walk_left, Action::walk_right,
                                        Action::aim_up, Action::aim_down, Action::backflip,  Action::next_worm};
  // One held key is enough, and panel_step then closes the panel.
  return std::any_of(kWormKeys.begin(), kWormKeys.end(),
                     [this](Action action) { return context_.table.is_active(context_.keys, action, PressTag::held); });
}

// Looks through the alliances' stocks instead of one team's, at most six of them. With no
// alliances the answer is true.
bool ManagerSource::has_no_weapons() const {
  const std::size_t rows = std::min<std::size_t>(context_.state.settings.alliance_count(), 6);
  for (std::size_t a = 0; a < rows; ++a) {
    const sim::WeaponStock& stock = context_.state.teams.stocks[a];
    for (std::size_t w = 1; w <= kPanelHighestWeapon; ++w) {
      if (stock.ammo[w] != 0) return false;
    }
  }
  return true;
}

void allow_pick(PanelContext& context, const sim::Team& team) {
  WeaponPanel& panel = context.panel;
  if (team.team != panel.team) return;
  const sim::MatchState& state = context.state;
  const sim::WormRecord* worm = panel_worm_record(state, team.team, team.worm);
  // The null test must stay ahead of busy() and state(). A worm in state 100 may pick even when
  // may_select is 0.
  const bool may = !context.all_rows && team.player == context.viewer && state.status.sync_replaying == 0 &&
                   team.in_turn != 0 && !context.host.weapon_used(team) && !context.host.turn_stopped(team) &&
                   worm != nullptr && worm->busy() == 0 && (team.may_select != 0 || worm->state() == 100);
  panel.set_may_pick(may, context.host.keys_on());
}

PanelPick panel_step(PanelContext& context, PanelSource& source) {
  WeaponPanel& panel = context.panel;
  const sim::MatchState& state = context.state;
  // Team sources drive only a panel that has a team, and browsing only one that has none.
  if ((source.team() == 0) != (panel.team == 0)) return {};
  if (!panel.team_may_pick(state) && !context.all_rows && state.settings.logic_version() < 51) {
    close_panel(context);
    return {};
  }
  if (!panel.opened) {
    if (!source.owns_pointer()) return {};
    if ((context.host.read_buttons().buttons & kSecondaryButton) == 0) return {};
    if (source.has_no_weapons()) return {};
    // Without this the secondary press that opens the panel would still be held at the closing
    // test below and shut it again.
    context.host.consume_buttons(kPrimaryButton | kSecondaryButton);
    // Drops motion gathered before the opening, so the panel's pointer does not jump.
    context.keys.take_pointer_motion();
    if (source.team() != 0) {
      panel.show_team(state, source.team());
    } else if (panel.row_count == 0) {
      context.sound_requests.push_back(kSoundWarningBeep);
      return {};
    }
    panel.open(context.pointer_claims);
    if (context.panel_exclusive) context.host.apply_panel_rule();
    // The opening press never picks; a team that may act ends its step here.
    if (source.turn_allows()) return {};
  }
  // Only the front claim moves the panel; behind another claim it stays open and untouched.
  if (context.pointer_claims.rank(panel.claim) != 0) return {};
  // Must come before the buttons are consumed, or the presses would be lost to the tests below.
  const ButtonRead read = context.host.read_buttons();
  const Motion motion = context.keys.take_pointer_motion();
  context.host.consume_buttons(kSecondaryButton);
  if ((read.buttons & kSecondaryButton) != 0 || source.worm_key_held() ||
      (context.panel_exclusive && repeating(context, Action::panel_close))) {
    close_panel(context);
    return {};
  }
  // Whole pixels become 16.16: 3 gives 196608 and -1 gives -65536. The shift is done unsigned
  // because the motion can be negative.
  panel.set_motion(static_cast<std::int32_t>(static_cast<std::uint32_t>(motion.dx) << 16),
                   static_cast<std::int32_t>(static_cast<std::uint32_t>(motion.dy) << 16));
  panel.apply_motion();
  context.host.consume_buttons(kPrimaryButton);
  bool pick = (read.buttons & kPrimaryButton) != 0;
  if (context.panel_exclusive) {
    // Held keys count as 1, so opposite directions cancel out.
    const std::int32_t right = repeating(context, Action::panel_right);
    const std::int32_t left = repeating(context, Action::panel_left);
    const std::int32_t down = repeating(context, Action::panel_down);
    const std::int32_t up = repeating(context, Action::panel_up);
    if (right - left != 0 || down - up != 0) panel.move_by_keys(right - left, down - up);
    if (repeating(context, Action::panel_pick)) pick = true;
  }
  if (!pick) return {};
  // A tab is tried before a weapon, and a pick on a tab never returns a weapon.
  const std::int32_t tab = panel.tab_under_pointer();
  if (tab >= 0) {
    // With all rows shown, viewer 12 may open any row; others only a row of their own alliance. A
    // refusal makes no sound.
    if (!(context.all_rows && context.viewer == 12) &&
        !state.player_in_alliance(context.viewer, panel.row_alliance(tab))) {
      return {};
    }
    context.sound_requests.push_back(kSoundCursorSelect);
    panel.select_row(tab);
    return {};
  }
  if (panel.hovered_weapon != 0 && panel.team_may_pick(state)) {
    context.sound_requests.push_back(kSoundCursorSelect);
    return {panel.hovered_weapon, true};
  }
  // Reached when no weapon is under the pointer or the team may not pick now.
  context.sound_requests.push_back(kSoundWarningBeep);
  return {};
}

// A turn without a pick leaves weapon_chosen as it was; it is not cleared here.
void team_panel(PanelContext& context, const sim::Team& team) {
  TeamSource source(team, context);
  const PanelPick pick = panel_step(context, source);
  if (!pick.picked) return;
  context.host.select_weapon(team, pick.weapon);
  context.weapon_chosen = true;
}

// The returned pick is dropped, so browsing selects no weapon.
void manager_panel(PanelContext& context, std::int32_t claim) {
  ManagerSource source(context, claim);
  panel_step(context, source);
}

}  // namespace pvr::controls
