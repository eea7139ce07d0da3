/// @file fire.cpp Making fires and the fire list.
#include "sim/objects/fire.h"

#include <algorithm>
#include <array>
#include <variant>

#include "sim/objects/entities.h"

namespace pvr::sim {

namespace {

constexpr std::uint8_t kFireListenerClass = 23;

Fire& fire_body(MatchState& state, ObjectId id) { return std::get<Fire>(state.objects.at(id).body); }

/// Message 2 to the fire from itself, the observer told first.
void run_frame_of(ObjectRef self, ObjectId id) {
  Message message;
  message.type = kinds::kFrameTick;
  message.sender = id;
  self.context().deliver_message(id, message);
}

bool fire_alive(const MatchState& state, ObjectId id) {
  const ObjectTree::Node* node = state.objects.find(id);
  return node != nullptr && node->dead == 0;
}

/// Enters the new fire in the list; the caller is the spreading fire.
void register_fire(MatchState& state, ObjectId id, std::optional<ObjectRef> caller) {
  sync_fire_list(state, id);
  std::vector<ObjectId>& list = state.status.fire_ids;
  auto slot = std::ranges::find(list, ObjectId{0});
  if (slot == list.end()) {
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
    if (oldest == list.end()) oldest = list.begin();
    const std::size_t index = static_cast<std::size_t>(oldest - list.begin());
    const ObjectId giver = *oldest;
    if (!caller || giver != caller->id()) {
      remove_fire(state, giver);
    } else if (state.settings.logic_version() < 60) {
      Fire& spreading = fire_body(state, giver);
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
      fire_body(state, giver).life = 0;
    }
    // The list may have been brought to its length again meanwhile.
    if (index >= list.size()) return;
    slot = list.begin() + static_cast<std::ptrdiff_t>(index);
  }
  *slot = id;
  Fire& fire = fire_body(state, id);
  fire.list_index = static_cast<std::int32_t>(slot - list.begin());
  fire.registered_frame = state.frame_block.frame;
  if (caller) {
    const Fire& spreading = fire_body(state, caller->id());
    if (spreading.put_out != 0 && spreading.pending >= 0) {
      fire.pending = spreading.pending;
      run_frame_of(*caller, id);
    }
  }
}

}  // namespace

ObjectId create_fire(MatchState& state, const FireSpec& spec, std::optional<ObjectRef> caller) {
  const ObjectId listener = state.objects.find_by_tag(0, kFireListenerClass);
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
  body.pending = -1;
  const ObjectId id = state.objects.add_child(listener, body);
  state.status.fire_serial += 1;
  register_fire(state, id, caller);
  return id;
}

void four_fires(MatchState& state, std::int32_t x, std::int32_t y, std::int32_t lifetime, std::int32_t spreads,
                std::int32_t team) {
  constexpr std::int32_t kEight = 8 << 16;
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
  const bool saturate = state.settings.logic_version() >= 392;
  const auto add = [saturate](std::int32_t a, std::int32_t b) {
    const std::int64_t sum = static_cast<std::int64_t>(a) + b;
    if (saturate) {
      return static_cast<std::int32_t>(std::clamp<std::int64_t>(sum, INT32_MIN, INT32_MAX));
    }
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + static_cast<std::uint32_t>(b));
  };
  const auto offset = [](std::uint32_t r) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint16_t>(r >> 8)) - 0x8000u) * 16;
  };
  for (int i = 0; i < 12; ++i) {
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
  if (list.size() == slots) return;
  list.assign(slots, 0);
  for (const ObjectTree::Node& node : state.objects) {
    const Fire* fire = std::get_if<Fire>(&node.body);
    if (fire == nullptr || node.dead != 0 || node.id == except) continue;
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
      if (fire->list_index >= 0 && index < list.size() && list[index] == id) list[index] = 0;
    }
  }
  unlist_entity(state, id);
}

}  // namespace pvr::sim
