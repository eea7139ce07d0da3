/// @file online_match_test.cpp The online round's match factory: why it
/// makes none, and the made match's online state (the flags written into
/// the built match, the session over the lobby's links, the round record,
/// the sound still to load and the loading progress told to the peers);
/// counting an online round, which ends its session, and the next round
/// made from the count.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "assets/maps/land_file.h"
#include "assets/pictures/palette.h"
#include "filesystem/game_folder.h"
#include "game/match.h"
#include "support/fake_link.h"
#include "support/log_capture.h"
#include "support/offline_round.h"
#include "support/online_round.h"
#include "support/standin_folder.h"
#include "support/standin_game.h"
#include "support/temp_dir.h"

namespace pvr::game {
namespace {

const test::StandinGame& online_game() {
  static const test::StandinGame game;
  return game;
}

const std::filesystem::path& online_folder() { return online_game().path(); }
const assets::BuiltinSchemes& online_schemes() { return online_game().schemes(); }

std::expected<Match, std::string> online_match(const match_engine::LobbyRound& round,
                                               const std::filesystem::path& folder = online_folder()) {
  return Match::online_round(round, folder, online_schemes(), controls::default_bindings());
}

TEST(OnlineMatch, SaysWhyNoMatchIsMade) {
  test::FakeLink link;
  // Each refusal below spoils one part of a copy of this good round, so the text it gets has a
  // single cause. The copies share the same link.
  match_engine::LobbyRound round = test::online_lobby_round(online_schemes(), 2, 1);
  round.links = {&link};
  test::LogCapture log;

  match_engine::LobbyRound computer = round;
  // -20 is stored as the byte 236. This refusal leaves the log empty, while the others log the
  // detail and return a short text.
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
  // Kind 2 marks a link held by a session; it goes back to 1 when the session ends.
  EXPECT_EQ(link.kind, 2);
  // The taking-part flag is kept twice, in the settings record and in the built engine's state, so
  // both are checked.
  EXPECT_EQ(p.settings.takes_part, 1);
  EXPECT_EQ(p.settings.session_flag[0], 1);
  EXPECT_EQ(p.settings.session_byte, 0);
  EXPECT_EQ(p.engine.state().settings.takes_part(), 1);
  EXPECT_EQ(p.engine.state().settings.host_announces(), 1);
  ASSERT_TRUE(p.round_record.has_value());
  EXPECT_EQ(p.round_record->kind, kOnlineRound);
  EXPECT_EQ(p.round_record->round_index, 2);
  EXPECT_EQ(p.round_record->map_block, round.map_file);
  EXPECT_EQ(p.request, p.online->request()) << "the world is drawn with the round's request";
  // The match comes back before loading is finished: the request is still pending and there is no
  // sound yet.
  EXPECT_TRUE(p.pending_request.has_value());
  EXPECT_EQ(p.sound, nullptr);
  EXPECT_EQ(match->load_step_count(), 56 * 2 + 811);
  EXPECT_TRUE(menu_context(p).online) << "the in-match menu's minimise goes back a level online";

  const auto peers = match->loading_peers();
  ASSERT_TRUE(peers);
  peers(30, 1000);
  EXPECT_EQ(link.sent.size(), 1u) << "the percent goes to the host at once";
  EXPECT_TRUE(p.online->clock_started());
}

/// The cavern flag of a round's land.
std::uint32_t cavern_of(const utils::Bytes& land) {
  assets::Palette palette(1, 255);
  const auto read = assets::read_land(land, palette);
  EXPECT_TRUE(read.has_value());
  return read ? read->cavern : 99;
}

// Every map of the library table starts a round on the stand-in folder,
// offline from Match setup's choice and online as the host names it (the
// lobby's first map is a random row of the table), with the table's cavern
// flag, and plays on.
TEST(OnlineMatch, EveryLibraryMapStartsAnOfflineAndAnOnlineRound) {
  const auto names = assets::map_library_names();
  for (std::size_t k = 0; k < names.size(); ++k) {
    const std::string name(names[k].name);
    SCOPED_TRACE(name);
    SetupChoices choices = test::offline_choices(online_schemes(), 5);
    choices.map = LibraryChoice{.name = name, .number = static_cast<std::int32_t>(k)};
    auto offline = Match::offline(choices, nullptr, 0, online_folder(), online_schemes(), controls::default_bindings(), {});
    ASSERT_TRUE(offline.has_value()) << offline.error();
    EXPECT_EQ(cavern_of(offline->playing().land), names[k].flag);

    test::FakeLink link;
    match_engine::LobbyRound round = test::online_lobby_round(online_schemes(), 2, 1);
    round.links = {&link};
    round.map_name = name;
    round.cavern_mark = static_cast<std::uint8_t>(names[k].flag);
    // The lobby round comes with a map file of its own. Emptying it leaves the name as the way to
    // the land.
    round.map_file.clear();
    auto online = online_match(round);
    ASSERT_TRUE(online.has_value()) << online.error();
    EXPECT_EQ(cavern_of(online->playing().land), names[k].flag);

    controls::KeyState keys;
    for (std::uint64_t t = 0; t < 25; ++t) offline->step(1000 + 20 * t, keys);
    EXPECT_FALSE(offline->end().ended);
  }
}

/// A host and a guest of a two-machine round joined by in-memory links,
/// each machine in play walking its worm.
struct TwoMachines {
  TwoMachines() {
    // The links are joined before a session is made over them. Machine 0 takes the host's end and
    // machine 1 the guest's, each with its own index in the round.
    test::FakeLink::connect(host_link, guest_link);
    for (std::int8_t m = 0; m < 2; ++m) {
      match_engine::LobbyRound round = test::online_lobby_round(online_schemes(), 2, m);
      round.links = {m == 0 ? &host_link : &guest_link};
      auto made = online_match(round);
      EXPECT_TRUE(made.has_value()) << made.error();
      // Stopping here leaves fewer than two machines, which is why the tests check the number
      // first; with none, ended() would be true.
      if (!made) return;
      made->set_scripted_input(std::make_unique<test::ScriptedInput>(test::online_walking));
      machines.push_back(std::move(*made));
    }
  }
  bool ended() const {
    return std::ranges::all_of(machines, [](const Match& m) { return m.end().ended; });
  }
  /// Turns of 20 ms for both machines, until both rounds ended or for at
  /// most the given turns.
  void play(std::uint64_t turns) {
    for (std::uint64_t t = 0; t < turns && !ended(); ++t) {
      // Both machines are stepped at the same time, the host first, and time moves on only after
      // the guest's turn. `now` is kept between calls, so a later play carries on where the last
      // one stopped.
      for (Match& m : machines) m.step(now, keys);
      now += 20;
    }
  }
  test::FakeLink host_link;
  test::FakeLink guest_link;
  // Declared after the links, so the matches are destroyed before the links their sessions use.
  std::vector<Match> machines;
  controls::KeyState keys;
  std::uint64_t now = 1000;
};

TEST(OnlineMatch, ARoundLeftBeforeItsEndEndsItsSessionUncountedOnce) {
  TwoMachines round;
  ASSERT_EQ(round.machines.size(), 2u);
  round.play(20);
  Match& guest = round.machines[1];
  const Match::Playing& p = guest.playing();
  const auto object_seed = static_cast<std::int32_t>(p.online->settings().setup_random);
  test::LogCapture log;
  // The number passed in must not turn up as the next seed: this round has a map file, so the seed
  // stays the settings' own.
  const auto counted = guest.count_online_round(0x12345678);
  ASSERT_TRUE(counted.has_value());
  EXPECT_EQ(counted->outcome, RoundOutcome::back_to_setup);
  EXPECT_EQ(counted->winner_colour, -1);
  EXPECT_FALSE(counted->teams_changed);
  EXPECT_EQ(counted->next_map_seed, object_seed) << "a map file's round keeps its map";
  EXPECT_FALSE(counted->next_round.has_value());
  EXPECT_EQ(log.lines(), std::vector<std::string>{"info|the online round is over at step " + std::to_string(p.steps)});
  EXPECT_EQ(p.online->session(), nullptr);
  EXPECT_EQ(round.guest_link.kind, 1) << "the link is back to lobby frames";
  EXPECT_EQ(guest.playing().engine.set_live_input(nullptr), 0u) << "the engine reaches no session";

  // Stepping does nothing now, and the round is counted once.
  const std::uint64_t steps = p.steps;
  const std::size_t sent = round.guest_link.sent.size();
  // Only the guest was counted, so the host can still step here while the guest has to stay still
  // and send nothing.
  round.play(10);
  EXPECT_EQ(p.steps, steps);
  EXPECT_EQ(round.guest_link.sent.size(), sent);
  const std::uint64_t elapsed = p.ticker.elapsed_ms();
  // play leaves `now` 20 ms past its last turn, so this step comes 27 ms after it. A ticker that
  // moved would no longer show the 20 ms gap of the guest's last live step.
  guest.step(round.now + 7, round.keys);
  EXPECT_EQ(p.ticker.elapsed_ms(), elapsed) << "not even the ticker moves";
  EXPECT_EQ(guest.count_online_round(0x12345678), std::nullopt);
}

TEST(OnlineMatch, OnlyAnOnlineRoundIsCountedOnline) {
  auto offline = Match::offline(test::offline_choices(online_schemes(), 5), nullptr, 0, online_folder(),
                                online_schemes(), controls::default_bindings(), {});
  ASSERT_TRUE(offline.has_value()) << offline.error();
  // Asking for the online count uses nothing up offline, so the offline count below still gets its
  // result.
  EXPECT_EQ(offline->count_online_round(1), std::nullopt);
  EXPECT_FALSE(menu_context(offline->playing()).online);
  EXPECT_TRUE(offline->count_round(1).has_value()) << "the offline count is still there";
}

TEST(OnlineMatch, AFinishedRoundIsCountedIntoTheNextOne) {
  TwoMachines round;
  ASSERT_EQ(round.machines.size(), 2u);
  // At 20 ms a turn this allows 20 minutes of game time; play stops as soon as both rounds have
  // ended.
  round.play(60'000);
  ASSERT_TRUE(round.ended()) << "the round didn't end";
  for (std::size_t m = 0; m < 2; ++m) {
    SCOPED_TRACE(m);
    Match& match = round.machines[m];
    ASSERT_EQ(match.end().how, 0);
    const OnlineLink& online = *match.playing().online;
    // Copies from before the count, so that what it returns is compared with the state it started
    // from.
    const sim::setup::MatchRequest request = online.request();
    const sim::setup::SettingsRecord settings = online.settings();
    const auto counted = match.count_online_round(7);
    ASSERT_TRUE(counted.has_value());
    ASSERT_NE(counted->outcome, RoundOutcome::back_to_setup);
    EXPECT_EQ(counted->next_map_seed, static_cast<std::int32_t>(settings.setup_random));
    ASSERT_TRUE(counted->next_round.has_value());
    const match_engine::FinishedRound& next = *counted->next_round;
    EXPECT_EQ(next.settings, settings);
    // The winner's team has its win credited in the next round's request,
    // which is what changes the teams.
    std::int32_t credited = -1;
    for (std::size_t t = 0; t < 6; ++t) {
      if (!request.teams[t].present) continue;
      ASSERT_TRUE(next.request.teams[t].present);
      if (next.request.teams[t].wins != request.teams[t].wins) credited = static_cast<std::int32_t>(t);
    }
    // `credited` stays -1 when no team's wins changed, so the checks hold for a win and for a
    // round without a winner. The winner's colour is the alliance of the credited slot in the
    // settings.
    EXPECT_EQ(counted->teams_changed, credited >= 0);
    EXPECT_EQ(counted->winner_colour,
              credited >= 0 ? settings.block.teams[static_cast<std::size_t>(credited)].slot_alliance : -1);
    EXPECT_EQ(match.count_online_round(7), std::nullopt);

    // The lobby's next round is made from the count.
    test::FakeLink link;
    // One link fits both machines here: a host of two has one guest, and a guest has the host. It
    // is joined to nothing, since making the match waits for no peer.
    match_engine::LobbyRound later = test::online_lobby_round(online_schemes(), 2, static_cast<std::int8_t>(m));
    later.links = {&link};
    later.finished = next;
    later.round_index = 1;
    auto second = online_match(later);
    ASSERT_TRUE(second.has_value()) << second.error();
    for (std::size_t t = 0; t < 6; ++t) {
      // The wins have to come from the finished round, because the rest of the lobby round is
      // built afresh by the fixture.
      EXPECT_EQ(second->playing().online->request().teams[t].wins, next.request.teams[t].wins) << t;
    }
  }
}

}  // namespace
}  // namespace pvr::game
