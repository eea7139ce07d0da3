/// @file host_rounds_test.cpp The lobby host's team places and steps, the
/// scheme and map each guest gets by its version, the round check, and a
/// match from its start to the way back to the lobby.
#include "protocol/lobby/host.h"

#include <gtest/gtest.h>

#include "host_fixture.h"

namespace pvr::protocol::lobby {
namespace {
namespace host_rounds_test {

using test::address;
using test::Lobby;
using test::team_block;
using test::version_block;
using utils::Bytes;
// Runs a host and scripted guests through team placing, admission and whole matches, checking
// after a step both the state the host holds and the messages queued for a guest. Queued bytes
// stay in a slot until take, ids or drain removes them, so a case clears them before the step it
// wants to observe. A match has a fixed order: a team is placed, the players mark themselves
// ready, then start_match, round_over, the guests' answers, and start_next_round or back_to_lobby.
// Teams come before marks because a team change clears the marks.
constexpr auto M = [](MessageId message_id) { return id_of(message_id); };

// Colours and handicaps come round at their ends: from colour 0 one step down gives 5, and one up
// from there gives 0 again. Worm counts don't: a step that would leave the allowed range is
// refused whole, with the count kept and nothing sent.
TEST(LobbyHostTeams, StepsWrapOrStayWithinTheirLimits) {
  LobbySettings settings = test::plain_settings();
  settings.team_worms = 9;  // more than a step may reach: the sum's limit shows
  Lobby lobby(settings);
  const std::size_t bob = lobby.join("Bob");
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  lobby.drain();
  lobby.host.step_colour(0, -1);
  EXPECT_EQ(lobby.host.places()[0].colour(), 5);
  lobby.host.step_colour(0, 1);
  EXPECT_EQ(lobby.host.places()[0].colour(), 0);
  lobby.host.step_handicap(0, 1);
  lobby.host.step_handicap(0, 1);
  EXPECT_EQ(lobby.host.places()[0].handicap(), -1);
  EXPECT_EQ(lobby.ids(bob), (std::vector<std::uint16_t>{M(MessageId::colour_step), M(MessageId::colour_step),
                                                        M(MessageId::handicap_step), M(MessageId::handicap_step)}));
  // 9 worms: a step to 10 and the step down to 8 (54 worms in all) both fail
  // while six places are filled.
  for (const char* name : {"B", "C", "D", "E", "F"}) ASSERT_TRUE(lobby.host.add_team(0, team_block(name)));
  lobby.drain();
  lobby.host.step_worms(0, 1);
  // The step down is refused as well, since it would still leave 8 + 5 × 9 = 53 worms on the six
  // places, over the limit on the sum.
  lobby.host.step_worms(0, -1);
  EXPECT_EQ(lobby.host.places()[0].worms(), 9);
  EXPECT_TRUE(lobby.take(bob).empty());
  // The loop counts upwards and expects each removal to succeed, so an emptied place doesn't shift
  // the ones after it: place 5 is still place 5 once 1 to 4 are gone.
  for (std::size_t place = 1; place < 6; ++place) ASSERT_TRUE(lobby.host.remove_team(place));
  lobby.host.step_worms(0, -1);
  EXPECT_EQ(lobby.host.places()[0].worms(), 8);
  lobby.host.step_worms(0, -7);
  EXPECT_EQ(lobby.host.places()[0].worms(), 1);
  lobby.drain();
  // Three refusals: 1 - 1 = 0 is below the range, 1 + 8 = 9 is above it although the settings
  // could start a team at 9, and place 4 was emptied above.
  lobby.host.step_worms(0, -1);
  lobby.host.step_worms(0, 8);
  lobby.host.step_worms(4, 1);
  EXPECT_EQ(lobby.host.places()[0].worms(), 1);
  EXPECT_TRUE(lobby.take(bob).empty());
}

TEST(LobbyHostTeams, NewTeamsTakeTheirOwnersColourAndRefuseDoublesAndComputers) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  EXPECT_FALSE(lobby.host.add_team(0, team_block("Robots", 2))) << "a computer team";
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  EXPECT_EQ(lobby.host.places()[0].colour(), 0);
  EXPECT_EQ(lobby.host.places()[0].worms(), 3);
  // Names are unique over the whole lobby, not per owner, so player 1 can't place a second Reds.
  EXPECT_FALSE(lobby.host.add_team(1, team_block("Reds")));
  // Two of these four messages take effect. Bob is player 1 and Ann player 2, from the order they
  // joined, so Bob naming index 2 is refused, and with the host's Reds the count comes to 3.
  lobby.send(bob, make_add_team(1, 0, team_block("Blues")));
  lobby.send(bob, make_add_team(1, 1, team_block("Blues II")));
  lobby.send(bob, make_add_team(2, 0, team_block("Not Bobs")));  // Ann's index
  lobby.send(ann, make_add_team(2, 0, team_block("Blues")));     // a name already placed
  ASSERT_EQ(lobby.host.team_count(), 3u);
  EXPECT_EQ(lobby.host.places()[1].colour(), 1);
  EXPECT_EQ(lobby.host.places()[2].colour(), 1) << "a guest's second team joins its first";
  EXPECT_EQ(lobby.host.places()[2].owner(), 1);
  // Alliances are counted by colour: Reds on 0 and Bob's two teams on 1 make two alliances from
  // three teams.
  EXPECT_EQ(lobby.host.alliance_count(), 2u);
  const auto relayed = lobby.take(ann);
  // The host's team, then Bob's two, each relayed to everybody.
  ASSERT_GE(relayed.size(), 3u);
  EXPECT_EQ(read_add_team(relayed.back()).value().name, "Blues II");

