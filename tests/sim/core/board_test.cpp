/// @file board_test.cpp Board lines: their records, the ring, the per-frame
/// fade and hold, the posting operations with their generator draw and
/// text variants, and the sound events.
#include "sim/core/board.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "sim/core/fixed_math.h"
#include "sim/core/observer_log.h"
#include "sim/core/text_variants.h"

namespace pvr::sim {
namespace {


/// A root Manager with one child that posts.
struct BoardRound {
  // The root gets id 1, which the child's parent argument and manager() rely on. The poster is a
  // child so that its lines travel to the root as messages.
  BoardRound() {
    state.objects.add_root(Manager{});
    poster = state.objects.add_child(1, Team{BodyTag{1, kClassTeam}});
  }
  // Each call builds the context anew in the same place, so an ObjectRef from an earlier call
  // shouldn't be kept past the next one. A null observer is allowed.
  ObjectRef ref(MatchObserver* observer) {
    context.emplace(state, observer);
    return ObjectRef{*context, poster};
  }
  Manager& manager() { return std::get<Manager>(state.objects.at(1).body); }

  // Declared before the context, which refers to it, so that the context is destroyed first.
  MatchState state;
  ObjectId poster = 0;
  std::optional<StepContext> context;
};

// Word 5 holds the line's kind and word 6 its text number. The other words are left for the test
// to fill in.
BoardLineRecord text_record(std::uint32_t text) {
  BoardLineRecord line;
  line.words[5] = BoardLineRecord::kText;
  line.words[6] = text;
  return line;
}

// The ring has 20 slots but holds at most 19 lines: head is the next slot to fill, tail the line
// on show, and head equal to tail means empty. A twentieth line would make a full ring look empty.
TEST(BoardRing, ADropWordDiscardsTheQueuedLinesAndTheFullRingDropsTheNew) {
  MatchState state;
  state.status.board.head = state.status.board.tail = 17;  // the ring wraps below
  for (int k = 0; k < 3; ++k) {
    // These take slots 17, 18 and 19, and head wraps to 0.
    EXPECT_EQ(state.reserve_board_line(23, false), (BoardSlot{17 + k, true}));
  }
  // Puts the board in the middle of a hold, to show that a drop also resets the state.
  state.status.board.state = 2;
  EXPECT_EQ(state.reserve_board_line(-23, true), (BoardSlot{17, true}));  // the old tail
  EXPECT_EQ(state.status.board.head, 18);
  EXPECT_EQ(state.status.board.state, 0);
  EXPECT_EQ(state.status.board.long_hold[17], 1);  // a negative colour

  // Together with the dropping line these 18 make 19. They take slots 18, 19 and then 0 to 15,
  // which leaves head at 16, just behind the tail at 17.
  for (int k = 1; k < 19; ++k) {
    const BoardSlot slot = state.reserve_board_line(23, false);
    ASSERT_TRUE(slot.ok) << k;
    EXPECT_EQ(slot.slot, (17 + k) % 20);
    // A positive colour clears the slot's long-hold word, so a value from an earlier use of the
    // slot doesn't linger.
    EXPECT_EQ(state.status.board.long_hold[static_cast<std::size_t>(slot.slot)], 0);
  }
  EXPECT_FALSE(state.board_empty());
  EXPECT_FALSE(state.reserve_board_line(23, false).ok);  // the 20th
  // The refused line leaves head where it was.
  EXPECT_EQ(state.status.board.head, 16);
  EXPECT_TRUE(state.reserve_board_line(23, true).ok);  // dropping makes room
  state.status.board.head = state.status.board.tail;
  EXPECT_TRUE(state.board_empty());
}

// A posted line travels as message 85 to the root, which puts it in the ring and then tells the
// observer which slot it took.
TEST(BoardRing, TheRootQueuesMessage85AndTellsTheSlotAfterTheDelivery) {
  BoardRound round;
  test::ObserverLog observer;
  round.state.status.board.head = round.state.status.board.tail = 5;
  BoardLineRecord line = text_record(1690);
  line.words[8] = 7;
  round.ref(&observer).post_board_line(19, 0, line);
  // The message is seen before the event because the slot is known only once the root has handled
  // it.
  ASSERT_EQ(observer.order, (std::vector<std::string>{"message 85", "event 1"}));
  EXPECT_EQ(observer.seen[0], (test::Seen{1, 85}));  // not passed on to the children
  EXPECT_EQ(observer.last.sender, round.poster);
  EXPECT_EQ(observer.last.length, 20);
  ASSERT_EQ(observer.last_payload.size(), kRootPayloadWords);
  const auto told = std::get<events::BoardLine>(observer.events[0]);
  EXPECT_EQ(told.slot, 5);
  EXPECT_EQ(told.line.colour(), 19);
  EXPECT_EQ(told.line.text(), 1690u);
  EXPECT_EQ(told.line.value(), 7u);
  EXPECT_EQ(told.line.words[0], 0u);

  // A full ring drops the line: the root still sees the message, nobody the
  // line.
  round.state.status.board.head = 4;
  observer = test::ObserverLog{};
  round.ref(&observer).post_board_line(19, 0, line);
  EXPECT_EQ(observer.order, (std::vector<std::string>{"message 85"}));
  // With the tail at 5, moving head from 4 to 5 would make the ring look empty, so the line is
  // refused and head stays.
  EXPECT_EQ(round.state.status.board.head, 4);
}

TEST(BoardRing, AShortPayloadReadsItsMissingWordsAsZero) {
  BoardRound round;
  test::ObserverLog observer;
  // Seven words only: colour -1 in word 4, the kind in word 5 and text 1700 in word 6. The value
  // belongs in word 8, beyond the end, and must read as 0. The negative colour sets the long hold.
  const std::uint32_t words[] = {0, 0, 0, 0, 0xFFFFFFFF, 1, 1700};
  Message message;
  message.type = 85;
  message.payload = words;
  StepContext context(round.state, &observer);
  // Delivered straight to the root, because posting a line would send a payload of full length.
  context.deliver_message(1, message);
  const auto told = observer.events_of<events::BoardLine>();
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0].line.text(), 1700u);
  EXPECT_EQ(told[0].line.value(), 0u);
  EXPECT_EQ(round.state.status.board.long_hold[0], 1);
}

