/// @file menu_screen_refresh.cpp The one place where a page's data is set on
/// its models before its document opens, and its title line after.
#include "app/match_setup/match_page.h"
#include "app/menu_screen.h"
#include "app/settings_pages/settings_page.h"

namespace pvr::app {

void MenuScreen::refresh_page(MenuPage page, pvr::rmlui::UI& ui) const {
  // The Replays list is the application's, read in the turn the page opens.
  refresh_scheme_page(page, ui);
  refresh_map_page(page, ui);
  show_settings_title(ui, page);
  if (page == MenuPage::match_setup) show_match_page(ui);
}

void MenuScreen::show_page_titles(MenuPage page, pvr::rmlui::UI& ui) const {
  title_scheme_page(page, ui);
  if (page == MenuPage::match_setup) show_match_title(ui, MatchSetupWindow::scheme);
}

}  // namespace pvr::app
