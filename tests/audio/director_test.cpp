/// @file director_test.cpp The match audio director: the one-shots of a
/// step, the object sounds by key, quiet and muting, the ambience loops and
/// stop_sounds, read from what it asks of a recording sink.
#include "audio/director.h"

#include <gtest/gtest.h>

#include <map>
#include <set>

#include "audio/volume.h"
#include "recording_sink.h"
#include "support/sound_fixtures.h"

namespace pvr::audio {
namespace {

using classic::ClassicDirector;
using classic::ObjectSoundKey;
namespace ev = pvr::sim::events;

// Stands in for the match: its answers are plain fields that a test sets before the next step. The
// director reads them anew on each call, so a change takes effect without any notice to it.
class FakeView final : public MatchView {
 public:
  std::uint32_t step() const override { return step_number; }
  bool muting() const override { return mute; }
  // An object is alive exactly while it has a position, so erasing its entry makes it vanish in
  // both queries at once.
  bool object_alive(std::uint32_t id) const override { return positions.contains(id); }
  std::optional<classic::Point> object_position(std::uint32_t id) const override {
    const auto it = positions.find(id);
    return it == positions.end() ? std::nullopt : std::optional(it->second);
  }
  Ambience ambience() const override { return world; }

  std::uint32_t step_number = 100;
  bool mute = false;
  std::map<std::uint32_t, classic::Point> positions;
  Ambience world;
};

pvr::sim::EventPlace object_place(std::uint32_t object) {
  pvr::sim::EventPlace place;
  place.kind = pvr::sim::EventPlace::kObject;
  place.object = object;
  return place;
}

ev::SoundPlay one_shot(std::uint16_t number, std::int32_t priority = 5) {
  return {pvr::sim::SoundRef::effect(number), priority, 0x10000, 0x10000, {}};
}

// A looping sound of a key.
ev::ObjectSound object_sound(ObjectSoundKey key, std::uint16_t number = 10, bool resume = false, bool keep = false,
                             pvr::sim::EventPlace place = {}) {
  pvr::sim::ObjectSoundRecord r;
  r.sound = pvr::sim::SoundRef::effect(number);
  // The third flag asks for the sound to be started later if it comes while quiet. The fourth
  // marks an optional sound and is set by the test that needs it.
  r.flags = {1, 0, resume, 0};
  r.word = 5;
  r.volume = 0x10000;
  r.place = place;
  r.object = key.object;
  r.sound_kind = key.channel;
  // When set, a sound already held under the key stays and this one is dropped; otherwise this one
  // replaces it.
  r.spare_byte = keep;
  return {r};
}

ev::CueSound level(ObjectSoundKey key, std::int32_t volume) {
  ev::CueSound cue;
  cue.sound = {20, pvr::sim::SoundRef::kEffect, 1};
  cue.word = 5;
  cue.level = volume;
  cue.channel = {key.object, key.channel, {}};
  return cue;
}

class DirectorTest : public ::testing::Test {
 protected:
  DirectorTest() {
    // Goes past 126, the last effect number, so that a speech sound such as 130 can be played too.
    for (std::uint16_t n = 1; n <= 130; ++n) bank.sounds[n] = pvr::test::make_sound(22050, {1, 2, 3, 4});
    // Object 7 has to exist before a test gives it a sound, since the loops of a vanished object
    // are stopped.
    view.positions[7] = {0, 0};
  }
  // Hears the events in the given order and then plays them in one go. The step number doesn't
  // advance by itself; a test that needs a later step sets it.
  void step(std::initializer_list<pvr::sim::Event> events) {
    for (const auto& event : events) director.hear(event);
    director.play_step(view);
  }
  // Tells whether the key is held, not whether anything is heard: a silent or pending sound counts
  // as well.
  bool sounding(ObjectSoundKey key) const { return director.object_sounds().contains(key); }
  // The sink numbers its voices from 1, so this counts every play so far, stopped ones included,
  // and is also the number of the latest voice.
  std::uint32_t plays() const { return sink.next - 1; }

