/// @file sim_view_test.cpp The director's view of a simulation state:
/// positions by kind, dead nodes, muting and the ambience.
#include "audio/sim_view.h"

#include <gtest/gtest.h>

namespace pvr::audio {
namespace {

using namespace pvr::sim;

// Scale of the positions below: 12 * kOne is 0xC0000. The projectile uses raw values far smaller
// than this, so both large and tiny coordinates are covered.
constexpr std::int32_t kOne = 0x10000;

// A small object tree for the tests: the team and worm hang in a chain under the root, the
// projectile and decor directly under it. The ids come from the add calls, so each parent has to
// be added before its child.
struct Round {
  Round() {
    root = state.objects.add_root(Manager{});
    team = state.objects.add_child(root, Team{BodyTag{1, kClassTeam}});
    Worm body;
    body.entity.x = 12 * kOne;
    body.entity.y = -3 * kOne;
    worm = state.objects.add_child(team, body);
    Projectile shot;
    shot.entity.x = 5;
    shot.entity.y = 6;
    projectile = state.objects.add_child(root, shot);
    Decor cloud;
    // Decor keeps its place in item, where the worm and projectile use entity, so the view has to
    // read a different member for this kind.
    cloud.item.x = 40 * kOne;
    cloud.item.y = 2 * kOne;
    decor = state.objects.add_child(root, cloud);
  }
  MatchState state;
  ObjectId root = 0, team = 0, worm = 0, projectile = 0, decor = 0;
};

TEST(SimView, PositionsByKind) {
  Round round;
  const SimView view(round.state);
  EXPECT_EQ(view.object_position(round.worm), (classic::Point{12 * kOne, -3 * kOne}));
  EXPECT_EQ(view.object_position(round.projectile), (classic::Point{5, 6}));
  EXPECT_EQ(view.object_position(round.decor), (classic::Point{40 * kOne, 2 * kOne}));
  // A team and the manager exist but have no place.
  EXPECT_TRUE(view.object_alive(round.team));
  EXPECT_EQ(view.object_position(round.team), std::nullopt);
  EXPECT_EQ(view.object_position(round.root), std::nullopt);
  // Id 0 and unknown ids are neither alive nor placed.
  for (const ObjectId id : {ObjectId{0}, ObjectId{999}}) {
    EXPECT_FALSE(view.object_alive(id));
    EXPECT_EQ(view.object_position(id), std::nullopt);
  }
}

TEST(SimView, ADeadNodeCountsAsGone) {
  Round round;
  // Only the flag changes. The node can still be looked up by its id, so the view has to test dead
  // and not just whether the id exists.
  round.state.objects.at(round.worm).dead = 1;
  const SimView view(round.state);
  EXPECT_FALSE(view.object_alive(round.worm));
  EXPECT_EQ(view.object_position(round.worm), std::nullopt);
}

TEST(SimView, MutingOnlyOnceTheReplaysSlowDownIsOver) {
  Round round;
  round.state.frame_block.frame = 77;
  round.state.status.sync_replaying = 1;
  round.state.status.drowning_worms = 3;
  const SimView view(round.state);
  EXPECT_EQ(view.step(), 77u);
  EXPECT_FALSE(view.muting());
  Ambience ambience = view.ambience();
  EXPECT_TRUE(ambience.replaying);
  EXPECT_FALSE(ambience.replay_slowdown_over);
  EXPECT_EQ(ambience.drowning_worms, 3);
  // Written after the view was built, and the same view must show it: the view reads the state on
  // each call. The ambience taken earlier is a value of its own, so the test asks for a new one.
  round.state.status.sync_replay_slowdown_over = 1;
  EXPECT_TRUE(view.muting());
  EXPECT_TRUE(view.ambience().replay_slowdown_over);
}

}  // namespace
}  // namespace pvr::audio