/// Runs the board until the queue empties; returns the frames spent in each
/// state and the long-hold word seen while holding.
struct Timeline {
  int fading_in = 0;
  int holding = 0;
  int fading_out = 0;
  std::int32_t long_hold = 0;
};

// Steps until the tail moves on, so only the line on show is timed, however many are queued. The
// cap of 1000 frames ends the loop if the board gets stuck; the counts then fail instead of the
// test hanging.
Timeline run_first_line(MatchState& state, Manager& manager) {
  Timeline t;
  const std::int32_t first = state.status.board.tail;
  for (int frame = 0; frame < 1000 && state.status.board.tail == first; ++frame) {
    // Frames are counted by the state before the step, so the frame that turns a hold into a fade
    // still counts as holding.
    const std::int32_t before = state.status.board.state;
    step_board(manager, state);
    if (before == 1) ++t.fading_in;
    if (before == 2) {
      ++t.holding;
      t.long_hold = manager.board_long_hold;
    }
    if (before == 3) ++t.fading_out;
  }
  return t;
}

TEST(BoardStep, FadeInHoldAndFadeOutByTheQueuedCount) {
  struct Case {
    int queued;
    std::int32_t colour;
    int hold_frames;  // frames in state 2, the last one turning to 3
  };
  // The hold ends on the first frame whose count goes past the limit, not on the one that meets
  // it. For 1000 ms, frame 50 reaches 1000 exactly and frame 51 turns. For 875 ms, frame 43 stands
  // at 860 and frame 44 passes with 880. Three queued lines already give the shortest hold, and
  // five give the same.
  const Case cases[] = {
      {1, 23, 51},    // 1000 ms: 50 frames of 20 ms, then the turn
      {2, 23, 44},    // 875 ms
      {3, 23, 38},    // 750 ms
      {5, 23, 38},
      {1, -23, 151},  // a long hold triples 1000 ms
  };
  for (const Case& c : cases) {
    BoardRound round;
    for (int k = 0; k < c.queued; ++k) {
      round.state.reserve_board_line(c.colour, false);
    }
    Manager& manager = round.manager();
    // This step only starts the line and copies its long-hold word to the manager; fading begins
    // with the next. It is kept out of the counts below.
    step_board(manager, round.state);  // idle to fading in
    EXPECT_EQ(round.state.status.board.state, 1);
    EXPECT_EQ(manager.board_long_hold, c.colour < 0 ? 1 : 0);
    const Timeline t = run_first_line(round.state, manager);
    EXPECT_EQ(t.fading_in, 4) << c.queued;  // 4 x 19660 reaches 0x10000
    EXPECT_EQ(t.holding, c.hold_frames) << c.queued;
    EXPECT_EQ(t.fading_out, 4) << c.queued;
    EXPECT_EQ(t.long_hold, c.colour < 0 ? 1 : 0);
    // Just one line has been used up, even when five were queued.
    EXPECT_EQ(round.state.status.board.tail, 1);
    EXPECT_EQ(round.state.status.board.state, 0);
    EXPECT_EQ(manager.board_long_hold, 0);  // idle again
  }
}