  pvr::test::TestBank bank;
  test::RecordingSink sink;
  // Declared after the bank and the sink it is given, because members are built in order and
  // destroyed in reverse. The bank is still empty at this point and is filled in the constructor's
  // body.
  ClassicDirector director{bank, sink, nullptr, AudioOptions{}};
  FakeView view;
};

TEST_F(DirectorTest, AStepPlaysAtMostSixteenOneShots) {
  for (int i = 0; i < 20; ++i) director.hear(one_shot(static_cast<std::uint16_t>(i + 1)));
  director.play_step(view);
  EXPECT_EQ(plays(), 16u);
  // The dropped ones are gone for good.
  director.play_step(view);
  EXPECT_EQ(plays(), 16u);
}

TEST_F(DirectorTest, OneShotsHeardWhileMutingOrQuietAreNeverPlayed) {
  view.mute = true;
  step({one_shot(1)});
  view.mute = false;
  step({});
  EXPECT_EQ(plays(), 0u);

  AudioOptions quiet;
  // One-shots are dropped while the step is below this number: at step 100 sound 2 is lost, at 101
  // sound 3 plays.
  quiet.quiet_until = 101;
  director.frame(view, {}, quiet);
  step({one_shot(2)});
  EXPECT_EQ(plays(), 0u);
  view.step_number = 101;
  step({one_shot(3)});
  EXPECT_EQ(plays(), 1u);
}

TEST_F(DirectorTest, MutingCutsTheOneShotsStillPlaying) {
  step({one_shot(1), object_sound({7, 1})});
  ASSERT_EQ(sink.voices.size(), 2u);
  view.mute = true;
  step({});
  // The one-shot goes; the keyed loop stays.
  EXPECT_EQ(sink.voices.size(), 1u);
  EXPECT_TRUE(sounding({7, 1}));
}

TEST_F(DirectorTest, KeyedSoundsReplaceOrKeepTheirKey) {
  step({object_sound({7, 1}, 10)});
  const std::uint32_t first = sink.next - 1;
  // With keep set, sound 11 gives way to the voice already playing, so the count of plays stays at
  // 1.
  step({object_sound({7, 1}, 11, false, true)});
  EXPECT_TRUE(sink.voices.contains(first));
  EXPECT_EQ(plays(), 1u);

  step({object_sound({7, 1}, 12)});
  EXPECT_FALSE(sink.voices.contains(first));
  EXPECT_EQ(sink.voices.size(), 1u);
}

TEST_F(DirectorTest, OptionalAndUnlessKeyedStartsAreDropped) {
  ev::ObjectSound optional = object_sound({7, 1});
  optional.record.flags[3] = 1;
  AudioOptions no_optional;
  no_optional.optional_sounds = 0;
  director.frame(view, {}, no_optional);
  step({optional, ev::LandCut{}});
  EXPECT_FALSE(sounding({7, 1}));
  director.frame(view, {}, AudioOptions{});
  step({optional});
  EXPECT_TRUE(sounding({7, 1}));

  ev::ObjectSound unless = object_sound({7, 2});
  // Names a second key: this sound starts only if nothing is held under {7, 1}.
  unless.record.spare = {7, 1};
  step({unless});
  EXPECT_FALSE(sounding({7, 2}));
  // Order matters here: the stop is heard first and frees {7, 1}, so the start in the same step
  // goes through.
  step({ev::LoopStop{7, 1, {}, 0}, unless});
  EXPECT_TRUE(sounding({7, 2}));
}

TEST_F(DirectorTest, LevelEventsStartChangeAndStop) {
  step({level({7, 2}, 0)});
  EXPECT_FALSE(sounding({7, 2}));
  EXPECT_EQ(plays(), 0u);

  step({level({7, 2}, 0x8000)});
  ASSERT_TRUE(sounding({7, 2}));
  const std::uint32_t voice = sink.next - 1;
  EXPECT_EQ(sink.at(voice).loop, 1);
  const std::int32_t half = sink.at(voice).volume;
  step({level({7, 2}, 0x4000)});
  // The running voice is made quieter in place; a restart would have given it a new number.
  EXPECT_LT(sink.at(voice).volume, half);

  step({level({7, 2}, 0)});
  EXPECT_FALSE(sounding({7, 2}));
  EXPECT_TRUE(sink.voices.empty());
}

TEST_F(DirectorTest, StopAndForgetWhenEnded) {
  step({object_sound({7, 1})});
  const std::uint32_t voice = sink.next - 1;
  // This event lets go of the key only once its voice has ended, whereas the LoopStop further down
  // cuts a playing voice at once.
  step({ev::LoopFrameStop{{7, 1, {}}}});
  EXPECT_TRUE(sounding({7, 1}));  // still playing
  sink.finish(voice);
  step({ev::LoopFrameStop{{7, 1, {}}}});
  EXPECT_FALSE(sounding({7, 1}));

  step({object_sound({7, 3})});
  step({ev::LoopStop{7, 3, {}, 0}});
  EXPECT_FALSE(sounding({7, 3}));
  EXPECT_TRUE(sink.voices.empty());
}

TEST_F(DirectorTest, StopSparesPendingEffectLoopsOnly) {
  AudioOptions quiet;
  quiet.quiet = 1;
  director.frame(view, {}, quiet);
  step({object_sound({7, 1}, 30, true),
        object_sound({7, 2}, 130, true)});
  // Both sounds are waiting for the quiet to end, and the stops have their last field set. Under
  // that field a pending effect is kept, but 130 lies in the speech range and is dropped.
  step({ev::LoopStop{7, 1, {}, 1}, ev::LoopStop{7, 2, {}, 1}});
  EXPECT_TRUE(sounding({7, 1}));   // an effect loop
  EXPECT_FALSE(sounding({7, 2}));  // speech
}

TEST_F(DirectorTest, AResumedSoundStartsOnceQuietEndsWhereItsObjectIsThen) {
  AudioOptions quiet;
  quiet.quiet_until = 101;
  director.frame(view, {}, quiet);
  view.positions[7] = {-300 << 16, 0};
  step({object_sound({7, 1}, 10, true, false, object_place(7)),
        object_sound({7, 2}, 10, false, false, object_place(7))});
  // The sound that may resume is kept as pending, while the other becomes silent and holds its key
  // without ever being played later.
  ASSERT_TRUE(std::holds_alternative<classic::PendingSound>(director.object_sounds().at({7, 1})));
  EXPECT_TRUE(std::holds_alternative<classic::SilentSound>(director.object_sounds().at({7, 2})));
  EXPECT_EQ(plays(), 0u);

  // Object sounds weigh the step before: 101 is still quiet, 102 is not.
  view.step_number = 101;
  step({});
  EXPECT_EQ(plays(), 0u);
  view.positions[7] = {300 << 16, 0};
  view.step_number = 102;
  step({});
  ASSERT_EQ(plays(), 1u);
  EXPECT_TRUE(std::holds_alternative<classic::PlacedSound>(director.object_sounds().at({7, 1})));
  EXPECT_GT(sink.at(1).pan, 0);  // heard on the right, where the object went
}

TEST_F(DirectorTest, AVanishedObjectsLoopsAreStoppedAndTheirTokensReturned) {
  // A hundred objects in turn start a loop and vanish. If stopping didn't hand back what a start
  // takes, a limited supply would run out and a later start would fail.
  for (std::uint32_t object = 1000; object < 1100; ++object) {
    view.positions = {{object, {0, 0}}};
    step({object_sound({object, 1})});
    ASSERT_TRUE(sounding({object, 1})) << object;
    view.positions.clear();
    step({});
    EXPECT_FALSE(sounding({object, 1}));
  }
  EXPECT_TRUE(sink.voices.empty());
  view.positions = {{7, {0, 0}}};
  step({object_sound({7, 1})});
  EXPECT_TRUE(sounding({7, 1}));
  EXPECT_EQ(sink.voices.size(), 1u);
}

TEST_F(DirectorTest, StopSoundsKeepsChannelFiveAndTheOneShots) {
  view.world.morse = true;
  director.update_loops(view);
  step({one_shot(1), object_sound({7, 1}), object_sound({7, 5})});
  // The one-shot, the two keyed sounds and the morse loop, which sits in slot 3.
  ASSERT_EQ(sink.voices.size(), 4u);
  director.stop_sounds();
  EXPECT_FALSE(sounding({7, 1}));
  EXPECT_TRUE(sounding({7, 5}));
  EXPECT_FALSE(director.loop_slot(3).has_value());
  EXPECT_EQ(sink.voices.size(), 2u);  // the one-shot and channel 5
}

TEST_F(DirectorTest, DrowningWormsRaiseTheWaterLoopAndItFadesOut) {
  view.world.drowning_worms = 2;
  std::int32_t last = 0;
  int calls = 0;
  while (director.ambience_levels()[0] != 0x8000 && calls < 1000) {
    director.update_loops(view);
    const std::int32_t water = director.ambience_levels()[0];
    // Each call adds at least 131 until the level is capped at 0x8000, where the last rise may be
    // smaller. 32768 / 131 is just over 250, so 251 calls are enough and the bound of 1000 only
    // ends a failing run.
    EXPECT_GE(water - last, water == 0x8000 ? 1 : 131);
    last = water;
    ++calls;
  }
  ASSERT_EQ(last, 0x8000);
  ASSERT_TRUE(director.loop_slot(0).has_value());
  EXPECT_EQ(sink.voices.size(), 1u);

  view.world.drowning_worms = 0;
  while (director.ambience_levels()[0] != 0 && calls < 2000) {
    // Checked before the update: the slot stays taken while the level is above 0 and is freed by
    // the call that brings it to 0.
    EXPECT_TRUE(director.loop_slot(0).has_value());
    director.update_loops(view);
    ++calls;
  }
  EXPECT_EQ(director.ambience_levels()[0], 0);
  EXPECT_FALSE(director.loop_slot(0).has_value());
  EXPECT_TRUE(sink.voices.empty());
}

TEST_F(DirectorTest, MorseStartsAtFullLevelAndFadesByAtLeast458) {
  view.world.morse = true;
  director.update_loops(view);
  EXPECT_EQ(director.ambience_levels()[2], 0x10000);
  ASSERT_EQ(plays(), 1u);
  EXPECT_EQ(sink.at(1).volume, gain_to_db(0xC000));  // the pool plays a full level at three quarters
  view.world.morse = false;
  std::int32_t last = 0x10000;
  while (last != 0) {
    director.update_loops(view);
    const std::int32_t now = director.ambience_levels()[2];
    // From 65536 at 458 or more a call, the level reaches 0 within 144 calls; only the last fall
    // may be shorter, as it stops at 0.
    EXPECT_GE(last - now, now == 0 ? 1 : 458);
    last = now;
  }
  EXPECT_TRUE(sink.voices.empty());
}

TEST_F(DirectorTest, ACrowdRisesWhileAReplayPlaysSlowly) {
  view.world.replaying = true;
  for (int i = 0; i < 200; ++i) director.update_loops(view);
  const std::int32_t crowd = director.ambience_levels()[1];
  EXPECT_GT(crowd, 0x6000);
  // The crowd settles around a level instead of rising to the full 0x10000: the bound is 29491 +
  // 1638 = 31129.
  EXPECT_LE(crowd, 0x7333 + 0x666);
  EXPECT_EQ(sink.voices.size(), 2u);  // both crowd loops
  view.world.replay_slowdown_over = true;
  director.update_loops(view);
  // Once the slowdown is over the crowd falls by 196 a call, although the replay itself is still
  // on.
  EXPECT_EQ(director.ambience_levels()[1], crowd - 196);
}

TEST_F(DirectorTest, LoopsStartedWhileQuietStaySilentUntilTheirLevelEnds) {
  AudioOptions quiet;
  quiet.quiet = 1;
  director.frame(view, {}, quiet);
  view.world.morse = true;
  director.update_loops(view);
  // The slot is taken without a voice. Lifting the quiet doesn't start it, as the zero plays below
  // show.
  EXPECT_TRUE(std::holds_alternative<classic::SilentSound>(*director.loop_slot(3)));
  director.frame(view, {}, AudioOptions{});
  director.update_loops(view);
  EXPECT_EQ(plays(), 0u);
}

TEST_F(DirectorTest, TheLoadingTickRisesAnOctaveAndIsClamped) {
  // The sounds' own rate is 22050; the tick's pitch scales it.
  for (const auto& [percent, frequency] : std::vector<std::pair<int, std::uint32_t>>{
           {0, 22050}, {-7, 22050}, {50, 33075}, {100, 44100}, {150, 44100}}) {
    // The percentage is clamped to 0 to 100 and raises the pitch in a straight line: 50 gives
    // 22050 * 1.5 = 33075, while 150 counts as 100 and gives 44100.
    director.play_loading_tick(percent, 0x10000);
    EXPECT_EQ(sink.at(sink.next - 1).frequency, frequency) << percent;
  }
}

}  // namespace
}  // namespace pvr::audio
