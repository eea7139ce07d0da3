/// @file gpu_oracle.h The GPU back end's drawing done on the CPU, as the
/// oracle of the GPU back end: the blit shader's rules for one fragment, and
/// the replay of a recorded frame onto a surface with the uniforms the GPU
/// index target gives its op shaders.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <map>
#include <span>
#include <string>

#include "renderer/gpu/frame.h"
#include "renderer/pictures/surface.h"

namespace pvr::test {

/// The blit shader's uniform block, four four-component vectors:
/// place (x0, y0, width, height), reading (source x, source y, orientation
/// bits 1 x follows the row, 2 x mirrored, 4 y follows the row, 8 y
/// mirrored, kind 0 to 5 or 6 for checkered), picture (stride, width,
/// height, byte count), limits (pixel limit, group width, table bound, phase).
struct BlitUniforms {
  std::array<std::int32_t, 4> place{};
  std::array<std::int32_t, 4> reading{};
  std::array<std::int32_t, 4> picture{};
  std::array<std::int32_t, 4> limits{};
};

/// What the shader does at one fragment.
struct BlitFragment {
  bool written = false;  ///< false: discarded
  std::uint8_t value = 0;
  /// A read past the byte buffer's last word (which a GPU would not answer
  /// with the picture's bytes).
  bool read_outside = false;
};

/// The blit shader at target pixel (x, y): bytes and table are the storage
/// buffers (each read as whole words padded with zeros), under the index
/// target's value there before the batch.
BlitFragment blit_fragment(const BlitUniforms& uniforms, std::span<const std::uint8_t> bytes,
                           std::span<const std::uint8_t> table, std::uint8_t under, std::int32_t x, std::int32_t y);

/// The uniforms the index target gives a blit op and a checkered op.
BlitUniforms blit_uniforms(const renderer::gpu::BlitOp& op, const renderer::gpu::PictureUpload& picture);
BlitUniforms checkered_uniforms(const renderer::gpu::CheckeredOp& op, const renderer::gpu::PictureUpload& picture);

/// The pictures a GPU index target holds, and its replay of frames.
class FrameReplay {
 public:
  /// Checks that every op's picture is held or uploaded (else fails as the
  /// index target does, dropping every held picture), takes the uploads,
  /// runs the ops in order onto the target and drops the released ids.
  std::expected<void, std::string> run(const renderer::gpu::Frame& frame, renderer::IndexedSurface& target);

  bool holds(std::uint32_t id) const { return pictures_.contains(id); }
  std::size_t held_count() const { return pictures_.size(); }
  /// Fragments so far that read past a buffer.
  std::size_t reads_outside() const { return reads_outside_; }

 private:
  void blit(const BlitUniforms& uniforms, const renderer::Rect& dest, std::span<const std::uint8_t> bytes,
            std::span<const std::uint8_t> table, renderer::IndexedSurface& target);

  std::map<std::uint32_t, renderer::gpu::PictureUpload> pictures_;
  std::size_t reads_outside_ = 0;
};

}  // namespace pvr::test
