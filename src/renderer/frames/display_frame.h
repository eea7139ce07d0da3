/// @file display_frame.h One picture the program shows in its window: its
/// palette indices drawn by the GPU (a recorded frame replayed into an index
/// target) or by the CPU (a surface copied into a CPU picture), then
/// presented through the palette.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include "gpu/index_target.h"
#include "gpu/presenter.h"
#include "gpu/screen.h"
#include "renderer/gpu/frame.h"
#include "renderer/pictures/surface.h"

namespace pvr::renderer {

/// The GPU drawer (alternative 0) or the CPU drawer (alternative 1).
using Drawer = std::variant<pvr::gpu::IndexTarget, pvr::gpu::CPUPicture>;

/// A frame to show: a recorder's frame or a CPU surface.
using ShownFrame = std::variant<const gpu::Frame*, const IndexedSurface*>;

/// The drawer of a kind at a size; the maker's error text unchanged.
std::expected<Drawer, std::string> make_drawer(SDL_GPUDevice* device, bool cpu, pvr::gpu::PictureSize size);
/// A GPU drawer resizes in place (keeping its pipelines and pictures); a CPU
/// drawer of another size is made anew.
std::expected<void, std::string> resize_drawer(Drawer& drawer, SDL_GPUDevice* device, pvr::gpu::PictureSize size);

/// Made and owned by a screen, shown once per drawn frame. Main thread only.
class DisplayFrame {
 public:
  /// The drawer, then the presenter for the window's format; the first
  /// error text.
  static std::expected<DisplayFrame, std::string> create(SDL_GPUDevice* device, SDL_GPUTextureFormat format,
                                                         pvr::gpu::PictureSize size, bool cpu,
                                                         std::optional<std::uint8_t> see_through);

  /// Draws the frame with its drawer and presents it over the rectangle of
  /// the target. A GPU frame needs the GPU drawer and a surface the CPU
  /// drawer; a failed GPU run leaves the drawer holding no pictures. A CPU
  /// frame is never shaded by the drop shadow.
  std::expected<void, std::string> show(SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
                                        const Rect& shown, ShownFrame frame, pvr::gpu::PaletteColours palette,
                                        std::span<const pvr::gpu::BandMark> marks,
                                        const pvr::gpu::DropShadow& shadow);

  /// A new drawer of the same kind; true when it replaced the old one. A
  /// size that just failed isn't tried again; a failure logs a warning.
  bool resize(SDL_GPUDevice* device, pvr::gpu::PictureSize size, const std::string& label);
  /// The same change through resize_drawer.
  void resize_in_place(SDL_GPUDevice* device, pvr::gpu::PictureSize size, const std::string& label);

  std::int32_t width() const;
  std::int32_t height() const;
  bool drawn_by_cpu() const { return std::holds_alternative<pvr::gpu::CPUPicture>(drawer_); }
  const Drawer& drawer() const { return drawer_; }
  Drawer& drawer() { return drawer_; }
  const pvr::gpu::Presenter& presenter() const { return presenter_; }

 private:
  DisplayFrame(Drawer drawer, pvr::gpu::Presenter presenter)
      : drawer_(std::move(drawer)), presenter_(std::move(presenter)) {}
  void warn_resize(pvr::gpu::PictureSize size, const std::string& label, const std::string& error);

  Drawer drawer_;
  pvr::gpu::Presenter presenter_;
  std::optional<pvr::gpu::PictureSize> last_failed_;
};

/// Makes a drawer for draw_by; make_drawer unless a test stands in.
using DrawerMaker = std::function<std::expected<Drawer, std::string>(SDL_GPUDevice*, bool, pvr::gpu::PictureSize)>;

/// Moves every listed display frame to the CPU drawer (cpu) or to the GPU
/// drawer, all or none; false, with a warning, when a drawer can't be made.
/// The caller renews the rasters of the moved frames.
bool draw_by(SDL_GPUDevice* device, bool cpu, std::span<DisplayFrame* const> frames, const std::string& label,
             const DrawerMaker& make = make_drawer);
bool draw_by_one(SDL_GPUDevice* device, bool cpu, DisplayFrame& frame, const std::string& label);

}  // namespace pvr::renderer
