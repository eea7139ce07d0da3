/// @file scripted_rounds_test.cpp Whole rounds, set up as a match sets them
/// up and played turn by turn on every object rule, give the same checksum
/// after every frame as their golden file keeps: with an observer and
/// without, from a copy of the state taken halfway, and from the state
/// image written and read back halfway; between them they make an object of
/// every kind.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bitset>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "sim/core/state_image.h"
#include "sim/objects/fire.h"
#include "sim/objects/mines.h"
#include "support/scripted_rounds.h"

namespace pvr::test {
namespace {

constexpr std::uint32_t kRoundFrames = 3000;
constexpr std::uint32_t kHalfway = 1500;
/// The golden file keeps a line every this many frames.
constexpr std::uint32_t kLineEvery = 100;

/// Counts what the frames tell, so that a run with an observer is a run of
/// its own.
class CountingObserver : public sim::MatchObserver {
 public:
  void on_message(sim::ObjectId, const sim::Message&) override { ++told; }
  void on_event(const sim::Event&) override { ++told; }
  void on_command(const sim::InputMessage&) override { ++told; }
  std::uint64_t told = 0;
};

/// The checksums of the frames from the state's on to the round's frame
/// count.
/// The object kinds live after some frame.
using KindsSeen = std::bitset<std::variant_size_v<sim::ObjectBody>>;

std::vector<std::uint32_t> play_on(sim::MatchState& state, TurnScript& script, std::uint32_t from,
                                   sim::MatchObserver* observer = nullptr, KindsSeen* kinds = nullptr) {
  std::vector<std::uint32_t> sums;
  for (std::uint32_t f = from; f < kRoundFrames; ++f) {
    step_scripted(state, script, observer);
    sums.push_back(sim::state_checksum(state));
    if (kinds == nullptr) continue;
    for (const sim::ObjectTree::Node& node : state.objects) {
      if (node.dead == 0) kinds->set(node.body.index());
    }
  }
  return sums;
}

/// A line every kLineEvery frames: the frame, its checksum and a running
/// fold of every checksum up to it, so that a change in any frame shows.
std::string golden_lines(const std::string& name, const std::vector<std::uint32_t>& sums) {
  std::string text;
  std::uint32_t fold = 0;
  for (std::size_t i = 0; i < sums.size(); ++i) {
    fold = ((fold << 5) | (fold >> 27)) ^ sums[i];
    if ((i + 1) % kLineEvery == 0) {
      char line[80];
      std::snprintf(line, sizeof line, "%s %zu %08X %08X\n", name.c_str(), i + 1, sums[i], fold);
      text += line;
    }
  }
  return text;
}

std::string golden_path() { return std::string(std::getenv("PVR_SOURCE_DIR")) + "/tests/sim/e2e/data/rounds.txt"; }

struct Played {
  std::string name;
  std::vector<std::uint32_t> observed;
  std::vector<std::uint32_t> unobserved;
  std::vector<std::uint32_t> from_image;
  std::uint64_t told = 0;
  std::int32_t turns = 0;
  KindsSeen kinds;
  std::vector<std::string_view> notes;
};

Played play(const ScriptedRoundSpec& spec) {
  Played played;
  played.name = spec.name;
  const sim::MatchState start = scripted_round(spec);
  {
    sim::MatchState state = start;
    TurnScript script(spec.plans);
    CountingObserver observer;
    played.observed = play_on(state, script, 0, &observer, &played.kinds);
    played.told = observer.told;
    played.turns = state.objects.manager_at(state.objects.root_id()).turn_count;
    played.notes = state.fidelity_notes;
  }
  sim::MatchState state = start;
  TurnScript script(spec.plans);
  for (std::uint32_t f = 0; f < kHalfway; ++f) {
    step_scripted(state, script);
    played.unobserved.push_back(sim::state_checksum(state));
  }
  sim::MatchState restored = state;
  TurnScript restored_script = script;
  const sim::StateImage image = sim::build_state_image(state);
  EXPECT_TRUE(sim::restore_for_instant_replay(restored, image).has_value()) << spec.name;
  EXPECT_EQ(sim::build_state_image(restored), image) << spec.name;
  // The unobserved run goes on from a copy, the original dropped first: the
  // copy must stand on its own.
  sim::MatchState copy = state;
  state = sim::MatchState{};
  const std::vector<std::uint32_t> rest = play_on(copy, script, kHalfway);
  played.unobserved.insert(played.unobserved.end(), rest.begin(), rest.end());
  played.from_image = play_on(restored, restored_script, kHalfway);
  return played;
}

TEST(ScriptedRounds, EveryFramesChecksumIsTheGoldenOneHoweverTheRoundIsPlayed) {
  std::string lines;
  KindsSeen kinds;
  for (const ScriptedRoundSpec& spec : e2e_rounds()) {
    const Played p = play(spec);
    kinds |= p.kinds;
    ASSERT_EQ(p.observed.size(), kRoundFrames);
    // Real turns are played, and the observer heard them. Unobserved, the
    // round goes on from a copy halfway.
    EXPECT_GE(p.turns, spec.turns) << p.name;
    EXPECT_GT(p.told, 0u) << p.name;
    // Set-up gives the fire and mine lists their slots: every fire and mine
    // finds room.
    for (const std::string_view note : {sim::kNoFireRoomNote, sim::kNoMineRoomNote}) {
      EXPECT_EQ(std::ranges::count(p.notes, note), 0) << p.name << ": " << note;
    }
    EXPECT_EQ(p.unobserved, p.observed) << p.name;
    const std::vector<std::uint32_t> second_half(p.observed.begin() + kHalfway, p.observed.end());
    EXPECT_EQ(p.from_image, second_half) << p.name;
    lines += golden_lines(p.name, p.observed);
  }
  // Between them the rounds make an object of every kind.
  for (std::size_t k = 0; k < kinds.size(); ++k) EXPECT_TRUE(kinds.test(k)) << "no object of kind " << k;
  if (std::getenv("PVR_WRITE_GOLDEN") != nullptr) {
    std::ofstream(golden_path()) << lines;
  }
  std::ifstream file(golden_path());
  ASSERT_TRUE(file) << golden_path();
  std::stringstream golden;
  golden << file.rdbuf();
  EXPECT_EQ(lines, golden.str());
}

/// The worm numbers of a team's turn list (its bag) and waiting list (the
/// worms drawn since the bag was last filled), within their counts.
std::vector<std::int32_t> listed(const std::array<std::int32_t, sim::Team::kBagSize>& list, std::int32_t count) {
  return {list.begin(), list.begin() + std::clamp<std::int32_t>(count, 0, sim::Team::kBagSize)};
}

TEST(ScriptedRounds, AWormThatDiesLeavesItsTeamsTurnLists) {
  // Strikes on worms of little health in random worm order: worms die while
  // the bags are drawn from.
  ScriptedRoundSpec spec = e2e_rounds()[1];
  spec.random_worm_order = true;
  spec.health = 15;
  sim::MatchState state = scripted_round(spec);
  TurnScript script(spec.plans);
  std::int32_t deaths = 0;
  for (std::uint32_t f = 0; f < kRoundFrames; ++f) {
    step_scripted(state, script);
    deaths = 0;
    for (std::int32_t t = 1; t <= static_cast<std::int32_t>(spec.teams.size()); ++t) {
      const sim::ObjectId team_object = state.objects.find_by_tag(static_cast<std::uint8_t>(t), sim::kClassTeam);
      ASSERT_NE(team_object, 0u);
      const auto& team = std::get<sim::Team>(state.objects.at(team_object).body);
      const std::vector<std::int32_t> bag = listed(team.worm_bag, team.bag_count);
      const std::vector<std::int32_t> drawn = listed(team.drawn, team.drawn_count);
      for (std::int32_t w = 1; w <= spec.teams[static_cast<std::size_t>(t - 1)]; ++w) {
        // A living worm stands in one of its team's lists, a removed one in
        // neither.
        const bool living = state.worm_object(t, w) != 0;
        if (!living) ++deaths;
        const auto in = [w](const std::vector<std::int32_t>& list) { return std::ranges::count(list, w); };
        EXPECT_EQ(in(bag) + in(drawn), living ? 1 : 0) << "frame " << f << ", team " << t << ", worm " << w;
      }
    }
  }
  EXPECT_GE(deaths, 2) << "the round's strikes kill worms";
}

}  // namespace
}  // namespace pvr::test
