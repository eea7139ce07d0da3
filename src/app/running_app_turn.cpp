/// @file running_app_turn.cpp One turn of the running application: the
/// events, the work after them, the update, the frame and the next frame's
/// time, and the stopping after a quit.
#include <spdlog/spdlog.h>

#include "app/match_setup/match_page.h"
#include "app/running_app.h"
#include "app/settings_pages/settings_page.h"

namespace pvr::app {

std::uint64_t RunningApp::ticks_ms() const { return sources_.ticks_ms ? sources_.ticks_ms() : pvr::sdl::ticks_ms(); }

bool RunningApp::minimised() const {
  return sources_.is_minimised ? sources_.is_minimised(window_) : pvr::sdl::is_minimised(window_);
}

bool RunningApp::busy() const {
  return !std::holds_alternative<MenuScreen>(screen_) || host_game_.alive() || joined_game_.alive() ||
         joined_game_.is_closing();
}

void RunningApp::handle_events() {
  if (!quit_.running()) return stop();
  // The picture work the map files window asked for last turn, after the
  // frame that says so was drawn.
  run_map_request();
  // A minimised idle menu sleeps until an event comes, but a settings
  // change waiting for its save timer is written on time: the wait ends
  // when the timer falls due.
  std::optional<pvr::sdl::Event> event;
  if (minimised()) {
    const std::uint64_t now = ticks_ms();
    auto wait = event_wait(true, busy(), now);
    std::optional<std::uint64_t> save_at;
    if (settings_changed_at_) save_at = *settings_changed_at_ + kSaveDelayMs;
    if (settings_changed_) save_at = now + kSaveDelayMs;
    if (save_at && (!wait.until_ms || *save_at < *wait.until_ms)) wait.until_ms = std::max(*save_at, now);
    event = sources_.wait_event ? sources_.wait_event(gamepads_, wait.until_ms)
                                : pvr::sdl::wait_event(gamepads_, wait.until_ms);
  } else {
    event = pvr::sdl::poll_event(gamepads_);
  }
  while (event) {
    handle_window_event(*event);
    handle_page_events();
    if (!quit_.running()) return stop();
    event = pvr::sdl::poll_event(gamepads_);
  }
  if (!quit_.running()) return stop();
  // A held pad direction repeats into the pages while they take all input.
  if (ui_.takes_input()) {
    if (auto repeated = pad_navigator_.repeat(now_ms_)) ui_.input(*repeated);
  } else {
    pad_navigator_.stop_repeat();
  }
  if (const auto* match = std::get_if<MatchScreen>(&screen_); match != nullptr && match->finished()) leave_match();
  take_loaded_match(false);
  handle_page_events();
  after_events();
}

void RunningApp::play_ui_sound(pvr::sound::UiSound sound) {
  if (sources_.play_ui_sound) return sources_.play_ui_sound(sound);
  sound_.play_ui_sound(sound);
}

void RunningApp::handle_page_events() {
  // The pages' sounds, then the menu's, each in the order they came.
  for (const auto sound : ui_.take_sounds()) play_ui_sound(sound);
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) {
    for (const auto sound : menu->take_sounds()) play_ui_sound(sound);
    // Between rounds the other tabs wait for the match's end; the toast
    // leaves the button it names in view.
    if (menu->take_tab_refused()) {
      toast_.show(ui_, {"The match goes on", "", "End the match first: Esc, then END THE MATCH."},
                  ToastTarget{std::string(kMenuPageName), std::string(kEndMatchId)});
    }
  }
  const auto actions = ui_.take_actions();
  route_page_actions(actions);
  // The values focus-shows set go to the settings, the menu and the
  // recordings.
  const auto shown = ui_.take_shown();
  take_settings_shown(shown);
  follow_match_focus(shown);
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) menu->follow_focus(ui_);
  take_replays_shown(shown);
  take_library_shown(shown);
  for (const auto& value : shown) take_online_shown(value);
  if (!actions.empty()) ui_.update();
}

void RunningApp::route_page_action(const std::string& action) {
  // The routes of the settings, the online games and the recordings stand
  // before the menu's, in that order.
  if (route_settings_action(action)) return;
  if (route_online(action)) return;
  if (route_team_file_action(action)) return;
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) run_command(menu->run_action(action, ui_));
}

