/// @file arrows.cpp Arrows: their straight flight, what they strike and how they stick in the land.
#include <cstdlib>
#include <variant>

#include "sim/core/fixed_math.h"
#include "sim/objects/collision.h"
#include "sim/objects/entities.h"
#include "sim/objects/explosions.h"
#include "sim/objects/projectiles.h"
#include "sim/objects/services.h"
#include "sim/objects/weapon_kinds.h"
#include "sim/objects/weapon_seams.h"
#include "sim/objects/worm_internal.h"

namespace pvr::sim {

namespace {

// Flies an arrow straight from its launch until it strikes something, leaves the map or sinks.
// launch_arrow creates the object and start_arrow fills it and tests the starting place; after
// that arrow_message drives arrow_frame on each frame tick. A strike pushes its target, or marks
// the arrow as stuck when the target is land, and arrow_stick then stamps the arrow's picture into
// the land. The paths that end a started arrow go through finish_arrow, which returns the weapon
// load and the handle taken at the start.
constexpr std::uint32_t kArrowLayer = 16;
constexpr std::uint32_t kArrowStuckShape = 6;
constexpr std::uint32_t kArrowFreeShape = 7;
constexpr std::int32_t kArrowOne = 0x10000;
/// Every layer but 13, and that without the landscape's layer 1.
constexpr std::uint32_t kArrowFlightMask = 0xFFFFDFFFu;
constexpr std::uint32_t kArrowStrikeMask = 0xFFFFDFFDu;
// Leaves out layer 1 only, so layer 13 still counts. Used below version 7 in arrow_stick and below
// 20 in arrow_first_test.
constexpr std::uint32_t kArrowOldMask = 0xFFFFFFFDu;

// Refers into the node itself and throws if the node holds another kind of body. It must not be
// used after the arrow is removed.
Arrow& arrow_of(ObjectRef self) { return std::get<Arrow>(self.node().body); }

void tell_root_of_arrow(ObjectRef self, std::uint32_t type, std::int32_t team) {
  worm_rules::post_to_root(self, type, {static_cast<std::uint32_t>(team)}, 4, false);
}

/// The direction of flight, kept while the arrow stands still.
void arrow_aim(Arrow& a) {
  // The negation goes through unsigned so that the lowest 32-bit value cannot overflow.
  if (a.entity.vx != 0 || a.entity.vy != 0) {
    a.angle = fixed_atan2(a.entity.vx, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(a.entity.vy)));
  }
  a.angle &= 0xFFFF;
}
// Needs the angle masked by arrow_aim. The full circle of 65536 falls into 32 directions, shapes
// 10 to 41: angle 16384 gives 8 + 10 = 18.
std::uint32_t arrow_shape(const Arrow& a) { return static_cast<std::uint32_t>(a.angle) / 2048 + 10; }

// The tag packs team and worm into one byte: team 2, worm 3 is 35. Without a team or a worm there
// is no archer and the result is 0.
ObjectId arrow_archer(const MatchState& state, const Arrow& a) {
  if (a.launch.team == 0 || a.launch.worm == 0) return 0;
  return state.objects.find_by_tag(static_cast<std::uint8_t>(a.launch.team * 16 + a.launch.worm), kClassWorm);
}

void arrow_strike(ObjectRef self, ObjectId other) {
  MatchState& state = self.state();
  const ObjectId archer = arrow_archer(state, arrow_of(self));
  {
    const Entity& e = arrow_of(self).entity;
    const std::int32_t x = e.x;
    const std::int32_t y = e.y;
    sparks(self, x, y, fixed_atan2(e.vx, static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(e.vy))), 3276,
           1);
  }
  Arrow& a = arrow_of(self);
  play_sound_placed(self, a.entity, SoundRef::effect(28), 5, kArrowOne, kArrowOne);
  // The target may be 0, as when arrow_first_test meets land and the archer is no longer found.
  // Sparks and sound have happened by then.
  const Entity* target = other == 0 ? nullptr : entity_of(state, other);
  if (target == nullptr) {
    note_fidelity(state.fidelity_notes, kArrowArcherGoneNote);
    return;
  }
  // Land gets no push; the flag makes a following arrow_stick do its work.
  if (target->layer == 1) {
    a.stuck = 1;
    return;
  }
  // The target receives a quarter of the arrow's speed. The archer gets it reversed, so a shot
  // straight into land at launch throws the archer backwards.
  const std::int32_t divisor = other == archer ? -4 : 4;
  send_push(self, other,
            {9, a.entity.x, a.entity.y, a.entity.vx / divisor, a.entity.vy / divisor, a.strength, a.launch.team});
}

// Must run once per started arrow, or the load would be subtracted twice. Removal comes last
// because the steps before it still read the body.
void finish_arrow(ObjectRef self) {
  MatchState& state = self.state();
  const Arrow& a = arrow_of(self);
  state.status.weapon_load -= kArrowWeight;
  if (a.launch.team != 0) tell_root_of_arrow(self, kinds::kShotGone, a.launch.team);
  handles_release(state, a.entity_handle);
  remove_object(self, self.id());
}

