/// @file online_match_test.cpp The online round's match factory: why it
/// makes none, and the made match's online state (the flags written into
/// the built match, the session over the lobby's links, the round record,
/// the sound still to load and the loading progress told to the peers).
#include <gtest/gtest.h>

#include "filesystem/game_folder.h"
#include "game/match.h"
#include "support/fake_link.h"
#include "support/log_capture.h"
#include "support/online_round.h"
#include "support/standin_folder.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

const std::filesystem::path& online_folder() {
  static const test::TempDir dir;
  static const bool written = (test::write_standin_folder(dir.path()), true);
  (void)written;
  return dir.path();
}

const assets::BuiltinSchemes& online_schemes() {
  static const auto read = filesystem::read_builtin_schemes(filesystem::GameFolder(online_folder()));
  EXPECT_TRUE(read.has_value());
  return *read;
}

std::expected<Match, std::string> online_match(const match_engine::LobbyRound& round,
                                               const std::filesystem::path& folder = online_folder()) {
  return Match::online_round(round, folder, online_schemes(), controls::default_bindings());
}

TEST(OnlineMatch, SaysWhyNoMatchIsMade) {
  test::FakeLink link;
  match_engine::LobbyRound round = test::online_lobby_round(online_schemes(), 2, 1);
  round.links = {&link};
  test::LogCapture log;

  match_engine::LobbyRound computer = round;
  computer.teams[1][0] = static_cast<std::uint8_t>(-20);
  EXPECT_EQ(online_match(computer).error(), "computer teams don't play online yet");
  EXPECT_TRUE(log.text().empty()) << log.text();

  match_engine::LobbyRound no_team = round;
  no_team.teams = {};
  EXPECT_EQ(online_match(no_team).error(), "PELLIVAR doesn't play a round set up like this yet");
  EXPECT_TRUE(log.has("warning|the round isn't set up: a round without a team")) << log.text();

  log.clear();
  const test::TempDir empty;
  EXPECT_EQ(online_match(round, empty.path()).error(), "the game's files don't set the round up");
  EXPECT_EQ(log.text().rfind("warning|the round doesn't set up: ", 0), 0u) << log.text();

  log.clear();
  match_engine::LobbyRound two_links = round;
  test::FakeLink other;
  two_links.links = {&link, &other};
  EXPECT_EQ(online_match(two_links).error(), "the round's connections don't make a session");
  EXPECT_TRUE(log.has("warning|the round's session doesn't set up (error 3)")) << log.text();
  EXPECT_EQ(link.kind, 1) << "a refused session leaves the links as they were";
}

TEST(OnlineMatch, IsAnOnlineMatchOverTheLobbysLinks) {
  test::FakeLink link;
  match_engine::LobbyRound round = test::online_lobby_round(online_schemes(), 2, 1);
  round.links = {&link};
  round.round_index = 2;
  auto match = online_match(round);
  ASSERT_TRUE(match.has_value()) << match.error();
  const Match::Playing& p = match->playing();
  ASSERT_NE(p.online, nullptr);
  ASSERT_NE(p.online->session(), nullptr);
  EXPECT_FALSE(p.online->session()->is_host());
  EXPECT_EQ(link.kind, 2);
  EXPECT_EQ(p.settings.takes_part, 1);
  EXPECT_EQ(p.settings.session_flag[0], 1);
  EXPECT_EQ(p.settings.session_byte, 0);
  EXPECT_EQ(p.engine.state().settings.takes_part(), 1);
  EXPECT_EQ(p.engine.state().settings.host_announces(), 1);
  ASSERT_TRUE(p.round_record.has_value());
  EXPECT_EQ(p.round_record->kind, kOnlineRound);
  EXPECT_EQ(p.round_record->round_index, 2);
  EXPECT_EQ(p.round_record->map_block, round.map_file);
  EXPECT_TRUE(p.pending_request.has_value());
  EXPECT_EQ(p.sound, nullptr);
  EXPECT_EQ(match->load_step_count(), 56 * 2 + 811);

  const auto peers = match->loading_peers();
  ASSERT_TRUE(peers);
  peers(30, 1000);
  EXPECT_EQ(link.sent.size(), 1u) << "the percent goes to the host at once";
  EXPECT_TRUE(p.online->clock_started());
}

}  // namespace
}  // namespace pvr::game
