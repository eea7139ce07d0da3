/// @file backdrop_parts.cpp Making the sky and the stage parts, drawing them
/// and moving them between the GPU and the CPU.
#include "app/menu_backdrop/backdrop_parts.h"

#include <spdlog/spdlog.h>

#include <system_error>
#include <utility>
#include <variant>

#include "assets/pictures/import.h"
#include "filesystem/game_folder.h"

namespace pvr::app {

namespace {

// The names log lines give the parts' display frames.
constexpr const char* kSkyLabel = "the menu's sky";
constexpr const char* kStageLabel = "the menu's stage";

// Shared by the sky and the stage. The palette is dereferenced, so the drawn frame must carry one.
std::expected<void, std::string> show(renderer::DisplayFrame& frame, SDL_GPUCommandBuffer* buffer,
                                      const pvr::gpu::TargetTexture& target, const renderer::Rect& region,
                                      const game::MenuFrame& drawn) {
  return frame.show(buffer, target, region, game::shown_frame(drawn.frame), *drawn.palette, {}, {});
}

}  // namespace

bool holds_game_data(const std::filesystem::path& folder) {
  // An empty path means no folder is set, so it is answered before any lookup.
  if (folder.empty()) return false;
  const auto resolved = filesystem::GameFolder(folder).path_of("DATA\\Gfx\\Gfx.dir", false);
  if (!resolved) return false;
  std::error_code error;
  // The overload with an error code returns false when the file can't be examined, where the other
  // would throw. A directory of that name doesn't count either.
  return std::filesystem::is_regular_file(*resolved, error);
}

std::expected<void, std::string> SkyPart::draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* buffer,
                                               const pvr::gpu::TargetTexture& target) {
  // Without a texture there is nothing to draw on this time, which counts as success and leaves
  // the sizes alone.
  if (target.texture == nullptr) return {};
  const assets::LowResolutionSize low = assets::low_resolution_size(target.width, target.height);
  // The sky is resized only when the frame reports that it changed, which keeps the two at one
  // size.
  if (frame_.resize(device, {low.width, low.height}, kSkyLabel)) sky_->resize(low.width, low.height);
  // Starts as the whole target, which is what a frame of another size is shown over. When the
  // frame has the wanted size, the region becomes an exact multiple of it: 640 by 360 at scale 3
  // covers 1920 by 1080.
  renderer::Rect region{0, 0, target.width, target.height};
  if (frame_.width() == low.width && frame_.height() == low.height) {
    region = {0, 0, low.width * low.scale, low.height * low.scale};
  }
  const game::MenuFrame drawn = sky_->frame();
  if (auto shown = show(frame_, buffer, target, region, drawn); !shown) {
    // After a failed show the frame's size may differ from the sky's. The sky then follows the
    // frame, so that the next draw starts with both equal.
    if (sky_->width() != frame_.width() || sky_->height() != frame_.height()) {
      sky_->resize(frame_.width(), frame_.height());
    }
    return shown;
  }
  return {};
}

bool SkyPart::set_renderer(SDL_GPUDevice* device, bool cpu) {
  // The frame goes first, and the sky follows only if that worked. On false the sky keeps the
  // renderer it had.
  if (!renderer::draw_by_one(device, cpu, frame_, kSkyLabel)) return false;
  sky_->set_renderer(cpu);
  return true;
}

std::expected<SkyPart, std::string> make_sky_part(const std::filesystem::path& folder, SDL_GPUDevice* device,
                                                  SDL_GPUTextureFormat format, pvr::gpu::PictureSize window,
                                                  bool cpu) {
  const assets::LowResolutionSize low = assets::low_resolution_size(window.width, window.height);
  // The sky and the display frame below are both made at this low resolution, as `draw` expects
  // them to match.
  auto sky = game::make_menu_sky(filesystem::GameFolder(folder), low.width, low.height);
  if (!sky) return std::unexpected(sky.error());
  // `make_menu_sky` isn't told which renderer to use, so drawing on the CPU is chosen here, before
  // the first frame is asked for.
  if (cpu) (*sky)->set_renderer(true);
  auto frame = renderer::DisplayFrame::create(device, format, {low.width, low.height}, cpu, std::nullopt);
  if (!frame) return std::unexpected(frame.error());
  return SkyPart(std::move(*sky), std::move(*frame));
}

std::optional<SkyPart> make_sky(const std::filesystem::path& folder, bool cpu, SDL_GPUDevice* device,
                                SDL_GPUTextureFormat format,
                                const std::expected<pvr::sdl::PixelSize, std::string>& window_size) {
  // A folder without game data gives no sky and no log line, while the failures after this are
  // logged as warnings. In each case the menu simply goes without a sky.
  if (!holds_game_data(folder)) return std::nullopt;
  // The size arrives as a result that may be an error, and has to be checked before its width and
  // height are read.
  if (!window_size) {
    spdlog::warn("the menu has no sky: {}", window_size.error());
    return std::nullopt;
  }
  auto part = make_sky_part(folder, device, format, {window_size->width, window_size->height}, cpu);
  if (!part) {
    spdlog::warn("the menu has no sky: {}", part.error());
    return std::nullopt;
  }
  return std::move(*part);
}

std::optional<SkyPart> make_sky(const std::filesystem::path& folder, bool cpu, const pvr::sdl::GpuWindow& window) {
  return make_sky(folder, cpu, window.device, window.swapchain_format(), window.pixel_size());
}

std::expected<void, std::string> StagePart::draw(SDL_GPUCommandBuffer* buffer, const pvr::gpu::TargetTexture& target,
                                                 const renderer::Rect& region) {
  if (target.texture == nullptr) return {};
  const game::MenuFrame drawn = picture_->draw();
  // An error from the show goes back to the caller, but only after the picture has been told to
  // forget its pictures. After a successful show it keeps them.
  if (auto shown = show(frame_, buffer, target, region, drawn); !shown) {
    picture_->forget_pictures();
    return shown;
  }
  return {};
}

bool StagePart::set_renderer(SDL_GPUDevice* device, bool cpu) {
  // Same order as for the sky: the picture changes only once the frame has.
  if (!renderer::draw_by_one(device, cpu, frame_, kStageLabel)) return false;
  picture_->set_renderer(cpu);
  return true;
}

std::optional<StagePart> make_stage(const std::filesystem::path& folder, bool cpu, SDL_GPUDevice* device,
                                    SDL_GPUTextureFormat format, std::uint32_t random) {
  if (!holds_game_data(folder)) return std::nullopt;
  // `random` is handed on to the build unchanged, so the choice of value lies with the caller.
  auto picture = StagePicture::build(filesystem::GameFolder(folder), random);
  if (!picture) {
    spdlog::warn("the menu has no stage: {}", picture.error());
    return std::nullopt;
  }
  if (cpu) (*picture)->set_renderer(true);
  // The stage has a fixed size, so unlike the sky it needs no window size and its frame is never
  // resized in `draw`.
  auto frame = renderer::DisplayFrame::create(device, format, {kStageWidth, kStageHeight}, cpu, 0);
  if (!frame) {
    spdlog::warn("the menu has no stage: {}", frame.error());
    return std::nullopt;
  }
  return StagePart(std::move(*picture), std::move(*frame));
}

std::optional<StagePart> make_stage(const std::filesystem::path& folder, bool cpu, const pvr::sdl::GpuWindow& window,
                                    std::uint32_t random) {
  return make_stage(folder, cpu, window.device, window.swapchain_format(), random);
}

}  // namespace pvr::app
