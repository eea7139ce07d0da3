/// @file fire.cpp Making fires, the fire list, and the fire's rules: its
/// flight, burning land and objects, spreading and blasts.
#include "sim/objects/fire.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <limits>
#include <variant>

#include "sim/core/camera.h"
#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/services.h"

namespace pvr::sim {

namespace {

/// Message 2 to the fire from itself, the observer told first.
void run_frame_of(ObjectRef self, ObjectId id) {
  Message message;
  message.type = kinds::kFrameTick;
  message.sender = id;
  self.context().deliver_message(id, message);
}

// Asked again after a nested frame, because remove_fire flags the node and leaves it to be found
// in the tree.
bool fire_alive(const MatchState& state, ObjectId id) {
  const ObjectTree::Node* node = state.objects.find(id);
  return node != nullptr && node->dead == 0;
}

/// Enters the new fire in the list; the caller is the spreading fire.
void register_fire(MatchState& state, ObjectId id, std::optional<ObjectRef> caller) {
  // The new fire is left out of a rebuild because its list index has not been assigned yet and
  // could claim another fire's slot.
  sync_fire_list(state, id);
  std::vector<ObjectId>& list = state.status.fire_ids;
  auto slot = std::ranges::find(list, ObjectId{0});
  if (slot == list.end()) {
    // A fire limit of 0 or less leaves no slots. The new fire stays in the tree without a place in
    // the list.
    if (list.empty()) {
      note_fidelity(state.fidelity_notes, kNoFireRoomNote);
      return;
    }
    // The fire made earliest gives way; the first in slot order on a tie.
    auto oldest = list.end();
    std::uint32_t oldest_frame = 0;
    for (auto it = list.begin(); it != list.end(); ++it) {
      const ObjectTree::Node* node = state.objects.find(*it);
      const Fire* fire = node == nullptr ? nullptr : std::get_if<Fire>(&node->body);
      if (fire != nullptr && (oldest == list.end() || fire->registered_frame < oldest_frame)) {
        oldest = it;
        oldest_frame = fire->registered_frame;
      }
    }
    // Falls back to the first slot when none of the listed ids leads to a fire.
    if (oldest == list.end()) oldest = list.begin();
    // An index is kept in place of the iterator, since remove_fire and a nested frame may rebuild
    // the list.
    const std::size_t index = static_cast<std::size_t>(oldest - list.begin());
    const ObjectId giver = *oldest;
    // A fire other than the spreading one can be removed at once. The spreading fire is still in
    // the middle of its own frame, so it is treated separately below.
    if (!caller || giver != caller->id()) {
      remove_fire(state, giver);
    } else if (state.settings.logic_version() < 60) {
      Fire& spreading = fire_at(state.objects, giver);
      // With no pending frame the spreading fire is just marked, and its next burn_step removes
      // it. With one pending, and while it is above the water, that shortened frame is run here.
      // If it dies in it, the new fire is left without a slot.
      if (spreading.pending < 0) {
        spreading.put_out = 1;
      } else if ((spreading.y >> 16) < state.frame_block.water_level) {
        run_frame_of(*caller, giver);
        if (!fire_alive(state, giver)) {
          note_fidelity(state.fidelity_notes, kFirePutOutBySpreadNote);
          return;
        }
      }
    } else {
      // Not removed here: the burn_step that follows the spreading finds life at 0 and does it.
      fire_at(state.objects, giver).life = 0;
    }
    // The list may have been brought to its length again meanwhile.
    if (index >= list.size()) return;
    slot = list.begin() + static_cast<std::ptrdiff_t>(index);
  }
  *slot = id;
  Fire& fire = fire_at(state.objects, id);
  // The slot and this index must agree, because remove_fire frees a slot through the index and
  // sync_fire_list rebuilds the list from it.
  fire.list_index = static_cast<std::int32_t>(slot - list.begin());
  fire.registered_frame = state.frame_block.frame;
  if (caller) {
    const Fire& spreading = fire_at(state.objects, caller->id());
    // Happens when the first of two children took the spreading fire's slot. The second child then
    // inherits the pending state and runs its shortened frame at once.
    if (spreading.put_out != 0 && spreading.pending >= 0) {
      fire.pending = spreading.pending;
      run_frame_of(*caller, id);
    }
  }
}

}  // namespace

// Makes a fire under the listener and enters it in the list. The checks come before the draws, so
// a refused fire leaves the generator untouched. The returned id is no promise of a living fire:
// with a caller, registration can run the new fire's first frame and end it there.
ObjectId create_fire(MatchState& state, const FireSpec& spec, std::optional<ObjectRef> caller) {
  const ObjectId listener = state.objects.find_by_tag(0, kClassFireListener);
  if (listener == 0) {
    note_fidelity(state.fidelity_notes, kFireNoListenerNote);
    return 0;
  }
  std::int32_t lifetime = spec.lifetime;
  if (lifetime == 0) {
    if (state.settings.logic_version() < 52) {
      state.outcome = 6;
      return 0;
    }
    lifetime = 1;
  }
  const auto a = static_cast<std::int32_t>(static_cast<std::uint32_t>(lifetime) * 50u);
  // The wrapped product can be 0 even for a nonzero lifetime, and it is the divisor below.
  if (a == 0) {
    note_fidelity(state.fidelity_notes, kFireLifetimeNote);
    return 0;
  }
  const std::uint32_t r1 = state.draw_main_random();
  const std::uint32_t r2 = state.draw_main_random();
  Fire body;
  body.spread_timer = 0;
  body.life = 0xFFFF;
  body.flicker = static_cast<std::uint16_t>(r1);
  // The 64-bit quotient fits: |a| is at least 50.
  body.decay = static_cast<std::int32_t>(static_cast<std::uint16_t>(r2) / 500 + 0x3E80000 / a);
  body.x = spec.x;
  body.y = spec.y;
  body.vx = spec.vx;
  body.vy = spec.vy;
  body.loose = 1;
  body.burning = 1;
  body.registered_frame = state.frame_block.frame;
  body.spec = spec;
  body.serial = state.status.fire_serial & 0xFF;
  body.put_out = 0;
  // -1 means no shortened frame is waiting; 0 or 1 would hold whether the spreading fire moved.
  body.pending = -1;
  // Must precede register_fire, which looks the new fire up in the tree by its id.
  const ObjectId id = state.objects.add_child(listener, body);
  state.status.fire_serial += 1;
  register_fire(state, id, caller);
  return id;
}

void four_fires(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t lifetime, std::int32_t spreads,
                std::int32_t team) {
  constexpr std::int32_t kEight = 8 << 16;
  // Four diagonals at 8 pixels a frame on each axis. Their order is part of the result, since each
  // create_fire makes its own draws.
  constexpr std::array<std::array<std::int32_t, 2>, 4> kSpeeds{
      {{-kEight, -kEight}, {kEight, -kEight}, {-kEight, kEight}, {kEight, kEight}}};
  for (const auto& [vx, vy] : kSpeeds) {
    const FireSpec spec{.x = x,
                        .y = y,
                        .vx = vx,
                        .vy = vy,
                        .side = 0,
                        .reserved_5 = 4,
                        .push_word = 1,
                        .lifetime = lifetime,
                        .spread_delay = 100,
                        .spreads = spreads,
                        .steady = 0,
                        .team = team};
    create_fire(state, spec, std::nullopt);
  }
}

void twelve_fires(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t team) {
  // From logic version 392 a start position beyond the 32-bit range stops at the limit; before
  // that it wraps to the other side.
  const bool saturate = state.settings.logic_version() >= 392;
  const auto add = [saturate](std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (saturate) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  // Takes the middle 16 bits of the draw, centres them and multiplies by 16, which spreads the
  // fires from -8 to just under 8 pixels on either axis.
  const auto offset = [](std::uint32_t r) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(r >> 8)) - 0x8000u) * 16;
  };
  for (int i = 0; i < 12; ++i) {
    // Both position draws come before the two inside create_fire, so a fire that is made uses four
    // in this order.
    const std::uint32_t r1 = state.draw_main_random();
    const std::uint32_t r2 = state.draw_main_random();
    const FireSpec spec{.x = add(x, offset(r1)),
                        .y = add(y, offset(r2)),
                        .vx = 0,
                        .vy = 0x40000,
                        .side = 0,
                        .reserved_5 = 8,
                        .push_word = 1,
                        .lifetime = 5000,
                        .spread_delay = 100,
                        .spreads = 0,
                        .steady = 0,
                        .team = team};
    create_fire(state, spec, std::nullopt);
  }
}

