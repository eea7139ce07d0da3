/// @file main_loop.h The main loop, over any application with main's view of
/// it, so that it runs the same against the real application and a fake.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

namespace pvr::startup {

/// The clocks and the sleep the loop paces itself with.
struct LoopClocks {
  std::function<std::uint64_t()> ticks_ms;
  std::function<std::uint64_t()> ticks_ns;
  std::function<void(std::uint64_t)> sleep_until;
};

/// What the loop does beside the application: saving the settings (only
/// when there is a settings path) and reporting a fatal error (gives 1).
struct LoopServices {
  std::function<void()> save_settings;
  std::function<int(const std::string&)> report_fatal;
  std::function<void()> log_stopped;
};

/// Runs turns while the application runs: events, a settings save when they
/// changed, update, draw (a failure ends the program at once, saving
/// nothing), and a sleep to the next frame's deadline when there is one.
/// At the end: saves the settings, then reports the application's exit error
/// or logs "stopped". Gives the exit code.
template <typename App>
int run_main_loop(App& app, const LoopClocks& clocks, const LoopServices& services) {
  while (app.running()) {
    app.handle_events();
    if (app.take_settings_changed()) services.save_settings();
    app.update(clocks.ticks_ms());
    if (auto drawn = app.draw(); !drawn) return services.report_fatal(drawn.error());
    if (auto deadline = app.next_frame_time(clocks.ticks_ns())) clocks.sleep_until(*deadline);
  }
  services.save_settings();
  if (auto error = app.exit_error()) return services.report_fatal(*error);
  services.log_stopped();
  return 0;
}

}  // namespace pvr::startup
