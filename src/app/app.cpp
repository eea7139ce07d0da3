/// @file app.cpp main's hold on the running application: each call forwards
/// to it.
#include "app/app.h"

#include "app/running_app.h"

namespace pvr::app {

// Keeps RunningApp behind a unique_ptr, so that the header needs only its forward declaration; the
// constructor, the moves and the destructor are defined here, where the type is complete. After a
// move the source holds null, so no forwarding call may be made on it.
App::App(std::unique_ptr<RunningApp> app) : app_(std::move(app)) {}
App::App(App&&) noexcept = default;
App& App::operator=(App&&) noexcept = default;
App::~App() = default;

std::expected<App, std::string> App::create(pvr::startup::AppStart start) {
  auto made = RunningApp::create(std::move(start));
  if (!made) return std::unexpected(std::move(made.error()));
  // The application is built by value and moved to the heap only on success, so a failed start
  // leaves no App.
  return App(std::make_unique<RunningApp>(std::move(*made)));
}

bool App::running() const { return app_->running(); }
void App::handle_events() { app_->handle_events(); }
bool App::take_settings_changed() { return app_->take_settings_changed(); }
void App::settings_saved(const std::expected<void, std::string>& saved) { app_->settings_saved(saved); }
const pvr::startup::Settings& App::settings() const { return app_->settings(); }
void App::update(std::uint64_t now_ms) { app_->update(now_ms); }
std::expected<void, std::string> App::draw() { return app_->draw(); }
std::optional<std::uint64_t> App::next_frame_time(std::uint64_t now_ns) { return app_->next_frame_time(now_ns); }
std::optional<std::string> App::exit_error() const { return app_->exit_error(); }

}  // namespace pvr::app