void sync_fire_list(MatchState& state, ObjectId except) {
  std::vector<ObjectId>& list = state.status.fire_ids;
  const auto slots = static_cast<std::size_t>(std::max(state.fire_limit, 0));
  // The list is rebuilt when its length differs from the limit. Otherwise it is trusted as it
  // stands and except has no effect.
  if (list.size() == slots) return;
  list.assign(slots, 0);
  for (const ObjectTree::Node& node : state.objects) {
    const Fire* fire = std::get_if<Fire>(&node.body);
    if (fire == nullptr || node.dead != 0 || node.id == except) continue;
    // A fire whose index lies beyond a shortened list goes on burning without a slot. If two
    // living fires hold the same index, the later one in tree order gets it.
    if (fire->list_index >= 0 && static_cast<std::size_t>(fire->list_index) < slots) {
      list[static_cast<std::size_t>(fire->list_index)] = node.id;
    }
  }
}

void remove_fire(MatchState& state, ObjectId id) {
  sync_fire_list(state, 0);
  std::vector<ObjectId>& list = state.status.fire_ids;
  if (const ObjectTree::Node* node = state.objects.find(id); node != nullptr) {
    if (const Fire* fire = std::get_if<Fire>(&node->body)) {
      const auto index = static_cast<std::size_t>(fire->list_index);
      // The slot is cleared just when it still holds this fire, because a newer fire may have
      // taken it while this one burned on.
      if (fire->list_index >= 0 && index < list.size() && list[index] == id) list[index] = 0;
    }
  }
  unlist_entity(state, id);
}

