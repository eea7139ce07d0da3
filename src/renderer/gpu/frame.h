/// @file frame.h What a GPU recorder hands over each frame: the pictures to
/// upload, the ops in drawing order and the picture numbers to release.
#pragma once

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

#include "renderer/pictures/blit.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer::gpu {

/// A filled rectangle, recorded as given (its callers cut it).
struct FillOp {
  Rect rect;
  std::uint8_t colour = 0;
  friend bool operator==(const FillOp&, const FillOp&) = default;
};

struct Pixel {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t colour = 0;
  friend bool operator==(const Pixel&, const Pixel&) = default;
};

/// A run of put pixels, in the order they were put.
struct PixelsOp {
  std::vector<Pixel> pixels;
  friend bool operator==(const PixelsOp&, const PixelsOp&) = default;
};

/// A picture blit as a draw plan gives it. The pixel limit counts the
/// destination pixels, row by row through dest from its top-left corner,
/// that may be drawn; later pixels of dest are left alone.
struct BlitOp {
  Rect dest;  ///< already cut to the clip
  std::uint32_t picture = 0;
  std::int32_t source_x = 0;
  std::int32_t source_y = 0;
  Orientation orientation;
  BlitKind kind = BlitKind::opaque;
  std::optional<std::uint32_t> table;
  std::int64_t pixel_limit = 0;
  friend bool operator==(const BlitOp&, const BlitOp&) = default;
};

/// A half see-through blit: non-zero source pixels where
/// ((x xor y xor phase) and 1) = 1.
struct CheckeredOp {
  Rect dest;  ///< already cut to the clip
  std::uint32_t picture = 0;
  std::int32_t source_x = 0;
  std::int32_t source_y = 0;
  std::int32_t phase = 0;
  friend bool operator==(const CheckeredOp&, const CheckeredOp&) = default;
};

/// The alternative's index is the op's kind.
using Op = std::variant<FillOp, PixelsOp, BlitOp, CheckeredOp>;

/// A picture's whole byte span, to be held under its id.
struct PictureUpload {
  std::uint32_t id = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::vector<std::uint8_t> bytes;
  friend bool operator==(const PictureUpload&, const PictureUpload&) = default;
};

/// The GPU side must hold every picture an op names once the uploads are
/// done, and may drop the released ids after the ops have run.
struct Frame {
  std::vector<PictureUpload> uploads;
  std::vector<Op> ops;
  std::vector<std::uint32_t> released;
};

}  // namespace pvr::renderer::gpu
