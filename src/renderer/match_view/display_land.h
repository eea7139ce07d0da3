/// @file display_land.h The match view's own copy of the land: the 8-bit
/// land picture, its collision and soil masks, the soil tiles and the shapes
/// it is cut with, changed by the simulation's craters, cuts, landed
/// pictures and the rising water, each change leaving a dirty rectangle.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "renderer/match_view/bit_mask.h"
#include "renderer/pictures/blit.h"
#include "renderer/pictures/surface.h"
#include "sim/core/event.h"
#include "sim/core/match_state.h"

namespace pvr::renderer::match_view {

inline constexpr std::size_t kLandPictures = 32;

/// What the land is drawn from, seen in place (the match's art outlives the
/// land made from it). The two masks are 1-bit pictures whose stride is the
/// bytes of one row; a mask without bytes leaves its mask empty.
struct LandArt {
  PictureView land;
  PictureView collision_mask;
  PictureView soil_mask;
  /// Read as 256 x 256 pixels, 0 outside it.
  PictureView soil;
  std::uint32_t rim_colour = 0;
  std::array<std::uint32_t, 2> border_colours{};
  /// The pictures the land can take by index, for a landing of source 1.
  std::array<std::optional<PictureView>, kLandPictures> pictures{};
};

/// What the land takes of the state when it is made.
struct LandRules {
  Rect crater_clip;
  bool indestructible = false;
  std::int32_t logic_version = 0;
  bool keeps_soil = false;
  bool border = false;
  bool cavern = false;
  std::int32_t water_line = 0;
};

/// The rules as the state holds them. The crater clip is the state's four
/// border lines (the land a crater may cut); the soil-keeping flag is the
/// stand-in of state_words.h.
LandRules land_rules(const sim::MatchState& state);

/// The land's pieces that an edit changes.
struct LandEdit {
  IndexedSurface& surface;
  BitMask& collision;
  BitMask& soil_mask;
  std::span<const std::uint8_t, 65'536> soil_tiles;
  std::uint32_t rim_colour = 0;
  Rect clip;
  bool indestructible = false;
};

enum class MaskMode : std::uint8_t { cut = 0, rim = 1, hole = 2 };

/// The mask's set pixels placed at (x, y), visited inside the clip only:
/// cut shows the soil tiles where the soil mask is set (0 elsewhere) and
/// clears the land; rim paints the rim colour on land; hole clears the
/// pixel and the soil bit.
void apply_mask(LandEdit& edit, const MaskView& mask, std::int32_t x, std::int32_t y, MaskMode mode);

/// A crater of size a about (px, py), whole pixels; the rectangle it
/// touched, or none on indestructible land.
std::optional<Rect> cut_crater(LandEdit& edit, const CraterMasks& masks, std::int32_t logic_version, bool keeps_soil,
                               std::int32_t a, std::int32_t px, std::int32_t py);
/// A cut with shape i at (px, py); none for an unknown shape. The rectangle
/// comes back also on indestructible land, where nothing changes.
std::optional<Rect> cut_with_shape(LandEdit& edit, const CutShapes& shapes, std::int32_t i, std::int32_t px,
                                   std::int32_t py);
/// Row `row`'s pixels become 0 and its land bits are cleared.
void clear_land_row(IndexedSurface& surface, BitMask& collision, std::int32_t row);
/// The band's pixels inside the land become land, striped 8 pixels wide
/// along x - y in the two colours.
void draw_border_band(IndexedSurface& surface, BitMask& collision, const Rect& band,
                      const std::array<std::uint32_t, 2>& colours);
/// The top band when border or cavern; left, right, top and bottom with border.
void draw_border(IndexedSurface& surface, BitMask& collision, bool border, bool cavern,
                 const std::array<std::uint32_t, 2>& colours);
/// The land bits under the picture's non-zero pixels, its corner at (x, y);
/// the picture must fit its bytes.
void land_picture_bits(BitMask& collision, const PictureView& picture, std::int32_t x, std::int32_t y);

/// A collision mask as the land probes read it.
struct CollisionView {
  std::span<const std::uint8_t> bytes;
  std::int32_t row_bytes = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
};

class DisplayLand {
 public:
  /// Made once per match. Cut shapes whose bytes fall short of their rows
  /// are left empty; their indices are in damaged_shapes().
  DisplayLand(const LandArt& art, const sim::MatchState& state);
  DisplayLand(const LandArt& art, const LandRules& rules, const std::array<std::optional<sim::ShapeMask>, kCutShapes>& shapes);

  /// Clears the rows the water line has passed since the last call, bottom
  /// first; a water line that fell lower restores nothing.
  void follow_water(std::int32_t water_line);
  void follow_water(const sim::MatchState& state) { follow_water(state.world_water.water_line); }
  /// Craters (alternative 0) and cuts (46); other events change nothing.
  void hear(const sim::Event& event);
  /// The picture centred at (x, y), its zero pixels left out; the draw's
  /// error when its rows don't fit its bytes (the land is then unchanged).
  std::expected<void, DrawError> land_picture(const PictureView& picture, std::int32_t x, std::int32_t y);

  CollisionView collision_view() const;
  std::vector<Rect> take_dirty();

  const IndexedSurface& surface() const { return surface_; }
  const BitMask& collision() const { return collision_; }
  const BitMask& soil_mask() const { return soil_mask_; }
  std::int32_t water_row() const { return water_row_; }
  const std::vector<std::size_t>& damaged_shapes() const { return damaged_; }

 private:
  LandEdit edit();

  IndexedSurface surface_;
  BitMask collision_;
  BitMask soil_mask_;
  std::array<std::uint8_t, 65'536> soil_tiles_{};
  std::uint32_t rim_colour_ = 0;
  LandRules rules_;
  CraterMasks craters_;
  // Filled while the cut shapes are made, so declared before them.
  std::vector<std::size_t> damaged_;
  CutShapes cut_shapes_;
  std::int32_t water_row_ = 0;
  std::vector<Rect> dirty_;
};

}  // namespace pvr::renderer::match_view
