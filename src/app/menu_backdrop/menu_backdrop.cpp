/// @file menu_backdrop.cpp Stepping, placing and drawing the menu's sky and
/// stage.
#include "app/menu_backdrop/menu_backdrop.h"

#include <spdlog/spdlog.h>

namespace pvr::app {

// Steps, places and draws two optional parts, so either can be missing while the menu goes on. In
// a frame, update moves their clocks, update_stage_box then refreshes box_ through the free
// functions, and draw reads that box to place the stage over the sky. A part whose drawing fails
// is reset, so its warning isn't repeated and later calls skip it.
void MenuBackdrop::update(std::uint64_t now_ms, bool game_page) {
  if (sky_) sky_->advance(now_ms);
  if (stage_ && game_page) stage_->tick(now_ms);
}

void MenuBackdrop::update_stage_box(bool game_page, rmlui::UI& ui) {
  app::update_stage_box(box_, stage_ ? &*stage_ : nullptr, game_page, ui);
}

std::optional<bool> MenuBackdrop::update_stage_box(bool game_page, std::string_view focused_id,
                                                   const std::optional<rmlui::ElementBox>& box) {
  return app::update_stage_box(box_, stage_ ? &*stage_ : nullptr, game_page, focused_id, box);
}

bool MenuBackdrop::set_stage(std::optional<StagePart> stage) {
  stage_ = std::move(stage);
  // The old box belonged to the stage just replaced. draw needs both flags, so the new stage stays
  // undrawn until they are set again.
  box_.found = false;
  box_.shown = false;
  return stage_.has_value();
}

void MenuBackdrop::set_stage(std::optional<StagePart> stage, rmlui::UI& ui) {
  ui.set_class("staged", set_stage(std::move(stage)));
}

void MenuBackdrop::draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
                        bool game_page) {
  if (sky_) {
    if (auto drawn = sky_->draw(device, buffer, target); !drawn) {
      spdlog::warn("the menu's sky stops: {}", drawn.error());
      sky_.reset();
    }
  }
  if (!stage_ || !box_.shown || !box_.found || !game_page) return;
  const auto place = stage_layout(box_.box, stage_scale_cap(target.width, target.height));
  if (!place) return;
  // At scale 3 the region is 360 by 264 target pixels.
  const renderer::Rect region{place->x, place->y, place->x + kStageWidth * place->scale,
                              place->y + kStageHeight * place->scale};
  if (auto drawn = stage_->draw(buffer, target, region); !drawn) {
    spdlog::warn("the menu's stage stops: {}", drawn.error());
    stage_.reset();
  }
}

bool MenuBackdrop::set_renderer(SDL_GPUDevice* device, bool cpu) {
  // Noted before the switch, because the sky has already moved when the stage refuses.
  const bool sky_was_cpu = sky_ && sky_->frame().drawn_by_cpu();
  if (sky_ && !sky_->set_renderer(device, cpu)) return false;
  if (stage_ && !stage_->set_renderer(device, cpu)) {
    if (sky_) sky_->set_renderer(device, sky_was_cpu);
    return false;
  }
  return true;
}

}  // namespace pvr::app
