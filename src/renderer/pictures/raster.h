/// @file raster.h The abstract 8-bit picture everything is drawn on: pixels,
/// filled rectangles, picture draws, checkered draws and row copies, with a
/// clip. The CPU raster writes them into a surface; the GPU recorder records
/// them as ops. Colours count only by their low 8 bits.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>

#include "renderer/pictures/blit.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer {

/// Rows of a picture copied onto a raster.
struct RowCopy {
  PictureView source;
  std::int32_t x = 0;  ///< where the source's top-left pixel lands
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool transparent = false;  ///< skip source bytes that are 0
};

/// Where a row copy lands, cut to the clip; none when it copies nothing.
std::optional<Rect> copy_area(const Rect& clip, const RowCopy& c);

/// The base of everything pixels are put into.
class PixelTarget {
 public:
  virtual ~PixelTarget() = default;
};

/// An 8-bit picture with a clip rectangle (x1, y1 exclusive). Main thread only.
class Raster : public PixelTarget {
 public:
  ~Raster() override = default;

  virtual const Rect& clip() const = 0;
  /// Writes the pixel when it lies in the clip.
  virtual void put(std::int32_t x, std::int32_t y, std::uint32_t colour) = 0;
  virtual std::int32_t width() const = 0;
  virtual std::int32_t height() const = 0;
  /// The clip becomes r, untested against the size: callers cut it.
  virtual void set_clip(const Rect& r) = 0;
  /// Fills r, which the caller has cut to the clip; empty r writes nothing.
  virtual void fill(const Rect& r, std::uint32_t colour) = 0;
  /// The picture draw; fails only when a source byte is missing.
  virtual std::expected<void, DrawError> draw(const PictureDraw& d) = 0;
  /// Copies the non-zero source pixels, without table, mode or orientation,
  /// onto the pixels where ((x xor y xor phase) and 1) = 1. Never fails.
  virtual void draw_checkered(const PictureDraw& d, std::int32_t phase) = 0;
  /// Copies rows of the source; false when a row is missing.
  virtual bool copy(const RowCopy& c) = 0;
};

}  // namespace pvr::renderer
