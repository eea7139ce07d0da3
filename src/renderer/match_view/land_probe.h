/// @file land_probe.h Whether a pixel holds land, asked of the simulation's
/// land bitmap or of the view's collision mask through one interface.
#pragma once

#include <cstdint>

#include "renderer/match_view/display_land.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

class LandProbe {
 public:
  virtual ~LandProbe() = default;
  /// Whole pixels; anything outside the land is not land.
  virtual bool is_land(std::int32_t x, std::int32_t y) const = 0;
};

/// The state's land bitmap; a bitmap with fewer bytes than its rows need
/// reads no land past its end. Must not outlive the state.
class MatchLand final : public LandProbe {
 public:
  explicit MatchLand(const sim::MatchState& state) : state_(&state) {}
  bool is_land(std::int32_t x, std::int32_t y) const override;

 private:
  const sim::MatchState* state_;
};

/// The view's collision mask, which always covers its width x height. Must
/// not outlive the DisplayLand it looks at.
class CollisionLand final : public LandProbe {
 public:
  explicit CollisionLand(const CollisionView& view) : view_(view) {}
  bool is_land(std::int32_t x, std::int32_t y) const override;

 private:
  CollisionView view_;
};

}  // namespace pvr::renderer::match_view
