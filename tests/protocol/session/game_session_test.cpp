/// @file game_session_test.cpp The in-game session over fake links: setup
/// checks, the peer queue's ring, packets and packing, leaving slots and
/// their graces, received data and its notices, sending and pacing, and a
/// round trip between a host and two guests.
#include "protocol/session/game_session.h"

#include <gtest/gtest.h>

#include <memory>

#include "protocol/session/compression.h"
#include "support/fake_link.h"

namespace pvr::protocol::session {
namespace {

using test::FakeLink;
using utils::Bytes;
using utils::make_bytes;
using wagame::RecordedMessage;

// Payload words are stored little-endian by word index, and the length counts just those words:
// two words give a length of 8. The kind is not part of the payload or of its length.
RecordedMessage message_of(std::uint8_t kind, std::initializer_list<std::uint32_t> words) {
  RecordedMessage message;
  message.kind = kind;
  std::size_t i = 0;
  for (const std::uint32_t word : words) wagame::store_word_le(message.payload, i++, word);
  message.length = static_cast<std::uint32_t>(4 * words.size());
  return message;
}

// Writes the low byte first whatever the byte order of the test machine, so 0x04030201 becomes the
// bytes 1, 2, 3, 4.
Bytes words_le(std::initializer_list<std::uint32_t> words) {
  Bytes out;
  for (const std::uint32_t w : words) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::byte>((w >> (8 * i)) & 0xFF));
  }
  return out;
}

/// An inbound entry: the kind as a u32, then the payload.
Bytes entry(std::uint32_t kind, std::initializer_list<std::uint32_t> words, const Bytes& tail = {}) {
  // The zeros at the end round the entry up to whole words, as in the session's inbound queues. A
  // tail of 3 bytes after the kind and two words makes 15 bytes, so one zero follows. A raw
  // entry's true size therefore has to come from its second word, not from the entry's length.
  Bytes out = words_le({kind});
  const Bytes body = words_le(words);
  out.insert(out.end(), body.begin(), body.end());
  out.insert(out.end(), tail.begin(), tail.end());
  while (out.size() % 4 != 0) out.push_back(std::byte{0});
  return out;
}

// Copies each entry before popping it, oldest first, and leaves the queue empty. Tests rely on
// that in two ways: a second drain shows just what came in since the first, and the host takes a
// gone slot out of its mask after the queue was read.
std::vector<Bytes> drain(PeerQueue& queue) {
  std::vector<Bytes> out;
  while (!queue.empty()) {
    const auto front = queue.front();
    out.emplace_back(front.begin(), front.end());
    queue.pop();
  }
  return out;
}

/// A data packet carrying messages, as another machine would send it.
Bytes data_packet(std::uint8_t slot, std::uint32_t sequence, const Bytes& packed) {
  // The header's kind 0 marks data. The slot names the sender and the sequence is counted per
  // sender, so a test that passes a wrong number gets an extra 116 entry in the receiver's queue.
  return make_packet(PacketHeader{0, slot, sequence}, pack_bytes(packed));
}

// Packing consumes the messages it takes, so the list is first put in a queue of its own. The
// result is still unexpanded plain bytes; data_packet does the compressing.
Bytes packed_of(std::initializer_list<RecordedMessage> messages, std::uint32_t logic_version = 121) {
  MessageQueue queue(messages);
  return pack_messages(queue, kPackingLimit, logic_version);
}

/// Machines of one round, each with its own fake links.
struct Round {
  // The host holds a link to each guest, so links[0] belongs to slot 1 and links[1] to slot 2. A
  // guest holds a single link, to the host, and hears the other guests through it. The versions
  // are indexed by slot.
  Round(std::uint64_t machines, std::uint64_t own_slot, std::vector<std::int32_t> versions)
      : links(own_slot == 0 ? machines - 1 : 1) {
    std::vector<Link*> pointers;
    // The session keeps working through these addresses, so the vector must not grow or be
    // replaced after this point.
    for (auto& link : links) pointers.push_back(&link);
    auto setup = check_setup(machines, own_slot, 121, std::move(versions), kPackingLimit, pointers);
    EXPECT_TRUE(setup.has_value());
    session = std::make_unique<GameSession>(std::move(*setup));
    // Without collecting, link errors leave no trace in take_noted_errors, so the rounds start
    // with it turned on.
    session->set_error_collecting(true);
  }
  void steps(int count) {
    for (int i = 0; i < count; ++i) session->step();
  }
  // Declared before the session so that it is destroyed after it: the session still sets the kind
  // of its links when it ends.
  std::vector<FakeLink> links;
  std::unique_ptr<GameSession> session;
};

// Several cases break more than one rule, and the expected error shows which check comes first.
// With 0 machines slot 0 is out of range as well, and with 14 machines the links are missing too,
// yet both report the machine count.
TEST(CheckSetup, RefusesInTheOrderOfItsErrorNumbers) {
  FakeLink a, b;
  // The versions field is how many entries the version list gets, not a version; the entries
  // themselves are all 121. An empty error means that the setup must be accepted.
  struct Case {
    std::uint64_t machines, own_slot;
    std::size_t versions;
    std::vector<Link*> links;
    std::optional<SetupError> error;
  };
  const std::vector<Case> cases = {
      {0, 0, 0, {}, SetupError::machine_count},
      {14, 0, 14, {}, SetupError::machine_count},
      {3, 3, 3, {&a, &b}, SetupError::own_slot},
      {3, 0, 2, {&a, &b}, SetupError::version_count},
      {3, 1, 3, {&a, &b}, SetupError::link_count},
      {3, 0, 3, {&a}, SetupError::link_count},
      {3, 0, 3, {&a, nullptr}, SetupError::missing_link},
      {3, 0, 3, {&a, &b}, std::nullopt},
      {3, 2, 3, {&a}, std::nullopt},
      {1, 0, 1, {}, std::nullopt},
  };
  // The last three accepted cases fix the link rule: a host of 3 needs two links, a guest of the
  // same round exactly one, and a machine alone in its round none.
  for (const Case& c : cases) {
    const auto setup = check_setup(c.machines, c.own_slot, 121, std::vector<std::int32_t>(c.versions, 121),
                                   kPackingLimit, c.links);
    if (c.error) {
      ASSERT_FALSE(setup) << c.machines << " " << c.own_slot;
      EXPECT_EQ(setup.error(), *c.error) << c.machines << " " << c.own_slot;
    } else {
      EXPECT_TRUE(setup) << c.machines << " " << c.own_slot;
    }
  }
}

