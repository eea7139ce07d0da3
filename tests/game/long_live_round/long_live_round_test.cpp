/// @file long_live_round_test.cpp A long offline round played through the
/// keys by a seeded player: every weapon the panel offers picked by a click
/// on the open panel, clicks on the map, quick taps and held keys, instant
/// replays, the menu opened and closed, on a display whose turns come at odd
/// lengths (short, long, and gaps that the match's ticker drops); the
/// round's recording replays agreeing on every sync check it holds and ends
/// on the live round's step.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "controls/actions.h"
#include "game/match.h"
#include "sim/core/message_kinds.h"
#include "support/keyed_round.h"
#include "support/standin_game.h"
#include "support/test_length.h"

namespace pvr::game {
namespace {

namespace kinds = sim::kinds;

const test::StandinGame& standin() {
  static const test::StandinGame game;
  return game;
}

// Scancodes of default bindings: the weapon groups F1 to F12, fire, the
// instant replay, jump, backflip, next worm, the four arrows and the
// settings 1 to 5.
constexpr std::array<std::uint8_t, 26> kTapped{58, 59, 60, 61, 62, 63, 64, 65, 66, 67, 68, 69, 44, 21,
                                               40, 42, 43, 79, 80, 81, 82, 30, 31, 32, 33, 34};
constexpr std::array<std::uint8_t, 6> kHeld{44, 79, 80, 81, 82, 40};

/// The seeded player of one round.
class Player {
 public:
  Player(test::KeyedRound& round, std::uint32_t seed) : round_(round), random_(seed) {}

  /// A display turn's length: mostly about a 60 Hz display's, at times a
  /// slow one's, a quick one's, or a gap the ticker counts nothing for.
  std::uint64_t turn_length() {
    const std::uint32_t r = draw(100);
    if (r < 70) return 14 + draw(9);
    if (r < 90) return 23 + draw(38);
    if (r < 98) return 1 + draw(10);
    return 260 + draw(140);
  }

  void turn() {
    const std::uint64_t ms = turn_length();
    const std::int32_t team = round_.team_in_turn();
    if (team != 0 && team != last_team_) {
      pick_from_panel();
      // Now and then a turn left alone once its weapon is chosen: the worm
      // idles until it fidgets.
      idle_turn_ = draw(10) < 3;
    }
    last_team_ = team;
    if (team == 0 || !idle_turn_) act();
    round_.turn(ms);
    release_due();
  }

  const std::set<std::int32_t>& offered() const { return offered_; }
  const std::map<std::int32_t, int>& picked() const { return picked_; }

 private:
  std::uint32_t draw(std::uint32_t n) { return static_cast<std::uint32_t>(random_() % n); }

  /// At a turn's start, mostly: the panel opened and the least picked
  /// weapon it offers clicked; now and then a click on a cell it refuses
  /// while it is open, or the panel closed again.
  void pick_from_panel() {
    if (draw(10) < 2 || !round_.open_panel(16)) return;
    const sim::MatchState& state = round_.state();
    std::vector<std::int32_t> free;
    const controls::WeaponPanel& panel = round_.panel();
    for (std::int32_t row = 0; row < panel.row_total; ++row) {
      for (const std::int32_t weapon : panel.cells[static_cast<std::size_t>(row)]) {
        if (weapon != 0 && !panel.blocked(state, weapon)) free.push_back(weapon);
      }
    }
    offered_.insert(free.begin(), free.end());
    if (free.empty() || draw(10) == 0) {
      round_.click(test::keyed::right_button);
      return;
    }
    std::ranges::sort(free, [this](std::int32_t a, std::int32_t b) { return picked_[a] < picked_[b]; });
    const std::int32_t weapon = free[draw(10) < 8 ? 0 : draw(static_cast<std::uint32_t>(free.size()))];
    if (!round_.point_at(weapon, 16)) return;
    round_.click(test::keyed::left_button);
    ++picked_[weapon];
  }

  /// What the player does before a display turn.
  void act() {
    const std::uint32_t r = draw(1000);
    if (r < 40) {
      round_.tap(kTapped[draw(kTapped.size())]);
    } else if (r < 55) {
      const std::uint8_t key = kHeld[draw(kHeld.size())];
      if (!held_.contains(key)) {
        round_.key(key, true);
        held_[key] = 1 + static_cast<int>(draw(60));
      }
    } else if (r < 80) {
      round_.click(draw(3) == 0 ? test::keyed::right_button : test::keyed::left_button);
    } else if (r < 160) {
      round_.move(static_cast<std::int32_t>(draw(81)) - 40, static_cast<std::int32_t>(draw(81)) - 40);
    } else if (r < 163 && !menu_open()) {
      // The menu opened and, some turns later, closed: no step meanwhile.
      round_.tap(test::keyed::escape);
      menu_left_ = 5 + static_cast<int>(draw(60));
    }
  }

