/// @file worm_kinds.h The message kinds the worm handles or sends.
#pragma once

#include <cstdint>

namespace pvr::sim::kinds {
// Message kinds the worm handles or sends.
inline constexpr std::uint32_t kBeforeFrame = 1;
// Handlers compare these numbers with Message::type, so two kinds with one value could not be told
// apart. A gap in the numbering is not a free number: kinds::kWind and kinds::kFrameTick share
// this namespace without being in this list.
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
// Facing left and right are kinds of their own, four above the left and right keys, so handling 30
// and 31 does not cover 34 and 35.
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
// The names of this run carry their values, so name and number have to change together.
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
// Off comes before on here, 60 and 61, while control has on at 69 and off at 70; one cannot be
// computed from the other by a common rule.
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
// Separate from kExplosion, 28: a handler that should react to both has to name both.
inline constexpr std::uint32_t kArcExplosion = 118;
inline constexpr std::uint32_t kDropIdleWeapon = 121;
inline constexpr std::uint32_t kSpotCheck = 129;
}  // namespace pvr::sim::kinds
