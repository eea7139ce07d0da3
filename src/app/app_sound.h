/// @file app_sound.h The application's one audio output and what it plays:
/// the menu's sound, always there, and the current match's sound, mixed on
/// the audio thread; the player's sound settings and the rules of audibility.
///
/// While the window isn't focused and sound in the background is off, the
/// menu music (and a match) go silent without stopping; the menu's clicks
/// and samples don't, and an open folder dialog keeps the music audible.
/// Every operation runs on the main thread; the audio thread runs only the
/// source function installed on the output.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "sdl/audio.h"
#include "sound/match_sound.h"
#include "sound/menu_sound.h"
#include "utils/bytes.h"

namespace pvr::app {

class AppSound {
 public:
  static constexpr std::int32_t kRate = 44100;

  /// Loads the menu's sounds from a game folder (none when the path is
  /// empty) and opens the audio output; without one ("no sound: ..." is
  /// logged) everything works the same, silently.
  explicit AppSound(const std::filesystem::path& game_folder);
  AppSound(AppSound&& other) noexcept;
  AppSound& operator=(AppSound&& other) noexcept;
  AppSound(const AppSound&) = delete;
  AppSound& operator=(const AppSound&) = delete;
  /// Closes the output before either sound goes.
  ~AppSound();

  /// Makes a match's sound (or none) the one mixed after the menu's, with
  /// the match volumes and audibility given to it; the same sound again, or
  /// none when there is none, changes nothing and leaves the argument as it
  /// was. The old sound's last reference from the audio thread is dropped
  /// here, on the calling thread.
  void set_match_sound(std::shared_ptr<pvr::sound::MatchSound>&& sound);
  const std::shared_ptr<pvr::sound::MatchSound>& match_sound() const { return match_; }

  /// Reloads the menu's sounds from another folder; nothing when the folder
  /// is the current one and every menu sound was read from it.
  void set_game_folder(const std::filesystem::path& game_folder);

  /// The kinds soft click, refused, yes and no as they are; any other value
  /// plays the click.
  void play_ui_sound(pvr::sound::UiSound sound);
  bool play_sample(pvr::utils::ByteView bytes);
  bool sample_playing() const;
  void stop_sample();
  /// Starts or stops the menu music; stopping it also ends a sample.
  void set_menu_music(bool on);

  void set_focused(bool focused);
  void set_folder_dialog_open(bool open);
  void set_sound_in_background(bool on);
  void set_menu_volume(std::int32_t percent);
  void set_menu_music_volume(std::int32_t percent);
  /// Clamped to 0..100, kept for the next match's sound and given to the
  /// current one.
  void set_match_volume(std::int32_t percent);
  void set_match_music_volume(std::int32_t percent);

  std::int32_t match_volume() const { return match_volume_; }
  std::int32_t match_music_volume() const { return match_music_volume_; }
  bool has_output() const { return output_.has_value(); }
  /// The menu's sound as it is now (a new one after a reload); safe to use
  /// from the main thread while the audio thread mixes it.
  pvr::sound::MenuSound& menu_sound() const { return *menu_; }

 private:
  bool menu_music_audible() const { return focused_ || folder_dialog_open_ || sound_in_background_; }
  /// A match is not kept audible by an open folder dialog.
  bool match_audible() const { return focused_ || sound_in_background_; }
  void install_source();

  std::unique_ptr<pvr::sound::MenuSound> menu_;
  std::shared_ptr<pvr::sound::MatchSound> match_;
  std::optional<pvr::sdl::AudioOutput> output_;
  std::filesystem::path game_folder_;
  std::int32_t match_volume_ = 100;
  std::int32_t match_music_volume_ = 75;
  bool menu_music_ = false;
  bool focused_ = true;
  bool folder_dialog_open_ = false;
  bool sound_in_background_ = false;
};

}  // namespace pvr::app
