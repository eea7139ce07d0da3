/// @file frame_test.cpp Frames split and joined across any chunking, the
/// answers to other kinds, kept lobby frames, and the stream link.
#include "protocol/session/frame.h"

#include <gtest/gtest.h>

#include "protocol/session/link.h"

namespace pvr::protocol::session {
namespace {

using utils::Bytes;
using utils::make_bytes;

Bytes join(std::initializer_list<Bytes> parts) {
  Bytes out;
  for (const auto& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

Bytes payload(std::size_t size, int seed) {
  Bytes out(size);
  for (std::size_t i = 0; i < size; ++i) out[i] = static_cast<std::byte>((seed + i * 7) & 0xFF);
  return out;
}

/// Every payload the stream delivers now, in order.
std::vector<Bytes> drain(FramedStream& stream, std::size_t maximum = kLobbyFrameMaximum) {
  std::vector<Bytes> out;
  while (auto frame = stream.read_frame(maximum)) out.push_back(std::move(*frame));
  return out;
}

Bytes joined_answers(FramedStream& stream) {
  Bytes out;
  for (const auto& a : stream.take_answers()) out.insert(out.end(), a.begin(), a.end());
  return out;
}

TEST(MakeFrame, WritesKindZeroAndTheTotalLength) {
  EXPECT_EQ(make_frame(2, make_bytes({9, 8, 7})), make_bytes({2, 0, 7, 0, 9, 8, 7}));
  EXPECT_EQ(make_frame(2, {}), make_bytes({2, 0, 4, 0}));
  EXPECT_EQ(empty_frame(5), make_bytes({5, 0, 4, 0}));
  EXPECT_EQ(make_frame(1, payload(300, 0)).size(), 304u);
  EXPECT_EQ(make_frame(1, payload(300, 0))[3], std::byte{1});
}

TEST(FramedStream, DeliversTheSameFramesForEverySplitOfTheStream) {
  // A lobby frame, a probe, a session frame, an empty lobby frame and one of
  // an unknown kind, as one stream a lobby reads.
  const Bytes stream = join({make_frame(1, payload(5, 1)), empty_frame(3), make_frame(2, payload(3, 2)),
                             make_frame(1, {}), make_frame(9, payload(2, 3)), make_frame(1, payload(40, 4))});
  const std::vector<Bytes> expected = {payload(5, 1), {}, payload(40, 4)};
  const Bytes expected_answers = join({empty_frame(4), empty_frame(5)});
  // Every two cut points, so that each frame is split in every place and
  // pieces of several frames arrive together.
  for (std::size_t a = 0; a <= stream.size(); ++a) {
    for (std::size_t b = a; b <= stream.size(); ++b) {
      FramedStream framed;
      std::vector<Bytes> got;
      Bytes answers;
      for (auto [from, to] : {std::pair{std::size_t{0}, a}, std::pair{a, b}, std::pair{b, stream.size()}}) {
        framed.append(utils::ByteView(stream).subspan(from, to - from));
        for (auto& f : drain(framed)) got.push_back(std::move(f));
        const Bytes more = joined_answers(framed);
        answers.insert(answers.end(), more.begin(), more.end());
      }
      ASSERT_EQ(got, expected) << "cut at " << a << " and " << b;
      ASSERT_EQ(answers, expected_answers) << "cut at " << a << " and " << b;
      ASSERT_EQ(framed.buffered(), 0u);
    }
  }
}

TEST(FramedStream, ByteByByteAFrameComesOnlyWithItsLastByte) {
  const Bytes first = make_frame(2, payload(6, 5));  // held back while incomplete
  const Bytes second = make_frame(1, payload(3, 6));
  const Bytes stream = join({first, second});
  FramedStream framed;
  for (std::size_t i = 0; i < stream.size(); ++i) {
    framed.append(utils::ByteView(stream).subspan(i, 1));
    const auto got = framed.read_frame(kLobbyFrameMaximum);
    if (i + 1 < stream.size()) {
      ASSERT_FALSE(got.has_value()) << i;
      EXPECT_EQ(got.error(), FrameReadError::none_yet);
    } else {
      ASSERT_TRUE(got.has_value());
      EXPECT_EQ(*got, payload(3, 6));
    }
  }
}

TEST(FramedStream, AnswersProbesAndTheOtherKindAndDropsTheRest) {
  struct Case {
    std::uint8_t kind;
    std::int32_t reads;
    Bytes answer;
  };
  const std::vector<Case> cases = {
      {3, 1, empty_frame(4)}, {3, 2, empty_frame(4)}, {2, 1, empty_frame(5)}, {4, 1, {}},
      {5, 1, {}},             {9, 1, {}},             {0, 2, {}},
  };
  for (const auto& c : cases) {
    FramedStream framed;
    framed.set_kind(c.reads);
    framed.append(make_frame(c.kind, payload(2, 0)));
    EXPECT_FALSE(framed.read_frame(kLobbyFrameMaximum).has_value());
    EXPECT_EQ(joined_answers(framed), c.answer) << int{c.kind} << " read as " << c.reads;
    EXPECT_EQ(framed.buffered(), 0u);
    EXPECT_EQ(framed.kept(), 0u);
  }
}

TEST(FramedStream, KeepsTheLast64LobbyFramesWhileReadingSessionFrames) {
  FramedStream framed;
  framed.set_kind(2);
  for (int i = 0; i < 70; ++i) framed.append(make_frame(1, payload(3, i)));
  framed.append(make_frame(2, payload(4, 100)));
  EXPECT_EQ(drain(framed), std::vector<Bytes>{payload(4, 100)});
  EXPECT_EQ(framed.take_answers().size(), 70u);
  EXPECT_EQ(framed.kept(), 64u);

  // A lobby frame still in the buffer comes after the kept ones.
  framed.append(make_frame(1, payload(1, 200)));
  framed.set_kind(1);
  const auto got = drain(framed);
  ASSERT_EQ(got.size(), 65u);
  for (int i = 0; i < 64; ++i) EXPECT_EQ(got[static_cast<std::size_t>(i)], payload(3, i + 6)) << i;
  EXPECT_EQ(got.back(), payload(1, 200));
}

TEST(FramedStream, DropsAFrameLongerThanTheMaximumOnce) {
  FramedStream framed;
  framed.append(make_frame(1, payload(65000 - 4, 1)));
  framed.append(make_frame(1, payload(65001 - 4, 2)));
  framed.append(make_frame(1, payload(1, 3)));
  EXPECT_EQ(framed.read_frame(65000).value().size(), 64996u);
  EXPECT_EQ(framed.read_frame(65000).error(), FrameReadError::too_long);
  EXPECT_EQ(framed.read_frame(65000).value(), payload(1, 3));
  EXPECT_EQ(framed.read_frame(65000).error(), FrameReadError::none_yet);

  // A kept frame is measured the same way when it comes out.
  framed.set_kind(2);
  framed.append(make_frame(1, payload(100, 4)));
  framed.append(make_frame(1, payload(1, 5)));
  EXPECT_FALSE(framed.read_frame(65000).has_value());
  framed.set_kind(1);
  EXPECT_EQ(framed.read_frame(50).error(), FrameReadError::too_long);
  EXPECT_EQ(framed.read_frame(50).value(), payload(1, 5));
}

TEST(FramedStream, RefusesBytesPastItsBoundAndEveryAppendAfter) {
  FramedStream framed;
  const Bytes frame = make_frame(1, payload(1000, 1));
  std::size_t frames = 0;
  while (framed.buffered() + frame.size() <= FramedStream::kMaxBuffered) {
    ASSERT_TRUE(framed.append(frame));
    ++frames;
  }
  const std::size_t room = FramedStream::kMaxBuffered - framed.buffered();
  EXPECT_FALSE(framed.append(Bytes(room + 1)));
  EXPECT_TRUE(framed.overrun());
  EXPECT_EQ(framed.buffered(), frames * frame.size());
  // Reading makes room, but the stream has lost bytes for good.
  EXPECT_EQ(drain(framed).size(), frames);
  EXPECT_FALSE(framed.append(Bytes(1)));
  EXPECT_EQ(framed.buffered(), 0u);
}

TEST(FramedStream, AHeaderTooShortForItselfCostsItsFourBytes) {
  for (int length : {0, 1, 3}) {
    FramedStream framed;
    // The four bytes after the bad header read as a new header.
    framed.append(join({make_bytes({1, 0, static_cast<std::uint8_t>(length), 0}), make_frame(1, payload(2, 7))}));
    EXPECT_EQ(framed.read_frame(kLobbyFrameMaximum).value(), payload(2, 7)) << length;
  }
}

TEST(StreamLink, SendsFramesOfItsKindWithTheStreamsAnswers) {
  StreamLink link{FramedStream()};
  link.set_kind(2);
  link.feed(join({empty_frame(3), make_frame(2, payload(2, 1))}));
  EXPECT_EQ(link.receive(1035).value(), payload(2, 1));
  ASSERT_TRUE(link.send(payload(3, 2)).has_value());
  EXPECT_EQ(link.pending(), 4u + 7u);
  link.set_unsent(100);
  EXPECT_EQ(link.pending(), 111u);
  EXPECT_EQ(link.take_outgoing(), join({empty_frame(4), make_frame(2, payload(3, 2))}));
  EXPECT_EQ(link.pending(), 100u);
  EXPECT_TRUE(link.is_open());
  EXPECT_FALSE(link.stalled(1));
}

TEST(StreamLink, SendsTheLongestPayloadAFrameCarriesAndQueuesNothingOfALongerOne) {
  StreamLink link{FramedStream()};
  link.set_kind(2);
  ASSERT_TRUE(link.send(payload(kMaxFramePayload, 3)).has_value());
  EXPECT_EQ(link.send(payload(kMaxFramePayload + 1, 4)).error(), link_error::message_too_long);
  EXPECT_EQ(link.pending(), 0xFFFFu);
  const Bytes out = link.take_outgoing();
  ASSERT_EQ(out.size(), 0xFFFFu);
  EXPECT_EQ(read_frame_header(out)->length, 0xFFFF);
  EXPECT_EQ(Bytes(out.begin() + 4, out.end()), payload(kMaxFramePayload, 3));
  EXPECT_TRUE(link.is_open());
}

TEST(StreamLink, FailsWithNoRoomOnceAPeerSendsOrLeavesUnreadPastItsBounds) {
  const std::size_t largest = kMaxFramePayload + kFrameHeaderBytes;
  {
    // A peer that sends faster than it is read: the buffer passes four
    // frames of the greatest length. What came before is still delivered.
    StreamLink link{FramedStream()};
    link.feed(make_frame(1, payload(10, 1)));
    for (int i = 0; i < 3; ++i) link.feed(make_frame(1, payload(kMaxFramePayload, i)));
    link.feed(Bytes(largest - 14));
    EXPECT_TRUE(link.is_open());
    link.feed(Bytes(1));
    EXPECT_EQ(link.error(), link_error::no_buffer_room);
    EXPECT_FALSE(link.is_open());
    EXPECT_EQ(link.receive(100).value(), payload(10, 1));
    EXPECT_EQ(link.receive(largest).value(), payload(kMaxFramePayload, 0));
    // The stream has lost bytes: nothing more is taken in.
    link.feed(make_frame(1, payload(2, 9)));
    EXPECT_EQ(link.receive(largest).value(), payload(kMaxFramePayload, 1));
    EXPECT_EQ(link.receive(largest).value(), payload(kMaxFramePayload, 2));
    EXPECT_EQ(link.receive(largest).error(), link_error::no_buffer_room);
  }
  {
    // A peer that never reads the answers to its probes: once its
    // connection holds nearly all a link may leave unsent, the next answer
    // fails the link, and later probes are answered no more.
    StreamLink link{FramedStream()};
    link.set_unsent(StreamLink::kMaxPending - 4);
    link.feed(join({empty_frame(3), empty_frame(3), make_frame(1, payload(1, 0))}));
    EXPECT_EQ(link.receive(100).value(), payload(1, 0));
    EXPECT_EQ(link.error(), link_error::no_buffer_room);
    EXPECT_EQ(link.take_outgoing(), empty_frame(4));
    link.feed(empty_frame(3));
    EXPECT_FALSE(link.receive(100).has_value());
    EXPECT_TRUE(link.take_outgoing().empty());
  }
  {
    // Frames sent to a peer that reads too little: the one that would pass
    // the bound is refused and not queued.
    StreamLink link{FramedStream()};
    link.set_unsent(StreamLink::kMaxPending - 12);
    ASSERT_TRUE(link.send(payload(8, 0)).has_value());
    EXPECT_EQ(link.send({}).error(), link_error::no_buffer_room);
    EXPECT_EQ(link.take_outgoing(), make_frame(1, payload(8, 0)));
    EXPECT_EQ(link.send({}).error(), link_error::no_buffer_room);
  }
  {
    // The owner's unsent count alone, cut to 2,147,483,647.
    StreamLink link{FramedStream()};
    link.set_unsent(StreamLink::kMaxPending);
    EXPECT_TRUE(link.is_open());
    link.set_unsent(std::uint64_t{1} << 40);
    EXPECT_EQ(link.pending(), 0x7FFFFFFFu);
    EXPECT_EQ(link.error(), link_error::no_buffer_room);
  }
}

TEST(StreamLink, DeliversBufferedFramesAfterALossThenReportsIt) {
  StreamLink link{FramedStream()};
  link.feed(join({make_frame(1, payload(2, 1)), make_frame(1, payload(2, 2))}));
  link.fail(link_error::connection_lost);
  link.fail(link_error::closed);  // the first error stays
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(link.send(payload(1, 0)).error(), link_error::connection_lost);
  EXPECT_EQ(link.receive(65000).value(), payload(2, 1));
  EXPECT_EQ(link.receive(65000).value(), payload(2, 2));
  EXPECT_EQ(link.receive(65000).error(), link_error::connection_lost);

  StreamLink quiet{FramedStream()};
  EXPECT_EQ(quiet.receive(65000).error(), link_error::nothing_to_read);
  quiet.feed(make_frame(1, payload(20, 0)));
  EXPECT_EQ(quiet.receive(10).error(), link_error::nothing_to_read) << "a frame dropped for its length";
}

TEST(StreamLink, RefusesEverythingOnceClosed) {
  StreamLink link{FramedStream()};
  link.feed(make_frame(1, payload(2, 1)));
  EXPECT_EQ(link.close(7), 0);
  EXPECT_EQ(link.close_code(), 7);
  EXPECT_FALSE(link.is_open());
  EXPECT_EQ(link.receive(65000).error(), link_error::closed);
  EXPECT_EQ(link.send(payload(1, 0)).error(), link_error::closed);
  link.feed(make_frame(1, payload(2, 2)));
  // The stream handed back holds only what came before the close.
  FramedStream stream = link.take_stream();
  EXPECT_EQ(drain(stream), std::vector<Bytes>{payload(2, 1)});
}

TEST(StreamLink, HandsTheStreamBackWithItsKeptFrames) {
  FramedStream lobby;
  lobby.append(make_frame(1, payload(3, 1)));
  StreamLink link(std::move(lobby));
  link.set_kind(2);
  link.feed(join({make_frame(1, payload(3, 2)), make_frame(2, payload(3, 3))}));
  EXPECT_EQ(link.receive(1035).value(), payload(3, 3));
  link.feed(make_frame(1, payload(3, 4)));
  link.set_kind(1);
  FramedStream back = link.take_stream();
  EXPECT_EQ(link.kind(), 1);
  EXPECT_EQ(back.kind(), 1);
  // Two lobby frames were answered with kind 5 while the round read kind 2;
  // the third was still in the buffer when the stream went back.
  EXPECT_EQ(link.take_outgoing(), join({empty_frame(5), empty_frame(5)}));
  EXPECT_EQ(drain(back), (std::vector<Bytes>{payload(3, 1), payload(3, 2), payload(3, 4)}));
}

}  // namespace
}  // namespace pvr::protocol::session
