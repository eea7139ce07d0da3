/// @file stage_box.cpp The stage's face, fit, scale and place in the menu.
#include "app/menu_backdrop/stage_box.h"

#include <algorithm>

#include "app/menu_backdrop/backdrop_parts.h"

namespace pvr::app {

// Sizes the stage to its element's box and works out when the class "staged" must change. The
// overload taking a UI reads the focus and the box; the other compares them with the stored
// StageBox and answers only on a change, and just that answer reaches set_class.
std::uint8_t stage_face_of(std::string_view focused_id) {
  if (focused_id == "kind-local") return 1;
  if (focused_id == "kind-wormnet") return 2;
  if (focused_id == "kind-steam") return 3;
  if (focused_id == "edit-teams") return 4;
  if (focused_id == "play-face") return 5;
  return 0;
}

// Grows in steps of 540 lines: a height of 1080 gives 3 * 2 = 6, while 720 and anything smaller
// give 3. The width plays no part.
std::int32_t stage_scale_cap(std::int32_t, std::int32_t height) { return 3 * std::max(1, height / 540); }

std::optional<StagePlace> stage_layout(const rmlui::ElementBox& box, std::int32_t cap) {
  const std::int32_t s = std::min(box.height / kStageHeight, box.width / kStageWidth);
  if (s < 2) return std::nullopt;
  const std::int32_t scale = std::min(s, std::max(cap, 2));
  // In 64 bits: a box near the largest values can't overflow the place.
  const auto x = static_cast<std::int64_t>(box.x) + (static_cast<std::int64_t>(box.width) - kStageWidth * scale) / 2;
  const auto y = static_cast<std::int64_t>(box.y) + (static_cast<std::int64_t>(box.height) - kStageHeight * scale) / 2;
  return StagePlace{static_cast<std::int32_t>(x), static_cast<std::int32_t>(y), scale};
}

std::optional<bool> update_stage_box(StageBox& state, StagePart* stage, bool game_page, std::string_view focused_id,
                                     const std::optional<rmlui::ElementBox>& box) {
  if (stage == nullptr) {
    if (!state.shown) return std::nullopt;
    // With found cleared, the same box counts as a change once a stage returns, so the class is
    // answered again.
    state.found = false;
    state.shown = false;
    return false;
  }
  if (!game_page) return std::nullopt;
  stage->set_face(stage_face_of(focused_id));
  const bool found = box.has_value();
  // When both boxes are missing they count as equal before *box is read, which would be empty.
  if (found == state.found && (!found || *box == state.box)) return std::nullopt;
  state.found = found;
  if (found) state.box = *box;
  state.shown = found && std::min(state.box.height / kStageHeight, state.box.width / kStageWidth) >= 2;
  // A missing box answers true; only a box that was found and is too small answers false.
  return state.shown || !found;
}

void update_stage_box(StageBox& state, StagePart* stage, bool game_page, rmlui::UI& ui) {
  const bool reads = stage != nullptr && game_page;
  const std::string focused = reads ? ui.focused_id("menu") : std::string();
  const auto box = reads ? ui.element_box("menu", "stage") : std::nullopt;
  if (const auto staged = update_stage_box(state, stage, game_page, focused, box)) ui.set_class("staged", *staged);
}

}  // namespace pvr::app
