/// @file shapes.h The 1-bit masks the rules collide, cut and place girders
/// with, made from the mask pictures of the game's graphics: the collision
/// shapes an Entity's `shape` indexes, the land's cut shapes, and the target
/// images of the girder weapons and of the pictures 1 to 32.
///
/// The masks must be bit-exact: every collision test and cut reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <vector>

#include "sim/core/match_state.h"
#include "sim/setup/settings_record.h"

namespace pvr::sim::setup {

inline constexpr std::size_t kCollisionShapeCount = 42;
inline constexpr std::size_t kCutShapeCount = 16;
inline constexpr std::size_t kFullImageCount = 32;
inline constexpr std::size_t kGirderImageCount = 19;
/// Pictures 0 to 32 of the mask set.
inline constexpr std::size_t kMaskPictureCount = 33;

inline constexpr SetupFailure kMissingMaskPicture{8, "a mask picture the game data did not give"};

/// A picture as the game layer hands it over: one byte per pixel, row by
/// row; a non-zero byte is a set pixel. Reading outside the picture (or past
/// its bytes) gives 0.
struct MaskPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::vector<std::uint8_t> pixels;
  friend bool operator==(const MaskPicture&, const MaskPicture&) = default;
};

/// The picture area [x0, x1) x [y0, y1) and the picture point (ox, oy) that
/// becomes the mask's origin.
struct ShapeRect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;
  std::int32_t ox = 0;
  std::int32_t oy = 0;
};

using CollisionShapes = std::array<std::optional<ShapeMask>, kCollisionShapeCount>;
using CutShapes = std::array<std::optional<ShapeMask>, kCutShapeCount>;

/// 0 or 1: the picture's pixel (x, y).
std::uint8_t picture_pixel(const MaskPicture& picture, std::int64_t x, std::int64_t y);
/// An all-clear bitmap of this size, its rows whole bytes rounded up to a
/// multiple of 4.
LandBitmap empty_bitmap(std::int32_t width, std::int32_t height);
ShapeMask mask_from_picture(const MaskPicture& picture, const ShapeRect& rect);
/// Needs pictures 0 to 32 of the mask set; slots 0 and 1 stay absent.
std::expected<CollisionShapes, SetupFailure> collision_shapes_of(std::span<const MaskPicture> pictures);
CutShapes cut_shapes_of(const MaskPicture& picture);
/// Copies the top strip of columns 256 to 351 mirrored into the rows below.
void mirror_strip(MaskPicture& picture);
LandBitmap bitmap_of_picture(const MaskPicture& picture, std::int32_t width, std::int32_t height);
/// Images of pictures 1 to 32 of the mask set (`pictures` starts at
/// picture 0).
std::expected<std::vector<TargetImage>, SetupFailure> full_images_of(std::span<const MaskPicture> pictures);
/// Needs pictures 0 to 18 of the girder set; `count` is the number of
/// pictures the set has.
std::expected<std::vector<TargetImage>, SetupFailure> girder_images_of(std::span<const MaskPicture> pictures,
                                                                       std::size_t count);

}  // namespace pvr::sim::setup
