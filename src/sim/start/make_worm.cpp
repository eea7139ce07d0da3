/// @file make_worm.cpp A worm as a round starts with it: its place and its
/// body.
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

/// The collision mask of a worm that stands in the round.
std::uint32_t normal_mask(const MatchState& state) {
  std::uint32_t mask = 0x420CC6;
  if (state.land.object_collision_level >= 2) mask += 0x20;
  if (state.land.object_collision_level >= 8) mask += 0x10;
  return mask;
}

/// The worm block's values at creation, as far as the body holds them.
void fill_worm_block(Worm& body, std::int32_t team) {
  body.team = team;
  body.aim_angle = 0x8000;
  body.aim_angle_eased = 0x8000;
}

/// The worm's first state: 100 waiting to be placed (pinned), else 101
/// standing; the state is kept in the Entity and the worm's record.
void enter_start_state(MatchState& state, Worm& body, std::int32_t team, std::int32_t worm, bool placing) {
  const std::int32_t s = placing ? 100 : 101;
  body.entity.state = s;
  if (placing) {
    body.entity.pinned = 1;
  }
  state.worm(team, worm).state() = s;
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
  const WormEntry& entry =
      settings.teams.at(static_cast<std::size_t>(team - 1)).worms.at(static_cast<std::size_t>(worm - 1));
  const auto start = worm_start(state, settings, team, entry);
  if (!start) {
    return std::unexpected(start.error());
  }

  Worm body;
  body.tag = BodyTag{static_cast<std::uint8_t>(team * 16 + worm), kClassWorm};
  body.entity = Entity(state, kWormLayer, kWormShape);
  fill_worm_block(body, team);
  const ObjectId id = state.objects.add_child(team_object, body);
  list_entity(state, id, kWormLayer);
  const std::int32_t handle = handles_take(state);
  handles_bring_forward(state, handle);
  state.worm(team, worm).words[38] = 0;

  Worm& made = std::get<Worm>(state.objects.at(id).body);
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
  enter_start_state(state, made, team, worm, start->placing);
  if (settings.options.logic_version() >= 93) {
    bag_worm(std::get<Team>(state.objects.at(team_object).body), worm);
  }
  return id;
}

}  // namespace pvr::sim::setup