// An entry takes its bytes rounded up to a multiple of 4, plus 8. So 13 bytes become 16 + 8 = 24,
// and 4085 bytes become 4088 + 8 = 4096.
TEST(PeerQueue, EntriesTakeTheirRoundedRoomOfTheRing) {
  PeerQueue queue(4096);
  EXPECT_EQ(PeerQueue::entry_size(13), 24u);
  ASSERT_TRUE(queue.push(Bytes(13)));
  EXPECT_EQ(queue.write_position(), 24u);
  EXPECT_EQ(queue.fill(), 0);  // 24 * 100 / 4096

  // Entries that take 4096 bytes or more never fit an empty ring of 4096.
  PeerQueue empty(4096);
  EXPECT_FALSE(empty.push(Bytes(4088)));
  EXPECT_FALSE(empty.push(Bytes(4085)));
  EXPECT_TRUE(empty.empty());
  // 4084 + 8 = 4092 bytes stay below the ring's 4096, which makes this the largest entry that
  // fits. The fill is cut to a whole percent, so 99.9 reads as 99 and not as 100.
  EXPECT_TRUE(empty.push(Bytes(4084)));
  EXPECT_EQ(empty.fill(), 99);
}

// An entry must end strictly before the end of the ring, or, once wrapped, strictly before the
// oldest unread entry. Touching either limit counts as no room, so the write position can't catch
// up with the read position.
TEST(PeerQueue, WrapsToTheStartOnlyBeforeTheOldestEntry) {
  PeerQueue queue(100);
  ASSERT_TRUE(queue.push(Bytes(32)));  // 0..40
  ASSERT_TRUE(queue.push(Bytes(32)));  // 40..80
  EXPECT_FALSE(queue.push(Bytes(12)));  // 80 + 20 reaches the end; 20 is not below the oldest at 0
  queue.pop();
  EXPECT_EQ(queue.read_position(), 40u);
  // 80 + 20 still reaches the end of the ring, but the oldest entry now starts at 40, and 20 is
  // below that.
  ASSERT_TRUE(queue.push(Bytes(12)));  // wraps to 0..20
  EXPECT_EQ(queue.entries().back().position, 0u);
  EXPECT_EQ(queue.fill(), 80);  // (20 + 100 - 40) * 100 / 100
  EXPECT_FALSE(queue.push(Bytes(12)));  // 20 + 20 is not below 40
  // 8 bytes take 16, and 20 + 16 = 36 stays below 40, so a smaller entry still goes in right after
  // a larger one was refused.
  ASSERT_TRUE(queue.push(Bytes(8)));   // 20..36
  queue.pop();
  queue.pop();
  queue.pop();
  EXPECT_TRUE(queue.empty());
  // The last entry ended at 36. Emptying the queue puts both positions back to 0, which gives the
  // next entry the full length of the ring.
  EXPECT_EQ(queue.write_position(), 0u);
  EXPECT_EQ(queue.read_position(), 0u);
  // Asking an empty queue for its front is allowed and gives an empty result, so a caller may test
  // that instead of calling empty() first.
  EXPECT_TRUE(queue.front().empty());
}

// The first byte holds the kind in its high half and the slot in its low half: 3 and 12 give 0x3C.
// The value follows in three bytes, low byte first, and its top byte is lost, so 0x01ABCDEF reads
// back as 0xABCDEF.
TEST(Packets, HeaderPacksKindSlotAndAValueOf24Bits) {
  const Bytes packet = make_packet(PacketHeader{3, 12, 0x01ABCDEF}, make_bytes({9}));
  EXPECT_EQ(packet, make_bytes({0x3C, 0xEF, 0xCD, 0xAB, 9}));
  EXPECT_EQ(read_packet_header(packet), (PacketHeader{3, 12, 0xABCDEF}));
  // Three bytes can't hold the 4-byte header, so nothing is returned rather than a header with a
  // guessed part.
  EXPECT_FALSE(read_packet_header(make_bytes({0x3C, 1, 2})));

  const Bytes inbound = entry(109, {2, 3});
  const auto prefix = read_u32_prefix(inbound);
  EXPECT_EQ(prefix.value, 109u);
  EXPECT_EQ(Bytes(prefix.rest.begin(), prefix.rest.end()), words_le({2, 3}));
  // A prefix shorter than 4 bytes is read as if zeros followed: 5 + 1 * 256 = 0x105.
  EXPECT_EQ(read_u32_prefix(make_bytes({5, 1})).value, 0x105u);
}

// A refused kind is taken out of the queue and skipped, while an overlong payload ends the packing
// and stays at the front.
TEST(PackMessages, SkipsRefusedKindsAndStopsAtAnOverlongPayload) {
  RecordedMessage overlong = message_of(9, {7});
  overlong.length = 1033;
  // Kind 109 is never sent by a machine; kind 9 carries a word.
  MessageQueue queue{message_of(9, {0x04030201}), message_of(109, {1, 2}), message_of(2, {}), overlong,
                     message_of(9, {5})};
  const Bytes packed = pack_messages(queue, kPackingLimit, 121);
  // One kind byte and then the payload, with no length between them: 9 with its 4 bytes, then 2
  // with none. The reader has to know the size of a kind to find the next message.
  EXPECT_EQ(packed, make_bytes({9, 1, 2, 3, 4, 2}));
  // The overlong message and the kind 9 behind it are left; the three before them were consumed,
  // the refused 109 included.
  ASSERT_EQ(queue.size(), 2u);
  EXPECT_EQ(queue.front().length, 1033u);
}

