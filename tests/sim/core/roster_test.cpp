/*
 * Checks the match state's rules for dropping weapons, its reads of worm words by raw offset, and
 * the weighted list of places. The first two run on a fresh MatchState whose records are filled by
 * hand; the list is used alone. Refused reads give 0 and leave a note in the state, while an
 * impossible weapon number throws.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "sim/core/match_state.h"

namespace pvr::sim {
namespace {

TEST(Roster, WeaponDroppableByDelayAndDropFlag) {
  MatchState state;
  state.team(1).alliance = 2;
  WeaponStock& row = state.teams.stocks[2];
  struct Case {
    std::int32_t ammo;
    std::int32_t delay;
    bool drop_flag;
    bool asked;
    bool droppable;
  };
  // With no delay the ammo decides. A delay of 1 needs both the alliance's flag and the caller's
  // request, and a delay of 2 is refused even with both.
  for (const Case c : std::vector<Case>{{3, 0, false, false, true},
                                        {-1, 0, false, false, false},
                                        {3, 1, false, true, false},
                                        {3, 1, true, false, false},
                                        {3, 1, true, true, true},
                                        {3, 2, true, true, false}}) {
    row.ammo[7] = c.ammo;
    row.delay[7] = c.delay;
    state.weapon_drop_flags.fill(0);
    state.weapon_drop_flags[8] = c.drop_flag ? 1 : 0;  // alliance 2's flag
    state.teams.delay_gate = 1;                        // the delay doesn't hide the ammo
    EXPECT_EQ(state.weapon_droppable(1, 7, c.asked), c.droppable)
        << c.ammo << " " << c.delay << " " << c.drop_flag << " " << c.asked;
  }
  EXPECT_THROW(state.weapon_droppable(1, 71, false), std::out_of_range);
}

TEST(Roster, WormWordsAreReadInsideTheBagsAndTheTeamRegion) {
  MatchState state;
  state.worm(2, 3).health() = 77;
  EXPECT_EQ(state.read_worm_word(2, 3, 92), 77);
  // Team 0, worm 1 lies 1,276 bytes before the team region: bag 7's sixth
  // value.
  state.bags[7].values[5] = -9;
  EXPECT_EQ(state.read_worm_word(0, 1, 0), -9);
  // A worm of team 6 reaching the region's last word.
  state.teams.delay_gate = 0x55;
  // The offset inside the region is 8 + (t - 1) * 1308 + 24 + (w - 1) * 156; team 0, worm 1 gives
  // -1276.
  const std::int64_t last = static_cast<std::int64_t>(sizeof(TeamRegion)) - 4 - (8 + 5 * 1308 + 24 + 7 * 156);
  EXPECT_EQ(state.read_worm_word(6, 8, last), 0x55);
  EXPECT_TRUE(state.fidelity_notes.empty());
  // The random block between the bags and the region, a word across the
  // region's end, and far away are refused.
  for (const auto& [t, w, at] : std::vector<std::tuple<std::int32_t, std::int32_t, std::int64_t>>{
           {1, 1, -24 - 8 - 40}, {6, 8, last + 2}, {1000, 1, 0}, {1, -1000, 0}}) {
    EXPECT_EQ(state.read_worm_word(t, w, at), 0) << t << " " << w << " " << at;
  }
  // Four refused reads leave a single note.
  EXPECT_EQ(state.fidelity_notes, (std::vector<std::string_view>{kWormRecordReadNote}));
}

TEST(PlaceList, AddsOnceUpToTheLimit) {
  PlaceList places;
  places.add(5);
  places.add(5);
  EXPECT_EQ(places.size(), 1u);
  for (std::int32_t v = 0; v < 700; ++v) places.add(1000 + v);
  EXPECT_EQ(places.size(), PlaceList::kMaxEntries);
  EXPECT_EQ(places.first(), 5);
  // 5 and the 599 values 1000 to 1598 fill the 600 entries; later ones are dropped.
  EXPECT_EQ(places.last(), 1000 + 598);
  EXPECT_TRUE(places.remove(5));
  EXPECT_FALSE(places.remove(5));
  EXPECT_EQ(places.first(), 1000);
  EXPECT_EQ(PlaceList{}.last(), std::nullopt);
}

TEST(PlaceList, PicksByWeightFromTheDrawsLow16Bits) {
  PlaceList places;
  // Of a total weight of 4, the first place takes a quarter of 65,536 and the second a half; each
  // threshold belongs to the next place.
  places.entries = {{10, 1}, {20, 2}, {30, 1}};
  // Thresholds 16384, 49152, 65536.
  EXPECT_EQ(places.pick(0xABCD0000u + 16383), 10);
  EXPECT_EQ(places.pick(16384), 20);
  EXPECT_EQ(places.pick(49151), 20);
  EXPECT_EQ(places.pick(49152), 30);
  EXPECT_EQ(places.pick(0xFFFF), 30);
  // A total weight of 0 leaves nothing to pick from.
  places.entries = {{10, 0}};
  EXPECT_EQ(places.pick(0), std::nullopt);
  EXPECT_EQ(PlaceList{}.pick(0), std::nullopt);
}

}  // namespace
}  // namespace pvr::sim
