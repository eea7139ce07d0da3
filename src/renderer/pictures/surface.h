/// @file surface.h Rectangles, 8-bit pictures seen in place, and the indexed
/// surface that CPU drawing writes into.
///
/// Every picture is a grid of 8-bit palette indices; index 0 is transparent
/// wherever only non-zero pixels are copied. Colours passed as 32-bit values
/// count only by their low 8 bits.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace pvr::renderer {

/// A rectangle of whole pixels; x1 and y1 are exclusive. Empty when
/// x1 <= x0 or y1 <= y0.
struct Rect {
  std::int32_t x0 = 0;
  std::int32_t y0 = 0;
  std::int32_t x1 = 0;
  std::int32_t y1 = 0;

  bool empty() const { return x1 <= x0 || y1 <= y0; }
  friend bool operator==(const Rect&, const Rect&) = default;
};

/// The common part of two rectangles (empty when they don't meet).
Rect intersection(const Rect& a, const Rect& b);

/// An 8-bit picture seen in place, not owned. Pixel (x, y) is the byte at
/// offset stride * y + x. The byte count may be smaller than stride * height:
/// a byte at an offset below 0 or at or past the count is missing.
struct PictureView {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t stride = 0;
  std::span<const std::uint8_t> bytes;
};

/// A grid of palette indices that CPU drawing writes into, owning its bytes
/// or drawing into bytes it is given. Only put, the line and rectangle
/// operations and draw_picture respect the clip; they also never write
/// outside the surface, whatever the clip says. Moved, never copied.
class IndexedSurface {
 public:
  /// An owning surface of width x height zero bytes, stride = width. A
  /// negative size throws std::length_error.
  IndexedSurface(std::int32_t width, std::int32_t height);
  /// A surface drawing into bytes it doesn't own; the owner keeps them alive.
  /// Throws std::length_error when the size or stride is negative, the stride
  /// is less than the width, or the bytes can't hold the last row.
  IndexedSurface(std::int32_t width, std::int32_t height, std::int32_t stride, std::span<std::uint8_t> pixels);

  IndexedSurface(IndexedSurface&&) noexcept = default;
  IndexedSurface& operator=(IndexedSurface&&) noexcept = default;
  IndexedSurface(const IndexedSurface&) = delete;
  IndexedSurface& operator=(const IndexedSurface&) = delete;

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::int32_t stride() const { return stride_; }
  std::span<std::uint8_t> pixels() { return pixels_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }
  /// The surface as a source picture.
  PictureView view() const { return {width_, height_, stride_, pixels_}; }

  /// The clip as set: {0, 0, width, height} at first.
  const Rect& clip() const { return clip_; }
  /// Replaces the clip with no test against the surface's size.
  void set_clip(const Rect& clip) { clip_ = clip; }
  /// The clip cut to the surface: where drawing may write.
  Rect drawable() const;

  /// The pixel; no clip or bounds test (the caller keeps (x, y) inside).
  std::uint8_t at(std::int32_t x, std::int32_t y) const;
  /// Sets n pixels from (x, y) rightwards; nothing when n <= 0; no clip test.
  void fill_row(std::int32_t x, std::int32_t y, std::int32_t n, std::uint32_t colour);
  /// Writes one pixel when it lies in the clip.
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour);
  /// Every byte of the surface, the bytes between rows included, becomes
  /// table[byte].
  void remap(std::span<const std::uint8_t, 256> table);
  /// n bytes from offset stride * y + x, or up to the end when n is -1; the
  /// caller keeps the run inside.
  std::span<std::uint8_t> row(std::int32_t x, std::int32_t y, std::int32_t n);
  /// Pixels (x, y) for y0 <= y < y1, cut to the clip.
  void vline(std::int32_t x, std::int32_t y0, std::int32_t y1, std::uint32_t colour);
  /// Pixels (x, y) for x0 <= x < x1, cut to the clip.
  void hline(std::int32_t x0, std::int32_t x1, std::int32_t y, std::uint32_t colour);
  /// The rectangle cut to the clip, row by row.
  void fill(std::int32_t x0, std::int32_t y0, std::int32_t x1, std::int32_t y1, std::uint32_t colour);

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::int32_t stride_ = 0;
  std::vector<std::uint8_t> owned_;
  std::span<std::uint8_t> pixels_;
  Rect clip_;
};

}  // namespace pvr::renderer
