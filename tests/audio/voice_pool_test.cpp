/// @file voice_pool_test.cpp The voice pool's channels, priorities, tokens,
/// master gain and speed ratio, read from what it asks of its sink.
#include "audio/voice_pool.h"

#include <gtest/gtest.h>

#include "audio/volume.h"
#include "recording_sink.h"
#include "support/sound_fixtures.h"

namespace pvr::audio {
namespace {

constexpr std::uint32_t kOwnRate = 22050;

class VoicePoolTest : public ::testing::Test {
 protected:
  VoicePoolTest() {
    for (std::uint16_t n = 1; n <= 12; ++n) bank.sounds[n] = pvr::test::make_sound(kOwnRate, {1, 2, 3});
    bank.sounds[499] = pvr::test::make_sound(kOwnRate, {1});
  }
  static SoundRequest request(std::uint16_t id, std::int32_t priority = 5) {
    SoundRequest r;
    r.id = id;
    r.priority = priority;
    return r;
  }
  // What the sink was asked for a channel's voice.
  const VoicePlay& voice(int channel) const { return sink.at(pool.handle_of(static_cast<std::size_t>(channel))); }

  pvr::test::TestBank bank;
  test::RecordingSink sink;
  VoicePool pool{bank, sink};
};

TEST_F(VoicePoolTest, FreeChannelsFirstThenTheLowestPriorityIsStolen) {
  for (int i = 0; i < 8; ++i) EXPECT_EQ(pool.play(request(static_cast<std::uint16_t>(i + 1))), i);
  // Equal priority: the later of the lowest is stolen.
  const std::uint32_t seventh = pool.handle_of(7);
  EXPECT_EQ(pool.play(request(9)), 7);
  EXPECT_FALSE(sink.voices.contains(seventh));
  EXPECT_EQ(voice(7).id, 9);
  // Lower than every channel: refused.
  EXPECT_EQ(pool.play(request(10, 4)), -1);
  EXPECT_EQ(sink.voices.size(), 8u);

  // Of the lowest priority, the later channel goes.
  EXPECT_EQ(pool.play(request(10, 6)), 7);
  EXPECT_EQ(pool.play(request(11, 5)), 6);  // 7 holds a 6 now
  pool.stop_all();
  EXPECT_TRUE(sink.voices.empty());
  EXPECT_EQ(pool.play(request(1, 3)), 0);
}

TEST_F(VoicePoolTest, RefusesWhatCannotPlay) {
  EXPECT_EQ(pool.play(request(0)), -1);
  EXPECT_EQ(pool.play(request(500)), -1);
  EXPECT_EQ(pool.play(request(13)), -1);  // not in the bank
  EXPECT_EQ(pool.play(request(499)), 0);
  pool.set_master(0);
  EXPECT_EQ(pool.play(request(1)), -1);
  EXPECT_FALSE(pool.play_once(request(1)));
  EXPECT_EQ(pool.play_token(request(1)), 0u);
  EXPECT_EQ(sink.voices.size(), 1u);
}

TEST_F(VoicePoolTest, FrequencyFromPitchAndSpeed) {
  const struct {
    std::int32_t pitch;
    std::uint32_t frequency;
  } cases[] = {{0x10000, kOwnRate},   {0x8000, kOwnRate / 2}, {0x20000, 2 * kOwnRate},
               {0, kOwnRate},         {-0x10000, kOwnRate},   {0x100, kOwnRate},  // 86: below 100
               {0xB6000, 200000},     {0x7FFFFFFF, 200000}};
  for (const auto& c : cases) {
    SoundRequest r = request(1);
    r.pitch = c.pitch;
    const int channel = pool.play(r);
    ASSERT_GE(channel, 0);
    EXPECT_EQ(voice(channel).frequency, c.frequency) << c.pitch;
    pool.stop_all();
  }

  // A speed ratio applies to what plays and what starts later.
  SoundRequest r = request(1);
  r.loop = 1;
  const int running = pool.play(r);
  const int ended = pool.play(request(2));
  sink.finish(pool.handle_of(static_cast<std::size_t>(ended)));
  pool.set_speed(2, 3);
  EXPECT_EQ(voice(running).frequency, kOwnRate * 3 / 2);
  EXPECT_EQ(voice(ended).frequency, kOwnRate);  // not playing: left alone
  EXPECT_EQ(voice(pool.play(request(3))).frequency, kOwnRate * 3 / 2);
  // A result below 100 leaves it; 0 gives the sound's own rate.
  pool.set_speed(1000, 1);
  EXPECT_EQ(voice(running).frequency, kOwnRate * 3 / 2);
  pool.set_speed(1, 0);
  EXPECT_EQ(voice(running).frequency, kOwnRate);
}

TEST_F(VoicePoolTest, TokensComeBackLastInFirstOut) {
  EXPECT_EQ(pool.play_token(request(1)), 64u);
  EXPECT_EQ(pool.play_token(request(2)), 63u);
  EXPECT_TRUE(pool.release(64));
  EXPECT_EQ(pool.play_token(request(3)), 64u);
  EXPECT_FALSE(pool.release(0));
  EXPECT_FALSE(pool.release(65));
  EXPECT_FALSE(pool.release(10));  // never handed out
  EXPECT_FALSE(pool.finished(0));
  EXPECT_FALSE(pool.finished(65));
  EXPECT_TRUE(pool.finished(10));

  // Releasing stops the voice.
  const std::size_t before = sink.voices.size();
  EXPECT_TRUE(pool.release(63));
  EXPECT_EQ(sink.voices.size(), before - 1);
  EXPECT_FALSE(pool.release(63));

  // A token whose voice ended is finished but stays in use.
  EXPECT_FALSE(pool.finished(64));
  sink.finish(pool.handle_of(0));  // 64 took the first free channel again
  EXPECT_TRUE(pool.finished(64));
  pool.reap();  // tokened channels are never reaped
  EXPECT_NE(pool.handle_of(0), 0u);
  EXPECT_TRUE(pool.release(64));
}

TEST_F(VoicePoolTest, SixtyFourTokensAtMostAndStolenTokensStayTaken) {
  // Only eight channels play at once: each new token steals, so the earlier
  // tokens are all finished but none comes back until released.
  std::vector<std::uint32_t> tokens;
  for (int i = 0; i < 64; ++i) tokens.push_back(pool.play_token(request(1)));
  EXPECT_EQ(tokens.front(), 64u);
  EXPECT_EQ(tokens.back(), 1u);
  EXPECT_EQ(pool.play_token(request(1)), 0u);
  // Channels 0..6 still hold 64..58; channel 7 was stolen again and again.
  EXPECT_FALSE(pool.finished(64));
  EXPECT_FALSE(pool.finished(1));
  EXPECT_TRUE(pool.finished(57));
  EXPECT_FALSE(pool.set_token_volume(57, 0x10000));
  EXPECT_FALSE(pool.set_token_pan(57, 0));
  EXPECT_TRUE(pool.release(57));
  EXPECT_EQ(pool.play_token(request(1)), 57u);
}

TEST_F(VoicePoolTest, LevelsThroughMasterAndTokens) {
  SoundRequest r = request(1);
  r.volume = 0x10000;
  r.pan = 0x8000;
  const std::uint32_t token = pool.play_token(r);
  SoundRequest fixed = request(2);
  fixed.fixed = 1;
  fixed.volume = 0x20000;  // clamped to full
  const int fixed_channel = pool.play(fixed);
  // Three quarters of the request's level to start with.
  EXPECT_EQ(voice(0).volume, gain_to_db(0xC000));
  EXPECT_EQ(voice(0).pan, 1000);
  EXPECT_EQ(voice(fixed_channel).volume, gain_to_db(0xC000));

  // The level given to the token holds as it stands, full even at a full master.
  EXPECT_TRUE(pool.set_token_volume(token, 0x10000));
  EXPECT_EQ(voice(0).volume, 0);
  EXPECT_TRUE(pool.set_token_pan(token, -0x20000));
  EXPECT_EQ(voice(0).pan, -10000);

  // The master scales all but the fixed sounds.
  pool.set_master(0x8000);
  EXPECT_EQ(voice(0).volume, -1000);
  EXPECT_EQ(voice(fixed_channel).volume, gain_to_db(0xC000));
  EXPECT_TRUE(pool.set_token_volume(token, 0x8000));
  EXPECT_EQ(voice(0).volume, -2000);
  pool.set_master(0x30000);
  EXPECT_EQ(pool.master(), 0x10000);
  EXPECT_EQ(voice(0).volume, -1000);
  pool.set_master(0);
  EXPECT_EQ(voice(0).volume, kSilence);
  EXPECT_EQ(voice(fixed_channel).volume, gain_to_db(0xC000));
}

TEST_F(VoicePoolTest, ReapCutAndStopAll) {
  const std::uint32_t token = pool.play_token(request(1));
  const int ended = pool.play(request(2));
  const int playing = pool.play(request(3));
  sink.finish(pool.handle_of(static_cast<std::size_t>(ended)));
  pool.reap();
  EXPECT_EQ(pool.handle_of(static_cast<std::size_t>(ended)), 0u);
  EXPECT_NE(pool.handle_of(static_cast<std::size_t>(playing)), 0u);

  EXPECT_TRUE(pool.play_once(request(4)));
  EXPECT_EQ(pool.cut(), 2);
  EXPECT_EQ(pool.cut(), 0);
  EXPECT_FALSE(pool.finished(token));

  // stop_all ends the tokened sounds too; their holders still release them.
  pool.stop_all();
  EXPECT_TRUE(sink.voices.empty());
  EXPECT_TRUE(pool.finished(token));
  EXPECT_TRUE(pool.release(token));
}

TEST_F(VoicePoolTest, OneShotsNeverLoop) {
  SoundRequest r = request(1);
  r.loop = 1;
  EXPECT_TRUE(pool.play_once(r));
  EXPECT_EQ(voice(0).loop, 0);
}

}  // namespace
}  // namespace pvr::audio