TEST(PackMessages, AMessageWithoutRoomIsDroppedWithoutTouchingTheOneBefore) {
  MessageQueue queue{message_of(9, {0x11111111}), message_of(8, {1, 2}), message_of(2, {})};
  // 5 bytes of kind 9, then 4 bytes of room: kind 8 needs 9 and is lost.
  const Bytes packed = pack_messages(queue, 9, 121);
  // Packing goes on after the loss. Kind 2 needs a single byte, fits in the 4 that are left, and
  // follows directly on the first message, with no trace of the dropped one.
  EXPECT_EQ(packed, make_bytes({9, 0x11, 0x11, 0x11, 0x11, 2}));
  EXPECT_TRUE(queue.empty());
}

// The links are set to kind 2 when the session is made and back to kind 1 when it ends. The inner
// block ends the session while both links are still there to be looked at.
TEST(GameSession, SetsItsLinksToSessionFramesForItsLife) {
  FakeLink a, b;
  {
    GameSession session(*check_setup(3, 0, 121, {121, 121, 121}, kPackingLimit, {&a, &b}));
    EXPECT_EQ(a.kind, 2);
    EXPECT_EQ(b.kind, 2);
    EXPECT_EQ(session.slot_state(2), slot_state::in_round);
    // Slot 3 is past the 3 machines of the round. Asking for it is no error; it simply doesn't
    // count as in the round.
    EXPECT_EQ(session.slot_state(3), slot_state::leaving);
  }
  EXPECT_EQ(a.kind, 1);
  EXPECT_EQ(b.kind, 1);
}

// The closed guest's own version sets its grace: at 121 it stays in the leaving state for 24 steps
// and is dropped in the 25th, at 120 it is dropped in the first step.
TEST(GameSession, HostDropsAClosedGuestAfterItsGrace) {
  for (const auto& [version, drop_step] : {std::pair{121, 25}, std::pair{120, 1}}) {
    Round host(3, 0, {121, 121, version});
    host.links[1].open = false;
    for (int step = 1; step <= drop_step; ++step) {
      // Checked before the step, so the link must still be unclosed after drop_step - 1 steps. The
      // close comes in the same step that turns the slot gone.
      EXPECT_EQ(host.links[1].close_codes.empty(), true) << version << " step " << step;
      host.session->step();
      EXPECT_EQ(host.session->slot_state(2), step < drop_step ? slot_state::leaving : slot_state::gone)
          << version << " step " << step;
    }
    EXPECT_EQ(host.links[1].close_codes, std::vector<std::int32_t>{2});
    // The first 109 carries the slot and the reason, which is also the link's close code. The
    // second, with 1, goes with a closed link: where a machine drops a slot without a link of its
    // own to it, just the first appears.
    EXPECT_EQ(drain(host.session->inbound(2)), (std::vector<Bytes>{entry(109, {2, 2}), entry(109, {2, 1})}));
    EXPECT_EQ(host.session->slot_state(1), slot_state::in_round);
  }
}

// The guest's grace for the host is shorter than the host's 25 steps for a guest of the same
// version. Until it runs out the other guest still counts as in the round.
TEST(GameSession, GuestDropsAClosedHostInTheFifthStepAndHearsFromNobody) {
  Round guest(3, 1, {121, 121, 121});
  guest.links[0].open = false;
  guest.steps(4);
  EXPECT_EQ(guest.session->slot_state(0), slot_state::leaving);
  EXPECT_EQ(guest.session->slot_state(2), slot_state::in_round);
  guest.session->step();
  // The host's link was the guest's one way to everybody, so losing it ends the whole round here,
  // this machine's own slot included.
  for (std::uint64_t s = 0; s < 3; ++s) EXPECT_EQ(guest.session->slot_state(s), slot_state::gone) << s;
  EXPECT_EQ(guest.links[0].close_codes, std::vector<std::int32_t>{2});
  EXPECT_EQ(drain(guest.session->inbound(0)), (std::vector<Bytes>{entry(109, {0, 2}), entry(109, {0, 1})}));
  // A gone host is neither read nor sent to.
  guest.links[0].incoming.push_back(data_packet(0, 1, packed_of({message_of(9, {1})})));
  MessageQueue input{message_of(9, {2})};
  // Input is still accepted after the host is gone. It is the sending that no longer happens, so a
  // caller can't tell from this result that the round is over.
  ASSERT_TRUE(guest.session->queue_input(input));
  guest.session->flush();
  guest.session->step();
  EXPECT_TRUE(guest.links[0].sent.empty());
  EXPECT_TRUE(guest.session->inbound(0).empty());
}

// A peer of version 120 is kept for 50 steps after the request, one of 121 goes at once. Either
// way kind 6 survives in the queue while kinds 9 and 2 are removed.
TEST(GameSession, OrderlyLeaveKeepsOnlyTheKeptKindsAndWaitsByVersion) {
  for (const auto& [version, drop_step] : {std::pair{120, 50}, std::pair{121, 0}}) {
    Round host(3, 0, {121, version, 121});
    host.links[0].incoming.push_back(
        data_packet(1, 1, packed_of({message_of(9, {1}), message_of(6, {}), message_of(2, {})})));
    host.session->step();
    ASSERT_EQ(host.session->inbound(1).size(), 3u);

    // A machine can't drop its own slot.
    EXPECT_FALSE(host.session->drop_peer(0, drop_reason::orderly));
    EXPECT_TRUE(host.session->drop_peer(1, drop_reason::orderly));
    const std::int32_t expected_state = drop_step == 0 ? slot_state::gone : slot_state::leaving_on_request;
    EXPECT_EQ(host.session->slot_state(1), expected_state) << version;
    // Runs 49 of the 50 steps for version 120 and none for 121. The link must still be unclosed
    // here, and the extra step below closes it.
    for (int step = 1; step < drop_step; ++step) host.session->step();
    EXPECT_TRUE(host.links[0].close_codes.empty() || drop_step == 0) << version;
    if (drop_step != 0) host.session->step();
    EXPECT_EQ(host.session->slot_state(1), slot_state::gone) << version;
    EXPECT_EQ(host.links[0].close_codes, std::vector<std::int32_t>{3}) << version;
    // The kept entry stays ahead of the notices. Kind 6 was sent without a payload and arrives
    // with the sender's slot, 1, as its word.
    EXPECT_EQ(drain(host.session->inbound(1)),
              (std::vector<Bytes>{entry(6, {1}), entry(109, {1, 3}), entry(109, {1, 1})}))
        << version;
    // A slot that is already gone can't be dropped again, whatever the reason, so no second close
    // or notice follows.
    EXPECT_FALSE(host.session->drop_peer(1, drop_reason::kept_waiting));
  }
}

