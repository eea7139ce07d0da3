/// @file worm_internal.h Small helpers that the worm's rule files share.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "sim/core/fixed_math.h"
#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/core/message_kinds.h"
#include "sim/objects/physics.h"


namespace pvr::sim::worm_rules {

inline std::int32_t logic(const MatchState& state) { return state.settings.logic_version(); }

/// The lose-control timers are held: each becomes 12 unless below -12.
inline void hold_timers(MatchState& state) { state.set_lose_control_timer(12); }

/// The selected weapon's entry, or null for none (0) or an id past 70.
inline const WeaponEntry* weapon_entry(const MatchState& state, std::uint32_t weapon) {
  return weapon >= 1 && weapon < kWeaponCount ? &state.weapons[weapon] : nullptr;
}
/// The entry of an id, entry 0 for an id of 71 or more.
inline const WeaponEntry& entry_or_none(const MatchState& state, std::uint32_t weapon) {
  return state.weapons[weapon < kWeaponCount ? weapon : 0];
}
inline bool weapon_is(const WeaponEntry* entry, std::int32_t cls, std::int32_t variant) {
  return entry != nullptr && entry->words[12] == cls && entry->words[13] == variant;
}

/// A message to the root from the worm with the zeroed 258-word buffer.
inline void post_to_root(ObjectRef self, std::uint32_t type, std::initializer_list<std::uint32_t> words,
                         std::int32_t length, bool with_reply) {
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  std::size_t i = 0;
  for (const std::uint32_t w : words) buffer[i++] = w;
  Message message;
  message.type = type;
  message.sender = self.id();
  message.payload = buffer;
  message.length = length;
  if (with_reply) message.reply = buffer;
  self.context().deliver_message(self.tree().root_id(), message);
}

/// A message with no payload to the object of tag class c, when there is one.
inline void post_to_class(ObjectRef self, std::uint8_t class_id, std::uint32_t type,
                          std::initializer_list<std::uint32_t> words, std::int32_t length) {
  const ObjectId target = self.tree().find_by_tag(0, class_id);
  if (target == 0) return;
  std::array<std::uint32_t, kRootPayloadWords> buffer{};
  std::size_t i = 0;
  for (const std::uint32_t w : words) buffer[i++] = w;
  Message message;
  message.type = type;
  message.sender = self.id();
  message.payload = std::span<const std::uint32_t>(buffer).first(words.size() == 0 ? 0 : kRootPayloadWords);
  message.length = length;
  self.context().deliver_message(target, message);
}

/// Word n of a payload; missing words read 0.
inline std::uint32_t word(const Message& message, std::size_t n) {
  return n < message.payload.size() ? message.payload[n] : 0;
}

}  // namespace pvr::sim::worm_rules
