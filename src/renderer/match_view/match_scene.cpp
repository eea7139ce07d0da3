/// @file match_scene.cpp Hearing, stepping and building the frame.
#include "renderer/match_view/match_scene.h"

#include <algorithm>

#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {

namespace {

/// The first live object of a kind, or null.
const sim::ObjectTree::Node* first_live(const sim::MatchState& state, sim::ObjectKind kind) {
  for (const auto& node : state.objects) {
    if (node.dead == 0 && sim::kind_of(node.body) == kind) return &node;
  }
  return nullptr;
}

/// The live team object of team t, or null.
const sim::Team* live_team(const sim::MatchState& state, std::int32_t t) {
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    if (const auto* team = std::get_if<sim::Team>(&node.body); team != nullptr && team->team == t) return team;
  }
  return nullptr;
}

}  // namespace

TeamVisibility make_team_visibility(const VisibilityInput& input) {
  TeamVisibility out;
  std::array<std::uint32_t, sim::setup::kPlayerSlots> masks{};
  const std::size_t n = std::min<std::size_t>(input.teams.size(), sim::setup::kTeamSlots);
  const auto bit = [](std::uint8_t a) { return a < 32 ? 1u << a : 0u; };
  if (input.hidden_teams) {
    for (std::size_t i = 0; i < n; ++i) {
      const auto& t = input.teams[i];
      if (t.player >= 0 && static_cast<std::size_t>(t.player) < masks.size()) {
        masks[static_cast<std::size_t>(t.player)] |= bit(t.alliance);
      }
    }
  }
  if (input.me >= 0 && static_cast<std::size_t>(input.me) < masks.size()) {
    out.own_mask = masks[static_cast<std::size_t>(input.me)];
  }
  for (std::size_t i = 0; i < n; ++i) {
    const auto& t = input.teams[i];
    if (t.player < 0) {
      out.visible[i + 1] = input.open_view ? 1 : 0;
      continue;
    }
    const std::uint32_t m = input.logic_version >= 131 || static_cast<std::size_t>(t.player) >= masks.size()
                                ? bit(t.alliance)
                                : masks[static_cast<std::size_t>(t.player)];
    out.visible[i + 1] = (!input.hidden_teams || input.open_view || (out.own_mask & m) != 0) ? 1 : 0;
    const std::int32_t listed = t.alliance + 16;
    if (t.player != input.me && t.alliance < 8 && (out.own_mask & bit(t.alliance)) != 0 &&
        std::ranges::find(out.alliances, listed) == out.alliances.end()) {
      out.alliances.push_back(listed);
    }
  }
  return out;
}

VisibilityInput visibility_input(const sim::setup::MatchRequest& request) {
  VisibilityInput in;
  for (const auto& slot : request.teams) {
    if (slot.present) in.teams.push_back({slot.player, slot.colour});
  }
  in.me = request.local_player;
  in.logic_version = request.logic_version;
  return in;
}

std::optional<std::int32_t> PartDrawers::draw(FramePart, const sim::MatchState&, const ViewInfo&, DrawList&) {
  return std::nullopt;
}

MatchScene::MatchScene(const SceneArgs& args)
    : request_(args.request),
      visibility_(args.request != nullptr ? make_team_visibility(visibility_input(*args.request)) : TeamVisibility{}),
      energy_bars_(args.energy_bars),
      detail_(args.detail) {}

void MatchScene::keep_board_line_error(std::int32_t code) {
  if (!board_line_error_) board_line_error_ = code;
}

void MatchScene::keep_weather_error(std::int32_t code) {
  if (!weather_error_) weather_error_ = code;
}

void MatchScene::hear(const sim::Event& event) {
  namespace ev = sim::events;
  if (const auto* e = std::get_if<ev::ExplosionShown>(&event)) {
    if (detail_ >= 3) explosion_hits_.push_back(*e);
  } else if (const auto* e = std::get_if<ev::ShotLaunched>(&event)) {
    projectile_notes_.push_back(*e);
  } else if (std::holds_alternative<ev::ShotSteered>(event)) {
    hud_hide_seen_ = true;
  } else if (std::holds_alternative<ev::UtilityShown>(event)) {
    crate_spy_queue_.push_back(-1);
  } else if (const auto* e = std::get_if<ev::RetreatShown>(&event)) {
    crate_spy_queue_.push_back(e->team);
  } else if (const auto* e = std::get_if<ev::CursorPlaced>(&event)) {
    team_changes_.push_back({e->team, e->x, e->y, 0, e->at_water, 0});
  } else if (const auto* e = std::get_if<ev::TeamTurnState>(&event)) {
    team_changes_.push_back({e->team, 0, 0, 0, 0, 1});
  } else if (const auto* e = std::get_if<ev::TeamAim>(&event)) {
    team_changes_.push_back({e->team, e->x, e->y, 0, e->first, 2});
  } else if (const auto* e = std::get_if<ev::TeamToggled>(&event)) {
    team_changes_.push_back({e->team, 0, 0, e->toggle, 0, 3});
  }
  // The board's lines and the floating and sprite effects are heard by
  // their pieces, which come later.
}

void MatchScene::update(const sim::MatchState& state) {
  // The weather takes the explosions once it is built; until then they go.
  explosion_hits_.clear();
  projectile_notes_.clear();
  hud_hide_seen_ = false;
  for (const std::int32_t v : std::exchange(crate_spy_queue_, {})) {
    bool shown = v == -1;
    if (v >= 1 && v <= 6 && visibility_.visible[static_cast<std::size_t>(v)] != 0 && request_ != nullptr) {
      const auto& slot = request_->teams[static_cast<std::size_t>(v - 1)];
      shown = slot.present && slot.player >= 0 &&
              (state.settings.team_slot_flag(static_cast<std::size_t>(v - 1)) & 0x20) != 0;
    }
    crate_spy_ = shown;
  }
  // Team changes reach the team cursors, which come later; a change of a
  // team without a live object is skipped either way.
  team_changes_.clear();
}

void MatchScene::show_state(const sim::MatchState&) {}

void MatchScene::update_turn(const sim::MatchState&, std::int32_t, bool) {}

FrameParts MatchScene::build_frame(const sim::MatchState& state, const ViewInfo& view, DrawList& list) {
  FrameParts parts;
  if (board_line_error_) parts.fail(FramePart::board_line, *board_line_error_);
  if (weather_error_) parts.fail(FramePart::land_view, *weather_error_);
  board_line_error_.reset();
  weather_error_.reset();
  worm_labels_ = view.worm_labels;
  side_count_ = 0;
  if (first_live(state, sim::ObjectKind::Manager) == nullptr) return parts;
  for (std::size_t p = 0; p < kFrameParts; ++p) {
    const auto part = static_cast<FramePart>(p);
    if (part == FramePart::board_line) continue;
    if (auto error = drawers_->draw(part, state, view, list)) parts.fail(part, *error);
  }
  return parts;
}

void MatchScene::team_action(const sim::MatchState& state, std::int32_t team, std::int32_t x) {
  if (team < 1 || team > 6 || live_team(state, team) == nullptr) return;
  target_angles_[static_cast<std::size_t>(team)] = x > state.land.right_limit - (4 << 16) ? 0x6800 : 0x9FFB;
}

DrawView MatchScene::view_projection(const ViewInfo& view) const {
  // The view's shake comes later; its offset is 0 until then.
  return {view.origin_x, view.origin_y, view.centre_x, view.centre_y};
}

}  // namespace pvr::renderer::match_view
