/// @file event.h The reports of the simulation to its observers: one
/// variant of 72 kinds, the kind's index fixed by its place in the list.
///
/// Every alternative is a plain record of 32-bit values, bytes and the small
/// records below, so an event copies as plain bytes (the match input and the
/// sound director keep copies in queues). Positions are 16.16 unless a field
/// says pixels. Emitters fill every field of the alternative they tell.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <variant>

#include "sim/core/cursor_area.h"

namespace pvr::sim {

/// Where an event happens.
struct EventPlace {
  static constexpr std::uint8_t kNone = 0;
  static constexpr std::uint8_t kPoint = 1;
  static constexpr std::uint8_t kObject = 2;
  /// The team's cursor point, for a target that does not fit.
  static constexpr std::uint8_t kTeamCursor = 3;

  std::uint8_t kind = kNone;
  std::array<std::uint8_t, 3> padding{};
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t object = 0;
  friend bool operator==(const EventPlace&, const EventPlace&) = default;
};
static_assert(sizeof(EventPlace) == 16);

/// A sound effect by number, or a line of a team's speech; the audio side
/// resolves it.
struct SoundRef {
  static constexpr std::uint8_t kEffect = 0;
  static constexpr std::uint8_t kSpeech = 1;

  /// The effect number, or for speech the bytes {team, line}.
  std::uint16_t id = 0;
  std::uint8_t kind = kEffect;
  /// Passed through by the emitter; no meaning of its own.
  std::uint8_t extra = 0;

  static SoundRef effect(std::uint16_t number) { return SoundRef{number, kEffect, 0}; }
  static SoundRef speech(std::uint8_t team, std::uint8_t line) {
    return SoundRef{static_cast<std::uint16_t>(team | (line << 8)), kSpeech, 0};
  }
  /// A sound key: the id in the low 16 bits, the kind in the next byte.
  static SoundRef from_key(std::uint32_t key) {
    return SoundRef{static_cast<std::uint16_t>(key), static_cast<std::uint8_t>(key >> 16), 0};
  }
  std::uint8_t team() const { return static_cast<std::uint8_t>(id); }
  std::uint8_t line() const { return static_cast<std::uint8_t>(id >> 8); }
  friend bool operator==(const SoundRef&, const SoundRef&) = default;
};
static_assert(sizeof(SoundRef) == 4);

/// A looping sound of an object: the object and its channel (8 bytes).
struct ChannelRef {
  std::uint32_t object = 0;
  std::uint8_t channel = 0;
  std::array<std::uint8_t, 3> padding{};
  friend bool operator==(const ChannelRef&, const ChannelRef&) = default;
};
static_assert(sizeof(ChannelRef) == 8);

/// A line of the on-screen message board: 19 little-endian words, the
/// payload of message 85. Words 0, 1, 3 and 10 to 13 are 0.
struct BoardLineRecord {
  static constexpr std::size_t kWords = 19;
  static constexpr std::size_t kNameBytes = 20;
  static constexpr std::uint32_t kEmpty = 0;
  static constexpr std::uint32_t kText = 1;
  static constexpr std::uint32_t kCountedText = 2;

  std::array<std::uint32_t, kWords> words{};

