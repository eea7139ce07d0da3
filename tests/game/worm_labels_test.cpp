/// @file worm_labels_test.cpp The worms' labels in a shown online round of
/// two machines over real stream links on 127.0.0.1, the guest lagging (it
/// takes a turn only every third one, catching up with several display
/// ticks at once): the worm in play takes a weapon that raises its hand, and
/// fires; on both machines, for that worm and for a worm of the other team,
/// the view's label level is the simulation's label cue after every turn
/// of the machine (its one step, or the last of a lagging turn's steps:
/// between a turn's steps the view eases on by its display ticks),
/// the labels ease away while the hand is up, and once the turn passes they
/// ease back onto their worm within a bounded number of display ticks,
/// rising every tick and never left part of the way.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/match.h"
#include "renderer/match_view/object_walk.h"
#include "sim/core/bodies/manager.h"
#include "sim/setup/make_match_request.h"
#include "support/loopback_links.h"
#include "support/online_round.h"
#include "support/recorded_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_game.h"

namespace pvr::game {
namespace {

/// The label level of labels drawn on their worm, 16.16.
constexpr std::int32_t kLabelsShown = 0x10000;
/// Display ticks a label may take to come back onto its worm once the turn
/// passed: it eases a twentieth of the way a tick, about 55 ticks from
/// hidden to shown.
constexpr std::uint32_t kBackWithin = 80;

/// The host's steps within which the first turn has passed and the labels
/// are back: a few turns of the quick round.
constexpr std::uint64_t kStepsPlayed = 3000;

const test::StandinGame& labels_game() {
  static const test::StandinGame game;
  return game;
}

/// A worm watched on one machine: its team and number, and what its labels
/// did since the turn passed.
struct WatchedWorm {
  std::int32_t team = 0, worm = 0;
  /// The view's label level at the last check after the turn passed.
  std::int32_t last_level = -1;
  /// Display ticks from the turn's passing to its labels on the worm again.
  std::optional<std::uint32_t> back_after;
};

struct ShownMachine {
  std::optional<Match> match;
  controls::KeyState keys;
  /// The fired worm (0) and a worm of another team (1), once the hand is up.
  std::array<WatchedWorm, 2> watched{};
  bool hand_seen = false;
  /// The fired worm's lowest label level while its turn lasted.
  std::int32_t lowest_in_turn = kLabelsShown;
  /// The display tick the fired worm's turn passed at.
  std::optional<std::uint32_t> passed_at;

