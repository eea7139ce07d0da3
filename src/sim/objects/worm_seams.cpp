/// @file worm_seams.cpp Where the worm's rules meet rules that come with
/// other work: aiming, firing, the rope, the weapon actions, crates, craters
/// and explosions, gravestones and the teams' turn lists. Each function here
/// does nothing yet (or answers no) and says whose rules will fill it.
#include "sim/objects/worm.h"

namespace pvr::sim {

// Aiming and weapon selection.
void Worm::take_aim(std::int32_t, ObjectRef) {}        // the aiming rules fill it
void Worm::charge_power(ObjectRef) {}                  // the aiming rules fill it
void Worm::weapon_message(const Message&, ObjectRef) {}  // the weapon selection fills it
void Worm::tell_weapon_settings(ObjectRef) {}          // the weapon selection fills it
void Worm::aim_keys(ObjectRef) {}                      // the aiming rules fill it
void Worm::ease_aim(ObjectRef) {}                      // the aiming rules fill it
bool weapon_aims(const MatchState&, std::uint32_t) { return false; }  // the weapon traits fill it

// Firing.
void Worm::ready_weapon(std::int32_t, ObjectRef) {}              // the firing rules fill it
void Worm::ready_pose_106(std::int32_t, ObjectRef) {}            // the firing rules fill it
void Worm::aim_pose_107(std::int32_t, std::int32_t, ObjectRef) {}  // the firing rules fill it
void Worm::state_105(ObjectRef) {}                               // the firing rules fill it
void Worm::state_106(ObjectRef) {}                               // the firing rules fill it
void Worm::state_107(ObjectRef) {}                               // the firing rules fill it
void Worm::falling_action(ObjectRef) {}                          // the firing rules fill it
void Worm::repeat_tick(ObjectRef) {}                             // the firing rules fill it

// The Ninja Rope.
void Worm::start_rope_shot(ObjectRef) {}   // the rope's rules fill it
void Worm::rope_flight(ObjectRef) {}       // the rope's rules fill it
void Worm::rope_keys(ObjectRef) {}         // the rope's rules fill it
void Worm::tell_ropes_left(ObjectRef) {}   // the rope's rules fill it

// The weapon actions.
void Worm::action_entry(std::int32_t, ObjectRef) {}  // the weapon actions fill it
void Worm::leave_blow_torch(ObjectRef) {}           // the weapon actions fill it
void Worm::action_frame(std::int32_t, ObjectRef) {}  // the weapon actions fill it
void Worm::action_keys(std::int32_t, ObjectRef) {}   // the weapon actions fill it
bool Worm::action_step(std::int32_t, ObjectRef) { return true; }  // the weapon actions fill it
void Worm::parachute_check(ObjectRef) {}            // the weapon actions fill it
void Worm::bungee_check(ObjectRef) {}               // the weapon actions fill it
void fall_back_effect(ObjectRef, const WeaponEntry&, std::uint32_t) {}  // the weapon actions fill it

// Crates.
bool Worm::take_touched_crates(ObjectRef) { return false; }  // taking crates fills it
void make_crate(ObjectRef, std::uint32_t, std::int32_t, std::int32_t,
                const std::array<std::int32_t, kWeaponCount>&) {}  // the crates' rules fill it

// Explosions, craters and dirt.
void entity_message(ObjectRef, Entity&, const Message&) {}  // the explosions' rules fill it
void explode(ObjectRef, std::int32_t, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
             std::int32_t) {}                                 // the explosions' rules fill it
void crater_picture(ObjectRef, std::int32_t, std::int32_t, std::int32_t, std::int32_t) {}  // likewise
void dirt_by_version(ObjectRef, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) {}                         // the explosions' rules fill it

// Gravestones, the round's end and the teams.
void place_gravestone(ObjectRef, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) {}  // gravestones
void drop_from_team_lists(ObjectRef, ObjectId, std::uint32_t) {}  // the teams' turn lists fill it

}  // namespace pvr::sim
