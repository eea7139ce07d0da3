/// @file sim_view.cpp Reading a simulation state for the audio director.
#include "audio/sim_view.h"

namespace pvr::audio {

std::uint32_t SimView::step() const { return state_->frame_block.frame; }

bool SimView::muting() const { return state_->status.sync_replay_slowdown_over != 0; }

bool SimView::object_alive(std::uint32_t id) const {
  const auto* node = state_->objects.find(id);
  // A dead object can still be found in the tree, so being present is not enough.
  return node != nullptr && node->dead == 0;
}

// None does not prove that the object is gone, since a live one whose body holds no position gives
// none too; object_alive() tells the two apart.
std::optional<classic::Point> SimView::object_position(std::uint32_t id) const {
  const auto* node = state_->objects.find(id);
  if (node == nullptr || node->dead != 0) return std::nullopt;
  if (const pvr::sim::Entity* entity = pvr::sim::entity_in(node->body)) return classic::Point{entity->x, entity->y};
  if (const auto* decor = std::get_if<pvr::sim::Decor>(&node->body)) {
    return classic::Point{decor->item.x, decor->item.y};
  }
  return std::nullopt;
}

Ambience SimView::ambience() const {
  const pvr::sim::StatusBlock& status = state_->status;
  // The status words count as true for any nonzero value. The slow-down flag is the same word that
  // muting() reads, so the two agree for one state.
  return {.drowning_worms = status.drowning_worms,
          .replaying = status.sync_replaying != 0,
          .replay_slowdown_over = status.sync_replay_slowdown_over != 0,
          .crowd = false,
          .morse = false};
}

}  // namespace pvr::audio
