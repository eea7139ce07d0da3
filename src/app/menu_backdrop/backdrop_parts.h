/// @file backdrop_parts.h The menu's backdrop as screen parts: the sky and
/// the stage, each a picture with the display frame that shows it on the
/// GPU, made from a game folder when a menu is built.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/menu_backdrop/stage.h"
#include "game/menu_sky/menu_sky.h"
#include "gpu/presenter.h"
#include "gpu/screen.h"
#include "renderer/frames/display_frame.h"
#include "sdl/gpu.h"
#include "sdl/window.h"

namespace pvr::app {

/// Whether a folder is the game's: it holds "DATA\Gfx\Gfx.dir" as a
/// regular file (letter case ignored).
bool holds_game_data(const std::filesystem::path& folder);

/// The sky with the display frame that shows it. Main thread only.
class SkyPart {
 public:
  SkyPart(std::unique_ptr<game::MenuSky> sky, renderer::DisplayFrame frame)
      : sky_(std::move(sky)), frame_(std::move(frame)) {}

  /// Steps the clouds to now.
  void advance(std::uint64_t now_ms) { sky_->advance(now_ms); }
  /// Draws a frame at the target's low resolution and shows it over the
  /// target scaled by the whole factor; nothing without a target texture.
  /// The error is the display frame's (the menu then drops the sky).
  std::expected<void, std::string> draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer,
                                        const pvr::gpu::TargetTexture& target);
  /// Moves the drawing to the CPU or the GPU; false when the display frame
  /// couldn't follow (the sky stays as it was).
  bool set_renderer(SDL_GPUDevice* device, bool cpu);

  const game::MenuSky& sky() const { return *sky_; }
  const renderer::DisplayFrame& frame() const { return frame_; }

 private:
  std::unique_ptr<game::MenuSky> sky_;
  renderer::DisplayFrame frame_;
};

/// The sky for a window of a size in pixels, at its low resolution: the
/// sky's error or the display frame's.
std::expected<SkyPart, std::string> make_sky_part(const std::filesystem::path& folder, SDL_GPUDevice* device,
                                                  SDL_GPUTextureFormat format, pvr::gpu::PictureSize window,
                                                  bool cpu);

/// The application's sky: none, without a line, when the folder holds no
/// game; none after the warning "the menu has no sky: {}" when the window's
/// size is an error or the sky can't be made.
std::optional<SkyPart> make_sky(const std::filesystem::path& folder, bool cpu, SDL_GPUDevice* device,
                                SDL_GPUTextureFormat format,
                                const std::expected<pvr::sdl::PixelSize, std::string>& window_size);
/// The same for the window the device draws on.
std::optional<SkyPart> make_sky(const std::filesystem::path& folder, bool cpu, const pvr::sdl::GpuWindow& window);

/// The stage with the display frame that shows it, on which index 0 is
/// see-through. Main thread only.
class StagePart {
 public:
  StagePart(std::unique_ptr<StagePicture> picture, renderer::DisplayFrame frame)
      : picture_(std::move(picture)), frame_(std::move(frame)) {}

  void tick(std::uint64_t now_ms) { picture_->tick(now_ms); }
  void set_face(std::uint8_t face) { picture_->set_face(face); }
  /// Draws the stage and shows it in the region of the target; nothing
  /// without a target texture. When showing fails the raster forgets its
  /// pictures and the error is the display frame's.
  std::expected<void, std::string> draw(SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
                                        const renderer::Rect& region);
  /// Moves the drawing to the CPU or the GPU; false when the display frame
  /// couldn't follow.
  bool set_renderer(SDL_GPUDevice* device, bool cpu);

  const StagePicture& picture() const { return *picture_; }
  StagePicture& picture() { return *picture_; }
  const renderer::DisplayFrame& frame() const { return frame_; }

 private:
  std::unique_ptr<StagePicture> picture_;
  renderer::DisplayFrame frame_;
};

/// The application's stage: none, without a line, when the folder holds no
/// game; none after the warning "the menu has no stage: {}" when it can't
/// be made. `random` is the platform's random 32 bits.
std::optional<StagePart> make_stage(const std::filesystem::path& folder, bool cpu, SDL_GPUDevice* device,
                                    SDL_GPUTextureFormat format, std::uint32_t random);
/// The same for the window the device draws on.
std::optional<StagePart> make_stage(const std::filesystem::path& folder, bool cpu, const pvr::sdl::GpuWindow& window,
                                    std::uint32_t random);

}  // namespace pvr::app