namespace {

constexpr std::int32_t kI32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int32_t kI32Max = std::numeric_limits<std::int32_t>::max();

// Keeps the low 32 bits: 0x80000000 becomes the lowest value, where clamp32 gives the highest.
std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint64_t>(v)); }
std::int32_t clamp32(std::int64_t v) { return static_cast<std::int32_t>(std::clamp<std::int64_t>(v, kI32Min, kI32Max)); }

/// a + b, saturating at the 32-bit limits when asked, else wrapping.
std::int32_t fire_add(std::int32_t a, std::int32_t b, bool saturate) {
  const std::int64_t sum = std::int64_t{a} + b;
  return saturate ? clamp32(sum) : wrap32(sum);
}

/// Event 64 at the fire, then three second-generator steps per particle.
void fire_particles(ObjectRef self, const Fire& fire, std::int32_t kind, std::int32_t n) {
  if (n <= 0) return;
  MatchState& state = self.state();
  self.context().emit(events::FlameParticles{fire.x, fire.y, kind, n, state.second_random});
  // The event above holds the generator's value from before these steps; 4 particles move it by
  // 12.
  state.second_random = advance_random(state.second_random, 0, 3 * static_cast<std::uint64_t>(n));
}

/// The fire's flight of one frame under random wind, gravity and drag;
/// true when it moved.
bool move_fire(Fire& fire, MatchState& state) {
  const std::int32_t lv = state.settings.logic_version();
  // A fire at rest on land leaves before the draws, so resting fires do not advance the main
  // generator here.
  if (fire.vx == 0 && fire.vy == 0 && land_pixel(state, fire.x >> 16, (fire.y >> 16) + 1)) return false;
  state.set_lose_control_timer(12);
  const std::uint32_t r1 = state.draw_main_random();
  const std::uint32_t r2 = state.draw_main_random();
  const std::int32_t wind = state.world_water.wind;
  const std::int32_t gravity = state.world_water.gravity;
  // The draw is centred by taking off 0x8000, so it adds from -0.5 to just under 0.5 of a pixel to
  // wind and speed. The vertical sum takes gravity twice.
  const std::int32_t sx = wrap32(std::int64_t{static_cast<std::uint16_t>(r1)} + wind + fire.vx - 0x8000);
  const std::int32_t sy = wrap32(std::int64_t{static_cast<std::uint16_t>(r2)} + fire.vy + 2 * std::int64_t{gravity} - 0x8000);
  // Drag keeps about nine tenths of the speed: 0x10000 becomes 0xE666.
  fire.vx = static_cast<std::int32_t>((std::int64_t{sx} * 0xE666) >> 16);
  fire.vy = static_cast<std::int32_t>((std::int64_t{sy} * 0xE666) >> 16);

  const bool fine = lv >= 487;
  const bool saturate = lv >= 392;
  std::int64_t t = 655;
  const std::int64_t m = std::max(std::abs(std::int64_t{fire.vx}), std::abs(std::int64_t{fire.vy}));
  // Shortens the steps of very fast fires so that no step covers a whole pixel. At 200 pixels a
  // frame t is 327 instead of 655. The test on m also keeps 0 from being the divisor.
  if (fine && m > 2) t = std::min<std::int64_t>(655, std::int64_t{0xFFDC0000} / m);
  std::int32_t px = fire.x;
  std::int32_t py = fire.y;
  std::int64_t o = 0;
  // Walks along the frame's path and tests the land at points about a hundredth apart, starting at
  // offset 0, so a fire already inside land stops where it is. px and py hold the last free point,
  // where the fire ends up on a hit.
  while (true) {
    const auto ox = static_cast<std::int32_t>((std::int64_t{fire.vx} * o) >> 16);
    const auto oy = static_cast<std::int32_t>((std::int64_t{fire.vy} * o) >> 16);
    const std::int32_t qx = fire_add(fire.x, ox, saturate);
    const std::int32_t qy = fire_add(fire.y, oy, saturate);
    if (land_pixel(state, qx >> 16, qy >> 16)) {
      fire.vx = 0;
      fire.vy = 0;
      fire.landed = 1;
      break;
    }
    px = qx;
    py = qy;
    if (fine) {
      // Both ways of stepping test 65500 as their last offset: the old one goes on to 66155, which
      // is over 0x10000, and stops.
      if (o >= 65500) break;
      o = std::min<std::int64_t>(o + t, 65500);
    } else {
      o += 655;
      if (o > 0x10000) break;
    }
  }
  // No change of place counts as not moved, even with speed left, and lets burn_step age the fire.
  if (px == fire.x && py == fire.y) return false;
  fire.x = px;
  fire.y = py;
  // Land directly below stops the fire too, but without setting landed.
  if (land_pixel(state, px >> 16, (py >> 16) + 1)) {
    fire.vx = 0;
    fire.vy = 0;
  }
  return true;
}

