/// @file host_test.cpp The lobby host driven by scripted guests: slots,
/// joining and its refusals, chat, ready marks, answers after a round and
/// players leaving, and what hostile guests get.
#include "protocol/lobby/host.h"

#include <gtest/gtest.h>

#include <functional>

#include "host_fixture.h"

namespace pvr::protocol::lobby {
namespace {
namespace host_test {

using test::address;
using test::Lobby;
using test::version_block;
using utils::Bytes;
// Feeds the host the frames a guest might send and checks the slot's state, the messages queued
// for the guests, and the refusals the host keeps until they are taken. The clock is the fixture's
// now, and service acts on it: it sends late answers, ends waits and frees slots that are gone, so
// limits in time are tried one millisecond early and then on the mark. Guests come in through a
// slot, or through an exchange that takes a slot once its details are accepted. The last cases
// start from a round already played, where answers and leavers matter.
constexpr auto M = [](MessageId message_id) { return id_of(message_id); };

// Drops the farewell from a seat so that a case can compare the slot alone. No seat stays nullopt
// and can't be mistaken for slot 0.
std::optional<std::size_t> slot_of_seat(const std::optional<Seat>& seat) {
  return seat ? std::optional(seat->slot) : std::nullopt;
}

TEST(LobbyHost, SixSlotsAtMostAndOnlyInTheLobby) {
  Lobby lobby;
  const auto from = [](std::size_t n) { return address(198, 51, 100, static_cast<std::uint8_t>(1 + n)); };
  for (std::size_t i = 0; i < kGuestSlots; ++i) EXPECT_EQ(lobby.host.accept_guest(from(i), 0), i);
  EXPECT_EQ(lobby.host.accept_guest(from(6), 0), std::nullopt);
  lobby.host.connection_ended(4);
  lobby.host.connection_ended(2);
  lobby.service();
  // The slots ended in the order 4, 2 but are given out as 2, 4: a new guest gets the lowest free
  // one. The service before this is what turns ended slots into free ones.
  EXPECT_EQ(lobby.host.accept_guest(from(7), 0), 2u);
  EXPECT_EQ(lobby.host.accept_guest(from(8), 0), 4u);

  Lobby playing;
  playing.join("Bob");
  ASSERT_TRUE(playing.host.add_team(0, test::team_block("Reds")));
  playing.host.toggle_ready();
  playing.send(0, make_ready(1, 1));
  ASSERT_TRUE(playing.host.start_match(1));
  EXPECT_EQ(playing.host.accept_guest(address(198, 51, 100, 1), 0), std::nullopt);
}

// A request cut to the old length carries no version block and is recorded as version -4, and a
// block value under 16,000,000 as -3. Both are closed without a message to the guest, yet both are
// kept as refusals for the host. 16,000,059 is read as version 59 and accepted.
TEST(LobbyHost, TheVersionBlockDecidesTheGuestsVersion) {
  Lobby lobby;
  const std::size_t old = lobby.connect();
  Bytes old_form = make_join_request("Bob", "extern", version_block(500));
  old_form.resize(kOldJoinRequestBytes);
  lobby.send(old, old_form);
  EXPECT_EQ(lobby.host.slot(old).state, SlotState::gone);
  EXPECT_EQ(lobby.host.slot(old).version, -4);
  EXPECT_TRUE(lobby.take(old).empty());

  // Three guests from one address fit here because a slot that is gone no longer counts as
  // joining.
  const std::size_t low = lobby.connect();
  lobby.send(low, make_join_request("Ann", "extern", version_block(-1)));  // 15,999,999
  EXPECT_EQ(lobby.host.slot(low).version, -3);
  EXPECT_EQ(lobby.host.slot(low).state, SlotState::gone);
  EXPECT_TRUE(lobby.take(low).empty());

  const std::size_t good = lobby.connect();
  lobby.send(good, make_join_request("Cid", "extern", version_block(59)));
  EXPECT_EQ(lobby.host.slot(good).version, 59);
  EXPECT_EQ(lobby.host.slot(good).state, SlotState::accepted);
  const auto answer = lobby.take(good);
  ASSERT_EQ(answer.size(), 1u);
  // The question for the details carries the host's own version and not the guest's 59: F4 01 with
  // the low byte first is 0x01F4 = 500.
  EXPECT_EQ(answer[0], utils::make_bytes({8, 0, 0, 0, 0xF4, 0x01, 0, 0}));

  const auto refusals = lobby.host.take_refusals();
  ASSERT_EQ(refusals.size(), 2u);
  EXPECT_EQ(refusals[0].kind, RefusalKind::too_old);
  EXPECT_EQ(refusals[0].name, "Bob");
  EXPECT_EQ(refusals[0].dotted_address(), "198.51.100.7");
  EXPECT_EQ(refusals[1].kind, RefusalKind::too_old);
  EXPECT_TRUE(lobby.host.take_refusals().empty());
}

// A key that is sent must match the game's key at any version, as 159 with 78 against 77 shows.
// What version 160 or key_required changes is the empty key: below 160 it passes, unless the game
// insists.
TEST(LobbyHost, TheGameKeyIsNeededFromVersion160OrWhenTheGameSaysSo) {
  struct Case {
    std::string what;
    std::int32_t version;
    std::string key;
    std::string game_key;
    bool key_required;
    bool joins;
  };
  for (const Case& c : std::vector<Case>{
           {"159 without a key", 159, "", "77", false, true},
           {"160 without a key", 160, "", "extern", false, false},
           {"160 with extern", 160, "extern", "extern", false, true},
           {"160 with extern to a listed game", 160, "extern", "77", false, false},
           {"159 without a key where one is required", 159, "", "extern", true, false},
           {"159 with a wrong key", 159, "78", "77", false, false},
       }) {
    LobbySettings settings = test::plain_settings();
    settings.game_key = c.game_key;
    settings.key_required = c.key_required ? 1 : 0;
    Lobby lobby(settings);
    const std::size_t slot = lobby.connect();
    lobby.send(slot, make_join_request("Bob", c.key, version_block(c.version)));
    const auto ids = lobby.ids(slot);
    if (c.joins) {
      EXPECT_EQ(ids, std::vector<std::uint16_t>{M(MessageId::details_asked)}) << c.what;
    } else {
      // The refused guest gets two messages, not_from_list before game_full. They can still be
      // read although the slot is already gone, since its queue is kept until it is taken.
      EXPECT_EQ(ids, (std::vector<std::uint16_t>{M(MessageId::not_from_list), M(MessageId::game_full)})) << c.what;
      EXPECT_EQ(lobby.host.slot(slot).state, SlotState::gone) << c.what;
      ASSERT_EQ(lobby.host.take_refusals().size(), 1u);
    }
  }
}

// The mark must lie in 1 to 50, so 1 and 50 pass while 0 and 51 don't. The cases with an empty
// details name are meant to fail at the request, so no details are sent for them.
TEST(LobbyHost, NamesAndDetailsAreRefusedForEachReason) {
  struct Case {
    std::string what;
    std::string request_name;
    std::string details_name;
    std::uint8_t mark;
    std::optional<RefusalKind> kind;
  };
  for (const Case& c : std::vector<Case>{
           {"good details", "Bob", "Bob", 1, std::nullopt},
           {"mark 50", "Bob", "Bob", 50, std::nullopt},
           {"another player's details", "Bob", "Rob", 1, RefusalKind::bad_details},
           {"mark 0", "Bob", "Bob", 0, RefusalKind::bad_details},
           {"mark 51", "Bob", "Bob", 51, RefusalKind::bad_details},
           {"a name with a blank", "Bo b", "", 1, RefusalKind::bad_name},
           {"no name", "", "", 1, RefusalKind::bad_name},
           {"the host's name", "Host", "", 1, RefusalKind::name_taken},
       }) {
    Lobby lobby;
    const std::size_t slot = lobby.connect(address(203, 0, 113, 9));
    lobby.send(slot, make_join_request(c.request_name, "extern", version_block(500)));
    // A bad or taken name is refused at the request, before the details are asked for. The take
    // drops that question for the others, so the list below holds just what the details brought.
    if (lobby.host.slot(slot).state == SlotState::accepted) {
      lobby.take(slot);
      lobby.send(slot, make_join_details(c.details_name, {}, c.mark, "", 0));
    }
    const auto ids = lobby.ids(slot);
    if (!c.kind) {
      EXPECT_EQ(lobby.host.slot(slot).state, SlotState::in_lobby) << c.what;
      continue;
    }
    // The guest gets the same message for all these reasons; which one it was can be told only
    // from the kind in the host's refusal.
    EXPECT_EQ(ids, std::vector<std::uint16_t>{M(MessageId::name_refused)}) << c.what;
    EXPECT_EQ(lobby.host.slot(slot).state, SlotState::gone) << c.what;
    const auto refusals = lobby.host.take_refusals();
    ASSERT_EQ(refusals.size(), 1u) << c.what;
    EXPECT_EQ(refusals[0].kind, *c.kind) << c.what;
    EXPECT_EQ(refusals[0].dotted_address(), "203.0.113.9");
  }

  // A name taken by a player admitted while this guest was joining.
  Lobby lobby;
  // The name is free when this guest asks for it and taken when its details arrive. The host must
  // therefore check it again at the details, or the lobby would have two players named Bob.
  const std::size_t late = lobby.connect();
  lobby.send(late, make_join_request("Bob", "extern", version_block(500)));
  lobby.join("Bob");
  lobby.take(late);
  lobby.send(late, make_join_details("Bob", {}, 1, "", 0));
  EXPECT_EQ(lobby.ids(late), std::vector<std::uint16_t>{M(MessageId::name_refused)});
  EXPECT_EQ(lobby.host.take_refusals().at(0).kind, RefusalKind::name_taken);
}

// With a limit of 1 the host alone fills the game, so each of the 150 requests is refused. The
// oldest are dropped past 100, which leaves 150 - 100 = 50 as the first number kept, P50 to P149.
TEST(LobbyHost, TheNewestHundredRefusalsAreKept) {
  LobbySettings settings = test::plain_settings();
  settings.player_limit = 1;
  Lobby lobby(settings);
  for (int i = 0; i < 150; ++i) {
    const std::size_t slot = lobby.connect();
    lobby.send(slot, make_join_request("P" + std::to_string(i), "extern", version_block(500)));
    EXPECT_EQ(lobby.ids(slot), std::vector<std::uint16_t>{M(MessageId::game_full)});
    // The refused slot is free again after this service. Without it the six slots would be used up
    // and the seventh connect would fail.
    lobby.service();
    ASSERT_EQ(lobby.host.slot(slot).state, SlotState::free);
  }
  const auto refusals = lobby.host.take_refusals();
  ASSERT_EQ(refusals.size(), kMaxRefusals);
  EXPECT_EQ(refusals.front().name, "P50");
  EXPECT_EQ(refusals.back().name, "P149");
  EXPECT_EQ(refusals.back().kind, RefusalKind::full);
}

// A limit of 2 leaves room for one guest beside the host. Passing the password reserves nothing,
// so the room is checked again when the details arrive.
TEST(LobbyHost, ThePasswordPathAsksAndChecksAndAGameThatFilledUpRefuses) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  settings.player_limit = 2;
  Lobby lobby(settings);
  const std::size_t slot = lobby.connect();
  lobby.send(slot, make_join_request("Bob", "extern", version_block(500)));
  EXPECT_EQ(lobby.ids(slot), std::vector<std::uint16_t>{M(MessageId::password_asked)});
  lobby.send(slot, make_password("sesame"));
  EXPECT_EQ(lobby.ids(slot), std::vector<std::uint16_t>{M(MessageId::details_asked)});
  // Another guest takes the last place first.
  lobby.join("Ann");
  lobby.send(slot, make_join_details("Bob", {}, 1, "", 0));
  EXPECT_EQ(lobby.ids(slot), std::vector<std::uint16_t>{M(MessageId::game_full)});
  const auto refusals = lobby.host.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].kind, RefusalKind::full);
  EXPECT_EQ(refusals[0].name, "Bob");
}