  bool done() const { return watched[0].back_after && watched[1].back_after; }
};

const sim::Worm* worm_body(const sim::MatchState& state, std::int32_t team, std::int32_t worm) {
  const sim::ObjectId id = state.worm_object(team, worm);
  const sim::ObjectTree::Node* node = id == 0 ? nullptr : state.objects.find(id);
  return node != nullptr && node->dead == 0 ? std::get_if<sim::Worm>(&node->body) : nullptr;
}

/// After one turn of the machine: the view's label pair of each watched
/// worm against the simulation's cue, and the labels' way back once the
/// fired worm's turn passed.
void check_labels(ShownMachine& m, const char* machine) {
  SCOPED_TRACE(machine);
  const Match::Playing& p = m.match->playing();
  const sim::MatchState& state = p.engine.state();
  const auto& worms = p.world->scene().objects().worms;
  if (!m.hand_seen) {
    const auto& manager = state.objects.manager_at(state.objects.root_id());
    const sim::Worm* in_play = worm_body(state, manager.current_team, manager.current_worm);
    if (in_play == nullptr || in_play->hand_cue.target == 0) return;
    m.hand_seen = true;
    m.watched[0].team = manager.current_team;
    m.watched[0].worm = manager.current_worm;
    m.watched[1].team = manager.current_team == 1 ? 2 : 1;
    m.watched[1].worm = 2;
  }
  for (std::size_t k = 0; k < m.watched.size(); ++k) {
    WatchedWorm& w = m.watched[k];
    SCOPED_TRACE(testing::Message() << (k == 0 ? "the fired worm " : "a worm not in turn ") << w.team << "."
                                    << w.worm << " at display tick " << p.ticks_shown);
    const sim::Worm* body = worm_body(state, w.team, w.worm);
    ASSERT_NE(body, nullptr) << "the watched worm is gone";
    const auto found = worms.find(state.worm_object(w.team, w.worm));
    ASSERT_NE(found, worms.end()) << "the view keeps no record of the worm";
    const renderer::match_view::EasedPair& level = found->second.pairs[3];
    ASSERT_EQ(level.current, body->cues[3].value);
    ASSERT_EQ(level.target, body->cues[3].target);
    if (k == 0 && !m.passed_at) {
      m.lowest_in_turn = std::min(m.lowest_in_turn, level.current);
      if (body->in_play == 0) m.passed_at = p.ticks_shown;
    }
    if (!m.passed_at || w.back_after) continue;
    if (level.current == kLabelsShown && level.target == kLabelsShown) {
      w.back_after = p.ticks_shown - *m.passed_at;
      continue;
    }
    ASSERT_EQ(level.target, kLabelsShown) << "the labels are not on their way back";
    ASSERT_GT(level.current, w.last_level) << "the labels stopped part of the way";
    w.last_level = level.current;
  }
}

/// The round's scheme gives every team the weapon without limit and at
/// once: its scheme bytes are the ones set-up reads, the built-in scheme's
/// own bytes left out.
void give_weapon(match_engine::LobbyRound& round, std::uint32_t weapon) {
  const sim::setup::WeaponKind kind = sim::setup::weapon_kinds()[weapon];
  const std::size_t at = (kind.type == 8 ? 216 : 36) + 4 * std::size_t{kind.scheme_weapon};
  round.scheme[at] = 10;     // ammunition: unlimited
  round.scheme[at + 2] = 0;  // delay: none
  round.builtin_scheme = -1;
}

struct LabelCase {
  const char* name;
  std::uint32_t weapon;
};

class WormLabelsOnline : public testing::TestWithParam<LabelCase> {};

TEST_P(WormLabelsOnline, FollowTheCueAndComeBackOntoTheirWormsOnceTheTurnPasses) {
  test::LoopbackStar star(1);
  ASSERT_EQ(star.host_ends.size(), 1u);
  std::array<ShownMachine, 2> machines;
  for (std::size_t m = 0; m < machines.size(); ++m) {
    match_engine::LobbyRound lobby = test::online_lobby_round(labels_game().schemes(), 2, static_cast<std::int8_t>(m));
    give_weapon(lobby, GetParam().weapon);
    lobby.links = m == 0 ? star.host_links() : star.guest_links(0);
    auto made = Match::online_round(lobby, labels_game().path(), labels_game().schemes(), controls::default_bindings());
    ASSERT_TRUE(made.has_value()) << made.error();
    machines[m].match.emplace(std::move(*made));
    Match& match = *machines[m].match;
    match.draw_by(1);
    ASSERT_TRUE(match.show(640, 480, {}).has_value());
    auto script = std::make_shared<test::TurnScript>(std::vector<test::TurnPlan>{{.weapon = GetParam().weapon, .aim = 60}});
    match.set_scripted_input(
        std::make_unique<test::ScriptedInput>([script](const sim::MatchState& state) { return script->inputs(state); }));
  }

  // Turns of 20 ms: the host takes every one, the guest every third, for
  // as long as the machines make progress and the host has played no more
  // than the first few turns of the round.
  std::uint64_t now = 1000;
  std::uint64_t idle_turns = 0;
  const auto playing = [&] {
    return !(machines[0].done() && machines[1].done()) && idle_turns < 2000 &&
           machines[0].match->playing().steps < kStepsPlayed;
  };
  for (std::uint64_t turn = 0; playing(); ++turn) {
    const std::uint64_t before = machines[0].match->playing().steps + machines[1].match->playing().steps;
    star.pump();
    for (std::size_t m = 0; m < machines.size(); ++m) {
      if (m == 1 && turn % 3 != 0) continue;
      machines[m].match->step(now, machines[m].keys);
      check_labels(machines[m], m == 0 ? "host" : "guest");
      if (testing::Test::HasFatalFailure()) return;
    }
    now += 20;
    const std::uint64_t after = machines[0].match->playing().steps + machines[1].match->playing().steps;
    idle_turns = after == before ? idle_turns + 1 : 0;
  }
  for (std::size_t m = 0; m < machines.size(); ++m) {
    const ShownMachine& machine = machines[m];
    SCOPED_TRACE(m == 0 ? "host" : "guest");
    ASSERT_TRUE(machine.hand_seen) << "the worm in play never raised its hand";
    EXPECT_EQ(machine.lowest_in_turn, 0) << "the labels stayed while the hand was up";
    ASSERT_TRUE(machine.passed_at.has_value()) << "the turn never passed";
    for (const WatchedWorm& w : machine.watched) {
      ASSERT_TRUE(w.back_after.has_value()) << "worm " << w.team << "." << w.worm << "'s labels never came back";
      EXPECT_LE(*w.back_after, kBackWithin) << "worm " << w.team << "." << w.worm;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(HandWeapons, WormLabelsOnline,
                         testing::Values(LabelCase{"ScalesOfJustice", 41}, LabelCase{"Earthquake", 10},
                                         LabelCase{"LowGravity", 63}),
                         [](const testing::TestParamInfo<LabelCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace pvr::game
