/// @file loading_screen.h The screen shown while a match loads on the
/// loader's worker: it keeps the menu that started the load, whole, so that
/// a failed load returns to the very same pages. The modern look keeps
/// showing the menu (under the spinner page, with the load's step sounds
/// silenced); the classic look shows the game's loading picture once the
/// load's step count is known. Main thread only.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/loading_picture/classic_loading_picture.h"
#include "app/menu_screen.h"
#include "game/match.h"
#include "gpu/screen.h"
#include "renderer/frames/display_frame.h"
#include "rmlui/ui.h"
#include "sdl/gpu.h"

namespace pvr::app {

/// The classic picture with the display frame that shows it.
struct ShownLoadingPicture {
  std::unique_ptr<ClassicLoadingPicture> picture;
  renderer::DisplayFrame frame;
};

class LoadingScreen {
 public:
  /// Takes the menu and the loader. The classic look makes its picture for
  /// the window from the game folder (without one it warns "the loading
  /// screen is black: {}" and shows only the clear colour) and closes the
  /// menu's page at once when the step count is already known; the modern
  /// look silences the load's step sounds.
  LoadingScreen(MenuScreen menu, game::MatchLoading loading, const std::filesystem::path& game_folder,
                SDL_GPUDevice* device, SDL_GPUTextureFormat format, pvr::gpu::PictureSize window, bool cpu,
                pvr::rmlui::UI& ui, bool modern);

  /// The screen's turn: the classic look closes the menu's page once the
  /// count is known, the modern look steps the kept menu; then the due
  /// steps are revealed and a reported fraction moves the disc.
  void progress(bool focused, std::uint64_t now_ms, pvr::rmlui::UI& ui);
  /// The kept menu's backdrop while its page shows, else the classic
  /// picture at the target's size (nothing without one). When showing
  /// fails the picture takes the frame's size again; the error is the
  /// frame's.
  std::expected<void, std::string> draw(SDL_GPUCommandBuffer* buffer, SDL_GPUDevice* device,
                                        const pvr::sdl::SwapchainPicture& target);
  /// The menu back for a failed load, its page opened again when the
  /// classic picture had closed it (a page that doesn't open warns "the
  /// menu's pages don't show again: {}").
  MenuScreen back_to_menu(pvr::rmlui::UI& ui);
  /// The menu taken out as it stands (an online round keeps it while the
  /// round plays).
  MenuScreen take_menu() { return std::move(menu_); }
  /// Moves the picture's frame, the kept menu and then the picture to the
  /// CPU or the GPU; false, with everything where it was, when one couldn't.
  bool set_renderer(SDL_GPUDevice* device, bool cpu);

  game::MatchLoading& loading() { return loading_; }
  const game::MatchLoading& loading() const { return loading_; }
  MenuScreen& menu() { return menu_; }
  const MenuScreen& menu() const { return menu_; }
  bool modern() const { return modern_; }
  bool menu_closed() const { return menu_closed_; }
  bool has_picture() const { return picture_.has_value(); }
  const ClassicLoadingPicture* picture() const { return picture_ ? picture_->picture.get() : nullptr; }

 private:
  void close_menu(pvr::rmlui::UI& ui);

  MenuScreen menu_;
  game::MatchLoading loading_;
  std::optional<ShownLoadingPicture> picture_;
  bool modern_ = false;
  bool menu_closed_ = false;
};

}  // namespace pvr::app
