/// @file mines.h Making mines and keeping the match's list of them.
///
/// The state keeps a list of mine ids (status.mine_ids) with the settings'
/// number of slots; a new mine that finds no free slot removes the one
/// registered earliest.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "sim/core/match_state.h"
#include "sim/core/message.h"

namespace pvr::sim {

inline constexpr std::string_view kNoMineRoomNote = "a mine with no room among the match's mines";

/// A mine under parent (std::out_of_range when it is absent), placed at the
/// launch point with the launch's speed; with settle it falls to the first
/// ground below and takes its slope. It is registered in the mine list;
/// `self` is the maker's reference, none at set-up.
ObjectId create_mine(MatchState& state, std::optional<ObjectRef> self, ObjectId parent, const MineSpec& spec,
                     const ShotLaunch& launch, bool settle, bool no_dud);
/// create_mine without a maker (set-up).
ObjectId place_mine(MatchState& state, ObjectId parent, const MineSpec& spec, const ShotLaunch& launch, bool settle,
                    bool no_dud);
/// create_mine by an object of the round.
ObjectId place_mine(ObjectRef self, ObjectId parent, const MineSpec& spec, const ShotLaunch& launch, bool settle,
                    bool no_dud);

/// Brings the mine list to the settings' number of slots: a list of
/// another length is cleared to that length and every live mine but
/// `except` enters again at its slot when the slot is inside it.
void sync_mine_list(MatchState& state, ObjectId except);
/// Enters a new mine in the first free slot, removing the earliest
/// registered mine when none is free; with no slots at all the mine stays
/// unregistered (noted).
void register_mine(MatchState& state, std::optional<ObjectRef> self, ObjectId id);
/// Frees the mine's slot when it holds the mine, and its entity handle.
void unregister_mine(MatchState& state, Mine& mine, ObjectId id);

/// The first entity of the list (the mine itself included) of a layer in
/// the mine's working trigger layers within reach pixels of it, counted
/// |dx| + |dy| in whole pixels; 0 when none.
ObjectId find_victim(const MatchState& state, const Mine& mine, std::int32_t reach);
/// Whether the mine probes for a victim this frame; advances its phase.
bool probe_due(const MatchState& state, Mine& mine);

}  // namespace pvr::sim
