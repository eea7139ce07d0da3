/// @file basics.cpp The platform's small services over SDL.
#include "sdl/basics.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <pthread.h>
#include <spdlog/spdlog.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <utility>

#include "filesystem/text.h"
#include "sdl/child_processes.h"

namespace pvr::sdl {

namespace {

bool is_separator(char c) { return c == '/' || c == '\\'; }

// How many leading characters of a folder text are its root, whose
// separator must stay: "/" or a drive root such as "C:\".
std::size_t root_length(std::string_view text) {
  if (!text.empty() && is_separator(text[0])) return 1;
  if (text.size() >= 3 && text[1] == ':' && is_separator(text[2])) return 3;
  return 0;
}

spdlog::level::level_enum level_of_priority(int priority) {
  switch (priority) {
    case SDL_LOG_PRIORITY_TRACE: return spdlog::level::trace;
    case SDL_LOG_PRIORITY_VERBOSE:
    case SDL_LOG_PRIORITY_DEBUG: return spdlog::level::debug;
    case SDL_LOG_PRIORITY_WARN: return spdlog::level::warn;
    case SDL_LOG_PRIORITY_ERROR: return spdlog::level::err;
    case SDL_LOG_PRIORITY_CRITICAL: return spdlog::level::critical;
    default: return spdlog::level::info;
  }
}

void SDLCALL sdl_log_output(void* user_data, int category, SDL_LogPriority priority, const char* message) {
  on_sdl_log(user_data, category, static_cast<int>(priority), message);
}

// On X11, SDL shows a message box from a forked child and waits for it. The
// child is a copy of the one thread that shows the box, in a program that
// has others (the log's flusher among them). SDL ends the child without the
// destructors and exit handlers it copied, but Xlib ends a child that loses
// its display through exit(): the copied log would then wait for ever for a
// flusher the child doesn't have, and the program for the child. So a child
// forked while this thread shows a box leaves at once with its exit code,
// however it ends, and dies with the program. The child keeps the state of
// the thread that forked it, this flag included.
thread_local bool showing_box = false;
thread_local pid_t box_parent = 0;

void leave_at_once(int status, void*) { _exit(status); }

void on_fork_child() {
  if (!showing_box) return;
  // Registered last, it runs first of all that exit() would run.
  on_exit(leave_at_once, nullptr);
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  // The program may have ended before the child asked for the signal.
  if (getppid() != box_parent) _exit(EXIT_FAILURE);
}

std::size_t utf8_length(std::string_view text) {
  std::size_t length = 0;
  for (const char c : text) length += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return length;
}

// The end of the first `count` characters of a UTF-8 text (all of it when
// shorter).
std::size_t utf8_prefix(std::string_view text, std::size_t count) {
  std::size_t end = 0;
  for (; end < text.size(); ++end) {
    if ((static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) continue;
    if (count == 0) break;
    --count;
  }
  return end;
}

// Appends one line of a text (no line breaks in it) in lines of at most
// `width` characters.
void wrap_line(std::string_view line, std::size_t width, std::string& out) {
  std::size_t used = 0;  // characters on the output's last line
  std::size_t start = 0;
  while (start <= line.size()) {
    const std::size_t space = std::min(line.find(' ', start), line.size());
    std::string_view word = line.substr(start, space - start);
    start = space + 1;
    if (word.empty()) continue;
    std::size_t length = utf8_length(word);
    if (used > 0 && used + 1 + length <= width) {
      out += ' ';
      used += 1;
    } else if (used > 0) {
      out += '\n';
      used = 0;
    }
    while (length > width) {
      const std::size_t end = utf8_prefix(word, width);
      out.append(word.substr(0, end));
      out += '\n';
      word.remove_prefix(end);
      length -= width;
    }
    out.append(word);
    used += length;
  }
}

bool show_box(SDL_MessageBoxFlags kind, const std::string& title, const std::string& text) {
  static std::once_flag fork_handler;
  std::call_once(fork_handler, [] { pthread_atfork(nullptr, nullptr, on_fork_child); });
  box_parent = getpid();
  showing_box = true;
  const std::string lines = box_lines(text, kBoxLineLength);
  // The box's process (zenity's, or the X11 box's forked copy) goes with the
  // program, whichever signal ends it while the box shows.
  const ChildrenEndWithProgram box_goes_too;
  const bool shown = SDL_ShowSimpleMessageBox(kind, title.c_str(), lines.c_str(), nullptr);
  showing_box = false;
  return shown;
}

}  // namespace

std::string error_text() { return SDL_GetError(); }

std::expected<void, std::string> set_app_metadata(const std::string& name, const std::string& version) {
  if (!SDL_SetAppMetadata(name.c_str(), version.c_str(), nullptr)) return std::unexpected(error_text());
  return {};
}

std::uint64_t ticks_ms() { return SDL_GetTicks(); }
std::uint64_t ticks_ns() { return SDL_GetTicksNS(); }

void sleep_until(std::uint64_t deadline_ns) {
  const std::uint64_t now = SDL_GetTicksNS();
  if (now < deadline_ns) SDL_DelayPrecise(deadline_ns - now);
}

std::optional<MonthDay> today() {
  SDL_Time now = 0;
  if (!SDL_GetCurrentTime(&now)) return std::nullopt;
  SDL_DateTime date{};
  if (!SDL_TimeToDateTime(now, &date, true)) return std::nullopt;
  return MonthDay{date.month, date.day};
}

std::optional<std::int64_t> unix_seconds() {
  SDL_Time now = 0;
  if (!SDL_GetCurrentTime(&now)) return std::nullopt;
  return seconds_from_ns(now);
}

std::filesystem::path folder_path(std::string_view text) {
  const std::size_t root = root_length(text);
  std::size_t end = text.size();
  // Drop what follows the last separator, then the separators before it.
  while (end > 0 && !is_separator(text[end - 1])) --end;
  while (end > root && is_separator(text[end - 1])) --end;
  if (end < root) end = root;
  return pvr::filesystem::path_from_utf8(text.substr(0, end));
}

std::expected<std::filesystem::path, std::string> base_folder() {
  const char* text = SDL_GetBasePath();  // SDL keeps this text
  if (text == nullptr) return std::unexpected(error_text());
  return folder_path(text);
}

std::expected<std::filesystem::path, std::string> pref_folder(const std::string& organisation,
                                                              const std::string& application) {
  char* text = SDL_GetPrefPath(organisation.c_str(), application.c_str());
  if (text == nullptr) return std::unexpected(error_text());
  std::filesystem::path folder = folder_path(text);
  SDL_free(text);
  return folder;
}

std::optional<std::uint64_t> file_modified_time(const std::filesystem::path& path) {
  const std::string text = pvr::filesystem::utf8_of_path(path);
  SDL_PathInfo info{};
  if (!SDL_GetPathInfo(text.c_str(), &info) || info.type != SDL_PATHTYPE_FILE) return std::nullopt;
  Uint32 low = 0;
  Uint32 high = 0;
  SDL_TimeToWindows(info.modify_time, &low, &high);
  return (static_cast<std::uint64_t>(high) << 32) | low;
}

void route_sdl_log() {
  SDL_SetLogPriorities(SDL_LOG_PRIORITY_TRACE);
  SDL_SetLogOutputFunction(sdl_log_output, nullptr);
}

void on_sdl_log(void*, int, int priority, const char* message) {
  spdlog::log(level_of_priority(priority), "SDL: {}", message != nullptr ? message : "");
}

std::string box_lines(std::string_view text, std::size_t width) {
  width = std::max<std::size_t>(width, 1);
  std::string out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('\n', start), text.size());
    wrap_line(text.substr(start, end - start), width, out);
    if (end == text.size()) return out;
    out += '\n';
    start = end + 1;
  }
}

