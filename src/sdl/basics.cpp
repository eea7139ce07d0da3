/// @file basics.cpp The platform's small services over SDL.
#include "sdl/basics.h"

#include <SDL3/SDL.h>
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <utility>

#include "filesystem/text.h"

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

bool show_error_box(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title.c_str(), text.c_str(), nullptr);
}

bool show_warning_box(const std::string& title, const std::string& text) {
  return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_WARNING, title.c_str(), text.c_str(), nullptr);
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

VideoSubsystem::VideoSubsystem() : started_(SDL_InitSubSystem(SDL_INIT_VIDEO)) {}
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
