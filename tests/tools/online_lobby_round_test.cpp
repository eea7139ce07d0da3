/// @file online_lobby_round_test.cpp A hosted and a joined lobby in one
/// process over loopback, ticked at a "now" the test advances: they join
/// with a password, place a team each, ready and start; each machine makes
/// its round's match from its own lobby's description and both play it in
/// sync until the guest quits; each machine counts the round and hands it
/// back to its lobby (the host between rounds with the next round set up
/// from the counted one, the guest back to the set-up), and each machine's
/// "[Online]" recording plays through pvr-replay with no parting.
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "app/schemes/game_schemes.h"
#include "assets/schemes/builtin_schemes.h"
#include "assets/teams/team_file.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "match_engine/recordings/recording_files.h"
#include "sim/core/message_kinds.h"
#include "sim/core/state_image.h"
#include "support/online_round.h"
#include "support/progress_wait.h"
#include "support/recorded_round.h"
#include "support/scripted_rounds.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"
#include "tool_run.h"
#include "wormnet/hosted_lobby.h"
#include "wormnet/joined_lobby.h"

namespace {
namespace online_lobby_round_test {

using pvr::protocol::lobby::GuestState;
using pvr::protocol::lobby::HostPhase;
using pvr::test::occurrences;
using pvr::test::sync_points;
using pvr::wormnet::HostedLobby;
using pvr::wormnet::JoinedLobby;
using pvr::wormnet::RoundResult;

constexpr std::uint32_t kLoopback = 0x7F000001;

pvr::test::StepScript shooting() {
  auto script = std::make_shared<pvr::test::TurnScript>(
      std::vector<pvr::test::TurnPlan>{{.weapon = 1, .aim = 10, .hold = 20}});
  return [script](const pvr::sim::MatchState& state) { return script->inputs(state); };
}

struct Machine {
  std::optional<pvr::game::Match> match;
  pvr::controls::KeyState keys;
  std::map<std::uint32_t, std::uint32_t> frames;
  std::optional<pvr::game::CountedOnlineRound> counted;
  std::string recording;
  std::size_t points = 0;
};

class LobbyRounds : public testing::Test {
 protected:
  void SetUp() override {
    pvr::test::write_standin_folder(game_);
    auto read = pvr::filesystem::read_builtin_schemes(pvr::filesystem::GameFolder(game_));
    ASSERT_TRUE(read.has_value());
    builtins_ = *read;
    schemes_.set_builtins(builtins_);
    const auto teams = pvr::assets::read_team_file(game_);
    ASSERT_TRUE(teams.has_value());
    ASSERT_GE(teams->teams.size(), 2u);
    for (const auto& team : teams->teams) blocks_.push_back(pvr::assets::team_block(team));

    pvr::wormnet::HostingOptions options;
    options.game_name = "Fort";
    options.player_name = "Hoster";
    options.game_endpoint = {kLoopback, 0};
    options.settings = pvr::test::online_lobby_settings(builtins_, 44);
    options.settings.password = "secret";
    hosted_.emplace(std::move(options), schemes_, now_);
    hosted_->tick(now_);
    pvr::wormnet::JoinRequest request;
    request.host_address = "127.0.0.1";
    request.port = hosted_->sockets().port();
    request.nick = "Bob";
    request.password = "secret";
    request.extension_source = pvr::protocol::lobby::ExtensionSource{0, true, 0, 0, 1, pvr::protocol::lobby::kStampBase};
    joined_.emplace(std::move(request), schemes_, now_);
  }

  template <typename Done>
  bool run_until(Done done) {
    return pvr::test::eventually([&] {
      now_ += 1;
      hosted_->tick(now_);
      joined_->tick(now_);
      return done();
    });
  }

  /// Both ready (the guest's mark first); the host's may follow.
  void ready_both() {
    ASSERT_TRUE(run_until([&] { return joined_->guest().can_toggle_ready(); }));
    if (!joined_->guest().players()[static_cast<std::size_t>(joined_->guest().own_player())].ready()) {
      ASSERT_TRUE(joined_->guest().send_ready());
    }
    ASSERT_TRUE(run_until([&] {
      const auto* host = hosted_->host();
      return host->players()[static_cast<std::size_t>(joined_->guest().own_player())].ready() &&
             (host->players()[0].ready() || host->may_toggle_ready());
    }));
    if (!hosted_->host()->players()[0].ready()) {
      ASSERT_TRUE(hosted_->toggle_ready());
    }
  }