TEST(GameSession, OrderlyLeaveStillDeliversTheKeptKindsOnly) {
  // Slot 1 needs version 120 here: at 121 the request would drop it at once and its link would no
  // longer be read.
  Round host(3, 0, {121, 120, 121});
  ASSERT_TRUE(host.session->drop_peer(1, drop_reason::orderly));
  // Clears what the request itself may have left, so the last check sees just what arrived during
  // the grace.
  drain(host.session->inbound(1));
  host.links[0].incoming.push_back(data_packet(1, 1, packed_of({message_of(9, {1}), message_of(6, {})})));
  host.session->step();
  EXPECT_EQ(drain(host.session->inbound(1)), std::vector<Bytes>{entry(6, {1})});
}

// A guest has no link to another guest, so there is nothing to close and no grace to wait out. The
// host's link must stay untouched, and a single notice with reason 5 is left.
TEST(GameSession, GuestMarksAnotherGuestGoneAtOnce) {
  Round guest(3, 1, {121, 121, 121});
  EXPECT_TRUE(guest.session->drop_peer(2, drop_reason::backlog));
  EXPECT_EQ(guest.session->slot_state(2), slot_state::gone);
  EXPECT_TRUE(guest.links[0].close_codes.empty());
  EXPECT_EQ(drain(guest.session->inbound(2)), std::vector<Bytes>{entry(109, {2, 5})});
}

// The 116 entry gives the slot and the received number minus the expected one. After 1 and 2 the
// session expects 3, so 5 gives 2. After 6 it expects 7, so the repeated 6 gives -1, stored as
// 0xFFFFFFFF. The repeated packet's messages are delivered all the same.
TEST(GameSession, SequenceGapIsNoticedBeforeThePacketsMessages) {
  Round guest(3, 1, {121, 121, 121});
  auto& in = guest.links[0].incoming;
  in.push_back(data_packet(2, 1, packed_of({message_of(9, {1})})));
  in.push_back(data_packet(2, 2, packed_of({message_of(9, {2})})));
  in.push_back(data_packet(2, 5, packed_of({message_of(9, {5})})));
  in.push_back(data_packet(2, 6, packed_of({message_of(9, {6})})));
  in.push_back(data_packet(2, 6, packed_of({message_of(9, {7})})));
  guest.session->step();
  EXPECT_EQ(drain(guest.session->inbound(2)),
            (std::vector<Bytes>{entry(9, {1}), entry(9, {2}), entry(116, {2, 2}), entry(9, {5}), entry(9, {6}),
                         entry(116, {2, 0xFFFFFFFF}), entry(9, {7})}));
}

TEST(GameSession, UnreadableDataReachesTheEngineRaw) {
  Round guest(3, 1, {121, 121, 121});
  auto& in = guest.links[0].incoming;
  // A stream whose first token is a match doesn't expand.
  const Bytes bad = make_bytes({0x80, 0x40, 0x00});
  in.push_back(make_packet(PacketHeader{0, 0, 1}, bad));
  // Kind 109 is not a message a machine sends: the rest comes raw.
  in.push_back(data_packet(0, 2, make_bytes({9, 1, 0, 0, 0, 109, 7, 8})));
  // A message cut short leaves the rest unread. A packet naming this
  // machine's own slot stands for the host's.
  in.push_back(data_packet(1, 3, make_bytes({9, 4, 0, 0, 0, 8, 1, 2})));
  guest.steps(1);
  // Raw entries carry the slot, the byte count and the bytes. No 116 appears, so the packet that
  // didn't expand still used up number 1, and the one naming slot 1 was counted as the host's
  // third. The cut-short kind 8, with 2 of its 8 bytes, leaves nothing.
  EXPECT_EQ(drain(guest.session->inbound(0)),
            (std::vector<Bytes>{entry(110, {0, 3}, bad), entry(9, {1}), entry(111, {0, 3}, make_bytes({109, 7, 8})),
                         entry(9, {4})}));
}

TEST(GameSession, AQuestionIsAnsweredWithTheAskingSlot) {
  Round guest(3, 1, {121, 121, 121});
  guest.links[0].incoming.push_back(make_packet(PacketHeader{3, 2, 7}, {}));
  guest.session->step();
  ASSERT_EQ(guest.links[0].sent.size(), 1u);
  // The answer's value joins the question's value and the asking slot: 7 * 16 + 2 = 114. The
  // header's slot is the answering machine's own.
  EXPECT_EQ(read_packet_header(guest.links[0].sent[0]), (PacketHeader{2, 1, 114}));
  EXPECT_EQ(guest.links[0].sent[0].size(), 4u);
}

