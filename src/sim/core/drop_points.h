/// @file drop_points.h Where something that enters the round from the sky
/// may appear: a random place where a box of its size fits in free space
/// above the ground and the water, and (when asked) away from objects.
///
/// The search is bit-exact with the outside game's, including its row
/// lengths below logic version 56, where the rows of its bitmaps overlap.
/// It draws from one of the state's generators; a refusal or an empty
/// search returns none, and every draw made before stays made.
#pragma once

#include <cstdint>
#include <string_view>

#include "sim/core/match_state.h"

namespace pvr::sim {

inline constexpr std::string_view kUnusualDropMapNote = "a drop point on an unusual map";
inline constexpr std::string_view kNoWidthDivisionNote = "a division WA.exe faults on (a map of no width)";

/// The dropped object's box in pixels: the object's position is the box's
/// corner plus the origin (ox, oy). The width is 1 to 25, the height 1 to
/// 32 (the search's word tests hold no more).
struct DropSize {
  std::int32_t w = 0;
  std::int32_t h = 0;
  std::int32_t ox = 0;
  std::int32_t oy = 0;
  friend bool operator==(const DropSize&, const DropSize&) = default;
};
inline constexpr DropSize kLargeDrop{24, 29, 12, 19};
inline constexpr DropSize kSmallDrop{9, 16, 4, 9};

/// Which generator a search draws from.
enum class DropRandom : std::uint8_t { Main = 0, Placement = 1 };

struct DropPoint {
  /// 16.16; set only when found.
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t found = 0;
  friend bool operator==(const DropPoint&, const DropPoint&) = default;
};

/// A search bitmap of width x height: rows of ceil(width / 8) bytes
/// rounded up to a multiple of 4, and 32 spare zero bytes after the last
/// row for the word reads near a row's end.
LandBitmap search_bitmap(std::uint32_t width, std::uint32_t height);

/// The search: upward takes the top of the free run found instead of its
/// bottom; away_from_objects first removes the places near objects.
/// Refuses (noted) a land whose water lies outside it, narrower than the
/// box, or whose bitmap disagrees with its size.
DropPoint drop_point(MatchState& state, bool upward, bool away_from_objects, DropSize size, DropRandom random);
/// The small size, away from objects, then near them; on a bordered land
/// the land's centre above the deep limit (from logic version 43), else
/// fallback_drop_point.
DropPoint drop_point_or_fallback(MatchState& state, DropRandom random);
/// A point without a search: on a bordered land the centre below the deep
/// limit, else a random column above the top (none, noted, on a land of no
/// width).
DropPoint fallback_drop_point(MatchState& state, DropRandom random);

}  // namespace pvr::sim
