/// @file running_app_schemes.cpp The application's schemes: the built-in
/// schemes of its game folder, the scheme commands of the menu (stepping
/// Match setup's scheme, saving it as a file, deleting its file) and the
/// weapon icons the weapons page shows.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <system_error>

#include "app/running_app.h"
#include "filesystem/game_folder.h"
#include "filesystem/text.h"
#include "startup/settings/folder_checks.h"

namespace pvr::app {


// A game folder holds the game's graphics archive.
bool RunningApp::is_game_folder() const { return startup::is_game_folder(game_folder_); }



void RunningApp::step_scheme() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const ToastSink toast = [this](const ToastText& text) { toast_.show(ui_, text); };
  MenuSchemes& schemes = menu->schemes();
  const auto& read = builtin_schemes();
  const std::expected<assets::BuiltinSchemes, std::string> builtins =
      read ? std::expected<assets::BuiltinSchemes, std::string>(*read)
           : std::unexpected(startup::builtin_schemes_error_text(read.error()));
  if (app::step_scheme(schemes.scheme, builtins, filesystem::GameFolder(game_folder_),
                       schemes.step != 0, toast, told_schemes_)) {
    menu->scheme_changed(ui_);
  }
}

void RunningApp::save_chosen_scheme() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const ToastSink toast = [this](const ToastText& text) { toast_.show(ui_, text); };
  MenuSchemes& schemes = menu->schemes();
  const SchemeFileResult saved = app::save_chosen_scheme(ui_, schemes.files, schemes.scheme,
                                                         filesystem::GameFolder(game_folder_),
                                                         is_game_folder(), toast);
  if (saved == SchemeFileResult::done) menu->scheme_changed(ui_);
}

void RunningApp::delete_chosen_scheme() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const ToastSink toast = [this](const ToastText& text) { toast_.show(ui_, text); };
  MenuSchemes& schemes = menu->schemes();
  const SchemeFileResult deleted =
      app::delete_chosen_scheme(ui_, schemes.files, schemes.scheme, filesystem::GameFolder(game_folder_), toast);
  if (deleted == SchemeFileResult::done) menu->scheme_changed(ui_);
}

// On the weapons page the icons of the game folder's WA.exe show; they are
// read again only when the folder changed.
void RunningApp::show_scheme_icons() {
  const auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr || menu->page() != MenuPage::scheme_weapons) return;
  schemes_.icons().show_for(ui_, filesystem::GameFolder(game_folder_));
}

}  // namespace pvr::app