// A wrong password is told late and recorded as a refusal. Five of them from one address lock it:
// its later requests are dropped unanswered until the lock runs out, while other addresses go on
// joining.
TEST(LobbyHost, AWrongPasswordIsAnsweredLateAndGuessingLocksTheAddressOut) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  Lobby lobby(settings);
  const std::uint32_t guesser = address(198, 51, 100, 66);
  const auto guess = [&](std::uint32_t from) {
    const std::size_t slot = lobby.connect(from);
    lobby.send(slot, make_join_request("Eve", "extern", version_block(500)));
    lobby.take(slot);
    lobby.send(slot, make_password("guess"));
    return slot;
  };
  const std::size_t first = guess(guesser);
  EXPECT_TRUE(lobby.take(first).empty());
  // One millisecond before the delay ends the guest has been told nothing and its slot still reads
  // password_asked, so the guess can't be seen to have failed from either.
  lobby.now += kWrongPasswordDelayMs - 1;
  lobby.service();
  EXPECT_TRUE(lobby.take(first).empty());
  EXPECT_EQ(lobby.host.slot(first).state, SlotState::password_asked);
  lobby.now += 1;
  lobby.service();
  EXPECT_EQ(lobby.ids(first), std::vector<std::uint16_t>{M(MessageId::wrong_password)});
  EXPECT_EQ(lobby.host.slot(first).state, SlotState::gone);
  // The service that queues the answer leaves the slot gone, so the guest can still read it. The
  // next one, with the queue taken, makes the slot free.
  lobby.service();
  EXPECT_EQ(lobby.host.slot(first).state, SlotState::free);

  // Starts at 1 because the guess above was the first; these four bring the count to five, which
  // the five refusals below confirm.
  for (int i = 1; i < 5; ++i) {
    const std::size_t slot = guess(guesser);
    lobby.now += kWrongPasswordDelayMs;
    lobby.service();
    lobby.take(slot);
    lobby.service();
  }
  EXPECT_EQ(lobby.host.take_refusals().size(), 5u);
  // Locked: requests are dropped without an answer, the first one told upstream.
  for (int i = 0; i < 3; ++i) {
    // A locked address still gets a slot when it connects; it is the request that is dropped. The
    // service at the end of each pass frees that slot for the next.
    const std::size_t slot = lobby.connect(guesser);
    lobby.send(slot, make_join_request("Eve", "extern", version_block(500)));
    EXPECT_TRUE(lobby.take(slot).empty());
    EXPECT_EQ(lobby.host.slot(slot).state, SlotState::gone);
    lobby.service();
  }
  // Three requests were dropped but one refusal is kept, so a locked guesser can't push other
  // entries out of the list by asking on.
  const auto locked = lobby.host.take_refusals();
  ASSERT_EQ(locked.size(), 1u);
  EXPECT_EQ(locked[0].kind, RefusalKind::wrong_password);
  // Another address still joins; the lock ends after ten minutes.
  const std::size_t other = lobby.connect(address(198, 51, 100, 67));
  lobby.send(other, make_join_request("Ann", "extern", version_block(500)));
  EXPECT_EQ(lobby.ids(other), std::vector<std::uint16_t>{M(MessageId::password_asked)});
  lobby.host.connection_ended(other);
  lobby.service();
  // The lock began at the fifth wrong guess, before this point, so adding its whole length to the
  // present time is sure to be past its end.
  lobby.now += kPasswordLockMs;
  const std::size_t later = lobby.connect(guesser);
  lobby.send(later, make_join_request("Eve", "extern", version_block(500)));
  EXPECT_EQ(lobby.ids(later), std::vector<std::uint16_t>{M(MessageId::password_asked)});
  lobby.host.connection_ended(later);
  lobby.service();

  // Loopback guests (relayed ones) are never locked out.
  for (int i = 0; i < 7; ++i) {
    // Seven wrong guesses are two more than locked the other address, and loopback is still asked
    // for the password afterwards. Relayed guests share this address, so a lock would shut all of
    // them out.
    const std::size_t slot = guess(address(127, 0, 0, 1));
    lobby.now += kWrongPasswordDelayMs;
    lobby.service();
    lobby.take(slot);
    lobby.service();
  }
  const std::size_t relayed = lobby.connect(address(127, 0, 0, 1));
  lobby.send(relayed, make_join_request("Eve", "extern", version_block(500)));
  EXPECT_EQ(lobby.ids(relayed), std::vector<std::uint16_t>{M(MessageId::password_asked)});
}

// The join wait runs from the last joining message. Bob's request 10 ms before the end starts his
// wait anew, so he is still there when the other slot is let go.
TEST(LobbyHost, AJoiningSlotThatStaysSilentIsLetGo) {
  Lobby lobby;
  const std::size_t silent = lobby.connect();
  const std::size_t slow = lobby.connect();
  lobby.now += kJoinWaitMs - 10;
  lobby.send(slow, make_join_request("Bob", "extern", version_block(500)));
  lobby.send(silent, make_ready(1, 1));  // not a joining message: the wait goes on
  lobby.now += 10;
  lobby.service();
  EXPECT_EQ(lobby.host.slot(silent).state, SlotState::free);
  EXPECT_EQ(lobby.host.slot(slow).state, SlotState::accepted);
  lobby.now += kJoinWaitMs;
  lobby.service();
  // The silent slot had nothing queued and was free after one service. This one still holds the
  // question for its details, so its queue is taken before the service that frees it.
  lobby.take(slow);
  lobby.service();
  EXPECT_EQ(lobby.host.slot(slow).state, SlotState::free);
}

