/// @file stage_box.h Where the menu puts the stage: the face its focused
/// button asks for, the box of the game page's "stage" element, whether the
/// stage fits in it, and its whole-number scale and place there.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "rmlui/ui.h"

namespace pvr::app {

class StagePart;

/// The face a focused element of the game page asks the stage for: 1
/// "kind-local", 2 "kind-wormnet", 3 "kind-steam", 4 "edit-teams", 5
/// "play-face", 0 any other.
std::uint8_t stage_face_of(std::string_view focused_id);

/// The largest scale the stage takes in a window: three times the window's
/// low-resolution factor.
std::int32_t stage_scale_cap(std::int32_t width, std::int32_t height);

/// The stage's place in a box: its top-left corner and whole scale.
struct StagePlace {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t scale = 0;
  friend bool operator==(const StagePlace&, const StagePlace&) = default;
};

/// Centred in the box at the largest whole scale that fits, at most the cap
/// (never below 2); none when the box is smaller than twice the stage.
std::optional<StagePlace> stage_layout(const rmlui::ElementBox& box, std::int32_t cap);

/// What the menu knows of the "stage" element.
struct StageBox {
  rmlui::ElementBox box;
  bool found = false;
  /// The box is at least twice the stage's size.
  bool shown = false;
};

/// The menu's step after the interface's update. With a stage on the game
/// page: the stage shows the focused element's face, and a box or found
/// flag that changed is stored. Without a stage the box is forgotten. The
/// result is the value the class "staged" takes, when it changes.
std::optional<bool> update_stage_box(StageBox& state, StagePart* stage, bool game_page, std::string_view focused_id,
                                     const std::optional<rmlui::ElementBox>& box);
/// The same with the element, the focus and the class of the page "menu".
void update_stage_box(StageBox& state, StagePart* stage, bool game_page, rmlui::UI& ui);

}  // namespace pvr::app
