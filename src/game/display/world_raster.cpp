/// @file world_raster.cpp Forwarding to the recorder or the surface raster.
#include "game/display/world_raster.h"

#include <type_traits>

namespace pvr::game {

namespace {

// Keeps one raster in a variant, a GPU recorder or a CPU surface, and sends each raster operation
// to whichever is there. The constructor and reset replace the held object in place, while resize
// keeps it where it can. Operations go through held(), which looks into the variant anew on every
// call, so none keeps a reference across a replacement. Once a picture is drawn, take_frame()
// gives the result and shown_frame() turns it into pointer form.
template <typename Held>
void make(Held& held, bool cpu, std::int32_t width, std::int32_t height) {
  if (cpu) {
    held.template emplace<SurfacePicture>(width, height);
  } else {
    held.template emplace<renderer::gpu::Recorder>(width, height);
  }
}

// The raster operations' receiver: the recorder or the surface's raster.
template <typename Held>
auto& raster_in(Held& held) {
  using Result = std::conditional_t<std::is_const_v<Held>, const renderer::Raster&, renderer::Raster&>;
  // std::visit needs one return type for both alternatives, so the lambda names the base
  // reference, const when the variant is.
  return std::visit(
      [](auto& alternative) -> Result {
        if constexpr (requires { alternative.raster; }) {
          return alternative.raster;
        } else {
          return alternative;
        }
      },
      held);
}

}  // namespace

// The variant must start with some alternative, so an empty recorder stands in until make()
// emplaces the real one; SurfacePicture can't be moved in.
WorldRaster::WorldRaster(bool cpu, std::int32_t width, std::int32_t height) : held_(std::in_place_index<0>, 0, 0) {
  make(held_, cpu, width, height);
}

void WorldRaster::reset(bool cpu, std::int32_t width, std::int32_t height) { make(held_, cpu, width, height); }

void WorldRaster::resize(std::int32_t width, std::int32_t height) {
  if (auto* recorder = std::get_if<renderer::gpu::Recorder>(&held_)) {
    recorder->resize(width, height);
    return;
  }
  auto& picture = std::get<SurfacePicture>(held_);
  if (picture.surface.width() == width && picture.surface.height() == height) {
    picture.surface.set_clip({0, 0, width, height});
    return;
  }
  // Destroys the old surface, so a surface pointer from an earlier take_frame() dangles after
  // this.
  held_.emplace<SurfacePicture>(width, height);
}

void WorldRaster::forget_pictures() {
  if (auto* recorder = std::get_if<renderer::gpu::Recorder>(&held_)) recorder->forget_pictures();
  // get_if gives null both for a surface and for a variant left empty by a throw; only the second
  // is an error.
  if (held_.valueless_by_exception()) throw std::bad_variant_access();
}

std::optional<std::size_t> WorldRaster::op_count() {
  if (auto* recorder = std::get_if<renderer::gpu::Recorder>(&held_)) return recorder->op_count();
  if (held_.valueless_by_exception()) throw std::bad_variant_access();
  return std::nullopt;
}

WorldFrame WorldRaster::take_frame() {
  if (auto* recorder = std::get_if<renderer::gpu::Recorder>(&held_)) return recorder->take_frame();
  return &std::get<SurfacePicture>(held_).surface;
}

renderer::ShownFrame shown_frame(const WorldFrame& frame) {
  // The result points into the caller's variant, which must outlive it.
  if (const auto* recorded = std::get_if<renderer::gpu::Frame>(&frame)) return recorded;
  return std::get<const renderer::IndexedSurface*>(frame);
}

renderer::Raster& WorldRaster::held() { return raster_in(held_); }
const renderer::Raster& WorldRaster::held() const { return raster_in(held_); }

const renderer::Rect& WorldRaster::clip() const { return held().clip(); }
void WorldRaster::put(std::int32_t x, std::int32_t y, std::uint32_t colour) { held().put(x, y, colour); }
std::int32_t WorldRaster::width() const { return held().width(); }
std::int32_t WorldRaster::height() const { return held().height(); }
void WorldRaster::set_clip(const renderer::Rect& r) { held().set_clip(r); }
void WorldRaster::fill(const renderer::Rect& r, std::uint32_t colour) { held().fill(r, colour); }
std::expected<void, renderer::DrawError> WorldRaster::draw(const renderer::PictureDraw& d) { return held().draw(d); }
void WorldRaster::draw_checkered(const renderer::PictureDraw& d, std::int32_t phase) {
  held().draw_checkered(d, phase);
}
bool WorldRaster::copy(const renderer::RowCopy& c) { return held().copy(c); }

}  // namespace pvr::game