// Versions of 120 let slots 2 and 3 go in the first step after their links close. A gone slot
// keeps its bit in the mask until its queue is empty, so the others aren't told before the host's
// own engine has read the notices.
TEST(GameSession, HostMaskLosesAGoneGuestOnceItsQueueIsReadAndTellsTheOthers) {
  Round host(4, 0, {121, 121, 120, 120});
  host.links[1].open = false;
  host.session->step();
  EXPECT_EQ(host.session->slot_state(2), slot_state::gone);
  EXPECT_EQ(host.session->active_mask(), 0xFFFFFFFFu);
  host.session->step();
  // The queue of slot 2 is still unread, so a further step alone changes nothing and sends
  // nothing.
  EXPECT_TRUE(host.links[0].sent.empty());
  drain(host.session->inbound(2));
  host.links[2].open = false;  // slot 3 closes in the same step as slot 2's bit goes
  host.session->step();
  // Bit 2 is cleared: 0xFFFFFFFF becomes 0xFFFFFFFB, and the packet carries its low 24 bits. Slot
  // 3 is gone by now too, but its unread notices keep bit 3 set.
  EXPECT_EQ(host.session->active_mask(), 0xFFFFFFFBu);
  ASSERT_EQ(host.links[0].sent.size(), 1u);
  EXPECT_EQ(read_packet_header(host.links[0].sent[0]), (PacketHeader{1, 0, 0xFFFFFB}));
  EXPECT_TRUE(host.links[1].sent.empty());
  // With the mask unchanged the packet is not repeated. Draining slot 3 then clears bit 3 and
  // sends the second one.
  host.session->step();
  EXPECT_EQ(host.links[0].sent.size(), 1u);
  drain(host.session->inbound(3));
  host.session->step();
  ASSERT_EQ(host.links[0].sent.size(), 2u);
  EXPECT_EQ(read_packet_header(host.links[0].sent[1]), (PacketHeader{1, 0, 0xFFFFF3}));
}

TEST(GameSession, GuestFollowsTheHostsMask) {
  // Had this mask of 0 been obeyed, it would have cleared the bits of all three slots.
  Round guest(3, 1, {121, 121, 121});
  // From a guest the mask counts for nothing.
  guest.links[0].incoming.push_back(make_packet(PacketHeader{1, 2, 0}, {}));
  guest.session->step();
  // Bit 2 is clear, so slot 2 goes with reason 1. It has no link here, hence the single notice.
  guest.links[0].incoming.push_back(make_packet(PacketHeader{1, 0, 0b011}, {}));
  guest.session->step();
  EXPECT_EQ(guest.session->slot_state(0), slot_state::in_round);
  EXPECT_EQ(guest.session->slot_state(2), slot_state::gone);
  EXPECT_EQ(drain(guest.session->inbound(2)), std::vector<Bytes>{entry(109, {2, 1})});
  // Now the host's own bit is clear, and its link is closed with code 1. The reason is 1 as well,
  // so the two notices look the same though they stand for the reason and the closed link.
  guest.links[0].incoming.push_back(make_packet(PacketHeader{1, 0, 0b010}, {}));
  guest.session->step();
  EXPECT_EQ(guest.session->slot_state(0), slot_state::gone);
  EXPECT_EQ(guest.links[0].close_codes, std::vector<std::int32_t>{1});
  EXPECT_EQ(drain(guest.session->inbound(0)), (std::vector<Bytes>{entry(109, {0, 1}), entry(109, {0, 1})}));
}

TEST(GameSession, CountdownSendsQueuedInputOnTheHundredAndFirstStepThenEveryFiftyFirst) {
  Round guest(2, 1, {121, 121});
  const auto& sent = guest.links[0].sent;
  MessageQueue input{message_of(9, {1})};
  ASSERT_TRUE(guest.session->queue_input(input));
  EXPECT_TRUE(input.empty());
  // A little fill is not rounded away: the 5 packed bytes take 16 of the ring's 4096, far below 1
  // %, and still read as 1. After sending the value is 0 again.
  EXPECT_EQ(guest.session->outbound_fill(), 1);
  guest.steps(100);
  EXPECT_TRUE(sent.empty());
  guest.steps(1);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(read_packet_header(sent[0]), (PacketHeader{0, 1, 1}));
  EXPECT_EQ(guest.session->outbound_fill(), 0);
  // Input is queued before each step, so the 51st message is in the queue when the step that sends
  // it runs. The first 50 must leave the count at 1.
  for (int step = 1; step <= 51; ++step) {
    MessageQueue more{message_of(9, {static_cast<std::uint32_t>(step)})};
    ASSERT_TRUE(guest.session->queue_input(more));
    guest.session->step();
    EXPECT_EQ(sent.size(), step < 51 ? 1u : 2u) << step;
  }
  // The 51 steps' input went out joined in one packet.
  std::array<std::byte, kUnpackedBytes> out{};
  // The 4 header bytes are not compressed and have to be cut off before expanding.
  const auto expanded = unpack_bytes(utils::ByteView(sent[1]).subspan(4), out);
  ASSERT_TRUE(expanded);
  EXPECT_EQ(*expanded, 51u * 5u);

  MessageQueue last{message_of(2, {})};
  ASSERT_TRUE(guest.session->queue_input(last));
  // A flush sends without waiting for the countdown and starts it anew at 100. Three packets
  // numbered from 1 have gone out, so the next is 4.
  guest.session->flush();
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(guest.session->flush_countdown(), 100);
  EXPECT_EQ(guest.session->next_sequence(), 4);
}

// One guest's backlog of 75 % holds back the sending to both guests; the input stays queued until
// the next flush. A backlog above zero reads as at least 1: 40 of 4096 bytes is 0.98 %. The host's
// own slot has no link and reads as 0.
TEST(GameSession, BacklogsPauseSendingAndAFullOutboundQueueRefusesInput) {
  Round host(3, 0, {121, 121, 121});
  host.links[0].pending_bytes = 40;
  host.links[1].pending_bytes = 3072;  // exactly 75 %
  EXPECT_EQ(host.session->send_backlog(0), 0);
  EXPECT_EQ(host.session->send_backlog(1), 1);
  EXPECT_EQ(host.session->send_backlog(2), 75);
  host.links[1].stalled_flag = true;
  EXPECT_TRUE(host.session->peer_stalled(2));
  EXPECT_FALSE(host.session->peer_stalled(0));

  MessageQueue input{message_of(9, {1})};
  ASSERT_TRUE(host.session->queue_input(input));
  host.session->flush();
  EXPECT_TRUE(host.links[0].sent.empty());
  host.links[1].pending_bytes = 3071;  // 74 %
  host.session->flush();
  EXPECT_EQ(host.links[0].sent.size(), 1u);
  EXPECT_EQ(host.links[1].sent.size(), 1u);

  // 203 messages pack into 1015 bytes, which take 1024 bytes of the ring.
  host.links[0].pending_bytes = 4096;
  int queued = 0;
  // Three entries take 3072 bytes. A fourth of 1024 would reach the ring's end at 4096, so
  // queue_input refuses it, and the loop ends with the count of accepted batches.
  for (;; ++queued) {
    MessageQueue big;
    for (int i = 0; i < 203; ++i) big.push_back(message_of(9, {static_cast<std::uint32_t>(i)}));
    if (!host.session->queue_input(big)) break;
  }
  EXPECT_EQ(queued, 3);
  EXPECT_EQ(host.session->outbound_fill(), 75);
  // A gone slot's backlog no longer holds the sending back.
  ASSERT_TRUE(host.session->drop_peer(1, drop_reason::backlog));
  EXPECT_EQ(host.session->send_backlog(1), 0);
  // The queue is at 75 %, so the step sends without waiting for the countdown. Slot 2's link is
  // still at 74 %, just low enough not to hold it back.
  host.session->step();  // above 74 % full: sent at once
  EXPECT_TRUE(host.session->outbound().empty());
}

