/// @file object_walk.cpp The object walk, the land's pieces and the scene's
/// memory of the objects.
///
/// The records are filled from the bodies as the simulation lays them out.
/// Where a body keeps no word for a field of a record (a crate's pointer
/// word, a mine's label value, a strike's sprite), the field stays 0 until
/// the body carries it.
#include "renderer/match_view/object_walk.h"

#include <algorithm>

namespace pvr::renderer::match_view {

namespace {

// The two ends of the 32-bit range stand for open edges: a fill with one of them as an edge has no
// bound on that side. The sky's upper fill uses both, and the lowest water fill uses the high one
// as its bottom.
constexpr std::int32_t kNoLow = static_cast<std::int32_t>(0x80000000u);
constexpr std::int32_t kNoHigh = 0x7FFFFFFF;
constexpr std::int32_t kOneWhole = 0x10000;
/// The tag class of the listener the floating effects are drawn under.
constexpr std::uint8_t kEffectsListenerClass = 24;

// Shifts through the unsigned type so that a negative input keeps its bit pattern: whole(-256)
// gives -0x1000000, which is -256.0 in 16.16. The input has to fit in 16 signed bits, since higher
// bits are shifted out.
std::int32_t whole(std::int32_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v) << 16); }

// The product is formed in 64 bits, so two full 16.16 values don't overflow before the shift. A
// speed of 0x30000 at fraction 0x8000 gives 0x18000, half of it. Negative products round down, not
// towards zero.
std::int32_t mul_fraction(std::int64_t a, std::int64_t b) { return static_cast<std::int32_t>((a * b) >> 16); }

/// A store that fails every label: the match's text pictures are not wired.
class MissingLabels final : public LabelPictures {
 public:
  std::expected<PicturePlacement, std::int32_t> draw(std::int32_t, const TextStyle&) override {
    // Code 0 is what text_failure_code maps to its `zero` result, so a drawer that goes through it
    // can tell this from a store that failed with a code of its own.
    return std::unexpected(0);
  }
};

// One stateless instance serves all callers, so the functions that pick a store can return a
// reference whether or not the match has one.
MissingLabels& missing_labels() {
  static MissingLabels store;
  return store;
}

// A node can still be found in the tree after it is marked dead, so finding it isn't enough; a
// missing id and a dead node both give false.
bool object_alive(const sim::MatchState& state, sim::ObjectId id) {
  const auto* node = state.objects.find(id);
  return node != nullptr && node->dead == 0;
}

/// Erases the entries of a map whose object is gone or dead.
template <typename Map>
void drop_gone(Map& map, const sim::MatchState& state) {
  std::erase_if(map, [&](const auto& entry) { return !object_alive(state, entry.first); });
}

}  // namespace

// Builds the background in order: the land, up to six wave rows, the backdrop, then the water
// fills. `detail` picks the pieces: 0 keeps one wave row, 1 has three, 2 to 4 have five and 5 has
// all six. The backdrop is the sky from 3 up, colour bands at 2 and a plain fill below that. It
// fails, with code 0, when detail is 2 and there are no bands; the land and waves are already in
// the list by then, the water is not.
std::expected<void, std::int32_t> push_land_pieces(const LandInput& in, DrawList& list) {
  list.push(LandRequest{in.land_x, in.land_y, in.water_line});
  // Carries the wave phase on between simulation steps: half a step (0x8000) adds 983 to the
  // gradient word, and a whole step adds 1966.
  const std::int32_t base = in.gradient_word + mul_fraction(in.fraction, 1966);
  // The rows lie 20 units apart around the water line. With the line at 600, row -2 sits at y 636
  // with depth -50 and row 2 at y 556 with depth 30. Each row is shifted by 0x3333, about a fifth
  // of a cycle, so they don't move in unison; the mask wraps negative phases, so row -1 on a base
  // of 0 gets 0xCCCD.
  for (std::int32_t i = -2; i <= 3; ++i) {
    const std::int32_t y = whole(in.water_line - 20 * i - 4);
    const std::int32_t depth = whole(20 * i - 10);
    const std::int32_t x = whole(in.land_width / 2);
    const std::int32_t phase = (base + i * 0x3333) & 0xFFFF;
    if (i <= 0) {
      if (in.detail != 0 || i == 0) list.push(DepthSpriteRequest{0x20000 + i, 1, x, y, depth, 0x1026C, phase});
    } else if (i <= 2) {
      if (in.detail >= 2) list.push(DepthSpriteRequest{0x1A0000 + i, 1, x, y, depth, 0x1026C, phase});
    } else if (in.detail == 5) {
      // The last row is placed from the map's height instead of the water line and has a fixed
      // phase, so it neither rises with the water nor moves with the waves.
      list.push(DepthSpriteRequest{0x1A0013, 1, x, whole(in.map_height - 124), depth, 0x1026D, 0});
    }
  }
  if (in.detail >= 3) {
    push_sky(in.strip_tint, in.gradient[0], false, list);
  } else if (in.detail == 2) {
    // The band height is divided by this count, so zero has to leave here.
    if (in.bands == 0) return std::unexpected(0);
    // The bands share the map's height plus 220 equally, starting at -256. A height of 700 with 8
    // bands gives 115 each, so band 0 runs from -256 to -141 and band 1 from there to -26. The
    // loop's limit of 20 keeps the gradient index at 19 or below.
    const std::int32_t h = (in.map_height + 220) / in.bands;
    for (std::int32_t k = 0; k < std::min(in.bands, 20); ++k) {
      list.push(FillRequest{0x1B0000, static_cast<std::uint32_t>(in.gradient[static_cast<std::size_t>(k)]),
                            in.map_left, whole(k * h - 256), in.map_right, whole((k + 1) * h - 256), 0});
    }
    // Fills from the map's top down to -256, where band 0 begins, in band 0's colour, so no seam
    // shows between the two.
    list.push(FillRequest{0x1B0001, static_cast<std::uint32_t>(in.gradient[0]), in.map_left, in.map_top,
                          in.map_right, whole(-256), 0});
  } else {
    list.push(FillRequest{0x1B0000, static_cast<std::uint32_t>(in.backdrop), in.map_left, in.map_top, in.map_right,
                          in.view_bottom, 0});
  }
  const auto water = static_cast<std::uint32_t>(in.water);
  if (in.detail >= 2) {
    list.push(FillRequest{0x1A0004, water, in.map_left, whole(in.water_line - 44), in.map_right, whole(in.water_line), 0});
  }
  // `a` is the top of the lowest water fill. With detail on, a separate fill already covers the
  // line minus 4 to the line plus 40, so the lowest one starts where that ends: for a line at 600,
  // 596 to 640 and then 640 downwards. At detail 0 the single fill starts at 596.
  std::int32_t a = whole(in.water_line - 4);
  if (in.detail != 0) {
    list.push(FillRequest{0x20001, water, in.map_left, a, in.map_right, whole(in.water_line + 40), 0});
    a = whole(in.water_line + 40);
  }
  list.push(FillRequest{0x170000, water, in.map_left, a, in.map_right, kNoHigh, 0});
  return {};
}

