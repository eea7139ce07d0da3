/// @file view_keys_input.cpp The view keys over the match input's context,
/// and their requests as interface actions.
#include "controls/match_input/view_keys_input.h"

namespace pvr::controls {

namespace {

/// Hands the requests over as interface actions, in order.
void hand_view_requests(std::vector<ViewRequest>& requests, std::vector<UiAction>& actions) {
  // Requests go to the end of the action list, behind whatever the frame has already queued.
  for (const ViewRequest& request : requests) actions.push_back(ui_action_of(request));
  // The caller reuses this vector, so without clearing it the next call would hand over the same
  // requests again.
  requests.clear();
}

}  // namespace

UiAction ui_action_of(const ViewRequest& request) {
  using Kind = ViewRequest::Kind;
  // The listed kinds all return inside the switch, so the return after it is reached only by a
  // value outside them.
  switch (request.kind) {
    case Kind::replay_speed: return ui::ReplaySpeed{request.first, request.second};
    case Kind::frame_step: return ui::SingleStep{};
    case Kind::mark_frame: return ui::MarkFrame{request.first};
    case Kind::clear_mark: return ui::ClearMark{};
    case Kind::replay_recording: return ui::SecondFlag{};
    case Kind::instant_replay: return ui::AskReplay{};
    case Kind::skip_recording: return ui::MatchFlag{};
    case Kind::skip_instant_replay: return ui::CutEffects{request.first};
    // Only the low 8 bits of the number survive: 257 would arrive as 1.
    case Kind::display_toggle: return ui::ToggleView{static_cast<std::uint8_t>(request.first)};
    case Kind::energy_bars: return ui::EnergyToggle{};
    case Kind::view_scroll: return ui::ScrollView{request.first, request.second};
  }
  return ui::SingleStep{};
}

void ViewKeysInput::frame(InputContext& context, const FrameFlags&, ViewMarks&) {
  energy_key(context.table, context.keys, energy_gate_, requests_);
  hand_view_requests(requests_, context.ui_actions);
}

void ViewKeysInput::camera_keys(InputContext& context, const FrameFlags& flags, std::int32_t claim,
                                ViewMarks& marks) {
  const PointerButtons::Reading reading = context.buttons.read(context.keys);
  // The chat claim is read through its pointer at this moment, so the pointed-to value must
  // outlive its use here. Without one, -1 stands for no claim.
  const PointerOwners owners{&context.claims.pointer_claims, claim, chat_claim_ ? *chat_claim_ : -1};
  const DragFlags drag{static_cast<std::int32_t>(flags.camera_hold), flags.drag_threshold};
  view_keys(context.table, context.keys, {reading.dx, reading.dy, reading.buttons}, owners, drag, marks, requests_);
  hand_view_requests(requests_, context.ui_actions);
}

void ViewKeysInput::replay_and_display_keys(InputContext& context, const FrameFlags& flags, ViewMarks& marks) {
  const sim::MatchState& state = context.state;
  // Either sign of a running replay is enough to read the replay keys.
  if (flags.replaying || context.rules.replay_running) {
    const ReplayFlags replay{flags.replaying, flags.recording, flags.online};
    const ReplayState now{state.frame_block.frame, static_cast<std::int32_t>(state.frame_time_scale),
                          state.status.sync_replaying != 0, state.status.sync_replay_slowdown_over != 0};
    replay_keys(context.table, context.keys, replay, now, marks, requests_);
  }
  // Display requests are appended after any replay requests, and the shared hand-over keeps that
  // order.
  display_keys(context.table, context.keys, requests_);
  hand_view_requests(requests_, context.ui_actions);
}

}  // namespace pvr::controls
