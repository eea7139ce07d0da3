/// @file menu_screen_refresh.cpp The one place where a page's data is set on
/// its models before its document opens, and its title line after.
#include "app/menu_screen.h"
#include "app/scheme_pages/scheme_rules.h"
#include "app/scheme_pages/scheme_weapons.h"

namespace pvr::app {

void MenuScreen::refresh_page(MenuPage page, pvr::rmlui::UI& ui) const {
  // Match setup, the map editor and the map library set their models here
  // once those pages are there.
  switch (page) {
    case MenuPage::scheme_rules: show_scheme_rules(ui, schemes_.scheme, schemes_.rules_group); break;
    case MenuPage::scheme_weapons:
      show_scheme_weapons(ui, schemes_.scheme, schemes_.weapons_group, schemes_.lit_weapon);
      break;
    default: break;
  }
  // The Replays list is the application's, read in the turn the page opens.
}

void MenuScreen::show_page_titles(MenuPage page, pvr::rmlui::UI& ui) const {
  // The settings sections' and Match setup's title lines are shown here once
  // their models are there.
  switch (page) {
    case MenuPage::scheme_rules: show_scheme_title(ui, schemes_.rules_group); break;
    case MenuPage::scheme_weapons: show_scheme_title(ui, std::nullopt); break;
    default: break;
  }
}

}  // namespace pvr::app