// `near` selects depth 4 in place of 100. The fill above the sky is pushed with the same depth as
// the sky itself, so a change to one has to be made to both.
void push_sky(std::int32_t tint, std::int32_t colour, bool near, DrawList& list) {
  const std::int32_t depth = whole(near ? 4 : 100);
  list.push(SkyRequest{depth, static_cast<std::uint32_t>(tint), near});
  // Everything above the sky's top, unbounded on three sides: its right
  // edge is the open high end, as the water's bottom is.
  list.push(FillRequest{0x1AFC18, static_cast<std::uint32_t>(colour), kNoLow, kNoLow, kNoHigh, whole(-256), depth});
}

DecorRecord decor_record(const sim::Decor& body) { return decor_record(body.item); }

// The record is filled by position, so this order has to follow the order of DecorRecord's fields.
DecorRecord decor_record(const sim::DecorItem& d) {
  return {d.depth, d.phase, static_cast<std::uint32_t>(d.sprite), d.x, d.y, d.drift, d.wind};
}

void push_decor(const DecorRecord& r, std::int32_t fraction, std::int32_t detail, DrawList& list) {
  if (detail != 5) return;
  // The sideways speed is the item's own drift plus ten times its wind share, added up in 64 bits.
  // A drift of 0x8000 and a share of 0x1000 make 0x12000, which moves the item 0x9000 at half a
  // step. The height is passed on unmoved.
  const std::int32_t x = r.x + mul_fraction(static_cast<std::int64_t>(r.x_speed) + 10LL * r.wind_share, fraction);
  list.push(WorldSpriteRequest{r.layer, x, r.y, r.sprite, r.phase});
}

void push_gas_cloud(const sim::GasCloud& body, std::int32_t logic_version, std::int32_t fraction, DrawList& list) {
  // The age is a 16.16 value and the cloud is drawn until it reaches 1.0: 0xFFFF still shows,
  // 0x10000 doesn't. The test uses the age at the step, before the fraction is added.
  if ((body.age >> 16) > 0) return;
  // The cloud's look word is its sprite and its look phase its layer; its
  // rise is the drift the versions 84 to 131 add.
  const std::int32_t drift = logic_version >= 84 && logic_version <= 131 ? body.rise : 0;
  list.push(WorldSpriteRequest{static_cast<std::int32_t>(body.look_phase), body.x + mul_fraction(fraction, body.vx),
                               body.y + mul_fraction(fraction, static_cast<std::int64_t>(body.vy) + drift), body.look,
                               body.age + mul_fraction(fraction, body.age_step)});
}

// Two things have to agree: the team's record names this worm as active, and the first live Team
// object with that number is in its turn. The range test comes before the record lookup, and worm
// number 0 is refused so that it can't match a record whose active number is 0. Without a live
// Team object the answer is false.
bool is_current_worm(const sim::MatchState& state, const sim::Worm& worm) {
  const auto t = static_cast<std::int32_t>(worm.team);
  if (t < 1 || t > 6 || worm.worm == 0) return false;
  if (state.team(t).active != static_cast<std::int32_t>(worm.worm)) return false;
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    if (const auto* team = std::get_if<sim::Team>(&node.body); team != nullptr && team->team == t) {
      return team->in_turn != 0;
    }
  }
  return false;
}

