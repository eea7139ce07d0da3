/// @file match_recording.cpp The match's recordings: a live round's
/// recording saved (or kept for another try when its save fails), where a
/// played recording parted from it, and a recording played again from its
/// start.
#include <fmt/format.h>
#include <spdlog/spdlog.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "game/match.h"
#include "game/resources/match_resources.h"
#include "game/world/match_world.h"
#include "match_engine/engine/game_simulation.h"

namespace pvr::game {

// Gives an empty optional when there is no record left to save, which is also what a second call
// finds after a successful one. An error means the save itself failed.
std::expected<std::optional<match_engine::SavedRecording>, std::string> Match::save_recording() {
  Playing& p = *playing_;
  if (!p.round_record) return std::optional<match_engine::SavedRecording>{};
  // The round's end is put into the recording once. A second try after a failed save finds the
  // flag set and doesn't add it again.
  if (!p.round_end_recorded) {
    p.engine.record_round_end();
    p.round_end_recorded = true;
  }
  // The record and the messages stay until the save succeeds, so that a
  // save that failed (a full disk, a folder that can't be written) can be
  // tried again.
  auto saved = match_engine::save_round_recording(*p.round_record, p.game, p.engine.recorded());
  if (!saved) return std::unexpected(std::move(saved.error()));
  p.round_record.reset();
  static_cast<void>(p.engine.take_recorded());
  spdlog::info("the round's recording is saved as {}", saved->file_name);
  return std::optional<match_engine::SavedRecording>(std::move(*saved));
}

// Hands out a recording only after save_recording has got as far as recording the round's end and
// the record is still there, so a save must have been tried and failed. The record and messages
// move out, leaving this match nothing more to save.
std::optional<UnsavedRecording> Match::take_unsaved_recording() {
  Playing& p = *playing_;
  if (!p.round_record || !p.round_end_recorded) return std::nullopt;
  UnsavedRecording unsaved{std::move(*p.round_record), p.engine.take_recorded(), p.game};
  // An optional that was moved from still counts as filled, so it's emptied by hand. Otherwise a
  // later call would hand out the hollow record.
  p.round_record.reset();
  return unsaved;
}

std::expected<match_engine::SavedRecording, std::string> save_unsaved_recording(const UnsavedRecording& unsaved) {
  auto saved = match_engine::save_round_recording(unsaved.record, unsaved.folder, unsaved.messages);
  if (saved) spdlog::info("the round's recording is saved as {}", saved->file_name);
  return saved;
}

std::optional<RecordingParting> Match::take_parting() {
  Playing& p = *playing_;
  if (!p.check || !p.check->parted() || p.parting_taken) return std::nullopt;
  p.parting_taken = true;
  // The step is counted from one here: a parting at step 0 is given as 1.
  return RecordingParting{p.check->parting().step + 1, p.check->describe_parting()};
}

void Match::play_again() {
  Playing& old = *playing_;
  if (old.live || !old.start_state) return;
  if (old.resources) {
    // This comes before anything is moved out of the old state, so a failure here leaves the
    // running match as it was.
    if (auto remade = old.resources->remake_text_pictures(); !remade) {
      spdlog::warn("the recording doesn't play again: {}", remade.error());
      return;
    }
  }
  if (old.sound) {
    old.sound->stop_sounds();
    old.sound->cut_effects();
  }
  // The constructor reads the start state through the old pointer, so the move of that pointer
  // into the new state has to come after this.
  auto next = std::make_unique<Playing>(old.recording, *old.start_state, old.settings, old.start_checksum,
                                        old.frames_implied, old.game.path(), utils::Bytes{}, old.sound, old.bindings,
                                        std::make_unique<match_engine::GameSimulation>());
  next->request = old.request;
  next->start_state = std::move(old.start_state);
  next->renderer = old.renderer;
  next->replay_input = std::move(old.replay_input);
  next->ticker = old.ticker;
  next->pacing = old.pacing;
  next->fast_to_frame = old.fast_to_frame;
  next->fast_to_end = old.fast_to_end;
  next->carried_camera = old.carried_camera;
  next->land = std::move(old.land);
  if (old.world && old.shown) {
    MatchLook look = old.world->look();
    look.energy_bars = old.shown->look.energy_bars;
    // A locked camera's present place replaces the one carried from an earlier playing. Without
    // the lock the earlier one, if any, stays.
    if (old.world->camera_locked()) next->carried_camera = old.world->camera_place();
    // make_world reads the new state's resources, so they move over first.
    next->resources = std::move(old.resources);
    next->make_world(old.shown->width, old.shown->height, look);
    if (old.view_sizes) {
      const ViewSizes& v = *old.view_sizes;
      next->world->resize(v.width, v.height, v.hud_width, v.hud_height, v.zoomed);
      next->view_sizes = v;
    }
    next->world->set_worm_labels(old.world->worm_labels());
    next->world->set_camera_lock(old.world->camera_locked());
    if (next->carried_camera) next->world->move_camera(*next->carried_camera);
  }
  spdlog::info("the recording plays again from its start{}",
               next->fast_to_frame != 0 ? fmt::format(", fast to frame {}", next->fast_to_frame) : std::string());
  // This destroys the old state, so nothing may use the reference to it afterwards. Callers must
  // read playing_ again, as step does.
  playing_ = std::move(next);
}

}  // namespace pvr::game
