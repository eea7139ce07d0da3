/// @file make_worm.cpp A worm as a round starts with it: its place and its
/// body.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <variant>

#include "sim/core/drop_points.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/services.h"
#include "sim/start/build_objects.h"

namespace pvr::sim::setup {

namespace {

constexpr std::uint32_t kWormLayer = 2;
constexpr std::uint32_t kWormShape = 3;
constexpr std::size_t kWormPlaceOrderOption = 447;
/// -10000.0: where a worm waits for its player to place it.
constexpr std::int32_t kAwaitingY = static_cast<std::int32_t>(0xD8F00000u);

std::int32_t shift_up(std::int32_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16);
}

/// A worm's collision mask from its base: 0x20 more when objects collide
/// from level 2 on, and 0x10 more from level 8.
std::uint32_t worm_mask(const MatchState& state, std::uint32_t base) {
  std::uint32_t mask = base;
  if (state.land.object_collision_level >= 2) mask += 0x20;
  if (state.land.object_collision_level >= 8) mask += 0x10;
  return mask;
}

/// The mask of a worm that stands in the round, and the one its teleport
/// places it with.
std::uint32_t normal_mask(const MatchState& state) { return worm_mask(state, 0x420CC6); }
std::uint32_t teleport_mask(const MatchState& state) { return worm_mask(state, 0x21CCE); }

/// The worm block's copy of the worm's set-up entry: its first 26 bytes,
/// its worm flag and the 13 bytes after it, then whether the team has no
/// session player.
void copy_entry(Worm& body, const RequestTeam& team_entry, const WormEntry& entry) {
  const auto bytes = std::bit_cast<std::array<std::uint8_t, sizeof(WormEntry)>>(entry);
  constexpr std::size_t kFlagAt = offsetof(WormEntry, worm_flag);
  static_assert(kFlagAt == 26 && sizeof(WormEntry) == kFlagAt + 1 + 13);
  std::copy_n(bytes.begin(), body.entry_head.size(), body.entry_head.begin());
  body.entry_worm_flag = entry.worm_flag;
  std::copy_n(bytes.begin() + kFlagAt + 1, body.entry_tail.size(), body.entry_tail.begin());
  body.without_player = team_entry.player < 0 ? 1 : 0;
}

/// The name up to its first zero within 17 bytes, zero-padded.
std::array<std::uint8_t, 17> name_of(const std::array<std::uint8_t, 17>& name) {
  std::array<std::uint8_t, 17> copy{};
  const auto end = std::find(name.begin(), name.end(), 0);
  std::copy(name.begin(), end, copy.begin());
  return copy;
}

/// The worm block's values at creation for worm w of team t starting at
/// (x, y).
void fill_worm_block(MatchState& state, Worm& body, const RequestTeam& team_entry, const WormEntry& entry,
                     std::int32_t team, std::int32_t worm, std::int32_t x, std::int32_t y) {
  const auto frame = static_cast<std::int32_t>(state.frame_block.frame);
  const std::int32_t width = state.land.width;
  const std::int32_t height = state.land.height;
  body.team = static_cast<std::uint32_t>(team);
  body.worm = static_cast<std::uint32_t>(worm);
  body.team_colour = team_entry.slot_alliance;
  body.poison = entry.poison;
  body.slope_dirty = 1;
  body.walk_speed = 0x10000;
  body.walk_start_frame = frame;
  body.facing_frame = frame;
  body.action_value_a = 0x800000;
  body.teleport_mask = teleport_mask(state);
  body.normal_mask = normal_mask(state);
  body.aim_angle = 0x8000;
  body.aim_angle_eased = 0x8000;
  body.rope_reach = 420;
  body.facing = (x >> 16) < width / 2 ? 1 : -1;
  body.facing_eased = body.facing << 16;
  body.jump_kind = 1;
  body.shots_fired = -1;
  body.shots_allowed = -1;
  body.fuse_setting = 2;
  body.herd_setting = 3;
  const auto spread = static_cast<std::uint16_t>(((x >> 16) + (y >> 16)) * 26125);
  body.idle_speech_wait = 200 + spread % 100;
  body.target_x = shifted(width) / 2;
  body.target_y = shifted(height) / 2;
  body.worm_name = name_of(entry.name);
  body.team_name = name_of(team_entry.name);
  body.shown_health = static_cast<std::int32_t>(static_cast<std::uint32_t>(entry.health) << 16);
  body.target_health = body.shown_health;
}

/// The worm's first state: 100 waiting for its player to place it (pinned),
/// else 101 standing in its rest pose.
void enter_start_state(StepContext& context, ObjectId id, bool placing) {
  Worm& body = std::get<Worm>(context.tree.at(id).body);
  if (placing) {
    body.enter_state(100, ObjectRef(context, id));
    body.awaiting_placement = 1;
    body.entity.pinned = 1;
  } else {
    body.enter_state(101, ObjectRef(context, id));
    body.keep_rest_pose(context.state);
    body.awaiting_placement = 0;
  }
}

}  // namespace