  /// Both machines' matches from their own lobby's round, played to the
  /// round's own end, or until the guest quits after its first sync point
  /// (the host's round then ends when the guest's team is out). Every round
  /// is counted, saved and handed back.
  void play_round(std::size_t round_number, bool guest_quits) {
    SCOPED_TRACE(round_number);
    ASSERT_TRUE(run_until([&] { return hosted_->round() != nullptr && joined_->round() != nullptr; }));
    const pvr::wormnet::OnlineRound* rounds[2] = {hosted_->round(), joined_->round()};
    for (std::size_t m = 0; m < 2; ++m) {
      EXPECT_EQ(rounds[m]->next_round, round_number > 1 ? 1 : 0) << m;
      EXPECT_EQ(rounds[m]->rounds_played, round_number - 1) << m;
      pvr::match_engine::LobbyRound description = rounds[m]->description;
      if (round_number > 1) {
        ASSERT_TRUE(machines_[m].counted && machines_[m].counted->next_round) << m;
        description.finished = machines_[m].counted->next_round;
      }
      auto made = pvr::game::Match::online_round(description, game_, builtins_, pvr::controls::default_bindings());
      ASSERT_TRUE(made.has_value()) << m << ": " << made.error();
      machines_[m] = Machine{};
      machines_[m].match.emplace(std::move(*made));
      machines_[m].match->set_scripted_input(std::make_unique<pvr::test::ScriptedInput>(shooting()));
    }
    std::uint64_t idle = 0;
    bool quit = false;
    const auto steps = [&] {
      std::uint64_t all = 0;
      for (const Machine& m : machines_) all += m.match ? m.match->playing().steps : 0;
      return all;
    };
    // A round of the quick scheme ends within minutes of its frames.
    for (int turns = 0; (machines_[0].match || machines_[1].match) && idle < 2000 && turns < 200'000; ++turns) {
      const std::uint64_t before = steps();
      now_ += 20;
      for (std::size_t m = 0; m < 2; ++m) {
        hosted_->tick(now_);
        joined_->tick(now_);
        Machine& machine = machines_[m];
        if (!machine.match) continue;
        machine.match->step(static_cast<std::uint64_t>(now_), machine.keys);
        const auto& state = machine.match->playing().engine.state();
        machine.frames[state.frame_block.frame] = pvr::sim::state_checksum(state);
        if (!machine.match->end().ended) continue;
        // The round's end: counted, saved and handed back to the lobby.
        machine.points = sync_points(*machine.match).size();
        if (m == 1) guest_points_ = sync_points(*machine.match);
        if (m == 0) host_points_ = sync_points(*machine.match);
        machine.counted = machine.match->count_online_round(7);
        ASSERT_TRUE(machine.counted.has_value()) << m;
        const auto saved = machine.match->save_recording();
        ASSERT_TRUE(saved.has_value() && saved->has_value()) << m;
        machine.recording = (*saved)->file_name;
        const RoundResult result{machine.counted->outcome, machine.counted->winner_colour,
                                 machine.counted->winner_colour >= 0};
        if (m == 0) {
          hosted_->round_over(result, static_cast<std::uint32_t>(machine.counted->next_map_seed), now_);
        } else {
          joined_->round_over(result, now_);
        }
        checksums_[m] = machine.frames;
        machine.match.reset();
      }
      if (guest_quits && !quit && machines_[0].match && machines_[1].match && sync_points(*machines_[1].match).size() >= 1 &&
          sync_points(*machines_[0].match).size() >= 1) {
        quit = true;
        auto& engine = machines_[1].match->playing().engine;
        ASSERT_TRUE(engine.open_menu());
        ASSERT_TRUE(engine.quit_round());
      }
      idle = steps() == before ? idle + 1 : 0;
    }
    ASSERT_EQ(quit, guest_quits) << "the machines never reached a sync point";
    ASSERT_FALSE(machines_[0].match || machines_[1].match) << "the round stopped";

    std::size_t compared = 0;
    for (const auto& [frame, checksum] : checksums_[1]) {
      const auto host = checksums_[0].find(frame);
      if (host == checksums_[0].end()) continue;
      ASSERT_EQ(checksum, host->second) << "the guest parts from the host at frame " << frame;
      ++compared;
    }
    EXPECT_GT(compared, guest_quits ? 10u : 300u);
    ASSERT_FALSE(guest_points_.empty());
    ASSERT_GE(host_points_.size(), guest_points_.size());
    EXPECT_TRUE(std::equal(guest_points_.begin(), guest_points_.end(), host_points_.begin()));

    for (const Machine& machine : machines_) {
      EXPECT_NE(machine.recording.find("[Online"), std::string::npos) << machine.recording;
      const auto path = pvr::match_engine::recording_path(pvr::filesystem::GameFolder(game_), machine.recording);
      ASSERT_TRUE(path.has_value());
      const auto run = pvr::test::run_tool(pvr::test::built_path("PVR_REPLAY_PROGRAM"),
                                           "'" + path->string() + "' --game-dir '" + game_.string() + "'");
      EXPECT_EQ(run.exit_code, 0) << run.output;
      EXPECT_EQ(run.output.find("parted"), std::string::npos) << run.output;
      EXPECT_EQ(occurrences(run.output, " agrees at frame "), machine.points) << run.output;
    }
  }

