/*
 * Checks how mines, oil drums and gravestones are put into a round, and how a stamped image is
 * charged to the land change budget. The Mines fixture prepares the water level, friction and
 * handle pool that creation works with, and the drum and gravestone tests share it. A test first
 * sets state such as the frame or a limit, then creates the object and reads its body back by id,
 * together with the lists it should have joined. That order matters, since creation takes the
 * round as it stands at the call.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>
#include <vector>

#include "sim/objects/gravestones.h"
#include "sim/objects/mines.h"
#include "sim/objects/oil_drums.h"
#include "sim/objects/services.h"
#include "sim/objects/round_fixture.h"

namespace pvr::sim {
namespace {

using test::Round;

// An arming of 0 makes the mine live from its creation; a test that needs a delay copies this spec
// and raises the field. The designated initialisers must keep the order of MineSpec's declaration.
constexpr MineSpec kSpec{.reach = 48, .arming = 0, .trigger_layers = 60, .fuse = 3000, .kept_4 = 0, .kept_5 = 100,
                         .blast_size = 50, .kept_7 = 0};

struct Mines : ::testing::Test {
  Mines() {
    round.state.frame_block.water_level = 128;
    round.state.settings.set_i32(76, 0x1234);  // the settings' friction
    round.state.handles.capacity = 1024;
    round.state.handles.free_count = 1024;
    // Fills the free list with 0 to 1023 to match free_count. Handles are taken from its end, so
    // the first object made gets 1023, which the mine and drum tests rely on.
    for (std::uint32_t i = 0; i < 1024; ++i) round.state.handles.free_handles[i] = i;
  }
  // Takes whole pixels and scales them by kOne. With settle the mine has already dropped to the
  // ground when the call returns.
  ObjectId mine_at(std::int32_t x, std::int32_t y, MineSpec spec = kSpec, bool settle = true) {
    return place_mine(round.state, round.root, spec, ShotLaunch{.x = x * kOne, .y = y * kOne}, settle, false);
  }
  Mine& mine(ObjectId id) { return std::get<Mine>(round.state.objects.at(id).body); }
  Round round;
};

TEST_F(Mines, AreMadeArmedAndSettleOnTheGround) {
  round.state.frame_block.frame = 13;
  round.state.land.object_collision_level = 8;
  const ObjectId id = mine_at(50, 20);
  const Mine& m = mine(id);
  EXPECT_EQ(m.entity.layer, 10u);
  EXPECT_EQ(m.entity.shape, 2u);
  EXPECT_EQ(round.state.layers[10].ids, std::vector<ObjectId>{id});
  EXPECT_EQ(m.entity.x, 50 * kOne);
  EXPECT_EQ(m.entity.y, 99 * kOne) << "the last free row above the floor";
  EXPECT_EQ(m.entity.angle, 0);
  EXPECT_EQ(m.entity.collision_mask, 0x421846u + 0x20 + 0x10);
  // With kOne as 0x10000, 70 * kOne / 256 is 17920, which the 0xFFFF mask leaves whole; a
  // twentieth of it is 896, so the drag is 0xCCCC + 896 = 53324. The division binds tighter than
  // the &.
  EXPECT_EQ(m.entity.water_drag, 0xCCCC + ((70 * kOne) / 256 & 0xFFFF) / 20);
  EXPECT_EQ(m.entity.bounce_x, 0x9999);
  EXPECT_EQ(m.entity.bounce_y, 0x9999);
  EXPECT_EQ(m.entity.friction, 0x1234) << "armed at once";
  EXPECT_EQ(m.entity.climbs, 1);
  EXPECT_EQ(m.entity.solid, 1);
  EXPECT_EQ(m.armed, 1);
  EXPECT_EQ(m.fuse_left, 3000);
  EXPECT_EQ(m.fuse_ticks, 12);
  EXPECT_EQ(m.reach, 48);
  EXPECT_EQ(m.layers, 60);
  EXPECT_EQ(m.blast_size, 50);
  EXPECT_EQ(m.spec, kSpec);
  EXPECT_EQ(m.probe_phase, 3 * 0x199A);
  EXPECT_EQ(m.entity_handle, 1023);
  EXPECT_EQ(round.state.handles.live_count, 1u);

  // A mine still arming has no friction and doesn't climb; without settle
  // it stays where it was put.
  MineSpec arming = kSpec;
  arming.arming = 1000;
  const Mine& late = mine(mine_at(80, 20, arming, false));
  EXPECT_EQ(late.entity.y, 20 * kOne);
  EXPECT_EQ(late.entity.friction, 0);
  EXPECT_EQ(late.entity.climbs, 0);
  EXPECT_EQ(late.arming_left, 1000);
}

TEST_F(Mines, ANewMineTakesTheSlotOfTheEarliest) {
  round.state.mine_limit = 3;
  std::vector<ObjectId> ids;
  // The three mines fill the three slots with frames 5, 3 and 3. Slots 1 and 2 share the earliest
  // frame, so the fourth mine tests the tie as well as the age.
  for (const std::uint32_t frame : {5u, 3u, 3u}) {
    round.state.frame_block.frame = frame;
    ids.push_back(mine_at(20 + 30 * static_cast<std::int32_t>(ids.size()), 20));
  }
  EXPECT_EQ(round.state.status.mine_ids, ids);
  round.state.frame_block.frame = 9;
  const std::uint32_t live = round.state.handles.live_count;
  const ObjectId fourth = mine_at(150, 20);
  // The first mine of frame 3 in slot order makes room.
  EXPECT_EQ(round.state.status.mine_ids, (std::vector<ObjectId>{ids[0], fourth, ids[2]}));
  EXPECT_EQ(mine(fourth).list_index, 1);
  EXPECT_EQ(mine(fourth).registered_frame, 9u);
  EXPECT_EQ(round.state.objects.at(ids[1]).dead, 1);
  // The evicted mine must also leave the entity index, not just be marked dead.
  EXPECT_FALSE(round.state.entities.index_of(ids[1]).has_value());
  EXPECT_EQ(round.state.handles.live_count, live) << "one handle taken, one freed";

  // A new limit rebuilds the list from the mines' own slots.
  round.state.mine_limit = 5;
  const ObjectId fifth = mine_at(200, 20);
  // The three mines still alive keep their places, the new one takes index 3, and 0 marks the slot
  // that is still free.
  EXPECT_EQ(round.state.status.mine_ids, (std::vector<ObjectId>{ids[0], fourth, ids[2], fifth, 0}));

  unregister_mine(round.state, mine(fourth), fourth);
  EXPECT_EQ(round.state.status.mine_ids[1], 0u);
  EXPECT_FALSE(round.noted(kNoMineRoomNote));
}

TEST_F(Mines, WithoutSlotsAMineLivesUnregistered) {
  const ObjectId a = mine_at(20, 20);
  const ObjectId b = mine_at(60, 20);
  EXPECT_TRUE(round.state.status.mine_ids.empty());
  // An index of 0 does not prove that a mine holds slot 0, because a mine without a slot has it
  // too. The list itself has to be checked.
  EXPECT_EQ(mine(a).list_index, 0);
  EXPECT_EQ(round.state.objects.at(b).dead, 0);
  EXPECT_EQ(round.state.fidelity_notes, std::vector<std::string_view>{kNoMineRoomNote});
}

TEST_F(Mines, OilDrumsFallToTheFirstObstacle) {
  round.state.land.collision_shapes[9] = test::square_shape(8);
  round.state.land.object_collision_level = 2;
  const ObjectId id = create_oil_drum(round.state, round.root, 60 * kOne, 10 * kOne, 1);
  const auto& drum = std::get<OilDrum>(round.state.objects.at(id).body);
  EXPECT_EQ(drum.entity.layer, 17u);
  EXPECT_EQ(drum.entity.shape, 9u);
  EXPECT_EQ(round.state.layers[17].ids, std::vector<ObjectId>{id});
  EXPECT_EQ(drum.entity.x, 60 * kOne);
  EXPECT_EQ(drum.entity.y, 96 * kOne) << "the square's last free row is 99";
  EXPECT_EQ(drum.entity.collision_mask, 0x40180Eu + 0x20);
  EXPECT_EQ(drum.entity.bounce_x, 0);
  EXPECT_EQ(drum.entity.bounce_y, 0x8000);
  EXPECT_EQ(drum.entity.solid, 1);
  EXPECT_EQ(drum.heat_limit, 50);
  EXPECT_EQ(drum.entity_handle, 1023);

  // Without drop it stays; at a blocked point it stays where the Entity's
  // defaults left it; from below the water the loop doesn't run.
  const ObjectId kept = create_oil_drum(round.state, round.root, 90 * kOne, 10 * kOne, 0);
  EXPECT_EQ(entity_of(round.state, kept)->y, 10 * kOne);
  const ObjectId blocked = create_oil_drum(round.state, round.root, 90 * kOne, 110 * kOne, 1);
  EXPECT_EQ(entity_of(round.state, blocked)->y, Entity{}.y);
  // y grows downward, so a start at 50 already lies below a water level of 40.
  round.state.frame_block.water_level = 40;
  const ObjectId wet = create_oil_drum(round.state, round.root, 120 * kOne, 50 * kOne, 1);
  EXPECT_EQ(entity_of(round.state, wet)->y, 50 * kOne);
  EXPECT_THROW(create_oil_drum(round.state, 999, 0, 0, 1), std::out_of_range);
}

TEST_F(Mines, GravestonesGoUnderTheirTeam) {
  // Without a Team object for team 2 the call returns 0 in place of an id. The second call shows
  // that the note is kept once, however often the case occurs.
  EXPECT_EQ(place_gravestone(round.ref(round.root), 2, 40 * kOne, 30 * kOne, -1), 0u);
  EXPECT_EQ(place_gravestone(round.ref(round.root), 2, 40 * kOne, 30 * kOne, -1), 0u);
  EXPECT_EQ(round.state.fidelity_notes, std::vector<std::string_view>{kGraveWithoutTeamNote});
  // The team is found by its tag, number 2 with kClassTeam. Once it exists the same call succeeds
  // and hangs the stone under it.
  const ObjectId team = round.state.objects.add_child(round.root, Team{BodyTag{2, kClassTeam}});
  const ObjectId id = place_gravestone(round.ref(round.root), 2, 40 * kOne, 30 * kOne, -1);
  EXPECT_EQ(round.state.objects.at(team).children.ids, std::vector<ObjectId>{id});
  const auto& stone = std::get<Gravestone>(round.state.objects.at(id).body);
  EXPECT_EQ(stone.tag, BodyTag{});
  EXPECT_EQ(stone.entity.layer, 13u);
  EXPECT_EQ(stone.entity.x, 40 * kOne);
  EXPECT_EQ(stone.entity.vy, -0x20000);
  EXPECT_EQ(stone.entity.collision_mask, 0x400002u);
  EXPECT_EQ(stone.entity.blast_factor, 0x8000);
  EXPECT_EQ(stone.entity.bounce_x, 0x9999);
  EXPECT_EQ(stone.team, 2);
  EXPECT_EQ(stone.facing, -1);
  EXPECT_EQ(stone.place_y, 30 * kOne);
}

TEST(LandChange, StampedTargetsAreCountedInTheBudget) {
  Round round;
  TargetImage image{4, 4, 4, std::vector<std::uint8_t>(16, 0x0F), 1};
  round.state.land_change_armed = 1;
  stamp_target(round.state, image, 10, 10);
  // The rectangle 8 to 12 by 8 to 12: one byte of each of four rows.
  EXPECT_EQ(round.state.land_change_used, 24 + 16 + 4 + 4);
}

}  // namespace
}  // namespace pvr::sim