  // Ann may take back only her own teams.
  lobby.send(ann, make_team_removed("Blues"));
  EXPECT_EQ(lobby.host.team_count(), 3u);
  lobby.send(bob, make_team_removed("Blues"));
  EXPECT_EQ(lobby.host.team_count(), 2u);
  EXPECT_EQ(read_team_removed(lobby.take(ann).back()).value(), "Blues");
  // Reds and Blues II remain, so four more teams fill the six places and Ann's next one finds no
  // room. The take after this drops the relayed teams, which would otherwise stand in the list
  // checked last.
  for (const char* name : {"C", "D", "E", "F"}) lobby.host.add_team(0, team_block(name));
  lobby.take(ann);
  lobby.send(ann, make_add_team(2, 0, team_block("Late")));
  EXPECT_EQ(lobby.ids(ann), std::vector<std::uint16_t>{M(MessageId::no_team_room)});
}

TEST(LobbyHostScheme, EachGuestGetsTheSchemeLengthItsVersionTakes) {
  const auto defaults = test::FixedSchemes().default_extended();
  struct Case {
    std::string what;
    std::int32_t version;
    std::uint16_t build;
    std::optional<std::size_t> differing;
    std::size_t length;
  };
  // For version 500 the length follows the last extended byte that differs from its default: 301 +
  // 51 = 352 for byte 50 and 301 + 110 = 411 for byte 109. No change and a change of byte 2 both
  // give 301 + 3 = 304, so three extended bytes go at the least. Below 483 the length is 304 even
  // with byte 109 changed, and build 1030 of version 483 gets 404 with nothing changed.
  for (const Case& c : std::vector<Case>{
           {"below 483", 400, 1148, 109, 304},
           {"483 of build 1030", 483, 1030, std::nullopt, 404},
           {"500 with default extended bytes", 500, 1148, std::nullopt, 304},
           {"500 with byte 2 changed only", 500, 1148, 2, 304},
           {"500 with byte 50 changed", 500, 1148, 50, 352},
           {"500 with byte 109 changed", 500, 1148, 109, 411},
       }) {
    LobbySettings settings = test::plain_settings();
    std::copy(defaults.begin(), defaults.end(), settings.scheme_block.begin() + assets::kExtendedAt);
    // Flipping bits with a nonzero mask makes the byte differ whatever its default is. The
    // defaults copied in first keep the other extended bytes equal, so this byte alone sets the
    // length.
    if (c.differing) settings.scheme_block[assets::kExtendedAt + *c.differing] ^= 0x5A;
    settings.scheme_block[0] = 77;
    Lobby lobby(settings);
    const std::size_t slot = lobby.connect();
    lobby.send(slot, make_join_request("Bob", "extern", version_block(c.version)));
    lobby.take(slot);
    lobby.send(slot, make_join_details("Bob", test::extension_with_build(c.build), 1, "", 0));
    const auto got = lobby.take(slot);
    ASSERT_GE(got.size(), 2u) << c.what;
    // The player list comes first, so the scheme is the second message. The marker 77 in byte 0 of
    // the block turns up at byte 9, so 9 bytes stand before the block.
    EXPECT_EQ(test::id_of_message(got[1]), M(MessageId::scheme)) << c.what;
    EXPECT_EQ(got[1].size(), c.length) << c.what;
    EXPECT_EQ(got[1][9], std::byte{77}) << c.what;
    EXPECT_EQ(read_scheme(got[1]).value().number, -1) << c.what;
  }
}

// 5120 bytes still go whole, as one map_data message on admission. With 5121 admission ends
// without a map, and service sends it later as pieces of 5120 and 1 bytes.
TEST(LobbyHostMap, LargeMapsGoInPiecesAsTheConnectionDrains) {
  for (const std::size_t size : {std::size_t{5120}, std::size_t{5121}}) {
    LobbySettings settings = test::plain_settings();
    settings.map.data = Bytes(size, std::byte{9});
    Lobby lobby(settings);
    const std::size_t slot = lobby.connect();
    lobby.send(slot, make_join_request("Bob", "extern", version_block(500)));
    lobby.take(slot);
    lobby.send(slot, make_join_details("Bob", {}, 1, "", 0));
    const auto admitted = lobby.take(slot);
    if (size == 5120) {
      ASSERT_EQ(test::id_of_message(admitted.back()), M(MessageId::map_data));
      EXPECT_EQ(read_map_data(admitted.back()).value().size(), 5120u);
      continue;
    }
    EXPECT_NE(test::id_of_message(admitted.back()), M(MessageId::map_data));
    // A nonzero count for a slot tells service that its connection still has bytes to send, which
    // holds the next piece back until the one before has left.
    std::array<std::size_t, kGuestSlots> busy{};
    busy[slot] = 1;
    lobby.service(busy);
    EXPECT_TRUE(lobby.take(slot).empty()) << "the connection hasn't drained";
    lobby.service();
    const auto first = lobby.take(slot);
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(read_map_piece(first[0]).value().bytes.size(), 5120u);
    lobby.service(busy);
    EXPECT_TRUE(lobby.take(slot).empty());
    lobby.service();
    const auto second = read_map_piece(lobby.take(slot).at(0));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->offset, 5120u);
    EXPECT_EQ(second->total, 5121u);
    EXPECT_EQ(second->bytes.size(), 1u);
    // Offset 5120 plus 1 byte reaches the total of 5121, so a further service sends nothing and
    // map_position reads -1, its value with no transfer under way.
    lobby.service();
    EXPECT_TRUE(lobby.take(slot).empty());
    EXPECT_EQ(lobby.host.slot(slot).map_position, -1);
  }
}

// The map needs 400 and the guest has 399, one too few. With a fallback it is sent those 10 bytes
// in place of the 100; without one admission ends with no map_data at all.
TEST(LobbyHostMap, AGuestBelowTheMapsNeedGetsTheFallbackOrNothing) {
  for (const bool with_fallback : {true, false}) {
    LobbySettings settings = test::plain_settings();
    settings.map.data = Bytes(100, std::byte{9});
    settings.map.need = 400;
    if (with_fallback) settings.map.fallback = Bytes(10, std::byte{1});
    Lobby lobby(settings);
    const std::size_t slot = lobby.connect();
    lobby.send(slot, make_join_request("Bob", "extern", version_block(399)));
    lobby.take(slot);
    lobby.send(slot, make_join_details("Bob", {}, 1, "", 0));
    const auto got = lobby.take(slot);
    if (with_fallback) {
      EXPECT_EQ(read_map_data(got.back()).value(), Bytes(10, std::byte{1}));
    } else {
      EXPECT_NE(test::id_of_message(got.back()), M(MessageId::map_data));
    }
    const RoundCheck check = lobby.host.round_check();
    // Player 1 is reported behind in both runs with the same flags: having been sent the fallback
    // makes no difference to the round check.
    EXPECT_EQ(check.behind, (std::vector<BehindPlayer>{{1, true, false}}));
  }
}

// The lowest version present picks the round's version, and some are stepped down further: 481
// gives 476, 126 gives 121 and 305 gives 294. 82 stays as it is unless the cavern option is on,
// when it becomes 79. With no guests the host's own 500 stands.
TEST(LobbyHostRounds, TheRoundsVersionIsTheLowestSteppedPastTheTable) {
  struct Case {
    std::vector<std::int32_t> versions;
    bool cavern_option;
    std::int32_t version;
    bool mixed;
  };
  for (const Case& c : std::vector<Case>{
           {{500, 481}, false, 476, false},
           {{126}, false, 121, false},
           {{500, 305}, false, 294, false},
           {{82}, true, 79, false},
           {{82}, false, 82, false},
           {{}, false, 500, false},
           {{80, 79}, false, 79, true},
       }) {
    LobbySettings settings = test::plain_settings();
    if (c.cavern_option) settings.scheme_block[200] = 1;
    Lobby lobby(settings);
    std::vector<std::size_t> slots;
    for (std::size_t i = 0; i < c.versions.size(); ++i) {
      slots.push_back(lobby.join(std::string(1, static_cast<char>('A' + i)), c.versions[i]));
    }
    ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
    lobby.host.toggle_ready();
    // player_of gives each guest the index of its own record, the one it may mark. The marks
    // follow the team because placing a team would clear them.
    for (std::size_t slot : slots) lobby.send(slot, make_ready(1, static_cast<std::uint32_t>(lobby.player_of(slot))));
    const RoundCheck check = lobby.host.round_check();
    EXPECT_EQ(check.version, c.version) << c.versions.size();
    EXPECT_EQ(check.mixed, c.mixed);
    EXPECT_EQ(check.readiness, 1);
    // 80 beside 79 counts as mixed while readiness is still 1, so the refusal comes from the
    // versions and not from a missing mark. It leaves no trace: the phase stays and the guests are
    // sent nothing.
    if (c.mixed) {
      lobby.drain();
      EXPECT_FALSE(lobby.host.start_match(1));
      EXPECT_EQ(lobby.host.phase(), HostPhase::lobby);
      for (std::size_t slot : slots) EXPECT_TRUE(lobby.take(slot).empty());
    }
  }
}

// Readiness is 0 while something is lacking, -1 for a host that has a team but no guests, and 1
// once everybody is marked. A start goes through on -1 as well as on 1, so code that tests it as a
// plain yes or no must keep the three values apart.
TEST(LobbyHostRounds, ReadinessNeedsATeamAndEveryMark) {
  Lobby lobby;
  EXPECT_EQ(lobby.host.round_check().readiness, 0);
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  EXPECT_EQ(lobby.host.round_check().readiness, -1) << "the host alone";
  EXPECT_TRUE(lobby.host.start_match(3)) << "a host alone may start";
  Lobby two;
  two.join("Bob");
  two.host.add_team(0, team_block("Reds"));
  two.host.toggle_ready();
  EXPECT_EQ(two.host.round_check().readiness, 0);
  EXPECT_FALSE(two.host.start_match(3));
}

TEST(LobbyHostRounds, AMatchStartsCountsItsRoundsAndComesBack) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  // This guest has sent its request but not its details when the match starts, so it isn't a
  // player yet: the start lets it go and doesn't wait for a mark from it.
  const std::size_t joining = lobby.connect();
  lobby.send(joining, make_join_request("Late", "extern", version_block(500)));
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  lobby.send(bob, make_add_team(1, 0, team_block("Blues")));
  lobby.host.step_colour(1, 1);  // Blues from colour 1 to 2
  lobby.host.toggle_ready();
  lobby.send(bob, make_ready(1, 1));
  lobby.drain();
  ASSERT_TRUE(lobby.host.start_match(0x12345678));
  EXPECT_EQ(lobby.take(bob).back(), make_round_start(0x12345678, true, 500));
  EXPECT_EQ(lobby.host.slot(joining).state, SlotState::gone);
  EXPECT_EQ(lobby.host.phase(), HostPhase::playing);