bool show_error_box(const std::string& title, const std::string& text) {
  return show_box(SDL_MESSAGEBOX_ERROR, title, text);
}

bool show_warning_box(const std::string& title, const std::string& text) {
  return show_box(SDL_MESSAGEBOX_WARNING, title, text);
}

std::uint32_t random_bits() { return SDL_rand_bits(); }

std::string version_text(int version) {
  const int major = version / 1'000'000;
  const int minor = version / 1'000 - major * 1'000;
  const int micro = version % 1'000;
  return fmt::format("{}.{}.{}", major, minor, micro);
}

std::string sdl_version_text() { return version_text(SDL_GetVersion()); }

std::string video_driver() {
  const char* name = SDL_GetCurrentVideoDriver();
  return name != nullptr ? name : "";
}

std::string audio_driver() {
  const char* name = SDL_GetCurrentAudioDriver();
  return name != nullptr ? name : "";
}

namespace {

// A window's close request comes as its own event, never also as a quit:
// the program answers it (a match asks first), while a quit is a signal's
// or the system's and ends the program at once.
bool start_video() {
  SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
  return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace

VideoSubsystem::VideoSubsystem() : started_(start_video()) {}
VideoSubsystem::~VideoSubsystem() {
  if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
}
VideoSubsystem& VideoSubsystem::operator=(VideoSubsystem&& other) noexcept {
  if (this != &other) {
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

AudioSubsystem::AudioSubsystem() : started_(SDL_InitSubSystem(SDL_INIT_AUDIO)) {}
AudioSubsystem::~AudioSubsystem() {
  if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}
AudioSubsystem& AudioSubsystem::operator=(AudioSubsystem&& other) noexcept {
  if (this != &other) {
    if (started_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    started_ = std::exchange(other.started_, false);
  }
  return *this;
}

}  // namespace pvr::sdl