/// The land under a burning fire is cut, the more the livelier it is.
void cut_under_fire(const Fire& fire, ObjectRef self) {
  if (fire.burning == 0) return;
  // One shape per quarter of the life range: a life of 0x9000 cuts with shape 13.
  const std::int32_t shape = fire.life >= 0xC000 ? 12 : fire.life >= 0x8000 ? 13 : fire.life >= 0x4000 ? 14 : 15;
  cut_land(self, shape, fire.x >> 16, fire.y >> 16);
}

/// Pushes (and heats) the first entity it reaches that the team rules do
/// not shield.
void burn_objects(Fire& fire, ObjectRef self) {
  // The end of the round clears burning, after which a fire neither pushes objects nor cuts land.
  if (fire.burning == 0) return;
  MatchState& state = self.state();
  const std::int32_t team = fire.spec.team;
  // Half the width of the square searched: 5 pixels plus up to 15 for life, so nearly 20 for a
  // fresh fire.
  const std::int32_t reach = wrap32(std::int64_t{fire.life} * 15 + 0x50000);
  ObjectId target = 0;
  // Follows the pass order and stops at the first match, so that order decides which object burns.
  for (const ObjectId id : state.entities.ids) {
    if (id == 0) continue;
    const Entity* e = entity_of(state, id);
    // The mask admits layers 2 to 5 and 17. The test against 32 has to come first, as a larger
    // shift is undefined.
    if (e == nullptr || e->layer >= 32 || ((0x2003Cu >> e->layer) & 1u) == 0) continue;
    if (std::abs(std::int64_t{e->x} - fire.x) >= reach || std::abs(std::int64_t{e->y} - fire.y) >= reach) continue;
    const std::int32_t owner = owner_team(state, id);
    // Team rules apply when both sides have a team. Equal stock rows count as allies, and a
    // collision setting of 2 or more shields the object.
    if (team != 0 && owner != 0) {
      const bool allies = state.stock_row(team) == state.stock_row(owner);
      if ((allies ? state.settings.ally_collision() : state.settings.enemy_collision()) >= 2) continue;
    }
    target = id;
    break;
  }
  if (target == 0) return;
  const Entity& e = *entity_of(state, target);
  std::int32_t ux = wrap32(std::int64_t{e.x} - fire.x);
  // Taking off 8 pixels aims above the object's position, which tilts the push upwards.
  std::int32_t uy = wrap32(std::int64_t{e.y} - fire.y - 8 * kOne);
  fixed_normalise(ux, uy, state.settings.logic_version());
  std::array<std::uint32_t, 7> words{};
  // Words 3 and 4 are the push that entity_message reads: an eighth of the fire's speed plus the
  // unit direction, with about 0.3 more on the vertical in the direction it already has.
  const std::array<std::int32_t, 7> w{1,
                                      fire.x,
                                      fire.y,
                                      wrap32(std::int64_t{fire.vx / 8} + ux),
                                      wrap32(std::int64_t{fire.vy / 8} + uy + (uy >= 0 ? 19660 : -19660)),
                                      fire.spec.push_word,
                                      team};
  std::ranges::transform(w, words.begin(), [](std::int32_t v) { return static_cast<std::uint32_t>(v); });
  Message push;
  push.type = kinds::kPush;
  push.sender = self.id();
  push.payload = words;
  push.length = static_cast<std::int32_t>(words.size() * 4);
  self.context().deliver_message(target, push);
  // Looked up again, because the delivered message runs the target's code, which may change the
  // tree.
  Fire& after = fire_at(state.objects, self.id());
  // A pause of 100 to 227, counted down by 20 a frame, so 5 to 12 frames pass before the next
  // push.
  after.burn_delay = static_cast<std::int32_t>(state.draw_main_random() & 0x7F) + 100;
  fire_particles(self, after, 1, 1);
  if (after.spec.steady != 0) {
    // A steady fire does not age in burn_step; it pays here for each object it burns.
    after.life = wrap32(std::int64_t{after.life} - std::int64_t{state.fire_burn_cost} * after.decay);
    state.set_lose_control_timer(12);
  }
}

