/// @file worm_seams.cpp Where the worm's rules meet rules that come with
/// other work: the rope, the weapon actions and the teams' turn lists. Each
/// function here does nothing yet (or answers no) and says whose rules will
/// fill it.
#include "sim/objects/worm.h"

namespace pvr::sim {

// The Ninja Rope.
void Worm::start_rope_shot(ObjectRef) {}   // the rope's rules fill it
void Worm::rope_flight(ObjectRef) {}       // the rope's rules fill it
void Worm::rope_keys(ObjectRef) {}         // the rope's rules fill it
void Worm::tell_ropes_left(ObjectRef) {}   // the rope's rules fill it
void Worm::shoot_rope(std::uint32_t, ObjectRef) {}  // the rope's rules fill it

// The weapon actions.
void Worm::action_entry(std::int32_t, ObjectRef) {}  // the weapon actions fill it
void Worm::leave_blow_torch(ObjectRef) {}           // the weapon actions fill it
void Worm::action_frame(std::int32_t, ObjectRef) {}  // the weapon actions fill it
void Worm::action_keys(std::int32_t, ObjectRef) {}   // the weapon actions fill it
bool Worm::action_step(std::int32_t, ObjectRef) { return true; }  // the weapon actions fill it
void Worm::parachute_check(ObjectRef) {}            // the weapon actions fill it
void Worm::bungee_check(ObjectRef) {}               // the weapon actions fill it
void Worm::open_parachute(ObjectRef) {}             // the weapon actions fill it
void fall_back_effect(ObjectRef, const WeaponEntry&, std::uint32_t) {}  // the weapon actions fill it

// The teams.
void drop_from_team_lists(ObjectRef, ObjectId, std::uint32_t) {}  // the teams' turn lists fill it

}  // namespace pvr::sim
