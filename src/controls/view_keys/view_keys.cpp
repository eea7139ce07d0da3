/// @file view_keys.cpp The view and replay keys.
#include "controls/view_keys/view_keys.h"

#include <algorithm>
#include <limits>

namespace pvr::controls {

namespace {

// Reads the view and replay actions from the key table and appends a request to the caller's list
// for each one that applies. ViewMarks carries state between the functions and between frames:
// camera_lock_key writes camera_lock_held, which view_keys reads, so it has to run first for the
// view to follow this frame's lock. replay_keys keeps its skip mark there too. The pointer's
// motion is taken from the key state only once the viewer or the chat line is found to own the
// pointer.
constexpr std::uint32_t kPrimaryButton = 1;
constexpr std::uint32_t kTertiaryButton = 4;

}  // namespace

// While the chat line is open the mark keeps its last value; it is not cleared.
void camera_lock_key(KeyTable& keys, KeyState& state, bool chat_open, ViewMarks& marks) {
  if (chat_open) return;
  marks.camera_lock_held = keys.is_active(state, Action::camera_lock, PressTag::held);
}

// The gate is tested first, so the key table is not asked about the action while the gate is shut.
void energy_key(KeyTable& keys, KeyState& state, bool gate, std::vector<ViewRequest>& out) {
  if (gate && keys.is_active(state, Action::toggle_energy_bars, PressTag::pressed)) {
    out.push_back({ViewRequest::Kind::energy_bars});
  }
}

void view_keys(KeyTable& keys, KeyState& state, const PointerRead& pointer, const PointerOwners& owners,
               const DragFlags& flags, ViewMarks& marks, std::vector<ViewRequest>& out) {
  const bool primary = (pointer.buttons & kPrimaryButton) != 0;
  const bool scroll_lock = keys.is_active(state, Action::camera_scroll_lock, PressTag::held);
  // Set before any of the returns below, so the mark is right even in a frame that scrolls
  // nothing.
  marks.view_held = primary || (scroll_lock && !marks.camera_lock_held);
  std::int64_t dx = pointer.dx;
  std::int64_t dy = pointer.dy;
  if ((pointer.buttons & kTertiaryButton) != 0) {
    dx *= 4;
    dy *= 4;
  }
  // The two factors multiply: with the tertiary button and cursor_fast both held, a motion of 3
  // becomes 48.
  if (keys.is_active(state, Action::cursor_fast, PressTag::held)) {
    dx *= 4;
    dy *= 4;
  }
  // The motion belongs to whoever owns the pointer; the open chat line lends
  // it to the view.
  if (owners.claims == nullptr) return;
  if (owners.claims->rank(owners.viewer) != 0 && (owners.chat == -1 || owners.claims->rank(owners.chat) != 0)) return;
  // Taken before the remaining tests, so motion they reject is used up and does not add up over
  // frames.
  state.take_pointer_motion();
  // The primary button drags the view past both the Scroll Lock and the camera lock tests.
  if (!primary) {
    if (state.ctrl_at_scroll_lock && scroll_lock) return;
    if (marks.camera_lock_held) return;
  }
  if (!marks.view_held) {
    if (flags.camera_hold < 0) return;
    // Compares squared lengths after the speed-up. With a threshold of 256 a motion of 16 along
    // one axis passes and 15 does not; with the tertiary button held, 4 is enough. A positive
    // camera_hold skips the test.
    if (flags.camera_hold == 0 && dx * dx + dy * dy < flags.drag_threshold) return;
  }
  if (dx == 0 && dy == 0) return;
  const auto whole = [](std::int64_t v) {
    return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                                              std::numeric_limits<std::int32_t>::max()));
  };
  out.push_back({ViewRequest::Kind::view_scroll, whole(dx), whole(dy)});
}