// Takes in the result of a simulation step, whereas show_state moves the remembered values along
// between steps. New crates and worms get their records here, and a new worm is made from its
// present state without being latched as well. Records of dead or vanished objects go at the end,
// after the live ones have been visited.
void ObjectMemory::update(const sim::MatchState& state, std::int32_t label_mode) {
  shake.step(state);
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    if (const auto* crate = std::get_if<sim::Crate>(&node.body)) {
      const std::int32_t s = crate->entity.state;
      // try_emplace leaves an existing record alone, so the state compared below is the one
      // remembered from the last update. A crate seen for the first time starts at time 0 with its
      // state already noted.
      auto [it, made] = crates.try_emplace(node.id, CrateRecord{s, 0});
      if (!made && it->second.state != s) {
        // Entering one of the states 101 to 104 restarts the animation clock, while a change to
        // another state lets it run on: 101 to 102 resets it, 102 to 105 doesn't.
        if (s >= 101 && s <= 104) it->second.time = 0;
        it->second.state = s;
      }
    } else if (const auto* worm = std::get_if<sim::Worm>(&node.body)) {
      auto found = worms.find(node.id);
      if (found == worms.end()) {
        worms.emplace(node.id, WormState::make(*worm, label_mode));
      } else {
        found->second.latch(*worm);
      }
    }
  }
  drop_gone(crates, state);
  drop_gone(worms, state);
}

// Advances what the drawers show without changing the match: crate clocks, the worms' eased values
// and the team cursors. It goes through the remembered records, so a crate or worm without a
// record is passed over, and a record whose object has died is skipped and left for update to
// erase.
void ObjectMemory::show_state(const sim::MatchState& state, std::int32_t label_mode) {
  for (auto& [id, record] : crates) {
    const auto* node = state.objects.find(id);
    if (node == nullptr || node->dead != 0) continue;
    if (const auto* crate = std::get_if<sim::Crate>(&node->body)) {
      record.time += crate_animation_speed(crate->entity.state, crate->spec.kind);
    }
  }
  for (auto& [id, record] : worms) {
    const auto* node = state.objects.find(id);
    if (node == nullptr || node->dead != 0) continue;
    if (const auto* worm = std::get_if<sim::Worm>(&node->body)) record.ease(*worm, is_current_worm(state, *worm), label_mode);
  }
  for (const auto& node : state.objects) {
    if (node.dead != 0) continue;
    // The team number is used directly as the cursor's index, so the range test has to come first.
    if (const auto* team = std::get_if<sim::Team>(&node.body); team != nullptr && team->team >= 1 && team->team <= 6) {
      cursors[static_cast<std::size_t>(team->team)].tick();
    }
  }
}

// Clears the memory that the drawing fills and update doesn't clean: shot spins, fire angles and
// the ids of objects with label pictures. For an id that goes, the label store is told to drop its
// pictures before the id is forgotten; with no store the id is still removed.
void ObjectMemory::prune(const sim::MatchState& state, LabelStore* labels) {
  drop_gone(projectile_spins, state);
  drop_gone(fire_angles, state);
  std::erase_if(object_picture_ids, [&](sim::ObjectId id) {
    if (object_alive(state, id)) return false;
    if (labels != nullptr) labels->drop(id);
    return true;
  });
}

ObjectWalk::ObjectWalk(const WalkInput& input, ObjectMemory& memory, DrawList& list, FrameParts& parts)
    : in_(input), memory_(memory), list_(list), parts_(parts) {}

// Asks the preview hook where the object will be at the view's step fraction, working on the copy
// of the match and not on the live state. Without a hook or a copy, or when the hook returns
// nothing, the entity is used where it stands.
sim::Entity ObjectWalk::preview(sim::ObjectId id, const sim::Entity& entity, bool flag) {
  if (in_.preview && in_.copy != nullptr) {
    if (auto moved = in_.preview(*in_.copy, id, in_.view->step_fraction, flag)) return *moved;
  }
  return entity;
}

LabelPictures& ObjectWalk::store(LabelPictures* p) { return p != nullptr ? *p : missing_labels(); }

LabelPictures& ObjectWalk::labels_of(LabelPictures& (LabelStore::*kind)(sim::ObjectId), sim::ObjectId id) {
  return in_.labels.objects != nullptr ? (in_.labels.objects->*kind)(id) : missing_labels();
}

LabelSettings ObjectWalk::labels() const {
  const bool open = false;  // the request carries no open-view flag
  LabelSettings s = label_settings(*in_.view, open, in_.few_labels);
  // The crate spy isn't among label_settings' inputs, so the flag that shows contents is set
  // afterwards.
  s.contents = in_.crate_spy ? 1 : 0;
  return s;
}

// Draws depth first: the object's own body, then its children in their stored order. An id of 0 is
// an empty child slot, and an id that the tree can't find is passed over.
void ObjectWalk::draw_object(sim::ObjectId id) {
  const auto* node = in_.state->objects.find(id);
  if (node == nullptr) return;
  draw_body(id, node->body);
  for (const sim::ObjectId child : node->children.ids) {
    if (child != 0) draw_object(child);
  }
}