void arrow_stick(ObjectRef self) {
  MatchState& state = self.state();
  if (arrow_of(self).stuck == 0) return;
  {
    Arrow& a = arrow_of(self);
    // The stuck shape is taken only where it fits; otherwise the present shape stays.
    if (entity_hits(state, self.id(), a.entity.x, a.entity.y, kArrowStuckShape, a.entity.collision_mask) == 0) {
      a.entity.shape = kArrowStuckShape;
    }
    arrow_aim(a);
  }
  Arrow& a = arrow_of(self);
  const std::uint32_t mask = state.settings.logic_version() < 7 ? kArrowOldMask : kArrowStrikeMask;
  // The arrow's own entity lies in the mask's layers at this very place:
  // it is left out, or no arrow would ever stick.
  if (const ObjectId hit = shape_hits_at(state, arrow_shape(a), a.entity.x, a.entity.y, mask, self.id()); hit != 0) {
    arrow_strike(self, hit);
  } else {
    // Uses the same 32 steps as arrow_shape, without the added 10, so picture and collision shape
    // show the same direction.
    const std::int32_t index = a.angle >> 11;
    const std::int32_t px = a.entity.x >> 16;
    const std::int32_t py = a.entity.y >> 16;
    const std::vector<TargetImage>& images = state.land.full_images;
    if (static_cast<std::size_t>(index) < images.size() && images[static_cast<std::size_t>(index)].present != 0) {
      stamp_target(state, images[static_cast<std::size_t>(index)], px, py);
      self.context().emit(events::TargetStamped{.kind = 1, .picture = index, .x = px, .y = py});
    } else {
      note_fidelity(state.fidelity_notes, kArrowPictureNote);
    }
  }
  // Cleared so that a second call does not stamp or strike again.
  arrow_of(self).stuck = 0;
}

/// The test at launch; false when the arrow ended in it.
bool arrow_first_test(ObjectRef self) {
  MatchState& state = self.state();
  Arrow& a = arrow_of(self);
  arrow_aim(a);
  const std::uint32_t shape = arrow_shape(a);
  const std::int32_t x = a.entity.x;
  const std::int32_t y = a.entity.y;
  ObjectId struck = 0;
  bool strikes = false;
  // Mask 2 is layer 1, the land. It is tested before anything else, and the strike then goes to
  // the archer, not to the land, so no picture is stamped.
  if (shape_hits_at(state, shape, x, y, 2) != 0) {
    struck = arrow_archer(state, a);
    strikes = true;
  } else {
    const std::uint32_t mask = state.settings.logic_version() < 20 ? kArrowOldMask : kArrowStrikeMask;
    struck = entity_hits(state, self.id(), x, y, shape, mask);
    strikes = struck != 0;
  }
  if (strikes) {
    arrow_strike(self, struck);
    finish_arrow(self);
    return false;
  }
  Arrow& now = arrow_of(self);
  // An arrow whose free shape does not fit ends without a strike.
  if (entity_hits(state, self.id(), x, y, kArrowFreeShape, now.entity.collision_mask) != 0) {
    finish_arrow(self);
    return false;
  }
  now.entity.shape = kArrowFreeShape;
  return true;
}

void start_arrow(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  MatchState& state = self.state();
  state.status.weapon_load += kArrowWeight;
  if (launch.team != 0) tell_root_of_arrow(self, kinds::kShotMade, launch.team);
  Arrow& a = arrow_of(self);
  a.entity_handle = handles_take(state);
  a.launch = launch;
  a.strength = entry.words[15];
  Entity& e = a.entity;
  // The mask stays 0 until place_entity has set the position; the flight mask follows only then.
  e.collision_mask = 0;
  e.mass = kArrowOne;
  e.vx = launch.vx;
  e.vy = launch.vy;
  e.bounce_x = 0;
  e.bounce_y = 0;
  e.wind_factor = 0;
  // Zero wind and gravity factors make the flight straight until arrow_frame turns gravity on.
  e.gravity_factor = 0;
  e.solid = 1;
  e.climbs = 0;
  place_entity(state, self.id(), launch.x, launch.y);
  arrow_of(self).entity.collision_mask = kArrowFlightMask;
  // The arrow may already be finished when this returns, so nothing may touch it afterwards.
  arrow_first_test(self);
}

