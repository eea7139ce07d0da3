/// @file app.h main's hold on the running application, which it drives one
/// turn at a time.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "startup/settings/app_start.h"
#include "startup/settings/settings.h"

namespace pvr::app {

class RunningApp;

/// The one running application, on the heap. Moved, never copied;
/// destroying it tears the application down.
class App {
 public:
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  /// Starts everything (RunningApp::create); the error is the start-up
  /// failure's text, unchanged.
  static std::expected<App, std::string> create(pvr::startup::AppStart start);

  /// The run flag, or an online game still holding or closing a lobby.
  bool running() const;
  /// Takes the pending events; a minimised window waits for one.
  void handle_events();
  /// The save-due flag, cleared by the call.
  bool take_settings_changed();
  const pvr::startup::Settings& settings() const;
  /// How the last save of the settings went: a failure is told on screen
  /// once, until a save succeeds again.
  void settings_saved(const std::expected<void, std::string>& saved);
  void update(std::uint64_t now_ms);
  /// Draws and presents one frame; nothing while minimised or stopped.
  std::expected<void, std::string> draw();
  /// The next frame's deadline on the nanosecond clock, when V-sync is off
  /// or the application has stopped.
  std::optional<std::uint64_t> next_frame_time(std::uint64_t now_ns);
  /// Why the application stopped, when an error stopped it.
  std::optional<std::string> exit_error() const;

  /// The application itself, for tests and the benchmarks.
  RunningApp& running_app() { return *app_; }

 private:
  explicit App(std::unique_ptr<RunningApp> app);
  std::unique_ptr<RunningApp> app_;
};

}  // namespace pvr::app