// Slot 2 has version 120, so its closing shows up in a single step at the end of the test.
TEST(GameSession, LinkErrorsAreNotedOncePerSlotAndPlaceWhileCollecting) {
  Round host(3, 0, {121, 121, 120});
  host.session->set_error_collecting(false);
  host.links[0].receive_error = link_error::connection_lost;
  host.session->step();
  EXPECT_TRUE(host.session->take_noted_errors().empty());

  host.session->set_error_collecting(true);
  host.links[1].send_error = link_error::closed;
  host.links[1].close_result = 10057;
  MessageQueue input{message_of(9, {1})};
  ASSERT_TRUE(host.session->queue_input(input));
  host.session->flush();
  host.session->step();
  host.session->step();
  // Listed in the order they happened: the flush came before the first receiving. Two more steps
  // with the receive error still set add nothing.
  EXPECT_EQ(host.session->take_noted_errors(),
            (std::vector<NotedLinkError>{{2, link_error::closed, link_place::host_sending},
                                         {1, link_error::connection_lost, link_place::host_receiving}}));
  EXPECT_TRUE(host.session->take_noted_errors().empty());
  host.links[1].open = false;
  host.session->step();
  // A new place for slot 2 is noted again, with the number its link returned on closing. Slot 1's
  // receive error stays out, so taking the list doesn't make the session forget what it has
  // already noted.
  EXPECT_EQ(host.session->take_noted_errors(),
            (std::vector<NotedLinkError>{{2, 10057, link_place::closing}}));
}

TEST(GameSession, HostRelaysAGuestsPacketsAndIgnoresOnesNamingAnotherSlot) {
  Round host(3, 0, {121, 121, 121});
  const Bytes own = data_packet(1, 1, packed_of({message_of(9, {1})}));
  const Bytes spoofed = data_packet(2, 1, packed_of({message_of(9, {2})}));
  const Bytes question = make_packet(PacketHeader{3, 1, 1}, {});
  host.links[0].incoming = {spoofed, question, own};
  // One frame of each link per scan: the spoofed packet, then the
  // question, then the guest's own packet.
  host.steps(3);
  // The question's value 1 and the asking slot 1 give 1 * 16 + 1 = 17.
  const Bytes answer = make_packet(PacketHeader{2, 0, 17}, {});
  // The answer goes to both guests, but the relayed packet goes only to the one that didn't send
  // it. It is passed on unchanged, so the second guest sees the first one's slot and sequence
  // number.
  EXPECT_EQ(host.links[1].sent, (std::vector<Bytes>{answer, own}));
  EXPECT_EQ(host.links[0].sent, std::vector<Bytes>{answer});
  EXPECT_EQ(drain(host.session->inbound(1)), std::vector<Bytes>{entry(9, {1})});
  EXPECT_TRUE(host.session->inbound(2).empty());
}

TEST(GameSession, ReceivingPausesWhileALiveSlotsQueueIsHalfFull) {
  Round guest(2, 1, {121, 121});
  // Kind 110 is not a machine's message: each packet comes as a raw 111
  // of 1000 bytes, taking 1020 bytes of the host's queue.
  Bytes packed(1000, std::byte{1});
  packed[0] = std::byte{110};
  for (std::uint32_t i = 1; i <= 12; ++i) guest.links[0].incoming.push_back(data_packet(0, i, packed));
  guest.session->step();
  // Eight entries take 8160 bytes, just under half of the queue, so one more is read. The ninth
  // brings it to 56 % and the other three packets stay in the link.
  EXPECT_EQ(guest.session->inbound(0).size(), 9u);
  EXPECT_EQ(guest.session->inbound(0).fill(), 56);
  EXPECT_EQ(guest.links[0].incoming.size(), 3u);
  guest.session->inbound(0).pop();
  // One popped entry takes the fill back below 50 %, which lets exactly one further packet in.
  guest.session->step();
  EXPECT_EQ(guest.session->inbound(0).size(), 9u);
}

TEST(GameSession, HostHoldsOnlyTheLinkOfAHalfFullQueue) {
  Round host(3, 0, {121, 121, 121});
  // Slot 1's queue is half full of entries the engine hasn't read.
  while (host.session->inbound(1).fill() < 50) ASSERT_TRUE(host.session->inbound(1).push(Bytes(100)));
  EXPECT_TRUE(host.session->receiving_held(1));
  EXPECT_FALSE(host.session->receiving_held(2));
  EXPECT_FALSE(host.session->receiving_held(0));
  const Bytes from_1 = data_packet(1, 1, packed_of({message_of(9, {1})}));
  const Bytes from_2 = data_packet(2, 1, packed_of({message_of(9, {2})}));
  host.links[0].incoming = {from_1};
  host.links[1].incoming = {from_2, from_2};
  host.session->step();
  EXPECT_EQ(host.links[0].incoming.size(), 1u);
  // A held link isn't asked at all, so its data waits there unread while the other guest's link is
  // served. Nothing is lost: the packet arrives once the queue is drained.
  EXPECT_EQ(host.links[0].receive_calls, 0);
  // Both packets are number 1, so the second is announced with a difference of -1 before its
  // message.
  EXPECT_EQ(drain(host.session->inbound(2)),
            (std::vector<Bytes>{entry(9, {2}), entry(116, {2, 0xFFFFFFFF}), entry(9, {2})}));
  drain(host.session->inbound(1));
  host.session->step();
  EXPECT_EQ(drain(host.session->inbound(1)), std::vector<Bytes>{entry(9, {1})});
}