TEST(BoardStep, TheFadeReachesFullAndTheHoldCounts) {
  BoardRound round;
  round.state.reserve_board_line(23, false);
  Manager& manager = round.manager();
  // A reference, so each step's changes can be read through it.
  const BoardState& board = round.state.status.board;
  std::vector<std::int32_t> fades;
  for (int k = 0; k < 6; ++k) {
    step_board(manager, round.state);
    fades.push_back(board.fade);
  }
  // The first step only leaves idle, so the fade is still 0. The fourth addition would give 78640
  // and is capped at kOne, and the sixth step leaves the fade alone because it is the first of the
  // hold.
  EXPECT_EQ(fades, (std::vector<std::int32_t>{0, 19660, 39320, 58980, kOne, kOne}));
  EXPECT_EQ(board.hold, 20);
  // An empty ring leaves the board as it is.
  MatchState idle;
  Manager idle_manager;
  // A leftover value, to show that an idle step clears the manager's word even though the board
  // itself doesn't change.
  idle_manager.board_long_hold = 5;
  step_board(idle_manager, idle);
  EXPECT_EQ(idle.status.board, BoardState{});
  EXPECT_EQ(idle_manager.board_long_hold, 0);
}

TEST(BoardPosts, RandomAndCountedLines) {
  BoardRound round;
  test::ObserverLog observer;
  round.state.main_random = 41;
  round.state.frame_block.frame = 3;
  // The draw adds the frame number to the generator before the multiplication: 44 x 1664525 +
  // 1013904223 is 1087143323, whose low byte is 155. Unsigned arithmetic wraps at 32 bits, as the
  // generator needs.
  const std::uint32_t r = (41u + 3u) * 1664525u + 1013904223u;
  round.ref(&observer).post_board_random(23, 1738);
  // Text 0 posts an empty line. Its random byte stays 0 but the generator still moves on, which
  // keeps later draws the same whether or not there was a text.
  round.ref(&observer).post_board_random(23, 0);
  const auto lines = observer.events_of<events::BoardLine>();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].line.kind(), BoardLineRecord::kText);
  EXPECT_EQ(lines[0].line.text(), 1738u);
  EXPECT_EQ(lines[0].line.random_byte(), r & 0xFF);
  EXPECT_EQ(lines[0].line.drop(), 0u);
  EXPECT_EQ(lines[1].line.kind(), BoardLineRecord::kEmpty);
  EXPECT_EQ(lines[1].line.random_byte(), 0u);  // drawn all the same
  // Two draws in all, the second starting from r with the frame number added again.
  EXPECT_EQ(round.state.main_random, (r + 3u) * 1664525u + 1013904223u);

  struct Counted {
    std::int32_t n;
    bool flag;
    std::uint32_t text, value, mark;
  };
  // Zero and one have texts of their own and carry no value; larger counts share text 1717 and
  // pass the number along. The flag makes a mark of 3 for the count of 9, but has no effect on 0
  // and 1.
  for (const Counted& c : {Counted{0, true, 1715, 0, 0}, Counted{1, true, 1716, 0, 0},
                           Counted{2, false, 1717, 2, 0}, Counted{9, true, 1717, 9, 3}}) {
    const BoardLineRecord line = counted_line(c.n, c.flag);
    EXPECT_EQ(line.kind(), BoardLineRecord::kCountedText);
    EXPECT_EQ(line.text(), c.text) << c.n;
    EXPECT_EQ(line.value(), c.value) << c.n;
    EXPECT_EQ(line.counted_flag(), c.mark) << c.n;
  }
}