  /// Non-zero: every line queued before this one is dropped.
  std::uint32_t drop() const { return words[2]; }
  /// 17 + a team's slot alliance, 23 for the round's own lines; negative:
  /// the line holds three times as long.
  std::int32_t colour() const { return static_cast<std::int32_t>(words[4]); }
  std::uint32_t kind() const { return words[5]; }
  /// An id of the outside game's language texts.
  std::uint32_t text() const { return words[6]; }
  std::uint32_t random_byte() const { return words[7]; }
  /// The value shown in a text, or the count of a counted text.
  std::uint32_t value() const { return words[8]; }
  std::uint32_t counted_flag() const { return words[9]; }
  /// Words 14 to 18 as bytes: the game's 8-bit text, zero-padded.
  std::array<std::uint8_t, kNameBytes> name() const;
  void set_name(const std::array<std::uint8_t, kNameBytes>& bytes);
  friend bool operator==(const BoardLineRecord&, const BoardLineRecord&) = default;
};
static_assert(sizeof(BoardLineRecord) == 76);

/// A sound bound to an object (52 bytes).
struct ObjectSoundRecord {
  SoundRef sound;
  std::array<std::uint8_t, 4> flags{};
  std::int32_t word = 0;
  std::int32_t volume = 0;  ///< 16.16
  EventPlace place;
  std::uint32_t object = 0;
  std::uint8_t sound_kind = 0;
  std::array<std::uint8_t, 3> padding_a{};
  std::uint8_t spare_byte = 0;
  std::array<std::uint8_t, 3> padding_b{};
  std::array<std::int32_t, 2> spare{};
  friend bool operator==(const ObjectSoundRecord&, const ObjectSoundRecord&) = default;
};
static_assert(sizeof(ObjectSoundRecord) == 52);
static_assert(offsetof(ObjectSoundRecord, place) == 16);
static_assert(offsetof(ObjectSoundRecord, sound_kind) == 36);
static_assert(offsetof(ObjectSoundRecord, spare_byte) == 40);

/// A worm's damage label (32 bytes).
struct DamageLabelRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::array<std::uint8_t, 16> text{};
  std::int32_t team_colour = 0;
  std::int32_t depth = 0;  ///< of the worm's entity handle
  friend bool operator==(const DamageLabelRecord&, const DamageLabelRecord&) = default;
};
static_assert(sizeof(DamageLabelRecord) == 32);

}  // namespace pvr::sim