void RunningApp::after_events() {
  sync_text_and_mouse();
  const auto* loading = std::get_if<LoadingScreen>(&screen_);
  // The Replays list, the map model, the team editor's pictures and the
  // weapon icons are read here once their pages are there.
  // Until the menu refreshes a page before its document opens, the Replays
  // list is read here, in the turn its page opened, before it is drawn.
  if (loading == nullptr) {
    refresh_recordings();
    refresh_team_editor();
    build_map_model();
    show_scheme_icons();
  }
  const bool on_menu = std::holds_alternative<MenuScreen>(screen_);
  const bool modern = loading != nullptr && loading->modern();
  sound_.set_menu_music(on_menu || modern);
  std::shared_ptr<pvr::sound::MatchSound> sound;
  if (const auto* match = std::get_if<MatchScreen>(&screen_)) sound = match->match().sound();
  if (loading != nullptr) sound = loading->loading().sound();
  sound_.set_match_sound(std::move(sound));
  // The waiting overlays show while a match loads: "please-wait" until the
  // loader tells its step count in the classic look, "loading-spinner" in
  // the modern one.
  please_wait_.set_shown(ui_, loading != nullptr && !modern && !loading->loading().count_known());
  loading_spinner_.set_shown(ui_, modern);
  // The entrances go once they are done or their screen went.
  if (match_entrance_ && (on_menu || match_entrance_->done(now_ms_))) match_entrance_.reset();
  if (menu_entrance_ && (!on_menu || menu_entrance_->inner().done(now_ms_))) menu_entrance_.reset();
}

void RunningApp::sync_text_and_mouse() {
  // Only a match's chat line takes typed text through the window's text
  // input, and only a match holds the mouse.
  auto* match = std::get_if<MatchScreen>(&screen_);
  // A restored window asks for the mouse again.
  if (match != nullptr && match->match().set_minimised(minimised(), app_input_)) mouse_held_ = false;
  const bool text_wanted = match != nullptr && match->match().wants_text();
  if (text_wanted != text_input_on_) {
    text_input_on_ = text_wanted;
    auto changed = text_wanted ? pvr::sdl::start_text_input(window_) : pvr::sdl::stop_text_input(window_);
    if (!changed) {
      spdlog::warn("the chat line {} typed text: {}", text_wanted ? "gets no" : "goes on getting", changed.error());
    }
  }
  const bool hold_wanted = match != nullptr;
  if (hold_wanted != mouse_held_) {
    mouse_held_ = hold_wanted;
    if (auto held = pvr::sdl::set_relative_mouse(window_, hold_wanted); !held) {
      spdlog::warn("the window doesn't {} the mouse: {}", hold_wanted ? "hold" : "let go of", held.error());
    }
  }
}

void RunningApp::update(std::uint64_t now_ms) {
  now_ms_ = now_ms;
  if (menu_entrance_ && !menu_entrance_->inner().started()) menu_entrance_->inner().start(now_ms);
  // The save timer: the file is written 1000 ms after the last of a burst of
  // volume or player-name changes.
  if (settings_changed_) {
    settings_changed_ = false;
    settings_changed_at_ = now_ms;
  }
  if (settings_changed_at_ && now_ms >= *settings_changed_at_ + kSaveDelayMs) {
    settings_changed_at_.reset();
    settings_save_due_ = true;
  }
  // The map previews and the recordings' map pictures.
  update_map_previews();
  update_replay_maps();
  // Stopping: an online round still loading is taken at once, and the
  // round set aside for is ended, so that its lobby game hears of it.
  if (!quit_.running()) {
    if (loading_origin_.online_round && std::holds_alternative<LoadingScreen>(screen_)) take_loaded_match(true);
    if (lobby_menu_) end_online_round();
  }
  const MenuScreen* menu = std::get_if<MenuScreen>(&screen_);
  join_list_.update(ui_, menu != nullptr && menu->page() == MenuPage::join_game, static_cast<std::int64_t>(now_ms));
  update_lobby_games(now_ms);
  start_online_round();
  toast_.update(ui_, now_ms);
  // The match's mark shows over a match the GPU draws.
  auto* match = std::get_if<MatchScreen>(&screen_);
  match_mark_.update(ui_, match != nullptr && match->gpu_drawn(), game_folder_);
  if (auto* shown = std::get_if<MenuScreen>(&screen_)) {
    shown->update(now_ms);
    if (const auto sound = shown->take_preview_sound()) play_team_sample(*sound == kPreviewFanfare);
    if (!shown->team_editor() && sound_.sample_playing()) sound_.stop_sample();
    shown->update_stage_box(ui_);
  }
  if (match != nullptr) {
    match->zoom_by_held_controls(app_input_);
    match->scroll_by_stick(app_input_, now_ms);
    match->step(now_ms, app_input_);
    // A recording that parts from what it plays says so once, as the log does.
    if (const auto parting = match->match().take_parting()) {
      const auto& origin = loading_origin_.recording;
      toast_.show(ui_, recording_parting_toast(origin ? replays_.page.entry(*origin) : nullptr, *parting));
    }
    if (match->match().take_minimise_wanted()) {
      if (auto done = pvr::sdl::minimise_window(window_); !done) {
        spdlog::warn("the window doesn't minimise: {}", done.error());
      }
    }
    if (const auto volume = match->match().take_volume_change()) change_volume(2, *volume);
    // The match's answer to the question a window's close made it ask.
    if (quit_.question_shown()) follow_quit(quit_.answered(match->match().take_quit_answer()));
  }
}

