/// @file basics.h The platform's small services: SDL's error text, clocks and
/// a precise sleep, the date and time, the program's folders, file times,
/// SDL's log, the error box, subsystem guards, random bits, version texts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace pvr::sdl {

/// SDL's current error message. Every wrapper that fails returns this text,
/// read at the moment of the failure.
std::string error_text();

/// Sets the application's name and version (no identifier).
std::expected<void, std::string> set_app_metadata(const std::string& name, const std::string& version);

/// Milliseconds and nanoseconds since SDL started.
std::uint64_t ticks_ms();
std::uint64_t ticks_ns();
/// Sleeps until the nanosecond clock reaches the deadline; returns at once
/// when it has passed.
void sleep_until(std::uint64_t deadline_ns);

struct MonthDay {
  std::int32_t month = 0;  ///< 1..12
  std::int32_t day = 0;    ///< 1..31
  friend bool operator==(const MonthDay&, const MonthDay&) = default;
};
/// Today's month and day in local time; empty when SDL can't tell.
std::optional<MonthDay> today();
/// Whole seconds since 1970-01-01 UTC; empty when SDL can't tell.
std::optional<std::int64_t> unix_seconds();
/// Nanoseconds since 1970 as whole seconds, truncated toward zero.
constexpr std::int64_t seconds_from_ns(std::int64_t ns) { return ns / 1'000'000'000; }

/// The program's own folder, and the per-user folder of an organisation and
/// application (SDL makes it when missing).
std::expected<std::filesystem::path, std::string> base_folder();
std::expected<std::filesystem::path, std::string> pref_folder(const std::string& organisation,
                                                              const std::string& application);
/// A folder text as SDL gives it (ending in a separator) as a path without
/// the trailing separators; a root keeps its own.
std::filesystem::path folder_path(std::string_view utf8_text);

/// A file's time of last change as a Windows file time (100 ns since 1601);
/// empty for folders, other kinds and failures.
std::optional<std::uint64_t> file_modified_time(const std::filesystem::path& path);

/// Sends every SDL log message, at every priority, to the program's logger.
void route_sdl_log();
/// SDL's log callback: writes "SDL: {message}" at the level of the priority.
void on_sdl_log(void* user_data, int category, int priority, const char* message);

/// The longest line of a message box's text, in characters: a box on a
/// 1024-pixel screen shows it whole.
inline constexpr std::size_t kBoxLineLength = 64;
/// A text in lines of at most `width` characters (of UTF-8), broken at its
/// spaces, which go at the breaks, a longer word at `width`; the text's own
/// line breaks stay. A width of 0 counts as 1.
std::string box_lines(std::string_view text, std::size_t width);

/// Shows a modal error box with no parent window, its text in lines of
/// kBoxLineLength; true when it was shown. The box doesn't outlive the
/// program, whether SDL shows it itself or through zenity, and ends (the
/// call returning false) when its display goes away.
/// Called from the main thread.
bool show_error_box(const std::string& title, const std::string& text);
/// Shows a modal warning box as show_error_box does.
bool show_warning_box(const std::string& title, const std::string& text);

/// 32 random bits from SDL's generator.
std::uint32_t random_bits();

/// "major.minor.micro" of a version number as SDL packs it.
std::string version_text(int version);
/// The version of the SDL library in use.
std::string sdl_version_text();
/// The current video and audio drivers; empty when SDL names none.
std::string video_driver();
std::string audio_driver();

/// Starts SDL's video subsystem for the guard's life. started() is false
/// when the start failed; error_text() then says why.
class VideoSubsystem {
 public:
  VideoSubsystem();
  ~VideoSubsystem();
  VideoSubsystem(VideoSubsystem&& other) noexcept : started_(std::exchange(other.started_, false)) {}
  VideoSubsystem& operator=(VideoSubsystem&& other) noexcept;
  VideoSubsystem(const VideoSubsystem&) = delete;
  VideoSubsystem& operator=(const VideoSubsystem&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

/// Starts SDL's audio subsystem for the guard's life, as VideoSubsystem.
class AudioSubsystem {
 public:
  AudioSubsystem();
  ~AudioSubsystem();
  AudioSubsystem(AudioSubsystem&& other) noexcept : started_(std::exchange(other.started_, false)) {}
  AudioSubsystem& operator=(AudioSubsystem&& other) noexcept;
  AudioSubsystem(const AudioSubsystem&) = delete;
  AudioSubsystem& operator=(const AudioSubsystem&) = delete;
  bool started() const { return started_; }

 private:
  bool started_ = false;
};

}  // namespace pvr::sdl
