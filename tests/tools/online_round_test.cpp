/// @file online_round_test.cpp Online rounds of two and three machines in
/// one process, over real stream links on 127.0.0.1: each machine's match
/// is made from the lobby's round description, the machines take their
/// scripted turns in sync and check the same sync points, the guests quit
/// and leave and the host's round ends by itself, and each machine saves an
/// "[Online]" recording that pvr-replay plays to its end, checking each of
/// its sync points, with no parting. A host whose guest is lost before the
/// round's start is checked plays on alone, and its recording plays too.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <regex>
#include <string>

#include "assets/maps/files/map_file.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/schemes/scheme_in_use.h"
#include "filesystem/game_folder.h"
#include "game/maps/map_choice.h"
#include "game/match.h"
#include "match_engine/recordings/recording_files.h"
#include "sim/core/message_kinds.h"
#include "sim/core/state_image.h"
#include "support/loopback_links.h"
#include "support/online_round.h"
#include "support/offline_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "tool_run.h"

namespace {

namespace kinds = pvr::sim::kinds;
using pvr::match_engine::LobbyRound;
using pvr::sim::InputMessage;
using pvr::sim::MatchState;
using pvr::test::occurrences;
using pvr::test::sync_points;

struct OnlineMachine {
  std::optional<pvr::game::Match> match;
  pvr::controls::KeyState keys;
  /// The state's checksum after each frame this machine took.
  std::map<std::uint32_t, std::uint32_t> frames;
};

/// The machine in play fires a bazooka each turn: every shot makes a sync
/// point, which the machine in play sends and the others check.
pvr::test::StepScript shooting() {
  auto script = std::make_shared<pvr::test::TurnScript>(
      std::vector<pvr::test::TurnPlan>{{.weapon = 1, .aim = 10, .hold = 20}});
  return [script](const MatchState& state) { return script->inputs(state); };
}

/// The sync points each machine of the round must have checked before the
/// guests leave it.
constexpr std::size_t kSyncPointsPlayed = 2;

/// Saves the machine's "[Online]" recording; pvr-replay plays it to its
/// end with no parting, checking the start and each of the round's sync
/// points.
void expect_replayed(pvr::game::Match& match, const std::filesystem::path& game) {
  const std::size_t points = sync_points(match).size();
  const auto saved = match.save_recording();
  ASSERT_TRUE(saved.has_value()) << saved.error();
  ASSERT_TRUE(saved->has_value());
  const std::string name = (*saved)->file_name;
  EXPECT_NE(name.find("[Online"), std::string::npos) << name;
  const auto path = pvr::match_engine::recording_path(pvr::filesystem::GameFolder(game), name);
  ASSERT_TRUE(path.has_value());
  const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"),
                                       "'" + path->string() + "' --game-dir '" + game.string() + "'");
  EXPECT_EQ(run.exit_code, 0) << run.output;
  EXPECT_EQ(run.output.find("parted"), std::string::npos) << run.output;
  EXPECT_NE(run.output.find("the start checksum agrees"), std::string::npos) << run.output;
  // The replay checks each of the round's sync points and ends as the round did.
  EXPECT_EQ(occurrences(run.output, " agrees at frame "), points) << run.output;
  EXPECT_EQ(run.output.find("before the round ended"), std::string::npos) << run.output;
}

