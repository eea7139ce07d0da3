/// @file match_scene.cpp Hearing, stepping and building the frame.
#include "renderer/match_view/match_scene.h"

#include <algorithm>

#include "renderer/match_view/object_walk.h"
#include "renderer/match_view/state_words.h"
#include "sim/core/object_body.h"

namespace pvr::renderer::match_view {

namespace {

/// The first live object of a kind, or null.
const sim::ObjectTree::Node* first_live(const sim::MatchState& state, sim::ObjectKind kind) {
  // Dead nodes stay in the tree with their flag set, so each search here has to skip them.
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

// Works in two passes, because a player may control several teams: the first gathers each player's
// alliances into one mask, the second compares those masks with this machine's. Input team i ends
// up in byte i + 1.
TeamVisibility make_team_visibility(const VisibilityInput& input) {
  TeamVisibility out;
  std::array<std::uint32_t, sim::setup::kPlayerSlots> masks{};
  const std::size_t n = std::min<std::size_t>(input.teams.size(), sim::setup::kTeamSlots);
  // Shifting a 32-bit value by 32 or more is undefined, so larger alliance numbers give no bit at
  // all.
  const auto bit = [](std::uint8_t a) { return a < 32 ? 1u << a : 0u; };
  // With hidden teams off the masks stay 0, and with them own_mask; the alliance list then stays
  // empty too.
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
    // A team without a player shows only in open view, even when hidden teams are off.
    if (t.player < 0) {
      out.visible[i + 1] = input.open_view ? 1 : 0;
      continue;
    }
    // From logic version 131 a team counts by its own alliance alone, before that by all alliances
    // of its player. Say this machine's mask is 0b010 and another player has teams in alliances 1
    // and 2: the older rule shows both, the newer one only the team in alliance 1. A player number
    // past the masks also falls back to the team's own bit.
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

// The request pointer is kept and read again in update and build_frame, so the request must
// outlive the scene. Without one, no team is visible and the effects start from seed 0.
MatchScene::MatchScene(const SceneArgs& args)
    : request_(args.request),
      visibility_(args.request != nullptr ? make_team_visibility(visibility_input(*args.request)) : TeamVisibility{}),
      energy_bars_(args.energy_bars),
      detail_(args.detail),
      strip_tint_(args.strip_tint),
      backdrop_colour_(args.backdrop_colour),
      water_colour_(args.water_colour),
      debris_depth_(args.debris_depth),
      objects_(std::make_unique<ObjectMemory>()),
      effects_(args.request != nullptr ? args.request->map_seed : 0) {}

// Defaulted here because the header only forward-declares ObjectMemory, and unique_ptr needs the
// complete type to delete it.
MatchScene::~MatchScene() = default;
MatchScene::MatchScene(MatchScene&&) noexcept = default;
MatchScene& MatchScene::operator=(MatchScene&&) noexcept = default;

// The first code wins until build_frame reports it and clears it, so later failures don't hide the
// one that came first.
void MatchScene::keep_board_line_error(std::int32_t code) {
  if (!board_line_error_) board_line_error_ = code;
}

void MatchScene::keep_weather_error(std::int32_t code) {
  if (!weather_error_) weather_error_ = code;
}

// Mostly sorts events into queues that the next update empties, since acting on them needs the
// state after the step. The shake, the drawers and the effects hear every event at once, whatever
// its type.
void MatchScene::hear(const sim::Event& event) {
  namespace ev = sim::events;
  objects_->shake.hear(event);
  if (const auto* e = std::get_if<ev::ExplosionShown>(&event)) {
    if (detail_ >= 3) explosion_hits_.push_back(*e);
  } else if (const auto* e = std::get_if<ev::ShotLaunched>(&event)) {
    projectile_notes_.push_back(*e);
  } else if (std::holds_alternative<ev::ShotSteered>(event)) {
    hud_hide_seen_ = true;
  } else if (std::holds_alternative<ev::UtilityShown>(event)) {
    // -1 turns the crate spy on without a check; a team number from a retreat is checked in
    // update.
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
  if (auto error = drawers_->hear(event)) keep_board_line_error(*error);
  effects_.hear(event);
}

void MatchScene::hear_land_change(const sim::events::LandChanged& event, const DisplayLand& land) {
  effects_.hear_land_change(event, land.surface(), land.collision_view());
}

// Runs after a simulation step and uses up what hear has gathered. The weather must take the
// explosions before they are cleared, and the object memory is updated before the team changes
// write to its cursors.
void MatchScene::update(const sim::MatchState& state) {
  if (auto failed = effects_.build_weather(state)) keep_weather_error(*failed);
  // The weather takes the explosions once it is built; until then they go.
  if (auto failed = effects_.push_weather(state, explosion_hits_, debris_depth_, view_anchor_[0], view_anchor_[2])) {
    keep_weather_error(*failed);
  }
  explosion_hits_.clear();
  projectile_notes_.clear();
  drawers_->step(state, hud_hide_seen_);
  // Cleared after the drawers saw it, so a steered shot hides the HUD for one step only.
  hud_hide_seen_ = false;
  // Each entry overwrites the result, so the last one decides; an empty queue leaves crate_spy_ as
  // it was.
  for (const std::int32_t v : std::exchange(crate_spy_queue_, {})) {
    bool shown = v == -1;
    if (v >= 1 && v <= 6 && visibility_.visible[static_cast<std::size_t>(v)] != 0 && request_ != nullptr) {
      const auto& slot = request_->teams[static_cast<std::size_t>(v - 1)];
      shown = slot.present && slot.player >= 0 && (team_flags(state, v) & kCrateSpyBit) != 0;
    }
    crate_spy_ = shown;
  }
  objects_->update(state, worm_labels_);
  for (const TeamChange& change : std::exchange(team_changes_, {})) {
    // A change for a team with no live object is dropped, not kept for a later step.
    const sim::Team* team = live_team(state, change.team);
    if (change.team < 1 || change.team > 6 || team == nullptr) continue;
    TeamCursorState& cursor = objects_->cursors[static_cast<std::size_t>(change.team)];
    const bool locked = team_lock_word(*team) != 0;
    switch (change.kind) {
      case 0:
        if (locked) {
          // The shift is done unsigned so that a high word can't overflow a signed value; a word
          // of 4 gives 0x8000. Angle and target are set alike, so a locked cursor appears already
          // turned.
          cursor.target = static_cast<std::int32_t>(static_cast<std::uint32_t>(team_angle_word(*team)) << 13);
          cursor.angle = cursor.target;
        } else {
          // Starting at 0 with another target makes the cursor swing into place through
          // TeamCursorState::tick.
          cursor.target = 0x9FFB;
          cursor.angle = 0;
        }
        if (team->player == static_cast<std::int32_t>(state.local_player)) {
          cursor.pointer_on = 1;
        } else {
          cursor.cursor_on = 1;
        }
        break;
      case 1:
        cursor.pointer_on = 0;
        cursor.cursor_on = 0;
        break;
      case 2:
        // Only an x less than 4 units (16.16) from the right limit, or past it, picks 0x6800. With
        // the limit at 1920 that means beyond 1916. team_action applies the same test.
        if (change.flag != 0 && !locked) cursor.target = state.land.right_limit - (4 << 16) < change.x ? 0x6800 : 0x9FFB;
        break;
      default:
        // Sets the target even for a locked team, and leaves the angle to ease towards it.
        cursor.target = static_cast<std::int32_t>(static_cast<std::uint32_t>(change.value) << 13);
        break;
    }
  }
}

// The label setting comes from the last built frame, or is 1 before the first.
void MatchScene::show_state(const sim::MatchState& state) {
  objects_->show_state(state, worm_labels_);
  if (auto failed = effects_.show_state(state, detail_, sound_requests_)) keep_weather_error(*failed);
}

void MatchScene::update_turn(const sim::MatchState& state, std::int32_t slow_step, bool energy_toggle,
                             std::int32_t panel_shown) {
  drawers_->turn(state, slow_step, energy_toggle);
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    const auto* team = std::get_if<sim::Team>(&node.body);
    if (team == nullptr || team->team < 1 || team->team > 6) continue;
    const auto t = static_cast<std::size_t>(team->team);
    // A strip slides out only if all four conditions hold; otherwise it slides back towards 0 at
    // the same rate.
    const bool shown = panel_shown == 0 && (team_flags(state, team->team) & kTeamIconBits) != 0 &&
                       visibility_.visible[t] != 0 && state.status.sync_replaying == 0;
    objects_->cursors[t].move_strip(shown ? 0x10000 : 0, slow_step);
  }
}

// Weather is built first so that its failure is reported in this same frame. Kept errors go in
// before any part is drawn, and as fail keeps the first code, a later drawing error can't replace
// them.
FrameParts MatchScene::build_frame(const sim::MatchState& state, const ViewInfo& view, DrawList& list) {
  FrameParts parts;
  if (auto failed = effects_.build_weather(state)) keep_weather_error(*failed);
  if (board_line_error_) parts.fail(FramePart::board_line, *board_line_error_);
  if (weather_error_) parts.fail(FramePart::land_view, *weather_error_);
  board_line_error_.reset();
  weather_error_.reset();
  worm_labels_ = view.worm_labels;
  side_count_ = 0;
  // Without a live Manager nothing is drawn, but the kept errors are still returned and the label
  // setting is still taken over.
  if (first_live(state, sim::ObjectKind::Manager) == nullptr) return parts;
  for (std::size_t p = 0; p < kFrameParts; ++p) {
    const auto part = static_cast<FramePart>(p);
    // This part has no draw call of its own; its only error is the one kept from hear or
    // keep_board_line_error.
    if (part == FramePart::board_line) continue;
    if (auto error = drawers_->draw(part, state, view, list)) parts.fail(part, *error);
    // The weapon panel follows the teams' panel, placed in the HUD's view.
    if (part == FramePart::teams_panel && view.panel) {
      PanelOverlay overlay = *view.panel;
      overlay.view_width = view.hud_width;
      overlay.view_height = view.previous_hud_view_height;
      draw_weapon_panel(overlay, list);
    }
  }
  if (object_art_ != nullptr && object_art_->pictures != nullptr) {
    // The walk input holds plain pointers to this copy, the state and the view, so the walk must
    // end within this block.
    sim::MatchState copy = state;
    WalkInput in;
    in.state = &state;
    in.copy = &copy;
    in.preview = object_art_->preview;
    in.view = &view;
    in.pictures = object_art_->pictures;
    in.labels = object_art_->labels;
    in.request = request_;
    in.visibility = &visibility_;
    in.detail = detail_;
    in.strip_tint = strip_tint_;
    in.backdrop = backdrop_colour_;
    in.water = water_colour_;
    in.view_bottom = object_art_->view_bottom ? object_art_->view_bottom(state) : 0;
    in.effects = &effects_;
    in.debris_depth = debris_depth_;
    in.crate_spy = crate_spy_;
    ObjectWalk walk(in, *objects_, list, parts);
    if (const auto* root = state.objects.find(state.objects.root_id())) walk.draw_root(*root);
    side_count_ = walk.side_count();
    // Pruning comes after the walk, which still needs the memory of this frame's objects.
    objects_->prune(state, object_art_->labels.objects);
    effects_.prune_popups();
  }
  return parts;
}

// Acts at once instead of queueing a change, and leaves a locked team's target alone.
void MatchScene::team_action(const sim::MatchState& state, std::int32_t team, std::int32_t x) {
  if (team < 1 || team > 6) return;
  const sim::Team* body = live_team(state, team);
  if (body == nullptr || team_lock_word(*body) != 0) return;
  objects_->cursors[static_cast<std::size_t>(team)].target = x > state.land.right_limit - (4 << 16) ? 0x6800 : 0x9FFB;
}

// Nothing checks t here, hence at() and not []; a negative t becomes a huge index and is refused
// as well.
std::int32_t MatchScene::team_target_angle(std::int32_t t) const {
  return objects_->cursors.at(static_cast<std::size_t>(t)).target;
}

// The shake moves the view sideways only.
DrawView MatchScene::view_projection(const ViewInfo& view) const {
  return {view.origin_x + objects_->shake.offset(view.frames, view.step_fraction), view.origin_y, view.centre_x,
          view.centre_y};
}

}  // namespace pvr::renderer::match_view
