/// @file worm_internal.h Small helpers that the worm's rule files share.
#pragma once

#include <array>
#include <cstdint>
#include <cstdlib>

#include "sim/core/match_state.h"
#include "sim/core/message.h"
#include "sim/objects/physics.h"

namespace pvr::sim::kinds {
// Message kinds the worm handles or sends.
inline constexpr std::uint32_t kBeforeFrame = 1;
inline constexpr std::uint32_t kFrame = 2;
inline constexpr std::uint32_t kFrameQuiet = 3;
inline constexpr std::uint32_t kDisplayTick = 5;
inline constexpr std::uint32_t kCure = 7;
inline constexpr std::uint32_t kWormGone = 11;
inline constexpr std::uint32_t kNuclearTest = 16;
inline constexpr std::uint32_t kRestPoseLocked = 20;
inline constexpr std::uint32_t kHomeRun = 25;
inline constexpr std::uint32_t kMarkerAsked = 26;
inline constexpr std::uint32_t kMarkerShown = 27;
inline constexpr std::uint32_t kExplosion = 28;
inline constexpr std::uint32_t kKeyLeft = 30;
inline constexpr std::uint32_t kKeyRight = 31;
inline constexpr std::uint32_t kKeyUp = 32;
inline constexpr std::uint32_t kKeyDown = 33;
inline constexpr std::uint32_t kFaceLeft = 34;
inline constexpr std::uint32_t kFaceRight = 35;
inline constexpr std::uint32_t kKeyAction = 36;
inline constexpr std::uint32_t kKeyHighJump = 37;
inline constexpr std::uint32_t kKeyFire = 38;
inline constexpr std::uint32_t kKeyFireRelease = 39;
inline constexpr std::uint32_t kFrozenInPlay = 40;
inline constexpr std::uint32_t kFreeze = 41;
inline constexpr std::uint32_t kThaw = 42;
inline constexpr std::uint32_t kTeamOut = 43;
inline constexpr std::uint32_t kAimKey47 = 47;
inline constexpr std::uint32_t kAimKey48 = 48;
inline constexpr std::uint32_t kAimKey49 = 49;
inline constexpr std::uint32_t kAimKey50 = 50;
inline constexpr std::uint32_t kSelectWeapon = 51;
inline constexpr std::uint32_t kTurnStart = 52;
inline constexpr std::uint32_t kTeamReaction = 53;
inline constexpr std::uint32_t kWeaponPhaseResumed = 54;
inline constexpr std::uint32_t kTurnEnd = 55;
inline constexpr std::uint32_t kTurnCleared = 56;
inline constexpr std::uint32_t kPoisonSourcesCleared = 57;
inline constexpr std::uint32_t kHealthDrop = 59;
inline constexpr std::uint32_t kFidgetOff = 60;
inline constexpr std::uint32_t kFidgetOn = 61;
inline constexpr std::uint32_t kPoisonTick = 62;
inline constexpr std::uint32_t kDoom = 64;
inline constexpr std::uint32_t kDoomSecond = 65;
inline constexpr std::uint32_t kWormKilled = 66;
inline constexpr std::uint32_t kShowDamage = 68;
inline constexpr std::uint32_t kControlOn = 69;
inline constexpr std::uint32_t kControlOff = 70;
inline constexpr std::uint32_t kWormAnnounced = 71;
inline constexpr std::uint32_t kHealthLost = 72;
inline constexpr std::uint32_t kWeaponUsed = 73;
inline constexpr std::uint32_t kWeaponPutAway = 74;
inline constexpr std::uint32_t kPush = 75;
inline constexpr std::uint32_t kPoisoned = 81;
inline constexpr std::uint32_t kBringForward = 88;
inline constexpr std::uint32_t kHealthShownAgain = 94;
inline constexpr std::uint32_t kKeepFacing = 98;
inline constexpr std::uint32_t kLateTick = 117;
inline constexpr std::uint32_t kArcExplosion = 118;
inline constexpr std::uint32_t kDropIdleWeapon = 121;
inline constexpr std::uint32_t kSpotCheck = 129;
}  // namespace pvr::sim::kinds

namespace pvr::sim::worm_rules {

inline constexpr std::int32_t kOne = 0x10000;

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