TEST(BoardPosts, TextLinesTakeTheirDropWordFromTheKeyOrItsVariants) {
  // Key -3 reads text index 2; in language 3 below logic 35 its list has 37
  // values.
  const TextVariantList list = text_variants(3, 30, 0, 2);
  // The count divides the random byte below, so the test can't go on without it.
  ASSERT_EQ(list.count, 37);
  struct Case {
    const char* what;
    std::int32_t key;
    std::string name;
    std::uint8_t plain;
    bool variant;
    std::uint32_t drop;
  };
  // A variant is picked only when three things hold at once: a negative key, a name that starts
  // with '!' and plain texts turned off. A positive key is used as the drop word itself.
  const Case cases[] = {
      {"a key of its own", 4, "!Team", 0, false, 4},
      {"a negative key, a plain name", -3, "Team", 0, false, 0},
      {"a negative key, an empty name", -3, "", 0, false, 0},
      {"a negative key, plain texts", -3, "!Team", 1, false, 0},
      {"a negative key, a '!' name", -3, "!Team", 0, true, 0},
  };
  for (const Case& c : cases) {
    BoardRound round;
    // Setting 0 is the logic version; 30 and language 3 must match the list looked up above.
    round.state.settings.set_i32(0, 30);
    round.state.language = 3;
    round.state.plain_texts = c.plain;
    round.state.main_random = 77;
    // The frame number is still 0 here, so the draw starts from 77 alone. The result is 1142072648
    // with a low byte of 72, and 72 % 37 picks entry 35 of the list.
    const std::uint32_t r = 77u * 1664525u + 1013904223u;
    test::ObserverLog observer;
    round.ref(&observer).post_board_text(c.key, 18, c.name, 1700, 6);
    const auto lines = observer.events_of<events::BoardLine>();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    const BoardLineRecord& line = lines[0].line;
    const std::uint32_t drop = c.variant ? list.values[(r & 0xFF) % list.count] : c.drop;
    EXPECT_EQ(line.drop(), drop) << c.what;
    EXPECT_EQ(line.random_byte(), r & 0xFF) << c.what;
    EXPECT_EQ(line.text(), 1700u);
    EXPECT_EQ(line.value(), 6u);
    EXPECT_EQ(line.colour(), 18);
    // The generator moves once in each case, even where no variant is picked.
    EXPECT_EQ(round.state.main_random, r);  // one draw
  }
}

TEST(BoardPosts, NamesAreCutAtTwentyBytes) {
  const auto copied = copy_name20("A name of twenty-four b");
  EXPECT_EQ(std::string(copied.begin(), copied.begin() + 20), "A name of twenty-fou");
  // The copy has a 21st byte that stays 0, so a name cut at twenty bytes still ends properly.
  EXPECT_EQ(copied[20], 0);
  EXPECT_EQ(copy_name20("Ab")[2], 0);

  BoardRound round;
  test::ObserverLog observer;
  round.ref(&observer).post_board_text(0, 17, "Wormington the Twenty-first", 1692, 0);
  const auto name = observer.events_of<events::BoardLine>().at(0).line.name();
  EXPECT_EQ(std::string(name.begin(), name.end()), "Wormington the Twent");
  // The name's bytes start at payload word 14, with 'W' (0x57) in the lowest byte.
  EXPECT_EQ(observer.last_payload[14], 0x6D726F57u);  // "Worm", little-endian
}

