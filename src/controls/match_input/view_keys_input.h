/// @file view_keys_input.h The view, camera, replay and display keys as the
/// match input runs them each display frame, their requests turned into the
/// match input's interface actions. Main thread only.
#pragma once

#include <cstdint>
#include <vector>

#include "controls/match_input/input_context.h"
#include "controls/view_keys/view_keys.h"

namespace pvr::controls {

/// A request of the view keys as the interface action of the same number.
UiAction ui_action_of(const ViewRequest& request);

class ViewKeysInput final : public ViewInput {
 public:
  /// The energy-bars toggle.
  void frame(InputContext& context, const FrameFlags& flags, ViewMarks& marks) override;
  /// The pointer's view drag with the viewer's pointer claim.
  void camera_keys(InputContext& context, const FrameFlags& flags, std::int32_t claim, ViewMarks& marks) override;
  /// The replay keys while a recording or an instant replay plays, then the
  /// display keys.
  void replay_and_display_keys(InputContext& context, const FrameFlags& flags, ViewMarks& marks) override;

  /// The chat line's pointer claim, read each frame; none: the chat line
  /// never owns the pointer.
  void set_chat_claim(const std::int32_t* claim) { chat_claim_ = claim; }
  /// Whether the energy bars may be toggled. The simulation keeps no gate
  /// of its own for it, so it stays open unless the match closes it.
  void set_energy_gate(bool open) { energy_gate_ = open; }

 private:
  const std::int32_t* chat_claim_ = nullptr;
  bool energy_gate_ = true;
  std::vector<ViewRequest> requests_;
};

}  // namespace pvr::controls
