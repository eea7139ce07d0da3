/// @file recorder.h The GPU recorder: a raster that writes no pixels but
/// records every operation as an op, numbers the pictures it draws from and
/// queues the bytes of each new or changed picture for upload. Nothing here
/// touches the GPU.
#pragma once

#include <compare>
#include <cstdint>
#include <map>
#include <vector>

#include "renderer/gpu/frame.h"
#include "renderer/pictures/raster.h"

namespace pvr::renderer::gpu {

/// A picture not drawn for more frame ends than this is released.
inline constexpr std::int32_t kIdleFrames = 250;

/// Main thread only.
class Recorder final : public Raster {
 public:
  Recorder(std::int32_t width, std::int32_t height);

  const Rect& clip() const override { return clip_; }
  /// Records one pixel when it lies in the clip; consecutive pixels share one op.
  void put(std::int32_t x, std::int32_t y, std::uint32_t colour) override;
  std::int32_t width() const override { return width_; }
  std::int32_t height() const override { return height_; }
  void set_clip(const Rect& r) override { clip_ = r; }
  /// Records a non-empty rectangle unchanged, not cut to the clip.
  void fill(const Rect& r, std::uint32_t colour) override;
  /// Records the draw plan as a blit limited to the pixels before the first
  /// missing source byte; fails, with the blit recorded, when one is missing.
  std::expected<void, DrawError> draw(const PictureDraw& d) override;
  void draw_checkered(const PictureDraw& d, std::int32_t phase) override;
  bool copy(const RowCopy& c) override;

  /// The picture's number, queuing an upload when it is new or its bytes
  /// changed. An unchanged picture costs one byte-wise comparison.
  std::uint32_t intern(const PictureView& view);
  /// Ends the frame: idle pictures are released, and the lists move out.
  Frame take_frame();
  /// The ops recorded so far in this frame; the next put starts a new op,
  /// so that a pixels op never spans two bands of drawing.
  std::size_t op_count();
  /// A new size; the clip becomes the whole picture. The cache stays.
  void resize(std::int32_t width, std::int32_t height);
  /// Releases every cached picture (after the GPU side dropped them all).
  void forget_pictures();

 private:
  // Two views are the same picture when all five agree; the same bytes at
  // another address are another picture.
  struct PictureKey {
    std::uintptr_t address = 0;
    std::uint64_t count = 0;
    std::int32_t width = 0;
    std::int32_t height = 0;
    std::int32_t stride = 0;
    auto operator<=>(const PictureKey&) const = default;
  };
  struct CachedPicture {
    std::uint32_t id = 0;
    std::vector<std::uint8_t> bytes;  ///< as last uploaded
    bool used = false;
    std::int32_t idle = 0;
  };

  std::int32_t width_;
  std::int32_t height_;
  Rect clip_;
  std::map<PictureKey, CachedPicture> cache_;
  std::uint32_t next_id_ = 1;
  std::vector<PictureUpload> uploads_;
  std::vector<Op> ops_;
  std::vector<std::uint32_t> released_;
  bool run_break_ = false;
};

}  // namespace pvr::renderer::gpu
