/// @file services.h What the object kinds share: the sound events an object
/// sends about itself, the entity-handle registry that orders drawn
/// objects, the radial wind field, the reach of a line's planned arc, and
/// the cursor target images.
#pragma once

#include <cstdint>
#include <optional>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

// Sounds.
/// {object, the Entity's x and y, id}.
EventPlace object_place(ObjectId id, const Entity& entity);
/// Event 35 placed at the entity of the ref's object.
void play_sound_placed(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t channel,
                       std::int32_t volume, std::int32_t rate);
/// Event 35 at a point, rate and volume 1.0.
void play_sound_at_point(ObjectRef self, std::int32_t x, std::int32_t y, SoundRef sound, std::int32_t channel);
/// Event 35 at another object's entity, rate and volume 1.0.
void play_sound_for(ObjectRef self, ObjectId id, const Entity& entity, SoundRef sound, std::int32_t channel);
/// Sound 58 at full volume.
void play_bump(ObjectRef self, const Entity& entity);
/// Sound 57 at the entity's speed volume.
void play_splash(ObjectRef self, const Entity& entity);
/// 0x8000 + (|vx| + |vy|) / 5.
std::int32_t speed_volume(const Entity& entity);
/// Event 36 bound to the ref's object.
void play_sound_at(ObjectRef self, const Entity& entity, SoundRef sound, std::int32_t volume, std::uint8_t flag);
/// Event 39 {the ref's id, kind 0, flag 0}.
void stop_sounds_0(ObjectRef self);
/// Event 40 {the ref's id, channel 0}.
void stop_frame_sounds(ObjectRef self);

// Entity handles; depth 0 is the front and a newer handle goes behind.
/// A new handle, or -1.
std::int32_t handles_take(MatchState& state);
void handles_release(MatchState& state, std::int32_t handle);
void handles_bring_forward(MatchState& state, std::int32_t handle);
void handles_raise_below(MatchState& state, std::int32_t depth);

// The radial wind field.
struct RadialPush {
  std::int32_t force_x = 0;  ///< 16.16 per frame
  std::int32_t force_y = 0;  ///< 16.16 per frame
  float distance = 0;        ///< from the map's centre, 16.16 units
  std::int32_t marker = -1;  ///< -1 no field, 0 simple, 1 or 2 exact
  std::uint8_t valid = 1;    ///< 0 only at the map's exact centre
  friend bool operator==(const RadialPush&, const RadialPush&) = default;
};
/// 3s/4 rounded to the nearest, halves toward zero.
std::int32_t field_share(std::int32_t strength);
RadialPush radial_wind(const MatchState& state, const Entity& entity, bool exact = false);
RadialPush radial_wind_exact(const MatchState& state, const Entity& entity);
struct WindStep {
  std::int32_t gravity = 0;
  bool apply = false;
  friend bool operator==(const WindStep&, const WindStep&) = default;
};
/// The physics step's hook while a field mode is on.
WindStep wind_step(MatchState& state, ObjectId id, Entity& entity);
void wind_drift(MatchState& state, ObjectId id, Entity& entity);
void stop_drift(const MatchState& state, ObjectId id, Entity& entity);

/// Whether the line's planned arc, or the entity, passes within
/// 2 x reach + 4 pixels (in |dx| + |dy|) of (px, py).
bool arc_reaches(MatchState& state, const Entity& entity, std::int32_t px, std::int32_t py, std::int32_t reach);

// Target images (positions in whole pixels).
/// The land's index-th girder image when present, else a note and none.
const TargetImage* target_image(MatchState& state, std::int32_t index);
std::uint32_t target_bit(const TargetImage& image, std::int32_t x, std::int32_t y);
bool target_hits_entities(const MatchState& state, const TargetImage& image, std::int32_t x0, std::int32_t y0,
                          std::uint32_t mask);
bool target_fits(MatchState& state, ObjectId worm, std::int32_t index, std::int32_t x, std::int32_t y);
/// Sets the image's pixels in the land, centred on (x, y).
void stamp_target(MatchState& state, const TargetImage& image, std::int32_t x, std::int32_t y);
/// stamp_target of an existing image, then event 47.
void stamp_target(ObjectRef self, std::int32_t index, std::int32_t x, std::int32_t y);

}  // namespace pvr::sim