/// The alternatives, by index. A comment names the emitter where the fields
/// alone do not say what they hold.
namespace pvr::sim::events {

#define PVR_SIM_EVENT_EQ(Name) friend bool operator==(const Name&, const Name&) = default

/// The explosion of message 28 as the landscape shows it.
struct ExplosionShown {  // 0
  std::int32_t first = 0;  ///< message 28's word 0 (1)
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t push = 0;
  std::int32_t strength = 0;
  std::int32_t report = 0;
  std::int32_t extra = 0;
  std::int32_t message_type = 0;
  std::uint32_t second_random = 0;
  /// strength x the frame block's damage factor.
  std::int32_t factored_strength = 0;
  PVR_SIM_EVENT_EQ(ExplosionShown);
};
struct BoardLine {  // 1
  BoardLineRecord line;
  /// The ring slot the line took, 0 to 19.
  std::int32_t slot = 0;
  PVR_SIM_EVENT_EQ(BoardLine);
};
struct HealthShown {  // 2
  std::int32_t team = 0;
  std::int32_t worm = 0;
  std::int32_t amount = 0;
  std::int32_t flag = 0;
  PVR_SIM_EVENT_EQ(HealthShown);
};
/// Message 73's words.
struct WeaponUsed {  // 3
  std::int32_t team = 0;
  std::int32_t worm = 0;
  std::int32_t shots_fired = 0;
  std::int32_t shots_allowed = 0;
  std::int32_t shot_index = 0;
  std::int32_t shot_count = 0;
  std::int32_t repeating = 0;
  std::int32_t weapon = 0;
  PVR_SIM_EVENT_EQ(WeaponUsed);
};
/// Message 74's words.
struct WeaponPutAway {  // 4
  std::int32_t team = 0;
  std::int32_t worm = 0;
  std::int32_t weapon = 0;
  PVR_SIM_EVENT_EQ(WeaponPutAway);
};

#define PVR_SIM_TEAM_EVENT(Name) \
  struct Name {                  \
    std::int32_t team = 0;       \
    PVR_SIM_EVENT_EQ(Name);      \
  }
#define PVR_SIM_EMPTY_EVENT(Name) \
  struct Name {                   \
    PVR_SIM_EVENT_EQ(Name);       \
  }
#define PVR_SIM_VALUE_EVENT(Name, field) \
  struct Name {                          \
    std::int32_t field = 0;              \
    PVR_SIM_EVENT_EQ(Name);              \
  }

PVR_SIM_TEAM_EVENT(TurnOfTeam);       // 5
PVR_SIM_TEAM_EVENT(TurnBegun);        // 6
PVR_SIM_TEAM_EVENT(TurnEnded);        // 7
PVR_SIM_TEAM_EVENT(RetreatStarted);   // 8
PVR_SIM_TEAM_EVENT(TurnHandedOver);   // 9
PVR_SIM_TEAM_EVENT(TeamReaction);     // 10
PVR_SIM_TEAM_EVENT(TurnFlagCleared);  // 11
PVR_SIM_EMPTY_EVENT(BetweenTurns);    // 12
PVR_SIM_TEAM_EVENT(TeamOut);          // 13
PVR_SIM_EMPTY_EVENT(TurnTimeOut);     // 14
PVR_SIM_VALUE_EVENT(WindChanged, wind);  // 15
/// Message 89's two words.
struct WaterRiseShown {  // 16
  std::int32_t rise = 0;
  std::int32_t seconds = 0;
  PVR_SIM_EVENT_EQ(WaterRiseShown);
};
/// The sudden-death health drop that message 59 then carries.
PVR_SIM_VALUE_EVENT(HealthDropShown, value);  // 17
PVR_SIM_EMPTY_EVENT(SuddenDeathShown);        // 18
PVR_SIM_VALUE_EVENT(FlashShown, seconds);     // 19
/// Message 91's four words.
struct WeaponRainBegun {  // 20
  std::int32_t shots = 0;
  std::int32_t interval = 0;
  std::int32_t weapon = 0;
  std::int32_t team = 0;
  PVR_SIM_EVENT_EQ(WeaponRainBegun);
};
struct EarthquakeShown {  // 21
  std::int32_t seconds = 0;
  std::int32_t team = 0;
  PVR_SIM_EVENT_EQ(EarthquakeShown);
};
PVR_SIM_EMPTY_EVENT(RoundDecided);     // 22
PVR_SIM_EMPTY_EVENT(DamageShown);      // 23
PVR_SIM_EMPTY_EVENT(ObjectSignalled);  // 24
PVR_SIM_EMPTY_EVENT(WormLost);         // 25
PVR_SIM_TEAM_EVENT(TeamValue26);       // 26
struct CursorPlaced {  // 27
  std::int32_t team = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  /// 1 when the cursor was put at the water line for a worm still to be
  /// placed.
  std::uint8_t at_water = 0;
  PVR_SIM_EVENT_EQ(CursorPlaced);
};
PVR_SIM_TEAM_EVENT(TeamTurnState);  // 28
struct TeamAim {  // 29
  std::int32_t team = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint8_t first = 0;
  std::uint8_t second = 0;
  PVR_SIM_EVENT_EQ(TeamAim);
};
struct TeamToggled {  // 30
  std::int32_t team = 0;
  std::int32_t toggle = 0;
  PVR_SIM_EVENT_EQ(TeamToggled);
};
struct CursorAreaShown {  // 31
  CursorArea area;
  PVR_SIM_EVENT_EQ(CursorAreaShown);
};
struct ReplayMark {  // 32
  /// 0, 1 (an instant replay is wanted) or 2 (the sync replay's slowdown
  /// is over).
  std::uint8_t mark = 0;
  PVR_SIM_EVENT_EQ(ReplayMark);
};
/// Message 51's words 0, 2 and 3.
struct WeaponSelected {  // 33
  std::int32_t team = 0;
  std::int32_t weapon = 0;
  std::int32_t third = 0;
  PVR_SIM_EVENT_EQ(WeaponSelected);
};
struct TouchShown {  // 34
  std::int32_t team = 0;
  std::int32_t worm = 0;
  std::int32_t result = 0;
  PVR_SIM_EVENT_EQ(TouchShown);
};
struct SoundPlay {  // 35
  SoundRef sound;
  std::int32_t channel = 0;
  std::int32_t rate = 0;    ///< 16.16
  std::int32_t volume = 0;  ///< 16.16
  EventPlace place;
  PVR_SIM_EVENT_EQ(SoundPlay);
};
struct ObjectSound {  // 36
  ObjectSoundRecord record;
  PVR_SIM_EVENT_EQ(ObjectSound);
};
/// A looping sound with its level. For the round's effect levels the
/// sound's id is the level's kind (4 or 5) and its extra byte 1.
struct CueSound {  // 37
  SoundRef sound;
  std::int32_t word = 0;
  std::int32_t level = 0;   ///< 16.16
  std::int32_t volume = 0;  ///< 16.16
  EventPlace place;
  ChannelRef channel;
  PVR_SIM_EVENT_EQ(CueSound);
};
struct ActionHitSound {  // 38
  SoundRef sound;
  /// 1.0 while the action hits something, else 0.
  std::int32_t volume = 0;
  PVR_SIM_EVENT_EQ(ActionHitSound);
};
struct LoopStop {  // 39
  std::uint32_t object = 0;
  /// 0 to 4.
  std::uint8_t loop_kind = 0;
  std::array<std::uint8_t, 3> padding{};
  std::uint8_t flag = 0;
  PVR_SIM_EVENT_EQ(LoopStop);
};
struct LoopFrameStop {  // 40
  ChannelRef channel;
  PVR_SIM_EVENT_EQ(LoopFrameStop);
};
PVR_SIM_EMPTY_EVENT(SoundsReset);              // 41
/// 12 (water surge) or 13.
PVR_SIM_VALUE_EVENT(SuddenDeathSound, value);  // 42
PVR_SIM_VALUE_EVENT(ShotSteered, value);       // 43
PVR_SIM_TEAM_EVENT(UtilityShown);              // 44
/// The current team, 0 between turns.
PVR_SIM_TEAM_EVENT(RetreatShown);  // 45
struct LandCut {  // 46
  std::int32_t shape = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  PVR_SIM_EVENT_EQ(LandCut);
};
struct TargetStamped {  // 47
  /// 0 or 1.
  std::uint8_t kind = 0;
  std::int32_t picture = 0;
  std::int32_t x = 0;  ///< pixels
  std::int32_t y = 0;  ///< pixels
  PVR_SIM_EVENT_EQ(TargetStamped);
};
/// The value stored in the camera focus word (9 or 14).
PVR_SIM_VALUE_EVENT(CameraFocus, value);  // 48
PVR_SIM_VALUE_EVENT(ClockShown, value);   // 49
PVR_SIM_TEAM_EVENT(TeamValue50);          // 50
struct SmokeBurst {  // 51
  std::int32_t a = 0;
  std::int32_t b = 0;
  std::int32_t count = 0;
  std::int32_t d = 0;
  std::uint32_t second_random = 0;
  PVR_SIM_EVENT_EQ(SmokeBurst);
};
struct CraterPicture {  // 52
  std::int32_t kind = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t size = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  PVR_SIM_EVENT_EQ(CraterPicture);
};
/// The dirt particles of a crater: x, y, dx, dy, a, n, the new count, the
/// flag of message 14, dx's low 16 bits, gravity, main_random and the frame.
struct Dirt {  // 53
  std::array<std::int32_t, 12> values{};
  PVR_SIM_EVENT_EQ(Dirt);
};
struct SkidSound {  // 54
  /// 0 or 1.
  std::int32_t channel = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t level = 0;
  PVR_SIM_EVENT_EQ(SkidSound);
};
struct FallImpactShown {  // 55
  std::int32_t x = 0;
  std::int32_t y = 0;
  /// 1 when the state's fall mark is non-zero.
  std::uint8_t marked = 0;
  PVR_SIM_EVENT_EQ(FallImpactShown);
};
struct WeaponRain {  // 56
  std::int32_t x = 0;
  std::int32_t y = 0;
  PVR_SIM_EVENT_EQ(WeaponRain);
};
struct TargetShown {  // 57
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t colour = 0;
  PVR_SIM_EVENT_EQ(TargetShown);
};
struct Trail {  // 58
  std::uint8_t kind = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t first = 0;
  std::int32_t second = 0;
  std::int32_t water_level = 0;  ///< pixels
  std::uint32_t second_random = 0;
  PVR_SIM_EVENT_EQ(Trail);
};
struct ShotFuseShown {  // 59
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t random = 0;
  PVR_SIM_EVENT_EQ(ShotFuseShown);
};
/// A gun's shot as the worm fires it.
struct WeaponFired {  // 60
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t facing = 0;
  /// 1 for the Shotgun.
  std::uint8_t shotgun = 0;
  std::array<std::uint8_t, 3> padding{};
  std::int32_t gravity = 0;
  std::uint32_t second_random = 0;
  PVR_SIM_EVENT_EQ(WeaponFired);
};
struct ShotLaunched {  // 61
  std::uint32_t object = 0;
  std::uint8_t flag = 0;
  std::int32_t value = 0;
  PVR_SIM_EVENT_EQ(ShotLaunched);
};
struct Splash {  // 62
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t value = 0;
  std::uint8_t kind = 0;
  std::int32_t water_level = 0;  ///< pixels
  std::uint32_t second_random = 0;
  PVR_SIM_EVENT_EQ(Splash);
};
struct DamageLabel {  // 63
  DamageLabelRecord label;
  PVR_SIM_EVENT_EQ(DamageLabel);
};
struct FlameParticles {  // 64
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t kind = 0;
  std::int32_t count = 0;
  std::uint32_t second_random = 0;
  PVR_SIM_EVENT_EQ(FlameParticles);
};
/// Where the worm reappears.
struct Teleported {  // 65
  std::int32_t x = 0;
  std::int32_t y = 0;
  PVR_SIM_EVENT_EQ(Teleported);
};
struct StrikeShown {  // 66
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t effect = 0;
  PVR_SIM_EVENT_EQ(StrikeShown);
};
struct ShotEvent67 {  // 67
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t random = 0;
  PVR_SIM_EVENT_EQ(ShotEvent67);
};
struct LandChanged {  // 68
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t c = 0;
  std::uint32_t first_random = 0;
  std::uint32_t second_random = 0;
  std::int32_t spark_x = 0;  ///< pixels
  std::int32_t spark_y = 0;  ///< pixels
  PVR_SIM_EVENT_EQ(LandChanged);
};
struct DudMineShown {  // 69
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t second_random = 0;
  PVR_SIM_EVENT_EQ(DudMineShown);
};
PVR_SIM_EMPTY_EVENT(InstantReplayWanted);  // 70
PVR_SIM_TEAM_EVENT(TurnPrelude);           // 71

#undef PVR_SIM_VALUE_EVENT
#undef PVR_SIM_EMPTY_EVENT
#undef PVR_SIM_TEAM_EVENT
#undef PVR_SIM_EVENT_EQ

}  // namespace pvr::sim::events

namespace pvr::sim {

/// The record of event 36 under the name its emitters use.
using ObjectSound = ObjectSoundRecord;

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
static_assert(std::is_trivially_copyable_v<Event>);
static_assert(std::is_same_v<std::variant_alternative_t<1, Event>, events::BoardLine>);
static_assert(std::is_same_v<std::variant_alternative_t<10, Event>, events::TeamReaction>);
static_assert(std::is_same_v<std::variant_alternative_t<35, Event>, events::SoundPlay>);
static_assert(std::is_same_v<std::variant_alternative_t<37, Event>, events::CueSound>);
static_assert(std::is_same_v<std::variant_alternative_t<48, Event>, events::CameraFocus>);
static_assert(std::is_same_v<std::variant_alternative_t<70, Event>, events::InstantReplayWanted>);
static_assert(std::is_same_v<std::variant_alternative_t<71, Event>, events::TurnPrelude>);

}  // namespace pvr::sim