// The order is the player list, the team places, the scheme and the map. The list goes first, so
// the guest knows the players before it reads the places of their teams.
TEST(LobbyHost, AnAdmittedGuestGetsTheLobbyInOrderAndTheOthersHearOfIt) {
  LobbySettings settings = test::plain_settings();
  settings.scheme_number = 3;
  Lobby lobby(settings);
  const std::size_t bob = lobby.join("Bob");
  ASSERT_TRUE(lobby.host.add_team(0, test::team_block("Reds")));
  // The host may place a team for another player, here player 1, who is Bob. That gives the
  // newcomer two places from two owners to read.
  ASSERT_TRUE(lobby.host.add_team(1, test::team_block("Blues")));
  lobby.drain();
  const std::size_t ann = lobby.connect(address(192, 0, 2, 1));
  lobby.send(ann, make_join_request("Ann", "extern", version_block(500)));
  lobby.take(ann);
  lobby.send(ann, make_join_details("Ann", {}, 7, "hi", 3));
  const auto got = lobby.take(ann);
  // With scheme number 3 set the scheme goes as a short built-in message holding that number and
  // not as a whole block. The map message is sent although the settings hold no map data.
  ASSERT_EQ(got.size(), 5u);
  EXPECT_EQ(test::id_of_message(got[0]), M(MessageId::player_list));
  const auto list = read_player_list(got[0], 500);
  ASSERT_TRUE(list);
  EXPECT_EQ(list->receiver, 2u);
  EXPECT_EQ(list->player_count, 3);
  EXPECT_EQ(list->team_count, 2);
  EXPECT_EQ(list->players[2].name(), "Ann");
  EXPECT_EQ(list->players[2].mark(), 7);
  EXPECT_EQ(list->players[2].slot(), ann);
  EXPECT_EQ(list->players[2][LobbyPlayer::kTrailer], 3);
  // Ann's details held an empty extension, yet the 49-byte field in her record reads as version
  // 500.
  EXPECT_EQ(read_extension(list->players[2].view().subspan(LobbyPlayer::kExtension, 49)).version, 500);
  EXPECT_EQ(read_team_place(got[1]).value().place, 0u);
  EXPECT_EQ(read_team_place(got[2]).value().place, 1u);
  EXPECT_EQ(read_builtin_scheme(got[3]).value(), 3u);
  EXPECT_EQ(test::id_of_message(got[4]), M(MessageId::map_data));
  // Guests already in the lobby get one message about the newcomer and not a new list. It must
  // carry the slot and the remark, since they have no other source for them.
  const auto heard = lobby.take(bob);
  ASSERT_EQ(heard.size(), 1u);
  const auto joined = read_player_joined(heard[0]);
  ASSERT_TRUE(joined);
  EXPECT_EQ(joined->name, "Ann");
  EXPECT_EQ(joined->slot, ann);
  EXPECT_EQ(joined->remark, "hi");
}

// A line is relayed to the other guests and not back to its sender, who shows it without an echo.
// The host keeps public lines and private ones addressed to it or sent by it.
TEST(LobbyHost, ChatIsRelayedByItsKindAndPrivateLinesReachOnlyTheirRecipient) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  const std::size_t cid = lobby.join("Cid");
  lobby.drain();
  const auto heard = [&](std::size_t slot) { return lobby.take(slot).size(); };

  // Four lines that go nowhere: one under Ann's name, a SYS line whose text doesn't begin with the
  // sender's name, a GLB line addressed to one player, and an unknown kind.
  lobby.send(bob, make_chat("GLB:Ann:ALL:not me"));
  lobby.send(bob, make_chat("SYS:Bob:ALL:waves"));
  lobby.send(bob, make_chat("GLB:Bob:Ann:to one"));
  lobby.send(bob, make_chat("XYZ:Bob:ALL:odd"));
  // heard empties the queue it counts, so this check also clears the way for the counts that
  // follow.
  EXPECT_EQ(heard(ann) + heard(cid) + heard(bob), 0u);
  EXPECT_TRUE(lobby.host.chat().empty());

  lobby.send(bob, make_chat("GLB:Bob:ALL:hello"));
  lobby.send(bob, make_chat("SYS:Bob:ALL:Bob waves"));
  EXPECT_EQ(heard(ann), 2u);
  EXPECT_EQ(heard(cid), 2u);
  EXPECT_EQ(heard(bob), 0u);
  EXPECT_EQ(lobby.host.chat().size(), 2u);

  lobby.send(bob, make_chat("PRV:Bob:Ann:psst"));
  const auto private_line = lobby.take(ann);
  ASSERT_EQ(private_line.size(), 1u);
  EXPECT_EQ(read_chat(private_line[0]).value().text, "psst");
  EXPECT_EQ(heard(cid), 0u);
  EXPECT_EQ(lobby.host.chat().size(), 2u) << "a line between two guests isn't the host's";
  lobby.send(bob, make_chat("PRV:Bob:Host:to the host"));
  EXPECT_EQ(heard(ann) + heard(cid), 0u);
  EXPECT_EQ(lobby.host.chat().back().text, "to the host");

  lobby.host.say("PRV:Host:Cid:just you");
  EXPECT_EQ(heard(cid), 1u);
  EXPECT_EQ(heard(ann) + heard(bob), 0u);
  EXPECT_EQ(lobby.host.chat().back().text, "just you");
  lobby.host.say("GLB:Host:ALL:everyone");
  EXPECT_EQ(heard(ann) + heard(bob) + heard(cid), 3u);

  // Far more lines than the host keeps. The count stops at kMaxChatLines and the last one is 149,
  // so the oldest lines give way and not the newest.
  for (int i = 0; i < 150; ++i) {
    lobby.now += 1000;
    lobby.host.say("GLB:Host:ALL:" + std::to_string(i));
  }
  EXPECT_EQ(lobby.host.chat().size(), kMaxChatLines);
  EXPECT_EQ(lobby.host.chat().back().text, "149");
}

// All 50 lines are whole frames in one receive call. Those past the share are read and dropped,
// and the guest keeps its slot.
TEST(LobbyHost, AFlooderIsReadButNotRelayedPastItsShareOfASecond) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  lobby.drain();
  Bytes burst;
  for (int i = 0; i < 50; ++i) {
    const Bytes frame = session::make_frame(1, make_chat("GLB:Bob:ALL:spam"));
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  lobby.host.receive(bob, burst, lobby.now);
  EXPECT_EQ(lobby.take(ann).size(), kMaxRelayedPerSecond);
  lobby.now += 999;
  lobby.send(bob, make_chat("GLB:Bob:ALL:still spam"));
  EXPECT_TRUE(lobby.take(ann).empty());
  lobby.now += 1;
  lobby.send(bob, make_chat("GLB:Bob:ALL:a new second"));
  EXPECT_EQ(lobby.take(ann).size(), 1u);
}

