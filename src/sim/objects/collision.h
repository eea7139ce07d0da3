/// @file collision.h Collision tests of 1-bit shapes on 32-pixel words, the
/// overlap marks with their cache, the team and roof rules, and the small
/// services built on the test. Positions are 16.16 unless said.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "sim/core/match_state.h"

namespace pvr::sim {

/// Whether small, with its left edge at column + shift and its top at row
/// of big (column a multiple of 32, shift 0..31), shares a set pixel.
bool bitmaps_overlap(const LandBitmap& big, const LandBitmap& small, std::int32_t shift, std::int32_t column,
                     std::int32_t row);

/// Shape a with its origin at whole pixel (ax, ay) against shape b at
/// (bx, by); an index of 42 or more or an absent shape overlaps nothing.
bool shapes_overlap(const MatchState& state, std::uint32_t a, std::int32_t ax, std::int32_t ay, std::uint32_t b,
                    std::int32_t bx, std::int32_t by);

/// Marks the entities of the own mask's layers that the object's entity
/// already overlaps where it stands; cached by object, place, shape, mask.
void refresh_overlaps(MatchState& state, ObjectId id);

/// The first entity the object's entity would hit with shape at (x, y)
/// among the layers of mask; 0 when none.
ObjectId entity_hits(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y, std::uint32_t shape,
                     std::uint32_t mask);
/// entity_hits for one entity testing many places of its own shape and
/// mask inside a box, as a sweep does: the entities that cannot overlap
/// any place of the box are left out once, and the rest are tested in list
/// order, so every answer equals entity_hits'. Valid while no entity
/// moves, changes shape or layer, or joins or leaves a list; a place outside
/// the box falls back to entity_hits.
class HitSearch {
 public:
  /// The box spans the places (x0, y0) to (x1, y1), 16.16, either order.
  HitSearch(MatchState& state, ObjectId id, std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1);
  ObjectId hits(std::int32_t x, std::int32_t y);

 private:
  MatchState& state_;
  ObjectId id_;
  std::uint32_t shape_ = 0;
  std::uint32_t mask_ = 0;
  std::int32_t left_ = 0, top_ = 0, right_ = 0, bottom_ = 0;  ///< whole pixels
  /// Set when the entities kept fit the buffer; else every place falls
  /// back to entity_hits.
  bool filtered_ = false;
  /// (layer, id) of the entities kept, in the order entity_hits visits them;
  /// a fixed buffer, since a sweep runs for every moving entity each frame.
  static constexpr std::size_t kCapacity = 32;
  std::array<std::pair<std::uint32_t, ObjectId>, kCapacity> candidates_{};
  std::size_t count_ = 0;
};

/// entity_hits with the entity's own shape and mask; 0 without an Entity.
ObjectId entity_hits_at(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y);
/// Moves the entity to (x, y) when it hits nothing there (waking it).
bool place_entity(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y);
/// Whether the entity could stand at (x, y); the position is kept.
bool fits_at(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y);
/// The first solid entity of the mask's layers overlapping shape at
/// (x, y), without marks or team rules; 0 when none. An entity testing
/// its own place passes itself as except.
ObjectId shape_hits_at(MatchState& state, std::uint32_t shape, std::int32_t x, std::int32_t y, std::uint32_t mask,
                       ObjectId except = 0);

/// The land pixel at whole pixel (x, y); false outside the bitmap.
bool land_pixel(const MatchState& state, std::int32_t x, std::int32_t y);
/// The first of count + 1 points from (x, y) in steps (dx, dy) that is
/// land, or 0xFFFFFFFF.
std::uint32_t land_on_ray(const MatchState& state, std::int32_t x, std::int32_t y, std::int32_t dx, std::int32_t dy,
                          std::uint32_t count);

/// The results of walk_ground.
enum class GroundStep : std::int32_t { TooSteep = 0, Walked = 1, NoGround = 2 };
/// One step of dx along the ground, climbing or descending up to count
/// pixels; x and y take the new place unless the step is too steep.
GroundStep walk_ground(MatchState& state, ObjectId id, std::int32_t dx, std::int32_t& x, std::int32_t& y,
                       std::int32_t count);
/// The mean height change per pixel of the land around (x, y) over up to
/// three steps each way; none when the entity does not stand there.
std::optional<std::int32_t> ground_slope(MatchState& state, ObjectId id, std::int32_t x, std::int32_t y,
                                         std::int32_t count);

}  // namespace pvr::sim
