/// @file running_app_replay_seam.cpp Playing a listed recording of the
/// Replays page: a recording that failed shows its toast again instead of
/// loading twice.
#include <spdlog/spdlog.h>

#include "app/running_app.h"
#include "startup/settings/folder_checks.h"

namespace pvr::app {

void RunningApp::play_replay(std::size_t index) {
  const auto* entry = replays_.page.entry(index);
  if (entry == nullptr) return;
  if (failed_recording_ && failed_recording_->first == index && replays_.page.failed() == entry->path) {
    toast_.show(ui_, failed_recording_->second);
    return;
  }
  const auto& builtins = builtin_schemes();
  if (!builtins) {
    const std::string text = startup::builtin_schemes_error_text(builtins.error());
    spdlog::warn("the replay doesn't play: {}", text);
    toast_.show(ui_, recording_failure_toast(*entry, text));
    return;
  }
  auto make = [path = entry->path, folder = game_folder_, schemes = *builtins,
               bindings = settings_.bindings](const pvr::game::MatchLoadSteps& steps) {
    return pvr::game::Match::from_recording(path, folder, schemes, bindings, steps);
  };
  begin_loading(std::move(make), LoadingOrigin{index, false, false});
}

}  // namespace pvr::app