  // The round's stream: lobby frames the guest sent during it come first.
  session::FramedStream stream = lobby.host.take_stream(bob);
  // Lobby frames are of kind 1. With the stream set to kind 2 for the round, read_frame doesn't
  // hand the answer out, but it stays buffered and round_over reads it once the stream is given
  // back.
  stream.set_kind(2);
  stream.append(session::make_frame(1, make_number_message(M(MessageId::answer), 1)));
  EXPECT_FALSE(stream.read_frame(session::kLobbyFrameMaximum).has_value());
  lobby.host.give_back_stream(bob, std::move(stream));
  // The winner is given as a colour, not as a place or player. Blues stands on place 1 with colour
  // 2 after the step above, so a 2 here adds a win to place 1.
  lobby.host.round_over(game::RoundOutcome::goes_on, 2, lobby.now);
  EXPECT_EQ(lobby.host.places()[1].wins(), 1);
  EXPECT_EQ(lobby.host.places()[0].wins(), 0);
  EXPECT_TRUE(lobby.host.players()[1].back()) << "the answer sent during the round was read";
  EXPECT_FALSE(lobby.host.answers_pending());
  EXPECT_EQ(lobby.ids(bob), std::vector<std::uint16_t>{M(MessageId::answer_list)});

  // Marks don't outlive a round. Had the host's mark survived, toggle_ready would take it off and
  // the next start would fail.
  lobby.host.toggle_ready();
  lobby.send(bob, make_ready(1, 1));
  lobby.drain();
  ASSERT_TRUE(lobby.host.can_start_next());
  ASSERT_TRUE(lobby.host.start_next_round(9));
  EXPECT_EQ(read_round_start(lobby.take(bob).back(), 500).value().version, 500);
  lobby.host.round_over(game::RoundOutcome::over, 0, lobby.now);
  EXPECT_EQ(lobby.host.phase(), HostPhase::match_over);
  // Bob's answer after the first round doesn't count for this one, so the way back stays shut
  // until he answers again.
  EXPECT_FALSE(lobby.host.back_to_lobby()) << "Bob hasn't answered";
  lobby.send(bob, make_number_message(M(MessageId::answer), 1));
  lobby.drain();
  ASSERT_TRUE(lobby.host.back_to_lobby());
  EXPECT_EQ(lobby.ids(bob), std::vector<std::uint16_t>{M(MessageId::back_to_lobby)});
  EXPECT_EQ(lobby.host.phase(), HostPhase::lobby);
  EXPECT_EQ(lobby.host.places()[0].wins(), 0);
  EXPECT_EQ(lobby.host.places()[1].wins(), 0);
}