/// The fire's life, its removal, the land it burns and its flicker.
void burn_step(ObjectRef self, bool moved) {
  MatchState& state = self.state();
  Fire& fire = fire_at(state.objects, self.id());
  const bool steady = fire.spec.steady != 0;
  // An ordinary fire loses life just in frames where it did not move, so its flight does not
  // shorten it.
  if (!steady && !moved) fire.life = wrap32(std::int64_t{fire.life} - fire.decay);
  if (fire.life <= 0 || fire.put_out != 0) {
    remove_fire(state, self.id());
    return;
  }
  if ((fire.y >> 16) >= state.frame_block.water_level) {
    // Particles and sound come before the removal, while the fire is still in place. With 3
    // generations left there are 16 particles.
    fire_particles(self, fire, 2, wrap32(std::int64_t{fire.spec.spreads} * 4 + 4));
    play_sound_at_point(self, fire.x, fire.y, SoundRef::effect(55), 1);
    remove_fire(state, self.id());
    return;
  }
  fire.flicker = static_cast<std::uint16_t>(fire.flicker + 1507);
  if (!steady) camera_reason(state, fire.x, fire.y, 6);
  // Drawn for steady fires as well; each fire that gets this far uses two main draws.
  const std::uint32_t r1 = state.draw_main_random();
  const std::uint32_t r2 = state.draw_main_random();
  // Spreads the flicker over about 1.5 pixels to either side.
  fire.jitter_x = (static_cast<std::int32_t>(static_cast<std::uint16_t>(r1)) - 0x8000) * 3;
  fire.jitter_y = (static_cast<std::int32_t>(static_cast<std::uint16_t>(r2)) - 0x8000) * 3;
  if (!steady) {
    // The first landing cuts at once. After that the cuts come from the running sum below, which
    // at nearly full life grows by 1638 a step and cuts after about 40.
    if (fire.landed != 0 && fire.loose != 0) {
      cut_under_fire(fire, self);
      fire.loose = 0;
    } else {
      fire.cut_progress += fire.life / 40;
      if (fire.cut_progress >= 0x10000) {
        fire.cut_progress &= 0xFFFF;
        cut_under_fire(fire, self);
      }
    }
  }
  // Below a summed speed of 5 pixels a frame the fire is no longer loose, so a later landing makes
  // no immediate cut.
  if (fire.loose != 0 && std::abs(std::int64_t{fire.vy}) + std::abs(std::int64_t{fire.vx}) < 0x50000) fire.loose = 0;
}