std::expected<WormStart, SetupFailure> worm_start(MatchState& state, const SettingsBlock& settings,
                                                  std::int32_t team, const WormEntry& entry) {
  if (entry.fixed_place != 0) {
    return WormStart{shift_up(entry.place_x), shift_up(entry.place_y), false};
  }
  if (state.land.scheme_value > 0) {
    return WormStart{shift_up(state.land.width) / 2, kAwaitingY, true};
  }
  PlaceList& places = state.places;
  std::optional<std::int32_t> place;
  if (settings.options.u8(kWormPlaceOrderOption) == 0) {
    place = places.pick(state.draw_placement_random() >> 8);
  } else if ((settings.teams.at(static_cast<std::size_t>(team - 1)).alliance & 1) != 0) {
    place = places.last();
  } else {
    place = places.first();
  }
  if (place) {
    places.remove(*place);
    return WormStart{static_cast<std::int32_t>(static_cast<std::uint32_t>(*place) & 0xFFFF0000u), shift_up(*place),
                     false};
  }
  const DropPoint drop = drop_point_or_fallback(state, DropRandom::Placement);
  if (drop.found == 0) {
    return std::unexpected(kNoWidthFailure);
  }
  return WormStart{drop.x, drop.y, false};
}

std::expected<ObjectId, SetupFailure> make_worm(StepContext& context, ObjectId team_object,
                                                const SettingsBlock& settings, std::int32_t team, std::int32_t worm) {
  MatchState& state = context.state;
  const RequestTeam& team_entry = settings.teams.at(static_cast<std::size_t>(team - 1));
  const WormEntry& entry = team_entry.worms.at(static_cast<std::size_t>(worm - 1));
  const auto start = worm_start(state, settings, team, entry);
  if (!start) {
    return std::unexpected(start.error());
  }

  Worm body;
  body.tag = BodyTag{static_cast<std::uint8_t>(team * 16 + worm), kClassWorm};
  body.entity = Entity(state, kWormLayer, kWormShape);
  copy_entry(body, team_entry, entry);
  fill_worm_block(state, body, team_entry, entry, team, worm, start->x, start->y);
  const ObjectId id = state.objects.add_child(team_object, body);
  list_entity(state, id, kWormLayer);
  Worm& made = std::get<Worm>(state.objects.at(id).body);
  made.entity_handle = handles_take(state);
  handles_bring_forward(state, made.entity_handle);
  WormRecord& record = state.worm(team, worm);
  record.words[38] = 0;
  int_to_text(std::clamp(record.health(), 0, 9999), made.health_text);

  Entity& e = made.entity;
  e.collision_mask = 2;
  place_entity(state, id, start->x, start->y);
  e.collision_mask = normal_mask(state);
  const auto sum =
      static_cast<std::int32_t>(static_cast<std::uint32_t>(start->x) + static_cast<std::uint32_t>(start->y));
  e.water_drag = 0xC000 + static_cast<std::int32_t>(static_cast<std::uint16_t>(sum / 256)) / 20;
  e.bounce_x = 0x9999;
  e.bounce_y = 0;
  e.skim_factor = 0x20000;
  e.climbs = 1;
  e.solid = 1;
  if (!start->placing) {
    // The worm stands on the first ground below its place.
    std::int32_t y = start->y;
    while ((y >> 16) < state.frame_block.water_level &&
           entity_hits(state, id, start->x, y, e.shape, e.collision_mask) == 0) {
      e.x = start->x;
      e.y = y;
      y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + 0x10000u);
    }
  }
  enter_start_state(context, id, start->placing);
  if (settings.options.logic_version() >= 93) {
    bag_worm(std::get<Team>(state.objects.at(team_object).body), worm);
  }
  return id;
}

}  // namespace pvr::sim::setup
