#include "sim/core/body_animation.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "sim/core/fixed_math.h"
#include "sim/core/match_state.h"

namespace pvr::sim {
namespace {


/// A state whose sprite n has rate r, frames f and the looping flag.
void set_timing(MatchState& state, std::uint32_t n, std::int32_t rate, std::int32_t loops, std::int32_t frames) {
  const auto put = [&](std::size_t at, std::int32_t v) {
    for (int k = 0; k < 4; ++k) {
      state.land.sprite_timing[at + static_cast<std::size_t>(k)] = static_cast<std::uint8_t>(v >> (8 * k));
    }
  };
  put(16 * n, rate);
  put(16 * n + 4, loops);
  put(16 * n + 8, frames);
  state.land.sprite_timing[16 * n + 12] = 1;
}

struct Animation : ::testing::Test {
  Animation() {
    set_timing(state, 10, 10 * kOne, 0, 10);  // one play a second
    set_timing(state, 11, 10 * kOne, 1, 10);
    set_timing(state, 12, 0, 0, 1);
    set_timing(state, 0x1D5, kOne, 0, 3);
    set_timing(state, 0x12D, kOne, 0, 1);
  }
  MatchState state;
  BodyAnimation anim;
};

TEST_F(Animation, QueueStartsAnEmptyRecordAtOnceAndOtherwiseWaits) {
  anim.queue(10, 0x4000, state);
  EXPECT_EQ(anim.current(), (std::uint64_t{0x4000} << 32) | 10);
  EXPECT_EQ(anim.head, 1);
  EXPECT_EQ(anim.tail, 1);
  anim.queue(11, 0, state);
  EXPECT_EQ(anim.picture, 10);
  EXPECT_EQ(anim.head, 2);
}

TEST_F(Animation, AFullRingDropsTheSixteenthSilently) {
  anim.queue(10, 0, state);
  for (int i = 0; i < 16; ++i) {
    anim.queue(11, 0, state);
  }
  EXPECT_EQ((anim.head - anim.tail + 16) % 16, 15);
  EXPECT_TRUE(state.fidelity_notes.empty());
}

TEST_F(Animation, SpritesWithoutTimingAreNoted) {
  for (const std::int32_t id : {0, 1024, 0x10000, 13}) {
    anim.queue(id, 0, state);
  }
  EXPECT_EQ(anim.picture, 0);
  EXPECT_EQ(state.fidelity_notes, std::vector<std::string_view>{"a body animation sprite without timing"});
}

TEST_F(Animation, TwoIdsHaveTheirOwnTiming) {
  anim.queue(0x8001D5, 0, state);
  EXPECT_EQ(anim.frames, 8);
  anim.clear();
  anim.queue(0x80012D, 0, state);
  EXPECT_EQ(anim.rate, 4 * kOne);
}

TEST_F(Animation, AStillPictureGivesWayWithoutAdvancingTheNext) {
  anim.queue(12, 0, state);
  anim.advance(1310, state);
  EXPECT_EQ(anim.picture, 12);
  anim.set_position(0x3000);
  EXPECT_EQ(anim.position, 0x3000);
  anim.queue(10, 0x100, state);
  anim.advance(1310, state);
  EXPECT_EQ(anim.picture, 10);
  EXPECT_EQ(anim.position, 0x100);
}

TEST_F(Animation, APlayThatEndedGivesWayWhenSomethingIsQueued) {
  anim.queue(10, 0, state);
  anim.advance(kOne + 1310, state);  // past one play, nothing queued
  EXPECT_EQ(anim.picture, 10);
  EXPECT_GT(anim.position, kOne);
  anim.set_position(0);  // rate is not 0: no effect
  EXPECT_GT(anim.position, kOne);
  anim.queue(11, 0, state);
  anim.advance(1310, state);
  EXPECT_EQ(anim.picture, 11);
  // The carried time is the whole step's time: 1310 again, less rounding.
  EXPECT_EQ(anim.position, 1310);
}

TEST_F(Animation, ALoopingPictureGivesWayOnlyAtAWholePlay) {
  anim.queue(11, 0, state);
  anim.queue(10, 0, state);
  anim.advance(0x8000, state);
  EXPECT_EQ(anim.picture, 11);
  anim.advance(0x9000, state);
  EXPECT_EQ(anim.picture, 10);
}

TEST_F(Animation, ZeroFramesIsNotedAndStops) {
  set_timing(state, 14, kOne, 0, 0);
  anim.queue(14, 0, state);
  anim.advance(1310, state);
  EXPECT_EQ(state.fidelity_notes, std::vector<std::string_view>{"a division WA.exe faults on (the body animation's step)"});
  EXPECT_EQ(anim.position, 0);
}

TEST_F(Animation, ARingIndexOutOfRangeIsNoted) {
  anim.head = 3;
  anim.tail = 20;
  anim.queue(10, 0, state);
  EXPECT_EQ(state.fidelity_notes, std::vector<std::string_view>{"a body animation ring index out of range"});
}

}  // namespace
}  // namespace pvr::sim
