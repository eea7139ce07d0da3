/// @file worm_seams.cpp Where the worm's rules meet rules that come with
/// other work: the teams' turn lists. Each function here does nothing yet
/// (or answers no) and says whose rules will fill it.
#include "sim/objects/worm.h"

namespace pvr::sim {

// The teams.
void drop_from_team_lists(ObjectRef, ObjectId, std::uint32_t) {}  // the teams' turn lists fill it

}  // namespace pvr::sim