// Draws the root's children, not the root's own body, and fits the effects' sprites and particles
// in straight after the last Listener child. For children Landscape, Listener, Worm, Listener,
// Team they come between the second Listener and the Team. `last_listener` starts at the child
// count as the mark for none, in which case the effects come after all the children.
void ObjectWalk::draw_root(const sim::ObjectTree::Node& root) {
  const auto& children = root.children.ids;
  std::size_t last_listener = children.size();
  for (std::size_t i = 0; i < children.size(); ++i) {
    const auto* node = in_.state->objects.find(children[i]);
    if (node != nullptr && sim::kind_of(node->body) == sim::ObjectKind::Listener) last_listener = i;
  }
  const auto effects_after = [&] {
    if (in_.effects != nullptr) in_.effects->draw_sprites_and_particles(*in_.state, *in_.view, list_);
  };
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] != 0) draw_object(children[i]);
    if (i == last_listener) effects_after();
  }
  if (last_listener == children.size()) effects_after();
}

// Picks the drawer by the body's type at compile time. A drawer's failure is recorded in `parts_`
// under its frame part and the walk goes on, so one failed object doesn't stop the rest. A
// `return` inside the visitor leaves just this object.
void ObjectWalk::draw_body(sim::ObjectId id, const sim::ObjectBody& body) {
  const sim::MatchState& state = *in_.state;
  const ViewInfo& view = *in_.view;
  const std::int32_t f = view.step_fraction;
  const std::int32_t lv = state.settings.logic_version();
  std::visit(
      [&](const auto& b) {
        using B = std::decay_t<decltype(b)>;
        if constexpr (std::is_same_v<B, sim::Landscape>) {
          draw_landscape(b);
        } else if constexpr (std::is_same_v<B, sim::OilDrum>) {
          const sim::Entity e = preview(id, b.entity);
          const OilDrumView v{e.x, e.y, order_of(state, b.entity_handle), b.heat, b.heat_limit,
                              static_cast<std::uint8_t>(e.in_water != 0 || b.sunk != 0), view.frames};
          if (auto drawn = draw_oil_drum(v, list_); !drawn) parts_.fail(FramePart::objects, drawn.error());
        } else if constexpr (std::is_same_v<B, sim::Gravestone>) {
          const sim::Entity e = preview(id, b.entity);
          if (b.team < 1 || b.team > 6) return;
          // The grave pictures are indexed from 0, so team 1 is at 0. The cursors, strips and
          // visibility flags are indexed by the team number itself.
          const auto t = static_cast<std::size_t>(b.team - 1);
          // The request's grave 0 to 5 is a built-in grave 1 to 6; -1 the team's own.
          const sim::setup::TeamSlot* slot =
              in_.request != nullptr ? sim::setup::round_team(*in_.request, b.team) : nullptr;
          // Adding one moves the request's -1 to 0 and its 0 to 5 to 1 to 6. With no request or no
          // slot for the team, built-in grave 1 is used.
          const std::int32_t grave = slot != nullptr ? slot->grave + 1 : 1;
          const auto& pictures = in_.pictures->graves[t];
          draw_gravestone({e.x, e.y, order_of(state, b.entity_handle), grave, b.facing,
                           static_cast<std::uint8_t>(b.sunk != 0), b.phase, pictures[0], pictures[1]},
                          list_);
        } else if constexpr (std::is_same_v<B, sim::Projectile>) {
          draw_projectile_object(id, b);
        } else if constexpr (std::is_same_v<B, sim::Arrow>) {
          const sim::Entity e = preview(id, b.entity);
          draw_arrow({e.x, e.y, order_of(state, b.entity_handle), static_cast<std::uint8_t>(e.in_water != 0 || b.sunk != 0),
                      b.angle},
                     list_);
        } else if constexpr (std::is_same_v<B, sim::GasCloud>) {
          push_gas_cloud(b, lv, f, list_);
        } else if constexpr (std::is_same_v<B, sim::Decor>) {
          push_decor(decor_record(b), f, in_.detail, list_);
        } else if constexpr (std::is_same_v<B, sim::Strike>) {
          draw_strike({b.x, b.y, b.phase, 0, b.spec.drop_speed, 0, f}, list_);
        } else if constexpr (std::is_same_v<B, sim::DragonBall>) {
          draw_dragon_ball({b.x, b.y, b.phase, 0, 0, f}, list_);
        } else if constexpr (std::is_same_v<B, sim::Crate>) {
          draw_crate_object(id, b);
        } else if constexpr (std::is_same_v<B, sim::Worm>) {
          draw_worm_object(id, b);
        } else if constexpr (std::is_same_v<B, sim::Fire>) {
          // A fire seen for the first time starts at angle 0; later frames get the same stored
          // entry back, until prune drops it.
          auto& angle = memory_.fire_angles.try_emplace(id, 0).first->second;
          // Filled by position: the body's life becomes the size, its flicker the time, its jitter
          // the settling offset and its list index the layer part. The world's wind and gravity
          // follow.
          const FireView v{b.x, b.y, b.vx, b.vy, b.life, b.flicker, b.jitter_x, b.jitter_y,
                           static_cast<std::uint8_t>(b.loose != 0), b.list_index, state.world_water.wind,
                           state.world_water.gravity, f};
          draw_fire(v, angle, list_);
        } else if constexpr (std::is_same_v<B, sim::Team>) {
          draw_team_object(b);
        } else if constexpr (std::is_same_v<B, sim::Mine>) {
          draw_mine_object(id, b);
        } else if constexpr (std::is_same_v<B, sim::Listener>) {
          // The floating effects float under the effects' listener.
          if (b.tag.class_id != kEffectsListenerClass || in_.effects == nullptr) return;
          // A value here means failure, the opposite of the drawers that return an expected
          // result, which is why the test isn't negated.
          if (auto failed = in_.effects->draw_floating(state, view, list_)) parts_.fail(FramePart::popups, *failed);
        }
        // The Manager, timed charges and strike worms have no drawer.
      },
      body);
}

