/// @file gpu_oracle.cpp The blit shader's rules on 32-bit integers (source
/// offsets added as unsigned numbers, as the shader adds them), and the
/// replay of a frame's ops one after the other. The GPU index target splits
/// its render passes so that a blit reading the target sees every op drawn
/// before it; drawing the ops in order here gives the same picture.
#include "support/gpu_oracle.h"

#include <algorithm>
#include <set>
#include <variant>

namespace pvr::test {

namespace {

using renderer::Rect;
using renderer::gpu::BlitOp;
using renderer::gpu::CheckeredOp;
using renderer::gpu::FillOp;
using renderer::gpu::PictureUpload;
using renderer::gpu::PixelsOp;

std::uint32_t u32(std::int32_t v) { return static_cast<std::uint32_t>(v); }

// A storage buffer holds the bytes padded with zeros to whole words, at
// least one word.
std::uint8_t buffer_byte(std::span<const std::uint8_t> buffer, std::uint32_t i, bool& outside) {
  // Five bytes pad to eight: indices 5 to 7 read as 0 without raising the flag, and 8 raises it.
  // The flag is never cleared here, so one fragment's reads add up.
  const std::uint64_t padded = std::max<std::uint64_t>(4, (buffer.size() + 3) / 4 * 4);
  if (i >= padded) {
    outside = true;
    return 0;
  }
  return i < buffer.size() ? buffer[i] : 0;
}

std::array<std::int32_t, 4> place_of(const Rect& r) { return {r.x0, r.y0, r.x1 - r.x0, r.y1 - r.y0}; }

std::array<std::int32_t, 4> picture_of(const PictureUpload& p) {
  return {p.stride, p.width, p.height, static_cast<std::int32_t>(p.bytes.size())};
}

std::int32_t orientation_bits(const renderer::Orientation& o) {
  return (o.x_follows_row ? 1 : 0) | (o.x_mirrored ? 2 : 0) | (o.y_follows_row ? 4 : 0) | (o.y_mirrored ? 8 : 0);
}

}  // namespace

// Kind 6 is settled first, by its own bounds tests. The other kinds pass the pixel limit, then
// read through the orientation without a check against the picture's width or height, so only
// buffer_byte notices a stray index.
BlitFragment blit_fragment(const BlitUniforms& u, std::span<const std::uint8_t> bytes,
                           std::span<const std::uint8_t> table, std::uint8_t under, std::int32_t x, std::int32_t y) {
  BlitFragment fragment;
  const auto write = [&](std::uint8_t value) {
    fragment.written = true;
    fragment.value = value;
    return fragment;
  };
  const std::int32_t col = x - u.place[0];
  const std::int32_t row = y - u.place[1];
  const std::int32_t kind = u.reading[3];

  if (kind == 6) {
    // Uses target coordinates, not col and row, so the pattern stays put when the place moves.
    // Phase 0 draws where x + y is odd, phase 1 where it is even.
    if (((x ^ y ^ u.limits[3]) & 1) != 1) return fragment;
    const auto sx = static_cast<std::int32_t>(u32(u.reading[0]) + u32(col));
    const auto sy = static_cast<std::int32_t>(u32(u.reading[1]) + u32(row));
    if (sx < 0 || sx >= u.picture[1] || sy < 0 || sy >= u.picture[2]) return fragment;
    const std::uint32_t i = u32(sy) * u32(u.picture[0]) + u32(sx);
    // An index past the byte count gives 0, which the next line discards, so a picture with too
    // few bytes leaves holes.
    const std::uint8_t b = i < u32(u.picture[3]) ? buffer_byte(bytes, i, fragment.read_outside) : 0;
    if (b == 0) return fragment;
    return write(b);
  }

  // The limit counts pixels in row order: with width 10 and limit 25, two full rows and the first
  // five pixels of the third are drawn.
  if (u32(row) * u32(u.place[2]) + u32(col) >= u32(u.limits[0])) return fragment;
  const std::int32_t bits = u.reading[2];
  const auto source = [&](std::int32_t c) {
    std::int32_t a = (bits & 1) != 0 ? row : c;
    // Mirrors within the extent of the axis followed: the height for a row, the width for a
    // column. At width 10, column 0 reads offset 9.
    if ((bits & 2) != 0) a = (bits & 1) != 0 ? u.place[3] - 1 - a : u.place[2] - 1 - a;
    std::int32_t b = (bits & 4) != 0 ? row : c;
    if ((bits & 8) != 0) b = (bits & 4) != 0 ? u.place[3] - 1 - b : u.place[2] - 1 - b;
    const std::uint32_t i = (u32(u.reading[1]) + u32(b)) * u32(u.picture[0]) + (u32(u.reading[0]) + u32(a));
    return buffer_byte(bytes, i, fragment.read_outside);
  };
  const auto through_table = [&](std::uint8_t s) {
    // The table has 256 entries for each value underneath: under 2 and source 5 read entry 517.
    return u.limits[2] == 1 ? buffer_byte(table, under * 256u + s, fragment.read_outside) : s;
  };

  const std::uint8_t s = source(col);
  // Kind 0 copies zeros too and ignores the table.
  if (kind == 0) return write(s);
  // Within whole groups of four, one non-zero source byte makes all four pixels written, zeros
  // included. Columns from limits[1] on fall through to the per-pixel rule.
  if (col < u.limits[1]) {
    const std::int32_t group = col - col % 4;
    bool any = false;
    // The read stands before "|| any" so that all four happen and each can raise read_outside.
    for (std::int32_t k = 0; k < 4; ++k) any = source(group + k) != 0 || any;
    if (!any) return fragment;
    return write(through_table(s));
  }
  if (s == 0) return fragment;
  switch (kind) {
    case 1:
    case 2: return write(through_table(s));
    // Kind 3 draws only over non-zero pixels, kind 4 only over zero ones, and kind 5 writes 0 in
    // the source's shape.
    case 3: return under == 0 ? fragment : write(s);
    case 4: return under != 0 ? fragment : write(s);
    case 5: return write(0);
    default: return fragment;
  }
}

BlitUniforms blit_uniforms(const BlitOp& op, const PictureUpload& picture) {
  const Rect& r = op.dest;
  const std::int64_t width = std::int64_t{r.x1} - r.x0;
  const std::int64_t area = width * (std::int64_t{r.y1} - r.y0);
  const auto kind = static_cast<std::int32_t>(op.kind);
  // Only kind 2 has groups: width 10 gives 8, leaving columns 8 and 9 to be tested singly.
  const auto groups = static_cast<std::int32_t>(kind == 2 ? width - width % 4 : 0);
  return {place_of(r),
          {op.source_x, op.source_y, orientation_bits(op.orientation), kind},
          picture_of(picture),
          {static_cast<std::int32_t>(std::clamp<std::int64_t>(op.pixel_limit, 0, area)), groups,
           op.table ? 1 : 0, 0}};
}

BlitUniforms checkered_uniforms(const CheckeredOp& op, const PictureUpload& picture) {
  return {place_of(op.dest), {op.source_x, op.source_y, 0, 6}, picture_of(picture), {0, 0, 0, op.phase & 1}};
}

void FrameReplay::blit(const BlitUniforms& uniforms, const Rect& dest, std::span<const std::uint8_t> bytes,
                       std::span<const std::uint8_t> table, renderer::IndexedSurface& target) {
  // Only the loop is clipped. The uniforms keep the unclipped place, so with x0 at -3 the pixel at
  // x = 0 still reads column 3.
  const Rect r = renderer::intersection(dest, Rect{0, 0, target.width(), target.height()});
  for (std::int32_t y = r.y0; y < r.y1; ++y) {
    for (std::int32_t x = r.x0; x < r.x1; ++x) {
      const BlitFragment f = blit_fragment(uniforms, bytes, table, target.at(x, y), x, y);
      // Counts a fragment once however many of its reads strayed, and even if it was discarded.
      if (f.read_outside) ++reads_outside_;
      if (f.written) target.fill_row(x, y, 1, f.value);
    }
  }
}

std::expected<void, std::string> FrameReplay::run(const renderer::gpu::Frame& frame,
                                                  renderer::IndexedSurface& target) {
  // All ops are checked before any is drawn, so a failed frame leaves the target untouched. Ids in
  // frame.released still count as available, since they are dropped only after the ops.
  std::set<std::uint32_t> available;
  for (const auto& [id, picture] : pictures_) available.insert(id);
  for (const auto& upload : frame.uploads) available.insert(upload.id);
  for (const auto& op : frame.ops) {
    bool held = true;
    if (const auto* b = std::get_if<BlitOp>(&op)) {
      held = available.contains(b->picture) && (!b->table || available.contains(*b->table));
    } else if (const auto* c = std::get_if<CheckeredOp>(&op)) {
      held = available.contains(c->picture);
    }
    if (!held) {
      pictures_.clear();
      return std::unexpected("an op reads a texture the GPU does not hold");
    }
  }
  // Uploads go in before the first op, so every op sees an id's newest bytes, wherever it stands
  // in the frame.
  for (const auto& upload : frame.uploads) pictures_[upload.id] = upload;

  const Rect bounds{0, 0, target.width(), target.height()};
  for (const auto& op : frame.ops) {
    if (const auto* fill = std::get_if<FillOp>(&op)) {
      const Rect r = renderer::intersection(fill->rect, bounds);
      for (std::int32_t y = r.y0; y < r.y1; ++y) target.fill_row(r.x0, y, r.x1 - r.x0, fill->colour);
    } else if (const auto* pixels = std::get_if<PixelsOp>(&op)) {
      for (const auto& p : pixels->pixels) {
        if (p.x >= 0 && p.x < target.width() && p.y >= 0 && p.y < target.height()) {
          target.fill_row(p.x, p.y, 1, p.colour);
        }
      }
    } else if (const auto* b = std::get_if<BlitOp>(&op)) {
      const PictureUpload& picture = pictures_.at(b->picture);
      // Without a table the picture's own bytes stand in; limits[2] is then 0, so they are not
      // read as a table.
      const PictureUpload& table = b->table ? pictures_.at(*b->table) : picture;
      blit(blit_uniforms(*b, picture), b->dest, picture.bytes, table.bytes, target);
    } else if (const auto* c = std::get_if<CheckeredOp>(&op)) {
      const PictureUpload& picture = pictures_.at(c->picture);
      blit(checkered_uniforms(*c, picture), c->dest, picture.bytes, picture.bytes, target);
    }
  }
  // Runs after the ops, which may still draw from these ids. An id uploaded and released in one
  // frame is not held afterwards.
  for (const std::uint32_t id : frame.released) pictures_.erase(id);
  return {};
}

}  // namespace pvr::test