TEST(GameSession, EmptyDataPacketsAreRefusedWithoutEndingTheReceivingAndCountAgainstTheirSender) {
  Round host(3, 0, {121, 121, 121});
  const Bytes empty = make_packet(PacketHeader{0, 1, 1}, {});
  for (int i = 0; i < 20; ++i) host.links[0].incoming.push_back(empty);
  // Each step scans slot 1's link twice: before slot 2's packet and after.
  for (std::uint32_t step = 1; step <= 8; ++step) {
    SCOPED_TRACE(step);
    const Bytes from_2 = data_packet(2, step, packed_of({message_of(9, {step})}));
    host.links[1].incoming.push_back(from_2);
    host.session->step();
    EXPECT_EQ(drain(host.session->inbound(2)), std::vector<Bytes>{entry(9, {step})});
    // In the eighth step too, slot 2's packet is relayed to slot 1, because it comes between the
    // two scans and the drop happens in the later one.
    EXPECT_EQ(host.links[0].sent.back(), from_2);
    EXPECT_EQ(host.session->slot_state(1), step < 8 ? slot_state::in_round : slot_state::gone);
  }
  // None was relayed or delivered; the sixteenth dropped the sender as a
  // peer that can't be kept up with.
  EXPECT_TRUE(host.links[1].sent.empty());
  EXPECT_EQ(host.links[0].incoming.size(), 4u);
  EXPECT_EQ(host.links[0].close_codes, std::vector<std::int32_t>{drop_reason::backlog});
  EXPECT_EQ(drain(host.session->inbound(1)), (std::vector<Bytes>{entry(109, {1, 5}), entry(109, {1, 1})}));
  EXPECT_EQ(host.session->slot_state(2), slot_state::in_round);

  // A guest reads on past packets that give no data, from the host or
  // relayed, and refuses empty ones the same way.
  Round guest(3, 1, {121, 121, 121});
  // In order: a question, an empty data packet, one too short for a header, and one from a slot
  // outside the round. A single step must get past them to the real packet at the end.
  guest.links[0].incoming = {make_packet(PacketHeader{3, 0, 7}, {}), make_packet(PacketHeader{0, 2, 1}, {}),
                             make_bytes({1, 2}), make_packet(PacketHeader{0, 9, 1}, {}),
                             data_packet(2, 1, packed_of({message_of(9, {2})}))};
  guest.session->step();
  // The refused empty packet carried number 1 as well. No 116 entry appears, so it wasn't counted
  // in the sender's sequence.
  EXPECT_EQ(drain(guest.session->inbound(2)), std::vector<Bytes>{entry(9, {2})});
  EXPECT_TRUE(guest.links[0].incoming.empty());
  EXPECT_EQ(guest.links[0].sent.size(), 1u);  // the answer to the question
}

TEST(GameSession, AFloodingSlotIsDroppedWithOnlyTheKeptKindsLeft) {
  // Runs once as the host and once as the guest in slot 1, with slot 2 flooding in both.
  for (const std::uint64_t own : {0, 1}) {
    SCOPED_TRACE(own);
    Round machine(3, own, {121, 121, 121});
    const std::uint64_t flooder = 2;
    auto& queue = machine.session->inbound(flooder);
    ASSERT_TRUE(queue.push(entry(15, {1})));
    while (queue.fill() < 50) ASSERT_TRUE(queue.push(entry(17, {7})));
    ASSERT_TRUE(queue.push(entry(6, {})));
    EXPECT_TRUE(machine.session->drop_flooding(flooder));
    EXPECT_EQ(machine.session->slot_state(flooder), slot_state::gone);
    EXPECT_FALSE(machine.session->receiving_held(flooder));
    const std::vector<Bytes> left = drain(queue);
    // At least three, because the host adds a second notice for the closed link and the guest
    // doesn't. The comparison below covers the part they share.
    ASSERT_GE(left.size(), 3u);
    EXPECT_EQ(std::vector(left.begin(), left.begin() + 3),
              (std::vector<Bytes>{entry(15, {1}), entry(6, {}), entry(109, {2, 5})}));
    // The host closes the flooder's link; a guest, whose one link is the
    // host's, only stops hearing it.
    EXPECT_EQ(machine.links[own == 0 ? 1 : 0].close_codes,
              own == 0 ? std::vector<std::int32_t>{drop_reason::backlog} : std::vector<std::int32_t>{});
    EXPECT_EQ(machine.session->slot_state(own == 0 ? 1 : 0), slot_state::in_round);
    EXPECT_FALSE(machine.session->drop_flooding(own));
  }
}

