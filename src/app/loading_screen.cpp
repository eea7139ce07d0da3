/// @file loading_screen.cpp The loading screen's turn, its drawing and the
/// menu handed back.
#include "app/loading_screen.h"

#include <spdlog/spdlog.h>

#include <utility>
#include <variant>

#include "filesystem/game_folder.h"

namespace pvr::app {

namespace {

// The name log lines give the picture's display frame.
constexpr const char* kLoadingLabel = "the loading screen";

// Either failure is logged and gives nothing, so the load goes on without a picture. The frame is
// sized from the picture rather than from the window, so that the two agree even where make()
// raised a size below 1 x 1.
std::optional<ShownLoadingPicture> make_picture(const std::filesystem::path& game_folder, SDL_GPUDevice* device,
                                                SDL_GPUTextureFormat format, pvr::gpu::PictureSize window,
                                                bool cpu) {
  auto picture = ClassicLoadingPicture::make(filesystem::GameFolder(game_folder), window.width, window.height, cpu);
  if (!picture) {
    spdlog::warn("the loading screen is black: {}", picture.error());
    return std::nullopt;
  }
  // Drawn opaque: no index of the picture is see-through.
  auto frame = renderer::DisplayFrame::create(device, format, {(*picture)->width(), (*picture)->height()}, cpu,
                                              std::nullopt);
  if (!frame) {
    spdlog::warn("the loading screen is black: {}", frame.error());
    return std::nullopt;
  }
  return ShownLoadingPicture{std::move(*picture), std::move(*frame)};
}

}  // namespace

LoadingScreen::LoadingScreen(MenuScreen menu, game::MatchLoading loading, const std::filesystem::path& game_folder,
                             SDL_GPUDevice* device, SDL_GPUTextureFormat format, pvr::gpu::PictureSize window,
                             bool cpu, pvr::rmlui::UI& ui, bool modern)
    : menu_(std::move(menu)), loading_(std::move(loading)), modern_(modern) {
  if (!modern_) picture_ = make_picture(game_folder, device, format, window, cpu);
  if (modern_) loading_.mute_steps();
  // A match made before the load (an online round's) knows its count now:
  // the please-wait page never shows.
  if (!modern_ && loading_.count_known()) close_menu(ui);
}

// The flag decides what draw() shows and whether back_to_menu() must open the page again, so it
// changes together with the page.
void LoadingScreen::close_menu(pvr::rmlui::UI& ui) {
  menu_.close(ui);
  menu_closed_ = true;
}

// The count is checked before the steps are revealed, so the page is closed before the disc first
// moves. No fraction means there is nothing new to show.
void LoadingScreen::progress(bool focused, std::uint64_t now_ms, pvr::rmlui::UI& ui) {
  if (!modern_ && !menu_closed_ && loading_.count_known()) close_menu(ui);
  if (modern_) menu_.update(now_ms);
  const std::optional<std::int32_t> fraction = loading_.reveal_steps(focused, now_ms);
  if (fraction && picture_) picture_->picture->set_progress(*fraction);
}

std::expected<void, std::string> LoadingScreen::draw(SDL_GPUCommandBuffer* buffer, SDL_GPUDevice* device,
                                                     const pvr::sdl::SwapchainPicture& target) {
  // In the modern look menu_closed_ stays false, so drawing ends here with the menu.
  if (!menu_closed_) return menu_.draw(device, buffer, target);
  if (!picture_ || target.texture == nullptr) return {};
  const auto width = static_cast<std::int32_t>(target.width);
  const auto height = static_cast<std::int32_t>(target.height);
  ClassicLoadingPicture& picture = *picture_->picture;
  renderer::DisplayFrame& frame = picture_->frame;
  // The picture follows only when the frame reports a change; both must have one size before the
  // raster is shown.
  if (frame.resize(device, {width, height}, kLoadingLabel)) picture.resize(width, height);
  const LoadingFrame drawn = picture.draw();
  auto shown = frame.show(buffer, {target.texture, width, height}, {0, 0, width, height}, game::shown_frame(drawn.frame),
                          *drawn.palette, {}, {});
  if (!shown) {
    if (picture.width() != frame.width() || picture.height() != frame.height()) {
      picture.resize(frame.width(), frame.height());
    }
    return shown;
  }
  return {};
}

// This moves the menu out, so the screen has no usable menu afterwards. A page that fails to open
// is only logged, and the menu is still handed back.
MenuScreen LoadingScreen::back_to_menu(pvr::rmlui::UI& ui) {
  if (menu_closed_) {
    if (auto opened = menu_.open_current_page(ui); !opened) {
      spdlog::warn("the menu's pages don't show again: {}", opened.error());
    }
    menu_closed_ = false;
  }
  return std::move(menu_);
}

// The picture itself changes last, so until then drawn_by_cpu() still tells the old renderer,
// which the way back needs.
bool LoadingScreen::set_renderer(SDL_GPUDevice* device, bool cpu) {
  if (picture_ && !renderer::draw_by_one(device, cpu, picture_->frame, kLoadingLabel)) return false;
  if (menu_.set_renderer(device, cpu)) {
    if (picture_) picture_->picture->set_renderer(cpu);
    return true;
  }
  // The menu refused after the frame had moved, so the frame goes back to the renderer the picture
  // still uses.
  if (picture_) renderer::draw_by_one(device, picture_->picture->drawn_by_cpu(), picture_->frame, kLoadingLabel);
  return false;
}

}  // namespace pvr::app