// Text is cut to kMaxChatText after the prefix GLB:Bob:ALL:, which takes 12 of the 64,986 bytes of
// the longest line. In a SYS line the leading name and blank aren't counted, so Bob adds 4 bytes
// to what may be kept.
TEST(LobbyHost, ALongChatLineIsRelayedAndKeptCutToTheLobbysOwnLength) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  lobby.drain();
  struct Case {
    std::string sent;
    std::string relayed;  ///< the line Ann gets
  };
  const std::string x500(kMaxChatText, 'x');
  const Case cases[] = {
      {"GLB:Bob:ALL:" + std::string(64'986 - 12, 'x'), "GLB:Bob:ALL:" + x500},  // the longest a frame carries
      {"GLB:Bob:ALL:" + x500, "GLB:Bob:ALL:" + x500},  // the longest own line goes as it is
      {"SYS:Bob:ALL:Bob " + std::string(10'000, 'w'), "SYS:Bob:ALL:Bob " + std::string(kMaxChatText, 'w')},
      {"PRV:Bob:Ann:" + std::string(20'000, 'p'), "PRV:Bob:Ann:" + std::string(kMaxChatText, 'p')},
  };
  for (const Case& c : cases) {
    // Puts each line into a second of its own, so that a missing line can't be put down to the
    // sender's share.
    lobby.now += 1000;
    lobby.send(bob, make_chat(c.sent));
    const auto got = lobby.take(ann);
    ASSERT_EQ(got.size(), 1u) << c.sent.substr(0, 16);
    EXPECT_EQ(got[0], make_chat(c.relayed)) << c.sent.substr(0, 16);
  }
  // Four lines were relayed but three are kept: the private one from Bob to Ann isn't the host's.
  ASSERT_EQ(lobby.host.chat().size(), 3u);
  for (const ChatLine& line : lobby.host.chat()) EXPECT_LE(line.text.size(), kMaxChatText + 4);
}

TEST(LobbyHost, OneAddressHoldsTwoJoiningSlotsAndASilentConnectionGoesSoon) {
  Lobby lobby;
  const std::uint32_t idler = address(203, 0, 113, 9);
  const std::size_t first = lobby.connect(idler);
  const std::size_t second = lobby.connect(idler);
  EXPECT_EQ(lobby.host.accept_guest(idler, lobby.now), std::nullopt);
  // Loopback connections (the relay's guests) each count alone.
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(lobby.host.accept_guest(address(127, 0, 0, 1), lobby.now));
  // Two slots for the idler and three for loopback make five, so this guest takes the sixth. The
  // next address has no joining slot at all and is refused purely for want of a free one.
  const std::size_t honest = lobby.connect(address(198, 51, 100, 20));
  EXPECT_EQ(lobby.host.accept_guest(address(198, 51, 100, 21), lobby.now), std::nullopt) << "six slots at most";

  // One byte of a frame is enough to be waited for as long as ever.
  lobby.host.receive(second, utils::make_bytes({1}), lobby.now);
  // The byte fed to the second slot is no whole frame, but it marks the slot as heard from. After
  // the shorter silent wait that slot stays, while the others, which sent nothing, are freed in
  // one service.
  lobby.now += kSilentJoinWaitMs;
  lobby.service();
  EXPECT_EQ(lobby.host.slot(first).state, SlotState::free);
  EXPECT_EQ(lobby.host.slot(second).state, SlotState::connected);
  EXPECT_EQ(lobby.host.slot(honest).state, SlotState::free) << "nothing heard from it either";
  // Once the address's joining slots are fewer again, it may take another.
  EXPECT_TRUE(lobby.host.accept_guest(idler, lobby.now));
  // The idler held one joining slot after the service and has just taken another, so it is back at
  // its two and refused again.
  EXPECT_EQ(lobby.host.accept_guest(idler, lobby.now), std::nullopt);
  // Together with the step above this makes exactly kJoinWaitMs since the byte came. A single byte
  // buys the longer wait once and no more.
  lobby.now += kJoinWaitMs - kSilentJoinWaitMs;
  lobby.service();
  EXPECT_EQ(lobby.host.slot(second).state, SlotState::free);

  // A guest in the lobby no longer counts as joining.
  Lobby other;
  // Both guests share the address yet are in the lobby, so two more connections from it are
  // accepted below.
  other.join("Bob", 500, {}, idler);
  other.join("Ann", 500, {}, idler);
  EXPECT_TRUE(other.host.accept_guest(idler, other.now));
  EXPECT_TRUE(other.host.accept_guest(idler, other.now));
}

/// Guessers fill every free slot each 100 ms, hang up once answered, and
/// count the answers that came within `ms`.
std::size_t guesses_answered(Lobby& lobby, std::int64_t ms, const std::function<std::uint32_t(std::size_t)>& from) {
  // Counts only wrong_password answers, which a guesser learns something from; a request dropped
  // unanswered adds nothing. The clock moves in steps of 100 ms up to but not including the end.
  std::size_t answered = 0;
  std::size_t connections = 0;
  const std::int64_t end = lobby.now + ms;
  for (; lobby.now < end; lobby.now += 100) {
    // Runs until no slot can be had. A slot the host has dropped isn't free before the next
    // service, so at most six connections are made in a pass.
    while (const auto slot = lobby.host.accept_guest(from(connections), lobby.now)) {
      ++connections;
      lobby.send(*slot, make_join_request("Eve", "extern", version_block(500)));
      lobby.take(*slot);
      lobby.send(*slot, make_password("guess" + std::to_string(connections)));
    }
    lobby.service();
    for (std::size_t slot = 0; slot < kGuestSlots; ++slot) {
      for (const std::uint16_t id : lobby.ids(slot)) {
        if (id != M(MessageId::wrong_password)) continue;
        ++answered;
        // Hanging up as soon as the answer is read lets the second service of the pass free the
        // slot, and the next pass can fill it with a new guess.
        lobby.host.connection_ended(slot);
      }
    }
    lobby.service();
  }
  return answered;
}

// The limit is on the game as a whole: the first kGameGuesses are checked freely, then one for
// each interval that has passed. A limit by address wouldn't hold here, since loopback isn't
// locked and the second run keeps changing its address.
TEST(LobbyHost, GuessingSlowsTheWholeGameFromLoopbackAndFromEveryAddress) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  // Once the game is guessed at, one password is checked each interval at
  // most, whatever the slots and addresses.
  const auto most_in = [](std::int64_t ms) { return kGameGuesses + static_cast<std::size_t>(ms / kCheckIntervalMs); };
  // From the relay: every guess comes from 127.0.0.1. Without turns: 180 a
  // minute.
  Lobby relayed(settings);
  // The lower bound matters as well: without it a host that answered nobody would pass.
  const std::size_t in_a_minute = guesses_answered(relayed, 60'000, [](std::size_t) { return address(127, 0, 0, 1); });
  EXPECT_GE(in_a_minute, kGameGuesses);
  EXPECT_LE(in_a_minute, most_in(60'000));
  // From 65 addresses in turn, past the table of locked addresses.
  Lobby rotating(settings);
  const std::size_t in_an_hour = guesses_answered(rotating, 3'600'000, [](std::size_t n) {
    return address(198, 18, static_cast<std::uint8_t>(n / 65 % 256), static_cast<std::uint8_t>(n % 65));
  });
  EXPECT_LE(in_an_hour, most_in(3'600'000));

  // The passwords wait for their turns in the order they came, the right
  // one too; a guesser that hangs up before its turn learns nothing and
  // takes no turn, and a password waiting for its turn holds its slot.
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) relayed.host.connection_ended(slot);
  relayed.service();
  // One whole interval without a check makes the next turn free, so Eve's password can be checked
  // the moment it comes.
  relayed.now += kCheckIntervalMs;
  const auto asked = [&](std::string_view name) {
    const std::size_t slot = relayed.connect(address(127, 0, 0, 1));
    relayed.send(slot, make_join_request(name, "extern", version_block(500)));
    relayed.take(slot);
    return slot;
  };
  const std::size_t eve = asked("Eve");
  const std::size_t bob = asked("Bob");
  const std::size_t ann = asked("Ann");
  // These three fill the remaining slots and send no password, so the joiner below can be seated
  // only if somebody gives way.
  for (const char* name : {"Cid", "Dan", "Fay"}) asked(name);
  relayed.send(eve, make_password("guess"));
  // Eve's guess uses up the free turn and is found wrong, though she is told only after a delay.
  // Bob's and Ann's right passwords come at the same moment and must wait one interval and two.
  EXPECT_EQ(relayed.host.slot(eve).answer_due, relayed.now + kGuessedWrongDelayMs) << "checked at once";
  relayed.send(bob, make_password("sesame"));
  relayed.send(ann, make_password("sesame"));
  EXPECT_TRUE(relayed.take(bob).empty());
  EXPECT_TRUE(relayed.take(ann).empty());
  // Bob leaves before his turn. Had he kept it, Ann would have to wait a second interval and the
  // check below would fail.
  relayed.host.connection_ended(bob);
  relayed.now += kCheckIntervalMs - 1;
  EXPECT_EQ(slot_of_seat(relayed.host.accept_joiner(address(127, 0, 0, 1), relayed.now)), eve)
      << "only the wrong guess gives way: the held ones wait for the host";
  // With Eve's slot given away nobody else yields: Ann's password is held by the host, the silent
  // three haven't owed their answers long enough, and Bob's slot isn't free until a service runs.
  EXPECT_EQ(relayed.host.accept_joiner(address(127, 0, 0, 1), relayed.now), std::nullopt);
  relayed.service();
  EXPECT_TRUE(relayed.take(ann).empty());
  EXPECT_EQ(relayed.host.slot(ann).state, SlotState::password_asked);
  relayed.now += 1;
  relayed.service();
  EXPECT_EQ(relayed.ids(ann), std::vector<std::uint16_t>{M(MessageId::details_asked)});
  EXPECT_EQ(relayed.host.slot(ann).state, SlotState::accepted);
  EXPECT_EQ(relayed.host.slot(bob).state, SlotState::free);
}

/// Join exchanges beside the slots, each scripted as Lobby scripts a slot.
struct Exchanges {
  // Works through the host inside a Lobby, so exchanges and slots share one clock, one set of
  // settings and one refusal list, and a case can follow a guest from the one to the other.
  explicit Exchanges(LobbySettings settings = test::plain_settings()) : lobby(std::move(settings)) {}
  std::optional<OpenedExchange> open(std::uint32_t from) { return lobby.host.open_exchange(from, lobby.now); }
  void send(std::size_t id, const Message& message) {
    lobby.host.receive_exchange(id, session::make_frame(1, message), lobby.now);
  }
  // Cuts the exchange's queued bytes into messages as Lobby::take does for a slot. The bytes are
  // removed by the call, so a second call shows only what was queued since.
  std::vector<std::uint16_t> ids(std::size_t id) {
    session::FramedStream stream;
    stream.append(lobby.host.take_exchange_outgoing(id));
    std::vector<std::uint16_t> out;
    while (auto frame = stream.read_frame(session::kLobbyFrameMaximum)) out.push_back(test::id_of_message(*frame));
    return out;
  }
  /// An exchange that sends its request and then nothing.
  std::size_t silent(std::uint32_t from, std::string_view name = "Stranger") {
    const std::size_t id = open(from).value().id;
    send(id, make_join_request(name, "extern", version_block(500)));
    return id;
  }
  Lobby lobby;
};

// Waiting at the password or the details costs an exchange and no slot. The slot is taken when the
// details are accepted, and from then on the exchange is no longer found and the guest is reached
// by its slot.
TEST(LobbyHost, AnExchangeTakesASlotOnlyOnceItHasAnsweredEverything) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  Exchanges joins(settings);
  // Far more strangers than slots sit at the password question; none holds
  // a slot.
  std::vector<std::size_t> strangers;
  for (int i = 0; i < 40; ++i) strangers.push_back(joins.silent(address(127, 0, 0, 1)));
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) EXPECT_EQ(joins.lobby.host.slot(slot).state, SlotState::free);
  EXPECT_EQ(joins.lobby.host.exchange(strangers.back())->state, SlotState::password_asked);
  // A guest who knows the password answers at once and takes slot 0 with
  // its details, not before.
  const std::size_t anna = joins.open(address(127, 0, 0, 1))->id;
  // Ids start above the slot numbers, so one passed where the other belongs can't reach a
  // different guest by chance.
  EXPECT_GE(anna, kGuestSlots) << "an id never names a slot";
  joins.send(anna, make_join_request("Anna", "extern", version_block(500)));
  joins.send(anna, make_password("sesame"));
  // Both questions are in the list because nothing was taken between the request and the password.
  EXPECT_EQ(joins.ids(anna), (std::vector<std::uint16_t>{M(MessageId::password_asked), M(MessageId::details_asked)}));
  EXPECT_TRUE(joins.lobby.host.take_seated().empty());
  joins.send(anna, make_join_details("Anna", {}, 1, "", 0));
  // take_seated is how a caller learns which exchange became which slot, and it must move the
  // connection over then. Anna is in slot 0 but is player 1, because the host is player 0.
  EXPECT_EQ(joins.lobby.host.take_seated(), (std::vector<SeatedExchange>{{anna, 0}}));
  EXPECT_EQ(joins.lobby.host.exchange(anna), nullptr);
  EXPECT_EQ(joins.lobby.host.slot(0).state, SlotState::in_lobby);
  EXPECT_TRUE(joins.lobby.host.players()[1].present());
  EXPECT_EQ(joins.lobby.ids(0).front(), M(MessageId::player_list));
  // A second guest's details, sent with its request in one go, read on in
  // the slot they took.
  const std::size_t bert = joins.open(address(127, 0, 0, 1))->id;
  // Four messages arrive in one go, and the third one, the details, moves Bert to slot 1. The chat
  // line behind it must move with him as unread bytes; it is found in the host's chat.
  utils::Bytes burst = session::make_frame(1, make_join_request("Bert", "extern", version_block(500)));
  for (const Message& m : {make_password("sesame"), make_join_details("Bert", {}, 1, "", 0), make_chat(*chat_line("hi", "Bert"))}) {
    const utils::Bytes frame = session::make_frame(1, m);
    burst.insert(burst.end(), frame.begin(), frame.end());
  }
  joins.lobby.host.receive_exchange(bert, burst, joins.lobby.now);
  EXPECT_EQ(joins.lobby.host.take_seated(), (std::vector<SeatedExchange>{{bert, 1}}));
  EXPECT_EQ(joins.lobby.host.chat().size(), 1u);
  // The strangers go after their wait; the exchange that sent too much at
  // once.
  const std::size_t chatty = joins.open(address(127, 0, 0, 1))->id;
  // One byte more than an exchange may send, in a single call, is enough to end it.
  joins.lobby.host.receive_exchange(chatty, utils::Bytes(kMaxExchangeBytes + 1), joins.lobby.now);
  EXPECT_TRUE(joins.lobby.host.exchange_over(chatty));
  joins.lobby.now += kJoinWaitMs;
  joins.lobby.service();
  EXPECT_TRUE(std::all_of(strangers.begin(), strangers.end(), [&](std::size_t id) { return joins.lobby.host.exchange_over(id); }));
  for (const std::size_t id : strangers) joins.lobby.host.end_exchange(id);
  // An exchange that is over still counts until end_exchange is called for it. The strangers were
  // ended just above, so the one left is the exchange that sent too much.
  EXPECT_EQ(joins.lobby.host.exchange_count(), 1u);
}

// There is no password here, so the silent ones stop at the question for their details. 40 × 2 =
// 80 of them still leave room for a new address, and none of them holds slot 0, which Anna gets.
TEST(LobbyHost, EightyExchangesFromFortyAddressesLeaveRoomForAGuest) {
  Exchanges joins;
  for (std::uint8_t a = 0; a < 40; ++a) {
    for (int twice = 0; twice < 2; ++twice) joins.silent(address(198, 18, 0, a));
    // An address has two joins at once at most.
    EXPECT_EQ(joins.open(address(198, 18, 0, a)), std::nullopt) << int{a};
  }
  const std::size_t anna = joins.open(address(203, 0, 113, 9))->id;
  joins.send(anna, make_join_request("Anna", "extern", version_block(500)));
  joins.send(anna, make_join_details("Anna", {}, 1, "", 0));
  EXPECT_EQ(joins.lobby.host.take_seated(), (std::vector<SeatedExchange>{{anna, 0}}));
  // Once in the lobby the guest's address joins again.
  EXPECT_NE(joins.open(address(203, 0, 113, 9)), std::nullopt);
}

// When the bound is reached a newcomer still gets in, at the cost of another exchange. gave_way
// names the one that was dropped, so the caller can close its connection.
TEST(LobbyHost, AtTheBoundTheOldestExchangeThatOwesGivesWayNeverTheNewOne) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  Exchanges joins(settings);
  // The first guesses wrong and waits to be told; the rest owe their
  // passwords.
  const std::size_t wrong = joins.silent(address(127, 0, 0, 1));
  // A wrong guess leaves the exchange in place with answer_due set. It owes the host nothing more
  // and is just waiting to be told.
  joins.send(wrong, make_password("guess"));
  ASSERT_TRUE(joins.lobby.host.exchange(wrong)->answer_due);
  std::vector<std::size_t> owing;
  while (joins.lobby.host.exchange_count() < kMaxExchanges) owing.push_back(joins.silent(address(127, 0, 0, 1)));
  // Found wrong goes first, then the oldest that owes.
  const auto first = joins.open(address(127, 0, 0, 1));
  ASSERT_TRUE(first);
  EXPECT_EQ(first->gave_way, wrong);
  const auto second = joins.open(address(127, 0, 0, 1));
  ASSERT_TRUE(second);
  EXPECT_EQ(second->gave_way, owing[0]);
  // One out for one in keeps the count at the bound, and the exchange just opened is still found
  // while the oldest owing one isn't.
  EXPECT_EQ(joins.lobby.host.exchange_count(), kMaxExchanges);
  EXPECT_NE(joins.lobby.host.exchange(second->id), nullptr);
  EXPECT_EQ(joins.lobby.host.exchange(owing[0]), nullptr);
  // Past the lobby no exchange opens.
  Exchanges playing;
  playing.lobby.host.end_match();
  EXPECT_EQ(playing.open(address(127, 0, 0, 1)), std::nullopt);
}

TEST(LobbyHost, AnExchangesPasswordWaitsForItsTurnWithTheSlotsAndLeavingForfeitsIt) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  Exchanges joins(settings);
  // The game has been guessed at enough that passwords are checked in turn.
  for (std::size_t n = 0; n < kGameGuesses; ++n) {
    // A guess counts against the game even if the guesser leaves at once and is never told, so
    // hanging up early doesn't keep the count low.
    const std::size_t id = joins.silent(address(127, 0, 0, 1));
    joins.send(id, make_password("guess"));
    joins.lobby.host.end_exchange(id);
  }
  joins.lobby.now += kCheckIntervalMs;
  const std::size_t eve = joins.silent(address(127, 0, 0, 1));
  const std::size_t gone = joins.silent(address(127, 0, 0, 1));
  const std::size_t anna = joins.silent(address(127, 0, 0, 1), "Anna");
  // Eve's guess takes the turn that the passed interval left free. The two right passwords queue
  // behind it in the order they are sent, which would put Anna second in the queue.
  joins.send(eve, make_password("guess"));
  joins.send(gone, make_password("sesame"));
  joins.send(anna, make_password("sesame"));
  joins.ids(anna);
  // Eve's was checked at once; the one that left takes no turn; Anna's
  // comes one interval later.
  EXPECT_TRUE(joins.lobby.host.exchange(eve)->answer_due);
  joins.lobby.host.end_exchange(gone);
  // Anna's turn comes after one interval and not two, because the exchange before her has gone.
  // One millisecond early she still has no answer.
  joins.lobby.now += kCheckIntervalMs - 1;
  joins.lobby.service();
  EXPECT_TRUE(joins.ids(anna).empty());
  EXPECT_FALSE(joins.lobby.host.exchange_over(anna)) << "a held password keeps its exchange past any wait";
  joins.lobby.now += 1;
  joins.lobby.service();
  EXPECT_EQ(joins.ids(anna), std::vector<std::uint16_t>{M(MessageId::details_asked)});
  joins.lobby.now += kGuessedWrongDelayMs;
  joins.lobby.service();
  // Nothing was taken from Eve's exchange before, so the list begins with the password question.
  // The wrong answer is delivered and the exchange is over in the same service.
  EXPECT_EQ(joins.ids(eve), (std::vector<std::uint16_t>{M(MessageId::password_asked), M(MessageId::wrong_password)}));
  EXPECT_TRUE(joins.lobby.host.exchange_over(eve));
}

// accept_joiner may take a slot from a guest that is still joining, where accept_guest takes free
// slots only. Nobody gives way before kGiveWayAfterMs, which leaves an honest guest time for its
// answers.
TEST(LobbyHost, AJoinerTakesTheSlotOfAGuestThatOwesItsAnswersTooLong) {
  Lobby lobby;
  const std::uint32_t relay = address(127, 0, 0, 1);
  // Six slots: two silent, one with a byte of a frame, three that sent their
  // join at once and owe their details since.
  std::array<std::size_t, kGuestSlots> slots{};
  // Arrivals 100 ms apart give the slots a clear order of age. Without that the longest waiting
  // one couldn't be told from the rest.
  for (std::size_t i = 0; i < kGuestSlots; ++i) {
    slots[i] = lobby.connect(relay);
    lobby.now += 100;
  }
  lobby.host.receive(slots[0], utils::make_bytes({1}), lobby.now);
  for (const std::size_t i : {3, 4, 5}) lobby.send(slots[i], make_join_request("Guest" + std::to_string(i), "extern", version_block(500)));
  lobby.drain();
  EXPECT_EQ(lobby.host.accept_guest(relay, lobby.now), std::nullopt);
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt) << "their answers may still be on their way";
  lobby.now += kGiveWayAfterMs;
  // The silent ones give way, the longest waiting first, then the one that
  // sent a byte, then those that owe their details, longest first; each is
  // closed without a word.
  const auto first = lobby.host.accept_joiner(relay, lobby.now);
  // Slot 0 is older but has sent a byte, so slot 1 goes first. The empty farewell means that the
  // guest losing its place has nothing to be told.
  EXPECT_EQ(first, (Seat{slots[1], {}}));
  EXPECT_EQ(lobby.host.slot(slots[1]).state, SlotState::connected);
  EXPECT_FALSE(lobby.host.slot(slots[1]).heard) << "a fresh slot";
  lobby.send(slots[1], make_join_request("Ann", "extern", version_block(500)));
  EXPECT_EQ(lobby.ids(slots[1]), std::vector<std::uint16_t>{M(MessageId::details_asked)});
  // Slot 2 is the last silent one and goes before slot 0. The new guest in slot 1 has only just
  // come and isn't a candidate.
  EXPECT_EQ(slot_of_seat(lobby.host.accept_joiner(relay, lobby.now)), slots[2]);
  EXPECT_EQ(slot_of_seat(lobby.host.accept_joiner(relay, lobby.now)), slots[0]);
  for (const std::size_t i : {3, 4, 5}) {
    const auto seat = lobby.host.accept_joiner(relay, lobby.now);
    EXPECT_EQ(seat, (Seat{slots[i], {}})) << i;
    lobby.send(slots[i], make_join_request("Joiner" + std::to_string(i), "extern", version_block(500)));
  }
  // Every slot now holds a joiner that came just now.
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt);
  // The joiners' time began when they took their slots and not when the slots were first opened,
  // so one millisecond short of it nobody gives way again.
  lobby.now += kGiveWayAfterMs - 1;
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt);
  // A guest that answered in time is in the lobby and never gives way.
  lobby.send(slots[1], make_join_details("Ann", {}, 1, "", 0));
  EXPECT_EQ(lobby.host.slot(slots[1]).state, SlotState::in_lobby);
  lobby.now += 1;
  // Five calls take the five slots that still owe their details. Ann is in the lobby and keeps
  // hers, and the sixth call finds only fresh joiners.
  for (std::size_t n = 0; n < kGuestSlots - 1; ++n) EXPECT_NE(slot_of_seat(lobby.host.accept_joiner(relay, lobby.now)), slots[1]);
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt);

  // One address off loopback still holds two joining slots at most.
  Lobby other;
  const std::uint32_t one = address(203, 0, 113, 9);
  // Six silent guests from six addresses have all owed long enough to yield, so the third joiner
  // from one address is refused by the limit of two and not for want of a slot.
  for (std::size_t i = 0; i < kGuestSlots; ++i) other.connect(address(198, 51, 100, static_cast<std::uint8_t>(i)));
  other.now += kGiveWayAfterMs;
  for (const char* name : {"Ann", "Bob"}) {
    const auto seat = other.host.accept_joiner(one, other.now);
    ASSERT_TRUE(seat);
    other.send(seat->slot, make_join_request(name, "extern", version_block(500)));
  }
  EXPECT_EQ(other.host.accept_joiner(one, other.now), std::nullopt);
  // And past the lobby nobody is taken.
  for (std::size_t slot = 0; slot < kGuestSlots; ++slot) other.host.connection_ended(slot);
  // Frees all the slots so that Bob joins into slot 0, the number the ready mark below is sent on.
  other.service();
  other.join("Bob");
  ASSERT_TRUE(other.host.add_team(0, test::team_block("Reds")));
  other.host.toggle_ready();
  other.send(0, make_ready(1, 1));
  ASSERT_TRUE(other.host.start_match(1));
  EXPECT_EQ(other.host.accept_joiner(one, other.now), std::nullopt);
}