// The lists are built from small codes, some of which depend on the logic version or on the second
// language. A language or text number past the end falls back to the last row instead of reading
// outside the table.
TEST(TextVariants, ListsByLanguageVersionAndSecondLanguage) {
  struct Case {
    std::uint8_t language;
    std::int32_t logic;
    std::uint8_t second;
    std::uint64_t index;
    std::uint8_t count;
  };
  const Case cases[] = {
      {3, 34, 0, 2, 37},  // codes 3, 4, 5 and 7 below logic 35
      {3, 35, 0, 2, 39},  // and from 35 on
      {8, 35, 0, 2, 39},
      {8, 35, 1, 2, 38},   // code 6 skips its value with the second language
      {0, 34, 0, 21, 16},  // code 3 of text 21
      {0, 35, 0, 21, 17},
      {200, 35, 1, 2, 38},  // past language 8: row 8
      {0, 35, 0, 999, 17},  // past text 21: text 21
      {0, 500, 0, 17, 3},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text_variants(c.language, c.logic, c.second, c.index).count, c.count)
        << "language " << int{c.language} << ", logic " << c.logic << ", text " << c.index;
  }
  const TextVariantList zero = text_variants(0, 500, 0, 0);  // codes 1 2 1 1
  EXPECT_EQ(zero.count, 4);
  // Five values are read although the count is 4, to show that the place after the last one is 0.
  EXPECT_EQ((std::vector<std::uint8_t>(zero.values.begin(), zero.values.begin() + 5)),
            (std::vector<std::uint8_t>{0, 1, 0, 0, 0}));
  // Below 35 the byte after a 4 is passed over and a 5 skips to its 7; from
  // 35 on a 4 skips to its 7 and the 3 adds its value.
  const TextVariantList before = text_variants(3, 34, 0, 2);
  const TextVariantList after = text_variants(3, 35, 0, 2);
  EXPECT_EQ((std::vector<std::uint8_t>(before.values.begin(), before.values.begin() + 8)),
            (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 1, 0, 0}));
  EXPECT_EQ((std::vector<std::uint8_t>(after.values.begin(), after.values.begin() + 8)),
            (std::vector<std::uint8_t>{1, 1, 1, 1, 1, 0, 0, 1}));
  // From 35 the 5 passes over the one byte after it; the two 1s left give
  // the last two values.
  EXPECT_EQ(after.values[37], 0);
  EXPECT_EQ(after.values[38], 0);
  EXPECT_EQ(after.values[39], 0);  // past the count
}

// Covers all nine language rows and 22 texts on both sides of logic 35, with and without a second
// language. The lower bound matters most, since posting a line takes a random byte modulo this
// count.
TEST(TextVariants, EveryEntryGivesThreeToFortyFourValues) {
  for (std::uint8_t language = 0; language < 9; ++language) {
    for (std::uint64_t index = 0; index < 22; ++index) {
      for (const std::int32_t logic : {34, 35}) {
        for (const std::uint8_t second : {0, 1}) {
          const std::uint8_t n = text_variants(language, logic, second, index).count;
          EXPECT_GE(n, 3);
          EXPECT_LE(n, 44);
        }
      }
    }
  }
}

TEST(Sounds, EventsOfEffectsSpeechAndTicks) {
  BoardRound round;
  test::ObserverLog observer;
  const ObjectRef ref = round.ref(&observer);
  // The low half of 0x1002C is 0x2C, or 44, the sound's number; the 1 above it makes it speech.
  ref.play_sound(0x1002C, 5, 0x8000, 0x20000);
  ref.speak(3, 9);
  ref.play_countdown_tick(5);
  ref.play_countdown_tick(0);
  ref.play_countdown_tick(1);
  const auto played = observer.events_of<events::SoundPlay>();
  ASSERT_EQ(played.size(), 5u);
  EXPECT_EQ(played[0], (events::SoundPlay{SoundRef{44, SoundRef::kSpeech, 0}, 5, 0x8000, 0x20000, EventPlace{}}));
  EXPECT_EQ(played[1], (events::SoundPlay{SoundRef::speech(3, 9), 8, kOne, kOne, EventPlace{}}));
  EXPECT_EQ(played[1].sound.team(), 3);
  EXPECT_EQ(played[1].sound.line(), 9);
  // Ticks play at three quarters of full volume, 49152 of 65536. Ticks 5 and 0 keep the full rate,
  // while tick 1 is slowed to 62260.
  EXPECT_EQ(played[2], (events::SoundPlay{SoundRef::effect(93), 8, 49152, kOne, EventPlace{}}));
  EXPECT_EQ(played[3].rate, 65536);
  EXPECT_EQ(played[4].rate, 65536 - 3276);  // 65536 / 20 toward zero
}

// One level goes out as two cues in a fixed order: sounds 4 and 5, on the two channels named in
// the call.
TEST(Sounds, EffectLevelsTellTwoCues) {
  BoardRound round;
  test::ObserverLog observer;
  round.ref(&observer).tell_effect_level(0x4000, 1, 2);
  const auto cues = observer.events_of<events::CueSound>();
  ASSERT_EQ(cues.size(), 2u);
  for (std::size_t k = 0; k < 2; ++k) {
    EXPECT_EQ(cues[k].sound, (SoundRef{static_cast<std::uint16_t>(4 + k), SoundRef::kEffect, 1}));
    EXPECT_EQ(cues[k].word, 10);
    EXPECT_EQ(cues[k].level, 0x4000);
    EXPECT_EQ(cues[k].volume, 0);
    EXPECT_EQ(cues[k].place, EventPlace{});
    EXPECT_EQ(cues[k].channel, (ChannelRef{1, static_cast<std::uint8_t>(1 + k), {}}));
  }
}