std::expected<void, std::string> RunningApp::draw() {
  if (stopped_ || minimised()) return {};
  auto buffer = pvr::sdl::acquire_command_buffer(gpu_.get());
  if (!buffer) return std::unexpected(buffer.error());
  auto picture = buffer->acquire_swapchain(gpu_window_);
  if (!picture) return std::unexpected(picture.error());
  if (picture->texture == nullptr) {
    // The window is hidden or covered: the interface still follows its size.
    if (auto size = gpu_window_.pixel_size()) resize_ui(*size);
    return buffer->submit();
  }
  const pvr::sdl::SwapchainPicture target = *picture;
  if (menu_entrance_) {
    // The menu closes in over the match's last picture: the frame goes into
    // the closing's inner picture first.
    const auto inner = menu_entrance_->inner().target();
    const pvr::sdl::SwapchainPicture into{inner.texture, static_cast<std::uint32_t>(inner.width),
                                          static_cast<std::uint32_t>(inner.height)};
    if (auto drawn = draw_screen(*buffer, into); !drawn) return drawn;
    menu_entrance_->inner().picture().make_mipmaps(buffer->get());
    {
      auto pass = pvr::sdl::begin_render_pass(*buffer, target.texture, kClearColour);
      if (!pass) return std::unexpected(pass.error());
    }
    const pvr::gpu::TargetTexture onto{target.texture, static_cast<std::int32_t>(target.width),
                                       static_cast<std::int32_t>(target.height)};
    if (auto drawn = menu_entrance_->draw(buffer->get(), onto, now_ms_); !drawn) return drawn;
    return buffer->submit();
  }
  if (auto drawn = draw_screen(*buffer, target); !drawn) return drawn;
  return buffer->submit();
}

std::expected<void, std::string> RunningApp::draw_screen(const pvr::sdl::CommandBuffer& commands,
                                                         const pvr::sdl::SwapchainPicture& target) {
  SDL_GPUCommandBuffer* buffer = commands.get();
  {
    auto pass = pvr::sdl::begin_render_pass(commands, target.texture, kClearColour);
    if (!pass) return std::unexpected(pass.error());
  }
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) {
    if (auto drawn = menu->draw(gpu_.get(), buffer, target); !drawn) return drawn;
  } else if (auto* loading = std::get_if<LoadingScreen>(&screen_)) {
    if (auto drawn = loading->draw(buffer, gpu_.get(), target); !drawn) return drawn;
  } else if (auto* match = std::get_if<MatchScreen>(&screen_)) {
    if (auto drawn = match->draw(gpu_.get(), buffer, target); !drawn) return drawn;
    if (match_entrance_) {
      const pvr::gpu::TargetTexture onto{target.texture, static_cast<std::int32_t>(target.width),
                                         static_cast<std::int32_t>(target.height)};
      if (auto over = match_entrance_->draw(buffer, onto, now_ms_); !over) return over;
    }
  }
  resize_ui({static_cast<std::int32_t>(target.width), static_cast<std::int32_t>(target.height)});
  ui_.render(buffer, target);
  return {};
}

void RunningApp::resize_ui(pvr::sdl::PixelSize size) {
  ui_.resize(size);
  if (ui_.scale() != ui_scale_shown_) {
    ui_scale_shown_ = ui_.scale();
    show_ui_scale_now(ui_, settings_.ui_scale);
  }
}

std::optional<std::uint64_t> RunningApp::next_frame_time(std::uint64_t now_ns) {
  if (settings_.vsync && !stopped_) return std::nullopt;
  return frame_clock_.next(now_ns, frame_period_ns(pvr::sdl::refresh_rate(window_)));
}

void RunningApp::stop() {
  if (!stopped_) {
    stopped_ = true;
    if (auto hidden = pvr::sdl::hide_window(window_); !hidden) {
      spdlog::warn("the window doesn't go as the app stops: {}", hidden.error());
    }
    sound_.set_menu_music(false);
    save_unsaved_recordings(true);
  }
  while (pvr::sdl::poll_event(gamepads_)) {
  }
}

}  // namespace pvr::app
