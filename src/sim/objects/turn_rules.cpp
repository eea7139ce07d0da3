/// @file turn_rules.cpp The turn rules' shared messages and posting
/// operations, the lookups of a team's objects, the ready tick, the periodic
/// crate drop and the traits the rules read of a weapon.
#include "sim/objects/turn_rules.h"

#include <algorithm>
#include <variant>

#include "sim/objects/crates.h"
#include "sim/objects/entities.h"
#include "sim/objects/weapons.h"

namespace pvr::sim::turn_rules {

namespace {

using Buffer = std::array<std::uint32_t, kRootPayloadWords>;

// Words not given are zero, so a receiver can read the whole buffer. Callers must pass at most
// kRootPayloadWords words.
Buffer fill(std::initializer_list<std::uint32_t> words) {
  Buffer buffer{};
  std::copy(words.begin(), words.end(), buffer.begin());
  return buffer;
}

// The length is passed on as given and is not worked out from the words. With WordsAndReply the
// same buffer serves as payload and reply. Callers keep it in a local variable that lives until
// delivery returns.
Message make(ObjectRef self, std::uint32_t type, Buffer& buffer, std::int32_t length, Payload payload,
             std::int32_t spare) {
  Message message;
  message.type = type;
  message.sender = self.id();
  if (payload != Payload::None) message.payload = buffer;
  message.length = length;
  message.spare = spare;
  if (payload == Payload::WordsAndReply) message.reply = buffer;
  return message;
}

}  // namespace

void send(ObjectRef self, ObjectId target, std::uint32_t type, std::initializer_list<std::uint32_t> words,
          std::int32_t length, Payload payload, std::int32_t spare) {
  Buffer buffer = fill(words);
  self.context().deliver_message(target, make(self, type, buffer, length, payload, spare));
}

void send_to_root(ObjectRef self, std::uint32_t type, std::initializer_list<std::uint32_t> words,
                  std::int32_t length, Payload payload) {
  send(self, self.tree().root_id(), type, words, length, payload);
}

// Returns false and sends nothing when no object carries the tag, so a caller may ignore the
// result if the target is optional.
bool send_to_tag(ObjectRef self, std::uint8_t slot, std::uint8_t class_id, std::uint32_t type,
                 std::initializer_list<std::uint32_t> words, std::int32_t length, Payload payload) {
  const ObjectId target = self.tree().find_by_tag(slot, class_id);
  if (target == 0) return false;
  send(self, target, type, words, length, payload);
  return true;
}

void send_to_children(ObjectRef self, std::uint32_t type, std::initializer_list<std::uint32_t> words,
                      std::int32_t length) {
  Buffer buffer = fill(words);
  self.broadcast_to_children(make(self, type, buffer, length, Payload::Words, 0));
}

// Works on a copy, so the message being forwarded keeps its own type for the caller.
void broadcast_as(ObjectRef self, const Message& message, std::uint32_t type) {
  Message copy = message;
  copy.type = type;
  self.broadcast_to_children(copy);
}

// A worm's slot is team * 16 + worm, so team 2, worm 3 is looked up as 35. The body is checked
// too, and 0 comes back if the object is missing or is not a Worm; worm_entity relies on this for
// its std::get.
ObjectId worm_object(const MatchState& state, std::int32_t team, std::int32_t worm) {
  const ObjectId id = state.objects.find_by_tag(static_cast<std::uint8_t>(team * 16 + worm), kClassWorm);
  return id != 0 && std::holds_alternative<Worm>(state.objects.at(id).body) ? id : 0;
}

// Unlike worm_object this does not check the body's type, so a caller that needs a Team must test
// for it, as step_retreat does.
ObjectId team_object(const MatchState& state, std::int32_t team) {
  return state.objects.find_by_tag(static_cast<std::uint8_t>(team), kClassTeam);
}

// The pointer leads into the object's own body, so look it up again after anything that may remove
// or replace the object.
const Entity* worm_entity(const MatchState& state, std::int32_t team, std::int32_t worm) {
  const ObjectId id = worm_object(state, team, worm);
  return id == 0 ? nullptr : &std::get<Worm>(state.objects.at(id).body).entity;
}

// The event goes out before the lookup, so it is emitted even when there is no target and the
// result is false.
bool post_message_20(ObjectRef self, std::uint8_t slot, std::uint8_t class_id, std::int32_t length) {
  self.context().emit(events::ObjectSignalled{});
  const ObjectId target = self.tree().find_by_tag(slot, class_id);
  if (target == 0) return false;
  Buffer buffer{};
  self.context().deliver_message(target, make(self, kinds::kRestPoseLocked, buffer, length, Payload::Words, 0));
  return true;
}

// The value travels twice, as the first payload word and in the spare field, so both have to
// change together.
void post_message_59(ObjectRef self, std::int32_t value, std::int32_t length) {
  self.context().emit(events::HealthDropShown{value});
  Buffer buffer = fill({static_cast<std::uint32_t>(value)});
  self.broadcast_to_children(make(self, kinds::kHealthDrop, buffer, length, Payload::WordsAndReply, value));
}

// Emits its event even if no object has the tag. The first value is also copied to the spare
// field; the second is in the payload alone.
bool post_message_89(ObjectRef self, std::uint8_t slot, std::uint8_t class_id, std::int32_t a, std::int32_t b,
                     std::int32_t length) {
  self.context().emit(events::WaterRiseShown{a, b});
  const ObjectId target = self.tree().find_by_tag(slot, class_id);
  if (target == 0) return false;
  Buffer buffer = fill({static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)});
  self.context().deliver_message(target, make(self, kinds::kWaterRise, buffer, length, Payload::WordsAndReply, a));
  return true;
}

