/// @file running_app_events.cpp The window's events and the input: each
/// input goes to the current screen, then to the pages, and, when neither
/// took it, to the application-level input.
#include <spdlog/spdlog.h>

#include <array>
#include <type_traits>

#include "app/overlays/pad_hints.h"
#include "app/running_app.h"
#include "controls/input_events.h"

namespace pvr::app {

namespace ev = pvr::sdl::events;

void RunningApp::handle_window_event(const pvr::sdl::Event& event) {
  std::visit(
      [this](const auto& e) {
        using E = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<E, ev::Quit>) {
          request_quit(QuitRequest::signal);
        } else if constexpr (std::is_same_v<E, ev::CloseRequested>) {
          request_quit(QuitRequest::close);
        } else if constexpr (std::is_same_v<E, ev::Resized>) {
          // A maximised or fullscreen window keeps the size it had before.
          spdlog::debug("window resized to {}x{}", e.width, e.height);
          if (!settings_.maximized && !settings_.fullscreen) {
            settings_.width = e.width;
            settings_.height = e.height;
          }
        } else if constexpr (std::is_same_v<E, ev::Maximised>) {
          spdlog::info("window maximized");
          settings_.maximized = true;
        } else if constexpr (std::is_same_v<E, ev::Restored>) {
          if (!settings_.fullscreen) settings_.maximized = false;
          pvr::sdl::fit_framed_window(window_);
          spdlog::info("window restored");
        } else if constexpr (std::is_same_v<E, ev::EnteredFullscreen>) {
          spdlog::info("window fullscreen");
          settings_.fullscreen = true;
          show_settings_now();
        } else if constexpr (std::is_same_v<E, ev::LeftFullscreen>) {
          settings_.fullscreen = false;
          // The window manager gives the frame back where the window stood
          // before it was framed: the frame is fitted again, as it shows.
          pvr::sdl::fit_framed_window(window_);
          spdlog::info("window left fullscreen");
          show_settings_now();
        } else if constexpr (std::is_same_v<E, ev::FocusGained>) {
          focused_ = true;
          sound_.set_focused(true);
        } else if constexpr (std::is_same_v<E, ev::FocusLost>) {
          focused_ = false;
          sound_.set_focused(false);
          // A chord's modifiers released elsewhere are never reported.
          key_capture_.forget_modifiers();
          page_keys_.forget_press();
        } else if constexpr (std::is_same_v<E, ev::ScreensChanged>) {
          on_screen_change();
        } else if constexpr (std::is_same_v<E, ev::Key>) {
          for (const ev::Key& key : page_keys_.mend(e)) on_key(key);
        } else if constexpr (std::is_same_v<E, ev::Text>) {
          const bool taken = route_all(pvr::controls::ui_inputs_of_text(e));
          if (!taken && !ui_.takes_input()) pvr::controls::log_text_event(app_input_, e);
        } else if constexpr (std::is_same_v<E, ev::MouseButton>) {
          on_mouse_button(e);
        } else if constexpr (std::is_same_v<E, ev::MouseMotion>) {
          const bool taken = route_all(pvr::controls::ui_inputs_of_motion(e));
          if (!taken && !ui_.takes_input()) pvr::controls::log_pointer_move(app_input_, e);
        } else if constexpr (std::is_same_v<E, ev::MouseWheel>) {
          const bool taken = route_all(pvr::controls::ui_inputs_of_wheel(e));
          if (!taken && !ui_.takes_input()) pvr::controls::log_wheel_event(app_input_, e);
        } else if constexpr (std::is_same_v<E, ev::MouseLeft>) {
          route_all(pvr::controls::ui_inputs_of_pointer_left(e));
          pvr::controls::log_pointer_left(app_input_, e);
        } else if constexpr (std::is_same_v<E, ev::GamepadConnection>) {
          on_pad_change(e);
        } else if constexpr (std::is_same_v<E, ev::GamepadButton>) {
          on_pad_button(e);
        } else if constexpr (std::is_same_v<E, ev::GamepadAxis>) {
          on_pad_axis(e);
        } else if constexpr (std::is_same_v<E, ev::WakeUp>) {
          take_folder_answer();
        }
      },
      event);
}

