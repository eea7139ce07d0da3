/// @file explosions.h Explosions and what they do: the common answer of an
/// entity to an explosion or a push, the blast on one entity, the land cuts
/// that objects make, and the visual effects whose random draws are part of
/// the rules.
///
/// An explosion is message 28 to the root Manager with seven words: 1, x, y
/// (16.16), push percent, strength, report flag, a word for the kinds. Its
/// payload and its writable span are one buffer, so a recipient that clears
/// a word clears it for every later one.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kHitReportNote = "a division WA.exe faults on (an explosion's hit report)";

/// The common answer of an object's entity: 28 explosion (pushed, damaged,
/// maybe reports message 29), 75 push, 2 nothing; any other message goes to
/// the object's children in order.
void entity_message(ObjectRef self, Entity& entity, const Message& message);
/// The push and damage of one explosion of strength at (cx, cy) on the
/// entity; returns the damage.
std::int32_t blast_entity(ObjectRef self, Entity& entity, std::int32_t push, std::int32_t strength, std::int32_t cx,
                          std::int32_t cy);
/// The first seven words of an explosion or a push; missing words read 0.
std::array<std::int32_t, 7> seven_words(const Message& message);
/// entity_message with a copy of an explosion that reports no hit: words 0
/// to 6 with word 5 cleared, zero-padded to 258 words, with the message's
/// type, sender and length and no writable span.
void entity_message_unreported(ObjectRef self, Entity& entity, const Message& message);
/// Below logic version 78: word 5 (the report flag) of a writable span of
/// more than 5 words becomes 0.
void silence_hit_report(const Message& message, const MatchState& state);

/// Message 28 from the object to the root Manager (tag 0, class 20), the
/// seven words in a 258-word buffer that is also the writable span, the
/// message's length in bytes as given; nothing without a Manager.
void send_explosion(ObjectRef self, std::span<const std::int32_t, 7> words, std::int32_t length);
/// send_explosion of {1, x, y, push, strength, report, extra}, length 1,032.
void explode(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t push, std::int32_t strength,
             std::int32_t report, std::int32_t extra);

/// MatchState::cut_shape, then event 46 {index, x, y} when it cut.
bool cut_land(ObjectRef self, std::int32_t index, std::int32_t x, std::int32_t y);
/// A set pixel of cut shape `index` at whole pixel (x, y) falls on land;
/// false (noted) for an absent shape.
bool shape_meets_land(MatchState& state, std::int32_t index, std::int32_t x, std::int32_t y);

/// The dirt a hit of strength a throws from (x, y) away from (fx, fy):
/// event 53 and the draws of its particles.
void dirt(ObjectRef self, std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t fx, std::int32_t fy,
          bool new_rules);
/// dirt with the new rules from logic version -2 on (the worms').
void dirt_by_version(ObjectRef self, std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t fx,
                     std::int32_t fy);
/// dirt with the old rules (the strike worms').
void dirt_old(ObjectRef self, std::int32_t a, std::int32_t x, std::int32_t y, std::int32_t fx, std::int32_t fy);
/// Six sparks around (x, y) in the spread about direction c; those that
/// land on land draw twice and are told as event 68.
void sparks(ObjectRef self, std::int32_t x, std::int32_t y, std::int32_t c, std::int32_t spread,
            std::int32_t radius);
/// Event 51, then 4 x count draws of the second generator.
void smoke_burst(ObjectRef self, std::int32_t a, std::int32_t b, std::int32_t count, std::int32_t d);
/// The crater picture of an explosion: second-generator draws, for kind 1
/// of size 40 or more a value from shuffle bag 8, then event 52.
void crater_picture(ObjectRef self, std::int32_t kind, std::int32_t x, std::int32_t y, std::int32_t size);

/// Advances a generator count steps of state x 1664525 + 1013904223 + add
/// at once (add is the frame counter x 1664525 for the main generator).
std::uint32_t advance_random(std::uint32_t state, std::uint32_t add, std::uint64_t count);

/// The landscape's handler: its frame and wind, explosions and gun
/// pellets (the crater and its effects), the announced wind.
void landscape_message(Landscape& body, const Message& message, ObjectRef self);

}  // namespace pvr::sim
