/// @file menu_sound.h The menu's sound: five kinds of short UI sound, one
/// looping piece of music and one sample at a time (the team editor's
/// previews), played through a mixer of its own behind a mutex.
///
/// Every operation holds the mutex for its whole run and takes no other
/// lock; the main thread runs all of them but mix, which the audio thread
/// runs. The object stays where it was made.
#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <span>

#include "audio/mixer.h"
#include "audio/players.h"
#include "sound/frontend_bank.h"

namespace pvr::sound {

/// The UI sound kinds, as the pages name them in their "sound" attribute
/// ("click", "refused", "yes", "no"); the soft click is the menu code's own.
enum class UiSound : std::uint8_t { soft_click = 0, click = 1, refused = 2, yes = 3, no = 4 };

/// The front-end number of the menu's music loop.
inline constexpr std::uint16_t kMenuLoopSound = 24;

class MenuSound {
 public:
  /// Reads the five UI sounds and the music loop through the reader (a
  /// missing file is no error: that sound isn't played); plays nothing.
  MenuSound(const pvr::audio::FileReader& reader, std::int32_t rate);
  MenuSound(const MenuSound&) = delete;
  MenuSound& operator=(const MenuSound&) = delete;

  /// How many of the five UI sounds were read, and whether the loop was.
  std::uint64_t ui_sounds_read() const { return ui_sounds_read_; }
  bool music_loaded() const { return music_loaded_; }

  /// A kind of 5 or more throws std::out_of_range.
  void play_ui_sound(std::uint8_t kind);
  void start_music();
  void stop_music();
  /// The loop goes silent or back to its volume; it keeps playing.
  void set_music_audible(bool audible);
  /// Percent, clamped to 0..100; applies to the running loop at once.
  void set_music_volume(std::int32_t percent);
  std::int32_t music_volume() const;
  /// Percent, clamped to 0..100, for UI sounds and samples started later.
  void set_volume(std::int32_t percent);
  std::int32_t volume() const;

  /// Plays the bytes of a whole WAV file as the one sample, cutting off the
  /// one before; false when they don't parse or nothing started.
  bool play_sample(pvr::utils::ByteView bytes);
  bool sample_playing() const;
  void stop_sample();

  /// The audio thread: overwrites the span with the menu's mix.
  void mix(std::span<std::int16_t> out);

 private:
  mutable std::mutex mutex_;
  FrontendBank bank_;
  std::uint64_t ui_sounds_read_ = 0;
  pvr::audio::Mixer mixer_;
  pvr::audio::UiSoundPlayer ui_player_;
  std::optional<pvr::audio::LoopPlayer> music_;
  bool music_loaded_ = false;
  std::uint32_t sample_handle_ = 0;
  std::int32_t volume_ = 100;
  std::int32_t music_volume_ = 100;
};

}  // namespace pvr::sound