// The time a guest may owe runs from its arrival and isn't started anew by an answer. The four
// silent ones come 400, 300, 200 and 100 ms before asked_at, the guesser and the typist at
// asked_at itself.
TEST(LobbyHost, AGuestAskedForThePasswordGivesWayOnceItHasOwedItsAnswersTooLong) {
  LobbySettings settings = test::plain_settings();
  settings.password = "sesame";
  Lobby lobby(settings);
  const std::uint32_t relay = address(127, 0, 0, 1);
  const auto asked = [&](std::size_t slot, std::string_view name) {
    lobby.send(slot, make_join_request(name, "extern", version_block(500)));
    EXPECT_EQ(lobby.ids(slot), std::vector<std::uint16_t>{M(MessageId::password_asked)});
    return slot;
  };
  const auto joiner = [&](std::string_view name) {
    const auto seat = lobby.host.accept_joiner(relay, lobby.now);
    if (seat) asked(seat->slot, name);
    return seat;
  };
  // Six asked for the password: four say nothing, one guesses wrong, and one
  // is typing it.
  std::vector<std::size_t> silent;
  for (const char* name : {"Ann", "Bob", "Cid", "Dan"}) {
    silent.push_back(asked(lobby.connect(relay), name));
    lobby.now += 100;
  }
  const std::int64_t asked_at = lobby.now;
  const std::size_t guesser = asked(lobby.connect(relay), "Eve");
  const std::size_t typist = asked(lobby.connect(relay), "Fay");
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt) << "nobody has owed long, nobody guessed";

  // The wrong guess is only waiting to be told: it gives way at once, told
  // now what it would have been told a little later.
  lobby.send(guesser, make_password("guess"));
  // At this point the guess has been found wrong but not answered. The joiner's seat then carries
  // that answer as its farewell, and the caller has to send it before closing the old connection.
  EXPECT_TRUE(lobby.take(guesser).empty());
  const auto told = joiner("Gus");
  ASSERT_TRUE(told);
  EXPECT_EQ(told->slot, guesser);
  session::FramedStream farewell;
  ASSERT_TRUE(farewell.append(told->farewell));
  const auto word = farewell.read_frame(session::kLobbyFrameMaximum);
  ASSERT_TRUE(word);
  EXPECT_EQ(test::id_of_message(*word), M(MessageId::wrong_password));

  // Those silent at the question give way once they have owed their answers
  // for the whole while since they came, the longest owing first, each
  // closed without a word.
  lobby.now = asked_at - 400 + kGiveWayAfterMs - 1;
  // Ann came 400 ms before asked_at, so at this moment she has owed one millisecond less than the
  // limit; the next step puts her exactly on it. Bob's turn is 100 ms after hers, as his arrival
  // was.
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt);
  lobby.now += 1;
  EXPECT_EQ(joiner("Hal"), (Seat{silent[0], {}}));
  lobby.now += 100;
  EXPECT_EQ(joiner("Ida"), (Seat{silent[1], {}}));
  // The typist answers: the host answers at once, and it owes its details
  // for what is left of its while, which it sends at once.
  lobby.send(typist, make_password("sesame"));
  EXPECT_EQ(lobby.ids(typist), std::vector<std::uint16_t>{M(MessageId::details_asked)});
  // Now stands 100 ms short of asked_at plus the limit. Cid has owed 100 ms more than the limit
  // and Dan exactly the limit, so both yield, while the typist is 100 ms short and keeps the slot.
  lobby.now += 200;
  EXPECT_EQ(joiner("Jan"), (Seat{silent[2], {}}));
  EXPECT_EQ(joiner("Kim"), (Seat{silent[3], {}}));
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt) << "the typist has owed 1.9 s";
  lobby.send(typist, make_join_details("Fay", {}, 1, "", 0));
  EXPECT_EQ(lobby.host.slot(typist).state, SlotState::in_lobby);
  // Later the joiners that took the slots owe too long in turn, Gus first.
  lobby.now = asked_at + kGiveWayAfterMs;
  // Gus took the guesser's slot at asked_at and has now owed exactly the limit. Hal, the next to
  // arrive, came much later, so the second call finds nobody.
  EXPECT_EQ(slot_of_seat(lobby.host.accept_joiner(relay, lobby.now)), guesser);
  EXPECT_EQ(lobby.host.accept_joiner(relay, lobby.now), std::nullopt);
}

