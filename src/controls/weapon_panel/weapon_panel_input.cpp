/// @file weapon_panel_input.cpp The panel steps run on the match input's
/// frame: what the steps ask answered from the input's context.
#include "controls/weapon_panel/weapon_panel_input.h"

#include "controls/match_input/team_step.h"
#include "controls/weapon_panel/panel_steps.h"

namespace pvr::controls {

namespace {

/// The panel steps' questions answered from the match input's context.
class InputPanelHost final : public PanelHost {
 public:
  // Keeps references only, so the context and the panel must outlive the host.
  InputPanelHost(InputContext& context, const WeaponPanel& panel) : context_(context), panel_(panel) {}

  ButtonRead read_buttons() override {
    const PointerButtons::Reading reading = context_.buttons.read(context_.keys);
    return {reading.dx, reading.dy, reading.buttons};
  }
  void consume_buttons(std::uint32_t mask) override { context_.buttons.consume(context_.keys, mask); }
  // Reads opened at the moment of the call, so a step that has just opened or closed the panel
  // gets the rule for the new state.
  void apply_panel_rule() override { apply_panel_context(context_.table, context_.panel_exclusive, panel_.opened); }
  void select_weapon(const sim::Team& team, std::int32_t weapon) override {
    // The qualifier is needed: the member of the same name hides the free function.
    controls::select_weapon(context_, team, weapon);
  }
  bool keys_on() const override { return context_.rules.keys_on; }
  std::int32_t aim_lock_rule() const override { return context_.rules.aim_lock_rule; }
  // A count still due marks the weapon as used; any value but 0 will do.
  bool weapon_used(const sim::Team& team) const override { return team.ammo_due != 0; }
  bool turn_stopped(const sim::Team& team) const override { return team.turn_over != 0; }

 private:
  InputContext& context_;
  const WeaponPanel& panel_;
};

/// The steps' context over the input's, with the host beside it.
struct PanelStepRig {
  // Built anew for each call, so the steps work on the current frame's context, while the panel
  // outlives the rig and carries its changes to the next call.
  PanelStepRig(InputContext& context, WeaponPanel& panel)
      : host(context, panel),
        steps{context.state,
              context.keys,
              context.table,
              context.claims.pointer_claims,
              panel,
              context.sound_requests,
              context.weapon_chosen,
              host,
              context.viewer,
              context.all_rows,
              context.panel_exclusive} {}

  // Must stay declared before steps: members are built in this order, and steps is initialised
  // with the host.
  InputPanelHost host;
  PanelContext steps;
};

}  // namespace

void WeaponPanelInput::allow_pick(InputContext& context, const sim::Team& team) {
  PanelStepRig rig(context, panel_);
  // Qualified to reach the free function; the plain name would find this method.
  controls::allow_pick(rig.steps, team);
}

void WeaponPanelInput::team_panel(InputContext& context, const sim::Team& team, TeamKeys&) {
  PanelStepRig rig(context, panel_);
  controls::team_panel(rig.steps, team);
}

void WeaponPanelInput::manager_panel(InputContext& context, std::int32_t claim) {
  PanelStepRig rig(context, panel_);
  controls::manager_panel(rig.steps, claim);
}

}  // namespace pvr::controls