  void release_due() {
    for (auto it = held_.begin(); it != held_.end();) {
      if (--it->second <= 0) {
        round_.key(it->first, false);
        it = held_.erase(it);
      } else {
        ++it;
      }
    }
    if (menu_left_ > 0) --menu_left_;
    if (menu_left_ == 0 && menu_open()) round_.tap(test::keyed::escape);
  }

  bool menu_open() const { return round_.match().playing().engine.menu_level() != 0; }

  test::KeyedRound& round_;
  std::minstd_rand random_;
  std::int32_t last_team_ = 0;
  bool idle_turn_ = false;
  std::map<std::uint8_t, int> held_;
  int menu_left_ = 0;
  std::set<std::int32_t> offered_;
  std::map<std::int32_t, int> picked_;
};

std::uint64_t sync_points(const Match& match) {
  const auto& recorded = match.playing().engine.recorded();
  return static_cast<std::uint64_t>(
      std::ranges::count_if(recorded, [](const sim::InputMessage& m) { return m.kind == kinds::kSyncPoint; }));
}

// Rounds one after another, each a new match of the next seed, until the
// rounds together have played enough frames; each round's recording is
// replayed when the round is over (or stopped at its frame bound). Three
// players of their own seeds, one for each share of the test program.
class LongLiveRound : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LongLiveRound, ASeededPlayersRoundsReplayAgreeingOnEverySyncCheck) {
  const std::uint32_t first_seed = GetParam();
  // The short run plays each player's first round, up to its frame bound.
  const std::uint32_t kMostFramesARound = test::whole_or_short<std::uint32_t>(40000, 12000);
  const std::uint64_t kFrames = test::whole_or_short<std::uint64_t>(150000, 12000);
  std::uint64_t frames = 0;
  std::uint64_t checks = 0;
  std::uint64_t replays = 0;
  std::set<std::int32_t> offered;
  std::set<std::int32_t> picked;
  for (std::uint32_t seed = first_seed; frames < kFrames; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    auto match = Match::offline(test::keyed_choices(standin().schemes(), static_cast<std::int32_t>(seed)), nullptr,
                                0, standin().path(), standin().schemes(), controls::default_bindings(), {});
    ASSERT_TRUE(match.has_value()) << match.error();
    test::KeyedRound round(std::move(*match));
    Player player(round, seed);
    round.turn(16);
    // The frames move in every turn but while the menu is open; a round
    // whose frame stands still for many turns is stuck.
    std::uint32_t last_frame_seen = round.frame();
    int still = 0;
    bool replaying = false;
    while (!round.ended() && round.frame() < kMostFramesARound) {
      player.turn();
      const bool now_replaying = round.state().status.sync_replaying != 0;
      if (now_replaying && !replaying) ++replays;
      replaying = now_replaying;
      still = round.frame() == last_frame_seen ? still + 1 : 0;
      last_frame_seen = round.frame();
      ASSERT_LT(still, 20000) << "the round stands still at frame " << last_frame_seen;
    }
    frames += round.frame();
    offered.insert(player.offered().begin(), player.offered().end());
    for (const auto& [weapon, times] : player.picked()) picked.insert(weapon);

    const std::uint64_t round_checks = sync_points(round.match());
    checks += round_checks;
    const bool ended = round.ended() && round.match().end().how == 0;
    const std::uint32_t last_frame = round.frame();
    const auto replay = round.replay(standin().path(), standin().schemes());
    ASSERT_TRUE(replay.has_value()) << replay.error();
    EXPECT_FALSE(replay->parted) << replay->parting;
    EXPECT_EQ(replay->agreed, round_checks) << "every sync check of the recording agrees";
    if (ended) {
      EXPECT_EQ(replay->how, 0) << "the replay plays the round to its end";
      EXPECT_EQ(replay->frame, last_frame) << "the replay ends on the live round's frame";
    }
  }
  // What the player reached in the whole run; a short one reaches a part.
  if (test::short_run()) return;
  std::string unpicked;
  for (const std::int32_t weapon : offered) {
    if (!picked.contains(weapon)) unpicked += " " + std::to_string(weapon);
  }
  EXPECT_TRUE(unpicked.empty()) << "offered but never picked:" << unpicked;
  EXPECT_GE(picked.size(), 30u);
  EXPECT_GE(checks, 30u) << "the rounds' sync points";
  EXPECT_GE(replays, 3u) << "the instant replays the player's R played";
}

INSTANTIATE_TEST_SUITE_P(Players, LongLiveRound, ::testing::Values(20261224u, 5150u, 777001u));

}  // namespace
}  // namespace pvr::game
