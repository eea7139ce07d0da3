/// @file players_test.cpp The UI sound player and the loop player.
#include "audio/players.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include "audio/volume.h"
#include "recording_sink.h"
#include "support/sound_fixtures.h"

namespace pvr::audio {
namespace {

using pvr::test::make_sound;

TEST(UiSoundPlayer, KindsPlayTheirSoundsAndCutTheirOwnLastOne) {
  pvr::test::TestBank bank;
  for (const std::uint16_t n : {23, 12, 27, 26}) bank.sounds[n] = make_sound(11025 + n, {1, 2});
  test::RecordingSink sink;
  UiSoundPlayer player(sink, bank);

  const std::uint16_t expected[] = {23, 12, 27, 26};
  for (std::uint8_t kind = 0; kind < 4; ++kind) {
    player.play(kind, 50);
    const VoicePlay& started = sink.at(sink.next - 1);
    EXPECT_EQ(started.id, expected[kind]);
    EXPECT_EQ(started.loop, 0);
    EXPECT_EQ(started.frequency, 11025u + expected[kind]);
    EXPECT_EQ(started.volume, -1000);
    EXPECT_EQ(started.pan, 0);
  }
  EXPECT_EQ(sink.voices.size(), 4u);
  EXPECT_EQ(sink.stops, 0);

  // The same kind again replaces its own voice only.
  player.play(1, 100);
  EXPECT_EQ(sink.voices.size(), 4u);
  EXPECT_EQ(sink.stops, 1);
  EXPECT_FALSE(sink.voices.contains(2));
  EXPECT_EQ(sink.at(sink.next - 1).volume, 0);

  // Kind 4's sound (25) isn't in the bank: nothing happens.
  player.play(4, 100);
  EXPECT_EQ(sink.voices.size(), 4u);

  EXPECT_THROW(player.play(5, 100), std::out_of_range);
  EXPECT_THROW(player.play(255, 100), std::out_of_range);
}

TEST(LoopPlayer, AudibilityAndVolumeReachTheRunningVoice) {
  test::RecordingSink sink;
  LoopPlayer loop(sink, 24, 22050);
  // Nothing runs yet: changes are only remembered.
  loop.set_audible(false);
  loop.set_volume(50);
  EXPECT_TRUE(sink.voices.empty());

  loop.start(75);
  const std::uint32_t first = loop.handle();
  ASSERT_NE(first, 0u);
  EXPECT_EQ(sink.at(first).id, 24);
  EXPECT_EQ(sink.at(first).loop, 1);
  EXPECT_EQ(sink.at(first).frequency, 22050u);
  EXPECT_EQ(sink.at(first).volume, kSilence);  // started while not audible

  loop.set_audible(true);
  EXPECT_EQ(sink.at(first).volume, percent_to_db(75));
  loop.set_volume(50);
  EXPECT_EQ(sink.at(first).volume, -1000);
  loop.set_audible(false);
  EXPECT_EQ(sink.at(first).volume, kSilence);
  EXPECT_TRUE(sink.playing(first));  // silent, still playing

  // Starting again replaces the voice.
  loop.start(100);
  EXPECT_FALSE(sink.voices.contains(first));
  EXPECT_EQ(sink.voices.size(), 1u);

  loop.stop();
  EXPECT_TRUE(sink.voices.empty());
  EXPECT_EQ(loop.handle(), 0u);
  loop.stop();
  EXPECT_EQ(sink.stops, 2);

  // A bank without the sound leaves no handle.
  sink.refuse = true;
  loop.start(100);
  EXPECT_EQ(loop.handle(), 0u);
}

}  // namespace
}  // namespace pvr::audio
