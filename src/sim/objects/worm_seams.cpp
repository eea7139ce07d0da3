/// @file worm_seams.cpp Where the worm's rules meet rules that come with
/// other work: crates, gravestones, the end of
/// a round and the teams' turn lists. Each function here
/// does nothing yet (or answers no) and says whose rules will fill it.
#include "sim/objects/worm.h"

namespace pvr::sim {

// Crates.
bool Worm::take_touched_crates(ObjectRef) { return false; }  // taking crates fills it
void make_crate(ObjectRef, std::uint32_t, std::int32_t, std::int32_t,
                const std::array<std::int32_t, kWeaponCount>&) {}  // the crates' rules fill it

// Gravestones, the round's end and the teams.
void place_gravestone(ObjectRef, std::int32_t, std::int32_t, std::uint32_t, std::int32_t) {}  // gravestones
void drop_from_team_lists(ObjectRef, ObjectId, std::uint32_t) {}  // the teams' turn lists fill it

}  // namespace pvr::sim
