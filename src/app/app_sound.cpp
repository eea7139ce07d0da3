/// @file app_sound.cpp The application's sound output.
#include "app/app_sound.h"

#include <spdlog/spdlog.h>

#include <algorithm>
#include <system_error>
#include <utility>

#include "filesystem/game_folder.h"
#include "filesystem/text.h"
#include "sdl/basics.h"

namespace pvr::app {

namespace {

using pvr::sound::MenuSound;

// What the audio thread runs: the menu's mix over the whole span, then the
// match's added to it. It holds a plain pointer to the menu sound, which
// outlives every source pointing at it, and a reference of its own to the
// match sound, dropped only on the main thread when the source is replaced.
pvr::sdl::AudioSource source_of(MenuSound& menu, const std::shared_ptr<pvr::sound::MatchSound>& match) {
  return [menu = &menu, match](std::span<std::int16_t> out) {
    menu->mix(out);
    if (match) match->mix_into(out);
  };
}

// Reads the game folder's files; nothing at all without a folder.
pvr::audio::FileReader files_of(const std::filesystem::path& path) {
  if (path.empty()) return [](std::string_view) { return std::optional<pvr::utils::Bytes>(); };
  return [folder = pvr::filesystem::GameFolder(path)](std::string_view game_path) {
    return folder.read_whole(game_path);
  };
}

std::unique_ptr<MenuSound> load_menu_sound(const std::filesystem::path& path) {
  auto menu = std::make_unique<MenuSound>(files_of(path), AppSound::kRate);
  const std::string where = pvr::filesystem::utf8_of_path(path);
  if (path.empty()) {
    spdlog::info("no menu sounds: no game folder");
  } else if (menu->ui_sounds_read() == 0) {
    spdlog::warn("no menu sounds: none of them in {}", where);
  } else {
    spdlog::info("menu sounds: {} of {} read from {}, {}", menu->ui_sounds_read(), 5, where,
                 menu->music_loaded() ? "with the music" : "without the music");
  }
  return menu;
}

// The same folder: equal as paths, or two names of one existing folder.
bool same_existing_folder(const std::filesystem::path& a, const std::filesystem::path& b) {
  if (a == b) return true;
  if (a.empty() || b.empty()) return false;
  std::error_code error;
  const bool same = std::filesystem::equivalent(a, b, error);
  return !error && same;
}

}  // namespace

AppSound::AppSound(const std::filesystem::path& game_folder)
    : menu_(load_menu_sound(game_folder)), game_folder_(game_folder) {
  auto output = pvr::sdl::open_audio(kRate, source_of(*menu_, match_));
  if (output) {
    output_.emplace(std::move(*output));
    spdlog::info("sound on SDL's {} driver, mixed for {} Hz", pvr::sdl::audio_driver(), kRate);
  } else {
    spdlog::warn("no sound: {}", output.error());
  }
}

AppSound::AppSound(AppSound&& other) noexcept
    : menu_(std::move(other.menu_)),
      match_(std::move(other.match_)),
      output_(std::exchange(other.output_, std::nullopt)),
      game_folder_(std::move(other.game_folder_)),
      match_volume_(other.match_volume_),
      match_music_volume_(other.match_music_volume_),
      menu_music_(other.menu_music_),
      focused_(other.focused_),
      folder_dialog_open_(other.folder_dialog_open_),
      sound_in_background_(other.sound_in_background_) {}

AppSound& AppSound::operator=(AppSound&& other) noexcept {
  if (this != &other) {
    // This output stops calling into this menu sound before either goes.
    output_.reset();
    menu_ = std::move(other.menu_);
    match_ = std::move(other.match_);
    output_ = std::exchange(other.output_, std::nullopt);
    game_folder_ = std::move(other.game_folder_);
    match_volume_ = other.match_volume_;
    match_music_volume_ = other.match_music_volume_;
    menu_music_ = other.menu_music_;
    focused_ = other.focused_;
    folder_dialog_open_ = other.folder_dialog_open_;
    sound_in_background_ = other.sound_in_background_;
  }
  return *this;
}

AppSound::~AppSound() {
  game_folder_.clear();
  output_.reset();
}

void AppSound::install_source() {
  if (output_) output_->set_source(source_of(*menu_, match_));
}

void AppSound::set_match_sound(std::shared_ptr<pvr::sound::MatchSound>&& sound) {
  if (sound == match_) return;
  match_ = std::move(sound);
  if (match_) {
    match_->set_volume(match_volume_);
    match_->set_music_volume(match_music_volume_);
    match_->set_audible(match_audible());
  }
  // The old source, and its reference to the old sound, goes after the
  // stream's lock is released, here on the main thread.
  install_source();
}

void AppSound::set_game_folder(const std::filesystem::path& game_folder) {
  const bool complete = menu_->ui_sounds_read() == pvr::audio::UiSoundPlayer::kSounds.size() && menu_->music_loaded();
  if (complete && same_existing_folder(game_folder, game_folder_)) return;
  game_folder_ = game_folder;
  auto fresh = load_menu_sound(game_folder_);
  fresh->set_volume(menu_->volume());
  fresh->set_music_volume(menu_->music_volume());
  fresh->set_music_audible(menu_music_audible());
  if (menu_music_) fresh->start_music();
  // The audio thread is moved over to the new menu sound before the old one
  // is destroyed.
  std::unique_ptr<MenuSound> old = std::exchange(menu_, std::move(fresh));
  install_source();
  old.reset();
}

void AppSound::play_ui_sound(pvr::sound::UiSound sound) {
  using pvr::sound::UiSound;
  const bool known = sound == UiSound::soft_click || sound == UiSound::refused || sound == UiSound::yes ||
                     sound == UiSound::no;
  menu_->play_ui_sound(static_cast<std::uint8_t>(known ? sound : UiSound::click));
}

bool AppSound::play_sample(pvr::utils::ByteView bytes) { return menu_->play_sample(bytes); }

bool AppSound::sample_playing() const { return menu_->sample_playing(); }

void AppSound::stop_sample() { menu_->stop_sample(); }

void AppSound::set_menu_music(bool on) {
  if (on == menu_music_) return;
  menu_music_ = on;
  if (on) {
    menu_->start_music();
  } else {
    menu_->stop_sample();
    menu_->stop_music();
  }
}

void AppSound::set_focused(bool focused) {
  focused_ = focused;
  menu_->set_music_audible(menu_music_audible());
  if (match_) match_->set_audible(match_audible());
}

void AppSound::set_folder_dialog_open(bool open) {
  folder_dialog_open_ = open;
  menu_->set_music_audible(menu_music_audible());
}

void AppSound::set_sound_in_background(bool on) {
  sound_in_background_ = on;
  menu_->set_music_audible(menu_music_audible());
  if (match_) match_->set_audible(match_audible());
}

void AppSound::set_menu_volume(std::int32_t percent) { menu_->set_volume(percent); }

void AppSound::set_menu_music_volume(std::int32_t percent) { menu_->set_music_volume(percent); }

void AppSound::set_match_volume(std::int32_t percent) {
  match_volume_ = std::clamp(percent, 0, 100);
  if (match_) match_->set_volume(match_volume_);
}

void AppSound::set_match_music_volume(std::int32_t percent) {
  match_music_volume_ = std::clamp(percent, 0, 100);
  if (match_) match_->set_music_volume(match_music_volume_);
}

}  // namespace pvr::app