void play_online_round(std::size_t machines) {
  SCOPED_TRACE(machines);
  const pvr::test::TempDir dir;
  const auto game = dir.path() / "game";
  pvr::test::write_standin_folder(game);
  const auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game));
  ASSERT_TRUE(schemes.has_value());

  pvr::test::LoopbackStar star(machines - 1);
  ASSERT_EQ(star.host_ends.size(), machines - 1);
  std::vector<OnlineMachine> round(machines);
  for (std::size_t m = 0; m < machines; ++m) {
    LobbyRound lobby = pvr::test::online_lobby_round(*schemes, machines, static_cast<std::int8_t>(m));
    lobby.links = m == 0 ? star.host_links() : star.guest_links(m - 1);
    auto made = pvr::game::Match::online_round(lobby, game, *schemes, pvr::controls::default_bindings());
    ASSERT_TRUE(made.has_value()) << made.error();
    round[m].match.emplace(std::move(*made));
    round[m].match->set_scripted_input(std::make_unique<pvr::test::ScriptedInput>(shooting()));
  }

  // Turns of 20 ms, each machine's match stepped and every link pumped.
  // Once every machine has checked its sync points the guests quit from
  // the in-match menu; the round goes on until every machine's round has
  // ended, for as long as they make progress.
  std::uint64_t now = 1000;
  std::uint64_t idle_turns = 0;
  bool quit = false;
  const auto all_ended = [&] {
    return std::ranges::all_of(round, [](const OnlineMachine& m) { return m.match->end().ended; });
  };
  const auto all_steps = [&] {
    std::uint64_t steps = 0;
    for (const auto& m : round) steps += m.match->playing().steps;
    return steps;
  };
  while (!all_ended() && idle_turns < 2000) {
    const std::uint64_t before = all_steps();
    for (auto& m : round) {
      star.pump();
      m.match->step(now, m.keys);
      const MatchState& state = m.match->playing().engine.state();
      m.frames[state.frame_block.frame] = pvr::sim::state_checksum(state);
    }
    if (!quit && std::ranges::all_of(round, [](const OnlineMachine& m) {
          return sync_points(*m.match).size() >= kSyncPointsPlayed;
        })) {
      quit = true;
      for (std::size_t m = 1; m < machines; ++m) {
        auto& engine = round[m].match->playing().engine;
        ASSERT_TRUE(engine.open_menu()) << m;
        ASSERT_TRUE(engine.quit_round()) << m;
      }
    }
    // A guest whose round has ended leaves the game: its connection closes.
    for (std::size_t m = 1; m < machines; ++m) {
      auto& connection = star.guest_ends[m - 1]->connection;
      if (round[m].match->end().ended && connection.state() == pvr::network::ConnectionState::open) connection.close();
    }
    now += 20;
    idle_turns = all_steps() == before ? idle_turns + 1 : 0;
  }
  ASSERT_TRUE(quit) << "the machines never reached their sync points";
  const auto phases = [&] {
    std::string text;
    for (const auto& m : round) {
      const auto& engine = m.match->playing().engine;
      text += fmt::format(" [step {}, phase {}, reason {}]", m.match->playing().steps, engine.round_end().phase(),
                          engine.round_end().reason());
    }
    return text;
  };
  ASSERT_TRUE(all_ended()) << "the machines stopped stepping:" << phases();

  // Every frame two machines both took has the same state, and every
  // machine checked the same sync points as the host.
  const auto host_points = sync_points(*round[0].match);
  for (std::size_t m = 1; m < machines; ++m) {
    SCOPED_TRACE(m);
    std::size_t compared = 0;
    for (const auto& [frame, checksum] : round[m].frames) {
      const auto host = round[0].frames.find(frame);
      if (host == round[0].frames.end()) continue;
      ASSERT_EQ(checksum, host->second) << "machine " << m << " parts from the host at frame " << frame;
      ++compared;
    }
    EXPECT_GT(compared, 300u);
    const auto points = sync_points(*round[m].match);
    ASSERT_GE(points.size(), kSyncPointsPlayed);
    ASSERT_GE(host_points.size(), points.size());
    EXPECT_TRUE(std::equal(points.begin(), points.end(), host_points.begin()));
  }
  for (std::size_t m = 0; m < machines; ++m) {
    const auto& playing = round[m].match->playing();
    EXPECT_EQ(round[m].match->end().how, 0) << m;
    EXPECT_EQ(playing.engine.round_end().phase(), 5) << m;
    // The guests quit; the host's simulation ends the round once their teams
    // are out.
    EXPECT_EQ(playing.engine.round_end().reason(), m == 0 ? 3 : 1) << m;
    // No machine reports a sync disagreement; the host reports only the
    // loss of the links of the guests that left.
    for (const InputMessage& report : playing.engine.recorded()) {
      if (report.kind != kinds::kReport) continue;
      EXPECT_EQ(m, 0u);
      EXPECT_EQ(report.words.at(2) & 0xFF, 1u) << "a report other than a link's error";
    }
    EXPECT_TRUE(playing.engine.fidelity_notes().empty()) << m;
    EXPECT_TRUE(playing.engine.state().fidelity_notes.empty()) << m;
  }

  for (std::size_t m = 0; m < machines; ++m) {
    SCOPED_TRACE(m);
    expect_replayed(*round[m].match, game);
  }
}

TEST(OnlineRound, TwoMachinesOverLoopbackStayInSyncAndReplayTheirRecordings) { play_online_round(2); }

TEST(OnlineRound, ThreeMachinesOverLoopbackStayInSyncAndReplayTheirRecordings) { play_online_round(3); }

TEST(OnlineRound, AGuestLostBeforeTheStartIsCheckedLeavesTheHostARecordingThatReplays) {
  const pvr::test::TempDir dir;
  const auto game = dir.path() / "game";
  pvr::test::write_standin_folder(game);
  const auto schemes = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game));
  ASSERT_TRUE(schemes.has_value());
  pvr::test::LoopbackStar star(1);
  ASSERT_EQ(star.host_ends.size(), 1u);
  LobbyRound lobby = pvr::test::online_lobby_round(*schemes, 2, 0);
  lobby.links = star.host_links();
  auto made = pvr::game::Match::online_round(lobby, game, *schemes, pvr::controls::default_bindings());
  ASSERT_TRUE(made.has_value()) << made.error();
  OnlineMachine host;
  host.match.emplace(std::move(*made));
  host.match->set_scripted_input(std::make_unique<pvr::test::ScriptedInput>(shooting()));

  // The guest's machine is gone before anyone's start checksum was sent:
  // the host's link has failed when its match takes its first frame.
  star.guest_ends.clear();
  auto& host_end = *star.host_ends.front();
  ASSERT_TRUE(pvr::test::eventually([&] {
    host_end.pump();
    return !host_end.link.is_open();
  }));

  // The host plays on alone; its round ends once the guest's team is out.
  std::uint64_t now = 1000;
  std::uint64_t idle_turns = 0;
  while (!host.match->end().ended && idle_turns < 2000) {
    const std::uint64_t before = host.match->playing().steps;
    star.pump();
    host.match->step(now, host.keys);
    now += 20;
    idle_turns = host.match->playing().steps == before ? idle_turns + 1 : 0;
  }
  ASSERT_TRUE(host.match->end().ended) << "the host stopped stepping at step " << host.match->playing().steps;
  const auto& recorded = host.match->playing().engine.recorded();
  ASSERT_FALSE(recorded.empty());
  EXPECT_EQ(recorded.front().kind, kinds::kStartChecksum);
  EXPECT_TRUE(std::ranges::any_of(recorded, [](const InputMessage& m) { return m.kind == kinds::kReport; }))
      << "the lost link is reported";
  expect_replayed(*host.match, game);
}

}  // namespace
