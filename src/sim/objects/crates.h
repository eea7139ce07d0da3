/// @file crates.h Crates: making them, their messages, opening and removing
/// them, deciding what they hold, taking the crates an object touches, and
/// the crate drops of the Manager.
///
/// A crate lives under the launcher object (tag 0, class 25), in entity
/// layer 11 (12 for a crate of several weapons); the status block's
/// crate_count counts the crates on the map.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kTouchedNoCrateNote = "a worm touching an object of layer 11 or 12 that is no crate";
inline constexpr std::string_view kCrateNoLauncherNote = "a crate without its launcher";
inline constexpr std::string_view kCrateOnGroundNote = "a crate placed on the ground";
inline constexpr std::string_view kMissionCrateMadeNote = "a crate a mission counts, as it is made";
inline constexpr std::string_view kMissionCrateGoneNote = "a crate a mission counts, as it goes";
inline constexpr std::string_view kTimedCrateFuseNote = "a timed crate's fuse";
inline constexpr std::string_view kTimedCrateOffNote = "a timed crate going off";
inline constexpr std::string_view kCrateSheepNoLauncherNote = "a crate's sheep without its launcher";

// Crate kinds (CrateSpec::kind).
inline constexpr std::int32_t kWeaponCrate = 1;
inline constexpr std::int32_t kHealthCrate = 2;
inline constexpr std::int32_t kTimedCrate = 3;
inline constexpr std::int32_t kUtilityCrate = 4;
inline constexpr std::int32_t kSeveralWeaponsCrate = 5;

/// Drop styles of make_crate.
inline constexpr std::int32_t kWithParachute = 1;
inline constexpr std::int32_t kWithoutParachute = 2;

/// 4 (utility) for weapons 62 to 70, else 1 (weapon).
std::int32_t crate_kind_of(std::int32_t weapon);
/// Weapons 23, 24, 25 and 50, and weapon 5 from logic version 490 on.
bool is_sheep_weapon(std::int32_t weapon, std::int32_t logic_version);

/// A new crate under the launcher, risen out of any land in 16-pixel steps
/// from the drop point its CrateSpec gives; 0 and a note without a launcher.
ObjectId make_crate(ObjectRef self, const CrateSpec& spec, std::int32_t style);
/// The kind's handler: 2 frame, 23 parachute cut, 28 explosion, 75 push and
/// 92 open; 3 and 5 are ignored, the rest go to the entity.
void crate_message(Crate& body, const Message& message, ObjectRef self);
/// Removes a crate: its handle and its count go; a missing id throws
/// std::out_of_range, another kind std::bad_variant_access.
void finish_crate(ObjectRef self, ObjectId id);
/// Fixes the content of a crate drawn from its list (draw mode 1) or from
/// the crate weapon bag (draw mode 2); fixed contents stay.
void decide_crate_content(Crate& body, MatchState& state);
/// The first multiple of 16 pixels below the entity, under limit, at which
/// its shape meets something; else the first multiple of 16 not below limit.
std::int32_t free_below(MatchState& state, ObjectId id, const Entity& entity, std::int32_t limit);

/// A crate within reach of a taker: its id and a copy of what it was made with.
struct TouchedCrate {
  ObjectId id = 0;
  CrateSpec spec{};
  bool found = false;
};

/// The first entity of layer 11 or 12, in the entity list's order, less than
/// 32 pixels from the taker in x and in y that is a crate other than timed.
/// Every crate within reach decides its content on the way.
TouchedCrate find_touched_crate(MatchState& state, ObjectId taker, const Entity& taker_entity);
/// Gives the crate's contents to worm w of team t, removes the crate and
/// tells the Manager: 1 weapon or utility, 2 health, 5 several weapons, 0
/// other kinds. took_69, when given, is set when weapon 69 was inside.
std::int32_t take_crate(ObjectRef self, const TouchedCrate& crate, const Entity& taker, std::int32_t team,
                        std::int32_t worm, bool* took_69 = nullptr);
/// find_touched_crate for the ref's object, then take_crate; 0 when nothing
/// is touched. For walking shots and strike worms as for worms.
std::int32_t take_touched_crate(ObjectRef self, const Entity& taker, std::int32_t team, std::int32_t worm,
                                bool* took_69 = nullptr);
/// n uses of weapon i for team t (n negative: unlimited); a utility whose
/// effects are on instead tells the Manager when its delay is over.
void add_ammo(ObjectRef self, std::int32_t team, std::int32_t worm, std::int32_t count, std::int32_t weapon);
/// The board's pickup line of a weapon taken; a team outside 1 to 6 throws
/// std::out_of_range.
void post_pickup_line(ObjectRef self, std::int32_t team, std::int32_t weapon, std::int32_t count, bool unlimited);

/// The drop style of a crate dropped at height y (16.16): without a
/// parachute at -100.0 and above, else with one.
std::int32_t drop_style_at(std::int32_t y);
/// One crate drop try for a team; true when a crate was made.
bool drop_crate(ObjectRef self, std::int32_t team, bool announce);
/// The weighted weapons a crate of kind 1 or 4 may hold for the team.
std::vector<PlaceEntry> crate_weapon_list(const MatchState& state, std::int32_t team, std::int32_t kind);
/// The weighted super weapons a crate may hold for the team.
std::vector<PlaceEntry> super_crate_list(const MatchState& state, std::int32_t team);
/// Picks the crate's weapon from the list now, or stores the list for the
/// pick at opening; false for nothing to pick.
bool choose_crate_weapon(MatchState& state, const std::vector<PlaceEntry>& list, CrateSpec& spec);

}  // namespace pvr::sim
