/// @file message_test.cpp Delivery of messages to objects and along
/// children lists, the observer's view of it, and the root's messages.
#include "sim/core/message.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "sim/core/listeners.h"
#include "sim/core/match_state.h"
#include "sim/core/observer_log.h"

namespace pvr::sim {
namespace {

using test::Seen;
using RecordingObserver = test::ObserverLog;

// Each mask entry is set, so a broadcast of a low type goes on to the children. A test about
// filtering has to clear the mask first.
Listener passing_all() {
  Listener body;
  body.tag = BodyTag{0, 25};
  body.passes.fill(1);
  return body;
}

// Payload, length and reply keep their defaults. Sender 1 is the id the root gets in SmallRound.
Message empty_message(std::uint32_t type) {
  Message message;
  message.type = type;
  message.sender = 1;
  return message;
}

// root 1 -> listener 2 -> {worm 3, worm 4}, root -> team 5
struct SmallRound {
  // The order of the adds fixes the ids at 1 to 5, and the tests write those ids as literals, so
  // another object would have to be added after the team.
  SmallRound() {
    root = state.objects.add_root(Manager{});
    listener = state.objects.add_child(root, passing_all());
    first = state.objects.add_child(listener, Worm{BodyTag{0x11, kClassWorm}});
    second = state.objects.add_child(listener, Worm{BodyTag{0x12, kClassWorm}});
    team = state.objects.add_child(root, Team{BodyTag{1, kClassTeam}});
  }
  MatchState state;
  ObjectId root = 0, listener = 0, first = 0, second = 0, team = 0;
};

TEST(Delivery, TravelsDepthFirstAlongChildrenInOrder) {
  SmallRound round;
  RecordingObserver observer;
  StepContext context(round.state, &observer);
  context.deliver_message(round.root, empty_message(2));
  // The worms, 3 and 4, come before the team, 5: the listener's whole branch is finished before
  // the root's next child gets the message.
  EXPECT_EQ(observer.seen, (std::vector<Seen>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {5, 2}}));
}

TEST(Delivery, DeadAndAbsentObjectsReceiveNothing) {
  SmallRound round;
  RecordingObserver observer;
  StepContext context(round.state, &observer);
  // Only the flag is set and the node stays in the tree, so delivery has to turn it away by the
  // flag. Id 99 has no node at all, and posting to it must not throw.
  round.state.objects.at(round.first).dead = 1;
  context.deliver_message(round.first, empty_message(2));
  context.deliver_message(99, empty_message(2));
  EXPECT_TRUE(observer.seen.empty());
  // Along a list the dead child is skipped, and so is a removed one.
  round.state.objects.at(round.root).children.remove(round.team);
  context.deliver_message(round.root, empty_message(2));
  // Worm 3 is dead but still listed, and team 5 is alive but no longer listed; either is enough to
  // be passed over.
  EXPECT_EQ(observer.seen, (std::vector<Seen>{{1, 2}, {2, 2}, {4, 2}}));
}

TEST(Delivery, ListenersPassMaskedTypesAndEverythingAbove97) {
  SmallRound round;
  auto& mask = std::get<Listener>(round.state.objects.at(round.listener).body).passes;
  mask.fill(0);
  mask[28] = 1;
  RecordingObserver observer;
  StepContext context(round.state, &observer);
  for (const std::uint32_t type : {5u, 28u, 98u, 130u}) {
    context.deliver_message(round.listener, empty_message(type));
  }
  // The listener itself gets all four types, since the mask only decides what goes on to its
  // children. Type 5 stops there, 28 has its entry set, and 98 and 130 pass although the mask was
  // cleared.
  EXPECT_EQ(observer.seen, (std::vector<Seen>{{2, 5},
                                              {2, 28}, {3, 28}, {4, 28},
                                              {2, 98}, {3, 98}, {4, 98},
                                              {2, 130}, {3, 130}, {4, 130}}));
}

TEST(Delivery, ChildrenMadeDuringABroadcastAreReachedAfterTheirOlderSiblings) {
  SmallRound round;
  RecordingObserver observer;
  StepContext context(round.state, &observer);
  ObjectId made = 0;
  // The hook runs inside the delivery to worm 3, so the new worm is appended to the listener's
  // list while that list is being walked.
  observer.hook = [&](ObjectId receiver, const Message&) {
    if (receiver == round.first) {
      made = round.state.objects.add_child(round.listener, Worm{BodyTag{0x13, kClassWorm}});
    }
  };
  context.deliver_message(round.root, empty_message(2));
  ASSERT_EQ(made, 6u);
  // 6 stands between 4 and 5: the walk picks up the new end of the listener's list before it
  // returns to the root's.
  EXPECT_EQ(observer.seen, (std::vector<Seen>{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {6, 2}, {5, 2}}));
}

TEST(Delivery, ABroadcastWhoseNodeIsGoneThrows) {
  SmallRound round;
  RecordingObserver observer;
  StepContext context(round.state, &observer);
  // Erasing the listener in the middle of its own broadcast takes away the list being walked, so
  // the step after worm 3 has to end in a failed lookup.
  observer.hook = [&](ObjectId receiver, const Message&) {
    if (receiver == round.first) {
      round.state.objects.at(round.listener).dead = 1;
      round.state.objects.erase_dead();
    }
  };
  try {
    context.deliver_message(round.listener, empty_message(2));
    FAIL() << "no exception";
  } catch (const std::out_of_range& e) {
    EXPECT_EQ(std::string(e.what()), "pvr::sim::ObjectTree: no such object");
  }
}

TEST(Delivery, DispatchSkipsTheObserverAndTheDeadTest) {
  SmallRound round;
  RecordingObserver observer;
  StepContext context(round.state, &observer);
  round.state.objects.at(round.listener).dead = 1;
  // The body is called directly, so the dead listener still handles the message and the observer
  // has no entry for 2. Its children are reached by ordinary delivery and are seen.
  dispatch_message(round.state.objects.at(round.listener).body, empty_message(2), ObjectRef{context, round.listener});
  EXPECT_EQ(observer.seen, (std::vector<Seen>{{3, 2}, {4, 2}}));
}

TEST(Message, PayloadReadersReadMissingWordsAsZero) {
  const std::uint32_t words[] = {0x11, 0x22222222};
  Message message;
  message.payload = words;
  message.length = 5;  // five bytes carried in two words
  EXPECT_EQ(message.first_word(), 0x11u);
  EXPECT_EQ(message.two_words(), (std::array<std::uint32_t, 2>{0x11, 0x22222222}));
  EXPECT_EQ(message.four_words(), (std::array<std::uint32_t, 4>{0x11, 0x22222222, 0, 0}));
  EXPECT_EQ(message.length, 5);
  const Message empty;
  EXPECT_EQ(empty.first_word(), 0u);
  EXPECT_EQ(empty.four_words(), (std::array<std::uint32_t, 4>{}));
}

TEST(RootMessages, Message117FromVersion77) {
  // Setting 0 holds the logic version; 76 and 77 are the two sides of the gate.
  for (const std::int32_t logic : {76, 77}) {
    SmallRound round;
    round.state.settings.set_i32(0, logic);
    RecordingObserver observer;
    post_message_117(round.state, &observer);
    if (logic < 77) {
      EXPECT_TRUE(observer.seen.empty());
      continue;
    }
    ASSERT_FALSE(observer.seen.empty());
    EXPECT_EQ(observer.seen.front(), (Seen{round.root, 117}));
    // The last delivery is the one to the team, so this also shows that the root stays the sender
    // on the way down.
    EXPECT_EQ(observer.last.sender, round.root);
    EXPECT_TRUE(observer.last_payload.empty());
    EXPECT_EQ(observer.seen.size(), 5u);  // the root passes it down
  }
  MatchState no_objects;
  // Version 500 is past the gate, so here it is the missing root that has to be tolerated, with no
  // observer either.
  no_objects.settings.set_i32(0, 500);
  post_message_117(no_objects, nullptr);
}

TEST(RootMessages, Message53TellsTheTeamReactionFirst) {
  SmallRound round;
  RecordingObserver observer;
  std::vector<std::string> order;
  observer.hook = [&](ObjectId receiver, const Message& message) {
    if (receiver == round.root) {
      // One logged event by the time the root is reached means that the team reaction was told
      // before the message.
      order.push_back(observer.events.size() == 1 ? "event, then message" : "message first");
      EXPECT_EQ(message.payload.size(), kRootPayloadWords);
      EXPECT_EQ(message.reply.size(), kRootPayloadWords);
      // Reply and payload view the same words, so a reply written by a receiver replaces the
      // payload.
      EXPECT_EQ(message.reply.data(), message.payload.data());
    }
  };
  StepContext context(round.state, &observer);
  ObjectRef{context, round.first}.post_message_53(3, 16);
  ASSERT_EQ(order, (std::vector<std::string>{"event, then message"}));
  ASSERT_EQ(observer.events.size(), 1u);
  ASSERT_TRUE(std::holds_alternative<events::TeamReaction>(observer.events[0]));
  EXPECT_EQ(std::get<events::TeamReaction>(observer.events[0]).team, 3);
  EXPECT_EQ(observer.seen.front(), (Seen{round.root, 53}));
  const std::vector<std::uint32_t> expected = [] {
    std::vector<std::uint32_t> words(kRootPayloadWords, 0);
    words[0] = 3;
    return words;
  }();
  EXPECT_EQ(observer.last_payload, expected);
  EXPECT_EQ(observer.last.sender, round.first);
  // The length is the caller's 16, independent of the kRootPayloadWords words carried; the team
  // goes into both the first word and spare.
  EXPECT_EQ(observer.last.length, 16);
  EXPECT_EQ(observer.last.spare, 3);
}

TEST(RootMessages, DeliverWithoutAnObserverAsWithOne) {
  // The observer only watches: the same posts leave a round as they leave
  // a watched one, and a missing observer is never called.
  SmallRound watched;
  SmallRound unwatched;
  RecordingObserver observer;
  const auto post = [](SmallRound& round, MatchObserver* seen_by) {
    // Version 100 lets message 117 through, which makes it the third broadcast of each round.
    round.state.settings.set_i32(0, 100);
    StepContext context(round.state, seen_by);
    ObjectRef{context, round.first}.post_message_53(2, 4);
    context.deliver_message(round.root, empty_message(2));
    post_message_117(round.state, seen_by);
  };
  post(watched, &observer);
  EXPECT_NO_THROW(post(unwatched, nullptr));
  ASSERT_EQ(observer.seen.size(), 15u);  // three deliveries to each of the five objects
  ASSERT_EQ(unwatched.state.objects.size(), watched.state.objects.size());
  for (const ObjectId id : {unwatched.root, unwatched.listener, unwatched.first, unwatched.second, unwatched.team}) {
    const auto* alone = unwatched.state.objects.find(id);
    const auto* seen = watched.state.objects.find(id);
    ASSERT_NE(alone, nullptr);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(alone->dead, seen->dead) << id;
    EXPECT_EQ(alone->children, seen->children) << id;
    EXPECT_EQ(alone->body.index(), seen->body.index()) << id;
  }
  // Equal generators show that watching a round neither adds nor drops a random draw.
  EXPECT_EQ(unwatched.state.main_random, watched.state.main_random);
  EXPECT_EQ(unwatched.state.second_random, watched.state.second_random);
}

}  // namespace
}  // namespace pvr::sim