TEST(LobbyHostRounds, OldGuestsGetWhatTheirVersionNeedsAroundARound) {
  LobbySettings settings = test::plain_settings();
  settings.map.data = Bytes(6000, std::byte{1});
  settings.scheme_block[5] = 2;  // more than a guest below 121 takes
  Lobby lobby(settings);
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  const std::size_t old = lobby.connect();
  lobby.send(old, make_join_request("Old", "extern", version_block(100)));
  lobby.take(old);
  lobby.send(old, make_join_details("Old", {}, 1, "", 0));
  const auto admitted = lobby.take(old);
  // These are the player list, the team place, the scheme and the extra worm step. The 6000-byte
  // map is over 5120 bytes, so it isn't among them and goes in pieces later.
  ASSERT_EQ(admitted.size(), 4u);
  EXPECT_EQ(test::id_of_message(admitted[2]), M(MessageId::scheme));
  EXPECT_EQ(admitted[3], make_step(M(MessageId::worms_step), 0, 0)) << "a guest of 120 or lower";
  // The map needs two services, for 5120 and 880 bytes. A ready mark is ignored while pieces are
  // outstanding, so without this loop the start below would be refused.
  for (int i = 0; i < 3; ++i) {
    lobby.service();
    lobby.drain();
  }
  lobby.host.toggle_ready();
  lobby.send(old, make_ready(1, 1));
  lobby.drain();
  ASSERT_TRUE(lobby.host.start_match(4));
  const auto started = lobby.take(old);
  // The queue was emptied just before, so the scheme and the guest's own mark are sent a second
  // time by the start itself, ahead of the round start.
  ASSERT_EQ(started.size(), 3u);
  EXPECT_EQ(test::id_of_message(started[0]), M(MessageId::scheme));
  EXPECT_EQ(started[1], make_ready(1, 1));
  EXPECT_EQ(started[2], make_round_start(4, true, 100));

  lobby.host.round_over(game::RoundOutcome::over, std::nullopt, lobby.now);
  lobby.send(old, make_number_message(M(MessageId::answer), 1));
  lobby.drain();
  // A named map is told again to guests below 134 on the way back.
  ASSERT_TRUE(lobby.host.back_to_lobby());
  lobby.drain();
  LobbyMap tech;
  tech.kind = 1;
  const Bytes field = name_field("Tech", true);
  std::copy(field.begin(), field.end(), tech.name.begin());
  lobby.host.set_map(tech);
  EXPECT_EQ(lobby.ids(old), std::vector<std::uint16_t>{M(MessageId::named_map)});
  lobby.host.toggle_ready();
  lobby.send(old, make_ready(1, 1));
  ASSERT_TRUE(lobby.host.start_match(5));
  lobby.host.round_over(game::RoundOutcome::over, std::nullopt, lobby.now);
  lobby.send(old, make_number_message(M(MessageId::answer), 1));
  lobby.drain();
  ASSERT_TRUE(lobby.host.back_to_lobby());
  EXPECT_EQ(lobby.ids(old), (std::vector<std::uint16_t>{M(MessageId::back_to_lobby), M(MessageId::named_map)}));
}

