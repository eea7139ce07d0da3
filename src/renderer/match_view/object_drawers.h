/// @file object_drawers.h The drawers of crates, fires, arrows, strikes and
/// the Dragon Ball, the team's strip, cursor and ready prompt, the water
/// versions of sprites, and the view states these drawers keep.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <span>
#include <vector>

#include "renderer/draw/draw_list.h"
#include "renderer/match_view/object_views.h"
#include "renderer/pictures/blit.h"

namespace pvr::renderer::match_view {

/// A sprite word's water version; the flag bits stay.
std::uint32_t water_sprite(std::uint32_t sprite);

/// The failures of the drawers: a text's error code.
using DrawResult = std::expected<void, std::int32_t>;

DrawResult draw_crate(const CrateView& view, LabelPictures& pictures, DrawList& list);
DrawResult draw_crate_pointer(const CratePointerView& view, LabelPictures& pictures, DrawList& list);
/// `angle` is the fire's kept angle.
void draw_fire(const FireView& view, std::int32_t& angle, DrawList& list);
void draw_arrow(const ArrowView& view, DrawList& list);
void draw_strike(const StrikeView& view, DrawList& list);
void draw_dragon_ball(const DragonBallView& view, DrawList& list);

/// The strip picture's last painted look.
struct StripCache {
  std::uint32_t flags = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  /// Paintings so far.
  std::int32_t paints = 0;
};

/// The team's utility icons (up to eight, none for a missing one), painted
/// from their source point (2, 2).
using TeamIcons = std::array<std::optional<PictureView>, 8>;

std::expected<void, DrawError> draw_team_strip(const TeamStripView& view, StripCache& cache, const TeamIcons& icons,
                                               std::int32_t fill, std::int32_t border, DrawList& list);
/// The side vote: 200 when the cursor lies left of the view value, else
/// -200; 0 when hidden.
std::int32_t draw_team_cursor(const TeamCursorView& view, DrawList& list);
DrawResult draw_ready_prompt(const ReadyPromptView& view, LabelPictures& pictures, DrawList& list);

/// A team's cursor and strip between steps.
struct TeamCursorState {
  std::uint8_t pointer_on = 0;
  std::uint8_t cursor_on = 0;
  std::int32_t angle = 0;
  std::int32_t target = 0;
  std::int32_t arrow_time = 0;
  std::int32_t strip_level = 0;

  /// Once per 20 ms tick.
  void tick();
  /// Once a turn: the level moves to `target` by `step`.
  void move_strip(std::int32_t target, std::int32_t step);
};

/// The spin a projectile's record starts with, from four time words.
std::int32_t projectile_start_spin(std::int32_t p, std::int32_t q, std::int32_t r, std::int32_t s);
/// The crate time's speed in a crate state.
std::int32_t crate_animation_speed(std::int32_t crate_state, std::int32_t crate_kind);

}  // namespace pvr::renderer::match_view
