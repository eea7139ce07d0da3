/// @file object_sprites.h The sprites and labels of projectiles, mines, oil
/// drums, gravestones and worms, and the view's shake.
#pragma once

#include <cstdint>
#include <expected>
#include <string>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/object_drawers.h"
#include "renderer/match_view/object_views.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

/// The sway of the view after explosions, earthquakes and flashes.
struct ViewShake {
  std::int32_t amplitude = 0;
  std::int32_t pending = 0;
  std::int32_t last_quake = 0;
  std::int32_t last_flash = 0;
  std::int32_t last_word = 0;

  void hear(const sim::Event& event);
  /// The Manager's levels: its shake word, earthquake and flash levels and
  /// their targets.
  struct Levels {
    std::int32_t word = 0;
    std::int32_t quake = 0;
    std::int32_t quake_target = 0;
    std::int32_t flash = 0;
    std::int32_t flash_target = 0;
  };
  /// Once per step; no levels when the round has no Manager.
  void step(const std::optional<Levels>& manager);
  void step(const sim::MatchState& state);
  /// The horizontal offset of the view, 16.16.
  std::int32_t offset(std::int32_t frames, std::int32_t fraction) const;
};

std::string fuse_text(std::int32_t ms, bool precise);
std::string mine_text(const MineView& view);

DrawResult draw_projectile(const ProjectileView& view, std::int32_t& spin, LabelPictures& pictures, DrawList& list);
DrawResult draw_pointer(const ProjectilePointerView& view, LabelPictures& pictures, DrawList& list);
DrawResult draw_pointer(const WormView& view, LabelPictures& pictures, DrawList& list);
DrawResult draw_oil_drum(const OilDrumView& view, DrawList& list);
void draw_gravestone(const GravestoneView& view, DrawList& list);
DrawResult draw_mine(const MineView& view, LabelPictures& pictures, DrawList& list);

/// What the worm's sprite is drawn with.
struct WormSprite {
  std::uint32_t sprite = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t phase = 0;
};
std::uint32_t aim_variant(std::uint32_t sprite, const WormView& view);
std::expected<WormSprite, std::int32_t> choose_worm_sprite(const WormView& view);

void draw_jet_flames(const WormView& view, DrawList& list);
DrawResult draw_worm_sprite(const WormView& view, DrawList& list);
DrawResult draw_rising_label(const WormView& view, LabelPictures& pictures, DrawList& list);
DrawResult draw_worm_labels(const WormView& view, LabelPictures& pictures, DrawList& list);
void draw_turn_arrow(const WormView& view, DrawList& list);
void draw_thought_cloud(const WormView& view, DrawList& list);

/// A {current, target} pair's shown value between ticks.
std::int32_t eased_shown(const EasedPair& pair, std::int32_t fraction);

}  // namespace pvr::renderer::match_view
