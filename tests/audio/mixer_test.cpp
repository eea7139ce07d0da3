/// @file mixer_test.cpp The mixer's output for short hand-made sounds,
/// sample by sample, against values worked out by hand from its rules.
#include "audio/mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "audio/volume.h"
#include "support/sound_fixtures.h"

namespace pvr::audio {
namespace {

using pvr::test::make_sound;
using Samples = std::vector<std::int16_t>;

constexpr std::uint32_t kRate = 10000;

class MixerTest : public ::testing::Test {
 protected:
  // n stereo frames of the mix.
  Samples mix(std::size_t frames) {
    Samples out(2 * frames, 12345);
    mixer.mix(out);
    return out;
  }
  static Samples left(const Samples& mixed) {
    Samples channel;
    for (std::size_t i = 0; i < mixed.size(); i += 2) channel.push_back(mixed[i]);
    return channel;
  }
  static Samples right(const Samples& mixed) {
    Samples channel;
    for (std::size_t i = 1; i < mixed.size(); i += 2) channel.push_back(mixed[i]);
    return channel;
  }

  pvr::test::TestBank bank;
  Mixer mixer{bank, kRate};
};

TEST_F(MixerTest, SpanEndsAndSilence) {
  // An odd span ends in 0, a span of 1 is just 0, an empty one is left alone.
  Samples odd(5, 7);
  mixer.mix(odd);
  EXPECT_EQ(odd, Samples(5, 0));
  Samples one{9};
  mixer.mix(one);
  EXPECT_EQ(one, Samples{0});
  mixer.mix(std::span<std::int16_t>());

  bank.sounds[1] = make_sound(kRate, {1000, 2000, 3000});
  mixer.play({1, 0, kRate, 0, 0});
  Samples three(3, 7);
  mixer.mix(three);
  EXPECT_EQ(three, (Samples{1000, 1000, 0}));
}

TEST_F(MixerTest, MissingAndEmptySounds) {
  EXPECT_EQ(mixer.play({5, 0, kRate, 0, 0}), 0u);
  EXPECT_EQ(mixer.voice_count(), 0u);

  bank.sounds[2] = make_sound(kRate, {});
  const auto empty = mixer.play({2, 1, kRate, 0, 0});
  EXPECT_NE(empty, 0u);
  EXPECT_FALSE(mixer.playing(empty));
  EXPECT_EQ(mixer.voice_count(), 1u);
  EXPECT_EQ(mix(2), Samples(4, 0));
  mixer.stop(empty);
  EXPECT_EQ(mixer.voice_count(), 0u);

  // Unknown handles are ignored.
  mixer.stop(99);
  mixer.set_volume(99, -100);
  mixer.set_pan(99, 100);
  mixer.set_frequency(99, 1);
  EXPECT_FALSE(mixer.playing(99));
}

TEST_F(MixerTest, NaturalRateReproducesSamplesThroughGains) {
  bank.sounds[1] = make_sound(kRate, {1000, -1000, 32767, -32768});
  mixer.play({1, 0, kRate, 0, 0});
  // Full level, centred: the samples themselves on both sides, then silence.
  const Samples full = mix(6);
  EXPECT_EQ(left(full), (Samples{1000, -1000, 32767, -32768, 0, 0}));
  EXPECT_EQ(right(full), left(full));

  // -600 is 16423 in Q15: 1000 * 16423 >> 15 = 501, and the arithmetic
  // shift takes -1000 to -502.
  Mixer quieter(bank, kRate);
  quieter.play({1, 0, kRate, -600, 0});
  Samples out(8);
  quieter.mix(out);
  EXPECT_EQ(left(out), (Samples{501, -502, 16422, -16423}));
  EXPECT_EQ(right(out), left(out));
}

TEST_F(MixerTest, PansLowerOneSide) {
  bank.sounds[1] = make_sound(kRate, {1000, 1000});
  const auto voice = mixer.play({1, 1, kRate, 0, 10000});
  EXPECT_EQ(left(mix(2)), (Samples{0, 0}));
  mixer.set_pan(voice, -10000);
  Samples out = mix(2);
  EXPECT_EQ(left(out), (Samples{1000, 1000}));
  EXPECT_EQ(right(out), (Samples{0, 0}));
  // -600 on the right side only; a later volume keeps the pan.
  mixer.set_pan(voice, 600);
  out = mix(1);
  EXPECT_EQ(out, (Samples{501, 1000}));
  mixer.set_volume(voice, -600);
  out = mix(1);
  EXPECT_EQ(db_to_q15(-1200), 8231);
  EXPECT_EQ(out, (Samples{251, 501}));  // 1000 * 8231 >> 15
}

TEST_F(MixerTest, StereoSoundsKeepTheirChannels) {
  bank.sounds[1] = make_sound(kRate, {100, -100, 200, -200}, 2);
  mixer.play({1, 0, kRate, 0, 0});
  EXPECT_EQ(mix(3), (Samples{100, -100, 200, -200, 0, 0}));
}

TEST_F(MixerTest, HalfRateInterpolatesAndFadesOutAtTheEnd) {
  bank.sounds[1] = make_sound(kRate, {1000, 2000});
  const auto voice = mixer.play({1, 0, kRate / 2, 0, 0});
  // Halfway points at fraction 16384; after the last frame, toward 0.
  EXPECT_EQ(left(mix(5)), (Samples{1000, 1500, 2000, 1000, 0}));
  EXPECT_FALSE(mixer.playing(voice));
  // A finished voice stays listed until it is stopped.
  EXPECT_EQ(mixer.voice_count(), 1u);
}

TEST_F(MixerTest, LoopsInterpolateIntoTheLoopStartAndCarryTheExcess) {
  bank.sounds[1] = make_sound(kRate, {100, 200, 300});
  const auto voice = mixer.play({1, 1, kRate / 2, 0, 0});
  // At frame 2.5 the next frame is the loop start: 300 + (100 - 300) / 2.
  EXPECT_EQ(left(mix(8)), (Samples{100, 150, 200, 250, 300, 200, 100, 150}));
  EXPECT_TRUE(mixer.playing(voice));

  // Steps of 2 frames over 3: 0, 2, then 4 is 1 past the end, so frame 1.
  Mixer fast(bank, kRate);
  fast.play({1, 1, 2 * kRate, 0, 0});
  Samples out(8);
  fast.mix(out);
  EXPECT_EQ(left(out), (Samples{100, 300, 200, 100}));
}

TEST_F(MixerTest, FrequencyChangesKeepThePosition) {
  bank.sounds[1] = make_sound(kRate, {0, 1000, 2000, 3000, 4000, 5000});
  const auto voice = mixer.play({1, 0, kRate, 0, 0});
  EXPECT_EQ(left(mix(2)), (Samples{0, 1000}));
  mixer.set_frequency(voice, 2 * kRate);
  EXPECT_EQ(left(mix(2)), (Samples{2000, 4000}));
}

TEST_F(MixerTest, FramesBeyondTheSamplesReadAsZero) {
  bank.sounds[1] = make_sound(kRate, {700, 800}, 1, 4);
  const auto voice = mixer.play({1, 0, kRate, 0, 0});
  EXPECT_EQ(left(mix(3)), (Samples{700, 800, 0}));
  EXPECT_TRUE(mixer.playing(voice));
  mix(1);
  EXPECT_FALSE(mixer.playing(voice));
}

TEST_F(MixerTest, VoicesAddAndClamp) {
  bank.sounds[1] = make_sound(kRate, {32767, -32768, 1000});
  bank.sounds[2] = make_sound(kRate, {32767, -32768, 500});
  const auto a = mixer.play({1, 0, kRate, 0, 0});
  const auto b = mixer.play({2, 0, kRate, 0, 0});
  EXPECT_LT(a, b);  // handles count up
  EXPECT_EQ(left(mix(3)), (Samples{32767, -32768, 1500}));
}

// The mixing rule frame by frame, for comparing long mixes with.
struct RuleVoice {
  const Sound* sound = nullptr;
  std::uint64_t length = 0;
  std::uint64_t loop_start = 0;
  std::uint64_t position = 0;
  std::uint64_t step = 0;
  bool loop = false;
  bool finished = false;
  VoiceGains gains;

