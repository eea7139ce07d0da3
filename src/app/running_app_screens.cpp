/// @file running_app_screens.cpp The switches between the menu, the
/// loading screen and the match screen, with what the application keeps
/// across them: the menu's choices, where a load came from, the recording
/// that failed, the lens pass and the two entrances of the modern look.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "app/running_app.h"
#include "app/settings_pages/settings_page.h"
#include "filesystem/text.h"

namespace pvr::app {

namespace {

// Moves screen_ between the menu, loading and match screens and carries over what must outlive
// each of them. An offline match or a recording enters through begin_loading, an online round
// through start_online_round; both note loading_origin_, which take_loaded_match reads to finish
// the start or to bring the menu back. leave_match returns to the menu, and a filled lobby_menu_
// sends it through end_online_round instead. Replacing screen_ destroys the screen it held, so
// whatever is still needed from the old one, its picture included, is moved or drawn out first.
std::string file_name_of(const std::filesystem::path& path) { return filesystem::utf8_of_path(path.filename()); }

std::string on_off(std::uint8_t value) { return value != 0 ? "on" : "off"; }

}  // namespace

bool RunningApp::cpu_backend() const { return settings_.backend == startup::Backend::cpu; }

// Builds the lens pass at the first call and keeps the result, failure included: later calls
// neither try again nor repeat the warning, and return null. The pointer leads into lens_, so it
// holds only while lens_ is kept.
const pvr::gpu::LensPass* RunningApp::make_lens() {
  if (!lens_) {
    const auto format = gpu_window_.swapchain_format();
    lens_ = std::make_unique<std::expected<pvr::gpu::LensPass, std::string>>(
        sources_.make_lens_pass ? sources_.make_lens_pass(gpu_.get(), format)
                                : pvr::gpu::make_lens_pipeline(gpu_.get(), format));
    if (!*lens_) {
      spdlog::warn("matches load on WA's loading screen and fade out to black: {}", lens_->error());
    }
  }
  return *lens_ ? &**lens_ : nullptr;
}

// The modern look's first entrance shouldn't wait for its pipeline.
void RunningApp::prepare_lens() {
  if (settings_.modern_loading && !cpu_backend()) (void)make_lens();
}

bool RunningApp::modern_look() {
  // make_lens comes last so that no pipeline is built with the setting off or on the CPU backend.
  return settings_.modern_loading && !cpu_backend() && make_lens() != nullptr;
}

// Does anything only while screen_ still holds the menu, so it has to run before the menu is moved
// out; leave_match builds the next menu from the choices kept here.
void RunningApp::save_menu_state() {
  if (const auto* menu = std::get_if<MenuScreen>(&screen_)) menu_choices_ = menu->choices();
}

void RunningApp::enter_loading(MenuScreen menu, pvr::game::MatchLoading loading, pvr::gpu::PictureSize size) {
  const bool modern = modern_look();
  if (modern) spdlog::info("the match comes in the modern way");
  LoadingScreen screen(std::move(menu), std::move(loading), game_folder_, gpu_.get(), gpu_window_.swapchain_format(),
                       size, cpu_backend(), ui_, modern);
  screen_.emplace<LoadingScreen>(std::move(screen));
}

// Only makes the screen and leaves putting it into screen_ to the caller. The match is owned here,
// so it is gone after a failure, and the caller falls back to the menu.
std::expected<MatchScreen, std::string> RunningApp::enter_match(pvr::game::Match match) {
  auto size = gpu_window_.pixel_size();
  if (!size) return std::unexpected(size.error());
  match.draw_by(cpu_backend() ? 1 : 0);
  auto screen = MatchScreen::create(std::move(match), gpu_.get(), gpu_window_.swapchain_format(),
                                    {size->width, size->height}, match_look_of(settings_));
  if (!screen) return std::unexpected(screen.error());
  screen->set_bindings(settings_.bindings);
  return screen;
}

// Has to run while the menu is still open on the loading screen, since it draws both onto the
// opening's picture. A failure costs just the effect: the match then comes in without it.
std::optional<LensOpening> RunningApp::match_enters(LoadingScreen& loading) {
  const auto* lens = make_lens();
  const auto size = gpu_window_.pixel_size();
  if (lens == nullptr || !size) return std::nullopt;
  const pvr::gpu::PictureSize at{size->width, size->height};
  auto opening = LensOpening::make(gpu_.get(), gpu_window_.swapchain_format(), at, lens, false);
  if (!opening) {
    spdlog::warn("the match comes in without the menu opening over it: {}", opening.error());
    return std::nullopt;
  }
  auto drawn = [&]() -> std::expected<void, std::string> {
    auto buffer = pvr::sdl::acquire_command_buffer(gpu_.get());
    if (!buffer) return std::unexpected(buffer.error());
    const auto target = opening->target();
    {
      // The block ends the clearing pass before loading.draw records on the same command buffer,
      // as SDL's GPU passes can't overlap.
      auto pass = pvr::sdl::begin_render_pass(*buffer, target.texture, kClearColour);
      if (!pass) return std::unexpected(pass.error());
    }
    const pvr::sdl::SwapchainPicture picture{target.texture, static_cast<std::uint32_t>(target.width),
                                             static_cast<std::uint32_t>(target.height)};
    if (auto shown = loading.draw(buffer->get(), gpu_.get(), picture); !shown) return shown;
    resize_ui({target.width, target.height});
    ui_.render(buffer->get(), picture);
    opening->picture().make_mipmaps(buffer->get());
    return buffer->submit();
  }();
  if (!drawn) {
    spdlog::warn("the match comes in without the menu opening over it: the menu isn't drawn on its picture: {}",
                 drawn.error());
    return std::nullopt;
  }
  return std::move(*opening);
}

// The counterpart of match_enters for the way back: it draws the match onto the closing's picture
// while the match screen still exists. It checks the setting and the backend itself, which
// match_enters leaves to its caller, and gives nothing when minimised, stopped or quitting.
std::optional<LensClosing> RunningApp::menu_enters(MatchScreen& match) {
  if (!settings_.modern_loading || cpu_backend() || minimised() || stopped_ || !quit_.running()) return std::nullopt;
  const auto* lens = make_lens();
  const auto size = gpu_window_.pixel_size();
  if (lens == nullptr || !size) return std::nullopt;
  const pvr::gpu::PictureSize at{size->width, size->height};
  auto closing = LensClosing::make(gpu_.get(), gpu_window_.swapchain_format(), at, lens);
  if (!closing) {
    spdlog::warn("the menu shows without closing in over the match: {}", closing.error());
    return std::nullopt;
  }
  auto drawn = [&]() -> std::expected<void, std::string> {
    auto buffer = pvr::sdl::acquire_command_buffer(gpu_.get());
    if (!buffer) return std::unexpected(buffer.error());
    const auto target = closing->target();
    {
      auto pass = pvr::sdl::begin_render_pass(*buffer, target.texture, kClearColour);
      if (!pass) return std::unexpected(pass.error());
    }
    const pvr::sdl::SwapchainPicture picture{target.texture, static_cast<std::uint32_t>(target.width),
                                             static_cast<std::uint32_t>(target.height)};
    if (auto shown = match.draw(gpu_.get(), buffer->get(), picture); !shown) return shown;
    if (match_entrance_) {
      if (auto over = match_entrance_->draw(buffer->get(), target, now_ms_); !over) return over;
    }
    closing->picture().make_mipmaps(buffer->get());
    return buffer->submit();
  }();
  if (!drawn) {
    spdlog::warn("the menu shows without closing in over the match: the match isn't drawn on its picture: {}",
                 drawn.error());
    return std::nullopt;
  }
  return std::move(*closing);
}

// Moves the load on by one turn and, once ready or forced, takes the match. Failing to build the
// match and failing to build its screen end up in the same expected, so one path below restores
// the menu for both.
void RunningApp::take_loaded_match(bool force) {
  auto* loading = std::get_if<LoadingScreen>(&screen_);
  if (loading == nullptr) return;
  loading->progress(focused_, now_ms_, ui_);
  auto& loader = loading->loading();
  // In the modern look a finished load without peers is ready at once; with peers, or on the other
  // loading screen, all_revealed must hold as well.
  const bool ready = loader.finished() && ((loading->modern() && !loader.has_peers()) || loader.all_revealed());
  if (!force && !ready) return;
  auto made = loader.take_match();
  std::expected<MatchScreen, std::string> shown =
      made ? enter_match(std::move(*made)) : std::expected<MatchScreen, std::string>(std::unexpect, made.error());
  const LoadingOrigin origin = loading_origin_;
  if (shown) {
    if (loading->modern()) {
      // Hidden before match_enters draws the interface, so the spinner isn't caught on the
      // opening's picture.
      loading_spinner_.set_shown(ui_, false);
      match_entrance_ = match_enters(*loading);
      if (match_entrance_) {
        // The lens opening takes the place of the match's own fade; without an opening the fade is
        // left as it is.
        shown->match().end_fade_in();
        match_entrance_->start(now_ms_);
      }
      loading->menu().close(ui_);
    }
    if (origin.online_round) {
      pvr::controls::drop_pending_input(app_input_);
      // The menu leaves the loading screen before that is destroyed below. From here a filled
      // lobby_menu_ marks the round as online for leave_match.
      lobby_menu_.emplace(loading->take_menu());
    } else if (origin.recording) {
      if (const auto* entry = replays_.page.entry(*origin.recording)) {
        spdlog::info("playing {}", file_name_of(entry->path));
        replays_.page.remember(entry->path);
      }
      loading->menu().close(ui_);
    } else {
      if (origin.next_round && offline_match_) {
        // The first round's recording is renamed only once the next round has loaded, so a failed
        // load leaves it be. A failed rename is logged and the match starts all the same.
        if (auto first = offline_match_->take_first_recording()) {
          if (auto renamed = match_engine::rename_recording(filesystem::utf8_of_path(game_folder_), *first);
              !renamed) {
            spdlog::warn("the first round's recording keeps its name: {}", renamed.error());
          }
        }
      }
      pvr::controls::drop_pending_input(app_input_);
      loading->menu().close(ui_);
      spdlog::info("the match starts");
    }
    // This destroys the loading screen, so loading and loader dangle from here on and the branch
    // must return.
    screen_.emplace<MatchScreen>(std::move(*shown));
    return;
  }
  match_entrance_.reset();
  // Moved into a local first, because emplace destroys the loading screen the menu comes from. The
  // menu has to be back before online_round_failed, which looks for it in screen_.
  MenuScreen menu = loading->back_to_menu(ui_);
  screen_.emplace<MenuScreen>(std::move(menu));
  const std::string& error = shown.error();
  if (origin.online_round) {
    online_round_failed(error);
  } else if (origin.recording) {
    if (const auto* entry = replays_.page.entry(*origin.recording)) {
      spdlog::warn("{} doesn't play: {}", file_name_of(entry->path), error);
      ToastText toast = recording_failure_toast(*entry, error);
      replays_.page.set_failed(entry->path);
      // Kept together with the page's failed path: when the same row is played again and both
      // still match, play_replay shows this toast without loading.
      failed_recording_ = std::pair{*origin.recording, toast};
      toast_.show(ui_, toast);
    }
  } else {
    spdlog::warn("the match doesn't start: {}", error);
    toast_.show(ui_, {"This match doesn't start", "", toast_reason(error)});
  }
}

void RunningApp::keep_match_look() {
  const auto* match = std::get_if<MatchScreen>(&screen_);
  if (match == nullptr) return;
  const auto look = match->match().look();
  if (!look || *look == match_look_of(settings_)) return;
  spdlog::info("the match's keys left detail {}, see-through tags {}, replay info {}, energy bars {}", look->detail,
               on_off(look->see_through_tags), on_off(look->precise_clocks), look->energy_bars != 0 ? "in" : "out");
  set_match_look(settings_, *look);
  settings_save_due_ = true;
}

void RunningApp::leave_match() {
  keep_match_look();
  auto* match = std::get_if<MatchScreen>(&screen_);
  if (match == nullptr) return;
  // The match must still be in screen_ for its picture, and menu_enters asks quit_.running(), so
  // this comes before match_left and the replacement below.
  menu_entrance_ = menu_enters(*match);
  // The keys still held from the match reach no page until released, and
  // a question the match put for the window goes with it.
  page_keys_.keep_held(app_input_.scancodes);
  quit_.match_left();
  // end_online_round saves the recording itself, so the branch comes before the save below.
  if (lobby_menu_) return end_online_round();
  auto saved = save_round_recording();
  std::optional<RoundSummary> summary;
  const bool live = match->match().has_live_input();
  if (live) {
    if (match->match().end().ended && match->match().end().how == 2) {
      toast_.show(ui_, {"This match stopped", "", "Something happened in it that PELLIVAR doesn't play yet."});
    }
    summary = count_offline_round(saved);
  } else {
    spdlog::info("the recording ends");
  }
  MenuStart start;
  start.tab = live ? MenuTab::game : MenuTab::replays;
  start.match_setup = live;
  start.choices = menu_choices_;
  // Between rounds Match setup shows the map the next round is set up with.
  if (summary && !summary->match_over && offline_match_) start.choices.map = offline_match_->choices.map;
  start.summary = std::move(summary);
  auto menu = MenuScreen::create(ui_, base_folder_, std::move(start));
  if (!menu) return quit_.fail(fmt::format("the menu doesn't show again: {}", menu.error()));
  screen_.emplace<MenuScreen>(std::move(*menu));
  remake_menu_backdrop();
  spdlog::info("the menu shows again on the {} tab", live ? "game" : "replays");
}

std::optional<match_engine::SavedRecording> RunningApp::save_round_recording() {
  auto* match = std::get_if<MatchScreen>(&screen_);
  if (match == nullptr) return std::nullopt;
  save_unsaved_recordings(false);
  auto saved = match->match().save_recording();
  if (!saved) {
    spdlog::warn("the match's recording isn't saved: {}", saved.error());
    toast_.show(ui_, {"The recording isn't saved", "", toast_reason(saved.error())});
    if (auto kept = match->match().take_unsaved_recording()) unsaved_recordings_.push_back(std::move(*kept));
    return std::nullopt;
  }
  return *saved;
}

// Retries each kept recording. One that fails again stays for the next call, or with giving_up is
// dropped with a toast: of three where one saves, two remain without giving_up and none with it.
void RunningApp::save_unsaved_recordings(bool giving_up) {
  std::vector<pvr::game::UnsavedRecording> still;
  for (auto& unsaved : unsaved_recordings_) {
    auto saved = pvr::game::save_unsaved_recording(unsaved);
    if (saved) {
      toast_.show(ui_, {"A recording is saved after all", saved->file_name,
                        "An earlier round's recording is in User\\Games now."});
    } else if (giving_up) {
      spdlog::warn("a round's recording is given up: {}", saved.error());
      toast_.show(ui_, {"A recording is given up", "", toast_reason(saved.error())});
    } else {
      still.push_back(std::move(unsaved));
    }
  }
  unsaved_recordings_ = std::move(still);
}

// Gives no summary when there is no offline match or the match has no round to count, and drops
// the offline match so that the next start is a fresh one. With a summary it is kept between
// rounds and dropped once the match is over.
std::optional<RoundSummary> RunningApp::count_offline_round(
    const std::optional<match_engine::SavedRecording>& saved) {
  auto* match = std::get_if<MatchScreen>(&screen_);
  if (match == nullptr) return std::nullopt;
  auto counted = match->match().count_round(random_value());
  std::optional<RoundSummary> summary;
  if (offline_match_ && counted) summary = apply_round_count(*offline_match_, *counted, saved);
  if (summary) {
    if (summary->match_over) {
      if (offline_match_->next_round) save_team_statistics(*offline_match_->next_round, offline_match_->tallies);
      offline_match_.reset();
    }
  } else {
    offline_match_.reset();
  }
  return summary;
}

// Hands a failure back as text instead of showing it: end_online_round holds it until the lobby
// page is open again, while save_team_statistics shows it at once.
std::expected<void, std::string> RunningApp::count_team_statistics(
    const pvr::game::FinishedRound& last, std::span<const pvr::assets::TeamTally, 6> tallies) {
  auto file = team_file_to_write();
  if (!file) return std::unexpected(file.error());
  auto counted = (*file)->count_match(round_setup_of(last), tallies);
  // A file that didn't take the count is read afresh next time.
  if (!counted) drop_team_file();
  return counted;
}

void RunningApp::save_team_statistics(const pvr::game::FinishedRound& last,
                                      std::span<const pvr::assets::TeamTally, 6> tallies) {
  if (auto counted = count_team_statistics(last, tallies); !counted) {
    toast_.show(ui_, statistics_failure(counted.error()));
  }
}

// Saves, counts and tells the lobby while the match screen exists, then puts the kept menu back.
// The recording is saved first because end_online_match_round is given it along with the count.
void RunningApp::end_online_round() {
  const auto saved = save_round_recording();
  if (!lobby_menu_) return;
  std::optional<ToastText> told;
  std::optional<ToastText> statistics;
  if (auto* match = std::get_if<MatchScreen>(&screen_)) {
    const bool unplayed = match->match().end().ended && match->match().end().how == 2;
    if (auto counted = match->match().count_online_round(random_value())) {
      // The match keeps what the round hands the next one before the lobby
      // hears of it.
      statistics = end_online_match_round<pvr::game::FinishedRound>(
          online_match_, first_recording_of(saved), static_cast<std::uint8_t>(counted->outcome),
          counted->next_round,
          [this](const pvr::game::FinishedRound& last, std::span<const pvr::assets::TeamTally, 6> tallies) {
            return count_team_statistics(last, tallies);
          });
      LobbyGame& game = online_games().active();
      if (match->match().quit_here()) {
        told = game.round_quit(ui_);
      } else {
        told = unplayed ? game.round_failed("Something happened in it that PELLIVAR doesn't play yet.", ui_)
                        : game.round_over(*counted, ui_);
      }
    }
  }
  MenuScreen menu = std::move(*lobby_menu_);
  lobby_menu_.reset();
  screen_.emplace<MenuScreen>(std::move(menu));
  auto& shown = std::get<MenuScreen>(screen_);
  if (auto opened = shown.open_current_page(ui_); !opened) {
    return quit_.fail(fmt::format("the menu doesn't show again: {}", opened.error()));
  }
  // A text from the game takes the menu off the lobby page. It goes before a statistics failure,
  // so at most one toast is shown here.
  if (told) {
    toast_.show(ui_, *told);
    shown.go_back_from_lobby(ui_);
  } else if (statistics) {
    toast_.show(ui_, *statistics);
  }
}

// Expects the menu in screen_ already, since it may have to leave the lobby page. Without a text
// from the game the page stays and only the log tells of the failure here.
void RunningApp::online_round_failed(const std::string& text) {
  spdlog::warn("the round doesn't start: {}", text);
  auto told = online_games().active().round_failed(toast_reason(text), ui_);
  if (!told) return;
  toast_.show(ui_, *told);
  if (auto* menu = std::get_if<MenuScreen>(&screen_)) menu->go_back_from_lobby(ui_);
}

void RunningApp::start_online_round() {
  if (!std::holds_alternative<MenuScreen>(screen_)) return;
  const auto* round = online_games().active().round();
  if (round == nullptr) return;
  const auto size = gpu_window_.pixel_size();
  if (!size) return online_round_failed(size.error());
  auto made = make_online_round(*round);
  if (!made) return online_round_failed(made.error());
  spdlog::info("a round of the online match starts");
  // The choices are read before the menu is moved out of screen_ below; the failures above return
  // with the menu still in place.
  save_menu_state();
  loading_origin_ = LoadingOrigin{std::nullopt, false, true};
  pvr::game::MatchLoading loading(std::move(*made), size->width, kRevealMs);
  MenuScreen menu = std::move(std::get<MenuScreen>(screen_));
  enter_loading(std::move(menu), std::move(loading), {size->width, size->height});
}

std::expected<pvr::game::Match, std::string> RunningApp::make_online_round(const wormnet::OnlineRound& round) {
  const auto& builtins = builtin_schemes();
  if (!builtins) return std::unexpected(startup::builtin_schemes_error_text(builtins.error()));
  // A later round goes on from the round before it; the second one also
  // gives the first round's recording its round-one name.
  match_engine::LobbyRound description = round.description;
  description.finished = begin_online_match_round<pvr::game::FinishedRound>(
      online_match_, round.next_round != 0, [this](const FirstRecording& first) {
        return match_engine::rename_recording(filesystem::utf8_of_path(game_folder_), saved_recording_of(first));
      });
  return pvr::game::Match::online_round(description, game_folder_, *builtins, settings_.bindings);
}

void RunningApp::start_match_refused(const std::string& text) {
  spdlog::warn("the match doesn't start: {}", text);
  toast_.show(ui_, {"This match doesn't start", "", toast_reason(text)});
}

// Each refusal returns before a random number is drawn or offline_match_ is touched, so standings
// from earlier rounds survive a refused start.
void RunningApp::start_match() {
  const auto* menu = std::get_if<MenuScreen>(&screen_);
  if (menu == nullptr) return;
  if (!is_game_folder()) return start_match_refused("choose Vizid Ezezaridev's folder in Settings to play.");
  const auto& builtins = builtin_schemes();
  if (!builtins) return start_match_refused(startup::builtin_schemes_error_text(builtins.error()));
  const auto places = menu->match_setup().roster.places();
  if (places.size() < 2) return start_match_refused("a match needs two teams or more: add them under Teams.");
  // Goes on only if Match setup has standings and a kept match has a next round set up; otherwise
  // offline_match_ is replaced with a new match and its earlier rounds are gone.
  const bool goes_on = menu->match_setup().standings && offline_match_ && offline_match_->next_round_setup();
  if (!goes_on) {
    const auto map_bits = static_cast<std::int32_t>(random_value());
    const auto seed = static_cast<std::int32_t>(random_value());
    const auto& kept = menu->choices();
    pvr::game::MapChoice map = kept.map ? *kept.map : pvr::game::random_map_choice(map_bits);
    offline_match_.emplace();
    offline_match_->choices = setup_choices_of(menu->schemes().scheme, places, std::move(map), seed);
  }
  std::optional<pvr::game::FinishedRound> finished;
  if (goes_on) finished = offline_match_->next_round;
  const auto round = static_cast<std::int32_t>(offline_match_->rounds);
  // The function owns copies of all it uses, so later changes to the settings, schemes or
  // offline_match_ don't reach a running load.
  auto make = [choices = offline_match_->choices, finished = std::move(finished), round, folder = game_folder_,
               schemes = *builtins,
               bindings = settings_.bindings](const pvr::game::MatchLoadSteps& steps) {
    // A first round passes null and 0 whatever rounds holds; going on with rounds at 2 passes the
    // finished round and 2. The pointer leads into the function's own copy, so it is good only as
    // long as that lives.
    return pvr::game::Match::offline(choices, finished ? &*finished : nullptr, finished ? round : 0, folder, schemes,
                                     bindings, steps);
  };
  begin_loading(std::move(make), LoadingOrigin{std::nullopt, goes_on, false});
}

// Replays and offline matches come in here. Without a menu or a window size it returns before
// changing anything, and make is dropped unused.
void RunningApp::begin_loading(pvr::game::MatchLoading::MakeMatch make, LoadingOrigin origin) {
  if (!std::holds_alternative<MenuScreen>(screen_)) return;
  const auto size = gpu_window_.pixel_size();
  if (!size) return;
  save_menu_state();
  loading_origin_ = origin;
  pvr::game::MatchLoading loading(std::move(make), size->width, kRevealMs);
  MenuScreen menu = std::move(std::get<MenuScreen>(screen_));
  enter_loading(std::move(menu), std::move(loading), {size->width, size->height});
}

}  // namespace pvr::app