// Six guests in the lobby leave no slot that could give way. Such a joiner is still read, without
// a slot, so that it hears why it was turned down.
TEST(LobbyHost, AJoinWithoutASlotIsToldTheGameIsFull) {
  Lobby lobby;
  for (const char* name : {"Ann", "Bob", "Cid", "Dan", "Eva", "Fay"}) lobby.join(name);
  ASSERT_TRUE(lobby.host.full());
  EXPECT_EQ(lobby.host.accept_joiner(address(198, 51, 100, 9), lobby.now), std::nullopt);
  const Bytes join = session::make_frame(1, make_join_request("Gus", "extern", version_block(500)));
  // True for a whole join request and nothing less: one byte short, or another whole message,
  // gives false. A caller can therefore go on collecting bytes until this turns true.
  EXPECT_TRUE(holds_join_request(join));
  EXPECT_FALSE(holds_join_request(utils::ByteView(join).first(join.size() - 1))) << "not whole yet";
  EXPECT_FALSE(holds_join_request(session::make_frame(1, make_password("x"))));
  session::FramedStream answer;
  // The answer comes back as framed bytes for the caller to send, as there is no slot to queue
  // them in. The name in the refusal is read from the request and the address is the one passed
  // in.
  ASSERT_TRUE(answer.append(lobby.host.refuse_seatless(address(198, 51, 100, 9), join)));
  const auto frame = answer.read_frame(session::kLobbyFrameMaximum);
  ASSERT_TRUE(frame);
  EXPECT_EQ(test::id_of_message(*frame), M(MessageId::game_full));
  const auto refusals = lobby.host.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].kind, RefusalKind::full);
  EXPECT_EQ(refusals[0].name, "Gus");
  EXPECT_EQ(refusals[0].dotted_address(), "198.51.100.9");
}