// A guest of version 66 pulls the round's version down to 66, and its player is listed as slow.
// Between rounds that blocks the way back even though the guest has answered; the refusal sends
// nothing and leaves the phase alone.
TEST(LobbyHostRounds, SlowPlayersKeepTheMatchFromGoingBackBetweenRounds) {
  Lobby lobby;
  const std::size_t old = lobby.join("Old", 66);
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  lobby.send(old, make_add_team(1, 0, team_block("Blues")));
  lobby.host.toggle_ready();
  lobby.send(old, make_ready(1, 1));
  ASSERT_TRUE(lobby.host.start_match(1));
  EXPECT_EQ(lobby.host.round_version(), 66);
  lobby.host.round_over(game::RoundOutcome::goes_on, std::nullopt, lobby.now);
  lobby.send(old, make_number_message(M(MessageId::answer), 1));
  lobby.drain();
  EXPECT_EQ(lobby.host.slow_players(), std::vector<std::size_t>{1});
  EXPECT_FALSE(lobby.host.back_to_lobby());
  EXPECT_TRUE(lobby.take(old).empty());
  EXPECT_EQ(lobby.host.phase(), HostPhase::between_rounds);
}

// This outcome ends the host and not just the match. Bob's slot is gone with its queue emptied, so
// no message is left to send him; it isn't free yet because no service has run. What still arrives
// on it is discarded, as the chat line shows.
TEST(LobbyHostRounds, AnEndBackToTheSetUpDropsEveryGuest) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  ASSERT_TRUE(lobby.host.add_team(0, team_block("Reds")));
  lobby.host.toggle_ready();
  lobby.send(bob, make_ready(1, 1));
  ASSERT_TRUE(lobby.host.start_match(1));
  lobby.host.round_over(game::RoundOutcome::back_to_setup, std::nullopt, lobby.now);
  EXPECT_EQ(lobby.host.phase(), HostPhase::ended);
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::gone);
  EXPECT_TRUE(lobby.host.slot(bob).outgoing.empty());
  lobby.send(bob, make_chat("GLB:Bob:ALL:hello"));
  EXPECT_TRUE(lobby.host.chat().empty());
}

}  // namespace host_rounds_test
}  // namespace
}  // namespace pvr::protocol::lobby
