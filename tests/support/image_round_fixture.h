/// @file image_round_fixture.h A round whose state holds an object of every
/// kind, nested under listeners, with every byte the state image copies
/// filled from a seeded pattern. Header-only, so that the developer tools
/// and the benchmarks build the same round.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

#include "sim/core/image_blocks.h"
#include "sim/core/match_state.h"

namespace pvr::test {

struct ImageRoundSpec {
  std::int32_t logic = 500;
  std::uint8_t rules_301 = 0;
  /// Sets the state's tracking flag and the settings summary's alike.
  bool tracking = false;
  /// Worms and mines added besides one object of each kind.
  std::size_t extra_objects = 0;
  std::int32_t land_width = 64;
  std::int32_t land_height = 16;
  std::uint32_t seed = 0x5EED;
};

/// Fills bytes from a linear congruential sequence.
class PatternFill {
 public:
  explicit PatternFill(std::uint32_t seed) : value_(seed) {}
  std::uint8_t next() {
    value_ = value_ * 1664525u + 1013904223u;
    return static_cast<std::uint8_t>(value_ >> 24);
  }
  void fill(void* bytes, std::size_t n) {
    auto* p = static_cast<std::uint8_t*>(bytes);
    for (std::size_t i = 0; i < n; ++i) p[i] = next();
  }
  template <class T>
  void fill(T& value) {
    fill(&value, sizeof(T));
  }

  // The image operations of a kind's data: every copied byte is filled.
  void marker(std::uint8_t) {}
  void block(sim::image::Text, std::string_view, std::size_t, std::byte* bytes, sim::image::Runs runs) {
    for (const sim::image::Run& run : runs) fill(bytes + run.from, run.to - run.from);
  }
  void entity_section(sim::Entity& entity, sim::ObjectId) {
    fill(&entity, 168);
    entity.layer = next() % 32;
    entity.on_line = next() % 2;
    entity.planned_arc.clear();
    if (entity.on_line != 0) {
      entity.line_steps = next() % 5;
      for (std::int32_t i = 0; i < entity.line_steps; ++i) {
        entity.planned_arc.push_back({static_cast<std::int32_t>(next()) - 128, static_cast<std::int32_t>(next())});
      }
    }
  }
  void worm_unhashed(sim::Worm& worm) {
    fill(worm.remembered_x);
    fill(worm.remembered_y);
    worm.place_restored = next();
  }

 private:
  std::uint32_t value_;
};

/// Adds a filled object of the body's kind under the parent, entered in the
/// entity list and its layer's list when it has an Entity.
inline sim::ObjectId add_filled(sim::MatchState& state, PatternFill& fill, sim::ObjectId parent,
                                sim::ObjectBody body) {
  const sim::ObjectId id = parent == 0 ? state.objects.add_root(body) : state.objects.add_child(parent, body);
  sim::ObjectTree::Node& node = state.objects.at(id);
  std::visit(
      [&](auto& b) {
        // Filled whole: a logic version's left-out bytes hold values too.
        sim::image::kind_data(fill, b, id, 500);
        b.tag.slot = fill.next();
      },
      node.body);
  if (const sim::Entity* entity = sim::entity_in(node.body)) {
    state.entities.push(id);
    state.layers[entity->layer].push(id);
  }
  return id;
}

inline sim::MatchState make_image_round(const ImageRoundSpec& spec = {}) {
  using namespace pvr::sim;
  MatchState state;
  state.settings.set_i32(0, spec.logic);
  state.settings.set_byte(4, spec.rules_301);
  state.settings.set_byte(5, spec.tracking ? 1 : 0);
  state.tracking = spec.tracking ? 1 : 0;
  PatternFill fill(spec.seed);

  fill.fill(state.frame_block);
  state.handles.capacity = HandleRegistry::capacity_for(spec.logic);
  fill.fill(state.handles.free_handles.data(), 4 * state.handles.capacity);
  fill.fill(state.handles.live.data(), 4 * state.handles.capacity);
  fill.fill(state.handles.depth.data(), 4 * state.handles.capacity);
  fill.fill(state.handles.free_count);
  fill.fill(state.handles.live_count);
  fill.fill(state.bags);
  fill.fill(state.crate_sheep_option);
  fill.fill(state.god_mode);
  fill.fill(state.fall_mark);
  fill.fill(state.random_cleared);
  fill.fill(state.main_random);
  fill.fill(state.second_random);
  fill.fill(state.outcome);
  fill.fill(state.random_tail);
  fill.fill(state.teams);
  state.teams.team_count = 2;
  fill.fill(state.weapon_drop_flags);
  fill.fill(state.world_water);
  fill.fill(state.world_settling);
  fill.fill(state.frame_time_scale);
  fill.fill(state.tracked);

  const ObjectId root = add_filled(state, fill, 0, Manager{});
  const ObjectId objects = add_filled(state, fill, root, Listener{BodyTag{0, kClassObjectListener}});
  const ObjectId decor = add_filled(state, fill, root, Listener{BodyTag{0, kClassDecorListener}});
  add_filled(state, fill, decor, Decor{});
  for (std::int32_t t = 1; t <= 2; ++t) {
    const ObjectId team = add_filled(state, fill, root, Team{});
    std::get<Team>(state.objects.at(team).body).team = t;
    const ObjectId worm = add_filled(state, fill, team, Worm{});
    Worm& body = std::get<Worm>(state.objects.at(worm).body);
    body.team = static_cast<std::uint32_t>(t);
    body.worm = 1;
  }
  add_filled(state, fill, objects, Landscape{});
  add_filled(state, fill, objects, Gravestone{});
  add_filled(state, fill, objects, Projectile{});
  add_filled(state, fill, objects, Crate{});
  add_filled(state, fill, objects, Mine{});
  add_filled(state, fill, objects, OilDrum{});
  add_filled(state, fill, objects, Fire{});
  add_filled(state, fill, objects, Arrow{});
  add_filled(state, fill, objects, GasCloud{});
  const ObjectId strike = add_filled(state, fill, objects, Strike{});
  add_filled(state, fill, strike, StrikeWorm{});
  add_filled(state, fill, objects, DragonBall{});
  add_filled(state, fill, objects, TimedCharge{});
  for (std::size_t i = 0; i < spec.extra_objects; ++i) {
    if (i % 2 == 0) {
      add_filled(state, fill, objects, Mine{});
    } else {
      add_filled(state, fill, objects, Worm{});
    }
  }

  const auto width = static_cast<std::uint32_t>(spec.land_width);
  const auto height = static_cast<std::uint32_t>(spec.land_height);
  state.land_bitmap.width = width;
  state.land_bitmap.height = height;
  state.land_bitmap.row_bytes = (width + 7) / 8;
  state.land_bitmap.bits.resize(state.land_bitmap.row_bytes * height);
  fill.fill(state.land_bitmap.bits.data(), state.land_bitmap.bits.size());
  return state;
}

}  // namespace pvr::test
