/// @file view_keys.h The keys that hold and move the match's view, switch
/// its display details and control a replay, turned every display frame into
/// requests for the match screen and into the match input's view marks.
/// Main thread only.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "controls/claim_list.h"
#include "controls/key_state.h"
#include "controls/key_table.h"

namespace pvr::controls {

/// A request of these keys to the match screen, by its screen request kind.
struct ViewRequest {
  enum class Kind : std::uint8_t {
    replay_speed = 0,  ///< {time scale, speed}, both 16.16
    frame_step = 1,
    mark_frame = 2,  ///< {frame number}
    clear_mark = 3,
    replay_recording = 4,  ///< an instant replay in a recording
    instant_replay = 5,
    skip_recording = 6,       ///< a skip in a recording
    skip_instant_replay = 7,  ///< {base speed}
    display_toggle = 8,       ///< {0 detail, 1 worm labels, 2 see-through tags, 3 precise clocks}
    energy_bars = 12,
    view_scroll = 13,  ///< {dx, dy}
  };
  Kind kind = Kind::frame_step;
  std::int32_t first = 0;
  std::int32_t second = 0;
  friend bool operator==(const ViewRequest&, const ViewRequest&) = default;
};

/// The frame at which the viewer asked to skip an instant replay.
struct SkipMark {
  std::uint32_t frame = 0;
  bool set = false;
  friend bool operator==(const SkipMark&, const SkipMark&) = default;
};

/// The match input's marks these keys write.
struct ViewMarks {
  /// The camera is held by camera_lock.
  bool camera_lock_held = false;
  /// The view is held by the pointer or by Scroll Lock.
  bool view_held = false;
  SkipMark skip_mark;
};

/// The pointer buttons' read: the gathered motion (not yet taken) and the
/// button bits (1 primary, 2 secondary, 4 tertiary).
struct PointerRead {
  std::int32_t dx = 0;
  std::int32_t dy = 0;
  std::uint32_t buttons = 0;
};

/// Who owns the pointer this frame.
struct PointerOwners {
  const ClaimList* claims = nullptr;
  /// The viewer's own pointer claim.
  std::int32_t viewer = -1;
  /// The chat line's pointer claim, -1 while it has none.
  std::int32_t chat = -1;
};

/// What the frame's flags tell the view drag.
struct DragFlags {
  /// The camera's hold (negative, 0 or positive).
  std::int32_t camera_hold = 0;
  /// 256 for motion of the mouse, 0 for motion of the stick.
  std::int32_t drag_threshold = 256;
};

/// What the frame's flags and the state tell the replay keys.
struct ReplayFlags {
  bool replaying = false;    ///< a recording plays
  bool engine_mark = false;  ///< the engine records the round
  bool online = false;
};

struct ReplayState {
  std::uint32_t frame = 0;
  std::int32_t base_speed = 0x10000;
  bool instant_replay = false;
  bool skip_under_way = false;
};

/// The replay speeds in half steps (the speed is the entry / 2).
inline constexpr std::array<std::int32_t, 18> kReplaySpeeds = {2,  3,  4,  6,   8,   12,  16,  24,  32,
                                                               48, 64, 96, 128, 192, 256, 384, 512, 768};

/// camera_lock_held follows camera_lock, only while the chat line is closed.
void camera_lock_key(KeyTable& keys, KeyState& state, bool chat_open, ViewMarks& marks);
/// The energy bars' toggle, while the state's gate lets it be asked for.
void energy_key(KeyTable& keys, KeyState& state, bool gate, std::vector<ViewRequest>& out);
/// The pointer's view drag; the motion is used up once its owner is the viewer.
void view_keys(KeyTable& keys, KeyState& state, const PointerRead& pointer, const PointerOwners& owners,
               const DragFlags& flags, ViewMarks& marks, std::vector<ViewRequest>& out);
/// The display toggles.
void display_keys(KeyTable& keys, KeyState& state, std::vector<ViewRequest>& out);
/// The replay speed, frame, instant replay and skip keys.
void replay_keys(KeyTable& keys, KeyState& state, const ReplayFlags& flags, const ReplayState& replay, ViewMarks& marks,
                 std::vector<ViewRequest>& out);

}  // namespace pvr::controls
