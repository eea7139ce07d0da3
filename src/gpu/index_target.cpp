/// @file index_target.cpp Replaying a recorded frame on the GPU: one copy
/// pass for the frame's pixels and pictures, then render passes split where a
/// blit reads what an earlier op of the frame drew, with the regions it reads
/// copied to the under texture first.
#include "gpu/index_target.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <variant>

#include "gpu/shaders.h"
#include "sdl/basics.h"
#include "sdl/gpu.h"
#include "utils/bytes.h"

namespace pvr::gpu {

namespace {

using renderer::Rect;
using renderer::BlitKind;
using renderer::gpu::BlitOp;
using renderer::gpu::CheckeredOp;
using renderer::gpu::FillOp;
using renderer::gpu::PixelsOp;

// Side in pixels of the squares split_batches tracks drawing in. A coarse square can make two ops
// that only come near each other look overlapping, which costs an extra pass but doesn't miss a
// real overlap.
constexpr std::int32_t kTile = 16;
// Must match the four 4-byte stores per pixel in upload_frame.
constexpr std::size_t kPixelRecord = 16;  // four signed 32-bit numbers
// Travels in the same uniform slot as the BlitKind values, so it has to stay distinct from them
// and agree with the blit shader.
constexpr std::int32_t kCheckeredKind = 6;

// The uniform blocks, each a sequence of four-component 32-bit vectors.
struct FillUniforms {
  // Only the first component carries the colour; the rest pad the vector.
  std::array<std::uint32_t, 4> fill{};
};
// Pushed to the fragment shader as raw bytes, so the order and size of the fields are the layout
// the shader reads.
struct BlitUniforms {
  std::array<std::int32_t, 4> place{};
  // Source x, source y, orientation bits, and the blit kind or kCheckeredKind.
  std::array<std::int32_t, 4> reading{};
  std::array<std::int32_t, 4> picture{};
  // Pixel limit, group width, whether a table is present, and the checkered phase.
  std::array<std::int32_t, 4> limits{};
};

// Call it straight after the SDL call that failed, since a later SDL call may replace the error
// text.
std::unexpected<std::string> sdl_failure() { return std::unexpected(sdl::error_text()); }

// True for the blits whose result depends on the indices already there, which split_batches must
// give an up-to-date under texture. The two table kinds count only when they carry a table.
bool reads_target(const BlitOp& op) {
  return ((op.kind == BlitKind::non_zero || op.kind == BlitKind::table_groups) && op.table.has_value()) ||
         op.kind == BlitKind::paint_over || op.kind == BlitKind::paint_under;
}

// One bit per flag: mirrored in both x and y, with neither following the row, gives 2 + 8 = 10.
std::int32_t orientation_bits(const renderer::Orientation& o) {
  return (o.x_follows_row ? 1 : 0) | (o.x_mirrored ? 2 : 0) | (o.y_follows_row ? 4 : 0) | (o.y_mirrored ? 8 : 0);
}

// The rectangle's far edges are exclusive, so {10, 20, 50, 60} becomes the place {10, 20, 40, 40}.
std::array<std::int32_t, 4> place_of(const Rect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

std::array<std::int32_t, 4> picture_of(const HeldPicture& p) { return {p.stride, p.width, p.height, p.byte_count}; }

BlitUniforms blit_uniforms(const BlitOp& op, const HeldPicture& picture) {
  const Rect& r = op.dest;
  // Widened to 64 bits before subtracting and multiplying, so that a large rectangle's area
  // doesn't overflow.
  const std::int64_t width = std::int64_t{r.x1} - r.x0;
  const std::int64_t area = width * (std::int64_t{r.y1} - r.y0);
  const auto kind = static_cast<std::int32_t>(op.kind);
  // Rounds the width down to whole groups of four: 10 pixels give 10 - 2 = 8. Other kinds send 0.
  const auto group_width = static_cast<std::int32_t>(op.kind == BlitKind::table_groups ? width - width % 4 : 0);
  // For a 10 by 4 blit the area is 40, so a limit of 100 becomes 40 and a negative one becomes 0.
  const auto limit = static_cast<std::int32_t>(std::clamp<std::int64_t>(op.pixel_limit, 0, area));
  // The table flag is needed because run_ops binds the picture itself in the table's slot when
  // there is no table, so the shader can't tell from the binding.
  return {place_of(r),
          {op.source_x, op.source_y, orientation_bits(op.orientation), kind},
          picture_of(picture),
          {limit, group_width, op.table ? 1 : 0, 0}};
}

// Shares the blit's shader and uniform layout. Only the phase's lowest bit is sent, so phases 1
// and 3 draw the same.
BlitUniforms checkered_uniforms(const CheckeredOp& op, const HeldPicture& picture) {
  return {place_of(op.dest),
          {op.source_x, op.source_y, 0, kCheckeredKind},
          picture_of(picture),
          {0, 0, 0, op.phase & 1}};
}

// Sole owner of a copy pass; ended when destroyed.
class CopyPass {
 public:
  // The pass may be null when SDL fails to begin it; callers check get() before recording copies.
  explicit CopyPass(SDL_GPUCommandBuffer* buffer) : pass_(SDL_BeginGPUCopyPass(buffer)) {}
  // SDL allows one open pass at a time on a command buffer, so the object's scope must close
  // before a render pass begins.
  ~CopyPass() {
    if (pass_ != nullptr) SDL_EndGPUCopyPass(pass_);
  }
  CopyPass(const CopyPass&) = delete;
  CopyPass& operator=(const CopyPass&) = delete;
  SDL_GPUCopyPass* get() const { return pass_; }

 private:
  SDL_GPUCopyPass* pass_;
};

// One unsigned byte per pixel, with a single layer and level. A failed creation gives an empty
// Texture, which the caller tests.
Texture make_texture(SDL_GPUDevice* device, SDL_GPUTextureUsageFlags usage, std::int32_t width, std::int32_t height) {
  SDL_GPUTextureCreateInfo info{};
  info.type = SDL_GPU_TEXTURETYPE_2D;
  info.format = SDL_GPU_TEXTUREFORMAT_R8_UINT;
  info.usage = usage;
  info.width = static_cast<std::uint32_t>(width);
  info.height = static_cast<std::uint32_t>(height);
  info.layer_count_or_depth = 1;
  info.num_levels = 1;
  info.sample_count = SDL_GPU_SAMPLECOUNT_1;
  return Texture(device, SDL_CreateGPUTexture(device, &info));
}

Buffer make_storage_buffer(SDL_GPUDevice* device, std::uint32_t size) {
  SDL_GPUBufferCreateInfo info{};
  info.usage = SDL_GPU_BUFFERUSAGE_GRAPHICS_STORAGE_READ;
  info.size = size;
  return Buffer(device, SDL_CreateGPUBuffer(device, &info));
}

// Loading keeps what earlier passes and frames drew; clearing sets zeros. The result is stored
// either way, since later passes load it.
SDL_GPUColorTargetInfo target_info(SDL_GPUTexture* texture, bool clear) {
  SDL_GPUColorTargetInfo info{};
  info.texture = texture;
  info.load_op = clear ? SDL_GPU_LOADOP_CLEAR : SDL_GPU_LOADOP_LOAD;
  info.store_op = SDL_GPU_STOREOP_STORE;
  info.clear_color = SDL_FColor{0, 0, 0, 0};
  return info;
}

}  // namespace

// Decides before which ops the pass must be broken to refresh the under texture. Each tile holds
// the number of batches that existed when it was last drawn, so a tile equal to the current count
// was drawn since the latest copy. Example: a fill over tile 0, then paint_over on tile 0 opens
// batch 1; paint_over on tile 2 joins it, as that tile is still 0; another on tile 0 finds 1 and
// opens batch 2.
std::vector<Batch> split_batches(std::span<const renderer::gpu::Op> ops, std::int32_t width, std::int32_t height) {
  // Rounds up, so 640 pixels give 40 columns and 641 give 41. The floor of 1 keeps the clamps
  // below on a valid range.
  const std::int32_t columns = (std::max(width, 1) + kTile - 1) / kTile;
  const std::int32_t rows = (std::max(height, 1) + kTile - 1) / kTile;
  std::vector<std::uint64_t> tiles(static_cast<std::size_t>(columns) * static_cast<std::size_t>(rows), 0);
  std::vector<Batch> batches;

  // Calls f with each tile under the rectangle; an empty one covers none.
  const auto each_tile = [&](const Rect& r, const auto& f) {
    if (r.empty()) return;
    // Parts outside the picture are charged to the nearest edge tile, which keeps the index in
    // range and at worst adds a batch.
    const std::int32_t c0 = std::clamp(r.x0 / kTile, 0, columns - 1);
    // The far edge is exclusive, so a rectangle ending at 16 touches tile 0 only.
    const std::int32_t c1 = std::clamp((r.x1 - 1) / kTile, 0, columns - 1);
    const std::int32_t r0 = std::clamp(r.y0 / kTile, 0, rows - 1);
    const std::int32_t r1 = std::clamp((r.y1 - 1) / kTile, 0, rows - 1);
    for (std::int32_t y = r0; y <= r1; ++y) {
      for (std::int32_t x = c0; x <= c1; ++x) f(tiles[static_cast<std::size_t>(y) * columns + x]);
    }
  };
  const auto mark = [&](const Rect& r) {
    const std::uint64_t now = batches.size();
    each_tile(r, [&](std::uint64_t& tile) { tile = now; });
  };

  for (std::size_t i = 0; i < ops.size(); ++i) {
    const renderer::gpu::Op& op = ops[i];
    if (const auto* fill = std::get_if<FillOp>(&op)) {
      mark(fill->rect);
    } else if (const auto* pixels = std::get_if<PixelsOp>(&op)) {
      for (const auto& p : pixels->pixels) mark(Rect{p.x, p.y, p.x + 1, p.y + 1});
    } else if (const auto* blit = std::get_if<BlitOp>(&op)) {
      if (reads_target(*blit) && !blit->dest.empty()) {
        // The first reading blit opens a batch even if nothing was drawn before it, because the
        // under texture must first receive what earlier frames left. This also guarantees that
        // batches.back() exists below.
        bool drawn = batches.empty();
        const std::uint64_t now = batches.size();
        each_tile(blit->dest, [&](std::uint64_t& tile) { drawn = drawn || tile == now; });
        if (drawn) batches.push_back({i, {}});
        // When no batch was opened, the region joins the latest one. Its copy is then made earlier
        // than this blit, which gives the same pixels because nothing has drawn there since.
        batches.back().regions.push_back(blit->dest);
      }
      // Marked after the test, so the blit doesn't collide with itself, and after any push, so the
      // tiles carry the new batch's number.
      mark(blit->dest);
    } else if (const auto* checkered = std::get_if<CheckeredOp>(&op)) {
      mark(checkered->dest);
    }
  }
  return batches;
}

// Rounds up to a multiple of 4 and never gives 0, so an empty picture still gets a buffer: 0 gives
// 4, 4 gives 4, 5 gives 8.
std::uint32_t padded_upload_size(std::size_t byte_count) {
  return static_cast<std::uint32_t>(std::max<std::size_t>(4, (byte_count + 3) / 4 * 4));
}

// Checks the format, then makes a plain and a casting pipeline for each op shader, and last the
// cleared textures. Any failure returns an error and drops what was made.
std::expected<IndexTarget, std::string> make_index_target(SDL_GPUDevice* device, std::int32_t width,
                                                          std::int32_t height) {
  if (width < 1 || height < 1) return std::unexpected(std::string("an index target needs a width and a height"));
  if (!SDL_GPUTextureSupportsFormat(device, SDL_GPU_TEXTUREFORMAT_R8_UINT, SDL_GPU_TEXTURETYPE_2D,
                                    SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ)) {
    return std::unexpected(std::string("the GPU cannot draw into an R8_UINT texture"));
  }
  IndexTarget target;
  target.device_ = device;
  // All pipelines declare three targets because the op passes bind three. The plain ones mask out
  // writes to the third, so their draws leave the casts texture as it is.
  const auto pipeline = [&](ShaderRow vertex, ShaderRow fragment, bool casting) {
    std::array<SDL_GPUColorTargetDescription, 3> targets{};
    for (auto& t : targets) t.format = SDL_GPU_TEXTUREFORMAT_R8_UINT;
    if (!casting) {
      targets[2].blend_state.enable_color_write_mask = true;
      targets[2].blend_state.color_write_mask = 0;
    }
    return make_pipeline(device, builtin_shader(vertex), builtin_shader(fragment), targets);
  };
  for (const bool casting : {false, true}) {
    Pipeline fill = pipeline(ShaderRow::op_quad_vs, ShaderRow::fill_ps, casting);
    if (!fill) return sdl_failure();
    Pipeline pixels = pipeline(ShaderRow::pixel_vs, ShaderRow::pixel_ps, casting);
    if (!pixels) return sdl_failure();
    Pipeline blit = pipeline(ShaderRow::op_quad_vs, ShaderRow::blit_ps, casting);
    if (!blit) return sdl_failure();
    (casting ? target.fill_.casting : target.fill_.plain) = std::move(fill);
    (casting ? target.pixels_.casting : target.pixels_.plain) = std::move(pixels);
    (casting ? target.blit_.casting : target.blit_.plain) = std::move(blit);
  }
  if (auto made = target.make_textures(width, height); !made) return std::unexpected(made.error());
  return target;
}

// A change of size starts from cleared textures, losing what was drawn, but the held pictures
// stay. The same size does nothing.
std::expected<void, std::string> IndexTarget::resize(SDL_GPUDevice* device, std::int32_t width,
                                                     std::int32_t height) {
  if (width < 1 || height < 1) return std::unexpected(std::string("an index target needs a width and a height"));
  if (width == width_ && height == height_) return {};
  device_ = device;
  return make_textures(width, height);
}

// Builds and clears everything in locals and replaces the members only after the submit succeeds,
// so a failure leaves the old textures and size in use.
std::expected<void, std::string> IndexTarget::make_textures(std::int32_t width, std::int32_t height) {
  constexpr SDL_GPUTextureUsageFlags drawn =
      SDL_GPU_TEXTUREUSAGE_COLOR_TARGET | SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ;
  Texture indices = make_texture(device_, drawn, width, height);
  if (!indices) return sdl_failure();
  Texture layers = make_texture(device_, drawn, width, height);
  if (!layers) return sdl_failure();
  Texture casts = make_texture(device_, drawn, width, height);
  if (!casts) return sdl_failure();
  // Filled by copies and read by blits, not drawn into, so it needs no colour target usage.
  Texture under = make_texture(device_, SDL_GPU_TEXTUREUSAGE_GRAPHICS_STORAGE_READ, width, height);
  if (!under) return sdl_failure();

  auto buffer = sdl::acquire_command_buffer(device_);
  if (!buffer) return std::unexpected(buffer.error());
  const std::array<SDL_GPUColorTargetInfo, 3> targets{target_info(indices.get(), true),
                                                      target_info(layers.get(), true),
                                                      target_info(casts.get(), true)};
  // An empty pass is enough: the clear happens as the targets are loaded. It is needed because the
  // frame's passes load the indices and layers instead of clearing them.
  SDL_GPURenderPass* pass = SDL_BeginGPURenderPass(buffer->get(), targets.data(), 3, nullptr);
  if (pass == nullptr) return sdl_failure();
  SDL_EndGPURenderPass(pass);
  if (auto submitted = buffer->submit(); !submitted) return std::unexpected(submitted.error());

  indices_ = std::move(indices);
  layers_ = std::move(layers);
  casts_ = std::move(casts);
  under_ = std::move(under);
  width_ = width;
  height_ = height;
  return {};
}

// After a failure no picture counts as held, so later frames must upload again whatever their ops
// read, or run_ops refuses them.
std::expected<void, std::string> IndexTarget::run(SDL_GPUCommandBuffer* buffer, const renderer::gpu::Frame& frame,
                                                  std::span<const BandMark> marks) {
  auto result = run_ops(buffer, frame, marks);
  if (!result) held_.clear();
  return result;
}

// Indices and layers carry over from frame to frame. The casts are cleared for a frame's first
// pass and loaded when the pass is resumed after a copy.
SDL_GPURenderPass* IndexTarget::begin_op_pass(SDL_GPUCommandBuffer* buffer, bool clear_casts) const {
  const std::array<SDL_GPUColorTargetInfo, 3> targets{target_info(indices_.get(), false),
                                                      target_info(layers_.get(), false),
                                                      target_info(casts_.get(), clear_casts)};
  return SDL_BeginGPURenderPass(buffer, targets.data(), 3, nullptr);
}

// Checks the pictures, uploads, draws the ops in order with copies between passes, then releases.
// The caller submits the buffer.
std::expected<void, std::string> IndexTarget::run_ops(SDL_GPUCommandBuffer* buffer,
                                                      const renderer::gpu::Frame& frame,
                                                      std::span<const BandMark> marks) {
  // Checked before anything is recorded, so that the held_.at calls below can't throw. Pictures
  // uploaded by this frame count, since upload_frame stores them before the first draw.
  std::set<std::uint32_t> uploaded;
  for (const auto& upload : frame.uploads) uploaded.insert(upload.id);
  const auto available = [&](std::uint32_t id) { return held_.contains(id) || uploaded.contains(id); };
  for (const auto& op : frame.ops) {
    bool held = true;
    if (const auto* b = std::get_if<BlitOp>(&op)) {
      held = available(b->picture) && (!b->table || available(*b->table));
    } else if (const auto* c = std::get_if<CheckeredOp>(&op)) {
      held = available(c->picture);
    }
    if (!held) return std::unexpected(std::string("an op reads a texture the GPU does not hold"));
  }

  // Has to finish before the render pass opens, because its copy pass can't run inside one.
  if (auto uploaded_frame = upload_frame(buffer, frame); !uploaded_frame) return uploaded_frame;

  sdl::RenderPass pass(begin_op_pass(buffer, true));
  if (pass.get() == nullptr) return sdl_failure();
  const std::vector<Batch> batches = split_batches(frame.ops, width_, height_);
  const Rect bounds{0, 0, width_, height_};

  std::size_t next_batch = 0;
  // Marks must be in op order. All marks at or before an op are consumed and the last one wins:
  // with marks at op 5 for bands 1 and 2, op 5 draws in band 2. Ops before the first mark use band
  // 0.
  std::size_t next_mark = 0;
  std::uint8_t band = 0;
  // Count of pixel records already drawn. It matches upload_frame, which lays the records of all
  // pixel ops end to end in the same op order.
  std::int32_t cursor = 0;
  for (std::size_t i = 0; i < frame.ops.size(); ++i) {
    // A single test suffices, since split_batches opens at most one batch per op and so their
    // first ops strictly increase.
    if (next_batch < batches.size() && batches[next_batch].first_op == i) {
      // Ends the open render pass, as a copy can't be recorded within it and the texture being
      // copied is one of its targets.
      pass = sdl::RenderPass(nullptr);
      {
        const CopyPass copy(buffer);
        if (copy.get() == nullptr) return sdl_failure();
        for (const Rect& region : batches[next_batch].regions) {
          // A blit's rectangle is cut to the recorder's clip, which may
          // reach past the picture; nothing is drawn there.
          const Rect r = renderer::intersection(region, bounds);
          if (r.empty()) continue;
          SDL_GPUTextureLocation from{};
          from.texture = indices_.get();
          from.x = static_cast<std::uint32_t>(r.x0);
          from.y = static_cast<std::uint32_t>(r.y0);
          // Same origin in both textures, so a pixel's place in the under texture is its place in
          // the target.
          SDL_GPUTextureLocation to = from;
          to.texture = under_.get();
          SDL_CopyGPUTextureToTexture(copy.get(), &from, &to, static_cast<std::uint32_t>(r.x1 - r.x0),
                                      static_cast<std::uint32_t>(r.y1 - r.y0), 1, false);
        }
      }
      // A new pass has no bindings, which is why each op below binds its own pipeline and
      // resources.
      pass = sdl::RenderPass(begin_op_pass(buffer, false));
      if (pass.get() == nullptr) return sdl_failure();
      ++next_batch;
    }
    while (next_mark < marks.size() && marks[next_mark].op_index <= i) band = marks[next_mark++].band;

    const renderer::gpu::Op& op = frame.ops[i];
    // Shared by plain and checkered blits, which differ only in their uniforms. The picture and
    // table buffers are both bound, as the one shader takes both slots.
    const auto draw_blit = [&](const Rect& dest, const BlitUniforms& uniforms, const HeldPicture& picture,
                               const HeldPicture& table) {
      SDL_BindGPUGraphicsPipeline(pass.get(), blit_.by_band(band));
      SDL_GPUTexture* under = under_.get();
      SDL_BindGPUFragmentStorageTextures(pass.get(), 0, &under, 1);
      const std::array<SDL_GPUBuffer*, 2> buffers{picture.buffer.get(), table.buffer.get()};
      SDL_BindGPUFragmentStorageBuffers(pass.get(), 0, buffers.data(), 2);
      const QuadUniforms quad{{dest.x0, dest.y0, dest.x1, dest.y1}, {width_, height_, 0, band}};
      SDL_PushGPUVertexUniformData(buffer, 0, &quad, sizeof quad);
      SDL_PushGPUFragmentUniformData(buffer, 0, &uniforms, sizeof uniforms);
      // Six vertices make the quad's two triangles. No vertex buffer is bound, so the corners come
      // from the uniform rectangle.
      SDL_DrawGPUPrimitives(pass.get(), 6, 1, 0, 0);
    };
    if (const auto* fill = std::get_if<FillOp>(&op)) {
      SDL_BindGPUGraphicsPipeline(pass.get(), fill_.by_band(band));
      const QuadUniforms quad{{fill->rect.x0, fill->rect.y0, fill->rect.x1, fill->rect.y1},
                              {width_, height_, 0, band}};
      const FillUniforms colour{{fill->colour, 0, 0, 0}};
      SDL_PushGPUVertexUniformData(buffer, 0, &quad, sizeof quad);
      SDL_PushGPUFragmentUniformData(buffer, 0, &colour, sizeof colour);
      SDL_DrawGPUPrimitives(pass.get(), 6, 1, 0, 0);
    } else if (const auto* pixels = std::get_if<PixelsOp>(&op)) {
      // Skipping here is harmless to the order: the batch and the band marks for this op have
      // already been handled.
      if (pixels->pixels.empty()) continue;
      const auto n = static_cast<std::int32_t>(pixels->pixels.size());
      SDL_BindGPUGraphicsPipeline(pass.get(), pixels_.by_band(band));
      SDL_GPUBuffer* records = pixel_buffer_.get();
      SDL_BindGPUVertexStorageBuffers(pass.get(), 0, &records, 1);
      // The rectangle is unused; the third number of the second vector tells the shader where this
      // op's records start. Ops of 3 and 5 pixels get 0 and 3.
      const QuadUniforms quad{{0, 0, 0, 0}, {width_, height_, cursor, band}};
      SDL_PushGPUVertexUniformData(buffer, 0, &quad, sizeof quad);
      SDL_DrawGPUPrimitives(pass.get(), 6, static_cast<std::uint32_t>(n), 0, 0);
      cursor += n;
    } else if (const auto* blit = std::get_if<BlitOp>(&op)) {
      const HeldPicture& picture = held_.at(blit->picture);
      // An op without a table still needs something in the second slot, so the picture fills it.
      const HeldPicture& table = blit->table ? held_.at(*blit->table) : picture;
      draw_blit(blit->dest, blit_uniforms(*blit, picture), picture, table);
    } else if (const auto* checkered = std::get_if<CheckeredOp>(&op)) {
      const HeldPicture& picture = held_.at(checkered->picture);
      draw_blit(checkered->dest, checkered_uniforms(*checkered, picture), picture, picture);
    }
  }
  pass = sdl::RenderPass(nullptr);
  // Done last, since this frame's ops may still read a picture that it releases.
  for (const std::uint32_t id : frame.released) held_.erase(id);
  return {};
}

// Gathers everything into one staging block: the pixel records first, then each picture padded to
// 4 bytes. With 3 pixels and pictures of 5 and 4 bytes, the records take 0 to 47 and the pictures
// start at 48 and 56.
std::expected<void, std::string> IndexTarget::upload_frame(SDL_GPUCommandBuffer* buffer,
                                                           const renderer::gpu::Frame& frame) {
  std::vector<std::byte> staging;
  for (const auto& op : frame.ops) {
    const auto* pixels = std::get_if<PixelsOp>(&op);
    if (pixels == nullptr) continue;
    for (const auto& p : pixels->pixels) {
      const std::size_t at = staging.size();
      staging.resize(at + kPixelRecord);
      utils::store_u32(staging, at, static_cast<std::uint32_t>(p.x));
      utils::store_u32(staging, at + 4, static_cast<std::uint32_t>(p.y));
      utils::store_u32(staging, at + 8, p.colour);
      utils::store_u32(staging, at + 12, 0);
    }
  }
  const auto pixel_bytes = static_cast<std::uint32_t>(staging.size());
  std::vector<std::uint32_t> starts;
  for (const auto& upload : frame.uploads) {
    starts.push_back(static_cast<std::uint32_t>(staging.size()));
    const std::size_t at = staging.size();
    staging.resize(at + padded_upload_size(upload.bytes.size()), std::byte{0});
    // An empty picture may have a null data pointer, which memcpy must not be given.
    if (!upload.bytes.empty()) std::memcpy(staging.data() + at, upload.bytes.data(), upload.bytes.size());
  }
  // Avoids making and mapping zero-sized buffers. An empty upload still takes 4 bytes, so it gets
  // past this and is stored in held_.
  if (staging.empty()) return {};

  // The buffer only grows. The capacity is zeroed before the attempt, so after a failure it
  // doesn't claim room that is gone.
  if (pixel_bytes > pixel_capacity_) {
    pixel_buffer_.reset();
    pixel_capacity_ = 0;
    pixel_buffer_ = make_storage_buffer(device_, pixel_bytes);
    if (!pixel_buffer_) return sdl_failure();
    pixel_capacity_ = pixel_bytes;
  }
  // Kept in a local list until the copies are recorded, so a failure on the way leaves held_
  // untouched here.
  std::vector<Buffer> buffers;
  for (const auto& upload : frame.uploads) {
    buffers.push_back(make_storage_buffer(device_, padded_upload_size(upload.bytes.size())));
    if (!buffers.back()) return sdl_failure();
  }
  const auto staging_size = static_cast<std::uint32_t>(staging.size());
  if (staging_size > transfer_capacity_) {
    SDL_GPUTransferBufferCreateInfo info{};
    info.usage = SDL_GPU_TRANSFERBUFFERUSAGE_UPLOAD;
    info.size = staging_size;
    TransferBuffer made(device_, SDL_CreateGPUTransferBuffer(device_, &info));
    if (!made) return sdl_failure();
    transfer_ = std::move(made);
    transfer_capacity_ = staging_size;
  }
  // Cycling lets SDL hand out fresh memory when the GPU is still reading the previous contents,
  // instead of overwriting them.
  void* mapped = SDL_MapGPUTransferBuffer(device_, transfer_.get(), true);
  if (mapped == nullptr) return sdl_failure();
  std::memcpy(mapped, staging.data(), staging.size());
  SDL_UnmapGPUTransferBuffer(device_, transfer_.get());

  {
    const CopyPass copy(buffer);
    if (copy.get() == nullptr) return sdl_failure();
    if (pixel_bytes > 0) {
      const SDL_GPUTransferBufferLocation from{transfer_.get(), 0};
      const SDL_GPUBufferRegion to{pixel_buffer_.get(), 0, pixel_bytes};
      // Cycled because the same buffer is reused between frames and an earlier one may still be
      // reading it. The picture buffers below are newly made and need no cycling.
      SDL_UploadToGPUBuffer(copy.get(), &from, &to, true);
    }
    for (std::size_t i = 0; i < frame.uploads.size(); ++i) {
      const SDL_GPUTransferBufferLocation from{transfer_.get(), starts[i]};
      const SDL_GPUBufferRegion to{buffers[i].get(), 0, padded_upload_size(frame.uploads[i].bytes.size())};
      SDL_UploadToGPUBuffer(copy.get(), &from, &to, false);
    }
  }
  // An id already held gets the new picture, and if an id occurs twice in one frame the last
  // upload wins for all its ops. The byte count kept is the real one, without the padding.
  for (std::size_t i = 0; i < frame.uploads.size(); ++i) {
    const auto& upload = frame.uploads[i];
    held_[upload.id] = HeldPicture{std::move(buffers[i]), upload.stride, upload.width, upload.height,
                                   static_cast<std::int32_t>(upload.bytes.size())};
  }
  return {};
}

}  // namespace pvr::gpu
