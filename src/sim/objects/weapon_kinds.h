/// @file weapon_kinds.h The objects that weapons make besides shots and mines: arrows, gas clouds, strikes and the
/// worms they drop, the Dragon Ball and timed charges.
///
/// Each kind lives under the launcher object (tag 0, class 25). The
/// launchers the firing code calls are declared in weapon_seams.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kArrowNoLauncherNote = "an arrow without its launcher";
inline constexpr std::string_view kArrowArcherGoneNote = "an arrow striking an archer who is gone";
inline constexpr std::string_view kArrowPictureNote = "an aim-arrow picture the game data did not give";
inline constexpr std::string_view kStrikeNoLauncherNote = "a strike without its launcher";
inline constexpr std::string_view kStrikeDropNoLauncherNote = "a strike's drop without its launcher";
inline constexpr std::string_view kDragonBallNoLauncherNote = "a Dragon Ball without its launcher";
inline constexpr std::string_view kChargeNoLauncherNote = "a timed charge without its launcher";
inline constexpr std::string_view kChargeGasNoLauncherNote = "a timed charge's gas without its launcher";

/// The weight of one arrow in the weapon load.
inline constexpr std::int32_t kArrowWeight = 2;
/// y of a strike's flight: 208 pixels above the map, 16.16.
inline constexpr std::int32_t kStrikeHeight = static_cast<std::int32_t>(0xFF300000u);

/// Message 75 (a push) of seven words from the ref's object to another.
void send_push(ObjectRef self, ObjectId to, const std::array<std::int32_t, 7>& words);

// Arrows.
/// The frame (message 2); every other message is ignored.
void arrow_message(Arrow& body, const Message& message, ObjectRef self);
/// The arrow's answer when its sweep meets another entity: it strikes it
/// and is set off; always true.
bool arrow_hit(ObjectRef self, ObjectId other, std::int32_t side);
/// The arrow went into or out of the water.
void arrow_water_sound(ObjectRef self);

// Gas clouds.
/// A cloud under parent (std::out_of_range when absent, after its random
/// draw); returns its id.
ObjectId create_gas_cloud(MatchState& state, ObjectId parent, std::int32_t x, std::int32_t y, std::int32_t amount,
                          std::int32_t team);
/// The frame (message 2); every other message is ignored.
void gas_cloud_message(GasCloud& body, const Message& message, ObjectRef self);
/// Message 81 to every worm-layer entity within reach (whole pixels,
/// |dx| + |dy|) of the cloud.
void poison_near(const GasCloud& body, std::int32_t reach, ObjectRef self);

// Strikes.
/// The horizontal travel of a drop falling from the strike's height to
/// target_y under gravity, d its horizontal speed per frame (16.16): the
/// sum of d over the frames of the fall, 32-bit. None when the fall never
/// reaches target_y within the frames the outside game tries
/// (2^(33 - t), t the trailing zero bits of the gravity, 32 for 0). Found
/// without stepping every frame: the work is bounded whatever the values.
std::optional<std::int32_t> strike_fall_travel(std::int32_t gravity, std::int32_t d, std::int32_t target_y);
/// The frame (message 2); every other message is ignored.
void strike_message(Strike& body, const Message& message, ObjectRef self);
/// One drop at the strike's position.
void release_drop(const Strike& body, ObjectRef self);

// Strike worms.
/// A strike worm under parent (std::out_of_range when absent); returns its id.
ObjectId make_strike_worm(MatchState& state, ObjectId parent, std::int32_t team, std::int32_t worm, std::int32_t x,
                          std::int32_t y, std::int32_t vx);
void strike_worm_message(StrikeWorm& body, const Message& message, ObjectRef self);
/// The entity services' answers of a strike worm.
bool strike_worm_hit(ObjectRef self, ObjectId other, std::int32_t side);
std::int32_t strike_worm_take_hit(ObjectRef self, ObjectId from, std::int32_t side);
/// After the common skim notice.
void strike_worm_skimmed(ObjectRef self);

// The Dragon Ball.
/// The frame (message 2); every other message is ignored.
void dragon_ball_message(DragonBall& body, const Message& message, ObjectRef self);

// Timed charges.
/// A charge under the launcher with entry words 15 to 18 of its row; 0
/// (noted) without a launcher.
ObjectId launch_timed_charge(MatchState& state, const std::array<std::int32_t, 4>& charge, const ShotLaunch& launch);
void timed_charge_message(TimedCharge& body, const Message& message, ObjectRef self);
/// The charge's answer when its sweep meets another entity.
bool timed_charge_hit(ObjectRef self, ObjectId other, std::int32_t side);

}  // namespace pvr::sim