// The observer only listens. Leaving it out must not change the match state, so the posted line
// still moves head from 0 to 1.
TEST(Sounds, WithoutAnObserverNothingIsToldAndBoardLinesStillQueue) {
  BoardRound round;
  const ObjectRef ref = round.ref(nullptr);
  ref.play_sound(1, 1, 1, 1);
  ref.speak(1, 1);
  ref.play_countdown_tick(3);
  ref.tell_effect_level(1, 1, 2);
  ref.post_board_random(23, 1738);
  EXPECT_EQ(round.state.status.board.head, 1);
}

TEST(Events, CopyAsPlainBytes) {
  const Event original = events::BoardLine{counted_line(4, true), 12};
  // Starts as a different alternative, so the copied bytes have to carry the variant's index as
  // well as its contents.
  Event copy = events::TurnPrelude{2};
  std::memcpy(static_cast<void*>(&copy), static_cast<const void*>(&original), sizeof(Event));
  EXPECT_EQ(copy, original);
  EXPECT_EQ(copy.index(), 1u);
}

}  // namespace
}  // namespace pvr::sim

namespace pvr::sim {
namespace {

TEST(Rivals, TheNearestWormOfAnotherTeamOnTheStandingLayerSpeaks) {
  MatchState state;
  const ObjectId root = state.objects.add_root(Manager{});
  struct Placed {
    std::uint32_t team;
    std::int32_t x;
    std::uint32_t layer;
  };
  // Team 1 asks at x = 0; team 4 on layer 3 and team 1 itself are passed
  // over; of teams 2 and 3 at the same distance the first listed speaks.
  for (const Placed p : {Placed{1, 1, 2}, Placed{4, 2, 3}, Placed{2, -50, 2}, Placed{3, 50, 2}, Placed{5, 90, 2}}) {
    Worm worm;
    worm.team = p.team;
    worm.entity.layer = p.layer;
    worm.entity.x = p.x * kOne;
    worm.entity.y = 0;
    // The search goes through the entity list, so the order of pushing decides between worms at
    // equal distance.
    state.entities.push(state.objects.add_child(root, worm));
  }
  EXPECT_EQ(nearest_rival(state, 1, 0, 0), 2);
  // From x = 80, team 5 is 10 away and team 3 is 30 away.
  EXPECT_EQ(nearest_rival(state, 1, 80 * kOne, 0), 5);
  // From x = 60, team 3 is 10 away and team 5 is 30. Team 6 has no worm here and needs none to
  // ask.
  EXPECT_EQ(rival_or_self(state, 6, 60 * kOne, 0), 3);
  MatchState alone;
  alone.objects.add_root(Manager{});
  // With no worms at all the search gives 0, and rival_or_self turns that into the asking team.
  EXPECT_EQ(nearest_rival(alone, 1, 0, 0), 0);
  EXPECT_EQ(rival_or_self(alone, 1, 0, 0), 1);
}

}  // namespace
}  // namespace pvr::sim

namespace pvr::sim {
namespace {

TEST(Sounds, ARefusalSoundsAtThePlaceBoundToNoObject) {
  MatchState state;
  state.objects.add_root(Manager{});
  test::ObserverLog log;
  StepContext context(state, &log);
  const EventPlace place{.kind = EventPlace::kPoint, .x = 5 * kOne, .y = 7 * kOne};
  ObjectRef(context, 1).refuse_at(place);
  // Checked first because the next line reads element 0.
  ASSERT_EQ(log.events_of<events::ObjectSound>().size(), 1u);
  const ObjectSoundRecord record = log.events_of<events::ObjectSound>()[0].record;
  EXPECT_EQ(record.sound, SoundRef::effect(120));
  EXPECT_EQ(record.word, 8);
  EXPECT_EQ(record.volume, kOne);
  EXPECT_EQ(record.place, place);
  // Object 1 makes the refusal, yet the record names no object; the sound belongs to the place
  // alone.
  EXPECT_EQ(record.object, 0u);
  EXPECT_EQ(record.sound_kind, 0);
}

}  // namespace
}  // namespace pvr::sim