  pvr::test::TempDir dir_;
  std::filesystem::path game_ = dir_.path() / "game";
  pvr::assets::BuiltinSchemes builtins_;
  pvr::app::GameSchemes schemes_;
  std::vector<std::array<std::uint8_t, 3856>> blocks_;
  std::int64_t now_ = 1000;
  std::optional<HostedLobby> hosted_;
  std::optional<JoinedLobby> joined_;
  Machine machines_[2];
  std::map<std::uint32_t, std::uint32_t> checksums_[2];
  std::vector<std::vector<std::uint32_t>> host_points_;
  std::vector<std::vector<std::uint32_t>> guest_points_;
};

TEST_F(LobbyRounds, HostedAndJoinedPlayARoundInSyncAndReplayIt) {
  ASSERT_TRUE(run_until([&] { return joined_->guest().state() == GuestState::lobby; }));
  ASSERT_TRUE(hosted_->add_team(0, std::as_bytes(std::span(blocks_[0]))));
  ASSERT_TRUE(joined_->add_team(1, std::as_bytes(std::span(blocks_[1]))));
  ASSERT_TRUE(run_until([&] { return joined_->team_rows().size() == 2 && hosted_->team_rows().size() == 2; }));
  ASSERT_TRUE(run_until([&] { return !joined_->guest().map_data().empty() && joined_->guest().next_piece() == -1; }));
  ready_both();
  ASSERT_TRUE(run_until([&] { return hosted_->start_check().can_start; }));
  ASSERT_TRUE(hosted_->start(44));
  play_round(1, true);

  // The host's round ended on its own once the guest's team was out: it
  // counts, and its next round is set up from the counted one. The guest
  // left its round before the end, which counts nothing: back to the set-up,
  // and its stay ends with the match.
  ASSERT_EQ(machines_[0].counted->outcome, pvr::game::RoundOutcome::goes_on)
      << pvr::game::round_outcome_text(machines_[0].counted->outcome);
  EXPECT_TRUE(machines_[0].counted->next_round.has_value());
  EXPECT_EQ(hosted_->host()->phase(), HostPhase::between_rounds);
  EXPECT_EQ(hosted_->rounds_played(), 1u);
  EXPECT_EQ(hosted_->last_result().outcome, pvr::game::RoundOutcome::goes_on);
  EXPECT_EQ(machines_[1].counted->outcome, pvr::game::RoundOutcome::back_to_setup);
  EXPECT_FALSE(machines_[1].counted->next_round.has_value());
  EXPECT_EQ(joined_->rounds_played(), 0);
  EXPECT_EQ(joined_->round(), nullptr);
  EXPECT_EQ(joined_->guest().reason(), pvr::protocol::lobby::CloseReason::match_ended);
  ASSERT_TRUE(run_until([&] { return joined_->closed(); }));
  const auto guest = static_cast<std::size_t>(joined_->guest().own_player());
  ASSERT_TRUE(run_until([&] { return !hosted_->host()->players()[guest].present(); }));
}

}  // namespace online_lobby_round_test
}  // namespace