void display_keys(KeyTable& keys, KeyState& state, std::vector<ViewRequest>& out) {
  const auto toggle = [&](Action action, PressTag tag, std::int32_t which) {
    if (keys.is_active(state, action, tag)) out.push_back({ViewRequest::Kind::display_toggle, which});
  };
  // The last argument is the number display_toggle carries, not the order of the calls.
  toggle(Action::cycle_background, PressTag::repeating, 0);
  toggle(Action::cycle_worm_labels, PressTag::repeating, 1);
  toggle(Action::toggle_precise_clocks, PressTag::pressed, 3);
  toggle(Action::toggle_transparent_labels, PressTag::pressed, 2);
}

void replay_keys(KeyTable& keys, KeyState& state, const ReplayFlags& flags, const ReplayState& replay, ViewMarks& marks,
                 std::vector<ViewRequest>& out) {
  constexpr std::array<Action, 9> digits = {Action::replay_speed_1, Action::replay_speed_2, Action::replay_speed_3,
                                            Action::replay_speed_4, Action::replay_speed_5, Action::replay_speed_6,
                                            Action::replay_speed_7, Action::replay_speed_8, Action::replay_speed_9};
  for (std::size_t i = 0; i < digits.size(); ++i) {
    if (!keys.is_active(state, digits[i], PressTag::pressed)) continue;
    std::size_t n = i + 1;
    // Holding 0 moves a digit to the table's second half: 3 alone reads entry 2, which is 4
    // (double speed), and with 0 it reads entry 11, which is 96 (48 times).
    if (keys.is_active(state, Action::replay_speed_0, PressTag::held)) n += 9;
    const std::int64_t s = kReplaySpeeds[n - 1];
    if (keys.is_active(state, Action::speed_modifier, PressTag::held)) {
      // Half steps times 32768 give a 16.16 scale: 3 becomes 98304, or 1.5. The modifier changes
      // the time scale and keeps the base speed; without it the scale stays 1 and the speed
      // changes.
      out.push_back({ViewRequest::Kind::replay_speed, static_cast<std::int32_t>(s * 32768), replay.base_speed});
    } else {
      const std::int64_t speed = std::min<std::int64_t>(s * replay.base_speed / 2, 0x7FFFFFFF);
      out.push_back({ViewRequest::Kind::replay_speed, 0x10000, static_cast<std::int32_t>(speed)});
    }
    // One digit a frame: the lowest one pressed wins.
    break;
  }
  if (keys.is_active(state, Action::mark_frame, PressTag::repeating)) {
    out.push_back({ViewRequest::Kind::mark_frame, static_cast<std::int32_t>(replay.frame)});
  }
  if (keys.is_active(state, Action::frame_step, PressTag::repeating)) out.push_back({ViewRequest::Kind::frame_step});
  const bool recording = flags.replaying && !flags.engine_mark && !flags.online;
  const bool instant = replay.instant_replay && !replay.skip_under_way &&
                       !(marks.skip_mark.set && marks.skip_mark.frame == replay.frame);
  // Asked only under their conditions: otherwise the presses stay for others.
  if ((recording || instant) && keys.is_active(state, Action::instant_replay, PressTag::pressed)) {
    // Goes out ahead of the replay request, so a receiver working in order clears the mark first.
    if (keys.is_active(state, Action::speed_modifier, PressTag::held)) out.push_back({ViewRequest::Kind::clear_mark});
    out.push_back({recording ? ViewRequest::Kind::replay_recording : ViewRequest::Kind::instant_replay});
  }
  if ((recording || instant) && keys.is_active(state, Action::skip_replay, PressTag::pressed)) {
    if (recording) {
      out.push_back({ViewRequest::Kind::skip_recording});
    } else {
      // Remembers the frame, so instant replay and skip are not offered again until the replay's
      // frame number changes.
      marks.skip_mark = {replay.frame, true};
      out.push_back({ViewRequest::Kind::skip_instant_replay, replay.base_speed});
    }
  }
}

}  // namespace pvr::controls
