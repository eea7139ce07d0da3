/// @file app.h main's hold on the running application: its window, its GPU
/// device and the screen it shows.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

#include "startup/settings/app_start.h"
#include "startup/settings/settings.h"

namespace pvr::app {

/// The one running application. Moved, never copied; destroying it tears
/// the application down.
class App {
 public:
  App(App&&) noexcept;
  App& operator=(App&&) noexcept;
  ~App();

  /// Starts the platform side (window on the chosen screen, GPU device) and
  /// the first screen; the error is the start-up failure's text.
  static std::expected<App, std::string> create(pvr::startup::AppStart start);

  bool running() const;
  /// Takes the pending events without waiting; a minimised window waits for
  /// one (at most 20 ms while something runs).
  void handle_events();
  /// The settings-changed flag, cleared by the call.
  bool take_settings_changed();
  const pvr::startup::Settings& settings() const;
  void update(std::uint64_t now_ms);
  /// Draws and presents one frame; nothing while minimised or stopped.
  std::expected<void, std::string> draw();
  /// The next frame's deadline on the nanosecond clock, when V-sync is off
  /// or the application has stopped and hidden its window.
  std::optional<std::uint64_t> next_frame_time(std::uint64_t now_ns);
  /// Why the application stopped, when an error stopped it.
  std::optional<std::string> exit_error() const;

 private:
  struct State;
  explicit App(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace pvr::app
