/// @file menu_screen.cpp The menu's first page opened, and its turns.
#include "app/menu_screen.h"

#include <utility>

namespace pvr::app {

std::expected<MenuScreen, std::string> MenuScreen::open(pvr::rmlui::UI& ui, const std::filesystem::path& base_folder,
                                                        MenuPage page) {
  auto loaded = ui.load_page(kMenuPageName, base_folder / menu_page_document(page), pvr::rmlui::PageMode::page);
  if (!loaded) return std::unexpected(loaded.error());
  return MenuScreen(base_folder, page);
}

std::expected<MenuScreen, std::string> MenuScreen::create(pvr::rmlui::UI& ui,
                                                          const std::filesystem::path& base_folder) {
  return open(ui, base_folder, MenuPage::game);
}

std::expected<MenuScreen, std::string> MenuScreen::create_on_welcome(pvr::rmlui::UI& ui,
                                                                     const std::filesystem::path& base_folder) {
  return open(ui, base_folder, MenuPage::welcome);
}

bool MenuScreen::input(const pvr::controls::UiInput&, pvr::rmlui::UI&) { return false; }

void MenuScreen::update(std::uint64_t) {}

std::expected<void, std::string> MenuScreen::draw(SDL_GPUDevice*, SDL_GPUCommandBuffer*,
                                                  const pvr::sdl::SwapchainPicture&) {
  return {};
}

std::vector<pvr::sound::UiSound> MenuScreen::take_sounds() { return std::exchange(sounds_, {}); }

}  // namespace pvr::app