// The gradient and bands come from the effects' weather look, so without effects or a look nothing
// of the landscape is drawn. If the land pieces fail, the effects' land drawing is skipped too; a
// failure in that second stage is reported under the wind bar's part.
void ObjectWalk::draw_landscape(const sim::Landscape& body) {
  const std::optional<WeatherLook> weather =
      in_.effects != nullptr ? in_.effects->weather_look() : std::optional<WeatherLook>();
  if (!weather) return;
  const sim::MatchState& state = *in_.state;
  LandInput in;
  in.land_x = body.entity.x;
  in.land_y = body.entity.y;
  in.land_width = body.width;
  in.gradient_word = weather->gradient_word;
  in.gradient = weather->gradient;
  in.bands = weather->bands;
  in.water_line = state.world_water.water_line;
  in.fraction = in_.view->step_fraction;
  in.detail = in_.detail;
  in.strip_tint = in_.strip_tint;
  in.map_left = state.land.left_limit;
  in.map_right = state.land.right_limit;
  in.map_top = state.land.top_limit;
  in.view_bottom = in_.view_bottom;
  in.map_height = body.height;
  in.backdrop = in_.backdrop;
  in.water = in_.water;
  if (auto pushed = push_land_pieces(in, list_); !pushed) {
    parts_.fail(FramePart::land, pushed.error());
    return;
  }
  if (auto drawn = in_.effects->draw_land(body, *in_.view, in_.detail, in_.debris_depth, list_); !drawn) {
    parts_.fail(FramePart::wind_bar, drawn.error());
  }
}

void ObjectWalk::draw_projectile_object(sim::ObjectId id, const sim::Projectile& b) {
  const sim::MatchState& state = *in_.state;
  const ViewInfo& view = *in_.view;
  // Objects that don't need it are spared the preview: a shot is previewed when its pose moves or
  // its flight word is 1, and otherwise drawn from the body's own entity.
  const bool moves = pose_moves(b.entity) || b.flight == 1;
  const sim::Entity e = moves ? preview(id, b.entity) : b.entity;
  const LabelSettings ls = labels();
  // Adds the signed distance from the shot to the view's origin, positive when the shot lies to
  // the left. The worms' votes and the team cursors add to the same sum.
  if (b.flight != 0) side_count_ += view.origin_x - e.x;
  // The starting spin is worked out on each call but stored on the first draw alone; after that
  // the entry kept under this id is used until prune removes it.
  auto& spin = memory_.projectile_spins
                   .try_emplace(id, projectile_start_spin(b.fuse_left, b.timer_left, b.dig_time, b.stage.timer))
                   .first->second;
  // Notes that this object may own label pictures, so that prune can have the store drop them once
  // the object is gone.
  memory_.object_picture_ids.insert(id);
  ProjectileView v;
  v.x = e.x;
  v.y = e.y;
  v.vx = e.vx;
  v.vy = e.vy;
  v.angle = e.angle;
  v.spin = e.spin;
  v.moving = static_cast<std::uint8_t>(e.moved != 0);
  v.pinned = static_cast<std::uint8_t>(e.pinned != 0);
  v.water = static_cast<std::uint8_t>(e.in_water != 0);
  v.water_2 = static_cast<std::uint8_t>(b.sunk != 0);
  v.order = order_of(state, b.entity_handle);
  // A direction of 0 counts as 1, so the facing is either -1 or 1.
  v.facing = b.direction < 0 ? -1 : 1;
  // The shot's picture turns with its flight.
  v.first = {static_cast<std::uint32_t>(b.stage.picture), 2};
  v.second = {static_cast<std::uint32_t>(b.spec.fragments.picture), 2};
  v.fuse = b.fuse_left;
  v.fuse_length = b.stage.fuse;
  v.flight_kind = b.flight;
  v.fraction = view.step_fraction;
  v.counter = static_cast<std::int32_t>(state.frame_block.frame);
  v.water_line = state.world_water.water_line;
  v.frames = view.frames;
  // The precise clock needs both the setting and labels being allowed at all.
  v.precise = static_cast<std::uint8_t>(labels_allowed(ls) && ls.precise != 0);
  v.black = view.colours[kRoleBlack];
  v.grey = view.colours[kRoleGrey];
  v.white = view.colours[kRoleWhite];
  LabelPictures& pictures = labels_of(&LabelStore::projectile, id);
  if (auto drawn = draw_projectile(v, spin, pictures, list_); !drawn) parts_.fail(FramePart::shots, drawn.error());
  const auto t = b.launch.team;
  const sim::setup::TeamSlot* slot =
      t >= 1 && t <= 6 && in_.request != nullptr ? sim::setup::round_team(*in_.request, t) : nullptr;
  const std::int32_t colour = slot != nullptr ? slot->colour : 0;
  // A team outside 1 to 6 is passed as 0 with colour 0. The pointer shares the shot's draw order
  // and its label store.
  const ProjectilePointerView pv{e.x, e.y, e.vx, e.vy, v.order, t >= 1 && t <= 6 ? t : 0, colour,
                                 state.land.left_limit, state.land.right_limit, state.land.top_limit,
                                 state.settings.logic_version(), view.colours[kRoleBlack], view.colours[kRoleGrey]};
  if (auto drawn = draw_pointer(pv, pictures, list_); !drawn) parts_.fail(FramePart::shots, drawn.error());
}