void RunningApp::run_command(MenuCommand command) {
  if (run_lobby_command(command)) return;
  if (run_map_command(command)) return;
  // The commands of the game folder, the teams, the schemes, the maps and
  // the match are carried out here as their subjects come.
  switch (command) {
    case MenuCommand::none: break;
    case MenuCommand::quit: request_quit(QuitRequest::menu); break;
    case MenuCommand::choose_game_folder: choose_game_folder(); break;
    case MenuCommand::fullscreen_on: set_fullscreen(true); break;
    case MenuCommand::fullscreen_off: set_fullscreen(false); break;
    case MenuCommand::use_welcome_folder: use_welcome_folder(); break;
    case MenuCommand::list_saved_teams: show_saved_teams(); break;
    case MenuCommand::save_team: save_edited_team(); break;
    case MenuCommand::new_team: open_new_team(); break;
    case MenuCommand::delete_team: delete_edited_team(); break;
    case MenuCommand::random_worm_names: give_random_names(); break;
    case MenuCommand::step_scheme: step_scheme(); break;
    case MenuCommand::save_scheme: save_chosen_scheme(); break;
    case MenuCommand::delete_scheme: delete_chosen_scheme(); break;
    case MenuCommand::new_random_map: break;
    case MenuCommand::roll_map: break;
    case MenuCommand::use_library_map: break;
    case MenuCommand::use_edited_map: break;
    case MenuCommand::list_saved_maps: break;
    case MenuCommand::list_pictures: break;
    case MenuCommand::load_map: break;
    case MenuCommand::save_map: break;
    case MenuCommand::delete_map: break;
    case MenuCommand::send_player_away: break;
    case MenuCommand::start_match: start_match(); break;
    default: break;  // a value past the last counts as none
  }
}

void RunningApp::set_fullscreen(bool on) {
  // The window's events tell the settings the change; the command itself
  // writes nothing.
  auto changed =
      sources_.set_fullscreen ? sources_.set_fullscreen(window_, on) : pvr::sdl::set_fullscreen(window_, on);
  if (changed) return;
  // The player who asked sees why nothing changed, as for the other
  // settings the platform refuses.
  if (on) {
    spdlog::warn("the window can't go fullscreen: {}", changed.error());
    toast_.show(ui_, {"The window can't go full screen", "Full screen", toast_reason(changed.error())});
  } else {
    spdlog::warn("the window can't leave fullscreen: {}", changed.error());
    toast_.show(ui_, {"The window can't leave full screen", "Full screen", toast_reason(changed.error())});
  }
}

void RunningApp::request_quit(QuitRequest request) {
  follow_quit(quit_.request(request, std::holds_alternative<MatchScreen>(screen_)));
}

void RunningApp::follow_quit(QuitStep step) {
  if (step == QuitStep::ask) {
    auto* match = std::get_if<MatchScreen>(&screen_);
    step = quit_.asked(match != nullptr && match->match().ask_to_quit());
  }
  if (step != QuitStep::quit) return;
  // The round being played is saved, and the look its keys left kept, as
  // the run ends.
  keep_match_look();
  // An online round is ended, so that its lobby game hears of it.
  if (lobby_menu_ && std::holds_alternative<MatchScreen>(screen_)) {
    end_online_round();
  } else {
    save_round_recording();
  }
}

void RunningApp::note_input_device(std::optional<bool> uses_pad) {
  if (uses_pad && *uses_pad != pad_hints_) {
    pad_hints_ = *uses_pad;
    show_pad_hints(ui_, pad_hints_);
  }
}

