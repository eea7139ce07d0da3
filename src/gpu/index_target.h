/// @file index_target.h The GPU index target: the picture a recorded frame's
/// ops are replayed into, as palette indices, the band that last wrote each
/// pixel and the marks of shadow-casting drawing, with the pictures the
/// recorder uploaded held under their numbers.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "gpu/resources.h"
#include "renderer/gpu/frame.h"
#include "renderer/pictures/surface.h"

namespace pvr::gpu {

/// From op `op_index` of a frame on, ops are drawn in `band` (0 to 5); bands
/// 1 and 2 cast shadows.
struct BandMark {
  std::uint64_t op_index = 0;
  std::uint8_t band = 0;
};

/// The ops from `first_op` to the next batch's first are drawn in one render
/// pass; before it, the regions are copied from the indices to the under
/// texture, which the blits reading the target read.
struct Batch {
  std::uint64_t first_op = 0;
  std::vector<renderer::Rect> regions;
  friend bool operator==(const Batch&, const Batch&) = default;
};

/// An uploaded picture's bytes, padded to whole words.
struct HeldPicture {
  Buffer buffer;
  std::int32_t stride = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t byte_count = 0;
};

/// The batches of a frame's ops over a grid of 16 x 16 tiles: a blit that
/// reads the target begins a batch when it is the first, or when a tile under
/// it was drawn since the last batch began.
std::vector<Batch> split_batches(std::span<const renderer::gpu::Op> ops, std::int32_t width, std::int32_t height);

/// The GPU buffer size of an upload: the byte count raised to a multiple of
/// 4, at least 4.
std::uint32_t padded_upload_size(std::size_t byte_count);

/// Main thread only.
class IndexTarget {
 public:
  /// "an index target needs a width and a height" below 1; nothing at the
  /// same size; else new cleared textures. Pipelines and held pictures stay;
  /// a failure keeps the old textures and size.
  std::expected<void, std::string> resize(SDL_GPUDevice* device, std::int32_t width, std::int32_t height);
  /// Replays the frame into the caller's command buffer. A failure drops
  /// every held picture, so the recorder must forget its pictures.
  std::expected<void, std::string> run(SDL_GPUCommandBuffer* buffer, const renderer::gpu::Frame& frame,
                                       std::span<const BandMark> marks);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  SDL_GPUTexture* indices() const { return indices_.get(); }
  SDL_GPUTexture* layers() const { return layers_.get(); }
  SDL_GPUTexture* casts() const { return casts_.get(); }
  bool holds(std::uint32_t id) const { return held_.contains(id); }
  std::size_t held_count() const { return held_.size(); }

 private:
  friend std::expected<IndexTarget, std::string> make_index_target(SDL_GPUDevice* device, std::int32_t width,
                                                                    std::int32_t height);
  struct PipelinePair {
    Pipeline plain;
    Pipeline casting;
    SDL_GPUGraphicsPipeline* by_band(std::uint8_t band) const {
      return band == 1 || band == 2 ? casting.get() : plain.get();
    }
  };

  std::expected<void, std::string> make_textures(std::int32_t width, std::int32_t height);
  std::expected<void, std::string> run_ops(SDL_GPUCommandBuffer* buffer, const renderer::gpu::Frame& frame,
                                           std::span<const BandMark> marks);
  std::expected<void, std::string> upload_frame(SDL_GPUCommandBuffer* buffer, const renderer::gpu::Frame& frame);
  SDL_GPURenderPass* begin_op_pass(SDL_GPUCommandBuffer* buffer, bool clear_casts) const;

  SDL_GPUDevice* device_ = nullptr;
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  Texture indices_;
  Texture layers_;
  Texture casts_;
  Texture under_;
  PipelinePair fill_;
  PipelinePair pixels_;
  PipelinePair blit_;
  Buffer pixel_buffer_;
  std::uint32_t pixel_capacity_ = 0;
  TransferBuffer transfer_;
  std::uint32_t transfer_capacity_ = 0;
  std::map<std::uint32_t, HeldPicture> held_;
};

/// "an index target needs a width and a height", "the GPU cannot draw into
/// an R8_UINT texture", or SDL's error text.
std::expected<IndexTarget, std::string> make_index_target(SDL_GPUDevice* device, std::int32_t width,
                                                          std::int32_t height);

}  // namespace pvr::gpu