void ObjectWalk::draw_crate_object(sim::ObjectId id, const sim::Crate& b) {
  const sim::MatchState& state = *in_.state;
  const ViewInfo& view = *in_.view;
  memory_.object_picture_ids.insert(id);
  const sim::Entity e = preview(id, b.entity);
  const auto found = memory_.crates.find(id);
  CrateView v;
  v.x = e.x;
  v.y = e.y;
  v.order = order_of(state, b.entity_handle);
  v.kind = b.spec.kind;
  v.state = e.state;
  v.marked = static_cast<std::uint8_t>(b.spec.mark != 0);
  v.contents = b.spec.weapon;
  const auto& names = in_.pictures->crate_names;
  // Contents of 0 and numbers beyond the name list leave the name empty. The name is a view of the
  // text in the picture data, not a copy, so that text has to stay in place while the crate is
  // drawn.
  if (v.contents > 0 && static_cast<std::size_t>(v.contents) < names.size()) {
    v.contents_name = names[static_cast<std::size_t>(v.contents)];
  }
  v.super_59 = state.weapon59_super;
  // A crate that update hasn't recorded yet is drawn at time 0.
  v.time = found != memory_.crates.end() ? found->second.time : 0;
  v.fall_time = b.parachute_progress;
  v.countdown = b.fuse_ms;
  v.water = static_cast<std::uint8_t>(e.in_water != 0);
  v.labels = labels();
  LabelPictures& pictures = labels_of(&LabelStore::object, id);
  if (auto drawn = draw_crate(v, pictures, list_); !drawn) parts_.fail(FramePart::objects, drawn.error());
  const CratePointerView pv{e.x, e.y, v.order, 0, view.origin_x, view.origin_y, view.width, view.height,
                            state.settings.logic_version(), view.colours[kRoleBlack], view.colours[kRoleGrey]};
  if (auto drawn = draw_crate_pointer(pv, pictures, list_); !drawn) parts_.fail(FramePart::objects, drawn.error());
}

// Position, angle, spin and water come from the previewed entity; fuse, trigger and dud come from
// the body, so the fuse shown is the one at the last step. The label values and the replacement
// fuse keep their defaults.
void ObjectWalk::draw_mine_object(sim::ObjectId id, const sim::Mine& b) {
  const sim::MatchState& state = *in_.state;
  memory_.object_picture_ids.insert(id);
  const sim::Entity e = preview(id, b.entity);
  MineView v;
  v.x = e.x;
  v.y = e.y;
  v.angle = e.angle;
  v.spin = e.spin;
  v.order = order_of(state, b.entity_handle);
  v.water = static_cast<std::uint8_t>(e.in_water != 0);
  v.water_2 = static_cast<std::uint8_t>(b.sunk != 0);
  v.active = static_cast<std::uint8_t>(b.triggered != 0);
  v.fuse = b.fuse_left;
  v.dud = static_cast<std::uint8_t>(b.dud != 0);
  v.fraction = in_.view->step_fraction;
  v.labels = labels();
  if (auto drawn = draw_mine(v, labels_of(&LabelStore::object, id), list_); !drawn) parts_.fail(FramePart::objects, drawn.error());
}

// Draws the team's strip, its cursor and the ready prompt, recording the failures separately so
// that one failing doesn't hold back the others. The range test guards the arrays that are indexed
// by team number.
void ObjectWalk::draw_team_object(const sim::Team& b) {
  const std::int32_t t = b.team;
  if (t < 1 || t > 6) return;
  const sim::MatchState& state = *in_.state;
  const ViewInfo& view = *in_.view;
  const auto ti = static_cast<std::size_t>(t);
  TeamCursorState& cursor = memory_.cursors[ti];
  const std::uint32_t flags = team_flags(state, t);
  const TeamStripView strip{cursor.strip_level, flags, view.hud_width, view.previous_hud_view_height,
                            in_.pictures->status_picture_id};
  if (auto drawn = draw_team_strip(strip, memory_.strips[ti], in_.pictures->team_icons, view.colours[kRoleGrey],
                                   view.colours[kRoleBlack], list_);
      !drawn) {
    parts_.fail(FramePart::team_strip, static_cast<std::int32_t>(drawn.error()));
  }
  TeamCursorView c;
  const std::uint8_t visible = in_.visibility->visible[ti];
  // Hiding takes both conditions: the viewer can't see the team and the team's hidden bit is set.
  // An unseen team without the bit keeps its cursor.
  c.hidden = static_cast<std::uint8_t>(visible == 0 && (flags & kHiddenBit) != 0);
  c.marker = static_cast<std::uint8_t>(b.target_given != 0);
  c.marker_x = b.target_x;
  c.marker_y = b.target_y;
  c.marker_time = cursor.arrow_time;
  c.colour = b.colour;
  c.pointer_on = cursor.pointer_on;
  c.cursor_on = cursor.cursor_on;
  c.cursor_x = view.cursor_x;
  c.cursor_y = view.cursor_y;
  c.view_x = view.origin_x;
  c.pointer_kind = b.weapon;
  const sim::TeamRecord& record = state.team(t);
  // The flag is set when the team is still in and one of its worms is in state 100. The clamp
  // holds the loop to at most eight records, whatever the count says, and a negative count gives
  // none.
  if (record.out == 0) {
    const std::int32_t n = std::clamp(record.worm_count, 0, 8);
    for (std::int32_t w = 0; w < n; ++w) {
      if (record.worms[static_cast<std::size_t>(w)].state() == 100) c.pointer_flag = 1;
    }
  }
  c.logic_version = state.settings.logic_version();
  c.pointer_index = b.target_image;
  const auto& pointers = in_.pictures->pointers;
  if (b.target_image >= 0 && static_cast<std::size_t>(b.target_image) < pointers.size()) {
    c.pointer = pointers[static_cast<std::size_t>(b.target_image)];
  }
  c.angle = cursor.angle;
  side_count_ += draw_team_cursor(c, list_);
  // The prompt holds a view of the name, not a copy, so this string has to live until
  // draw_ready_prompt has returned.
  const std::string name = in_.request != nullptr ? team_name(*in_.request, t) : std::string();
  const ReadyPromptView ready{b.ready_left,
                              view.frames,
                              b.colour,
                              name,
                              in_.pictures->ready_text,
                              view.colours[kRoleBlack],
                              view.colours[kRoleGrey],
                              view.hud_height};
  if (auto drawn = draw_ready_prompt(ready, store(in_.labels.team), list_); !drawn) {
    parts_.fail(FramePart::ready_prompt, drawn.error());
  }
}