bool RunningApp::route(const pvr::controls::UiInput& input) {
  note_input_device(event_uses_pad(input));
  if (auto* menu = std::get_if<MenuScreen>(&screen_); menu != nullptr && menu->input(input, ui_)) return true;
  // The loading screen takes every input: nothing reaches the pages under it.
  if (std::holds_alternative<LoadingScreen>(screen_)) return true;
  if (auto* match = std::get_if<MatchScreen>(&screen_); match != nullptr && match->input(input)) return true;
  return ui_.input(input);
}

bool RunningApp::route_all(const std::vector<pvr::controls::UiInput>& inputs) {
  bool taken = false;
  for (const auto& input : inputs) taken = route(input) || taken;
  return taken;
}

void RunningApp::on_key(const ev::Key& event) {
  // A press re-binding a control reaches nothing else; a release goes on.
  if (capture_key(event)) return;
  // A key typed into a page's text field keeps its name out of the log: the
  // field may take a password.
  const bool text_before = ui_.text_focused();
  app_input_.text_field_focused = text_before;
  if (page_keys_.kept(event)) {
    pvr::controls::log_key_event(app_input_, event);
    return;
  }
  const bool taken = route_all(pvr::controls::ui_inputs_of_key(event)) || ui_.takes_input() || text_before;
  if (!event.down || !taken) pvr::controls::log_key_event(app_input_, event);
}

void RunningApp::on_mouse_button(const ev::MouseButton& event) {
  if (capture_mouse_button(event)) return;
  const bool taken = route_all(pvr::controls::ui_inputs_of_button(event));
  if (!event.down || (!taken && !ui_.takes_input())) pvr::controls::log_button_event(app_input_, event);
}

void RunningApp::on_pad_button(const ev::GamepadButton& event) {
  if (capture_pad_button(event)) return;
  const bool taken = route_all(pad_navigator_.on_pad_button(event));
  if (!ui_.takes_input()) pad_navigator_.stop_repeat();
  if (!event.down || (!taken && !ui_.takes_input())) pvr::controls::log_pad_button_event(app_input_, event);
}

void RunningApp::on_pad_axis(const ev::GamepadAxis& event) {
  if (capture_pad_axis(event)) return;
  const bool taken = route_all(pad_navigator_.on_pad_axis(event));
  if (!ui_.takes_input()) pad_navigator_.stop_repeat();
  // What a page or a screen took reaches the match's input centred, so that
  // a stick that moved the focus doesn't also move the view.
  if (!taken && !ui_.takes_input()) {
    pvr::controls::log_pad_axis_event(app_input_, event);
  } else {
    ev::GamepadAxis centred = event;
    centred.value = 0;
    pvr::controls::log_pad_axis_event(app_input_, centred);
  }
}

void RunningApp::on_pad_change(const ev::GamepadConnection& event) {
  note_input_device(pad_event_uses_pad(event));
  route_all(pad_navigator_.on_pad_presence(event));
  if (!ui_.takes_input()) pad_navigator_.stop_repeat();
  pvr::controls::feed_pad_presence(app_input_, event);
}

void RunningApp::on_screen_change() {
  const auto now = pvr::sdl::window_screen(window_);
  if (!now.name.empty() && now != settings_.screen) {
    spdlog::info("window on screen {}", now.name);
    settings_.screen = now;
  }
  show_screen_choices();
}

void RunningApp::take_folder_answer() {
  auto answer = folder_dialog_.take_answer();
  if (!answer) return;
  focused_ = pvr::sdl::has_input_focus(window_);
  sound_.set_focused(focused_);
  sound_.set_folder_dialog_open(false);
  const auto* folder = std::get_if<std::filesystem::path>(&*answer);
  // A dialog closed by Cancel or Escape may answer with an empty path (the
  // zenity driver does): that is no folder chosen, and nothing changes.
  if (folder != nullptr && !folder->empty()) {
    take_chosen_folder(*folder);
  } else if (folder != nullptr || std::holds_alternative<pvr::sdl::FolderCancelled>(*answer)) {
    spdlog::info("game folder kept");
  } else {
    spdlog::error("no folder dialog: {}", std::get<std::string>(*answer));
    offer_typed_folder();
  }
}

}  // namespace pvr::app