void arrow_frame(ObjectRef self) {
  MatchState& state = self.state();
  const std::int32_t lv = state.settings.logic_version();
  Message tick;
  tick.type = kinds::kFrameTick;
  entity_message(self, arrow_of(self).entity, tick);
  Arrow& a = arrow_of(self);
  Entity& e = a.entity;
  const std::int32_t x = e.x;
  const std::int32_t y = e.y;
  const std::int32_t vy0 = e.vy;
  // Computed in 64 bits, as a width of 32768 or more would overflow once scaled.
  const std::int64_t right = static_cast<std::int64_t>(state.land.width) * kArrowOne + 64 * kArrowOne;
  // Gravity starts once, 64 pixels beyond either side. From version 71 on it also catches a
  // vertical arrow more than 2048 pixels above the top, which would otherwise keep rising.
  if (a.falling == 0 &&
      (x < -64 * kArrowOne || x > right || (lv >= 71 && e.vx == 0 && y < -2048 * kArrowOne))) {
    e.gravity_factor = 2 * kArrowOne;
    a.falling = 1;
  }
  if (std::abs((x >> 16) - state.land.width / 2) >= state.land.reach[0]) e.state = 1;
  if ((y >> 16) >= state.frame_block.deep_limit) {
    state.set_lose_control_timer(12);
    finish_arrow(self);
    return;
  }
  if (e.in_water != 0 || e.contact != 0 || (y >> 16) >= state.frame_block.water_level) {
    // A quarter is added per frame, so an arrow in water makes one splash every fourth frame.
    a.bubble_progress += 0x4000;
    while (a.bubble_progress >= kArrowOne) {
      // The event carries the second random value as it stands before the draw; swapping the two
      // lines would change what is shown.
      self.context().emit(events::Splash{x, y, 0, 2, state.frame_block.water_level, state.second_random});
      state.draw_second_random();
      a.bubble_progress -= kArrowOne;
    }
  }
  if (e.contact != 0) {
    // The splashed flag limits the sound to the first frame of a contact.
    if (a.splashed == 0 && std::abs(vy0) > kArrowOne) {
      play_sound_placed(self, e, SoundRef::effect(57), 5, kArrowOne, kArrowOne);
    }
    a.splashed = 1;
  } else {
    a.splashed = 0;
  }
  // Once sunk, the arrow skips the strike tests below for good.
  if (e.in_water != 0 && a.sunk == 0) {
    e.collision_mask = 0x400000;
    a.sunk = 1;
  }
  state.set_lose_control_timer(12);
  state.follow_flyer(x, y, e.in_water != 0);
  if (a.sunk == 0) {
    arrow_aim(a);
    const std::uint32_t shape = arrow_shape(a);
    // Everything but land is asked first, so a worm touching the land takes the hit instead of the
    // ground.
    ObjectId hit = entity_hits(state, self.id(), e.x, e.y, shape, kArrowStrikeMask);
    if (hit == 0) hit = entity_hits(state, self.id(), e.x, e.y, shape, 2);
    if (hit != 0) {
      arrow_strike(self, hit);
      arrow_stick(self);
      finish_arrow(self);
      return;
    }
    Arrow& b = arrow_of(self);
    if (entity_hits(state, self.id(), b.entity.x, b.entity.y, kArrowFreeShape, b.entity.collision_mask) != 0) {
      finish_arrow(self);
      return;
    }
    b.entity.shape = kArrowFreeShape;
  }
  const ObjectTree::Node* node = state.objects.find(self.id());
  // An arrow already removed must not reach finish_arrow again.
  if (node == nullptr || node->dead != 0) return;
  // Set by the reach test above or by arrow_hit; the arrow ends here, stamped first if it is
  // stuck.
  if (arrow_of(self).entity.state != 0) {
    arrow_stick(self);
    state.set_lose_control_timer(12);
    finish_arrow(self);
  }
}

}  // namespace

void launch_arrow(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch) {
  MatchState& state = self.state();
  // A load that exactly reaches the limit is still accepted. Beyond it no arrow is made, and
  // before version 60 the outcome is set to 6 as well.
  if (state.status.weapon_load + kArrowWeight > kWeaponLoadLimit) {
    if (state.settings.logic_version() < 60) state.outcome = 6;
    return;
  }
  const ObjectId launcher = state.objects.find_by_tag(0, kClassObjectListener);
  if (launcher == 0) {
    note_fidelity(state.fidelity_notes, kArrowNoLauncherNote);
    return;
  }
  Arrow body;
  body.entity = Entity(state, kArrowLayer, kArrowStuckShape);
  const ObjectId id = state.objects.add_child(launcher, body);
  list_entity(state, id, kArrowLayer);
  if (const ObjectTree::Node* node = state.objects.find(id); node != nullptr && node->dead == 0) {
    start_arrow(ObjectRef(self.context(), id), entry, launch);
  }
}

void arrow_message(Arrow&, const Message& message, ObjectRef self) {
  if (message.type == kinds::kFrameTick) arrow_frame(self);
}

// Only strikes and marks the arrow; sticking and removal wait for arrow_frame, so the object still
// exists when this returns.
bool arrow_hit(ObjectRef self, ObjectId other, std::int32_t) {
  arrow_strike(self, other);
  Entity& e = arrow_of(self).entity;
  e.state = 1;
  e.pinned = 1;
  return true;
}

void arrow_water_sound(ObjectRef self) {
  const Entity& e = arrow_of(self).entity;
  play_sound_placed(self, e, SoundRef::effect(57), 0, speed_volume(e) / 20, kArrowOne);
}

}  // namespace pvr::sim