void ObjectWalk::draw_worm_object(sim::ObjectId id, const sim::Worm& b) {
  const sim::MatchState& state = *in_.state;
  const ViewInfo& view = *in_.view;
  const std::int32_t f = view.step_fraction;
  auto found = memory_.worms.find(id);
  // A worm can be drawn before update has recorded it, so its record is made here when it is
  // missing.
  if (found == memory_.worms.end()) found = memory_.worms.emplace(id, WormState::make(b, view.worm_labels)).first;
  WormState& ws = found->second;
  // A pinned worm is moved by pinned_pose, even if it is also marked as moved; one that moves
  // freely goes through the preview, and one at rest is used as it stands.
  const sim::Entity pose = b.entity.pinned != 0 ? pinned_pose(b.entity, f)
                           : b.entity.moved != 0 ? preview(id, b.entity)
                                                 : b.entity;
  // A hidden worm leaves before its side vote, so its position doesn't sway the side count either.
  if (!worm_shown(state, b, *in_.visibility)) return;
  const bool current = is_current_worm(state, b);
  side_count_ += worm_side_vote(b, view.origin_x, current);
  const WormNames names = worm_names(b);
  const auto t = static_cast<std::int32_t>(b.team);
  const std::int32_t lv = state.settings.logic_version();

  WormView v;
  v.state = pose.state;
  v.x = pose.x;
  v.y = pose.y;
  v.angle = pose.angle;
  v.vx = pose.vx;
  v.vy = pose.vy;
  v.pose_word = pose.roll_radius;
  v.colour = b.team_colour;
  v.order = order_of(state, b.entity_handle);
  // The words are numbered from 1. Index 0 and the numbers not set here, 2 to 6 and 16, stay 0.
  auto& w = v.words;
  w[1] = b.teleport_progress;
  w[7] = static_cast<std::int32_t>(b.walk_phase);
  w[8] = b.walk_anchor;
  w[9] = b.jet_tilt;
  w[10] = b.jet_thrust_x;
  w[11] = b.jet_thrust_y;
  w[12] = b.walk_dir;
  w[13] = b.animation.picture;
  w[14] = b.animation.position;
  w[15] = b.jet_fuel;
  v.facing = b.facing;
  v.target_aim = b.aim_angle;
  // The view counts the eased pairs from 1 and the memory from 0, so pair 2 is pairs[1] and pair 4
  // is pairs[3].
  v.arrow = ws.pairs[1];
  v.current = static_cast<std::uint8_t>(current);
  v.no_idle = static_cast<std::uint8_t>(b.fidget_off != 0);
  v.names = names.texts;
  v.labels = ws.pairs[3];
  v.x0 = state.land.left_limit;
  v.x1 = state.land.right_limit;
  v.y0 = state.land.top_limit;
  v.black = view.colours[kRoleBlack];
  v.grey = view.colours[kRoleGrey];
  v.third = view.colours[kRoleThird];
  v.see_through = view.see_through;
  v.label_mode = view.worm_labels;
  v.label_flag = static_cast<std::uint8_t>(in_.few_labels);
  v.team_out = static_cast<std::uint8_t>(team_status(state, t) != 0);
  v.team_bit_3 = static_cast<std::uint8_t>((team_flags(state, t) & kHiddenBit) != 0);
  v.logic_version = lv;
  v.fraction = f;
  v.frames = view.frames;
  memory_.object_picture_ids.insert(id);
  LabelPictures& pictures = labels_of(&LabelStore::worm, id);

  draw_jet_flames(v, list_);
  const auto k = static_cast<std::size_t>(ws.icon);
  const auto& icons = in_.pictures->worm_icons;
  // The test is on the current scale, not its target, so an icon easing away is drawn until it
  // reaches 0. Icon number 0 means none, and a number without a loaded picture is skipped.
  if (ws.pairs[4].current != 0 && k > 0 && k < icons.size() && icons[k]) {
    WormIconView iv;
    iv.x = pose.x;
    iv.y = pose.y;
    iv.order = v.order;
    iv.shown = 1;
    iv.icon = *icons[k];
    iv.present = 1;
    iv.number = static_cast<std::int32_t>(k);
    iv.scale = ws.pairs[4].current;
    iv.scale_target = ws.pairs[4].target;
    iv.side = b.facing_eased;
    iv.side_target = b.facing;
    iv.fraction = f;
    iv.blink = view.frames;
    iv.blink_a = view.colours[kRoleGrey];
    iv.blink_b = view.colours[kRoleWhite];
    iv.fill = view.colours[kRoleBlack];
    const std::optional<WormIconPicture> own =
        in_.labels.objects != nullptr ? in_.labels.objects->worm_icon(id) : std::nullopt;
    // The image id and the surface have to come from the same source: the worm's own picture when
    // the store has one, else the shared worm picture with no surface.
    iv.image = own ? own->image : in_.pictures->worm_picture_id;
    if (auto drawn = draw_worm_icon(iv, ws.icon_cache, list_, own ? own->surface : nullptr); !drawn) {
      parts_.fail(FramePart::worm_icons, static_cast<std::int32_t>(drawn.error()));
    }
  }
  if (auto drawn = draw_worm_sprite(v, list_); !drawn) parts_.fail(FramePart::worms, drawn.error());
  if (auto drawn = draw_rising_label(v, pictures, list_); !drawn) parts_.fail(FramePart::worms, drawn.error());
  const RopeShotView shot{pose.x, pose.y, static_cast<std::uint8_t>(b.rope_flying != 0),
                          static_cast<std::int32_t>(b.rope_angle), b.rope_travel, f, lv,
                          view.colours[kRoleWhite], view.colours[kRoleGrey]};
  draw_rope_shot(shot, list_);
  // A worm in water keeps its flames, icon, sprite, rising label and rope shot, which are handled
  // above, but gets no pointer, name labels, aim, turn arrow, rope or thought cloud.
  if (pose.in_water != 0) return;
  if (auto drawn = draw_pointer(v, pictures, list_); !drawn) parts_.fail(FramePart::worms, drawn.error());
  if (auto drawn = draw_worm_labels(v, pictures, list_); !drawn) parts_.fail(FramePart::worms, drawn.error());
  AimView aim;
  aim.x = pose.x;
  aim.y = pose.y;
  aim.aiming = static_cast<std::uint8_t>(b.weapon != 0);
  aim.crosshair = static_cast<std::uint8_t>(b.aim_mode != 0);
  aim.state = pose.state;
  aim.blend = worm_aim_blend(b);
  aim.shown_angle = b.aim_angle_eased;
  aim.target_angle = b.aim_angle;
  aim.facing = b.facing;
  aim.facing_byte = b.aim_reversed;
  aim.charge = static_cast<std::uint32_t>(b.power);
  aim.colour = b.team_colour;
  aim.fraction = f;
  aim.logic_version = lv;
  aim.sight = static_cast<std::uint8_t>((team_flags(state, t) & kSightBit) != 0);
  // The index test protects the weapon table; when the weapon is out of range the three sight
  // words stay 0 while the sight flag stays set.
  if (aim.sight != 0 && b.weapon < state.weapons.size()) {
    // The sight follows the weapon's class, variant and launcher words.
    const auto& row = state.weapons[static_cast<std::size_t>(b.weapon)].words;
    aim.sight_kind = row[12];
    aim.sight_variant = row[13];
    aim.sight_group = row[14];
  }
  aim.team_shown = t >= 1 && t <= 6 ? in_.visibility->visible[static_cast<std::size_t>(t)] : 0;
  aim.counter = static_cast<std::int32_t>(state.frame_block.frame);
  aim.water_line = state.world_water.water_line;
  aim.core = view.colours[kRoleWhite];
  aim.outline = view.colours[kRoleGrey];
  const MatchLand land(state);
  draw_aim(aim, ws.aim, land, list_);
  draw_turn_arrow(v, list_);
  if (b.entity.on_line != 0) {
    // The step count is held between 0 and the length of the planned arc: 5 steps on an arc of 3
    // give 3, and a negative count gives 0.
    const auto n = static_cast<std::size_t>(std::clamp<std::int64_t>(b.entity.line_steps, 0,
                                                                    std::ssize(b.entity.planned_arc)));
    // The bends are kept in a member because the rope view refers to them by span, so the buffer
    // mustn't be resized before draw_rope returns. At least one zero element is kept, so with no
    // steps the span isn't empty although the segment count is 0.
    bends_.assign(std::max<std::size_t>(n, 1), 0);
    for (std::size_t i = 0; i < n; ++i) bends_[i] = b.entity.planned_arc[i].bend;
    const RopeView rope{1,
                        b.entity.line_anchor_x,
                        b.entity.line_anchor_y,
                        bends_,
                        static_cast<std::int32_t>(n),
                        pose.x,
                        pose.y,
                        view.colours[kRoleWhite],
                        view.colours[kRoleGrey]};
    draw_rope(rope, list_);
  }
  draw_thought_cloud(v, list_);
}

}  // namespace pvr::renderer::match_view
