/// @file event.h The reports of the simulation to its observers: one
/// variant of 72 kinds, the kind's index fixed by its place in the list.
///
/// Every alternative is a plain record of 32-bit values and bytes, so an
/// event copies as plain bytes. Kinds whose payload is not yet laid out
/// are empty records.
#pragma once

#include <cstdint>
#include <type_traits>
#include <variant>

namespace pvr::sim::events {

struct ExplosionShown {};  // 0
struct BoardLine {};  // 1
struct HealthShown {};  // 2
struct WeaponUsed {};  // 3
struct WeaponPutAway {};  // 4
struct TurnOfTeam { std::int32_t team = 0; };  // 5
struct TurnBegun { std::int32_t team = 0; };  // 6
struct TurnEnded { std::int32_t team = 0; };  // 7
struct RetreatStarted { std::int32_t team = 0; };  // 8
struct TurnHandedOver { std::int32_t team = 0; };  // 9
struct TeamReaction { std::int32_t team = 0; };  // 10
struct TurnFlagCleared { std::int32_t team = 0; };  // 11
struct BetweenTurns {};  // 12
struct TeamOut { std::int32_t team = 0; };  // 13
struct TurnTimeOut {};  // 14
struct WindChanged { std::int32_t wind = 0; };  // 15
struct WaterRiseShown {};  // 16
struct HealthDropShown {};  // 17
struct SuddenDeathShown {};  // 18
struct FlashShown {};  // 19
struct WeaponRainBegun {};  // 20
struct EarthquakeShown {};  // 21
struct RoundDecided {};  // 22
struct DamageShown {};  // 23
struct ObjectSignalled {};  // 24
struct WormLost {};  // 25
struct TeamValue26 { std::int32_t team = 0; };  // 26
struct CursorPlaced {};  // 27
struct TeamTurnState { std::int32_t team = 0; };  // 28
struct TeamAim {};  // 29
struct TeamToggled {};  // 30
struct CursorAreaShown {};  // 31
struct ReplayMark {};  // 32
struct WeaponSelected {};  // 33
struct TouchShown {};  // 34
struct SoundPlay {};  // 35
struct ObjectSound {};  // 36
struct CueSound {};  // 37
struct ActionHitSound {};  // 38
struct LoopStop {};  // 39
struct LoopFrameStop {};  // 40
struct SoundsReset {};  // 41
struct SuddenDeathSound {};  // 42
struct ShotSteered {};  // 43
struct UtilityShown { std::int32_t team = 0; };  // 44
struct RetreatShown {};  // 45
struct LandCut {};  // 46
struct TargetStamped {};  // 47
struct CameraFocus {};  // 48
struct ClockShown {};  // 49
struct TeamValue50 { std::int32_t team = 0; };  // 50
struct SmokeBurst {};  // 51
struct CraterPicture {};  // 52
struct Dirt {};  // 53
struct SkidSound {};  // 54
struct FallImpactShown {};  // 55
struct WeaponRain {};  // 56
struct TargetShown {};  // 57
struct Trail {};  // 58
struct ShotFuseShown {};  // 59
struct WeaponFired {};  // 60
struct ShotLaunched {};  // 61
struct Splash {};  // 62
struct DamageLabel {};  // 63
struct FlameParticles {};  // 64
struct Teleported {};  // 65
struct StrikeShown {};  // 66
struct ShotEvent67 {};  // 67
struct LandChanged {};  // 68
struct DudMineShown {};  // 69
struct InstantReplayWanted {};  // 70
struct TurnPrelude { std::int32_t team = 0; };  // 71

}  // namespace pvr::sim::events

namespace pvr::sim {

using Event = std::variant<
    events::ExplosionShown, events::BoardLine, events::HealthShown, events::WeaponUsed,
    events::WeaponPutAway, events::TurnOfTeam, events::TurnBegun, events::TurnEnded,
    events::RetreatStarted, events::TurnHandedOver, events::TeamReaction, events::TurnFlagCleared,
    events::BetweenTurns, events::TeamOut, events::TurnTimeOut, events::WindChanged,
    events::WaterRiseShown, events::HealthDropShown, events::SuddenDeathShown, events::FlashShown,
    events::WeaponRainBegun, events::EarthquakeShown, events::RoundDecided, events::DamageShown,
    events::ObjectSignalled, events::WormLost, events::TeamValue26, events::CursorPlaced,
    events::TeamTurnState, events::TeamAim, events::TeamToggled, events::CursorAreaShown,
    events::ReplayMark, events::WeaponSelected, events::TouchShown, events::SoundPlay,
    events::ObjectSound, events::CueSound, events::ActionHitSound, events::LoopStop,
    events::LoopFrameStop, events::SoundsReset, events::SuddenDeathSound, events::ShotSteered,
    events::UtilityShown, events::RetreatShown, events::LandCut, events::TargetStamped,
    events::CameraFocus, events::ClockShown, events::TeamValue50, events::SmokeBurst,
    events::CraterPicture, events::Dirt, events::SkidSound, events::FallImpactShown,
    events::WeaponRain, events::TargetShown, events::Trail, events::ShotFuseShown,
    events::WeaponFired, events::ShotLaunched, events::Splash, events::DamageLabel,
    events::FlameParticles, events::Teleported, events::StrikeShown, events::ShotEvent67,
    events::LandChanged, events::DudMineShown, events::InstantReplayWanted, events::TurnPrelude>;
static_assert(std::variant_size_v<Event> == 72);
static_assert(std::is_same_v<std::variant_alternative_t<10, Event>, events::TeamReaction>);
static_assert(std::is_same_v<std::variant_alternative_t<71, Event>, events::TurnPrelude>);

}  // namespace pvr::sim
