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

namespace pvr::app {

namespace {

// Why the built-in schemes of a folder can't be had, as the log and the
// toasts say it.
std::string builtin_schemes_reason(const assets::BuiltinSchemesError& error) {
  switch (error.kind) {
    case assets::BuiltinSchemesErrorKind::no_wa_exe:
      return "the game folder has no WA.exe, which holds the game's built-in schemes";
    case assets::BuiltinSchemesErrorKind::bad_scheme:
      return fmt::format("built-in scheme {} in the game folder's WA.exe doesn't read", error.scheme_number);
    case assets::BuiltinSchemesErrorKind::lookup_failed: break;
  }
  return "the game folder's WA.exe holds no built-in schemes that read";
}

}  // namespace

// A game folder holds the game's graphics archive.
bool RunningApp::is_game_folder() const {
  if (game_folder_.empty()) return false;
  const auto archive = filesystem::GameFolder(game_folder_).path_of("DATA\\Gfx\\Gfx.dir", false);
  std::error_code error;
  return archive && std::filesystem::is_regular_file(*archive, error);
}

const std::expected<assets::BuiltinSchemes, std::string>& AppSchemes::builtins(
    const std::filesystem::path& game_folder) {
  if (read_for_ && *read_for_ == game_folder) return builtins_;
  read_for_ = game_folder;
  if (game_folder.empty()) {
    builtins_ = std::unexpected(builtin_schemes_reason({assets::BuiltinSchemesErrorKind::no_wa_exe, 5, 0}));
    return builtins_;
  }
  auto read = filesystem::read_builtin_schemes(filesystem::GameFolder(game_folder));
  if (read) {
    builtins_ = std::move(*read);
  } else {
    builtins_ = std::unexpected(builtin_schemes_reason(read.error()));
  }
  return builtins_;
}

void RunningApp::refresh_builtin_schemes() {
  const auto& builtins = schemes_.builtins(game_folder_);
  if (!builtins) return;
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  menu->schemes().scheme.refresh_builtin(*builtins);
  menu->scheme_changed(ui_);
}

void RunningApp::step_scheme() {
  auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  const ToastSink toast = [this](const ToastText& text) { toast_.show(ui_, text); };
  MenuSchemes& schemes = menu->schemes();
  if (app::step_scheme(schemes.scheme, schemes_.builtins(game_folder_), filesystem::GameFolder(game_folder_),
                       schemes.step != 0, toast)) {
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

void RunningApp::follow_scheme_focus() {
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) menu->light_weapon(ui_);
}

}  // namespace pvr::app