// Chat lines and refused kinds are counted apart, and each guest has its own counts. The sequence
// numbers run on through the test so that no 116 entries mix into the compared queues.
TEST(GameSession, WhatAPeerMakesEveryMachineRecordHasABudgetOfItsOwnPerSender) {
  const RecordedMessage chat = message_of(15, {1, 1, 16, 0x6968});
  const Bytes refused = make_bytes({200, 1, 2, 3, 4});
  Round host(3, 0, {121, 121, 121});
  std::uint32_t sequence_1 = 1;
  std::uint32_t sequence_2 = 1;
  // A burst of chat lines from the first guest, and of refused kinds from
  // the second, each in a packet of its own: all of it passes.
  for (std::int32_t i = 0; i < kRecordedBurst; ++i) {
    host.links[0].incoming.push_back(data_packet(1, sequence_1++, packed_of({chat})));
    host.links[1].incoming.push_back(data_packet(2, sequence_2++, refused));
  }
  host.session->step();
  EXPECT_EQ(drain(host.session->inbound(1)), std::vector<Bytes>(kRecordedBurst, entry(15, {1, 1, 16, 0x6968})));
  EXPECT_EQ(drain(host.session->inbound(2)), std::vector<Bytes>(kRecordedBurst, entry(111, {2, 5}, refused)));
  // Each budget is its own: the second guest's chat passes (the session
  // gives a line its sender's slot).
  host.links[1].incoming.push_back(data_packet(2, sequence_2++, packed_of({chat})));
  host.session->step();
  EXPECT_EQ(drain(host.session->inbound(2)), std::vector<Bytes>{entry(15, {2, 1, 16, 0x6968})});
  // One line is earned back in the tenth step: the second line of the
  // packet then drops the first guest, and the packet's rest is left.
  host.steps(7);
  // Of the three messages the first uses the line earned back, the second drops the sender, and
  // kind 17 is left undelivered.
  host.links[0].incoming.push_back(data_packet(1, sequence_1++, packed_of({chat, chat, message_of(17, {1})})));
  host.session->step();
  EXPECT_EQ(drain(host.session->inbound(1)),
            (std::vector<Bytes>{entry(15, {1, 1, 16, 0x6968}), entry(109, {1, 5}), entry(109, {1, 1})}));
  EXPECT_EQ(host.session->slot_state(1), slot_state::gone);
  EXPECT_EQ(host.links[0].close_codes, std::vector<std::int32_t>{drop_reason::backlog});
  // The second guest's refused kinds go past theirs the same way.
  host.links[1].incoming.push_back(data_packet(2, sequence_2++, refused));
  host.links[1].incoming.push_back(data_packet(2, sequence_2++, refused));
  host.session->step();
  EXPECT_EQ(drain(host.session->inbound(2)),
            (std::vector<Bytes>{entry(111, {2, 5}, refused), entry(109, {2, 5}), entry(109, {2, 1})}));
  EXPECT_EQ(host.links[1].close_codes, std::vector<std::int32_t>{drop_reason::backlog});

  // A guest leaves the other guests to the host, and holds the host to it.
  Round guest(3, 1, {121, 121, 121});
  for (std::uint32_t i = 1; i <= 2 * kRecordedBurst; ++i) {
    guest.links[0].incoming.push_back(data_packet(2, i, packed_of({chat})));
  }
  guest.session->step();
  EXPECT_EQ(drain(guest.session->inbound(2)).size(), 2u * kRecordedBurst);
  for (std::uint32_t i = 1; i <= kRecordedBurst + 1; ++i) {
    guest.links[0].incoming.push_back(data_packet(0, i, packed_of({chat})));
  }
  guest.session->step();
  // The queue holds the kRecordedBurst lines that passed and the two notices for the dropped host.
  // The line over the budget is not delivered.
  EXPECT_EQ(drain(guest.session->inbound(0)).size(), kRecordedBurst + 2u);
  EXPECT_EQ(guest.session->slot_state(0), slot_state::gone);
  EXPECT_EQ(guest.session->slot_state(2), slot_state::gone);
  EXPECT_EQ(guest.links[0].close_codes, std::vector<std::int32_t>{drop_reason::backlog});
}

// The links are declared before the sessions, so they outlive them. The guests have no link to
// each other, and their input reaches the other one through the host.
TEST(GameSession, HostAndTwoGuestsExchangeTheirInput) {
  // Each guest's link to the host wired to the host's link to it.
  FakeLink host_to_1, host_to_2, guest_1, guest_2;
  FakeLink::connect(host_to_1, guest_1);
  FakeLink::connect(host_to_2, guest_2);
  const std::vector<std::int32_t> versions{121, 121, 121};
  GameSession host(*check_setup(3, 0, 121, versions, kPackingLimit, {&host_to_1, &host_to_2}));
  GameSession one(*check_setup(3, 1, 121, versions, kPackingLimit, {&guest_1}));
  GameSession two(*check_setup(3, 2, 121, versions, kPackingLimit, {&guest_2}));

  RecordedMessage report;
  // The first word is sent as 0 and arrives as the sender's slot, 1. The second word gives the 300
  // bytes that follow, so the length is 8 + 300.
  report.kind = 112;
  wagame::store_word_le(report.payload, 0, 0);
  wagame::store_word_le(report.payload, 1, 300);
  for (std::size_t i = 8; i < 308; ++i) report.payload[i] = static_cast<std::byte>(i);
  report.length = 308;

  MessageQueue from_host{message_of(9, {0xCAFE}), message_of(8, {10, 20})};
  MessageQueue from_one{message_of(9, {1}), report};
  MessageQueue from_two{message_of(2, {})};
  ASSERT_TRUE(host.queue_input(from_host));
  ASSERT_TRUE(one.queue_input(from_one));
  ASSERT_TRUE(two.queue_input(from_two));
  host.flush();
  one.flush();
  two.flush();
  // The host steps first and relays what the guests flushed, so it is on their links when they
  // step.
  for (int i = 0; i < 2; ++i) {
    host.step();
    one.step();
    two.step();
  }
  Bytes report_entry = entry(112, {1, 300});
  // The 300 bytes are a multiple of 4, so this entry needs no padding zeros.
  report_entry.insert(report_entry.end(), report.payload.begin() + 8, report.payload.begin() + 308);
  const std::vector<Bytes> host_input{entry(9, {0xCAFE}), entry(8, {10, 20})};
  const std::vector<Bytes> one_input{entry(9, {1}), report_entry};
  const std::vector<Bytes> two_input{entry(2, {})};
  EXPECT_EQ(drain(host.inbound(1)), one_input);
  EXPECT_EQ(drain(host.inbound(2)), two_input);
  EXPECT_EQ(drain(one.inbound(0)), host_input);
  EXPECT_EQ(drain(one.inbound(2)), two_input);
  EXPECT_EQ(drain(two.inbound(0)), host_input);
  EXPECT_EQ(drain(two.inbound(1)), one_input);
  // A machine's own input doesn't come back to it.
  EXPECT_TRUE(one.inbound(1).empty());
  EXPECT_TRUE(host.take_noted_errors().empty());
}

}  // namespace
}  // namespace pvr::protocol::session
