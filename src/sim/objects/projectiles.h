/// @file projectiles.h Shots, bombs and fragments: making them, their
/// messages, their flight, hits, detonation and fragments, and their end.
///
/// A projectile weighs 7 in the status block's weapon load, and none is made
/// while the load would pass 700. Projectiles live under the launcher object
/// (tag 0, class 25) unless a caller names another parent.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kNoLauncherNote = "a projectile without its launcher";
inline constexpr std::string_view kNoFragmentLauncherNote = "a shot's fragments without their launcher";
inline constexpr std::string_view kCycleNote = "a division WA.exe faults on (a shot's place in its cycle)";
inline constexpr std::string_view kTurnTimeNote = "a division WA.exe faults on (message TURN_TIME_EXTENDED)";

/// The weight of one projectile in the weapon load, and the load's limit.
inline constexpr std::int32_t kProjectileWeight = 7;
inline constexpr std::int32_t kWeaponLoadLimit = 700;
/// Where a fired or placed weapon's ShotSpec begins in its entry.
inline constexpr std::size_t kShotSpecWord = 15;

/// The 94 words of a ShotSpec from word `at` of an entry (words past the
/// entry read 0).
ShotSpec shot_spec_at(const WeaponEntry& entry, std::size_t at);

/// Fires a weapon whose launcher is the projectile: its ShotSpec under the
/// launcher object. Nothing when the load is full (below logic version 60
/// the outcome becomes 6) or without a launcher (noted).
void launch_projectile(ObjectRef self, const WeaponEntry& entry, const ShotLaunch& launch);
/// The same load test, then create_projectile under the given parent.
void spawn_projectile(ObjectRef self, ObjectId parent, const ShotSpec& spec, const ShotLaunch& launch);
/// Makes and starts the projectile (the load test is the caller's); with
/// burst it goes off in its first frame. A shot that cannot be placed at
/// its launch point goes off, and ends, inside this call. Returns its id.
/// A missing parent throws std::out_of_range.
ObjectId create_projectile(ObjectRef self, ObjectId parent, const ShotSpec& spec, const ShotLaunch& launch,
                           bool burst);

/// The kind's handler: 2 frame, 28 explosion, 44 detonate command, 45 and
/// 46 steering, 126 turn time extended; others are ignored.
void projectile_message(Projectile& body, const Message& message, ObjectRef self);
/// The physics sweep's answer when the moving projectile meets land
/// (other 0) or another entity; always true.
bool projectile_hit(ObjectRef self, ObjectId other, std::int32_t side);
/// The projectile went into or out of the water.
void projectile_water_changed(ObjectRef self);

/// The explosion and the after-effect at (x, y).
void detonate_projectile(ObjectRef self, std::int32_t x, std::int32_t y);
/// The fragments of a burst at (x, y).
void scatter_fragments(ObjectRef self, std::int32_t x, std::int32_t y);
/// The weapon load drops, the manager is told, handles and loops are let
/// go and the object leaves the round.
void finish_projectile(ObjectRef self);

// Sound events of a projectile about itself.
/// Event 36 of sound kind 1, word 4, full volume, bound to the object.
void start_loop(ObjectRef self, const Entity& entity, SoundRef sound);
/// Event 36 of sound kind 2 (on) or event 39 of kind 2 with flag 1 (off).
void arc_sound(ObjectRef self, const Entity& entity, bool on, SoundRef sound);
/// Event 36 of sound kind 0 at the given volume.
void play_sound_volume(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t volume);
/// Event 39 of loop kind 1 or 2.
void stop_loop(ObjectRef self, std::uint8_t loop_kind);
/// Event 40 for the object's channel 1.
void show_flying(ObjectRef self);
/// The nearest worm within reach (Manhattan, whole pixels) of the entity
/// speaks its team's speech line at the shot.
void worm_speaks_near(ObjectRef self, const Entity& entity, std::int32_t line, std::int32_t reach);

/// After a snapshot is restored: the shot's flight sound, when its stage has
/// one, is told again as its start told it (the object rules' hook of the
/// reannouncement).
void retell_flight_sound(ObjectId id, const Projectile& shot, MatchObserver& observer);

/// A sound key as the shot's words hold one: the id in the low 16 bits and
/// the flag in bit 16.
SoundRef shot_sound(std::int32_t key);

}  // namespace pvr::sim