/// A child fire a few pixels to the side its FireSpec gives, in the first
/// free pixel of the seven above; with none free the side turns round.
void make_child(FireSpec& spec, ObjectRef self) {
  MatchState& state = self.state();
  const bool bounded = state.settings.logic_version() >= 392;
  const std::uint32_t r = state.draw_main_random();
  // Three to six pixels to the given side: a draw ending in 2 with side -1 gives -5.
  const std::int32_t step = (static_cast<std::int32_t>(r & 3) + 3) * spec.side;
  const std::int32_t base_x = static_cast<std::int16_t>(spec.x >> 16);
  // From logic version 392 the column stops at the 16-bit edge; before that it wraps, so 32766 + 5
  // gives -32765.
  const std::int32_t px = bounded ? std::clamp(base_x + step, -0x8000, 0x7FFF)
                                  : static_cast<std::int16_t>(static_cast<std::uint16_t>(base_x + step));
  const std::int32_t py = static_cast<std::int16_t>(spec.y >> 16);
  bool found = false;
  for (std::int32_t k = 0; k <= 6; ++k) {
    const std::int32_t row =
        bounded ? std::max(py - k, -0x8000) : static_cast<std::int16_t>(static_cast<std::uint16_t>(py - k));
    if (!land_pixel(state, px, row)) {
      // Writes into the caller's spec, so in spread a second child steps from where the first was
      // placed: from 100 by -5 to 95, then by 4 to 99.
      spec.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(px) << 16);
      spec.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(row) << 16);
      found = true;
      break;
    }
  }
  // The place is left as it was, so the child starts there and carries the reversed side into its
  // own spreading.
  if (!found) spec.side = -spec.side;
  // Passing self tells register_fire who is spreading, so that a full list does not remove this
  // fire in the middle of its frame.
  create_fire(state, spec, self);
}

