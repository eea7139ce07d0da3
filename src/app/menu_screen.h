/// @file menu_screen.h The menu while it is the application's screen: one
/// page document at a time under the page name "menu", read from the
/// folder "pages" of the program's base folder. This first menu opens its
/// page and draws nothing of its own; it takes no input itself, so every
/// input goes on to the pages.
#pragma once

#include <SDL3/SDL_gpu.h>

#include <cstdint>
#include <expected>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "app/menu_places/menu_place.h"
#include "controls/ui_input.h"
#include "rmlui/ui.h"
#include "sdl/gpu.h"
#include "sound/menu_sound.h"

namespace pvr::app {

/// The page name the menu's documents open under.
inline constexpr std::string_view kMenuPageName = "menu";

class MenuScreen {
 public:
  /// The menu on its game page. The error is the page's load error.
  static std::expected<MenuScreen, std::string> create(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder);
  /// A fresh menu on the welcome page; no focus is set.
  static std::expected<MenuScreen, std::string> create_on_welcome(pvr::rmlui::UI& ui,
                                                                 const std::filesystem::path& base_folder);

  MenuPage page() const { return page_; }
  /// Whether the menu itself took the input (it never does yet).
  bool input(const pvr::controls::UiInput& input, pvr::rmlui::UI& ui);
  /// The menu's own step at the millisecond time.
  void update(std::uint64_t now_ms);
  /// The menu's backdrop into the target; the menu has none yet.
  std::expected<void, std::string> draw(SDL_GPUDevice* device, SDL_GPUCommandBuffer* command_buffer,
                                        const pvr::sdl::SwapchainPicture& target);
  /// The sounds the menu asked for, taken out.
  std::vector<pvr::sound::UiSound> take_sounds();

 private:
  MenuScreen(std::filesystem::path base_folder, MenuPage page) : base_folder_(std::move(base_folder)), page_(page) {}
  static std::expected<MenuScreen, std::string> open(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder,
                                                     MenuPage page);

  std::filesystem::path base_folder_;
  MenuPage page_ = MenuPage::game;
  std::vector<pvr::sound::UiSound> sounds_;
};

}  // namespace pvr::app