// Chat and changes have separate shares of a second. Chat past its share is dropped quietly;
// changes can't be dropped without the lobbies drifting apart, so too many of them cost the guest
// its slot.
TEST(LobbyHost, ChatPastItsShareIsDroppedButAFloodOfChangesLetsTheGuestGo) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  ASSERT_TRUE(lobby.host.add_team(0, test::team_block("Reds")));
  lobby.drain();
  // Chat and ready marks in the same second: the marks are never dropped.
  for (std::uint32_t i = 0; i < kMaxRelayedPerSecond; ++i) lobby.send(bob, make_chat("GLB:Bob:ALL:spam"));
  lobby.send(bob, make_ready(1, static_cast<std::uint32_t>(lobby.player_of(bob))));
  // The chat share is used up to its last line and the mark still arrives, which gives one message
  // more than the share.
  EXPECT_EQ(lobby.take(ann).size(), kMaxRelayedPerSecond + 1);
  EXPECT_TRUE(lobby.host.players()[lobby.player_of(bob)].ready());
  EXPECT_EQ(lobby.ids(bob), std::vector<std::uint16_t>{M(MessageId::ready)}) << "the mark's echo";

  // More changes a second than a player makes: gone, with the reason told.
  for (std::uint32_t i = 0; i < kMaxChangesPerSecond; ++i) {
    // Switching between 0 and 1 makes each message a real change. All fall into the same second as
    // the mark above, so with kMaxChangesPerSecond more the limit is passed by one.
    lobby.send(bob, make_ready(i % 2, static_cast<std::uint32_t>(lobby.player_of(bob))));
  }
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::gone);
  const auto refusals = lobby.host.take_refusals();
  ASSERT_EQ(refusals.size(), 1u);
  EXPECT_EQ(refusals[0].kind, RefusalKind::flooded);
  EXPECT_EQ(refusals[0].name, "Bob");
  // The queue is emptied first so that the service can free the slot. Ann, who only heard the
  // flood, keeps hers.
  lobby.take(bob);
  lobby.service();
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::free);
  EXPECT_EQ(lobby.host.slot(ann).state, SlotState::in_lobby);
}

TEST(LobbyHost, HostileStreamsLoseTheirSlot) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  lobby.drain();
  // An over-long frame is dropped and reading goes on.
  Bytes long_frame = {std::byte{1}, std::byte{0}, std::byte{0xFF}, std::byte{0xFF}};
  // The header gives kind 1 and a length of 0xFFFF, and the frame is filled up to just that length
  // with the header counted in. The chat frame begins right behind it, so it can be found only if
  // the whole frame is skipped and no more.
  long_frame.resize(0xFFFF, std::byte{'x'});
  const Bytes chat = session::make_frame(1, make_chat("GLB:Bob:ALL:after"));
  long_frame.insert(long_frame.end(), chat.begin(), chat.end());
  lobby.host.receive(bob, long_frame, lobby.now);
  EXPECT_EQ(lobby.take(ann).size(), 1u);
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::in_lobby);

  // More unread bytes than the stream holds: the slot is gone.
  const Bytes partial(session::FramedStream::kMaxBuffered, std::byte{1});
  // The 4-byte header goes in first and stays unread, as its frame isn't complete. Adding
  // kMaxBuffered bytes then goes past what the stream holds by those 4.
  lobby.host.receive(ann, Bytes{std::byte{1}, std::byte{0}, std::byte{0xFF}, std::byte{0xFF}}, lobby.now);
  lobby.host.receive(ann, partial, lobby.now);
  EXPECT_EQ(lobby.host.slot(ann).state, SlotState::gone);

  // Joining messages shorter than 2 bytes, undecodable or misplaced.
  const std::size_t tiny = lobby.connect();
  // One byte can't hold the 2-byte message id. The slot is ended and serviced after each of these
  // guests, which makes room for the next.
  lobby.send(tiny, utils::make_bytes({4}));
  EXPECT_EQ(lobby.host.slot(tiny).state, SlotState::gone);
  lobby.host.connection_ended(tiny);
  lobby.service();
  const std::size_t cut = lobby.connect();
  // The id is that of a join request but 100 bytes are too few to decode as one, and the slot is
  // closed.
  lobby.send(cut, make_sized_message(M(MessageId::join_request), 100));
  EXPECT_EQ(lobby.host.slot(cut).state, SlotState::gone);
  lobby.host.connection_ended(cut);
  lobby.service();
  const std::size_t early = lobby.connect();
  lobby.send(early, make_join_details("Cid", {}, 1, "", 0));
  EXPECT_EQ(lobby.host.slot(early).state, SlotState::gone);
  EXPECT_TRUE(lobby.take(early).empty());
  // No refusal is kept for any of these: no name has been read from them that the host could be
  // shown.
  EXPECT_TRUE(lobby.host.take_refusals().empty());
}

// Ann's queue is taken after each line and Bob's isn't, so his alone grows by 13 + 400 bytes of
// text and the framing. He is let go before the queue passes kMaxOutgoing, which keeps one idle
// guest from using memory without end.
TEST(LobbyHost, AGuestThatReadsNothingIsLetGoPastItsQueue) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  lobby.drain();
  const std::string line = "GLB:Host:ALL:" + std::string(400, 'x');
  std::size_t said = 0;
  // The second condition stops the loop after 10,000 lines should Bob not be dropped, so that the
  // case fails instead of running on.
  while (lobby.host.slot(bob).state == SlotState::in_lobby && said < 10'000) {
    lobby.host.say(line);
    lobby.take(ann);
    ++said;
  }
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::gone);
  EXPECT_LE(lobby.host.slot(bob).outgoing.size(), kMaxOutgoing);
  EXPECT_EQ(lobby.host.slot(ann).state, SlotState::in_lobby);
}