/// The fire spreads once: children carry one generation less.
void spread(ObjectRef self, bool moved) {
  MatchState& state = self.state();
  Fire& fire = fire_at(state.objects, self.id());
  // Cleared first so that the mark read later can come just from the children made here.
  fire.put_out = 0;
  FireSpec child = fire.spec;
  child.x = fire.x;
  child.y = fire.y;
  child.vx = wrap32(std::int64_t{fire.vx} * 3 / 4);
  child.vy = wrap32(std::int64_t{fire.vy} * 3 / 4);
  child.spreads = wrap32(std::int64_t{fire.spec.spreads} - 1);
  // A fire without a side makes two children, left then right; one with a side makes a single
  // child. Children keep their side, so a chain of fires runs outwards.
  if (child.side == 0) {
    child.side = -1;
    make_child(child, self);
    child.side = 1;
  }
  // Set before the last child alone: register_fire reads it to decide whether a shortened frame is
  // due and passes it on to the child.
  fire_at(state.objects, self.id()).pending = static_cast<std::int8_t>(moved ? 1 : 0);
  make_child(child, self);
  Fire& after = fire_at(state.objects, self.id());
  // Closes the spreading for good: a negative timer and no generations left both fail the test in
  // fire_frame. A put_out mark stays for burn_step.
  after.pending = -1;
  after.spread_timer = -1;
  after.spec.spreads = 0;
}

void fire_frame(ObjectRef self) {
  MatchState& state = self.state();
  Fire& fire = fire_at(state.objects, self.id());
  // The shortened frame that register_fire runs during spreading: no flight, no burning of objects
  // and no further spreading, just burn_step. Clearing pending first keeps it from being run
  // twice.
  if (fire.pending >= 0) {
    const bool moved = fire.pending != 0;
    fire.pending = -1;
    fire.spread_timer = -1;
    fire.spec.spreads = 0;
    burn_step(self, moved);
    return;
  }
  if (fire.spec.steady == 0 || fire.spec.spreads > 0) state.set_lose_control_timer(12);
  const bool moved = move_fire(fire, state);
  // Whole units become particles and the fraction is kept. A fresh fire adds 1310 a frame, about
  // one particle in 50 frames; a dying one adds about 4040, one in roughly 16.
  fire.particle_progress = wrap32(std::int64_t{fire.particle_progress} + 1310 + (0x10000 - std::int64_t{fire.life}) / 24);
  if ((fire.particle_progress >> 16) != 0) {
    fire_particles(self, fire, 0, fire.particle_progress >> 16);
    fire.particle_progress &= 0xFFFF;
  }
  if (fire.burn_delay != 0) fire.burn_delay = std::max(0, fire.burn_delay - 20);
  const auto phase = wrap32(std::int64_t{static_cast<std::int32_t>(state.frame_block.frame)} + fire.spec.spreads);
  // Objects are left alone in one frame of sixteen, shifted by the generations left so that fires
  // of different generations pause at different times.
  if (fire.burn_delay == 0 && phase % 16 != 0) burn_objects(fire, self);
  // Fetched again after burn_objects, whose message may have changed the tree.
  Fire& now = fire_at(state.objects, self.id());
  // Spreading needs about a tenth of full life and a generation left. The timer grows by 20 a
  // frame, so a delay of 100 is reached in the fifth.
  if (now.spread_timer >= 0 && now.life >= 0x1999 && now.spec.spreads > 0) {
    now.spread_timer += 20;
    if (now.spread_timer >= now.spec.spread_delay) {
      spread(self, moved);
      // A nested frame inside register_fire may have removed this fire, and burn_step must not act
      // on it again.
      if (!fire_alive(state, self.id())) return;
    }
  }
  burn_step(self, moved);
}

