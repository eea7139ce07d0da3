/// @file display_frame.cpp Showing a frame by its drawer, resizing the
/// drawer and moving display frames between the GPU and the CPU.
#include "renderer/frames/display_frame.h"

#include <spdlog/spdlog.h>

#include <vector>

namespace pvr::renderer {

namespace {

// The names log lines give the drawers.
const char* drawer_name(bool cpu) { return cpu ? "the CPU" : "SDL"; }

// Asks the drawer held now, so the size needs no second copy that a resize would have to keep in
// step.
pvr::gpu::PictureSize size_of(const Drawer& drawer) {
  return std::visit([](const auto& d) { return pvr::gpu::PictureSize{d.width(), d.height()}; }, drawer);
}

}  // namespace

// The bool picks the alternative by index, 1 for the CPU and 0 for the GPU, which must match the
// order in Drawer. A failure returns before any Drawer exists.
std::expected<Drawer, std::string> make_drawer(SDL_GPUDevice* device, bool cpu, pvr::gpu::PictureSize size) {
  if (cpu) {
    auto picture = pvr::gpu::CPUPicture::create(device, size.width, size.height);
    if (!picture) return std::unexpected(picture.error());
    return Drawer(std::in_place_index<1>, std::move(*picture));
  }
  auto target = pvr::gpu::make_index_target(device, size.width, size.height);
  if (!target) return std::unexpected(target.error());
  return Drawer(std::in_place_index<0>, std::move(*target));
}

// The GPU target gets the call even when the size is unchanged; only the CPU path compares sizes
// first.
std::expected<void, std::string> resize_drawer(Drawer& drawer, SDL_GPUDevice* device, pvr::gpu::PictureSize size) {
  if (auto* target = std::get_if<pvr::gpu::IndexTarget>(&drawer)) return target->resize(device, size.width, size.height);
  if (size_of(drawer) == size) return {};
  auto picture = pvr::gpu::CPUPicture::create(device, size.width, size.height);
  if (!picture) return std::unexpected(picture.error());
  // Replacing comes last, so a failed create above leaves the old picture in the drawer, still
  // usable at its old size.
  drawer.emplace<1>(std::move(*picture));
  return {};
}

// The presenter is made only after the drawer succeeded. If it fails, the drawer just made is
// destroyed on return and the caller gets only the error text.
std::expected<DisplayFrame, std::string> DisplayFrame::create(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                              pvr::gpu::PictureSize size, bool cpu,
                                                              std::optional<std::uint8_t> see_through) {
  auto drawer = make_drawer(device, cpu, size);
  if (!drawer) return std::unexpected(drawer.error());
  auto presenter = pvr::gpu::make_present_pipeline(device, format, see_through);
  if (!presenter) return std::unexpected(presenter.error());
  return DisplayFrame(std::move(*drawer), std::move(*presenter));
}

std::int32_t DisplayFrame::width() const { return size_of(drawer_).width; }
std::int32_t DisplayFrame::height() const { return size_of(drawer_).height; }

// The alternative held by frame chooses the path, and the drawer must be of the matching kind; a
// mismatch returns an error before anything is passed to the command buffer.
std::expected<void, std::string> DisplayFrame::show(SDL_GPUCommandBuffer* buffer,
                                                    const pvr::gpu::TargetTexture& target, const Rect& shown,
                                                    ShownFrame frame, pvr::gpu::PaletteColours palette,
                                                    std::span<const pvr::gpu::BandMark> marks,
                                                    const pvr::gpu::DropShadow& shadow) {
  if (const auto* const* recorded = std::get_if<const gpu::Frame*>(&frame)) {
    auto* index_target = std::get_if<pvr::gpu::IndexTarget>(&drawer_);
    if (index_target == nullptr) {
      return std::unexpected(std::string("the GPU's frame isn't for a picture the CPU's frames are copied into"));
    }
    // The run must come before the present, which takes the index target that the ops have just
    // drawn into. A failed run returns here, so nothing is presented.
    if (auto ran = index_target->run(buffer, **recorded, marks); !ran) return ran;
    return presenter_.present_gpu(buffer, target, shown, *index_target, palette, shadow);
  }
  auto* picture = std::get_if<pvr::gpu::CPUPicture>(&drawer_);
  if (picture == nullptr) {
    return std::unexpected(std::string("the CPU's frame isn't for a picture the GPU draws into"));
  }
  // The surface is uploaded into the picture before the picture is presented, both on the same
  // command buffer. The marks and the shadow play no part on this path.
  if (auto uploaded = picture->upload(buffer, *std::get<const IndexedSurface*>(frame)); !uploaded) return uploaded;
  return presenter_.present_cpu(buffer, target, shown, *picture, palette);
}

void DisplayFrame::warn_resize(pvr::gpu::PictureSize size, const std::string& label, const std::string& error) {
  spdlog::warn("{} isn't drawn at {} by {}, so it stays at {} by {}: {}", label, size.width, size.height, width(),
               height(), error);
  // Both resize methods compare against this size and return early, so a caller asking for it
  // every frame gets one warning rather than one a frame.
  last_failed_ = size;
}

bool DisplayFrame::resize(SDL_GPUDevice* device, pvr::gpu::PictureSize size, const std::string& label) {
  // With a drawer at 640 by 480 and a failed 800 by 600, asking again for 800 by 600 returns false
  // without a try, while 1024 by 768 is tried and, if made, clears the failed size.
  if (size == size_of(drawer_) || last_failed_ == size) return false;
  auto made = make_drawer(device, drawn_by_cpu(), size);
  if (!made) {
    warn_resize(size, label, made.error());
    return false;
  }
  // The old drawer is given up only once the new one exists, so a failure keeps the picture
  // showable. Whatever the old drawer held goes with it.
  drawer_ = std::move(*made);
  last_failed_.reset();
  return true;
}

// Unlike resize, this doesn't return early for the current size: it goes on to resize_drawer, and
// success there forgets the failed size.
void DisplayFrame::resize_in_place(SDL_GPUDevice* device, pvr::gpu::PictureSize size, const std::string& label) {
  if (last_failed_ == size) return;
  if (auto resized = resize_drawer(drawer_, device, size); !resized) {
    warn_resize(size, label, resized.error());
    return;
  }
  last_failed_.reset();
}

// Works in two passes: every new drawer is made first, then all are moved in. If the second of
// three frames fails, the drawer made for the first is destroyed with the list, and no frame has
// changed.
bool draw_by(SDL_GPUDevice* device, bool cpu, std::span<DisplayFrame* const> frames, const std::string& label,
             const DrawerMaker& make) {
  std::vector<std::pair<DisplayFrame*, Drawer>> made;
  for (DisplayFrame* frame : frames) {
    // A frame already drawn the wanted way keeps its drawer and gets no entry in made, so a call
    // that finds nothing to move returns true without a log line.
    if (frame->drawn_by_cpu() == cpu) continue;
    auto drawer = make(device, cpu, {frame->width(), frame->height()});
    if (!drawer) {
      spdlog::warn("{} isn't drawn by {}, so it stays drawn by {}: {}", label, drawer_name(cpu),
                   drawer_name(frame->drawn_by_cpu()), drawer.error());
      return false;
    }
    made.emplace_back(frame, std::move(*drawer));
  }
  // Nothing in this pass reports a failure, which is what keeps the move all or none.
  for (auto& [frame, drawer] : made) frame->drawer() = std::move(drawer);
  if (!made.empty()) spdlog::debug("{} drawn by {}", label, drawer_name(cpu));
  return true;
}

bool draw_by_one(SDL_GPUDevice* device, bool cpu, DisplayFrame& frame, const std::string& label) {
  DisplayFrame* const frames[] = {&frame};
  return draw_by(device, cpu, frames, label);
}

}  // namespace pvr::renderer
