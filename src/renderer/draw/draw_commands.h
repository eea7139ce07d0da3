/// @file draw_commands.h A frame's draw list turned into the commands the
/// display runs: ordered by layer, farthest first, with every world position
/// projected onto the screen (relative to the camera, scaled by a perspective
/// factor at a depth, or shifted by the anchored parallax rule). Screen
/// requests pass through unchanged. All values are 16.16 unless said to be
/// whole pixels; shifts right are arithmetic.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <variant>
#include <vector>

#include "renderer/draw/display_error.h"
#include "renderer/draw/draw_list.h"

namespace pvr::renderer {

/// Where a frame is seen from.
struct DrawView {
  std::int32_t camera_x = 0;  ///< the world point drawn at the display's origin
  std::int32_t camera_y = 0;
  std::int32_t anchor_x = 0;  ///< where parallax layers line up with the land
  std::int32_t anchor_y = 0;
};

/// Kind 0, whole pixels from the origin, x1 and y1 exclusive.
struct FillCommand {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::uint32_t colour = 0;
  friend bool operator==(const FillCommand&, const FillCommand&) = default;
};

/// Kind 1: where the picture's centre goes (16.16 from the origin), and the
/// source rectangle in whole pixels (x1 and y1 exclusive).
struct PictureCommand {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t image = 0;
  std::int32_t source_x0 = 0;
  std::int32_t source_y0 = 0;
  std::int32_t source_x1 = 0;
  std::int32_t source_y1 = 0;
  std::uint32_t flags = 0;
  friend bool operator==(const PictureCommand&, const PictureCommand&) = default;
};

/// Kind 2, 16.16 from the origin.
struct SpriteCommand {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t sprite = 0;
  std::int32_t time = 0;
  friend bool operator==(const SpriteCommand&, const SpriteCommand&) = default;
};

/// Kind 3, 16.16 from the origin.
struct LineCommand {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::uint32_t colour = 0;
  friend bool operator==(const LineCommand&, const LineCommand&) = default;
};

/// Kind 4, 16.16 from the origin.
struct OutlinedLineCommand {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::uint32_t core = 0;
  std::uint32_t outline = 0;
  friend bool operator==(const OutlinedLineCommand&, const OutlinedLineCommand&) = default;
};

/// Kind 5, whole pixels from the origin.
struct DotCommand {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t core = 0;
  std::uint32_t outline = 0;
  friend bool operator==(const DotCommand&, const DotCommand&) = default;
};

/// Kind 6, whole pixels.
struct SkyCommand {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t image = 0;
  friend bool operator==(const SkyCommand&, const SkyCommand&) = default;
};

/// Kind 7, 16.16 from the origin.
struct LandCommand {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t rows = 0;
  std::uint32_t mode = 0;
  friend bool operator==(const LandCommand&, const LandCommand&) = default;
};

using DrawCommand = std::variant<FillCommand, PictureCommand, SpriteCommand, LineCommand, OutlinedLineCommand,
                                 DotCommand, SkyCommand, LandCommand>;

/// A projected point, 16.16.
struct ScreenPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const ScreenPoint&, const ScreenPoint&) = default;
};

/// The perspective scale of a depth, 2^40 / (depth + 256.0): 1.0 at depth 0,
/// 0.5 at 256.0. None when the point lies behind the viewer (depth + 256.0
/// <= 0); display error 0 when the scale doesn't fit 32 bits.
std::expected<std::optional<std::int32_t>, DisplayError> depth_scale(std::int32_t depth);
/// The same, with nothing for an overflow too.
std::optional<std::int32_t> depth_scale_or_none(std::int32_t depth);

/// The whole-pixel offset of (x, y) from the camera, scaled by s.
ScreenPoint project(const DrawView& view, std::int32_t x, std::int32_t y, std::int32_t s);
/// (x, y) relative to the camera moved toward the anchor by the scale s: the
/// point keeps its size, only the camera's offset is scaled.
ScreenPoint project_anchored(const DrawView& view, std::int32_t x, std::int32_t y, std::int32_t s);

/// Sorts indices into keys by key, smallest first, by the outside game's own
/// quicksort: the order of equal keys is part of the result.
void sort_by_key(std::span<std::uint32_t> order, std::span<const std::int32_t> keys);

/// The list's commands, largest layer first (later commands draw over
/// earlier ones). When given, layers and codes end with one entry per
/// command: the layer and code of the request it came from. Fails only with
/// display error 0 for a line point or a sky too near the viewer.
std::expected<std::vector<DrawCommand>, DisplayError> make_commands(const DrawList& list, const DrawView& view,
                                                                    std::vector<std::int32_t>* layers,
                                                                    std::vector<std::int32_t>* codes);

}  // namespace pvr::renderer