/// An explosion feeds the fire and throws it away from the blast.
void fire_blast(Fire& fire, const Message& message, MatchState& state) {
  const std::int32_t lv = state.settings.logic_version();
  const std::array<std::int32_t, 7> w = seven_words(message);
  const std::int32_t team = fire.spec.team;
  // From logic version 308 a blast of another alliance leaves the fire alone under these collision
  // settings; both sides must have a team.
  if (lv >= 308 && w[6] != 0 && team != 0 && state.settings.enemy_collision() >= 3 &&
      state.settings.ally_collision() < 3 && state.stock_row(w[6]) != state.stock_row(team)) {
    return;
  }
  const std::int32_t s = w[4];
  // Reach of 4 pixels per unit of scaled strength plus 4: a strength of 50 at factor 1 gives 204
  // pixels.
  const std::int32_t d = wrap32(std::int64_t{wrap32(std::int64_t{s} * state.frame_block.damage_factor)} * 0x40000 + 0x40000);
  if (d == 0) return;
  const bool saturate = lv >= 427;
  const std::int64_t rx = std::int64_t{fire.x} - w[1];
  const std::int64_t ry = std::int64_t{fire.y} - w[2];
  std::int32_t dx = saturate ? clamp32(rx) : wrap32(rx);
  std::int32_t dy = saturate ? clamp32(ry) : wrap32(ry);
  // The distance is the sum of both axes, not the straight line, so diagonal blasts count as
  // farther away.
  const std::int64_t sum = std::abs(std::int64_t{dx}) + std::abs(std::int64_t{dy});
  const std::int32_t g = saturate ? clamp32(sum) : wrap32(sum);
  // A blast exactly on the fire has no direction and changes nothing.
  if (d < g || g == 0) return;
  const std::int64_t k = ((std::int64_t{d} - g) << 16) / d;
  const auto h = static_cast<std::int32_t>((std::int64_t{s} * k) >> 16);
  // Life is gained in hundredths of the full range and capped: 50 strength at half the reach gives
  // h = 25, which adds 16384, a quarter.
  fire.life = static_cast<std::int32_t>(std::min<std::int64_t>(0xFFFF, std::int64_t{fire.life} + std::int64_t{h} * 65536 / 100));
  fixed_normalise(dx, dy, lv);
  // Made loose and not landed, so that the next landing cuts the land at once.
  fire.loose = 1;
  fire.landed = 0;
  // With h = 25 and a full unit direction this adds 12.5 pixels a frame.
  fire.vx = wrap32(std::int64_t{fire.vx} + std::int64_t{h} * dx / 2);
  fire.vy = wrap32(std::int64_t{fire.vy} + std::int64_t{h} * dy / 2);
}

}  // namespace

void Fire::handle_message(Fire& fire, const Message& message, ObjectRef self) {
  MatchState& state = self.state();
  switch (message.type) {
    case kinds::kFrameTick:
      fire_frame(self);
      return;
    case kinds::kRoundOver:
      // The fire keeps flying and ageing, but burn_objects and cut_under_fire now return at once.
      fire.burning = 0;
      return;
    case kinds::kTurnsChanged:
      if (fire.spec.steady != 0) {
        // Life may fall to 0 or below here; the removal waits for the next burn_step.
        fire.life = static_cast<std::int32_t>(std::min<std::int64_t>(0xFFFF, std::int64_t{fire.life} - state.fire_turn_cost));
      }
      return;
    case kinds::kExplosion:
      fire_blast(fire, message, state);
      return;
    default:
      return;
  }
}

// Reuses the shot's fragment fields as fire settings: the speed spread is the lifetime, the speed
// is the delay before spreading, half the count is the generations (5 gives 2) and the direction
// is the steady flag. Without a caller, a full list gives up its oldest fire at once.
void fire_spray(MatchState& state, std::int32_t x, std::int32_t y, const ShotSpec& shot, std::int32_t team) {
  const FireSpec spec{.x = x,
                      .y = y,
                      .vx = 0,
                      .vy = 4 * kOne,
                      .side = 0,
                      .reserved_5 = 8,
                      .push_word = 1,
                      .lifetime = shot.fragment_speed_spread,
                      .spread_delay = shot.fragment_speed,
                      .spreads = shot.fragment_count / 2,
                      .steady = shot.fragment_direction,
                      .team = team};
  create_fire(state, spec, std::nullopt);
}

// The id must name a fire that is still in the tree, dead or alive; std::get throws for any other
// kind of body.
Fire& fire_at(ObjectTree& tree, ObjectId id) { return std::get<Fire>(tree.at(id).body); }

}  // namespace pvr::sim