  void add(std::int32_t& left, std::int32_t& right) {
    if (finished) return;
    const std::uint64_t i = position >> 32;
    const bool has_next = i + 1 < length || loop;
    const std::uint64_t n = i + 1 < length ? i + 1 : loop_start;
    const auto f = static_cast<std::int32_t>(static_cast<std::uint32_t>(position) >> 17);
    std::int32_t v[2];
    for (unsigned c = 0; c < 2; ++c) {
      const std::int32_t s0 = sound->sample(i, c);
      const std::int32_t s1 = has_next ? sound->sample(n, c) : 0;
      v[c] = s0 + (((s1 - s0) * f) >> 15);
    }
    left += (v[0] * gains.left) >> 15;
    right += (v[1] * gains.right) >> 15;
    position += step;
    if (position >= length << 32) {
      if (loop) {
        position = (loop_start << 32) + (position - (length << 32)) % ((length - loop_start) << 32);
      } else {
        finished = true;
      }
    }
  }
};

TEST_F(MixerTest, LongMixesFollowTheRuleFrameByFrame) {
  // Sounds of random samples, the extremes among them; one holds fewer
  // samples than its frames. Voices at several pitches (slower, equal and
  // faster than the output), gains odd, even, full and none, looping or
  // not, and a looping music; chunks of uneven sizes.
  std::mt19937 random(44);
  const auto samples = [&](std::size_t n) {
    Samples out(n);
    for (auto& s : out) s = static_cast<std::int16_t>(random() % 8 == 0 ? (random() % 2 == 0 ? 32767 : -32768) : random());
    return out;
  };
  bank.sounds[1] = make_sound(7000, samples(3001));
  bank.sounds[2] = make_sound(12000, samples(2 * 1500), 2);
  bank.sounds[3] = make_sound(kRate, samples(700), 1, 900);
  const Sound music = make_sound(kRate, samples(2 * 800), 2);
  const std::vector<VoicePlay> plays = {
      {1, 1, 7000, 0, 0},       {1, 0, 4321, -1, 0},     {1, 1, 27000, -600, 2500}, {2, 1, 12000, -50, -700},
      {2, 0, 31999, -2000, 0},  {3, 1, kRate, 0, 10000}, {3, 0, 9999, -100, -10000}, {1, 1, 1, -300, 0},
  };
  std::vector<RuleVoice> rule;
  for (const VoicePlay& play : plays) {
    ASSERT_NE(mixer.play(play), 0u);
    const Sound* sound = bank.sound(play.id);
    rule.push_back({sound, sound->frames, 0, 0, (std::uint64_t{play.frequency} << 32) / kRate, play.loop != 0,
                    false, voice_gains(play.volume, play.pan)});
  }
  mixer.play_music({&music, 800, 1, 300, -415});
  rule.push_back({&music, 800, 300, 0, (std::uint64_t{kRate} << 32) / kRate, true, false, voice_gains(-415, 0)});
  for (const std::size_t frames : {1, 3, 300, 257, 1024, 999, 2048, 5, 4000}) {
    SCOPED_TRACE(frames);
    Samples expected;
    for (std::size_t k = 0; k < frames; ++k) {
      std::int32_t l = 0;
      std::int32_t r = 0;
      for (RuleVoice& v : rule) v.add(l, r);
      expected.push_back(static_cast<std::int16_t>(std::clamp(l, -32768, 32767)));
      expected.push_back(static_cast<std::int16_t>(std::clamp(r, -32768, 32767)));
    }
    ASSERT_EQ(mix(frames), expected);
  }
}

TEST_F(MixerTest, StopKeepsTheOthersInOrder) {
  bank.sounds[1] = make_sound(kRate, {1, 1, 1, 1});
  bank.sounds[2] = make_sound(kRate, {10, 10, 10, 10});
  bank.sounds[3] = make_sound(kRate, {100, 100, 100, 100});
  const auto a = mixer.play({1, 0, kRate, 0, 0});
  const auto b = mixer.play({2, 0, kRate, 0, 0});
  const auto c = mixer.play({3, 0, kRate, 0, 0});
  EXPECT_EQ(left(mix(1)), Samples{111});
  mixer.stop(b);
  EXPECT_EQ(mixer.voice_count(), 2u);
  EXPECT_TRUE(mixer.playing(a));
  EXPECT_FALSE(mixer.playing(b));
  EXPECT_TRUE(mixer.playing(c));
  EXPECT_EQ(left(mix(1)), Samples{101});
}

TEST_F(MixerTest, MusicLengthLoopStartAndVolume) {
  const Sound song = make_sound(kRate, {10, 20, 30, 40});
  // Three of the four frames, looping from frame 1: the last frame leads
  // into the loop start.
  mixer.play_music({&song, 3, 1, 1, 0});
  EXPECT_TRUE(mixer.music_playing());
  EXPECT_EQ(left(mix(7)), (Samples{10, 20, 30, 20, 30, 20, 30}));

  // A loop start at or past the length loops from frame 0.
  mixer.play_music({&song, 100, 1, 4, 0});
  EXPECT_EQ(left(mix(6)), (Samples{10, 20, 30, 40, 10, 20}));

  mixer.set_music_volume(-600);
  EXPECT_EQ(left(mix(1)), Samples{(30 * 16423) >> 15});

  // The music is added after the voices and never panned.
  bank.sounds[1] = make_sound(kRate, {1000, 1000});
  mixer.play_music({&song, 4, 0, 0, 0});
  mixer.play({1, 0, kRate, 0, -10000});
  EXPECT_EQ(mix(2), (Samples{1010, 10, 1020, 20}));

  mixer.stop_music();
  EXPECT_FALSE(mixer.music_playing());
  mixer.set_music_volume(0);  // no music: nothing to change
  EXPECT_FALSE(mixer.music_playing());
}

TEST_F(MixerTest, MusicEndsAndNoFramesIsFinished) {
  const Sound song = make_sound(kRate, {10, 20});
  mixer.play_music({&song, 5, 0, 0, 0});
  EXPECT_EQ(left(mix(3)), (Samples{10, 20, 0}));
  EXPECT_FALSE(mixer.music_playing());
  mixer.play_music({&song, 0, 1, 0, 0});
  EXPECT_FALSE(mixer.music_playing());
}

}  // namespace
}  // namespace pvr::audio
