/// @file live_round_fires_test.cpp A live offline round whose worms set
/// fires plays on: set-up gives the match's fires their slots, so every fire
/// finds room and the round does not stop at a note.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "filesystem/game_folder.h"
#include "game/match.h"
#include "sim/objects/fire.h"
#include "support/offline_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

/// The fire objects alive in the state.
std::size_t live_fires(const sim::MatchState& state) {
  std::size_t n = 0;
  for (const sim::ObjectTree::Node& node : state.objects) {
    if (node.dead == 0 && std::holds_alternative<sim::Fire>(node.body)) ++n;
  }
  return n;
}

TEST(LiveRoundFires, FiresFindRoomAndTheRoundPlaysOn) {
  const test::TempDir dir;
  test::write_standin_folder(dir.path());
  const auto schemes = filesystem::read_builtin_schemes(filesystem::GameFolder(dir.path()));
  ASSERT_TRUE(schemes.has_value());
  auto match = Match::offline(test::offline_choices(*schemes, 9), nullptr, 0, dir.path(), *schemes,
                              controls::default_bindings(), {});
  ASSERT_TRUE(match.has_value()) << match.error();
  // Each turn the worm in play throws a Petrol Bomb.
  auto script = std::make_shared<test::TurnScript>(std::vector<test::TurnPlan>{
      {.weapon = 47, .aim = 10, .hold = 15}, {.weapon = 47, .aim = 5, .hold = 15}, {.weapon = 47, .aim = 10, .hold = 15}});
  auto most_fires = std::make_shared<std::size_t>(0);
  test::play_scripted(*match, 1500, [script, most_fires](const sim::MatchState& state) {
    *most_fires = std::max(*most_fires, live_fires(state));
    return script->inputs(state);
  });
  EXPECT_GT(*most_fires, 0u) << "no fire was set";
  const auto& notes = match->playing().engine.state().fidelity_notes;
  EXPECT_EQ(std::ranges::count(notes, sim::kNoFireRoomNote), 0);
  EXPECT_FALSE(match->end().ended && match->end().how == 2) << "the round stopped at a note";
}

}  // namespace
}  // namespace pvr::game
