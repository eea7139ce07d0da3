/// @file recorder.cpp Recording raster operations as GPU ops, and the
/// picture cache with its numbers, uploads and idle releases.
#include "renderer/gpu/recorder.h"

#include <algorithm>
#include <utility>

namespace pvr::renderer::gpu {

// Turns raster calls into a list of ops in call order, starting with the whole picture as the
// clip. Picture draws, checkered draws and row copies pass their source through intern, which
// finds or adds it in the cache and queues its bytes when needed, so an op holds only a number.
// Ending a frame ages the cache and hands over the uploads, ops and released numbers together,
// while the cache, the clip and the numbering carry on into the next frame.
Recorder::Recorder(std::int32_t width, std::int32_t height)
    : width_(width), height_(height), clip_{0, 0, width, height} {}

// The key finds the entry, but the bytes are compared too, as memory at one address can be
// rewritten. Changed bytes get a new number instead of replacing the old: if picture 1 is drawn,
// altered and drawn again, the first op still names 1, the second names 2, and 1 is released with
// the frame.
std::uint32_t Recorder::intern(const PictureView& view) {
  const PictureKey key{reinterpret_cast<std::uintptr_t>(view.bytes.data()), view.bytes.size(), view.width,
                       view.height, view.stride};
  const auto [entry, inserted] = cache_.try_emplace(key);
  CachedPicture& cached = entry->second;
  cached.used = true;
  if (!inserted) {
    if (std::ranges::equal(cached.bytes, view.bytes)) return cached.id;
    released_.push_back(cached.id);
  }
  cached.id = next_id_++;
  cached.bytes.assign(view.bytes.begin(), view.bytes.end());
  uploads_.push_back({cached.id, view.width, view.height, view.stride, cached.bytes});
  return cached.id;
}

void Recorder::put(std::int32_t x, std::int32_t y, std::uint32_t colour) {
  if (x < clip_.x0 || x >= clip_.x1 || y < clip_.y0 || y >= clip_.y1) return;
  // The break is used up only after the clip test, so a pixel outside the clip leaves it pending
  // for the next one recorded.
  const bool broken = std::exchange(run_break_, false);
  const Pixel pixel{x, y, static_cast<std::uint8_t>(colour)};
  if (!broken && !ops_.empty()) {
    if (auto* run = std::get_if<PixelsOp>(&ops_.back())) {
      run->pixels.push_back(pixel);
      return;
    }
  }
  ops_.emplace_back(PixelsOp{{pixel}});
}

void Recorder::fill(const Rect& r, std::uint32_t colour) {
  if (r.empty()) return;
  ops_.emplace_back(FillOp{r, static_cast<std::uint8_t>(colour)});
}

std::expected<void, DrawError> Recorder::draw(const PictureDraw& d) {
  const auto plan = plan_draw(clip_, d);
  if (!plan) return {};
  const Rect& r = plan->rect;
  // The limit is the plan's stop or else the whole area, multiplied in 64 bits. A rectangle 10
  // wide and 4 high gives 40; a stop of 25 allows two full rows and 5 pixels of the third.
  const std::int64_t count = plan->stop.value_or((std::int64_t{r.x1} - r.x0) * (std::int64_t{r.y1} - r.y0));
  // With a stop of 0 no op or upload is made, but the missing source is still reported below.
  if (count > 0) {
    const std::uint32_t picture = intern(d.source);
    std::optional<std::uint32_t> table;
    if (d.table != nullptr && (plan->kind == BlitKind::non_zero || plan->kind == BlitKind::table_groups)) {
      // The table travels as a 256 by 256 picture, so it shares the cache, the numbering and the
      // uploads.
      table = intern(PictureView{256, 256, 256, *d.table});
    }
    ops_.emplace_back(
        BlitOp{plan->rect, picture, plan->source_x, plan->source_y, plan->orientation, plan->kind, table, count});
  }
  if (plan->stop) return std::unexpected(DrawError::missing_source);
  return {};
}

void Recorder::draw_checkered(const PictureDraw& d, std::int32_t phase) {
  if (d.width < 1 || d.height < 1) return;
  // The far edges are summed in 64 bits, as x + width can pass the 32-bit range before the clip
  // brings it back.
  const auto x0 = std::max(d.x, clip_.x0);
  const auto x1 = static_cast<std::int32_t>(std::min<std::int64_t>(clip_.x1, std::int64_t{d.x} + d.width));
  const auto y0 = std::max(d.y, clip_.y0);
  const auto y1 = static_cast<std::int32_t>(std::min<std::int64_t>(clip_.y1, std::int64_t{d.y} + d.height));
  if (x1 <= x0 || y1 <= y0) return;
  ops_.emplace_back(CheckeredOp{{x0, y0, x1, y1},
                                intern(d.source),
                                static_cast<std::int32_t>(std::int64_t{d.source_x} + x0 - d.x),
                                static_cast<std::int32_t>(std::int64_t{d.source_y} + y0 - d.y),
                                phase});
}

bool Recorder::copy(const RowCopy& c) {
  const auto area = copy_area(clip_, c);
  if (!area) return true;
  const auto [x0, y0, x1, y1] = *area;
  const std::int64_t w = std::int64_t{x1} - x0;
  const std::int64_t rows = std::int64_t{y1} - y0;
  const auto count = static_cast<std::int64_t>(c.source.bytes.size());
  std::int64_t present = 0;
  // Counts the leading rows whose bytes all lie in the source. With 30 bytes, a stride of 10 and 4
  // full rows of 10, offsets 0, 10 and 20 fit and 30 doesn't, so 3 rows are drawn, the limit is 30
  // pixels and the result is false.
  while (present < rows) {
    const std::int64_t offset =
        std::int64_t{c.source.stride} * (std::int64_t{y0} - c.y + present) + (std::int64_t{x0} - c.x);
    if (offset < 0 || offset + w > count) break;
    ++present;
  }
  if (present > 0) {
    ops_.emplace_back(BlitOp{*area,
                             intern(c.source),
                             static_cast<std::int32_t>(std::int64_t{x0} - c.x),
                             static_cast<std::int32_t>(std::int64_t{y0} - c.y),
                             Orientation{},
                             c.transparent ? BlitKind::non_zero : BlitKind::opaque,
                             std::nullopt,
                             w * present});
  }
  return present == rows;
}

Frame Recorder::take_frame() {
  for (auto it = cache_.begin(); it != cache_.end();) {
    CachedPicture& cached = it->second;
    if (cached.used) {
      cached.used = false;
      // An unused entry's count rises by one at each frame end, so it is released at the 251st in
      // a row; one use starts the count again.
      cached.idle = 0;
    } else if (++cached.idle > kIdleFrames) {
      released_.push_back(cached.id);
      it = cache_.erase(it);
      continue;
    }
    ++it;
  }
  run_break_ = false;
  Frame frame{std::move(uploads_), std::move(ops_), std::move(released_)};
  uploads_.clear();
  ops_.clear();
  released_.clear();
  return frame;
}

std::size_t Recorder::op_count() {
  run_break_ = true;
  return ops_.size();
}

void Recorder::resize(std::int32_t width, std::int32_t height) {
  width_ = width;
  height_ = height;
  clip_ = {0, 0, width, height};
}

void Recorder::forget_pictures() {
  // The numbers leave with the next frame, and next_id_ isn't reset, so a picture drawn again gets
  // a fresh number and a new upload.
  for (const auto& [key, cached] : cache_) released_.push_back(cached.id);
  cache_.clear();
}

}  // namespace pvr::renderer::gpu