void play_ready_tick(ObjectRef self, std::int32_t s) {
  if (self.state().settings.takes_part() != 0) return;
  // The third argument falls by 65536 / 24 for each step of s: 78643 at 0, 64990 at 5 and 13107 at
  // 24.
  self.play_sound(92, 8, 78643 - (s * 65536) / 24, kOne);
}

// Drops nothing while any crate is still moving, so a new drop waits until the earlier ones have
// come to rest, nor when there is no next team.
void periodic_crate_drop(Manager& body, ObjectRef self) {
  MatchState& state = self.state();
  const bool extended = state.settings.extended_rules() != 0;
  for (const ObjectId id : state.entities.ids) {
    const Entity* e = entity_of(state, id);
    if (e == nullptr) continue;
    // Extended rules recognise a crate by its layer, the others by its game class; an object
    // without a class compares unequal and is passed over.
    const bool crate = extended ? e->layer == 11 : game_class(state, id) == std::optional<std::uint8_t>{15};
    if (crate && (e->vx != 0 || e->vy != 0)) return;
  }
  const std::int32_t t = Manager::peek_next_team(body, state);
  if (t == 0) return;
  const std::int32_t n = state.settings.drops_per_try();
  // Several drops per call need game level 19 or higher, or extended rules, and a nonzero count.
  // In all other cases exactly one drop is tried.
  if ((state.settings.game_level() > 18 || extended) && n != 0) {
    for (std::int32_t k = 0; k < n; ++k) drop_crate(self, t, extended);
  } else {
    drop_crate(self, t, true);
  }
}

TraitsSeen weapon_traits(const MatchState& state, std::int32_t weapon) {
  // A weapon number outside the table yields empty traits instead of an out-of-range read.
  if (weapon < 0 || weapon >= static_cast<std::int32_t>(kWeaponCount)) return {};
  // The full qualification is needed: the plain name would find this function, which hides the one
  // in pvr::sim.
  const WeaponTraits traits = pvr::sim::weapon_traits(state.weapons[static_cast<std::size_t>(weapon)]);
  return {traits.words(), traits.aims_at_point != 0, traits.aims_with_direction != 0, traits.uses_cursor != 0};
}

}  // namespace pvr::sim::turn_rules