// A mark is accepted from the guest it belongs to, once that guest has its whole map, and it lasts
// until the teams change.
TEST(LobbyHost, ReadyMarksFollowTheirOwnersAndWaitForTheMap) {
  LobbySettings settings = test::plain_settings();
  settings.map.data = Bytes(6000, std::byte{1});
  Lobby lobby(settings);
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  lobby.send(bob, make_ready(1, 1));
  EXPECT_FALSE(lobby.host.players()[1].ready()) << "still receiving map pieces";
  // One piece a service once the outgoing bytes have gone.
  lobby.drain();
  // 6000 bytes go as 5120 and 880, so two services finish the map. Each drain empties the queues
  // before the next piece is due.
  for (int i = 0; i < 2; ++i) {
    lobby.service();
    lobby.drain();
  }
  EXPECT_EQ(lobby.host.slot(bob).map_position, -1);
  lobby.send(bob, make_ready(1, 2));  // Ann's record, not Bob's
  EXPECT_FALSE(lobby.host.players()[2].ready());
  // A mark of 7 is stored and relayed as 1, so the value in a record is 0 or 1 whatever a guest
  // sends. The single message at Ann also shows that Bob's try at her mark wasn't relayed.
  lobby.send(bob, make_ready(7, 1));
  EXPECT_EQ(lobby.host.players()[1][LobbyPlayer::kReady], 1);
  const auto relayed = lobby.take(ann);
  ASSERT_EQ(relayed.size(), 1u);
  EXPECT_EQ(read_ready(relayed[0]).value().player, 1u);
  EXPECT_EQ(read_ready(relayed[0]).value().ready, 1u);
  EXPECT_EQ(lobby.take(bob).size(), 1u) << "the sender hears its own mark";

  EXPECT_FALSE(lobby.host.may_toggle_ready()) << "no team yet";
  ASSERT_TRUE(lobby.host.add_team(0, test::team_block("Reds")));
  EXPECT_FALSE(lobby.host.players()[1].ready()) << "a team change clears every mark";
  lobby.drain();
  lobby.host.toggle_ready();
  EXPECT_TRUE(lobby.host.players()[0].ready());
  EXPECT_EQ(read_ready(lobby.take(ann).at(0)).value().ready, 1u);
}

// Player 0 is the host and 13 is no guest in this lobby; both calls do nothing. For a guest the
// message is queued first, and its slot is freed by a later service.
TEST(LobbyHost, SendingAwayActsOnGuestsInTheLobbyOnly) {
  Lobby lobby;
  const std::size_t bob = lobby.join("Bob");
  const std::size_t ann = lobby.join("Ann");
  lobby.drain();
  lobby.host.send_away(0);
  lobby.host.send_away(13);
  EXPECT_TRUE(lobby.take(bob).empty());
  lobby.host.send_away(1);
  EXPECT_EQ(lobby.ids(bob), std::vector<std::uint16_t>{M(MessageId::sent_away)});
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::gone);
  lobby.service();
  // The others hear of the departure in the service after it and not from send_away itself. Ann
  // remains with the host, which makes two players.
  EXPECT_EQ(lobby.ids(ann), std::vector<std::uint16_t>{M(MessageId::player_left)});
  EXPECT_FALSE(lobby.host.players()[1].present());
  EXPECT_EQ(lobby.host.player_count(), 2u);
  EXPECT_EQ(lobby.host.slot(bob).state, SlotState::free);
}

/// A lobby of the host and two guests with a team each, in its first round.
struct PlayedRound {
  Lobby lobby;
  std::size_t bob = 0;
  std::size_t ann = 0;

  // Bob becomes player 1 and Ann player 2 from the order of their joins, and the marks and answers
  // elsewhere rely on those numbers. The teams are placed before the marks because they would
  // clear them. EXPECT is used since GoogleTest's ASSERT macros return from the function, which a
  // constructor doesn't allow.
  PlayedRound() {
    bob = lobby.join("Bob");
    ann = lobby.join("Ann");
    EXPECT_TRUE(lobby.host.add_team(0, test::team_block("Reds")));
    lobby.send(bob, make_add_team(1, 0, test::team_block("Blues")));
    lobby.send(ann, make_add_team(2, 0, test::team_block("Greens")));
    lobby.host.toggle_ready();
    lobby.send(bob, make_ready(1, 1));
    lobby.send(ann, make_ready(1, 2));
    EXPECT_TRUE(lobby.host.start_match(5));
    lobby.drain();
  }

  void end(game::RoundOutcome outcome, std::optional<std::uint8_t> winner = std::nullopt) {
    lobby.host.round_over(outcome, winner, lobby.now);
  }
};

// Removing a player changes the list the others are still answering for, so a leaver's record and
// team stay until the answers are in. A service after that removes both and tells the rest.
TEST(LobbyHost, AfterARoundALeaverStaysUntilEveryoneElseHasAnswered) {
  PlayedRound round;
  Lobby& lobby = round.lobby;
  round.end(game::RoundOutcome::goes_on);
  EXPECT_EQ(lobby.host.phase(), HostPhase::between_rounds);
  EXPECT_TRUE(lobby.host.answers_pending());
  // True means that somebody was still missing and has been asked.
  EXPECT_TRUE(lobby.host.ask_answers());
  EXPECT_EQ(lobby.ids(round.ann), std::vector<std::uint16_t>{M(MessageId::answer_asked)});
  lobby.drain();

  // The connection has ended and a service has run, yet the player is still shown. He appears in
  // left_players meanwhile, and Ann has been told nothing.
  lobby.host.connection_ended(round.bob);
  lobby.service();
  EXPECT_TRUE(lobby.host.players()[1].present()) << "shown until Ann has answered";
  EXPECT_TRUE(lobby.take(round.ann).empty());
  EXPECT_EQ(lobby.host.left_players(false), std::vector<std::size_t>{1});

  // An answer must name the sender's own player. Index 1 is Bob's, so it is ignored; with 2 the
  // answers are complete, since a player who has left isn't waited for.
  lobby.send(round.ann, make_number_message(M(MessageId::answer), 1));  // not her index
  EXPECT_TRUE(lobby.take(round.ann).empty());
  lobby.send(round.ann, make_number_message(M(MessageId::answer), 2));
  EXPECT_EQ(lobby.ids(round.ann), std::vector<std::uint16_t>{M(MessageId::answer_list)});
  EXPECT_FALSE(lobby.host.answers_pending());
  lobby.service();
  EXPECT_FALSE(lobby.host.players()[1].present());
  // Taking Bob out changes the answers too, so a new list follows the message that he left. His
  // Blues go with him, which leaves Reds and Greens.
  EXPECT_EQ(lobby.ids(round.ann), (std::vector<std::uint16_t>{M(MessageId::player_left), M(MessageId::answer_list)}));
  EXPECT_EQ(lobby.host.team_count(), 2u);

  EXPECT_FALSE(lobby.host.ask_answers());
  EXPECT_TRUE(lobby.take(round.ann).empty());
}

// For a host alone no answer will arrive to clear the flag, so it stays set after the round until
// ask_answers finds nobody to ask. With guests their last answer clears it, and asking later sends
// nothing.
TEST(LobbyHost, AskingForAnswersWithEveryoneBackClearsTheFlagQuietly) {
  Lobby alone;
  ASSERT_TRUE(alone.host.add_team(0, test::team_block("Reds")));
  ASSERT_TRUE(alone.host.start_match(1));
  alone.host.round_over(game::RoundOutcome::goes_on, 0, alone.now);
  EXPECT_TRUE(alone.host.answers_pending());
  EXPECT_FALSE(alone.host.ask_answers());
  EXPECT_FALSE(alone.host.answers_pending());

  PlayedRound round;
  Lobby& lobby = round.lobby;
  round.end(game::RoundOutcome::over);
  EXPECT_EQ(lobby.host.phase(), HostPhase::match_over);
  lobby.send(round.bob, make_number_message(M(MessageId::answer), 1));
  lobby.send(round.ann, make_number_message(M(MessageId::answer), 2));
  lobby.drain();
  // The answers cleared it already.
  EXPECT_FALSE(lobby.host.answers_pending());
  EXPECT_FALSE(lobby.host.ask_answers());
  EXPECT_TRUE(lobby.take(round.bob).empty());
  // After the match chat keeps its rules.
  lobby.send(round.bob, make_chat("PRV:Bob:Ann:after"));
  // A line under another name is still dropped once the match is over, so Ann gets the private
  // line alone. That one is between two guests, which is why the host's chat stays empty.
  lobby.send(round.bob, make_chat("GLB:Ann:ALL:forged"));
  EXPECT_EQ(lobby.take(round.ann).size(), 1u);
  EXPECT_TRUE(lobby.host.chat().empty());
}

}  // namespace host_test
}  // namespace
}  // namespace pvr::protocol::lobby
