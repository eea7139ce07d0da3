/// @file menu_backdrop.h What the menu screen holds of its backdrop: the
/// sky and the stage it was handed, and the stage's box; stepped every
/// turn, drawn first in every menu frame, a part that fails to draw
/// dropped after one warning.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <optional>
#include <string_view>

#include "app/menu_backdrop/backdrop_parts.h"
#include "app/menu_backdrop/stage_box.h"
#include "gpu/presenter.h"
#include "rmlui/ui.h"

namespace pvr::app {

/// Main thread only.
class MenuBackdrop {
 public:
  MenuBackdrop() = default;
  explicit MenuBackdrop(std::optional<SkyPart> sky) : sky_(std::move(sky)) {}

  /// The sky's clouds step to now; the stage's worm only on the game page.
  void update(std::uint64_t now_ms, bool game_page);
  /// After the interface's update: the stage's face and box.
  void update_stage_box(bool game_page, rmlui::UI& ui);
  /// The same from what the page "menu" shows; the value the class
  /// "staged" takes when it changes.
  std::optional<bool> update_stage_box(bool game_page, std::string_view focused_id,
                                       const std::optional<rmlui::ElementBox>& box);
  /// Replaces or drops the sky; the stage stays.
  void set_sky(std::optional<SkyPart> sky) { sky_ = std::move(sky); }
  /// Replaces or drops the stage and forgets its box; the class "staged"
  /// is whether a stage is held.
  void set_stage(std::optional<StagePart> stage, rmlui::UI& ui);
  /// The same without a page; the value "staged" takes.
  bool set_stage(std::optional<StagePart> stage);
  /// The sky over the whole target, then, on the game page and when its
  /// box holds it, the stage at its place and scale. A part that fails is
  /// dropped after the warning "the menu's sky stops: {}" or "the menu's
  /// stage stops: {}"; the menu goes on without it.
  void draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
            bool game_page);
  /// Moves the sky, then the stage, to the CPU or the GPU; false, with the
  /// sky back where it was, when either couldn't follow.
  bool set_renderer(SDL_GPUDevice* device, bool cpu);

  const std::optional<SkyPart>& sky() const { return sky_; }
  const std::optional<StagePart>& stage() const { return stage_; }
  std::optional<StagePart>& stage() { return stage_; }
  const StageBox& stage_box() const { return box_; }

 private:
  std::optional<SkyPart> sky_;
  std::optional<StagePart> stage_;
  StageBox box_;
};

}  // namespace pvr::app
