/// @file placement.h Free spots for worms near a point, the table of offsets
/// the searches try in order, the cursor area of a team's target cursor and
/// the motion preview that the view draws between frames.
///
/// Points are 16.16 unless a parameter says whole pixels. The searches and
/// the clamp decide where worms end up, so they are part of the rules; the
/// preview and nearest_spot_on_copy leave the state as it was.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "sim/core/cursor_area.h"
#include "sim/core/match_state.h"

namespace pvr::sim {

struct SpotOffset {
  std::int8_t dx = 0;
  std::int8_t dy = 0;
  friend bool operator==(const SpotOffset&, const SpotOffset&) = default;
};

/// The 866 offsets, nearest first in the outside game's sort order.
std::span<const SpotOffset> spot_offsets();

struct Spot {
  std::int32_t x = 0;  ///< 16.16, whole pixels
  std::int32_t y = 0;  ///< 16.16, whole pixels
  friend bool operator==(const Spot&, const Spot&) = default;
};

/// The first free spot near (x, y) in table order (the given point alone
/// from logic version 31); the worm must exist and be a worm.
std::optional<Spot> find_worm_spot(MatchState& state, ObjectId worm, std::int32_t x, std::int32_t y);
/// The search below logic version 2: the point, then up, then down.
std::optional<Spot> find_worm_spot_old(MatchState& state, ObjectId worm, std::int32_t x, std::int32_t y);
/// Places the worm at whole pixel (x, y) with its teleport mask and moves
/// it back: both moves are real, so a failed move back leaves the worm at
/// the tested spot.
bool test_worm_spot(MatchState& state, ObjectId id, Worm& worm, std::int32_t x, std::int32_t y);
/// The cheapest free spot, a spot with ground under it costing 4 less.
std::optional<Spot> nearest_spot(MatchState& state, ObjectId id, Worm& worm, std::int32_t x, std::int32_t y);

struct SpotQuery {
  ObjectId worm = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
};
/// nearest_spot on a copy of the whole state (the controls' search, which
/// leaves the live state's caches alone); none unless the id is a live worm.
std::optional<Spot> nearest_spot_on_copy(const MatchState& state, const SpotQuery& query);
/// nearest_spot on the live state; none unless the id is a live worm.
std::optional<Spot> nearest_spot_live(MatchState& state, const SpotQuery& query);

/// What the cursor area reads of a team: its number, its current weapon,
/// its target image index and the number of its current worm.
struct TeamCursor {
  std::int32_t team = 0;
  std::int32_t weapon = 0;
  std::int32_t target_image = 0;
  std::int32_t worm = 0;
};

/// Valid only for weapons 34 and 36 with a present target image.
CursorArea cursor_area(const MatchState& state, const TeamCursor& team);
/// Keeps the image inside the limits and, with a reach, within it of the
/// worm, x moving first.
Spot clamp_to_area(const CursorArea& area, Spot point);
/// True with the point unchanged unless the weapon is 34 or 36; false for
/// an invalid area; else the point is clamped.
bool clamp_cursor(const MatchState& state, const TeamCursor& team, Spot& point);

/// The object's Entity as it would stand a fraction (0 to 0x10000) of a
/// step later; the state is left as it was. None without the object or its
/// Entity. With the flag the entity passes through everything.
std::optional<Entity> preview_motion(MatchState& state, ObjectId id, std::int32_t fraction, bool flag);

}  // namespace pvr::sim
